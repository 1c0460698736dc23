#include "engine/store/kxCatalogBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <numeric>
#include <system_error>

#include "engine/store/MoxLongText.h"
#include "engine/store/kxArchiveBlocks.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogRewrite.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

// Sizes of a damaged file may be absurd: byte sums saturate instead of
// overflowing.
void AddBytes(int64_t& sum, int64_t bytes) {
  if (bytes > 0 && sum > INT64_MAX - bytes) {
    sum = INT64_MAX;
  } else {
    sum += bytes;
  }
}

void OpenReader(TMoxLongText& reader, const std::string& path, IkxFileSystem& fs) {
  if (!reader.Open(path, fs)) RaiseLastOSError(path);
}

// The reader over bytes [start, end) of the file.
void OpenRange(TMoxLongText& reader, const std::string& path, IkxFileSystem& fs, int32_t start,
               int32_t end) {
  OpenReader(reader, path, fs);
  reader.SetRange(start, end);
}

// Writes bytes at an offset of an existing file through the seam.
void WriteInPlace(IkxFileSystem& fs, const std::string& path, int32_t offset,
                  const std::string& bytes) {
  int fd = fs.Open(path, O_RDWR, 0);
  if (fd < 0) RaiseLastOSError(path);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = fs.PWrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset) + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = n == 0 ? ENOSPC : errno;
      fs.Close(fd);
      throw EInOutError(e, path);
    }
    done += size_t(n);
  }
  if (fs.Close(fd) != 0) RaiseLastOSError(path);
}

// The byte at offset, or -1 when the file is shorter.
int ByteOfFile(const std::string& path, int32_t offset, IkxFileSystem& fs) {
  TMoxLongText reader;
  OpenReader(reader, path, fs);
  if (offset < 0 || int64_t(offset) >= reader.FileSize()) return -1;
  return reader.ByteAt(offset);
}

}  // namespace

void TkxCatalogBase::SetBaseName(const std::string& basePath) {
  baseName_ = basePath;
  if (basePath.empty()) {
    catFileName_.clear();
    treFileName_.clear();
    return;
  }
  ResolveFiles();
}

void TkxCatalogBase::ResolveFiles() const {
  // The files as the last committed change left them; nothing is written
  // (the next writer completes or takes back a crashed change).
  const TkxCatalogView view = ReadableView(TkxCatalogFiles::Of(baseName_));
  catFileName_ = view.Cat;
  treFileName_ = view.Tre;
}

void TkxCatalogBase::VerifyFiles() const {
  const std::string cls = ClassName();
  // A staged file read after a crash may have been renamed into place since.
  if (!baseName_.empty() && (!FileExists(catFileName_) || !FileExists(treFileName_))) {
    ResolveFiles();
  }
  if (catFileName_.empty()) throw EkxError("CatFileName missing: " + cls + ".VerifyCatFile");
  if (!FileExists(catFileName_)) {
    throw EkxError("Cat file not found: " + catFileName_);
  }
  if (treFileName_.empty()) throw EkxError("TreFileName missing: " + cls + ".VerifyTreFile");
  if (!FileExists(treFileName_)) {
    throw EkxError("Tre file not found: " + treFileName_);
  }
  CheckPlainFile(catFileName_);
  CheckPlainFile(treFileName_);
}

TkxCatalogExtent TkxCatalogBase::VerifySections() const {
  VerifyFiles();
  // The three files of one committed state, as the other readers read them:
  // staged files past a commit point, an add journal's bounds.
  const TkxCatalogView view = ReadableView(TkxCatalogFiles::Of(baseName_));
  catFileName_ = view.Cat;
  treFileName_ = view.Tre;
  return CheckCatalogSections(view.Cat, view.Tre, ReadMediaTable(view.Dat, fs_, view.DatLimit),
                              fs_);
}

int64_t TkxCatalogBase::CatFileSize() const { return FileSize64(catFileName_); }
int64_t TkxCatalogBase::TreFileSize() const { return FileSize64(treFileName_); }

TStringList TkxCatalogBase::ListFolder(int32_t start, int32_t end) const {
  VerifyFiles();
  TStringList result;
  if (start == end) return result;
  TMoxLongText reader;
  OpenRange(reader, catFileName_, fs_, start, end);
  size_t foldersAndArchives = 0;
  std::string line;
  while (reader.ReadLine(line)) {
    if (IsBlockLine(line) || IsHeaderLine(line)) break;
    const TkxEntryLine entry = ReadEntryLine(line);
    if (entry.IsFolder() || archives_.IsArchiveFile(entry.Name)) {
      result.insert(result.begin() + std::ptrdiff_t(foldersAndArchives++), line);
    } else {
      result.push_back(line);
    }
  }
  return result;
}

