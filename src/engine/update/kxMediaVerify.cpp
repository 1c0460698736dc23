/*
 * Verifies a media by joining three lists on the file path: the stored hashes, the files a fresh
 * walk finds and the files the catalog records. The recorded files are first sorted into those
 * with a usable hash and the rest; the former go to ReadHashes, whose results come back in
 * batches. A second pass over the same recorded list then turns walk and reading into lines and
 * counters, and the walk's unrecorded files close the report.
 */
#include "engine/update/kxMediaVerify.h"

#include <map>
#include <memory>
#include <set>

#include "engine/acquisition/kxScanner.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/hashes/kxCataloguedFiles.h"
#include "engine/hashes/kxHashStore.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxMediaBase.h"
#include "engine/update/kxMediaUpdate.h"

namespace dorv {

// The switch has no default, so a value outside the enumerators falls through to '?'.
char VerifySign(TkxVerifyKind kind) {
  switch (kind) {
    case TkxVerifyKind::Differs:
      return '!';
    case TkxVerifyKind::Missing:
      return '-';
    case TkxVerifyKind::New:
      return '+';
  }
  return '?';
}

TkxVerifyResult VerifyMedia(const std::string& basePath, const TkxVerifyRequest& request,
                            TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase,
                            const TkxPlugins& plugins, IkxScanProgress* progress) {
  const TkxCataloguedMedia media = ReadCataloguedMedia(basePath, request.MediaName);
  std::map<std::string, TkxHashRow> stored;
  {
    // The block closes the store before the long walk and reading begin; only the copied rows are
    // used afterwards.
    const std::unique_ptr<TkxFactsStore> store = TkxFactsStore::OpenToRead(basePath);
    if (store != nullptr) stored = TkxHashStore(*store).HashesOf(media.Record);
  }
  // Also reached when OpenToRead returned null, since the map then stayed empty.
  if (stored.empty()) {
    throw EkxError("Media " + media.Record.Name +
                   " has no content hashes to verify against: hash it first.");
  }
  TkxVerifyResult result;
  result.RootPath = MediaRescanRoot(basePath, media.Record, request.RootPath, request.Volumes);

  // The walk tells the new files; archives are not opened, their entries
  // have no hashes.
  TkxRangeTotals counters;
  // The walk uses the options kept with the media, so that its list can be compared with the
  // recorded one.
  const TkxScanOptions options = StoredScanOptions(media.Record, media.Section);
  catalogBase.SetBaseName(basePath);
  mediaBase.SetBaseName(basePath);
  TkxScanner scanner(catalogBase, mediaBase, plugins);
  const TkxMediaSection walked =
      scanner.CatalogDrive(progress, options.DirectoriesOnly, false, counters, media.Record.Name,
                           result.RootPath, request.Volumes);
  std::set<std::string> present;
  std::vector<TkxCataloguedFile> found = FilesOutsideArchives(walked.Text);
  for (const TkxCataloguedFile& f : found) present.insert(f.Path);

  const std::vector<TkxCataloguedFile> recorded =
      FilesOutsideArchives(media.Section, result.RootPath);
  std::set<std::string> known;
  // Holds indexes into recorded, parallel to paths and sizes. If the second of three recorded
  // files has no usable hash, toRead is {0, 2}, and the result with Index 1 belongs to
  // recorded[2].
  std::vector<size_t> toRead;
  std::vector<std::string> paths;
  std::vector<int64_t> sizes;
  for (size_t i = 0; i < recorded.size(); ++i) {
    const TkxCataloguedFile& f = recorded[i];
    known.insert(f.Path);
    auto it = stored.find(f.Path);
    // A hash counts only while its row has the catalogued size and time. Without one, a file the
    // walk found is counted here, and an absent one becomes a Missing line in the second pass, so
    // neither is reported twice.
    if (it == stored.end() || it->second.Size != f.Size || it->second.Time != f.Time) {
      if (present.count(f.Path) != 0) ++result.NotHashed;
      continue;
    }
    // A file the walk did not find is read all the same: it may be one the
    // walk could not list (its folder unreadable), and reading it says so.
    toRead.push_back(i);
    paths.push_back(f.RealPath);
    sizes.push_back(f.Size);
  }
  std::vector<TkxFileHash> read(recorded.size());
  // Files to read that a cancel left unread are not reported.
  std::vector<bool> toBeRead(recorded.size(), false), wasRead(recorded.size(), false);
  for (size_t i : toRead) toBeRead[i] = true;
  TkxHashReadOptions reading = request.Reading;
  // Replaces any Batch the request carried. The lambda writes into this function's locals by
  // reference, so it must not be called after VerifyMedia returns.
  reading.Batch = [&](std::vector<TkxHashedFile>& batch) {
    for (TkxHashedFile& h : batch) {
      read[toRead[h.Index]] = std::move(h.Result);
      wasRead[toRead[h.Index]] = true;
    }
  };
  const TkxHashReadSummary summary = ReadHashes(paths, sizes, reading);
  result.Cancelled = summary.Cancelled;

  // Going by recorded index keeps the lines in catalog order, whatever order the batches arrived
  // in.
  for (size_t i = 0; i < recorded.size(); ++i) {
    const TkxCataloguedFile& f = recorded[i];
    if (!toBeRead[i]) {
      if (present.count(f.Path) == 0) result.Lines.push_back({TkxVerifyKind::Missing, f.Path, ""});
      continue;
    }
    if (!wasRead[i]) continue;
    const TkxFileHash& h = read[i];
    switch (h.Outcome) {
      case TkxHashOutcome::Hashed:
        // The row exists: only paths found in stored were put in toRead, so operator[] adds
        // nothing here.
        if (h.Hash == stored[f.Path].Hash) {
          ++result.Unchanged;
        } else {
          result.Lines.push_back({TkxVerifyKind::Differs, f.Path, ""});
        }
        break;
      case TkxHashOutcome::NotRegular:
        result.Lines.push_back({TkxVerifyKind::Missing, f.Path, ""});
        break;
      case TkxHashOutcome::Failed:
        result.Lines.push_back({TkxVerifyKind::Differs, f.Path, h.Problem});
        break;
      // Adds no line, yet AllMatch() is false because it tests this counter too.
      case TkxHashOutcome::Changed:
        ++result.ChangedWhileRead;
        break;
      case TkxHashOutcome::Stopped:
        break;
    }
  }
  // known holds the recorded paths with and without a hash, so an unhashed file is not taken for a
  // new one.
  for (const TkxCataloguedFile& f : found) {
    if (known.count(f.Path) == 0) result.Lines.push_back({TkxVerifyKind::New, f.Path, ""});
  }
  return result;
}

}  // namespace dorv
