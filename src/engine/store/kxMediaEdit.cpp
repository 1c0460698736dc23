#include "engine/store/kxMediaEdit.h"

#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogHooks.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaIdentity.h"
#include "engine/store/kxMediaTypes.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxTextOrder.h"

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
  // The name is a field of search results and a component of paths.
  if (const TkxNameFault fault = CheckFieldName(newName); fault != TkxNameFault::None) {
    throw EkxMediaEditRefused(NameFaultMessage(fault, "media", newName) +
                              "\r\nThe media keeps the name \"" + oldName + "\".");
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

}  // namespace

MediaRecord EditMedia(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase,
                      const TkxCatCatalog& catalog, const MediaRecord& seen,
                      const TkxMediaChanges& changes) {
  const std::string base = catalog.GetNativePath();
  // One writer at a time from the name check to the last write, so no other
  // program can take the name or move the record in between.
  TkxCatalogLock lock(TkxCatalogFiles::Of(base));
  mediaBase.SetBaseName(base);
  catalogBase.SetBaseName(base);
  // The record number the caller saw may belong to another media by now.
  const TkxCatalogFiles files = TkxCatalogFiles::Of(base);
  const int32_t recordNumber = FindSameMedia(ReadMediaTable(files.Dat), seen);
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

  int32_t at = recordNumber;
  if (renamed) {
    // The name lives in the record and in both headers: it is changed by one
    // replacement of the three files, so a failure or a crash leaves the old
    // name everywhere or the new one everywhere. The replacement may move
    // this media's ranges: read its record back by the new name.
    catalogBase.VerifyFiles();
    catalogBase.WriteMediaName(record.Name, old.CatStart, mediaBase);
    mediaBase.SetBaseName(base);
    catalogBase.SetBaseName(base);
    at = mediaBase.IndexOfName(record.Name);
    const MediaRecord moved = mediaBase.ReadRecord(at);
    record.CatStart = moved.CatStart;
    record.CatEnd = moved.CatEnd;
    record.TreStart = moved.TreStart;
    record.TreEnd = moved.TreEnd;
    record.Name = moved.Name;
    if (record == moved) {
      CatalogCommitted(base);
      return record;
    }
  }
  mediaBase.WriteRecord(at, record);
  CatalogCommitted(base);
  return record;
}

MediaRecord RenameMedia(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase,
                        const TkxCatCatalog& catalog, const MediaRecord& seen,
                        const std::string& newName) {
  TkxMediaChanges changes;
  changes.Name = newName;
  return EditMedia(catalogBase, mediaBase, catalog, seen, changes);
}

}  // namespace dorv