void TkxCatalogBase::AddEntrySize(int32_t start, int32_t end, const std::string& name,
                                  int64_t& total) const {
  VerifyFiles();
  TMoxLongText reader;
  OpenRange(reader, catFileName_, fs_, start, end);
  std::string line;
  while (reader.ReadLine(line)) {
    if (IsBlockLine(line) || IsHeaderLine(line)) continue;
    const TkxEntryLine entry = ReadEntryLine(line);
    if (SameTextAscii(entry.Name, name)) {
      AddBytes(total, UnpackNumber(entry.Size));
      return;
    }
  }
}

void TkxCatalogBase::RangeTotals(int32_t start, int32_t end, bool inArchive,
                                 TkxRangeTotals& totals) const {
  VerifyFiles();
  TMoxLongText reader;
  OpenRange(reader, catFileName_, fs_, start, end);
  std::string line;
  TkxArchiveBlocks blocks(archives_, inArchive);
  while (reader.ReadLine(line)) {
    if (IsBlockLine(line)) {
      const TkxArchiveBlocks::TBlock block = blocks.EnterBlock(BlockPath(line));
      inArchive = block.InArchive;
      if (block.FoundArchive) {
        ++totals.Archives;
        AddBytes(totals.ArchiveBytes, block.Bytes);
      }
      continue;
    }
    if (IsHeaderLine(line)) continue;
    const TkxEntryLine entry = ReadEntryLine(line);
    if (entry.IsFolder()) {
      ++(inArchive ? totals.FoldersInArchives : totals.Folders);
      continue;
    }
    int64_t bytes = UnpackNumber(entry.Size);
    blocks.Entry(entry.Name, false, bytes);
    if (!inArchive && archives_.IsArchiveFile(entry.Name)) {
      ++totals.Archives;
      AddBytes(totals.ArchiveBytes, bytes);
    }
    if (inArchive) {
      ++totals.FilesInArchives;
      AddBytes(totals.BytesInArchives, bytes);
    } else {
      ++totals.Files;
      AddBytes(totals.Bytes, bytes);
    }
  }
}

void TkxCatalogBase::ReadTreeLines(int32_t treStart, int32_t treEnd, TStringList& paths,
                                   std::vector<int64_t>& offsets) const {
  ForEachTreeLine(treStart, treEnd, [&](std::string_view path, int64_t offset) {
    paths.emplace_back(path);
    offsets.push_back(offset);
  });
}

void TkxCatalogBase::ForEachTreeLine(
    int32_t treStart, int32_t treEnd,
    const std::function<void(std::string_view path, int64_t offset)>& each) const {
  VerifyFiles();
  const int64_t catSize = CatFileSize();
  TMoxLongText reader;
  OpenRange(reader, treFileName_, fs_, treStart, treEnd);
  std::string line;
  if (!reader.ReadLine(line)) return;  // the header line
  while (reader.ReadLine(line)) {
    TkxTreeLine treeLine;
    if (!ReadTreeLine(line, treeLine)) {
      throw EkxError("Damaged tree file, line without ';' before offset " +
                     std::to_string(reader.Position()) + ": " + treFileName_);
    }
    const int64_t offset = treeLine.Offset;
    if (offset > catSize) {
      throw EkxError("Damaged tree file, offset past the end of the contents file before offset " +
                     std::to_string(reader.Position()) + ": " + treFileName_);
    }
    each(treeLine.Path, offset);
  }
}

void TkxCatalogBase::ReadTree(int32_t treStart, int32_t treEnd, TStringList& offsetsBySortedPath,
                              TStringList& sortedPaths, TStringList& pathsInOrder,
                              TStringList& flags) const {
  TStringList paths;
  std::vector<int64_t> lineOffsets;
  ReadTreeLines(treStart, treEnd, paths, lineOffsets);
  struct Entry {
    std::string path, offsets;
  };
  std::vector<Entry> read;
  for (size_t n = 0; n < paths.size(); ++n) {
    pathsInOrder.push_back(paths[n]);
    flags.push_back("0");
    read.push_back({std::move(paths[n]), std::to_string(lineOffsets[n]) + ";" + std::to_string(n)});
  }
  // Sorting once gives what inserting path by path gives (the first of paths
  // equal ignoring case wins) without the quadratic cost of inserts.
  std::vector<Entry> merged;
  merged.reserve(sortedPaths.size() + read.size());
  for (size_t i = 0; i < sortedPaths.size() && i < offsetsBySortedPath.size(); ++i) {
    merged.push_back({sortedPaths[i], offsetsBySortedPath[i]});
  }
  for (auto& e : read) merged.push_back(std::move(e));
  std::stable_sort(merged.begin(), merged.end(), [](const Entry& a, const Entry& b) {
    return CompareTextIgnoringCase(a.path, b.path) < 0;
  });
  auto last = std::unique(merged.begin(), merged.end(), [](const Entry& a, const Entry& b) {
    return CompareTextIgnoringCase(a.path, b.path) == 0;
  });
  merged.erase(last, merged.end());
  sortedPaths.clear();
  offsetsBySortedPath.clear();
  for (auto& e : merged) {
    sortedPaths.push_back(std::move(e.path));
    offsetsBySortedPath.push_back(std::move(e.offsets));
  }
}

