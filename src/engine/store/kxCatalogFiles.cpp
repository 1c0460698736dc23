#include "engine/store/kxCatalogFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxLineSplitter.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

const char* const kCatalogBusyMessage =
    "Waiting for another program that is changing this catalog\xE2\x80\xA6";

namespace {

constexpr size_t kIoBlock = 1 << 20;

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void RenameOver(IkxFileSystem& fs, const std::string& from, const std::string& to) {
  if (fs.Rename(from, to) != 0) RaiseLastOSError(to);
}

void RemoveIfThere(IkxFileSystem& fs, const std::string& path) {
  if (PathExists(path) && fs.Unlink(path) != 0 && errno != ENOENT) RaiseLastOSError(path);
}

void TruncateTo(IkxFileSystem& fs, const std::string& path, int64_t size) {
  if (!PathExists(path) || FileSize64(path) <= size) return;
  int fd = fs.Open(path, O_WRONLY | O_CLOEXEC, 0);
  if (fd < 0) RaiseLastOSError(path);
  if (fs.Truncate(fd, off_t(size)) != 0 || fs.Fsync(fd) != 0) {
    int e = errno;
    fs.Close(fd);
    throw EInOutError(e, path);
  }
  if (fs.Close(fd) != 0) RaiseLastOSError(path);
}

// Past a commit point: the staged side file takes the side file's place; an
// empty one means the catalog has none any more.
void PutStagedFolders(IkxFileSystem& fs, const TkxCatalogFiles& files) {
  if (FileSize64(files.StagedFolders()) == 0) {
    RemoveIfThere(fs, files.Folders);
    RemoveIfThere(fs, files.StagedFolders());
  } else {
    RenameOver(fs, files.StagedFolders(), files.Folders);
  }
}

// "<name>.tmp<digits>": the temporary file of a whole-file replacement.
bool IsTemporaryOf(const std::string& entry, const std::string& name) {
  const std::string prefix = name + ".tmp";
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return false;
  return entry.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// Whether the media table at dat (its first datLimit bytes; -1: all)
// describes contents and tree files of catSize and treSize bytes: whole
// records whose ranges follow each other from offset 0 to the files' ends.
// A crashed writer's leftovers are acted on only when they pass this: a
// journal or a staged table that does not describe its files would cut or
// replace whole files by wrong ones.
bool TableFits(const std::string& dat, int64_t datLimit, int64_t catSize, int64_t treSize) {
  std::string table;
  try {
    table = ReadWholeFile(dat);
  } catch (const EkxError&) {
    return false;
  }
  if (datLimit >= 0) {
    if (int64_t(table.size()) < datLimit) return false;
    table.resize(size_t(datLimit));
  }
  if (table.size() % kMediaRecordSize != 0) return false;
  int64_t cat = 0, tre = 0;
  for (size_t at = 0; at < table.size(); at += kMediaRecordSize) {
    const MediaRecord r =
        DecodeMediaRecord(reinterpret_cast<const unsigned char*>(table.data() + at));
    if (r.CatStart != cat || r.CatEnd < r.CatStart || r.CatEnd >= catSize) return false;
    if (r.TreStart != tre || r.TreEnd < r.TreStart || r.TreEnd >= treSize) return false;
    cat = int64_t(r.CatEnd) + 1;
    tre = int64_t(r.TreEnd) + 1;
  }
  return cat == catSize && tre == treSize;
}

int64_t SizeOrMinus(const std::string& path) { return PathExists(path) ? FileSize64(path) : -1; }

// An add only appends: the sizes before it lie within the files, and the
// files cut back to them are the whole catalog the add began from.
bool JournalHolds(const TkxCatalogFiles& files, const TkxJournalSizes& sizes) {
  if (sizes.Cat > SizeOrMinus(files.Cat) || sizes.Tre > SizeOrMinus(files.Tre) ||
      sizes.Dat > SizeOrMinus(files.Dat)) {
    return false;
  }
  if (sizes.Folders > 0 && sizes.Folders > SizeOrMinus(files.Folders)) return false;
  return TableFits(files.Dat, sizes.Dat, sizes.Cat, sizes.Tre);
}

// Past a commit point: the staged table describes the files readers would
// read with it.
bool StagedSetHolds(const TkxCatalogFiles& files) {
  const std::string cat = PathExists(files.StagedCat()) ? files.StagedCat() : files.Cat;
  const std::string tre = PathExists(files.StagedTre()) ? files.StagedTre() : files.Tre;
  return TableFits(files.StagedDat(), -1, SizeOrMinus(cat), SizeOrMinus(tre));
}

bool OldSetHolds(const TkxCatalogFiles& files) {
  return TableFits(files.Dat, -1, SizeOrMinus(files.Cat), SizeOrMinus(files.Tre));
}

// Renames a leftover that cannot be trusted beside itself, never over
// another file: "<path>.aside", else "<path>.aside2", ... Returns the name.
std::string SetAside(IkxFileSystem& fs, const std::string& path) {
  std::string target = path + ".aside";
  for (int n = 2; PathExists(target); ++n) target = path + ".aside" + std::to_string(n);
  RenameOver(fs, path, target);
  return target;
}

// The lock cannot be taken at all: said at once, with the system's reason.
[[noreturn]] void ThrowLockFailure(const std::string& lockPath) {
  const int e = errno;
  throw EkxError("The catalog cannot be locked for writing (" + std::string(std::strerror(e)) +
                 (e == ENOLCK ? "; a network share without a lock service?" : "") +
                 "); nothing was changed: " + lockPath);
}

TkxLockWaiting& Waiting() {
  static TkxLockWaiting waiting;
  return waiting;
}

struct HeldLock {
  TkxFd fd;
  int depth = 0;
};

// Per thread: a second thread of this process waits on its own descriptor
// like another process does, since flock() conflicts between descriptions.
thread_local std::map<std::string, HeldLock> heldLocks;
thread_local bool quietWaits = false;

}  // namespace

namespace {

// "." + the last component of basePath + suffix, in basePath's folder.
std::string HiddenBeside(const std::string& basePath, const std::string& suffix) {
  const size_t slash = basePath.rfind('/');
  return slash == std::string::npos
             ? "." + basePath + suffix
             : basePath.substr(0, slash + 1) + "." + basePath.substr(slash + 1) + suffix;
}

}  // namespace

std::string IndexSegmentFile(const std::string& basePath, unsigned slot) {
  return HiddenBeside(basePath, std::string(".idx") + "0123456789abcdef"[slot & 15]);
}

TkxCatalogFiles TkxCatalogFiles::Of(const std::string& basePath) {
  TkxCatalogFiles f;
  // The names Dorv writes first: they are found without a folder listing.
  f.Cat = ReplacedPath(ExistingFileIgnoringCase(basePath + ".cat"));
  f.Tre = ReplacedPath(ExistingFileIgnoringCase(basePath + ".tre"));
  f.Dat = ReplacedPath(ExistingFileIgnoringCase(basePath + ".dat"));
  f.Folders = ReplacedPath(ExistingFileIgnoringCase(basePath + ".folders"));
  // Hidden: the lock is no catalog of its own to the folder's listings.
  f.Index = basePath + ".idx";
  f.Lock = HiddenBeside(basePath, ".lock");
  return f;
}

bool ReadAddJournal(const std::string& journal, TkxJournalSizes& sizes) {
  std::string text;
  try {
    text = ReadWholeFile(journal);
  } catch (const EInOutError&) {
    return false;
  }
  int64_t* fields[4] = {&sizes.Cat, &sizes.Tre, &sizes.Dat, &sizes.Folders};
  const char* keys[4] = {"cat=", "tre=", "dat=", "fld="};
  TkxLineSplitter lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    for (int i = 0; i < 4; ++i) {
      if (line.rfind(keys[i], 0) != 0) continue;
      const std::string digits(line.substr(4));
      if (!digits.empty() && digits.size() < 19 &&
          digits.find_first_not_of("0123456789") == std::string::npos) {
        *fields[i] = std::stoll(digits);
      }
    }
  }
  return sizes.Cat >= 0 && sizes.Tre >= 0 && sizes.Dat >= 0;
}

