// TkxMediaRecordBuilder: the one place a media's record is filled from a walk,
// for an add (a new record) and for an update (the record the catalog holds,
// its media walked again), so both write the same fields the same way.
//
// An add describes the media, records what the walk found and where its
// sections lie; an update starts from the stored record, keeps its name,
// type and comments, and records what the new walk found and where the new
// sections lie.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/acquisition/kxDrives.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

class TkxMediaRecordBuilder {
 public:
  // from: the record to start from; an add starts from an empty one
  // (DriveLetter '/', not deleted).
  explicit TkxMediaRecordBuilder(MediaRecord from = {}) : record_(std::move(from)) {}

  // What the user gives a new media; ';' in the comments is stored as ','.
  void Describe(const std::string& name, uint8_t mediaType, const std::string& mediaTypeText,
                const std::string& comments);
  // What the walk of rootPath found: the volume's label and serial and the
  // root's folder on it (read from volumes), the volume's free bytes, the
  // walk's counters and options (ScanFlags), and the date: clock's, or the
  // current local date and time when clock is null. Returns the root's place.
  const TkxVolumePlace& Walked(const std::string& rootPath, const TkxVolumeRoot& volumes,
                               const TkxRangeTotals& counters, bool directoriesOnly,
                               bool usePlugins, const std::function<double()>& clock);
  // Where the media's sections lie: catLength bytes from catStart in the
  // contents file, treLength bytes from treStart in the tree file.
  void Place(int64_t catStart, int64_t catLength, int64_t treStart, int64_t treLength);

  MediaRecord& Record() { return record_; }
  const MediaRecord& Record() const { return record_; }

 private:
  MediaRecord record_;
  TkxVolumePlace place_;
};

// The ScanFlags of a walk with these options.
uint8_t ScanFlagsFor(bool directoriesOnly, bool usePlugins);

}  // namespace dorv
