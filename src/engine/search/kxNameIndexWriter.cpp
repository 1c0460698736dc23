#include "engine/search/kxNameIndexWriter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "engine/search/kxCrc32.h"
#include "engine/search/kxFoldedKey.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

namespace {

template <class T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutVarint(std::string& out, uint32_t v) {
  while (v >= 0x80) {
    out.push_back(char(v | 0x80));
    v >>= 7;
  }
  out.push_back(char(v));
}

// The first size bytes of a file, mapped read-only.
class TMappedPrefix {
 public:
  TMappedPrefix(const std::string& path, int64_t size) : size_(size_t(std::max<int64_t>(0, size))) {
    const TkxFd fd = OpenFile(path, O_RDONLY);
    if (fd.Get() < 0) RaiseLastOSError(path);
    if (FileSize64(path) < size) throw CatalogDamage(path, "a file shorter than its table says");
    if (size_ == 0) return;
    data_ = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd.Get(), 0);
    if (data_ == MAP_FAILED) {
      data_ = nullptr;
      RaiseLastOSError(path);
    }
  }
  ~TMappedPrefix() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  TMappedPrefix(const TMappedPrefix&) = delete;
  TMappedPrefix& operator=(const TMappedPrefix&) = delete;
  const unsigned char* Data() const { return static_cast<const unsigned char*>(data_); }
  size_t Size() const { return size_; }
  // The pages before pos leave this process's memory (the file's cache keeps
  // them): a catalog read once from start to end never holds all of it.
  void DropBefore(size_t pos) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    if (data_ != nullptr && pos >= page) ::madvise(data_, pos / page * page, MADV_DONTNEED);
  }
  void Release() {
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = nullptr;
  }

 private:
  void* data_ = nullptr;
  size_t size_;
};

struct TPostings {
  std::string Bytes;
  uint32_t Last = 0, Count = 0;
};

