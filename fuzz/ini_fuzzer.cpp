// The INI reader: any text parses; a value written into it reads back as it
// was (line breaks become blanks) after the file is read again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/settings/kxIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dorv;
  FuzzedDataProvider in(data, size);
  std::string value = in.ConsumeRandomLengthString(64);
  std::string text = in.ConsumeRemainingBytesAsString();
  TkxIniFile ini;
  ini.SetText(text);
  for (const auto& section : ini.Sections())
    for (const auto& key : ini.Keys(section)) {
      ini.ReadString(section, key, "");
      ini.ReadInteger(section, key, 0);
    }
  // A round trip through the written text.
  ini.WriteString("Fuzz", "Value", value);
  TkxIniFile again;
  again.SetText(ini.Text());
  std::string expected = value;
  for (char& c : expected)
    if (c == '\r' || c == '\n') c = ' ';
  std::string got = again.ReadString("Fuzz", "Value", "<missing>");
  if (got != expected) {
    std::fprintf(stderr, "wrote [%s] read [%s]\n", expected.c_str(), got.c_str());
    fuzz::Require(false, "a written value reads back");
  }
  int n = 0;
  TryParseIniInteger(value, n);
  return 0;
}
