/*
 * Turns a media's record into one JSON line through the chained calls of TkxJsonLine. Both public
 * forms start from the same helper, so the record's keys and their order are the same with or
 * without the user's marks, which follow at the end.
 */
#include "engine/export/kxMediaJson.h"

#include "engine/export/kxJsonLine.h"
#include "engine/store/kxDateText.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxMediaTypes.h"

namespace dorv {

namespace {

// Returns the object still open, without its closing brace, so that a caller can append keys
// before Finish. A key added here appears in both forms of MediaJson.
TkxJsonLine RecordJson(const MediaRecord& r, std::string_view catalog) {
  TkxJsonLine line;
  line.Text("name", r.Name)
      .Text("catalog", catalog)
      .Number("size", r.Size)
      .Number("files", r.Files)
      .Number("folders", r.Folders)
      .Text("type", MediaTypeName(r.MediaType))
      .Number("type_number", r.MediaType)
      .Text("type_text", r.MediaTypeText)
      .Text("serial", r.SerialNumber)
      .Text("label", r.VolumeLabel)
      .Text("comments", r.Comments)
      .TextOrNull("date_added", IsoLocalTime(PartsFromDateTime(r.DateAdded)))
      .Number("free", r.FreeBytes)
      .Number("archives", r.Archives)
      .Number("archive_bytes", r.ArchiveBytes)
      .Number("folders_in_archives", r.FoldersInArchives)
      .Number("files_in_archives", r.FilesInArchives)
      .Number("bytes_in_archives", r.BytesInArchives);
  return line;
}

}  // namespace

std::string MediaJson(const MediaRecord& r, std::string_view catalog) {
  return RecordJson(r, catalog).Finish();
}

std::string MediaJson(const MediaRecord& r, std::string_view catalog,
                      const TkxMediaMarks& mediaMarks, const TkxMarks& marks) {
  // The chain works on a temporary builder, which is fine because Finish returns a string of its
  // own and not a reference into the builder.
  return RecordJson(r, catalog)
      .Text("location", mediaMarks.Location)
      .Bool("auto_update", mediaMarks.AutoUpdate)
      .Texts("tags", marks.Tags)
      .Text("note", marks.Note)
      .Number("rating", marks.Rating)
      .Finish();
}

}  // namespace dorv
