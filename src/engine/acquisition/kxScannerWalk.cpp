#include "engine/acquisition/kxScannerWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

// The walk's stack: some 100,000 folder levels even in a sanitizer build,
// beyond what a 2 GiB contents file can hold of block lines.
constexpr size_t kWalkStackSize = size_t(512) << 20;
// More threads than this only queue up on the disk.
constexpr unsigned kMaxWalkThreads = 16;

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Opens a sub-folder found by the walk, refusing anything that is no longer
// the folder the walk saw (replaced by a link or another folder meanwhile).
// The folder is reached from the open folder fromFd through the real names
// via[from..] and then name, one openat per step: a path from the root could
// exceed PATH_MAX in a deep tree, and no step follows a link.
int OpenSubFolder(int fromFd, const std::vector<std::string>& via, size_t from,
                  const std::string& name, const struct stat& seen) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  if (fromFd < 0) return -1;
  TkxFd reached;  // the folder reached so far, once past fromFd
  for (size_t i = from; i <= via.size(); ++i) {
    const std::string& step = i < via.size() ? via[i] : name;
    reached = TkxFd(::openat(reached.IsOpen() ? reached.Get() : fromFd, step.c_str(), flags));
    if (!reached.IsOpen()) return -1;
  }
  struct stat st {};
  if (::fstat(reached.Get(), &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
    return -1;
  }
  return reached.Release();
}

// The mount id of an entry (AT_EMPTY_PATH: of the open folder itself);
// false when the system does not tell it.
bool MountIdOf(int dirFd, const char* name, int flags, uint64_t& id) {
  struct statx sx {};
  if (::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &sx) != 0 ||
      (sx.stx_mask & STATX_MNT_ID) == 0) {
    return false;
  }
  id = sx.stx_mnt_id;
  return true;
}

// True when the folder `name` in dirFd is the root of a mount other than
// mountId. A folder the system tells nothing about counts as this mount's
// (it is entered, and read if it can be).
bool OtherMount(int dirFd, const char* name, uint64_t mountId) {
  uint64_t id = 0;
  return MountIdOf(dirFd, name, 0, id) && id != mountId;
}

}  // namespace

std::string TkxScanner::MakeEntryLine(std::string_view name, const struct stat& st, bool isArchive,
                                      TkxRangeTotals& counters) {
  const uint32_t time = DosDateTimeFromUnix(st.st_mtime);
  if (S_ISDIR(st.st_mode)) {
    ++counters.Folders;
    return FolderEntryLine(name, time);
  }
  const int64_t size = st.st_size > 0 ? int64_t(st.st_size) : 0;
  counters.Bytes += size;
  if (isArchive) counters.ArchiveBytes += size;
  ++counters.Files;
  return FileEntryLine(name, time, size);
}

namespace {

// Leaves a branch because another branch of the same walk failed or was
// cancelled; that branch's error is the walk's.
struct WalkAborted {};

// One entry of the folder being read.
struct Entry {
  std::string line;
  std::string real;  // the name on disk
  struct stat st;
  bool enter = false;       // a folder of this mount
  bool mountPoint = false;  // a folder another mount is mounted on
  bool regular = false;     // a plain file: may be an archive
  bool archive = false;     // the recorded name is an archive kind's, or its first bytes are
  TkxPlugin* bySignature = nullptr;  // the plug-in the first bytes chose
};

// The system's words for errno e, as the middle of a sentence.
std::string ReasonOf(int e) {
  // A folder that was another one when it was opened sets no error.
  std::string text = e == 0 ? "changed while it was read" : std::strerror(e);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  return text;
}

}  // namespace

