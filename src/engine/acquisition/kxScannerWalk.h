// The walk's own state, shared by the files of the scanner that walk a media
// (kxScannerWalk.cpp) and list its archives (kxScannerArchives.cpp); nothing
// outside the scanner includes it.
//
// How the threads share the work: a thread reads a folder whole (its lines
// are sorted and go out at once), then goes into its children one by one.
// When a thread is idle, the busy one that notices hands it the later half
// of the children left in its outermost folder that has any (a range rather
// than one sub-folder, so a few hundred hand-overs share a tree of millions
// of files); the range's output takes its place behind the children the
// handing thread keeps. Lines reach the spill file as folders finish; only
// the pieces' extents stay in memory until the walk is put together.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/acquisition/kxPreviousListings.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/acquisition/kxSectionSpill.h"
#include "engine/store/kxDisplayText.h"

namespace dorv {

// How often the watcher is shown the labels while the walk runs.
inline constexpr std::chrono::milliseconds kProgressInterval(100);
// Folders deeper than this are read and closed before their sub-folders are
// walked, except every kMaxOpenDepth-th level, which stays open as the anchor
// the folders below it are reopened from; so a deep tree holds about
// kMaxOpenDepth + depth / kMaxOpenDepth descriptors.
inline constexpr int kMaxOpenDepth = 128;

inline void AppendLine(std::string& out, std::string_view line) {
  out.append(line);
  out.append("\r\n", 2);
}

// What one walking thread has for itself: its way into the spill and the
// buffer it lists folders into.
struct TkxWalkThread {
  explicit TkxWalkThread(TkxSectionSpill& spill) : writer(spill) {}
  TkxSpillWriter writer;
  // getdents64's buffer, left uninitialised: only what a listing fills is
  // ever touched.
  std::unique_ptr<char[]> dents;
};

// What every branch of one walk shares: the pool of walking threads, the
// progress watcher (called by one thread at a time, under progressMutex) and
// the running totals it shows.
struct TkxScanner::WalkShared {
  IkxScanProgress* progress = nullptr;
  TkxSectionSpill* spill = nullptr;
  const TkxPreviousListings* previous = nullptr;  // kxScanner.h: SetPreviousListings
  int64_t keptUpTo = 0;                           // the latest folder time trusted
  std::atomic<int64_t> reused{0};                 // folders not listed again
  unsigned threads = 1;
  // Each thread holds about maxOpenDepth descriptors in a deep tree, so all
  // of them together stay within the usual limit of 1,024.
  int maxOpenDepth = kMaxOpenDepth;
  std::mutex progressMutex;
  std::atomic<int64_t> nextReport{0};  // steady_clock ticks
  std::atomic<int32_t> files{0}, folders{0};
  std::atomic<int64_t> bytes{0};

  std::mutex queueMutex;
  std::condition_variable wake;
  std::deque<Walk*> queue;  // branches waiting for a thread
  // Every branch of the walk, the first one apart: they live until the walk
  // has been put together, whatever a failed branch left behind.
  std::vector<std::unique_ptr<Walk>> branches;
  int outstanding = 0;  // branches queued or being walked
  std::atomic<int> idle{0}, queued{0};
  std::atomic<bool> abort{false};
  std::exception_ptr error;

