/*
 * Picks the pictures, songs and films out of a contents section and reads them on a pool of
 * threads. FactsCandidates gives each file its path in the media and its path on disk;
 * UnchangedFactsFiles compares two sections through the same list, and ReadFacts works through
 * such a list. The workers share a counter that deals out indexes and write into one slot per
 * candidate, while the calling thread reports progress, asks for cancellation and gathers the
 * slots at the end.
 */
#include "engine/facts/kxFactsReading.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/facts/kxFactReaders.h"
#include "engine/facts/kxThumbnails.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

std::vector<TkxFactsCandidate> FactsCandidates(std::string_view section,
                                               const std::string& rootPath) {
  std::vector<TkxFactsCandidate> candidates;
  // Drops one trailing slash but keeps a lone "/". Below, that root becomes empty, so "/" with
  // Music\a.mp3 gives /Music/a.mp3, and /mnt/cd/ gives /mnt/cd/Music/a.mp3.
  const std::string root = rootPath.size() > 1 && rootPath.back() == '/'
                               ? rootPath.substr(0, rootPath.size() - 1)
                               : rootPath;
  ForEachSectionEntry(section, [&](const std::string& block, const TkxEntryFields& fields,
                                   std::string_view line) {
    if (fields.IsFolder()) return;
    const TkxFileKind kind = FileKindOfName(fields.Name);
    if (kind != TkxFileKind::Image && kind != TkxFileKind::Audio && kind != TkxFileKind::Video) {
      return;
    }
    std::string path = EntryPath(block, fields.Name);
    std::string real = path;
    std::replace(real.begin(), real.end(), '\\', '/');
    real = (root == "/" ? "" : root) + "/" + real;
    candidates.push_back({std::move(path), std::move(real), kind, std::string(line)});
  });
  return candidates;
}

std::vector<std::string> UnchangedFactsFiles(std::string_view oldSection,
                                             std::string_view newSection) {
  std::map<std::string, std::string> before;
  // The root does not matter here, as only Path and Line are used and nothing is read from disk.
  for (TkxFactsCandidate& c : FactsCandidates(oldSection, "/")) before[c.Path] = c.Line;
  std::vector<std::string> unchanged;
  for (TkxFactsCandidate& c : FactsCandidates(newSection, "/")) {
    auto it = before.find(c.Path);
    // A file counts as unchanged only when its whole entry line is identical; a new or altered one
    // is left out.
    if (it != before.end() && it->second == c.Line) unchanged.push_back(std::move(c.Path));
  }
  return unchanged;
}

TkxFactsReadResult ReadFacts(const std::vector<TkxFactsCandidate>& candidates, unsigned threads,
                             const std::function<void(size_t done, size_t total)>& progress,
                             const std::function<bool()>& cancel, TkxFactsWanted wanted) {
  // Done before a worker starts, and needed even when only thumbnails are wanted, since
  // ReadFileFacts is not called then.
  PrepareFactReaders();
  const size_t total = candidates.size();
  struct TOutcome {
    TkxFactList Facts;
    std::string Thumbnail;
    std::optional<std::string> Problem;
  };
  // Sized once and never resized while the workers run. Each index goes to one worker, so the
  // slots need no lock.
  std::vector<TOutcome> outcomes(total);
  std::atomic<size_t> next{0}, done{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable finished;
  // At least one thread and no more than there are files: 8 threads for 3 files gives 3, and 0
  // threads gives 1. An empty list starts one worker that ends at once.
  unsigned running =
      std::max(1u, std::min<unsigned>(threads, unsigned(std::max<size_t>(total, 1))));

  auto work = [&] {
    for (;;) {
      // Checked between files only, so a file already being read is finished after a cancel.
      if (stop.load()) break;
      const size_t i = next.fetch_add(1);
      if (i >= total) break;
      const TkxFactsCandidate& c = candidates[i];
      struct stat st {};
      // lstat does not follow a symbolic link, so a link is passed over like a folder or a missing
      // file.
      if (::lstat(c.RealPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        try {
          if (wanted.Facts) outcomes[i].Facts = ReadFileFacts(c.RealPath, c.Kind);
          if (wanted.Thumbnails && c.Kind == TkxFileKind::Image) {
            outcomes[i].Thumbnail = MakeThumbnail(c.RealPath);
          } else if (wanted.Thumbnails && c.Kind == TkxFileKind::Video) {
            outcomes[i].Thumbnail = MakeVideoThumbnail(c.RealPath);
          }
        } catch (const EkxError& e) {
          // An exception that left a thread's function would end the program, so it is kept as
          // this file's problem and the worker goes on.
          outcomes[i].Problem = e.what();
        } catch (const std::exception& e) {
          outcomes[i].Problem = e.what();
        }
      }
      // Files passed over or failed count as well, so done reaches total unless the reading is
      // cancelled.
      done.fetch_add(1);
    }
    // running is changed under the mutex because the waiting loop below tests it under the same
    // one.
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    finished.notify_all();
  };
  std::vector<std::thread> pool;
  // Copied first, since workers already started may lower running while this loop is still
  // creating threads.
  const unsigned count = running;
  for (unsigned t = 0; t < count; ++t) pool.emplace_back(work);

  bool cancelled = false;
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      // Wakes after 100 ms at the latest, or sooner when a worker ends; a spurious wake only means
      // one more progress call.
      finished.wait_for(lock, std::chrono::milliseconds(100));
      // The callbacks run without the lock, so a slow one does not keep workers from signing off.
      lock.unlock();
      if (progress) progress(done.load(), total);
      if (!cancelled && cancel && cancel()) {
        cancelled = true;
        stop.store(true);
      }
      lock.lock();
    }
  }
  // After the joins no worker touches outcomes any more, so they can be read and moved from
  // without a lock.
  for (std::thread& t : pool) t.join();
  if (progress) progress(done.load(), total);

  TkxFactsReadResult result;
  result.Cancelled = cancelled;
  // Going by index gives the order of the candidates, whichever thread finished first. A file with
  // a problem is listed only there, and one with neither facts nor thumbnail is left out.
  for (size_t i = 0; i < total; ++i) {
    if (outcomes[i].Problem) {
      result.Problems.push_back({candidates[i].RealPath, *outcomes[i].Problem});
    } else if (!outcomes[i].Facts.empty() || !outcomes[i].Thumbnail.empty()) {
      result.Files.push_back(
          {candidates[i].Path, std::move(outcomes[i].Facts), std::move(outcomes[i].Thumbnail)});
    }
  }
  return result;
}

std::string FactsProgressText(size_t done, size_t total) {
  return "Reading metadata: " + GroupThousands(std::to_string(done)) + " of " +
         GroupThousands(std::to_string(total)) + " files";
}

std::string ThumbnailsProgressText(size_t done, size_t total) {
  return "Making thumbnails: " + GroupThousands(std::to_string(done)) + " of " +
         GroupThousands(std::to_string(total)) + " pictures";
}

}  // namespace dorv