TkxCatalogView ReadableView(const TkxCatalogFiles& files) {
  TkxCatalogView view{files.Cat, files.Tre, files.Dat, files.Folders};
  // Staged files that do not fit are set aside by the next writer, which
  // keeps the old files when they hold: readers read those already.
  if (PathExists(files.StagedDat()) && (StagedSetHolds(files) || !OldSetHolds(files))) {
    // Past the commit point of a replacement: the staged files are the catalog.
    if (PathExists(files.StagedCat())) view.Cat = files.StagedCat();
    if (PathExists(files.StagedTre())) view.Tre = files.StagedTre();
    if (PathExists(files.StagedFolders())) view.Folders = files.StagedFolders();
    view.Dat = files.StagedDat();
    return view;
  }
  TkxJournalSizes sizes;
  if (PathExists(files.Journal()) && ReadAddJournal(files.Journal(), sizes) &&
      JournalHolds(files, sizes)) {
    view.CatLimit = sizes.Cat;
    view.TreLimit = sizes.Tre;
    view.DatLimit = sizes.Dat;
    view.FoldersLimit = sizes.Folders;
  }
  return view;
}

// ---- The writer lock --------------------------------------------------------

void SetCatalogLockWaiting(const TkxLockWaiting& waiting) { Waiting() = waiting; }
void WaitQuietlyForLocksInThisThread() { quietWaits = true; }
const TkxLockWaiting& CatalogLockWaiting() { return Waiting(); }

