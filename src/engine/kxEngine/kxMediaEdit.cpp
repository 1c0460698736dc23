#include "kxEngine/kxMediaEdit.h"

#include "acquisition/kxMediaTypes.h"
#include "kxEngine/kxCatalogBase.h"
#include "kxEngine/kxCatalogs.h"
#include "kxEngine/kxFields.h"
#include "kxEngine/kxMediaBase.h"

namespace dorv {

namespace {

// The byte sizes of the record's text fields (kxMediaRecord.h).
constexpr size_t kNameBytes = 32;
constexpr size_t kTypeTextBytes = 50;
constexpr size_t kCommentsBytes = 255;

void CheckFits(const std::string& text, size_t bytes, const char* what) {
  if (text.size() > bytes) {
    throw EkxMediaEditRefused(std::string(what) + " holds at most " + std::to_string(bytes) +
                              " bytes; this one has " + std::to_string(text.size()) + ".");
  }
}

void CheckNewName(TkxMediaBase& mediaBase, const TkxCatCatalog& catalog, int32_t recordNumber,
                  const std::string& oldName, const std::string& newName) {
  if (TrimSpaces(newName).empty()) {
    throw EkxMediaEditRefused("A media needs a name. The media keeps the name \"" + oldName +
                              "\".");
  }
  CheckFits(newName, kNameBytes, "A media name");
  for (unsigned char c : newName) {
    if (c < 0x20 || c == 0x7F) {
      throw EkxMediaEditRefused("A media name cannot contain control characters: " + newName);
    }
  }
  // Records marked deleted count too: until the next compaction drops them
  // they are still matched by name.
  for (int32_t i = 0, n = mediaBase.RecordCount(); i < n; ++i) {
    if (i == recordNumber) continue;
    const MediaRecord other = mediaBase.ReadRecord(i);
    if (SameTextAscii(other.Name, newName)) {
      throw EkxMediaEditRefused(
          "The catalog " + catalog.GetPathName() + " already has a media named \"" + other.Name +
          "\".\r\nChoose another name; the media keeps the name \"" + oldName + "\".");
    }
  }
}

// After a failed rename: gives the media its old name again in the record
// and the header, whichever of them the failure left with the new one. A
// replacement past its commit point is completed first (SetBaseName), so the
// files are old or new as a whole; the old name always fits the header in
// place, since the header only ever grows. Best effort: a second failure
// leaves what the first left, and the caller reports the first.
void PutNameBack(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase, const std::string& base,
                 const std::string& oldName, const std::string& newName) noexcept {
  try {
    mediaBase.SetBaseName(base);
    catalogBase.SetBaseName(base);
    const int32_t at = mediaBase.IndexOfName(newName);
    if (at < 0) return;
    MediaRecord now = mediaBase.ReadRecord(at);
    now.Name = oldName;
    mediaBase.WriteRecord(at, now);
    catalogBase.WriteMediaName(oldName, now.CatStart, mediaBase);
  } catch (...) {
  }
}

}  // namespace

MediaRecord EditMedia(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase,
                      const TkxCatCatalog& catalog, int32_t recordNumber,
                      const TkxMediaChanges& changes) {
  const std::string base = catalog.GetNativePath();
  mediaBase.SetBaseName(base);
  catalogBase.SetBaseName(base);
  const MediaRecord old = mediaBase.ReadRecord(recordNumber);
  MediaRecord record = old;
  if (changes.Name) record.Name = *changes.Name;
  if (changes.MediaType) record.MediaType = *changes.MediaType;
  if (changes.MediaTypeText) record.MediaTypeText = *changes.MediaTypeText;
  if (changes.Comments) record.Comments = *changes.Comments;

  const bool renamed = record.Name != old.Name;
  if (renamed) CheckNewName(mediaBase, catalog, recordNumber, old.Name, record.Name);
  if (record.MediaType != old.MediaType && record.MediaType >= kOfferedMediaTypeCount) {
    throw EkxMediaEditRefused("The media type is a number from 0 to " +
                              std::to_string(kOfferedMediaTypeCount - 1) + ".");
  }
  CheckFits(record.MediaTypeText, kTypeTextBytes, "The media type text");
  CheckFits(record.Comments, kCommentsBytes, "The comments");
  if (record == old) return old;
  // A rename needs the contents and tree files: make sure of them before the
  // record changes.
  if (renamed) catalogBase.VerifyFiles();

  mediaBase.WriteRecord(recordNumber, record);
  if (!renamed) return record;
  try {
    catalogBase.WriteMediaName(record.Name, record.CatStart, mediaBase);
  } catch (...) {
    PutNameBack(catalogBase, mediaBase, base, old.Name, record.Name);
    throw;
  }
  // A name longer than the header rewrote the catalog (and dropped any
  // media marked deleted): read the record back by its name.
  mediaBase.SetBaseName(base);
  catalogBase.SetBaseName(base);
  return mediaBase.ReadRecord(mediaBase.IndexOfName(record.Name));
}

MediaRecord RenameMedia(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase,
                        const TkxCatCatalog& catalog, int32_t recordNumber,
                        const std::string& newName) {
  TkxMediaChanges changes;
  changes.Name = newName;
  return EditMedia(catalogBase, mediaBase, catalog, recordNumber, changes);
}

}  // namespace dorv