  bool WantsWork() const {
    return idle.load(std::memory_order_relaxed) > queued.load(std::memory_order_relaxed);
  }
};

// One entry of the folder being read, or of its previous listing.
struct TkxWalkEntry {
  std::string line;
  std::string real;  // the name on disk
  struct stat st;
  bool enter = false;       // a folder of this mount
  bool mountPoint = false;  // a folder another mount is mounted on
  bool archive = false;     // the recorded name is an archive kind's, or its first bytes are
  TkxPlugin* bySignature = nullptr;  // the plug-in the first bytes chose
  int64_t oldTime = -1;              // a folder's time in the previous listing
};

// A folder's entry the walk has yet to go into once the folder's lines are
// out: a sub-folder, a folder another mount is mounted on, or an archive.
struct TkxWalkChild {
  enum class TKind : unsigned char { Folder, MountPoint, Archive };
  TKind kind = TKind::Folder;
  std::string recorded;  // the name as its line records it
  std::string real;      // the name on disk
  dev_t dev = 0;         // as the listing saw it: the folder opened must be the same
  ino_t ino = 0;
  TkxPlugin* bySignature = nullptr;  // the plug-in an archive's first bytes chose
  int64_t oldTime = -1;              // a folder's time in the previous listing; -1: none
};

// The children of one folder being gone through, on the stack of the thread
// that read it. Idle threads are handed the later half of what is left
// (TkxScanner::SplitOff), which this folder's walker then passes over; their
// output is put in its place once this folder's own children are done.
struct TkxWalkFrame {
  std::vector<TkxWalkChild> children;
  size_t next = 0;  // the first child not yet begun
  size_t end = 0;   // the children past end were handed over
  int fd = -1;      // the folder, while it is open
  const std::string* realPath = nullptr;
  const std::string* blockPath = nullptr;
  bool isRoot = false;
  int depth = 0;
  std::vector<TkxScanner::Walk*> tails;  // handed over, the latest range last
};

// One branch of a walk, walked by one thread: a folder and everything below
// it, or the later children of a folder another branch read. Its lines go
// to the spill through the thread's writer, piece by piece: a piece is the
// lines up to where another branch's output belongs, then that branch.
struct TkxScanner::Walk {
  struct Piece {
    std::vector<TkxSpillExtent> extents;
    std::unique_ptr<TkxMediaSection> notes;  // its unread items, skipped archives, ...
    Walk* branch = nullptr;                  // walked elsewhere; its output follows
  };

  WalkShared* shared = nullptr;
  TkxWalkThread* thread = nullptr;  // of the thread walking it
  IkxScanProgress* progress = nullptr;
  bool directoriesOnly = false;
  bool usePlugins = false;
  TkxRangeTotals* counters = nullptr;
  const std::string* root = nullptr;
  dev_t device = 0;
  // The mount the walk stays on; when the system tells no mount ids the
  // device decides instead.
  bool byMount = false;
  uint64_t mountId = 0;
  // The lines and notes of the piece being made; the lines go to the spill
  // as they grow (Drain).
  TkxMediaSection current;
  TkxMediaSection* out = &current;
  unsigned tick = 0;
  const std::string* currentFolder = nullptr;
  // The real names from the branch's folder down to the folder being read,
  // and the nearest open folder above a folder whose descriptor was let go
  // (its descriptor and its depth in `names`).
  std::vector<std::string> names;
  int anchorFd = -1;
  size_t anchorDepth = 0;
  std::vector<TkxWalkFrame*> frames;  // the folders being gone through, outermost first

  std::vector<Piece> pieces;
  TkxRangeTotals totals;
  TkxRangeTotals published;  // the share of totals already in shared's
  // Where the branch starts: a folder to read, or the rest of a folder's
  // children (tail).
  TkxFd startFd;
  std::string startPath, startBlock;
  bool startIsRoot = false;
  int startDepth = 0;
  std::unique_ptr<TkxWalkFrame> tail;

  Walk() {
    pieces.emplace_back();
    counters = &totals;
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // Puts the lines made so far on the spill.
  void Drain() {
    if (current.Text.empty()) return;
    thread->writer.Append(current.Text, pieces.back().extents);
    current.Text.clear();
  }
  // Ends the piece being made; `next` is the branch whose output follows it.
  void ClosePiece(Walk* next) {
    Drain();
    if (!current.Skipped.empty() || !current.Unread.empty() || !current.NotEntered.empty() ||
        !current.CutShort.empty()) {
      pieces.back().notes = std::make_unique<TkxMediaSection>(std::move(current));
      current = TkxMediaSection();
    }
    if (next == nullptr) return;
    pieces.back().branch = next;
    pieces.emplace_back();
  }

  // A branch with this branch's settings.
  std::unique_ptr<Walk> Branch() const {
    auto b = std::make_unique<Walk>();
    b->shared = shared;
    b->progress = progress;
    b->directoriesOnly = directoriesOnly;
    b->usePlugins = usePlugins;
    b->root = root;
    b->device = device;
    b->byMount = byMount;
    b->mountId = mountId;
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

}  // namespace dorv
