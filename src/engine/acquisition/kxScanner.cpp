#include "engine/acquisition/kxScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/archives/kxArchiveEntries.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/MoxLongText.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogHooks.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaFolders.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

const char* const kCancelAddQuestion =
    "Are you sure you want to cancel adding this media ?\r\r"
    "Note: if You Cancel, this media will not be catalogued.";

namespace {

constexpr std::chrono::milliseconds kProgressInterval(100);
// Folders deeper than this are read and closed before their sub-folders are
// walked, except every kMaxOpenDepth-th level, which stays open as the anchor
// the folders below it are reopened from; so a deep tree holds about
// kMaxOpenDepth + depth / kMaxOpenDepth descriptors.
constexpr int kMaxOpenDepth = 128;
// The walk's stack: some 100,000 folder levels even in a sanitizer build,
// beyond what a 2 GiB contents file can hold of block lines.
constexpr size_t kWalkStackSize = size_t(512) << 20;
// More threads than this only queue up on the disk.
constexpr unsigned kMaxWalkThreads = 16;

void AppendLine(std::string& out, std::string_view line) {
  out.append(line);
  out.append("\r\n", 2);
}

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
  int fd = fromFd;
  for (size_t i = from; i <= via.size(); ++i) {
    const std::string& step = i < via.size() ? via[i] : name;
    int next = ::openat(fd, step.c_str(), flags);
    if (fd != fromFd) ::close(fd);
    if (next < 0) return -1;
    fd = next;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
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

void CheckMediaName(const std::string& name) {
  if (TrimSpaces(name).empty()) throw EkxError("The media needs a name.");
  if (name.size() > 32) throw EkxError("A media name holds at most 32 bytes: " + name);
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) throw EkxError("A media name cannot hold control characters.");
  }
}

}  // namespace

// ---- The walk ---------------------------------------------------------------

// What every branch of one walk shares: the pool of walking threads, the
// progress watcher (called by one thread at a time, under progressMutex) and
// the running totals it shows.
struct TkxScanner::WalkShared {
  IkxScanProgress* progress = nullptr;
  unsigned threads = 1;
  // Each thread holds about maxOpenDepth descriptors in a deep tree, so all
  // of them together stay within the usual limit of 1,024.
  int maxOpenDepth = kMaxOpenDepth;
  std::mutex progressMutex;
  std::mutex pluginMutex;
  std::atomic<int64_t> nextReport{0};  // steady_clock ticks
  std::atomic<int32_t> files{0}, folders{0};
  std::atomic<int64_t> bytes{0};

  std::mutex queueMutex;
  std::condition_variable wake;
  std::deque<Walk*> queue;  // branches waiting for a thread
  int outstanding = 0;      // branches queued or being walked
  std::atomic<int> idle{0}, queued{0};
  std::atomic<bool> abort{false};
  std::exception_ptr error;

  bool WantsWork() const {
    return idle.load(std::memory_order_relaxed) > queued.load(std::memory_order_relaxed);
  }
};

// One branch of a walk: a folder and everything below it, walked by one
// thread. The sequential walk is one branch; the parallel walk hands
// sub-folders to idle threads as branches of their own, leaving a piece in
// the handing branch's output where their blocks belong.
struct TkxScanner::Walk {
  struct Piece {
    TkxMediaSection section;
    std::unique_ptr<Walk> branch;  // walked elsewhere; its output follows section
  };

  WalkShared* shared = nullptr;
  IkxScanProgress* progress = nullptr;
  bool directoriesOnly = false;
  bool usePlugins = false;
  TkxRangeTotals* counters = nullptr;
  std::string root;
  dev_t device = 0;
  // The mount the walk stays on; when the system tells no mount ids the
  // device decides instead.
  bool byMount = false;
  uint64_t mountId = 0;
  TkxMediaSection* out = nullptr;
  unsigned tick = 0;
  const std::string* currentFolder = nullptr;
  // The real names from the branch's folder down to the folder being read,
  // and the nearest open folder above a folder whose descriptor was let go
  // (its descriptor and its depth in `names`).
  std::vector<std::string> names;
  int anchorFd = -1;
  size_t anchorDepth = 0;

