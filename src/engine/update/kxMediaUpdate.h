// TkxMediaUpdater: catalogues a media again, in its place.
//
// The media is walked again (from where it was found, or from a root the
// user gives) with the options of its first add unless others are asked
// for, on every core, keeping the listing of each folder whose modification
// time shows that no name in it changed (TkxUpdateRequest::FullReread); the
// media is read from the catalog once before the walk (again under the lock
// only when the catalog changed meanwhile). The new contents section then takes the place of the
// old one, and the media keeps its name, media type, type text, comments and its place among the
// catalog's medias. Label, serial, free bytes, the counters and the date come from the new walk.
//
// Like an add, the walk runs without the writer lock and writes nothing; a
// cancelled or failed walk leaves the catalog as it was. Then, under the
// lock, the catalog is checked as every writer checks it, the media is found
// again by name, and the three files are replaced together through a staged
// replacement (kxCatalogFiles.h): the sections before the media are copied
// as they are, the media's sections are the new ones, and the sections
// behind it are copied with their offsets moved. Killed at any point, the
// catalog is the old one or the new one.
//
// What changed (kxMediaComparison.h) is reported against the contents the
// catalog held under the lock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/acquisition/kxDrives.h"
#include "engine/acquisition/kxScanProgress.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/update/kxMediaComparison.h"

namespace dorv {

class TkxCatalogBase;
class TkxMediaBase;
class TkxPlugins;

// The user cancelled the walk of an update and confirmed: nothing changed.
class ECancelUpdate : public EkxError {
 public:
  ECancelUpdate() : EkxError(kMessage) {}
  static constexpr const char* kMessage =
      "Updating media canceled by user. The catalog was not changed.";
};

// The question asked when the user presses Cancel during an update's walk.
extern const char* const kCancelUpdateQuestion;

// How a media is walked.
struct TkxScanOptions {
  bool DirectoriesOnly = false;
  bool UsePlugins = true;
  bool operator==(const TkxScanOptions&) const = default;
};

// The options a media was added with: from its record's ScanFlags when they
// are kept there; for a record of an older program, guessed from what the
// catalog holds: archives were not listed when archive files were met
// (ArchiveBytes) but none was listed (Archives 0); folders only when the
// media has folders and every file it counts lies in its root (section: the
// media's contents section).
TkxScanOptions StoredScanOptions(const MediaRecord& record, std::string_view section);
// The options of the live media named mediaName of the catalog at basePath,
// read as a reader reads (no lock, nothing written). Raises "Media not
// found: <name>" and the errors of a damaged catalog.
TkxScanOptions StoredScanOptionsOf(const std::string& basePath, const std::string& mediaName);

// Where a media is walked again: givenRoot when not empty (EkxError "Not a
// folder: ..." unless it is a folder), else the mount point of the volume
// with the record's serial number (EkxError naming the media and the serial
// when no such volume is mounted, or when the volume's root holds fewer than
// half of the media's root entries: a media catalogued from a folder of the
// volume is not replaced by the whole volume). basePath names the catalog
// the record belongs to (its media of the record's name is read).
std::string MediaRescanRoot(const std::string& basePath, const MediaRecord& record,
                            const std::string& givenRoot, const TkxVolumeRoot& volumes = {});

struct TkxUpdateRequest {
  std::string MediaName;  // the live media of that name (exact)
  std::string RootPath;   // empty: MediaRescanRoot finds it
  // Each option left empty keeps the media's own (StoredScanOptions).
  std::optional<bool> DirectoriesOnly, UsePlugins;
  bool DryRun = false;  // compare only; nothing is written
  // Read every folder again. Without it a folder whose modification time is
  // the one the catalog records keeps its listing (its sub-folders and
  // archives are still looked at): a folder's time changes when a name in
  // it is added, removed or renamed, not when a file's contents change in
  // place, so such a change is seen by the full reading only. Either way
  // only when the walk's options are the media's own.
  bool FullReread = false;
  // Read the facts of every picture, song and film of the new walk
  // (kxFactReaders.h). Without it the facts of the files that did not
  // change are carried to the updated media and those of the others dropped.
  bool ReadFacts = false;
  // Make the thumbnails of its pictures again; without it those of the
  // unchanged files are carried as their facts are.
  bool MakeThumbnails = false;
  TkxVolumeRoot Volumes;
  std::function<double()> Clock;  // DateAdded; null: the current date and time
};

struct TkxUpdateResult {
  int32_t RecordNumber = -1;
  MediaRecord Record;    // as it now stands (a dry run: as it would)
  std::string RootPath;  // where the media was walked
  TkxScanOptions Options;
  TkxMediaComparison Comparison;
  std::vector<TkxSkippedArchive> Skipped;
  std::vector<TkxUnreadItem> Unread;  // as the walk's (kxScanner.h)
  // Folders whose listing was kept because their time had not changed
  // (FullReread): 0 after a full reading.
  int64_t FoldersNotRelisted = 0;
  bool Written = false;
  // As TkxAddMediaResult's.
  std::vector<TkxFactsProblem> FactsProblems;
  size_t FilesWithFacts = 0;
  std::string FactsStoreError;
};

// "12,345 folders whose modification time had not changed were not listed
// again: ..." for a result's FoldersNotRelisted, in English.
std::string NotRelistedText(int64_t folders);

class TkxMediaUpdater {
 public:
  // All four must outlive the updater; fs carries every write (tests inject
  // failures through it).
  TkxMediaUpdater(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase, const TkxPlugins& plugins,
                  IkxFileSystem& fs = RealFileSystem())
      : catalogBase_(catalogBase), mediaBase_(mediaBase), plugins_(plugins), fs_(fs) {}

  // Updates (or, for a dry run, compares) the media of the catalog at
  // basePath. Raises "Media not found: <name>", the errors of
  // MediaRescanRoot, ECancelUpdate, EkxError for a damaged catalog or one
  // the new section would grow past 2 GiB, EInOutError when a write fails;
  // in every such case the three files are as they were. Points both engine
  // objects at basePath.
  TkxUpdateResult UpdateMedia(const std::string& basePath, const TkxUpdateRequest& request,
                              IkxScanProgress* progress);

 private:
  TkxCatalogBase& catalogBase_;
  TkxMediaBase& mediaBase_;
  const TkxPlugins& plugins_;
  IkxFileSystem& fs_;
};

}  // namespace dorv
