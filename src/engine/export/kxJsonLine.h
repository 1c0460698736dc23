// One JSON object on one line, for JSON Lines output: keys in the order given, strings
// escaped (quotes, backslashes, every control character), numbers as they are.
//
// Strings must reach JSON as valid UTF-8: a text that is not (a name from a catalog made on
// Windows, in Windows-1252) is converted as the program shows it (NameToUtf8).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorv {

class TkxJsonLine {
 public:
  TkxJsonLine& Text(std::string_view key, std::string_view text);
  TkxJsonLine& Number(std::string_view key, int64_t value);
  TkxJsonLine& Bool(std::string_view key, bool value);
  // A real number with up to six decimals, trailing zeros left out; null
  // for a value that is not finite (JSON has no NaN).
  TkxJsonLine& Real(std::string_view key, double value);
  // An array of texts.
  TkxJsonLine& Texts(std::string_view key, const std::vector<std::string>& texts);
  // A text, or null when it is empty (a date that is no date).
  TkxJsonLine& TextOrNull(std::string_view key, std::string_view text);
  // The object with its line break; the builder is empty again afterwards.
  std::string Finish();

 private:
  void Key(std::string_view key);
  std::string line_;
};

// text as a JSON string with its quotes.
std::string JsonString(std::string_view text);

}  // namespace dorv