  // This branch's own output and totals, and where it starts.
  std::deque<Piece> pieces;  // a deque: `out` stays valid as pieces are added
  TkxRangeTotals totals;
  TkxRangeTotals published;  // the share of totals already in shared's
  int startFd = -1;
  std::string startPath, startBlock;
  bool startIsRoot = false;
  int startDepth = 0;

  Walk() {
    pieces.emplace_back();
    out = &pieces.back().section;
    counters = &totals;
  }
  ~Walk() {
    if (startFd >= 0) ::close(startFd);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // A branch for the sub-folder open as fd, with this branch's settings.
  std::unique_ptr<Walk> Branch(int fd, std::string path, std::string block, int depth) const {
    auto b = std::make_unique<Walk>();
    b->shared = shared;
    b->progress = progress;
    b->directoriesOnly = directoriesOnly;
    b->usePlugins = usePlugins;
    b->root = root;
    b->device = device;
    b->byMount = byMount;
    b->mountId = mountId;
    b->startFd = fd;
    b->startPath = std::move(path);
    b->startBlock = std::move(block);
    b->startDepth = depth;
    return b;
  }

  void Publish() {
    shared->files.fetch_add(totals.Files - published.Files, std::memory_order_relaxed);
    shared->folders.fetch_add(totals.Folders - published.Folders, std::memory_order_relaxed);
    shared->bytes.fetch_add(totals.Bytes - published.Bytes, std::memory_order_relaxed);
    published = totals;
  }
  // Under progressMutex.
  void Report() {
    if (progress == nullptr) return;
    TkxScanLabels labels;
    if (currentFolder) labels.CurrentFolder = *currentFolder;
    labels.Folders = GroupThousands(std::to_string(shared->folders.load()));
    labels.Files = GroupThousands(std::to_string(shared->files.load()));
    labels.Size = FormatByteSize(shared->bytes.load());
    progress->ShowProgress(labels);
    shared->nextReport =
        (std::chrono::steady_clock::now() + kProgressInterval).time_since_epoch().count();
  }
  // Cheap enough per entry: the clock is read every 64th call only.
  void MaybeReport() {
    if (progress == nullptr || (++tick & 63u) != 0) return;
    Publish();
    if (std::chrono::steady_clock::now().time_since_epoch().count() < shared->nextReport.load())
      return;
    std::lock_guard<std::mutex> lock(shared->progressMutex);
    if (std::chrono::steady_clock::now().time_since_epoch().count() >= shared->nextReport.load())
      Report();
  }
};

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
  bool archive = false;     // the recorded name is an archive kind's
};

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
  if (fd >= 0 && dir == nullptr) ::close(fd);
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
    errno = 0;
    while (struct dirent* de = ::readdir(dir)) {
      const char* n = de->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      Entry e;
      if (::fstatat(dfd, n, &e.st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone meanwhile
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
      e.line = MakeEntryLine(e.real, e.st, e.archive, c);
      if (isDir) {
        e.mountPoint = walk.byMount ? OtherMount(dfd, n, walk.mountId) : e.st.st_dev != walk.device;
        e.enter = !e.mountPoint;
      }
      e.regular = S_ISREG(e.st.st_mode);
      entries.push_back(std::move(e));
      walk.MaybeReport();
    }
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
    TkxPlugin* plugin = plugins_.FindByExtension(ExtractFileExt(recorded));
    if (plugin == nullptr || !plugin->Enabled) continue;
    const TkxRangeTotals before = c;
    ++c.Archives;
    TStringList lines;
    bool cutShort = false;
    try {
      // A plug-in is called by one thread at a time: the plug-in interface
      // does not promise more.
      std::lock_guard<std::mutex> pluginLock(walk.shared->pluginMutex);
      lines = ArchiveEntries(*plugin, childPath, walk.root, c.FilesInArchives, c.BytesInArchives,
                             c.FoldersInArchives, &archiveBounds_, &cutShort);
    } catch (const EkxError& error) {
      // One damaged archive must not cost the whole media: it stays a plain
      // file, its listing is dropped and the user is told at the end.
      c = before;
      walk.out->Skipped.push_back({childPath, error.what()});
      continue;
    }
    if (cutShort) walk.out->CutShort.push_back(childPath);
    if (lines.empty()) continue;
    std::string& result = walk.out->Text;
    AppendLine(result, BlockLine(childBlock));
    for (const std::string& l : lines) AppendLine(result, l);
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
        const int fd = branch->startFd;
        branch->startFd = -1;
        ScanFolder(fd, branch->startPath, branch->startBlock, branch->startIsRoot,
                   branch->startDepth, *branch);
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
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) RaiseLastOSError(root);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    throw EInOutError(e, root);
  }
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
  walk.startFd = fd;
  walk.startPath = root;
  walk.startIsRoot = true;
  walk.pieces.front().section.Text = std::move(out.Text);
  walk.pieces.front().section.Skipped = std::move(out.Skipped);
  out.Text.clear();
  out.Skipped.clear();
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

