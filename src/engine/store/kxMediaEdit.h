// Changing a catalogued media's own fields: its name, media type, type text
// and comments. The main window's edit dialog and dorv-cli's "rename" and
// "edit" commands go through here, so both refuse the same names with the
// same words.
//
// A rename touches two files: the record in the media table and the header
// line of the media's section in the contents file (and the tree file's copy
// of it). Medias of one catalog are told apart by name when the catalog is
// compacted, so no two medias of a catalog may share a name (a-z compared
// without case). Every refusal comes before anything is written; a failure
// while writing puts the old name back, so record and header always agree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/store/kxErrors.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

class TkxCatalogBase;
class TkxCatCatalog;
class TkxMediaBase;

// The fields an edit sets; a field left empty keeps its stored value.
struct TkxMediaChanges {
  std::optional<std::string> Name;           // at most 32 bytes, no control bytes
  std::optional<uint8_t> MediaType;          // an offered type (kxMediaTypes.h)
  std::optional<std::string> MediaTypeText;  // at most 50 bytes
  std::optional<std::string> Comments;       // at most 255 bytes
};

// An edit refused because of what was asked (an empty or taken name, a name
// with ';', '\\', ':', control characters or outer blanks, a text too long
// for its field). Nothing was written. The message is meant for the
// user as it is.
class EkxMediaEditRefused : public EkxError {
 public:
  explicit EkxMediaEditRefused(const std::string& message) : EkxError(message) {}
};

// Applies changes to the media `seen` of catalog (its record as the caller
// read it, before the writer lock), as one transaction: under the lock the
// media is found again by name and checked to be the same one
// (FindSameMedia, kxMediaIdentity.h: EkxError when another program deleted
// or replaced it meanwhile, nothing written), the changes are checked
// (EkxMediaEditRefused), the record is written and, when the name differs
// from the stored one (exact comparison), the header lines are given the new
// name. A value equal to the stored one is no change; a media type outside
// the offered ones is refused only when it would change. Once something was
// written the catalog's committed hook runs (kxCatalogHooks.h). Returns the
// record as it now stands. Other failures raise the errors of TkxMediaBase
// and TkxCatalogBase (a missing catalog file before anything is written).
MediaRecord EditMedia(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase,
                      const TkxCatCatalog& catalog, const MediaRecord& seen,
                      const TkxMediaChanges& changes);

// EditMedia with the name alone.
MediaRecord RenameMedia(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase,
                        const TkxCatCatalog& catalog, const MediaRecord& seen,
                        const std::string& newName);

}  // namespace dorv
