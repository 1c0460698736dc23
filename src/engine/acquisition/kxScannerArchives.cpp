// The archives met by the walk: each listed by its plug-in, one plug-in call
// per thread, its lines set under a block of its own after the folder's.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/acquisition/kxScannerWalk.h"
#include "engine/archives/kxArchiveEntries.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxStringList.h"

namespace dorv {

namespace {

// From this size on an archive's listing is worth naming in the progress,
// and a Cancel pressed meanwhile is passed to the plug-in at once.
constexpr off_t kArchiveShownFromBytes = off_t{8} << 20;

// While one big archive is listed, the walk asks for nothing: this thread
// asks for it and tells the plug-in, which then ends its listing soon (the
// walk asks its question right after).
class TCancelWatch {
 public:
  TCancelWatch(const std::atomic<bool>& abort, std::mutex& progressMutex, IkxScanProgress& progress)
      : thread_(
            [this, &abort, &progressMutex, &progress] { Watch(abort, progressMutex, progress); }) {}
  ~TCancelWatch() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  TCancelWatch(const TCancelWatch&) = delete;
  TCancelWatch& operator=(const TCancelWatch&) = delete;
  const volatile int32_t* Flag() const { return &flag_; }

 private:
  void Watch(const std::atomic<bool>& abort, std::mutex& progressMutex, IkxScanProgress& progress) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; })) {
      bool asked = abort.load();
      if (!asked) {
        std::lock_guard<std::mutex> progressLock(progressMutex);
        asked = progress.CancelRequested();
      }
      if (asked) {
        flag_ = 1;
        return;
      }
    }
  }

  volatile int32_t flag_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;  // last: starts once the rest is made
};

}  // namespace

void TkxScanner::ListArchive(Walk& walk, const std::string& childPath,
                             const std::string& childBlock, const std::string& recorded,
                             TkxPlugin* bySignature) {
  TkxRangeTotals& c = *walk.counters;
  TkxPlugin* plugin =
      bySignature != nullptr ? bySignature : plugins_.FindByExtension(ExtractFileExt(recorded));
  if (plugin == nullptr || !plugin->Enabled) return;
  const TkxRangeTotals before = c;
  ++c.Archives;
  // A big archive takes a while to list and counts nothing until it is
  // done: the progress names it meanwhile.
  struct stat st {};
  const bool big = walk.progress != nullptr && ::stat(childPath.c_str(), &st) == 0 &&
                   st.st_size >= kArchiveShownFromBytes;
  if (big) {
    const std::string* folder = walk.currentFolder;
    walk.currentFolder = &childPath;
    {
      std::lock_guard<std::mutex> lock(walk.shared->progressMutex);
      walk.Report();
    }
    walk.currentFolder = folder;
  }
  TStringList lines;
  bool cutShort = false, unreadable = false;
  try {
    // The plug-in interface lets every walking thread list an archive at
    // once (kxPluginInterface.h).
    std::optional<TCancelWatch> watch;
    if (big) watch.emplace(walk.shared->abort, walk.shared->progressMutex, *walk.progress);
    lines = ArchiveEntries(*plugin, childPath, *walk.root, c.FilesInArchives, c.BytesInArchives,
                           c.FoldersInArchives, &archiveBounds_, &cutShort,
                           watch ? watch->Flag() : nullptr, &unreadable);
  } catch (const EkxError& error) {
    // One damaged archive must not cost the whole media: it stays a plain
    // file, its listing is dropped and the user is told at the end.
    c = before;
    walk.out->Skipped.push_back({childPath, error.what()});
    return;
  }
  if (cutShort) walk.out->CutShort.push_back(childPath);
  // Kept as what was read (maybe nothing), and named at the end.
  if (unreadable) {
    walk.out->Unread.push_back({childPath,
                                "not an archive of its kind, or damaged: read up to "
                                "the damage"});
  }
  if (lines.empty()) return;
  std::string& result = walk.out->Text;
  AppendLine(result, BlockLine(childBlock));
  for (const std::string& l : lines) AppendLine(result, l);
  walk.Drain();
}

}  // namespace dorv
