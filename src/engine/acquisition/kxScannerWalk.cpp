#include "engine/acquisition/kxScannerWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <unordered_map>

#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxLineSplitter.h"
#include "engine/store/kxPackedNumbers.h"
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

// getdents64's buffer: a folder of some thousands of entries in one call.
constexpr size_t kDentsBuffer = size_t(256) << 10;
// A branch's lines go to the spill once they are this many bytes.
constexpr size_t kDrainBytes = size_t(64) << 10;

// The system's words for errno e, as the middle of a sentence.
std::string ReasonOf(int e) {
  // A folder that was another one when it was opened sets no error.
  std::string text = e == 0 ? "changed while it was read" : std::strerror(e);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  return text;
}

// The status of name in dirFd by one statx: what fstatat tells, and the mount
// id when the system tells it (false otherwise). False with errno set when
// the entry cannot be looked at.
bool StatEntry(int dirFd, const char* name, struct stat& st, bool& hasMountId, uint64_t& mountId,
               int flags = 0) {
  struct statx sx {};
  if (::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT,
              STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_MTIME |
                  STATX_MNT_ID,
              &sx) != 0) {
    return false;
  }
  std::memset(&st, 0, sizeof st);
  st.st_mode = sx.stx_mode;
  st.st_nlink = sx.stx_nlink;
  st.st_ino = sx.stx_ino;
  st.st_size = off_t(sx.stx_size);
  st.st_mtim.tv_sec = sx.stx_mtime.tv_sec;
  st.st_mtim.tv_nsec = sx.stx_mtime.tv_nsec;
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  hasMountId = (sx.stx_mask & STATX_MNT_ID) != 0;
  mountId = sx.stx_mnt_id;
  return true;
}

}  // namespace