std::string BuildIndexBytes(const std::string& basePath, const TIndexFingerprint& fingerprint,
                            TNameIndexBuilt& built) {
  const TkxCatalogView files = ReadableView(TkxCatalogFiles::Of(basePath));
  // The same extent and section check as the search's.
  int64_t size = fingerprint.CatBytes;
  std::vector<int64_t> starts;
  bool checked = false;
  if (!files.Dat.empty() && FileExists(files.Dat)) {
    std::vector<MediaRecord> records = ReadMediaTable(files.Dat);
    if (files.DatLimit >= 0 && records.size() > size_t(files.DatLimit / kMediaRecordSize)) {
      records.resize(size_t(files.DatLimit / kMediaRecordSize));
    }
    size = std::min(size, CheckCatalogSections(files.Cat, files.Tre, records).CatEnd);
    for (const MediaRecord& r : records) starts.push_back(r.CatStart);
    checked = true;
  }
  TMappedPrefix cat(files.Cat, size);

  std::string medias, groups, entries;
  uint32_t mediaCount = 0, groupCount = 0, entryCount = 0;
  // Slots of the trigrams met, by trigram: a table of 2^24 that stays
  // untouched (zero pages) where no name has the trigram.
  std::unique_ptr<uint32_t, decltype(&std::free)> slotOf(
      static_cast<uint32_t*>(std::calloc(size_t(1) << 24, sizeof(uint32_t))), &std::free);
  if (!slotOf) throw std::bad_alloc();
  std::vector<uint32_t> used;  // trigram of each slot - 1
  std::vector<TPostings> postings;
  std::vector<uint32_t> trigrams;
  TkxFoldedKey key;
  key.Need(true, false);

  TkxSectionReader reader(std::string_view(reinterpret_cast<const char*>(cat.Data()), cat.Size()));
  TkxSectionItem line;
  size_t nextSection = 0;
  bool deleted = false;
  bool groupOpen = false;
  uint64_t groupStart = 0;
  uint32_t groupKind = 0;
  size_t dropped = 0;
  while (reader.Next(line)) {
    const uint64_t offset = uint64_t(line.Offset);
    if (offset - dropped >= (size_t(8) << 20)) {
      cat.DropBefore(offset);
      dropped = offset;
    }
    if (line.IsHeader()) {
      if (checked) {
        if (nextSection >= starts.size() || starts[nextSection] != line.Offset) {
          throw CatalogDamage(files.Cat, "a media header \"" + HeaderName(line.Text) +
                                             "\" at offset " + std::to_string(offset) +
                                             " that the media table does not know");
        }
        ++nextSection;
      }
      deleted = line.Kind == TkxSectionLine::DeletedHeader;
      if (!deleted) {
        Put(medias, offset);
        ++mediaCount;
        groupStart = offset;
        groupKind = 0;
        groupOpen = false;
      }
      continue;
    }
    if (deleted || line.Kind == TkxSectionLine::Label || line.Kind == TkxSectionLine::Serial) {
      continue;
    }
    if (line.Kind == TkxSectionLine::Block) {
      groupStart = offset;
      groupKind = 1;
      groupOpen = false;
      continue;
    }
    TkxEntryFields entry;
    if (!SplitEntryLine(line.Text, entry)) continue;
    if (!groupOpen) {
      Put(groups, groupStart);
      Put(groups, mediaCount == 0 ? kNameIndexNoMedia : mediaCount - 1);
      Put(groups, groupKind);
      ++groupCount;
      groupOpen = true;
    }
    const uint32_t number = entryCount++;
    Put(entries, offset);
    key.Set(entry.Name);
    NameTrigrams(key.Key(false), trigrams);
    for (uint32_t t : trigrams) {
      uint32_t& slot = slotOf.get()[t];
      if (slot == 0) {
        postings.emplace_back();
        used.push_back(t);
        slot = uint32_t(postings.size());
      }
      TPostings& p = postings[slot - 1];
      PutVarint(p.Bytes, p.Count == 0 ? number : number - p.Last);
      p.Last = number;
      ++p.Count;
    }
  }
  if (checked && nextSection != starts.size()) {
    throw CatalogDamage(files.Cat, "the media table holds medias the contents file lacks");
  }

  // The output is assembled next: what only the reading needed goes first.
  cat.Release();
  slotOf.reset();
  std::vector<uint32_t> order(used.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return used[a] < used[b]; });
  std::string directory;
  uint64_t postingBytes = 0;
  for (uint32_t i : order) {
    Put(directory, used[i]);
    Put(directory, postings[i].Count);
    Put(directory, postingBytes);
    postingBytes += postings[i].Bytes.size();
  }

  // Layout: header, block table, body.
  const uint64_t bodySize =
      medias.size() + groups.size() + entries.size() + directory.size() + postingBytes;
  const uint32_t blocks = uint32_t((bodySize + kNameIndexBlockSize - 1) / kNameIndexBlockSize);
  const uint64_t tableEnd = kNameIndexHeaderSize + 4 * uint64_t(blocks) + 4;
  const uint64_t bodyStart = (tableEnd + 7) & ~uint64_t(7);
  std::string out(bodyStart, '\0');
  out.reserve(bodyStart + bodySize);
  out += medias;
  out += groups;
  out += entries;
  out += directory;
  for (uint32_t i : order) {
    out += postings[i].Bytes;
    std::string().swap(postings[i].Bytes);
  }
  std::string header;
  header.append(kNameIndexMagic, 8);
  Put(header, kNameIndexVersion);
  Put(header, kNameIndexBlockSize);
  Put(header, fingerprint.CatBytes);
  Put(header, fingerprint.TreBytes);
  Put(header, fingerprint.DatBytes);
  Put(header, fingerprint.DatCrc);
  for (uint32_t n : {entryCount, groupCount, mediaCount, uint32_t(used.size()), blocks}) {
    Put(header, n);
  }
  uint64_t at = bodyStart;
  for (uint64_t n : {uint64_t(medias.size()), uint64_t(groups.size()), uint64_t(entries.size()),
                     uint64_t(directory.size()), postingBytes}) {
    Put(header, at);
    at += n;
  }
  Put(header, at);
  header.resize(124, '\0');
  Put(header, Crc32(header.data(), 124));
  std::memcpy(out.data(), header.data(), kNameIndexHeaderSize);
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint64_t from = bodyStart + uint64_t(b) * kNameIndexBlockSize;
    const uint32_t crc =
        Crc32(out.data() + from, std::min<uint64_t>(kNameIndexBlockSize, out.size() - from));
    std::memcpy(out.data() + kNameIndexHeaderSize + 4 * b, &crc, 4);
  }
  const uint32_t tableCrc = Crc32(out.data() + kNameIndexHeaderSize, 4 * size_t(blocks));
  std::memcpy(out.data() + tableEnd - 4, &tableCrc, 4);

  built.Entries = entryCount;
  built.Trigrams = int64_t(used.size());
  built.Bytes = int64_t(out.size());
  return out;
}

}  // namespace

TNameIndexBuilt RebuildNameIndex(const std::string& basePath, IkxFileSystem& fs) {
  // The catalog engine's own check first, so that the messages are its
  // messages (and a catalog that is not there gets no lock file); under the
  // lock nothing is under way, so the fingerprint then fails only for a file
  // that went missing meanwhile.
  const TkxExtensionClassifier noArchives;
  TkxCatalogBase catalog(noArchives);
  catalog.SetBaseName(basePath);
  catalog.VerifyFiles();
  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
  TkxCatalogLock lock(files, fs);
  TIndexFingerprint fingerprint;
  if (!CurrentFingerprint(basePath, fingerprint)) {
    throw EkxError("The catalog's files cannot be read: " + basePath);
  }
  TNameIndexBuilt built;
  const std::string bytes = BuildIndexBytes(basePath, fingerprint, built);
  TkxAtomicFile file(NameIndexPath(basePath), fs);
  file.Write(bytes);
  file.Commit();
  return built;
}

}  // namespace dorv