void TkxCatalogBase::MarkMediaDeleted(int32_t catStart) {
  VerifyFiles();
  // Kept for tools that mark by hand; the deletion itself never marks.
  TkxCatalogLock lock(TkxCatalogFiles::Of(baseName_), fs_);
  int b = ByteOfFile(catFileName_, catStart, fs_);
  if (b < 0 || !IsHeaderByte(static_cast<unsigned char>(b))) {
    throw EkxError("No media header at offset " + std::to_string(catStart) + ": " + catFileName_);
  }
  WriteInPlace(fs_, catFileName_, catStart, std::string(1, kDeletedHeaderMark));
}

void TkxCatalogBase::WriteMediaName(const std::string& name, int32_t catStart,
                                    TkxMediaBase& mediaBase) {
  VerifyFiles();
  // The header carries the name as the media record stores it, so that the
  // record and its header always match.
  std::string newName = CutText(name, 32);
  if (TrimSpaces(newName).empty()) throw EkxError("A media name cannot be empty");
  for (unsigned char c : newName) {
    if (c < 32) throw EkxError("A media name cannot contain control characters: " + newName);
  }
  const TkxCatalogFiles files = TkxCatalogFiles::Of(baseName_);
  TkxCatalogLock lock(files, fs_);
  SetBaseName(baseName_);
  {
    TMoxLongText reader;
    OpenReader(reader, catFileName_, fs_);
    if (catStart < 0 || int64_t(catStart) >= reader.FileSize() ||
        !IsHeaderByte(reader.ByteAt(catStart))) {
      throw EkxError("No media header at offset " + std::to_string(catStart) + ": " + catFileName_);
    }
  }
  // Written through a replacement of the three files, never in place, so a
  // crash leaves the old name or the new one in all of them.
  mediaBase.SetBaseName(baseName_);
  TkxRewriteOptions options;
  options.RenameAt = catStart;
  options.NewName = newName;
  RewriteCatalog(files, mediaBase, options, fs_);
  mediaBase.SetBaseName(baseName_);
  SetBaseName(baseName_);
}

void TkxCatalogBase::CompactCatalog(TkxMediaBase& mediaBase) {
  VerifyFiles();
  mediaBase.SetBaseName(baseName_);
  mediaBase.VerifyDatFile();
  RewriteCatalog(TkxCatalogFiles::Of(baseName_), mediaBase, TkxRewriteOptions(), fs_);
  // The table was replaced: drop the cached record.
  mediaBase.SetBaseName(baseName_);
  SetBaseName(baseName_);
}

void TkxCatalogBase::CreateCatalogFiles(const std::string& basePath) {
  for (const char* ext : {".dat", ".cat", ".tre"}) {
    std::string existing = ExistingFileIgnoringCase(basePath + ext);
    struct stat st {};
    if (::lstat(existing.c_str(), &st) == 0) {
      throw EkxError("A catalog with this name already exists: " + basePath);
    }
  }
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::path(basePath).parent_path();
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) throw EInOutError(ec.value(), folder.string());
  }
  // A side file left by a catalog of this name that is gone would give its
  // folders to the new catalog's medias.
  ::unlink(ExistingFileIgnoringCase(basePath + ".folders").c_str());
  ::unlink(ExistingFileIgnoringCase(basePath + ".unread").c_str());
  // Nor may its name index describe the new catalog, even by chance.
  ::unlink((basePath + ".idx").c_str());
  for (unsigned slot = 0; slot < kIndexSegmentSlots; ++slot) {
    ::unlink(IndexSegmentFile(basePath, slot).c_str());
  }
  // Nor its side store its facts (the log first: a log without its
  // database would be taken up by the next database of that name).
  for (const char* ext : {".db-wal", ".db-shm", ".db"}) ::unlink((basePath + ext).c_str());
  for (const char* ext : {".dat", ".tre", ".cat"}) {
    std::string path = basePath + ext;
    // O_EXCL: a file that appeared meanwhile is never truncated.
    int fd = fs_.Open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) RaiseLastOSError(path);
    fs_.Close(fd);
  }
}

void TkxCatalogBase::MoveLegacyCatalogs(const std::string& dataDir, const std::string& catalogsDir,
                                        IkxFileOperations& ops) {
  if (DirectoryExists(catalogsDir)) return;
  std::error_code ec;
  std::filesystem::create_directories(catalogsDir, ec);
  if (ec) throw EInOutError(ec.value(), catalogsDir);
  std::vector<std::string> files;
  for (const char* mask : {"*.dat", "*.cat", "*.tre"}) {
    for (const auto& name : ListFiles(dataDir, mask)) files.push_back(dataDir + "/" + name);
  }
  if (!files.empty()) ops.MoveFiles(files, catalogsDir);
}

}  // namespace dorv