void TkxScanner::ScanFolder(int fd, const std::string& realPath, const std::string& blockPath,
                            bool isRoot, int depth, int64_t oldTime, Walk& walk) {
  TkxRangeTotals& c = *walk.counters;
  if (!isRoot) AppendLine(walk.out->Text, BlockLine(blockPath));
  walk.currentFolder = &realPath;
  // A cancel (or any other exception) below leaves through every open
  // folder of the walk: each closes its own.
  TkxFd folder(fd);

  std::vector<TkxWalkEntry> entries;
  // The folder's previous listing, when the walk has one.
  const TkxPreviousListings* previous = walk.shared->previous;
  std::optional<std::string_view> old;
  if (previous != nullptr) old = previous->Listing(isRoot ? std::string_view() : blockPath);
  bool reused = false;
  if (folder.IsOpen() && old && oldTime >= 0 && oldTime <= walk.shared->keptUpTo) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && int64_t(DosDateTimeFromUnix(now.st_mtime)) == oldTime) {
      const TkxRangeTotals before = c;
      reused = ReuseListing(fd, *old, blockPath, isRoot, walk, entries);
      if (reused) {
        walk.shared->reused.fetch_add(1, std::memory_order_relaxed);
      } else {
        // Something in it is not what the listing says: read it.
        c = before;
        entries.clear();
      }
    }
  }
  // Plain files no extension claims are opened for their first bytes when a
  // plug-in may know them by those (kxPlugins.h).
  const bool probing = walk.usePlugins && plugins_.SignaturePlugin() != nullptr;
  if (folder.IsOpen() && !reused) {
    std::unique_ptr<char[]>& buffer = walk.thread->dents;
    if (!buffer) buffer.reset(new char[kDentsBuffer]);
    for (;;) {
      const ssize_t got = ::getdents64(fd, buffer.get(), kDentsBuffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        walk.out->Unread.push_back({realPath, ReasonOf(errno)});
        break;
      }
      if (got == 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* de = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
        at += de->d_reclen;
        const char* n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        // Files below the root are left out of a folders-only walk before
        // anything else is asked of them, when the listing tells their kind.
        if (walk.directoriesOnly && !isRoot && de->d_type != DT_DIR && de->d_type != DT_UNKNOWN) {
          continue;
        }
        TkxWalkEntry e;
        bool hasMountId = false;
        uint64_t mountId = 0;
        // Such a file is opened first and looked at through its descriptor,
        // so that its name is looked up once.
        TkxFd probe;
        bool probeFailed = false;
        if (probing && de->d_type == DT_REG && !plugins_.IsArchiveFile(SafeCatalogName(n))) {
          probe = TkxFd(TkxPlugins::OpenToProbe(fd, n));
          probeFailed = !probe.IsOpen();
        }
        if (!(probe.IsOpen() &&
              StatEntry(probe.Get(), "", e.st, hasMountId, mountId, AT_EMPTY_PATH)) &&
            !StatEntry(fd, n, e.st, hasMountId, mountId)) {
          if (errno == ENOENT) continue;  // gone meanwhile
          walk.out->Unread.push_back({JoinPath(realPath, n), ReasonOf(errno)});
          // Listed but not searchable: record what the listing tells.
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
            e.st.st_size >= kArchiveSignatureBytes && !probeFailed) {
          e.bySignature = probe.IsOpen() ? plugins_.PluginBySignatureOf(probe.Get())
                                         : plugins_.PluginBySignature(fd, n);
          e.archive = e.bySignature != nullptr;
        }
        probe.Close();
        e.line = MakeEntryLine(e.real, e.st, e.archive, c);
        if (isDir) {
          e.mountPoint =
              walk.byMount ? hasMountId && mountId != walk.mountId : e.st.st_dev != walk.device;
          e.enter = !e.mountPoint;
        }
        entries.push_back(std::move(e));
        walk.MaybeReport();
      }
    }
  }

  // Sorted by the whole line; of identical lines (two names that clean to the
  // same text, with the same time and size) one is kept, and the other no
  // longer counts.
  std::sort(entries.begin(), entries.end(), [](const TkxWalkEntry& a, const TkxWalkEntry& b) {
    return CompareText(a.line, b.line) < 0;
  });
  TkxWalkFrame frame;
  for (size_t i = 0; i < entries.size(); ++i) {
    TkxWalkEntry& e = entries[i];
    if (i > 0 && e.line == entries[i - 1].line) {
      if (S_ISDIR(e.st.st_mode)) {
        --c.Folders;
      } else {
        --c.Files;
        c.Bytes -= std::max<int64_t>(e.st.st_size, 0);
        if (e.archive) c.ArchiveBytes -= std::max<int64_t>(e.st.st_size, 0);
      }
      continue;
    }
    AppendLine(walk.out->Text, e.line);
    // Folders to go into, and the archives among the plain files.
    const bool archive = walk.usePlugins && S_ISREG(e.st.st_mode) && e.archive;
    if (!e.enter && !e.mountPoint && !archive) continue;
    TkxWalkChild child;
    child.kind = e.mountPoint ? TkxWalkChild::TKind::MountPoint
                 : e.enter    ? TkxWalkChild::TKind::Folder
                              : TkxWalkChild::TKind::Archive;
    child.recorded = ReadEntryLine(e.line).Name;
    child.real = std::move(e.real);
    child.dev = e.st.st_dev;
    child.ino = e.st.st_ino;
    child.bySignature = e.bySignature;
    child.oldTime = e.oldTime;
    frame.children.push_back(std::move(child));
  }
  if (old && !reused) {
    // The sub-folders' times in the previous listing, found by name.
    std::unordered_map<std::string_view, int64_t> times;
    TkxLineSplitter lines(*old);
    std::string_view line;
    TkxEntryFields f;
    while (lines.Next(line)) {
      if (SplitEntryLine(line, f) && f.IsFolder()) times.emplace(f.Name, UnpackNumber(f.Time));
    }
    for (TkxWalkChild& child : frame.children) {
      if (child.kind != TkxWalkChild::TKind::Folder) continue;
      const auto it = times.find(child.recorded);
      if (it != times.end()) child.oldTime = it->second;
    }
  }
  entries = std::vector<TkxWalkEntry>();
  if (walk.out->Text.size() >= kDrainBytes) walk.Drain();

  // Deep folders let go of their descriptor before descending (all but the
  // anchors, every kMaxOpenDepth-th level).
  const int maxOpen = walk.shared->maxOpenDepth;
  if (folder.IsOpen() && depth >= maxOpen && depth % maxOpen != 0) folder.Close();
  frame.end = frame.children.size();
  frame.fd = folder.IsOpen() ? folder.Get() : -1;
  frame.realPath = &realPath;
  frame.blockPath = &blockPath;
  frame.isRoot = isRoot;
  frame.depth = depth;
  WalkChildren(frame, walk);
}

