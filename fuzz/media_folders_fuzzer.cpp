// The media folders side file ("<base>.folders") over arbitrary text: every
// line that reads survives writing and reading again, a field decodes to what
// was encoded, and the file read from disk gives what its text parses to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxMediaFolders.h"

namespace {

bool SameLines(const std::vector<dorv::TkxMediaFolder>& a,
               const std::vector<dorv::TkxMediaFolder>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Serial != b[i].Serial || a[i].Name != b[i].Name || a[i].Folder != b[i].Folder)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dorv;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<TkxMediaFolder> lines = ParseMediaFolders(text);
  const std::vector<TkxMediaFolder> again = ParseMediaFolders(FormatMediaFolders(lines));
  fuzz::Require(SameLines(lines, again), "written lines read back as they were");
  for (const TkxMediaFolder& line : lines) {
    for (const std::string* field : {&line.Serial, &line.Name, &line.Folder}) {
      const std::string encoded = EncodeDriveField(*field);
      fuzz::Require(DecodeDriveField(encoded) == *field, "a field decodes to what was encoded");
      fuzz::Require(encoded.find(';') == std::string::npos, "an encoded field holds no ';'");
      fuzz::CheckLine(encoded);
    }
    MediaRecord record;
    record.Name = line.Name;
    record.SerialNumber = line.Serial;
    MediaFolderIn(lines, record);
  }
  DecodeDriveField(text);

  // The same text as a catalog's side file.
  const std::string base = fuzz::ScratchDir() + "/folders";
  const TkxCatalogFiles files = TkxCatalogFiles::Of(base);
  fuzz::WriteBytes(files.Folders, text);
  fuzz::Require(SameLines(ReadMediaFolders(files), lines), "the file reads as its text parses");
  return 0;
}