std::string TkxScanner::BuildTreeSection(const std::string& name, int32_t catStart,
                                         std::string_view section) {
  std::string tree;
  AppendLine(tree, MediaHeaderLine(name));
  TkxSectionReader reader(section, catStart);
  TkxSectionItem line;
  while (reader.Next(line)) {
    if (line.Kind == TkxSectionLine::Serial) {
      AppendLine(tree, TreeLine("", line.Next));
    } else if (line.Kind == TkxSectionLine::Block) {
      AppendLine(tree, TreeLine(BlockPath(line.Text), line.Next));
    }
  }
  return tree;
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

// ---- Adding a media to a catalog ------------------------------------------
//
// Nothing is written until the walk has ended, and the walk runs without the
// writer lock (a walk may take minutes; the catalog is not read meanwhile).
// Then, under the lock, the catalog is checked (CheckCatalogBeforeWrite), the
// name is checked or numbered, and the sequence appends the media section to
// the contents file, the tree section to the tree file and the record to the
// media table, in that order, under the add journal (kxCatalogFiles.h):
//  - a write that fails (no space left, ...) truncates the three files back
//    to the journal's sizes and removes it, then reports the error;
//  - a crash leaves the journal behind: readers read up to its sizes, and the
//    next writer truncates the files back.
// The journal is removed only after all three files are synced; its removal
// is the commit point.

TkxAddMediaResult TkxScanner::AddMediaToCatalog(const std::string& basePath,
                                                const TkxAddMediaRequest& request,
                                                IkxScanProgress* progress, TkxCatCatalog* node) {
  CheckMediaName(request.Name);
  // All three files must be there before the walk.
  mediaBase_.SetBaseName(basePath);
  catalogBase_.SetBaseName(basePath);
  catalogBase_.VerifyFiles();
  mediaBase_.VerifyDatFile();

  TkxRangeTotals counters;
  SetArchiveBounds(request.ArchiveBounds);
  TkxMediaSection section =
      CatalogDrive(progress, request.DirectoriesOnly, request.UsePlugins, counters, request.Name,
                   request.RootPath, request.Volumes,
                   WalkThreadsFor(request.RootPath, request.Threads, request.Volumes));

  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
  TkxCatalogLock lock(files, fs_);
  mediaBase_.SetBaseName(basePath);
  catalogBase_.SetBaseName(basePath);
  std::string name = request.Name;
  if (request.NumberTheName) {
    name = std::to_string(mediaBase_.NextMediaNumber());
  } else if (mediaBase_.NameExists(name)) {
    throw EkxError("The catalog already holds a media named " + name);
  }
  if (name != request.Name) {
    // The header line was written with the name asked for.
    const size_t firstEnd = section.Text.find("\r\n");
    section.Text.replace(0, firstEnd, MediaHeaderLine(name));
  }

  const std::string cat = files.Cat;
  const std::string tre = files.Tre;
  const std::string dat = files.Dat;
  const int64_t catStart = FileSize64(cat);
  const int64_t treStart = FileSize64(tre);
  if (catStart + int64_t(section.Text.size()) - 1 > INT32_MAX) {
    throw EkxError("The media is too large for this catalog: its contents file would grow to " +
                   GroupThousands(std::to_string(catStart + int64_t(section.Text.size()))) +
                   " bytes, more than the 2.147.483.647 bytes a catalog can hold. "
                   "Media Not catalogued.");
  }
  std::string tree = BuildTreeSection(name, int32_t(catStart), section.Text);
  if (treStart + int64_t(tree.size()) - 1 > INT32_MAX) {
    throw EkxError(
        "The media is too large for this catalog: its tree file would grow past "
        "2.147.483.647 bytes. Media Not catalogued.");
  }
  // What the add builds on must be whole: appending to a cut-off file would
  // glue the new media onto a broken line.
  CheckCatalogBeforeWrite(files, fs_);

  MediaRecord r;
  r.DriveLetter = '/';
  r.Name = name;
  const TkxVolumePlace place = VolumePlaceOf(request.RootPath, request.Volumes);
  r.VolumeLabel = place.Label;
  r.SerialNumber = place.Serial;
  r.MediaType = request.MediaType;
  r.MediaTypeText = request.MediaTypeText;
  r.Comments = SemicolonsToCommas(request.Comments);
  r.FreeBytes = DriveFreeBytes(request.RootPath);
  if (request.Clock) {
    r.DateAdded = request.Clock();
  } else {
    const time_t now = ::time(nullptr);
    struct tm t {};
    ::localtime_r(&now, &t);
    r.DateAdded = DateTimeFromParts(TDateParts{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                                               t.tm_min, std::min(t.tm_sec, 59)});
  }
  r.CatStart = int32_t(catStart);
  r.CatEnd = int32_t(catStart + int64_t(section.Text.size()) - 1);
  r.TreStart = int32_t(treStart);
  r.TreEnd = int32_t(treStart + int64_t(tree.size()) - 1);
  r.Files = counters.Files;
  r.Folders = counters.Folders;
  r.Size = counters.Bytes;
  r.FilesInArchives = counters.FilesInArchives;
  r.FoldersInArchives = counters.FoldersInArchives;
  r.BytesInArchives = counters.BytesInArchives;
  r.Archives = counters.Archives;
  r.ArchiveBytes = counters.ArchiveBytes;
  r.Deleted = false;
  r.ScanFlags = uint8_t(kScanFlagsKept | (request.DirectoriesOnly ? kScanFlagFoldersOnly : 0) |
                        (request.UsePlugins ? kScanFlagArchives : 0));

  BeginAdd(files, fs_);
  TkxAddMediaResult result;
  try {
    AppendToFile(fs_, cat, section.Text);
    AppendToFile(fs_, tre, tree);
    AppendMediaFolder(files, r, place.Folder, fs_);
    result.RecordNumber = mediaBase_.AppendRecord(r);
  } catch (...) {
    try {
      RollBackAdd(files, fs_);
    } catch (...) {
      // The journal stays; the next writer takes the add back.
    }
    mediaBase_.SetBaseName(basePath);
    throw;
  }
  CommitAdd(files, fs_);
  section.Text = std::string();
  CatalogCommitted(basePath);

  result.Record = r;
  result.Skipped = std::move(section.Skipped);
  result.NotEntered = std::move(section.NotEntered);
  result.Folder = place.Folder;
  result.CutShort = std::move(section.CutShort);
  if (node != nullptr) {
    if (node->Medias().Count() == result.RecordNumber) {
      auto media = std::make_unique<TkxMedia>(node, result.RecordNumber);
      media->AssignFromRecord(r);
      node->AddMedia(std::move(media));
    } else {
      node->ClearMedias();
      node->GetMediaCount();
    }
    mediaBase_.SetBaseName(basePath);
  }
  return result;
}

}  // namespace dorv
