// ArchiveEntries / ConvertArchiveListing over arbitrary plug-in listings:
// whatever a plug-in returns, every produced line is a well-formed catalog
// line (an entry "name;time;size|D" or a block line 0xAF + path).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/archives/kxArchiveEntries.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxStringList.h"

namespace {

std::string listing;

const char* FuzzGetEntries(const char*, int32_t*, int64_t*, int32_t*) { return listing.c_str(); }

void CheckConverted(const dorv::TStringList& lines) {
  using namespace dorv;
  for (const auto& line : lines) {
    fuzz::CheckLine(line);
    fuzz::Require(!line.empty(), "no empty line");
    if (uint8_t(line[0]) == 0xAF) continue;
    fuzz::Require(line[0] != '\x1E' && line[0] != '\x1F', "an entry never reads as a header");
    // Exactly three fields: the name holds no ';'.
    size_t first = line.find(';');
    fuzz::Require(first != std::string::npos && first > 0, "an entry has a name");
    size_t second = line.find(';', first + 1);
    fuzz::Require(second != std::string::npos, "an entry has a time");
    fuzz::Require(line.find(';', second + 1) == std::string::npos, "an entry has three fields");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dorv;
  FuzzedDataProvider in(data, size);
  bool throughPlugin = in.ConsumeBool();
  std::string text = in.ConsumeRemainingBytesAsString();
  try {
    if (throughPlugin) {
      // NUL ends the text a plug-in returns.
      listing = text.substr(0, text.find('\0'));
      TkxPlugin plugin;
      plugin.Extension = "ZIP";
      plugin.GetEntries = FuzzGetEntries;
      plugin.Enabled = true;
      int32_t files = 0, folders = 0;
      int64_t bytes = 0;
      TStringList lines =
          ArchiveEntries(plugin, "/media/disc/data/a.zip", "/media/disc", files, bytes, folders);
      CheckConverted(lines);
    } else {
      int32_t folders = 0;
      CheckConverted(ConvertArchiveListing(text, "data\\a.zip", folders));
    }
  } catch (const EkxError&) {
    // An invalid 14-digit timestamp is refused with a message.
  }
  return 0;
}
