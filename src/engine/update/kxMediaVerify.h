// Verifying a hashed media against the mounted one: every file the catalog
// records outside archives is read again and its content hash compared with
// the stored one (kxHashStore.h), whatever its size and time say, and the
// media is walked again to find the files it gained.
//
// Reported, in catalog order: a file whose bytes differ from its hash, or
// that cannot be read ('!'); a file the catalog records that is gone ('-');
// then the files the walk found that the catalog does not record ('+').
// Files without a hash for their catalogued size and time are counted, not
// read. Nothing is written: neither the catalog nor the store changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/acquisition/kxDrives.h"
#include "engine/acquisition/kxScanProgress.h"
#include "engine/hashes/kxHashReading.h"

namespace dorv {

class TkxCatalogBase;
class TkxMediaBase;
class TkxPlugins;

enum class TkxVerifyKind : uint8_t { Differs, Missing, New };

// '!', '-' or '+'.
char VerifySign(TkxVerifyKind kind);

struct TkxVerifyLine {
  TkxVerifyKind Kind = TkxVerifyKind::Differs;
  std::string Path;    // within the media, '\' between names
  std::string Reason;  // for a file that could not be read: the system's words
};

struct TkxVerifyRequest {
  std::string MediaName;
  std::string RootPath;  // empty: where the media's volume is mounted (MediaRescanRoot)
  TkxVolumeRoot Volumes;
  TkxHashReadOptions Reading;
};

struct TkxVerifyResult {
  std::string RootPath;
  std::vector<TkxVerifyLine> Lines;
  size_t Unchanged = 0;  // read again: the same bytes
  size_t NotHashed = 0;  // recorded without a hash: not read
  size_t ChangedWhileRead = 0;
  bool Cancelled = false;
  bool AllMatch() const { return Lines.empty() && !Cancelled && ChangedWhileRead == 0; }
};

// Raises "Media not found: <name>", the errors of a damaged catalog, of
// MediaRescanRoot and of the walk, and EkxError when the media has no
// hashes at all ("hash it first"). progress follows the walk (its cancel
// stops it: ECancelAdd); the reading's own progress and cancel are in
// request.Reading.
TkxVerifyResult VerifyMedia(const std::string& basePath, const TkxVerifyRequest& request,
                            TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase,
                            const TkxPlugins& plugins, IkxScanProgress* progress);

}  // namespace dorv