void TkxScanner::ScanFolder(int fd, const std::string& realPath, const std::string& blockPath,
                            bool isRoot, int depth, Walk& walk) {
  // walk.out moves on when a sub-folder is handed to another thread, so the
  // output is always reached through it.
  TkxRangeTotals& c = *walk.counters;
  if (!isRoot) AppendLine(walk.out->Text, BlockLine(blockPath));
  walk.currentFolder = &realPath;

  std::vector<Entry> entries;
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (fd >= 0 && dir == nullptr) TkxFd(fd).Close();
  // A cancel (or any other exception) below leaves through every open
  // folder of the walk: each closes its own.
  struct DirCloser {
    DIR*& dir;
    ~DirCloser() {
      if (dir != nullptr) ::closedir(dir);
    }
  } closer{dir};
  if (dir != nullptr) {
    const int dfd = ::dirfd(dir);
    for (;;) {
      errno = 0;  // readdir tells an error only through it
      const struct dirent* de = ::readdir(dir);
      if (de == nullptr) break;
      const char* n = de->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      Entry e;
      if (::fstatat(dfd, n, &e.st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone meanwhile
        walk.out->Unread.push_back({JoinPath(realPath, n), ReasonOf(errno)});
        // Listed but not searchable: record what readdir tells.
        std::memset(&e.st, 0, sizeof e.st);
        e.st.st_mode = de->d_type == DT_DIR ? S_IFDIR : S_IFREG;
        e.st.st_dev = walk.device;
      }
      const bool isDir = S_ISDIR(e.st.st_mode);
      if (!isDir && !isRoot && walk.directoriesOnly) continue;
      e.real = n;
      std::string safe = SafeCatalogName(e.real);
      e.archive = !isDir && plugins_.IsArchiveFile(safe);
      // A ZIP under a name of its own (or none) is known by its first bytes;
      // only files no extension claims are opened for them.
      if (!e.archive && walk.usePlugins && S_ISREG(e.st.st_mode) &&
          e.st.st_size >= kArchiveSignatureBytes) {
        e.bySignature = plugins_.PluginBySignature(dfd, n);
        e.archive = e.bySignature != nullptr;
      }
      e.line = MakeEntryLine(e.real, e.st, e.archive, c);
      if (isDir) {
        e.mountPoint = walk.byMount ? OtherMount(dfd, n, walk.mountId) : e.st.st_dev != walk.device;
        e.enter = !e.mountPoint;
      }
      e.regular = S_ISREG(e.st.st_mode);
      entries.push_back(std::move(e));
      walk.MaybeReport();
    }
    if (errno != 0) walk.out->Unread.push_back({realPath, ReasonOf(errno)});
  }

  // Sorted by the whole line; of identical lines (two names that clean to the
  // same text, with the same time and size) one is kept, and the other no
  // longer counts.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return CompareText(a.line, b.line) < 0; });
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (kept > 0 && entries[i].line == entries[kept - 1].line) {
      const Entry& d = entries[i];
      if (S_ISDIR(d.st.st_mode)) {
        --c.Folders;
      } else {
        --c.Files;
        c.Bytes -= std::max<int64_t>(d.st.st_size, 0);
        if (d.archive) c.ArchiveBytes -= std::max<int64_t>(d.st.st_size, 0);
      }
      continue;
    }
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.resize(kept);
  for (const Entry& e : entries) AppendLine(walk.out->Text, e.line);

  // Deep folders let go of their descriptor before descending (all but the
  // anchors, every kMaxOpenDepth-th level).
  int parentFd = dir != nullptr ? ::dirfd(dir) : -1;
  const int maxOpen = walk.shared->maxOpenDepth;
  if (dir != nullptr && depth >= maxOpen && depth % maxOpen != 0) {
    ::closedir(dir);
    dir = nullptr;
    parentFd = -1;
  }

  for (Entry& e : entries) {
    if (!e.enter && !e.mountPoint && !(e.regular && walk.usePlugins)) continue;
    const std::string recorded = ReadEntryLine(e.line).Name;
    const std::string childBlock = isRoot ? recorded : blockPath + '\\' + recorded;
    const std::string childPath = JoinPath(realPath, e.real);
    if (e.mountPoint) {
      // Its block is there, empty, so the folder opens like any other.
      walk.out->NotEntered.push_back(childPath);
      ScanFolder(-1, childPath, childBlock, false, depth + 1, walk);
      walk.currentFolder = &realPath;
      continue;
    }
    if (e.enter) {
      // Sub-folders are opened only now, one at a time: from this folder
      // while it is open, else from the anchor above it.
      int childFd = parentFd >= 0
                        ? OpenSubFolder(parentFd, walk.names, walk.names.size(), e.real, e.st)
                        : OpenSubFolder(walk.anchorFd, walk.names, walk.anchorDepth, e.real, e.st);
      // Catalogued empty, and said so.
      if (childFd < 0) walk.out->Unread.push_back({childPath, ReasonOf(errno)});
      if (childFd >= 0 && parentFd >= 0 && depth + 1 < walk.shared->maxOpenDepth &&
          walk.shared->WantsWork()) {
        // An idle thread walks it; its blocks come back in this place.
        HandOver(walk, walk.Branch(childFd, childPath, childBlock, depth + 1));
        continue;
      }
      const int outerAnchor = walk.anchorFd;
      const size_t outerDepth = walk.anchorDepth;
      if (parentFd >= 0) {
        walk.anchorFd = parentFd;
        walk.anchorDepth = walk.names.size();
      }
      walk.names.push_back(e.real);
      ScanFolder(childFd, childPath, childBlock, false, depth + 1, walk);
      walk.names.pop_back();
      walk.anchorFd = outerAnchor;
      walk.anchorDepth = outerDepth;
      walk.currentFolder = &realPath;
      continue;
    }
    ListArchive(walk, childPath, childBlock, recorded, e.bySignature);
  }
  if (dir != nullptr) ::closedir(dir);
  dir = nullptr;

  walk.MaybeReport();
  if (walk.shared->abort.load(std::memory_order_relaxed)) throw WalkAborted();
  if (walk.progress != nullptr) {
    // The other threads wait here while the question is open, as the walk
    // itself did when it had one thread.
    std::lock_guard<std::mutex> lock(walk.shared->progressMutex);
    if (walk.shared->abort) throw WalkAborted();  // cancelled meanwhile: asked once only
    if (walk.progress->CancelRequested()) {
      if (walk.progress->ConfirmCancel(kCancelAddQuestion)) {
        walk.shared->abort = true;
        throw ECancelAdd();
      }
      walk.progress->ClearCancel();
    }
  }
}

void TkxScanner::HandOver(Walk& walk, std::unique_ptr<Walk> branch) {
  WalkShared& shared = *walk.shared;
  Walk* raw = branch.get();
  walk.pieces.back().branch = std::move(branch);
  walk.pieces.emplace_back();
  walk.out = &walk.pieces.back().section;
  {
    std::lock_guard<std::mutex> lock(shared.queueMutex);
    shared.queue.push_back(raw);
    ++shared.outstanding;
    ++shared.queued;
  }
  shared.wake.notify_one();
}

void TkxScanner::WalkBranches(WalkShared& shared) {
  for (;;) {
    Walk* branch = nullptr;
    {
      std::unique_lock<std::mutex> lock(shared.queueMutex);
      ++shared.idle;
      shared.wake.wait(lock, [&] { return !shared.queue.empty() || shared.outstanding == 0; });
      --shared.idle;
      if (shared.queue.empty()) return;  // every branch has been walked
      branch = shared.queue.front();
      shared.queue.pop_front();
      --shared.queued;
    }
    if (!shared.abort) {
      try {
        ScanFolder(branch->startFd.Release(), branch->startPath, branch->startBlock,
                   branch->startIsRoot, branch->startDepth, *branch);
      } catch (const WalkAborted&) {
      } catch (...) {
        std::lock_guard<std::mutex> lock(shared.queueMutex);
        if (!shared.error) shared.error = std::current_exception();
        shared.abort = true;
      }
    }
    branch->Publish();
    std::lock_guard<std::mutex> lock(shared.queueMutex);
    if (--shared.outstanding == 0) shared.wake.notify_all();
  }
}

unsigned TkxScanner::WalkThreadsFor(const std::string& rootPath, unsigned limit,
                                    const TkxVolumeRoot& volumes) {
  if (limit > 0) return limit;
  // Parallel reads make an optical disc seek and a network share queue up.
  const std::string kind = DriveKindOf(rootPath, volumes);
  if (kind == DriveKindName(TkxDriveKind::CdRom) || kind == DriveKindName(TkxDriveKind::Remote)) {
    return 1;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

void TkxScanner::ScanDrive(IkxScanProgress* progress, bool directoriesOnly, bool usePlugins,
                           TkxRangeTotals& counters, const std::string& rootPath,
                           TkxMediaSection& out, unsigned threads) {
  counters = TkxRangeTotals{};
  std::string root = rootPath;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  TkxFd rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
  const int fd = rootFd.Get();
  if (fd < 0) RaiseLastOSError(root);
  struct stat st {};
  if (::fstat(fd, &st) != 0) RaiseLastOSError(root);
  WalkShared shared;
  shared.progress = progress;
  shared.threads = std::clamp(threads, 1u, kMaxWalkThreads);
  shared.maxOpenDepth = std::max(16, kMaxOpenDepth / int(shared.threads));
  shared.nextReport =
      (std::chrono::steady_clock::now() + kProgressInterval).time_since_epoch().count();
  Walk walk;
  walk.shared = &shared;
  walk.progress = progress;
  walk.directoriesOnly = directoriesOnly;
  walk.usePlugins = usePlugins;
  walk.root = root;
  walk.device = st.st_dev;
  walk.byMount = MountIdOf(fd, "", AT_EMPTY_PATH, walk.mountId);
  walk.startFd = std::move(rootFd);
  walk.startPath = root;
  walk.startIsRoot = true;
  walk.pieces.front().section.Text = std::move(out.Text);
  walk.pieces.front().section.Skipped = std::move(out.Skipped);
  walk.pieces.front().section.Unread = std::move(out.Unread);
  out.Text.clear();
  out.Skipped.clear();
  out.Unread.clear();
  shared.queue.push_back(&walk);
  shared.outstanding = 1;
  shared.queued = 1;
  // The walk recurses once per folder level; a hostile tree may nest tens of
  // thousands of levels, more than the caller's stack holds. It runs on
  // threads of their own with a stack for that (reserved, touched only as
  // deep as the tree goes); the caller waits for them.
  struct Job {
    TkxScanner* self;
    WalkShared* shared;
  } job{this, &shared};
  auto body = [](void* arg) -> void* {
    Job& j = *static_cast<Job*>(arg);
    j.self->WalkBranches(*j.shared);
    return nullptr;
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kWalkStackSize);
  std::vector<pthread_t> pool;
  for (unsigned i = 0; i < shared.threads; ++i) {
    pthread_t thread;
    if (pthread_create(&thread, &attr, body, &job) != 0) break;
    pool.push_back(thread);
  }
  pthread_attr_destroy(&attr);
  if (pool.empty()) body(&job);  // no thread to be had: walk here, as deep as this stack goes
  for (pthread_t thread : pool) pthread_join(thread, nullptr);
  if (shared.error) std::rethrow_exception(shared.error);

  // The branches' output in order: each piece's text, then the branch handed
  // over after it (and so on below it). The first piece holds what out held,
  // so a walk on one thread moves its text and copies nothing; otherwise the
  // whole size is reserved first, as growing by doubling would hold up to
  // twice the section besides the pieces.
  size_t total = 0;
  for (std::vector<Walk*> all{&walk}; !all.empty();) {
    Walk* branch = all.back();
    all.pop_back();
    for (const Walk::Piece& piece : branch->pieces) {
      total += piece.section.Text.size();
      if (piece.branch) all.push_back(piece.branch.get());
    }
  }
  if (walk.pieces.size() > 1) walk.pieces.front().section.Text.reserve(total);
  std::vector<std::pair<Walk*, size_t>> todo{{&walk, 0}};
  while (!todo.empty()) {
    auto& [branch, index] = todo.back();
    if (index == branch->pieces.size()) {
      todo.pop_back();
      continue;
    }
    Walk::Piece& piece = branch->pieces[index++];
    if (branch == &walk && index == 1) {
      out.Text = std::move(piece.section.Text);
    } else {
      out.Text.append(piece.section.Text);
    }
    piece.section.Text = std::string();
    for (TkxSkippedArchive& s : piece.section.Skipped) out.Skipped.push_back(std::move(s));
    for (TkxUnreadItem& u : piece.section.Unread) out.Unread.push_back(std::move(u));
    for (std::string& path : piece.section.NotEntered) out.NotEntered.push_back(std::move(path));
    for (std::string& path : piece.section.CutShort) out.CutShort.push_back(std::move(path));
    if (index == 1) {
      const TkxRangeTotals& t = branch->totals;
      counters.Files += t.Files;
      counters.Folders += t.Folders;
      counters.FilesInArchives += t.FilesInArchives;
      counters.FoldersInArchives += t.FoldersInArchives;
      counters.Bytes += t.Bytes;
      counters.BytesInArchives += t.BytesInArchives;
      counters.ArchiveBytes += t.ArchiveBytes;
      counters.Archives += t.Archives;
    }
    if (Walk* next = piece.branch.get()) todo.emplace_back(next, 0);
  }
  walk.currentFolder = &root;
  walk.Report();
}

TkxMediaSection TkxScanner::CatalogDrive(IkxScanProgress* progress, bool directoriesOnly,
                                         bool usePlugins, TkxRangeTotals& counters,
                                         const std::string& name, const std::string& rootPath,
                                         const TkxVolumeRoot& volumes, unsigned threads) {
  const std::string info = DriveLabelAndSerial(rootPath, volumes);
  std::string label = FirstField(info, ';');
  std::string serial = LastField(info, ';');
  TkxMediaSection section;
  AppendLine(section.Text, MediaHeaderLine(name));
  AppendLine(section.Text, label.empty() ? kEmptyText : label);
  AppendLine(section.Text, serial.empty() ? kEmptyText : serial);
  ScanDrive(progress, directoriesOnly, usePlugins, counters, rootPath, section, threads);
  return section;
}

TStringList TkxScanner::ListNamesIn(const std::string& path) {
  TStringList names;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* de = ::readdir(dir)) {
    const char* n = de->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    names.emplace_back(n);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), TextLess());
  return names;
}

}  // namespace dorv