TkxCatalogLock::TkxCatalogLock(const TkxCatalogFiles& files, IkxFileSystem& fs)
    : path_(files.Lock) {
  auto it = heldLocks.find(path_);
  if (it != heldLocks.end()) {
    ++it->second.depth;
    return;
  }
  TkxFd lockFd(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  const int fd = lockFd.Get();
  if (fd < 0) {
    const int e = errno;
    if (e == EROFS || e == EACCES || e == EPERM) {
      throw EkxError("The catalog is read-only and cannot be changed: " + FolderOf(path_));
    }
    throw EInOutError(e, path_);
  }
  if (fs.Flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only a lock held by another writer is worth waiting for; any other
    // failure (ENOLCK: a network file system without a lock service) stays.
    if (errno != EWOULDBLOCK && errno != EINTR) ThrowLockFailure(path_);
    // Kept apart from errno: whatever OnWait shows may set errno again.
    int busy = EWOULDBLOCK;
    TkxLockWaiting waiting = Waiting();
    if (quietWaits) {
      waiting.OnWait = nullptr;
      waiting.OnWaitEnd = nullptr;
      waiting.Cancelled = nullptr;
    }
    if (waiting.OnWait) waiting.OnWait(kCatalogBusyMessage);
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waiting.TimeoutMs);
    bool taken = false, cancelled = false;
    while (!taken) {
      if (busy != EWOULDBLOCK && busy != EINTR) break;
      if (std::chrono::steady_clock::now() >= giveUp) break;
      if (waiting.Cancelled && waiting.Cancelled()) {
        cancelled = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      taken = fs.Flock(fd, LOCK_EX | LOCK_NB) == 0;
      busy = errno;
    }
    if (waiting.OnWaitEnd) waiting.OnWaitEnd();
    // lockFd closes the descriptor on every way out.
    if (cancelled) throw ELockWaitCancelled();
    if (!taken && busy != EWOULDBLOCK && busy != EINTR) {
      errno = busy;
      ThrowLockFailure(path_);
    }
    if (!taken) {
      throw EkxError("Another program is still changing this catalog after " +
                     std::to_string((waiting.TimeoutMs + 999) / 1000) +
                     " seconds; nothing was changed. Try again later: " + path_);
    }
  }
  heldLocks[path_] = HeldLock{std::move(lockFd), 1};
  try {
    recovered_ = RecoverUnderLock(files, fs);
  } catch (...) {
    heldLocks.erase(path_);
    throw;
  }
}

TkxCatalogLock::~TkxCatalogLock() {
  auto it = heldLocks.find(path_);
  if (it == heldLocks.end() || --it->second.depth > 0) return;
  heldLocks.erase(it);
}

bool RecoverUnderLock(const TkxCatalogFiles& files, IkxFileSystem& fs) {
  std::vector<std::string> asideNames;
  bool changed = false;
  TkxJournalSizes sizes;
  if (PathExists(files.Journal()) && ReadAddJournal(files.Journal(), sizes) &&
      !JournalHolds(files, sizes)) {
    asideNames.push_back(SetAside(fs, files.Journal()));
    changed = true;
  }
  changed = RollBackAdd(files, fs) || changed;
  if (PathExists(files.StagedDat()) && !StagedSetHolds(files)) {
    if (!OldSetHolds(files)) {
      throw EkxError(
          "The catalog is damaged and was left unchanged: a crashed change left new files that "
          "do not fit each other, and the files beside them do not fit either\r\n" +
          files.StagedDat());
    }
    // The old files are whole: they stay the catalog.
    for (const std::string& f :
         {files.StagedCat(), files.StagedTre(), files.StagedFolders(), files.StagedDat()}) {
      if (PathExists(f)) asideNames.push_back(SetAside(fs, f));
    }
    SyncFolderOf(files.Dat);
    changed = true;
  }
  if (PathExists(files.StagedDat())) {
    // Past the commit point: finish the renames that are still due.
    if (PathExists(files.StagedCat())) RenameOver(fs, files.StagedCat(), files.Cat);
    if (PathExists(files.StagedTre())) RenameOver(fs, files.StagedTre(), files.Tre);
    if (PathExists(files.StagedFolders())) PutStagedFolders(fs, files);
    RenameOver(fs, files.StagedDat(), files.Dat);
    SyncFolderOf(files.Dat);
    changed = true;
  }
  for (const std::string& f :
       {files.StagedCat(), files.StagedTre(), files.StagedDatPart(), files.StagedFolders()}) {
    if (PathExists(f)) {
      RemoveIfThere(fs, f);
      changed = true;
    }
  }
  // Temporary files of whole-file replacements a crash interrupted.
  std::vector<std::string> stale;
  for (const std::string* f : {&files.Cat, &files.Tre, &files.Dat, &files.Folders, &files.Index}) {
    const std::string folder = FolderOf(*f);
    const std::string name = ExtractFileName(*f);
    const std::string journal = ExtractFileName(files.Journal());
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (struct dirent* de = ::readdir(dir)) {
        // The index's segments: "." + the index's name + a slot's hex digit.
        const std::string_view entry(de->d_name);
        const bool segment =
            f == &files.Index && entry.size() > name.size() + 2 && entry[0] == '.' &&
            entry.compare(1, name.size(), name) == 0 &&
            std::isxdigit(static_cast<unsigned char>(entry[name.size() + 1])) &&
            IsTemporaryOf(de->d_name, std::string(entry.substr(0, name.size() + 2)));
        if (IsTemporaryOf(de->d_name, name) || segment ||
            (f == &files.Dat && IsTemporaryOf(de->d_name, journal)))
          stale.push_back(folder + "/" + de->d_name);
      }
      ::closedir(dir);
    }
  }
  for (const std::string& f : stale) RemoveIfThere(fs, f);
  if (!stale.empty()) changed = true;
  if (!asideNames.empty()) {
    std::string names;
    for (const std::string& n : asideNames) names += "\r\n" + n;
    throw EkxLeftoversSetAside(
        "A crashed change left files that do not fit the catalog. The catalog was kept as it "
        "was before that change, and the files were set aside (nothing was deleted); run the "
        "change again:" +
        names);
  }
  return changed;
}