bool TkxScanner::ReuseListing(int fd, std::string_view listing, const std::string& blockPath,
                              bool isRoot, Walk& walk, std::vector<TkxWalkEntry>& entries) {
  TkxRangeTotals& c = *walk.counters;
  const TkxPreviousListings& previous = *walk.shared->previous;
  // Whether a file's block must be looked for: only where the listing's
  // folder has more blocks below it than folders (ZIP files known by their
  // first bytes).
  const bool fileBlocks =
      walk.usePlugins && previous.MayHoldFileBlocks(isRoot ? std::string_view() : blockPath);
  TkxLineSplitter lines(listing);
  std::string_view line;
  while (lines.Next(line)) {
    TkxEntryFields f;
    if (!SplitEntryLine(line, f)) return false;
    TkxWalkEntry e;
    e.real = std::string(f.Name);
    const bool isFolder = f.IsFolder();
    // Sub-folders are looked at to be walked, and archives to be listed
    // again; a plain file keeps its line.
    bool look = isFolder;
    if (!isFolder) {
      if (walk.directoriesOnly && !isRoot) return false;  // no such line in such a listing
      look = plugins_.IsArchiveFile(e.real) ||
             (fileBlocks && previous.HasBlock(isRoot ? e.real : blockPath + '\\' + e.real));
    }
    if (!look) {
      e.line = std::string(line);
      std::memset(&e.st, 0, sizeof e.st);
      e.st.st_mode = S_IFREG;
      const int64_t size = std::max<int64_t>(0, UnpackNumber(f.Size));
      e.st.st_size = off_t(size);
      ++c.Files;
      c.Bytes += size;
      entries.push_back(std::move(e));
      walk.MaybeReport();
      continue;
    }
    // A name the listing cleaned is not the one on disk: the folder is read.
    bool hasMountId = false;
    uint64_t mountId = 0;
    if (!StatEntry(fd, e.real.c_str(), e.st, hasMountId, mountId)) return false;
    if (S_ISDIR(e.st.st_mode) != isFolder) return false;
    if (isFolder) {
      e.oldTime = UnpackNumber(f.Time);
    } else {
      e.archive = plugins_.IsArchiveFile(e.real);
      if (!e.archive && walk.usePlugins && S_ISREG(e.st.st_mode) &&
          e.st.st_size >= kArchiveSignatureBytes) {
        e.bySignature = plugins_.PluginBySignature(fd, e.real.c_str());
        e.archive = e.bySignature != nullptr;
      }
    }
    e.line = MakeEntryLine(e.real, e.st, e.archive, c);
    if (isFolder) {
      e.mountPoint =
          walk.byMount ? hasMountId && mountId != walk.mountId : e.st.st_dev != walk.device;
      e.enter = !e.mountPoint;
    }
    entries.push_back(std::move(e));
    walk.MaybeReport();
  }
  return true;
}

