#include "engine/update/kxMediaUpdate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/acquisition/kxMediaLocator.h"
#include "engine/acquisition/kxMediaRecordBuilder.h"
#include "engine/acquisition/kxPreviousListings.h"
#include "engine/facts/kxFactsReading.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/hashes/kxCataloguedFiles.h"
#include "engine/hashes/kxHashStore.h"
#include "engine/hashes/kxMoveDetection.h"
#include "engine/marks/kxMarksCarry.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogHooks.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaFolders.h"
#include "engine/store/kxMediaIdentity.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

const char* const kCancelUpdateQuestion =
    "Are you sure you want to cancel updating this media ?\r\r"
    "Note: if You Cancel, the catalog keeps the media as it was.";

namespace {

constexpr size_t kCopyBlock = size_t(1) << 20;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Copies [start, start + length) of a file to the staged file in blocks.
void CopyRange(const TkxFileReader& from, TkxStagedFile& to, int64_t start, int64_t length) {
  while (length > 0) {
    const int64_t n = std::min<int64_t>(length, int64_t(kCopyBlock));
    to.Write(from.ReadExactly(start, size_t(n)));
    start += n;
    length -= n;
  }
}

// Asks the update's own question and turns the walk's cancellation into
// the update's.
class UpdateProgress final : public IkxScanProgress {
 public:
  explicit UpdateProgress(IkxScanProgress& inner) : inner_(inner) {}
  void ShowProgress(const TkxScanLabels& labels) override { inner_.ShowProgress(labels); }
  bool CancelRequested() override { return inner_.CancelRequested(); }
  void ClearCancel() override { inner_.ClearCancel(); }
  bool ConfirmCancel(const std::string&) override {
    return inner_.ConfirmCancel(kCancelUpdateQuestion);
  }

