/*
 * Writes one result line as a JSON object or as a CSV record. Size and time arrive as packed
 * numbers and are unpacked here, while names pass through the escaping of the format. The CSV
 * columns are positional, so the header and the record must be changed together, and withGroup
 * must be true exactly when the records get a group above 0.
 */
#include "engine/export/kxResultExport.h"

#include "engine/export/kxJsonLine.h"
#include "engine/store/kxDateText.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

std::string ResultJson(const TkxResultFields& f, int64_t group) {
  TkxJsonLine line;
  if (group > 0) line.Number("group", group);
  line.Text("name", f.Name);
  if (f.IsFolder()) {
    // The empty text makes this null, so the key is there for folders too.
    line.TextOrNull("size", "");
  } else {
    line.Number("size", UnpackNumber(f.Size));
  }
  line.Bool("is_folder", f.IsFolder());
  line.Text("media", f.Media)
      .Text("path", f.Folder)
      .TextOrNull("modified", IsoLocalTimeOfDos(UnpackNumber(f.Time)))
      .Text("catalog", f.Catalog);
  return line.Finish();
}

std::string CsvField(std::string_view text) {
  const std::string utf8 = IsValidUtf8(text) ? std::string(text) : NameToUtf8(text);
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string out = "\"";
  for (char c : utf8) {
    // An inner quote is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string ResultCsvHeader(bool withGroup) {
  return std::string(withGroup ? "group," : "") + "name,size,media,path,modified,catalog\r\n";
}

std::string ResultCsv(const TkxResultFields& f, int64_t group) {
  std::string line = group > 0 ? std::to_string(group) + "," : std::string();
  line += CsvField(f.Name);
  line += ',';
  // A folder leaves the field empty, but both commas stay so that later columns keep their place.
  if (!f.IsFolder()) line += std::to_string(UnpackNumber(f.Size));
  line += ',';
  line += CsvField(f.Media);
  line += ',';
  line += CsvField(f.Folder);
  line += ',';
  line += DosMinuteText(UnpackNumber(f.Time));
  line += ',';
  line += CsvField(f.Catalog);
  return line + "\r\n";
}

}  // namespace dorv
