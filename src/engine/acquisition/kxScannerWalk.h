// The walk's own state, shared by the files of the scanner that walk a media
// (kxScannerWalk.cpp) and list its archives (kxScannerArchives.cpp); nothing
// outside the scanner includes it.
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

#include "engine/acquisition/kxScanner.h"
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
  TkxFd startFd;
  std::string startPath, startBlock;
  bool startIsRoot = false;
  int startDepth = 0;

  Walk() {
    pieces.emplace_back();
    out = &pieces.back().section;
    counters = &totals;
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
    b->startFd = TkxFd(fd);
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

}  // namespace dorv