 private:
  IkxScanProgress& inner_;
};

void CheckSize(int64_t size, const std::string& what) {
  if (size - 1 > INT32_MAX) {
    throw EkxError("The media is too large for this catalog: its " + what + " would grow to " +
                   GroupThousands(std::to_string(size)) +
                   " bytes, more than the 2.147.483.647 bytes a catalog can hold. "
                   "The catalog was not changed.");
  }
}

// A media as a reader sees the catalog.
struct TkxHeldMedia {
  int32_t RecordNumber = -1;
  MediaRecord Record;
  std::string Section;
  std::string CatPath;  // the file it was read from, and that file's identity
  struct stat CatStat {};
};

// Whether path is still the very file st describes: replacements rename a
// new file in, and adds append, so inode, size and time tell.
// The files outside archives whose entry lines both sections hold alike:
// their hashes still hold.
std::vector<std::string> UnchangedHashedFiles(std::string_view oldSection,
                                              std::string_view newSection) {
  std::unordered_map<std::string, std::string> before;
  for (TkxCataloguedFile& f : FilesOutsideArchives(oldSection)) {
    before.emplace(std::move(f.Path), std::move(f.Line));
  }
  std::vector<std::string> same;
  for (TkxCataloguedFile& f : FilesOutsideArchives(newSection)) {
    auto it = before.find(f.Path);
    if (it != before.end() && it->second == f.Line) same.push_back(std::move(f.Path));
  }
  return same;
}

bool SameFile(const std::string& path, const struct stat& st) {
  struct stat now {};
  return ::stat(path.c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev &&
         now.st_size == st.st_size && now.st_mtim.tv_sec == st.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
}

TkxHeldMedia ReadHeldMedia(const TkxCatalogFiles& files, const std::string& name,
                           IkxFileSystem& fs = RealFileSystem()) {
  const TkxCatalogView view = ReadableView(files);
  std::vector<MediaRecord> records = ReadMediaTable(view.Dat, fs);
  if (view.DatLimit >= 0) {
    records.resize(std::min(records.size(), size_t(view.DatLimit / kMediaRecordSize)));
  }
  CheckCatalogSections(view.Cat, view.Tre, records, fs);
  TkxHeldMedia held;
  held.RecordNumber = FindLiveMedia(records, name);
  if (held.RecordNumber < 0) throw EkxError("Media not found: " + name);
  held.Record = records[size_t(held.RecordNumber)];
  held.CatPath = view.Cat;
  if (::stat(view.Cat.c_str(), &held.CatStat) != 0) RaiseLastOSError(view.Cat);
  held.Section = TkxFileReader(view.Cat, fs)
                     .ReadExactly(held.Record.CatStart,
                                  size_t(int64_t(held.Record.CatEnd) - held.Record.CatStart + 1));
  return held;
}

}  // namespace

std::string NotRelistedText(int64_t folders) {
  return GroupThousands(std::to_string(folders)) +
         (folders == 1 ? " folder whose modification time had not changed was"
                       : " folders whose modification time had not changed were") +
         " not listed again: a file changed in place there is not seen (a full re-read sees it).";
}

TkxScanOptions StoredScanOptionsOf(const std::string& basePath, const std::string& mediaName) {
  const TkxHeldMedia held = ReadHeldMedia(TkxCatalogFiles::Of(basePath), mediaName);
  return StoredScanOptions(held.Record, held.Section);
}

TkxScanOptions StoredScanOptions(const MediaRecord& record, std::string_view section) {
  TkxScanOptions options;
  if (record.ScanFlags & kScanFlagsKept) {
    options.DirectoriesOnly = (record.ScanFlags & kScanFlagFoldersOnly) != 0;
    options.UsePlugins = (record.ScanFlags & kScanFlagArchives) != 0;
    return options;
  }
  options.UsePlugins = !(record.Archives == 0 && record.ArchiveBytes > 0);
  // The files of the root: the entry lines between the serial line and the
  // first block line.
  int64_t rootFiles = 0;
  TkxSectionReader reader(section);
  TkxSectionItem line;
  while (reader.Next(line)) {
    if (line.Kind == TkxSectionLine::Block) break;
    if (line.Kind != TkxSectionLine::Entry) continue;
    TkxEntryFields f;
    if (SplitEntryLine(line.Text, f) && !f.IsFolder()) ++rootFiles;
  }
  options.DirectoriesOnly = record.Folders > 0 && rootFiles == record.Files &&
                            section.find("\n\xAF") != std::string_view::npos;
  return options;
}

namespace {

// MediaRescanRoot for a media whose section has been read already.
std::string RescanRootOf(const std::string& basePath, const MediaRecord& record,
                         const std::string& givenRoot, const TkxVolumeRoot& volumes,
                         std::string_view section);

}  // namespace

std::string MediaRescanRoot(const std::string& basePath, const MediaRecord& record,
                            const std::string& givenRoot, const TkxVolumeRoot& volumes) {
  if (!givenRoot.empty()) return RescanRootOf(basePath, record, givenRoot, volumes, {});
  return RescanRootOf(basePath, record, givenRoot, volumes,
                      ReadHeldMedia(TkxCatalogFiles::Of(basePath), record.Name).Section);
}

namespace {

std::string RescanRootOf(const std::string& basePath, const MediaRecord& record,
                         const std::string& givenRoot, const TkxVolumeRoot& volumes,
                         std::string_view section) {
  if (!givenRoot.empty()) {
    struct stat st {};
    if (::stat(givenRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      throw EkxError("Not a folder: " + givenRoot);
    }
    return givenRoot;
  }
  // A media is walked again from where it was taken: its volume's root, or
  // the folder of the volume the catalog's side file names.
  const TkxEntryLocation at =
      LocateCatalogEntry(basePath, record, {}, TkxEntryKind::Folder, volumes);
  if (at.State == TkxEntryState::NotMounted || at.MediaRoot.empty()) {
    throw EkxError("The volume of media " + record.Name + " (serial " +
                   (record.SerialNumber.empty() ? std::string("-") : record.SerialNumber) +
                   ") is not mounted. Mount it, or give the folder to catalogue it from.");
  }
  // A catalog that lost its side file (or an older program's rename) would
  // have a media taken from a folder replaced by the whole volume: the root
  // found must hold the media's root entries (at least half of the first 64).
  int names = 0, found = 0;
  TkxSectionReader reader(section);
  TkxSectionItem line;
  while (names < 64 && reader.Next(line)) {
    if (line.Kind == TkxSectionLine::Block) break;
    if (line.Kind != TkxSectionLine::Entry) continue;
    TkxEntryFields f;
    if (!SplitEntryLine(line.Text, f)) continue;
    ++names;
    const TkxEntryLocation entry = LocateEntryOnVolume(
        at.MediaRoot, f.Name, f.IsFolder() ? TkxEntryKind::Folder : TkxEntryKind::Either);
    if (entry.State == TkxEntryState::Found) ++found;
  }
  if (names > 0 && found * 2 < names) {
    throw EkxError("The volume of media " + record.Name + " is mounted at " + at.MountPoint +
                   ", but " + at.MediaRoot +
                   " does not hold the media's entries (the media may have been "
                   "catalogued from a folder of it). Give the folder to catalogue it from.");
  }
  return at.MediaRoot;
}

}  // namespace

TkxUpdateResult TkxMediaUpdater::UpdateMedia(const std::string& basePath,
                                             const TkxUpdateRequest& request,
                                             IkxScanProgress* progress) {
  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
  mediaBase_.SetBaseName(basePath);
  catalogBase_.SetBaseName(basePath);
  catalogBase_.VerifyFiles();
  mediaBase_.VerifyDatFile();

  // Before the walk, without the lock: the media as the catalog holds it
  // now, for its root and its options (and all a dry run needs).
  TkxUpdateResult result;
  TkxHeldMedia held = ReadHeldMedia(files, request.MediaName, fs_);
  const MediaRecord record = held.Record;
  result.RecordNumber = held.RecordNumber;
  std::string oldSection = std::move(held.Section);
  held.Section = std::string();
  result.Options = StoredScanOptions(record, oldSection);
  if (request.DirectoriesOnly) result.Options.DirectoriesOnly = *request.DirectoriesOnly;
  if (request.UsePlugins) result.Options.UsePlugins = *request.UsePlugins;
  result.RootPath = RescanRootOf(basePath, record, request.RootPath, request.Volumes, oldSection);

  TkxRangeTotals counters;
  TkxMediaSection section;
  {
    TkxScanner scanner(catalogBase_, mediaBase_, plugins_, fs_);
    scanner.SetSpillFolder(FolderOf(files.Cat));
    // Listings are kept only from a walk of the same kind: the options
    // decide what a listing holds.
    std::optional<TkxPreviousListings> previous;
    if (!request.FullReread && result.Options == StoredScanOptions(record, oldSection)) {
      previous.emplace(std::move(oldSection));
      scanner.SetPreviousListings(
          &*previous, DosDateTimeFromParts(PartsFromDateTime(record.DateAdded - 2.0 / 86400)));
    }
    std::optional<UpdateProgress> asking;
    if (progress != nullptr) asking.emplace(*progress);
    try {
      section = scanner.CatalogDrive(
          asking ? &*asking : nullptr, result.Options.DirectoriesOnly, result.Options.UsePlugins,
          counters, record.Name, result.RootPath, request.Volumes,
          TkxScanner::WalkThreadsFor(result.RootPath, 0, request.Volumes));
    } catch (const ECancelAdd&) {
      throw ECancelUpdate();
    }
    if (previous) oldSection = previous->Release();
  }
  result.Skipped = std::move(section.Skipped);
  result.Unread = std::move(section.Unread);
  result.FoldersNotRelisted = section.FoldersNotRelisted;
  // What changed is worked out on a thread of its own while the update goes
  // on; neither section changes until it is taken.
  std::future<TkxMediaComparison> comparing = std::async(
      std::launch::async | std::launch::deferred,
      [&oldSection, &section] { return CompareMediaSections(oldSection, section.Text); });
  TkxFactsReadResult facts;
  if ((request.ReadFacts || request.MakeThumbnails) && !request.DryRun) {
    std::optional<UpdateProgress> asking;
    if (progress != nullptr) asking.emplace(*progress);
    try {
      facts = ReadMediaFacts(section.Text, result.RootPath, asking ? &*asking : nullptr,
                             {request.ReadFacts, request.MakeThumbnails});
    } catch (const ECancelAdd&) {
      throw ECancelUpdate();
    }
  }

  // A hashed media's files that moved: read before the lock, as the walk is.
  TkxDetectedMoves moves;
  if (::access(TkxFactsStore::PathFor(basePath).c_str(), F_OK) == 0) {
    std::map<std::string, TkxHashRow> hashed;
    {
      const std::unique_ptr<TkxFactsStore> store = TkxFactsStore::OpenToRead(basePath);
      if (store != nullptr) hashed = TkxHashStore(*store).HashesOf(record);
    }
    moves = DetectMoves(hashed, oldSection, section.Text, result.RootPath);
  }

  // The name, type and comments stay; the rest is the new walk's.
  TkxMediaRecordBuilder builder(record);
  const TkxVolumePlace place =
      builder.Walked(result.RootPath, request.Volumes, counters, result.Options.DirectoriesOnly,
                     result.Options.UsePlugins, request.Clock);
  MediaRecord& r = builder.Record();

  if (request.DryRun) {
    result.Comparison = comparing.get();
    ApplyMoves(result.Comparison, moves.Moves);
    result.Record = r;
    return result;
  }

  TkxCatalogLock lock(files, fs_);
  RemoveStaleStagedFiles(files, fs_);
  // What the update builds on must be whole, and it may have changed while
  // the walk ran: everything is read again under the lock.
  CheckCatalogBeforeWrite(files, fs_);
  std::vector<MediaRecord> records = ReadMediaTable(files.Dat, fs_);
  // The same media as before the walk: not one added under its name since.
  const int32_t index = FindSameMedia(records, record);
  const MediaRecord old = records[size_t(index)];
  const TkxFileReader cat(files.Cat, fs_);
  const TkxFileReader tre(files.Tre, fs_);
  const int64_t catSize = FileSize64(files.Cat);
  const int64_t treSize = FileSize64(files.Tre);
  const int64_t oldCatLength = int64_t(old.CatEnd) - old.CatStart + 1;
  std::vector<std::string> sameFiles, sameHashed;
  std::vector<std::pair<std::string, std::string>> moved;
  {
    // The section read before the walk, unless the catalog changed since.
    const bool unchanged = held.CatPath == files.Cat && SameFile(files.Cat, held.CatStat) &&
                           old.CatStart == record.CatStart && old.CatEnd == record.CatEnd;
    if (!unchanged) {
      // Compared again, when it is taken, with the section the catalog holds now.
      comparing.get();
      oldSection = cat.ReadExactly(old.CatStart, size_t(oldCatLength));
      comparing = std::async(std::launch::deferred, [&oldSection, &section] {
        return CompareMediaSections(oldSection, section.Text);
      });
    }
    // Only the side store takes them: without one (and nothing asked of it)
    // a million-file media is not gone through twice more.
    if (request.ReadFacts || request.MakeThumbnails ||
        ::access(TkxFactsStore::PathFor(basePath).c_str(), F_OK) == 0) {
      sameFiles = UnchangedFactsFiles(oldSection, section.Text);
      sameHashed = UnchangedHashedFiles(oldSection, section.Text);
    }
  }

  const std::string tree = TkxScanner::BuildTreeSection(record.Name, old.CatStart, section.Text);
  const int64_t catDelta = int64_t(section.Text.size()) - oldCatLength;
  CheckSize(catSize + catDelta, "contents file");
  // Tree offsets behind the media may grow by a digit each; the exact size
  // is checked as it is written.
  CheckRoomFor(files,
               catSize + catDelta + treSize + int64_t(tree.size()) + FileSize64(files.Dat) + 64);

  const int64_t sectionSize = int64_t(section.Text.size());
  // The user's marks stay with every path the walk still found; the section
  // goes before the store is written.
  const bool hasStore = ::access(TkxFactsStore::PathFor(basePath).c_str(), F_OK) == 0;
  const std::unordered_set<std::string> paths =
      hasStore ? SectionPaths(section.Text) : std::unordered_set<std::string>();
  TkxStagedFile newCat(files.StagedCat(), fs_);
  CopyRange(cat, newCat, 0, old.CatStart);
  newCat.Write(section.Text);
  CopyRange(cat, newCat, int64_t(old.CatEnd) + 1, catSize - old.CatEnd - 1);
  result.Comparison = comparing.get();
  moved = ApplyMoves(result.Comparison, moves.Moves);
  oldSection = std::string();
  section.Text = std::string();

  TkxStagedFile newTre(files.StagedTre(), fs_);
  CopyRange(tre, newTre, 0, old.TreStart);
  newTre.Write(tree);
  builder.Place(old.CatStart, sectionSize, old.TreStart, newTre.Size() - old.TreStart);
  r.DateAdded = UniqueDateAdded(records, r.SerialNumber, r.DateAdded, index);
  records[size_t(index)] = r;
  // The medias behind: their tree lines point catDelta further.
  for (size_t i = size_t(index) + 1; i < records.size(); ++i) {
    MediaRecord& m = records[i];
    const std::string part =
        tre.ReadExactly(m.TreStart, size_t(int64_t(m.TreEnd) - m.TreStart + 1));
    const int64_t newStart = newTre.Size();
    TkxLineSplitter lines(part);
    std::string_view line;
    while (lines.Next(line)) {
      if (LineKindOf(line) == TkxLineKind::Header) {
        newTre.WriteLine(line);
        continue;
      }
      TkxTreeLine t;
      if (!ReadTreeLine(line, t)) {
        throw CatalogDamage(files.Tre, "tree line without ';' in media \"" + m.Name + "\"");
      }
      newTre.WriteLine(TreeLine(t.Path, t.Offset + catDelta));
    }
    CheckSize(newTre.Size(), "tree file");
    m.CatStart = int32_t(m.CatStart + catDelta);
    m.CatEnd = int32_t(m.CatEnd + catDelta);
    m.TreStart = int32_t(newStart);
    m.TreEnd = int32_t(newTre.Size() - 1);
  }
  CheckSize(newTre.Size(), "tree file");

  TkxStagedFile newDat(files.StagedDatPart(), fs_);
  for (const MediaRecord& m : records) {
    const MediaRecordBytes bytes = EncodeMediaRecord(m);
    newDat.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // The side file follows the new table: the media read again keeps (or
  // gets) the folder it was read from, under its new serial.
  TkxMediaFolderCarrier carrier(files);
  for (size_t i = 0; i < records.size(); ++i) {
    if (i == size_t(index)) {
      carrier.Put(records[i], place.Folder);
    } else {
      carrier.Carry(records[i], records[i]);
    }
  }
  const std::unique_ptr<TkxStagedFile> folders = StageMediaFolders(files, carrier.Lines(), fs_);
  CommitReplacement(files, newCat, newTre, newDat, folders.get(), fs_);
  // After the catalog's commit, under its lock, as an add writes them.
  result.FactsProblems = std::move(facts.Problems);
  result.FilesWithFacts = facts.Files.size();
  if (request.ReadFacts || request.MakeThumbnails || hasStore) {
    try {
      const std::unique_ptr<TkxFactsStore> store = TkxFactsStore::OpenToWrite(basePath);
      // A moved file takes what the store knows of it to its new path, and
      // is carried as an unchanged one is; rows go before the old media's
      // row is dropped by the carry of the facts.
      store->MovePaths(old, moved);
      for (const auto& [from, to] : moved) {
        sameFiles.push_back(to);
        sameHashed.push_back(to);
      }
      TkxHashStore(*store).Carry(old, r, sameHashed, moves.Fresh);
      store->CarryMediaFacts(
          old, r, sameFiles, facts.Files, records, {request.ReadFacts, request.MakeThumbnails},
          [&](int64_t from, int64_t to) { CarryMarks(*store, from, to, paths); });
    } catch (const EkxError& e) {
      result.FactsStoreError = e.what();
    }
  }
  CatalogCommitted(basePath);
  try {
    // Kept for the media's Properties; the update stands whatever happens.
    AppendUnreadItems(basePath, r, UnreadNotes(result.RootPath, result.Unread, result.Skipped));
  } catch (const EkxError&) {
  }
  result.RecordNumber = index;
  result.Record = r;
  result.Written = true;
  mediaBase_.SetBaseName(basePath);
  catalogBase_.SetBaseName(basePath);
  return result;
}

}  // namespace dorv