// ---- Appending: the add journal ------------------------------------------

void BeginAdd(const TkxCatalogFiles& files, IkxFileSystem& fs) {
  WriteFileAtomically(
      files.Journal(),
      "cat=" + std::to_string(FileSize64(files.Cat)) + "\ntre=" +
          std::to_string(FileSize64(files.Tre)) + "\ndat=" + std::to_string(FileSize64(files.Dat)) +
          "\nfld=" + std::to_string(PathExists(files.Folders) ? FileSize64(files.Folders) : 0) +
          "\npid=" + std::to_string(::getpid()) + "\n",
      fs);
}

void CommitAdd(const TkxCatalogFiles& files, IkxFileSystem& fs) {
  if (fs.Unlink(files.Journal()) != 0) RaiseLastOSError(files.Journal());
  SyncFolderOf(files.Dat);
}

bool RollBackAdd(const TkxCatalogFiles& files, IkxFileSystem& fs) {
  const std::string journal = files.Journal();
  if (!PathExists(journal)) return false;
  // A journal that does not read whole was never acted on (it is written
  // atomically): there is nothing to take back. The files are only ever
  // truncated to sizes they had before the add began.
  TkxJournalSizes sizes;
  if (ReadAddJournal(journal, sizes)) {
    TruncateTo(fs, files.Cat, sizes.Cat);
    TruncateTo(fs, files.Tre, sizes.Tre);
    TruncateTo(fs, files.Dat, sizes.Dat);
    if (sizes.Folders == 0) {
      RemoveIfThere(fs, files.Folders);
    } else if (sizes.Folders > 0) {
      TruncateTo(fs, files.Folders, sizes.Folders);
    }
  }
  if (fs.Unlink(journal) != 0 && errno != ENOENT) RaiseLastOSError(journal);
  SyncFolderOf(files.Dat);
  return true;
}

void AppendToFile(IkxFileSystem& fs, const std::string& path, std::string_view data) {
  int fd = fs.Open(path, O_WRONLY | O_APPEND | O_CLOEXEC, 0);
  if (fd < 0) RaiseLastOSError(path);
  try {
    WriteAll(fs, fd, data.data(), data.size(), path);
    if (fs.Fsync(fd) != 0) RaiseLastOSError(path);
  } catch (...) {
    fs.Close(fd);
    throw;
  }
  if (fs.Close(fd) != 0) RaiseLastOSError(path);
}

// ---- Replacing the three files together -----------------------------------

