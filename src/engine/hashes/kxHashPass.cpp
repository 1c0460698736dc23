/*
 * Hashes a media's catalogued files and commits the hashes batch by batch to the side store. Files
 * whose stored row still fits their entry are dropped first, and the rest go to ReadHashes as
 * parallel lists of real paths and sizes. Its batches come back through a callback that turns each
 * outcome into a row or a note. The index in a result points into the filtered file list, so that
 * list must not change while the reading goes on.
 */
#include "engine/hashes/kxHashPass.h"

#include <map>

#include "engine/facts/kxFactsStore.h"
#include "engine/hashes/kxCataloguedFiles.h"
#include "engine/hashes/kxHashStore.h"
#include "engine/store/kxDates.h"

namespace dorv {

std::string HashNoteText(const TkxHashNote& note) {
  switch (note.What) {
    case TkxHashNote::Kind::ChangedSince:
      return "changed since it was catalogued";
    case TkxHashNote::Kind::ChangedWhileRead:
      return "changed while it was read";
    case TkxHashNote::Kind::Missing:
      return "missing";
    case TkxHashNote::Kind::Unreadable:
      break;
  }
  return note.Reason;
}

TkxHashPassResult HashMedia(const std::string& basePath, const TkxHashPassRequest& request) {
  const TkxCataloguedMedia media = ReadCataloguedMedia(basePath, request.MediaName);
  TkxHashPassResult result;
  result.Record = media.Record;
  std::vector<TkxCataloguedFile> files = FilesOutsideArchives(media.Section, request.RootPath);
  result.Files = files.size();

  const std::unique_ptr<TkxFactsStore> store = TkxFactsStore::OpenToWrite(basePath);
  TkxHashStore hashes(*store);
  {
    // A row counts as done only if both size and time equal the entry's. With a row of size 10 and
    // an entry of size 12, the file is read again and Write replaces the row.
    const std::map<std::string, TkxHashRow> done = hashes.HashesOf(media.Record);
    std::vector<TkxCataloguedFile> todo;
    for (TkxCataloguedFile& f : files) {
      auto it = done.find(f.Path);
      if (it != done.end() && it->second.Size == f.Size && it->second.Time == f.Time) {
        ++result.AlreadyHashed;
      } else {
        todo.push_back(std::move(f));
      }
    }
    // From here on files holds only what is to be read, in the order that paths and sizes repeat
    // below. The elements left behind in the old list may have been moved from.
    files.swap(todo);
  }

  std::vector<std::string> paths;
  std::vector<int64_t> sizes;
  paths.reserve(files.size());
  sizes.reserve(files.size());
  for (const TkxCataloguedFile& f : files) {
    paths.push_back(f.RealPath);
    sizes.push_back(f.Size);
  }
  TkxHashReadOptions reading = request.Reading;
  // Replaces a Batch the caller may have set. ReadHashes calls it on this thread, so result and
  // the store need no lock.
  reading.Batch = [&](std::vector<TkxHashedFile>& batch) {
    std::vector<TkxHashRow> rows;
    rows.reserve(batch.size());
    for (TkxHashedFile& h : batch) {
      const TkxCataloguedFile& f = files[h.Index];
      switch (h.Result.Outcome) {
        case TkxHashOutcome::Hashed:
          // Only the file the entry describes: the walk's size and time.
          if (h.Result.Size != f.Size || DosDateTimeFromUnix(h.Result.ModifiedAt) != f.Time) {
            result.Notes.push_back({TkxHashNote::Kind::ChangedSince, f.Path, ""});
            break;
          }
          rows.push_back({f.Path, f.Size, f.Time, h.Result.Hash});
          result.HashedBytes += f.Size;
          break;
        case TkxHashOutcome::Changed:
          result.Notes.push_back({TkxHashNote::Kind::ChangedWhileRead, f.Path, ""});
          break;
        case TkxHashOutcome::NotRegular:
          result.Notes.push_back({TkxHashNote::Kind::Missing, f.Path, ""});
          break;
        case TkxHashOutcome::Failed:
          result.Notes.push_back({TkxHashNote::Kind::Unreadable, f.Path, h.Result.Problem});
          break;
        // ReadHashes leaves stopped files out of its batches, so they get neither a row nor a
        // note.
        case TkxHashOutcome::Stopped:
          break;
      }
    }
    // An exception here is held by ReadHashes until its readers have ended and then leaves
    // HashMedia. Hashed is raised after the write, so it counts committed rows.
    if (!rows.empty()) hashes.Write(media.Record, rows);
    result.Hashed += rows.size();
  };
  const TkxHashReadSummary summary = ReadHashes(paths, sizes, reading);
  result.Cancelled = summary.Cancelled;
  result.Seconds = summary.Seconds;
  return result;
}

}  // namespace dorv
