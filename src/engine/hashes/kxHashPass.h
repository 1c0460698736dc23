// A hash pass: the content hashes of a catalogued media's files (outside
// archives), read from the mounted media and kept in the catalog's side
// store (kxHashStore.h).
//
// The files that already have a hash for their catalogued size and time are
// passed over, so a pass that was stopped or killed goes on where the last
// one committed. Rows are committed in batches as the reading goes. A file
// is hashed only while it is the file the catalog describes: one whose size
// or time differ from its entry is noted as changed since it was catalogued,
// one that changes while it is read is noted as changed meanwhile, one that
// is gone is noted missing; none of them gets a hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/hashes/kxHashReading.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

struct TkxHashPassRequest {
  std::string MediaName;       // the live media of that name
  std::string RootPath;        // where the media's root is mounted
  TkxHashReadOptions Reading;  // its Batch is the pass's own
};

// A file the pass did not hash, and why.
struct TkxHashNote {
  enum class Kind : uint8_t { ChangedSince, ChangedWhileRead, Missing, Unreadable };
  Kind What = Kind::Unreadable;
  std::string Path;    // within the media, '\' between names
  std::string Reason;  // for Unreadable: the system's words
};

// "changed since it was catalogued", "changed while it was read", "missing",
// or the reason.
std::string HashNoteText(const TkxHashNote& note);

struct TkxHashPassResult {
  MediaRecord Record;        // the media hashed
  size_t Files = 0;          // files outside archives the catalog records
  size_t AlreadyHashed = 0;  // passed over: hashed before
  size_t Hashed = 0;         // by this pass
  int64_t HashedBytes = 0;
  double Seconds = 0;
  std::vector<TkxHashNote> Notes;
  bool Cancelled = false;
};

// Hashes the media of the catalog at basePath from request.RootPath. Raises
// "Media not found: <name>", the errors of a damaged catalog, and EkxError
// when the side store cannot be opened or written (what was committed
// before stays).
TkxHashPassResult HashMedia(const std::string& basePath, const TkxHashPassRequest& request);

}  // namespace dorv