TkxStagedFile::TkxStagedFile(const std::string& path, IkxFileSystem& fs) : fs_(fs), path_(path) {
  fd_ = fs_.Open(path_, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd_ < 0) RaiseLastOSError(path_);
  buffer_.reserve(kIoBlock);
}

TkxStagedFile::~TkxStagedFile() {
  if (fd_ >= 0) fs_.Close(fd_);
  if (!kept_) fs_.Unlink(path_);
}

void TkxStagedFile::Write(std::string_view data) {
  size_ += int64_t(data.size());
  if (buffer_.size() + data.size() > kIoBlock) Flush();
  if (data.size() >= kIoBlock) {
    WriteAll(fs_, fd_, data.data(), data.size(), path_);
  } else {
    buffer_.append(data);
  }
}

void TkxStagedFile::WriteLine(std::string_view line) {
  if (buffer_.size() + line.size() + 2 > kIoBlock) Flush();
  if (line.size() + 2 >= kIoBlock) {
    Write(line);
    Write("\r\n");
    return;
  }
  buffer_.append(line);
  buffer_.append("\r\n", 2);
  size_ += int64_t(line.size()) + 2;
}

void TkxStagedFile::Finish() {
  Flush();
  if (fs_.Fsync(fd_) != 0) RaiseLastOSError(path_);
  int fd = fd_;
  fd_ = -1;
  if (fs_.Close(fd) != 0) RaiseLastOSError(path_);
}

void TkxStagedFile::Flush() {
  if (buffer_.empty()) return;
  WriteAll(fs_, fd_, buffer_.data(), buffer_.size(), path_);
  buffer_.clear();
}

void RemoveStaleStagedFiles(const TkxCatalogFiles& files, IkxFileSystem& fs) {
  if (PathExists(files.StagedDat())) return;  // past a commit point: not stale
  for (const std::string& f :
       {files.StagedCat(), files.StagedTre(), files.StagedDatPart(), files.StagedFolders()}) {
    if (PathExists(f)) fs.Unlink(f);
  }
}

void CommitReplacement(const TkxCatalogFiles& files, TkxStagedFile& cat, TkxStagedFile& tre,
                       TkxStagedFile& dat, TkxStagedFile* folders, IkxFileSystem& fs) {
  cat.Finish();
  tre.Finish();
  dat.Finish();
  if (folders != nullptr) folders->Finish();
  // Who may read or write the catalog is the user's choice, not the writer's.
  CopyModeOf(files.Cat, files.StagedCat());
  CopyModeOf(files.Tre, files.StagedTre());
  CopyModeOf(files.Dat, files.StagedDatPart());
  if (folders != nullptr) {
    // A new side file takes the media table's mode: it tells as much.
    CopyModeOf(PathExists(files.Folders) ? files.Folders : files.Dat, files.StagedFolders());
  }
  // The commit point (see the top of the header).
  RenameOver(fs, files.StagedDatPart(), files.StagedDat());
  cat.Keep();
  tre.Keep();
  dat.Keep();
  if (folders != nullptr) folders->Keep();
  try {
    SyncFolderOf(files.Dat);
    RenameOver(fs, files.StagedCat(), files.Cat);
    RenameOver(fs, files.StagedTre(), files.Tre);
    if (folders != nullptr) PutStagedFolders(fs, files);
    RenameOver(fs, files.StagedDat(), files.Dat);
    SyncFolderOf(files.Dat);
  } catch (const EkxError& e) {
    // Past the commit point the change stands: no failure can take it back.
    throw EkxCommittedUnfinished(e.what());
  }
}

EkxCommittedUnfinished::EkxCommittedUnfinished(const std::string& failure)
    : EkxError(
          "The change is made and the catalog reads as changed, but its new files could not all "
          "be put in place (" +
          failure + "). The next change of this catalog puts them in place.") {}

void CommitReplacement(const TkxCatalogFiles& files, TkxStagedFile& cat, TkxStagedFile& tre,
                       TkxStagedFile& dat, IkxFileSystem& fs) {
  CommitReplacement(files, cat, tre, dat, nullptr, fs);
}

void CheckRoomFor(const TkxCatalogFiles& files, int64_t needed) {
  const std::string folder = FolderOf(files.Dat);
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return;  // no figure: let the writes tell
  const int64_t available = int64_t(st.f_bavail) * int64_t(st.f_frsize);
  if (available >= needed) return;
  throw EkxError("There is not enough room on the disk to rewrite the catalog: it needs " +
                 GroupThousands(std::to_string(needed)) + " bytes free, and " +
                 GroupThousands(std::to_string(available)) +
                 " are free. Nothing was changed: " + folder);
}

}  // namespace dorv