void TkxScanner::WalkChildren(TkxWalkFrame& frame, Walk& walk) {
  walk.frames.push_back(&frame);
  struct Pop {
    std::vector<TkxWalkFrame*>& frames;
    ~Pop() { frames.pop_back(); }
  } pop{walk.frames};
  const std::string& realPath = *frame.realPath;
  const std::string& blockPath = *frame.blockPath;
  const int parentFd = frame.fd;
  for (size_t i = frame.next; i < frame.end; i = frame.next) {
    frame.next = i + 1;
    const TkxWalkChild& e = frame.children[i];
    const std::string childBlock = frame.isRoot ? e.recorded : blockPath + '\\' + e.recorded;
    const std::string childPath = JoinPath(realPath, e.real);
    if (e.kind == TkxWalkChild::TKind::MountPoint) {
      // Its block is there, empty, so the folder opens like any other.
      walk.out->NotEntered.push_back(childPath);
      ScanFolder(-1, childPath, childBlock, false, frame.depth + 1, -1, walk);
      walk.currentFolder = &realPath;
      continue;
    }
    if (e.kind == TkxWalkChild::TKind::Archive) {
      ListArchive(walk, childPath, childBlock, e.recorded, e.bySignature);
      continue;
    }
    // An idle thread is given work before this thread goes down again.
    if (walk.shared->WantsWork()) SplitOff(walk);
    // Sub-folders are opened only now, one at a time: from this folder
    // while it is open, else from the anchor above it.
    struct stat seen {};
    seen.st_dev = e.dev;
    seen.st_ino = e.ino;
    int childFd = parentFd >= 0
                      ? OpenSubFolder(parentFd, walk.names, walk.names.size(), e.real, seen)
                      : OpenSubFolder(walk.anchorFd, walk.names, walk.anchorDepth, e.real, seen);
    // Catalogued empty, and said so.
    if (childFd < 0) walk.out->Unread.push_back({childPath, ReasonOf(errno)});
    const int outerAnchor = walk.anchorFd;
    const size_t outerDepth = walk.anchorDepth;
    if (parentFd >= 0) {
      walk.anchorFd = parentFd;
      walk.anchorDepth = walk.names.size();
    }
    walk.names.push_back(e.real);
    ScanFolder(childFd, childPath, childBlock, false, frame.depth + 1, e.oldTime, walk);
    walk.names.pop_back();
    walk.anchorFd = outerAnchor;
    walk.anchorDepth = outerDepth;
    walk.currentFolder = &realPath;
  }
  // The ranges handed over follow, the one handed over last (the nearest)
  // first.
  for (auto it = frame.tails.rbegin(); it != frame.tails.rend(); ++it) walk.ClosePiece(*it);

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

bool TkxScanner::SplitOff(Walk& walk) {
  WalkShared& shared = *walk.shared;
  for (TkxWalkFrame* f : walk.frames) {
    // A range is handed over with its folder's descriptor; a folder deep
    // enough to have let go of its own keeps its children.
    if (f->fd < 0 || f->next >= f->end || f->depth + 1 >= shared.maxOpenDepth) continue;
    const size_t left = f->end - f->next;
    const size_t mid = f->next + left / 2;
    // The first child left is a folder or an archive; the range is worth a
    // thread when it holds a folder.
    bool folder = false;
    for (size_t i = mid; i < f->end && !folder; ++i) {
      folder = f->children[i].kind == TkxWalkChild::TKind::Folder;
    }
    if (!folder) continue;
    const int fd = ::fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    std::unique_ptr<Walk> branch = walk.Branch();
    auto tail = std::make_unique<TkxWalkFrame>();
    tail->children.assign(std::make_move_iterator(f->children.begin() + ptrdiff_t(mid)),
                          std::make_move_iterator(f->children.begin() + ptrdiff_t(f->end)));
    tail->end = tail->children.size();
    tail->isRoot = f->isRoot;
    tail->depth = f->depth;
    branch->startFd = TkxFd(fd);
    branch->startPath = *f->realPath;
    branch->startBlock = *f->blockPath;
    branch->tail = std::move(tail);
    f->end = mid;
    Walk* raw = branch.get();
    f->tails.push_back(raw);
    {
      std::lock_guard<std::mutex> lock(shared.queueMutex);
      shared.branches.push_back(std::move(branch));
      shared.queue.push_back(raw);
      ++shared.outstanding;
      ++shared.queued;
    }
    shared.wake.notify_one();
    return true;
  }
  return false;
}

void TkxScanner::WalkBranches(WalkShared& shared) {
  TkxWalkThread thread(*shared.spill);
  for (;;) {
    Walk* branch = nullptr;
    {
      std::unique_lock<std::mutex> lock(shared.queueMutex);
      ++shared.idle;
      shared.wake.wait(lock, [&] { return !shared.queue.empty() || shared.outstanding == 0; });
      --shared.idle;
      if (shared.queue.empty()) break;  // every branch has been walked
      branch = shared.queue.front();
      shared.queue.pop_front();
      --shared.queued;
    }
    if (!shared.abort) {
      branch->thread = &thread;
      try {
        if (branch->tail) {
          TkxWalkFrame& frame = *branch->tail;
          frame.fd = branch->startFd.Get();
          frame.realPath = &branch->startPath;
          frame.blockPath = &branch->startBlock;
          WalkChildren(frame, *branch);
        } else {
          ScanFolder(branch->startFd.Release(), branch->startPath, branch->startBlock,
                     branch->startIsRoot, branch->startDepth, -1, *branch);
        }
        branch->ClosePiece(nullptr);
      } catch (const WalkAborted&) {
      } catch (...) {
        std::lock_guard<std::mutex> lock(shared.queueMutex);
        if (!shared.error) shared.error = std::current_exception();
        shared.abort = true;
      }
      // What it held while it ran goes; its pieces stay for the joining.
      branch->startFd.Close();
      branch->tail.reset();
      branch->current = TkxMediaSection();
      branch->names = std::vector<std::string>();
      branch->pieces.shrink_to_fit();
    }
    branch->Publish();
    std::lock_guard<std::mutex> lock(shared.queueMutex);
    if (--shared.outstanding == 0) shared.wake.notify_all();
  }
  try {
    thread.writer.Flush();
  } catch (...) {
    std::lock_guard<std::mutex> lock(shared.queueMutex);
    if (!shared.error) shared.error = std::current_exception();
    shared.abort = true;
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

std::vector<TkxSpillExtent> TkxScanner::WalkInto(TkxSectionSpill& spill, IkxScanProgress* progress,
                                                 bool directoriesOnly, bool usePlugins,
                                                 TkxRangeTotals& counters,
                                                 const std::string& rootPath, TkxMediaSection& out,
                                                 unsigned threads) {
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
  shared.spill = &spill;
  shared.previous = previous_;
  shared.keptUpTo = keptUpTo_;
  shared.threads = std::clamp(threads, 1u, kMaxWalkThreads);
  shared.maxOpenDepth = std::max(16, kMaxOpenDepth / int(shared.threads));
  shared.nextReport =
      (std::chrono::steady_clock::now() + kProgressInterval).time_since_epoch().count();
  Walk walk;
  walk.shared = &shared;
  walk.progress = progress;
  walk.directoriesOnly = directoriesOnly;
  walk.usePlugins = usePlugins;
  walk.root = &root;
  walk.device = st.st_dev;
  walk.byMount = MountIdOf(fd, "", AT_EMPTY_PATH, walk.mountId);
  walk.startFd = std::move(rootFd);
  walk.startPath = root;
  walk.startIsRoot = true;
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

  // The branches' output in order: each piece's lines, then the branch
  // whose output follows it (and so on below it). The counters add up the
  // same in any order.
  std::vector<TkxSpillExtent> extents;
  std::vector<std::pair<Walk*, size_t>> todo{{&walk, 0}};
  while (!todo.empty()) {
    auto& [branch, index] = todo.back();
    if (index == branch->pieces.size()) {
      todo.pop_back();
      continue;
    }
    Walk::Piece& piece = branch->pieces[index++];
    for (const TkxSpillExtent& e : piece.extents) AddExtent(extents, e);
    if (piece.notes) {
      TkxMediaSection& n = *piece.notes;
      for (TkxSkippedArchive& s : n.Skipped) out.Skipped.push_back(std::move(s));
      for (TkxUnreadItem& u : n.Unread) out.Unread.push_back(std::move(u));
      for (std::string& path : n.NotEntered) out.NotEntered.push_back(std::move(path));
      for (std::string& path : n.CutShort) out.CutShort.push_back(std::move(path));
    }
    if (Walk* next = piece.branch) todo.emplace_back(next, 0);
  }
  std::vector<const Walk*> all{&walk};
  for (const auto& b : shared.branches) all.push_back(b.get());
  for (const Walk* b : all) {
    const TkxRangeTotals& t = b->totals;
    counters.Files += t.Files;
    counters.Folders += t.Folders;
    counters.FilesInArchives += t.FilesInArchives;
    counters.FoldersInArchives += t.FoldersInArchives;
    counters.Bytes += t.Bytes;
    counters.BytesInArchives += t.BytesInArchives;
    counters.ArchiveBytes += t.ArchiveBytes;
    counters.Archives += t.Archives;
  }
  out.FoldersNotRelisted += shared.reused.load();
  walk.currentFolder = &root;
  walk.Report();
  return extents;
}

namespace {

std::string SpillFolderFor(const std::string& asked) {
  if (!asked.empty()) return asked;
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : temp.string();
}

}  // namespace

void TkxScanner::ScanDrive(IkxScanProgress* progress, bool directoriesOnly, bool usePlugins,
                           TkxRangeTotals& counters, const std::string& rootPath,
                           TkxMediaSection& out, unsigned threads) {
  TkxSectionSpill spill(SpillFolderFor(spillFolder_));
  TkxSpilledText body{&spill, WalkInto(spill, progress, directoriesOnly, usePlugins, counters,
                                       rootPath, out, threads)};
  out.Text.reserve(out.Text.size() + size_t(body.Size()));
  body.Read([&](std::string_view part) { out.Text.append(part); });
}

TkxWalkedMedia TkxScanner::WalkMedia(IkxScanProgress* progress, bool directoriesOnly,
                                     bool usePlugins, TkxRangeTotals& counters,
                                     const std::string& name, const std::string& rootPath,
                                     const TkxVolumeRoot& volumes, unsigned threads,
                                     std::unique_ptr<TkxSectionSpill> spill) {
  const std::string info = DriveLabelAndSerial(rootPath, volumes);
  std::string label = FirstField(info, ';');
  std::string serial = LastField(info, ';');
  TkxWalkedMedia media;
  AppendLine(media.Section.Text, MediaHeaderLine(name));
  AppendLine(media.Section.Text, label.empty() ? kEmptyText : label);
  AppendLine(media.Section.Text, serial.empty() ? kEmptyText : serial);
  media.Spill =
      spill ? std::move(spill) : std::make_unique<TkxSectionSpill>(SpillFolderFor(spillFolder_));
  media.Body.Spill = media.Spill.get();
  media.Body.Extents = WalkInto(*media.Spill, progress, directoriesOnly, usePlugins, counters,
                                rootPath, media.Section, threads);
  return media;
}

TkxMediaSection TkxScanner::CatalogDrive(IkxScanProgress* progress, bool directoriesOnly,
                                         bool usePlugins, TkxRangeTotals& counters,
                                         const std::string& name, const std::string& rootPath,
                                         const TkxVolumeRoot& volumes, unsigned threads) {
  TkxWalkedMedia media =
      WalkMedia(progress, directoriesOnly, usePlugins, counters, name, rootPath, volumes, threads);
  media.Section.Text = media.Text();
  return std::move(media.Section);
}

void TkxWalkedMedia::Read(const std::function<void(std::string_view)>& sink) const {
  if (!Section.Text.empty()) sink(Section.Text);
  Body.Read(sink);
}

std::string TkxWalkedMedia::Text() const {
  std::string text;
  text.reserve(size_t(Size()));
  Read([&](std::string_view part) { text.append(part); });
  return text;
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
