// The .lng reader: any bytes parse or are refused with a message; escaping a
// one-line text and unescaping it gives the text back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/settings/kxLanguageFile.h"
#include "engine/store/kxErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dorv;
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    TkxLanguageFile file = ParseLanguageFile(text, "/x/Fuzz.lng");
    fuzz::Require(file.ID >= 1 && file.ID <= 65535, "a parsed file has a valid ID");
    for (const auto& s : file.Sections) s.Find("a.Caption");
  } catch (const EkxError&) {
  }
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  fuzz::Require(UnescapeLanguageText(EscapeLanguageText(line)) == line,
                "escaping is undone by unescaping");
  UnescapeLanguageText(text);
  return 0;
}
