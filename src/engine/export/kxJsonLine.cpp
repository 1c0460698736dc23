/*
 * Builds one JSON object as text by plain appending. Each value method calls Key, which writes the
 * opening brace or a comma, then adds its value and returns the builder, so calls chain and keys
 * keep the order of the calls. The text so far is the only state: Finish closes it, hands it over
 * and leaves the builder ready for the next object. Nothing checks for a key given twice.
 */
#include "engine/export/kxJsonLine.h"

#include <cmath>
#include <cstdio>

#include "engine/store/kxNames.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

std::string JsonString(std::string_view text) {
  std::string converted;
  if (!IsValidUtf8(text)) {
    // converted owns the bytes that text views from here on, so it must live until the loop has
    // ended.
    converted = NameToUtf8(text);
    text = converted;
  }
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

TkxJsonLine& TkxJsonLine::Real(std::string_view key, double value) {
  Key(key);
  if (!std::isfinite(value)) {
    line_ += "null";
    return *this;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  // The zeros stop at the point, which "%.6f" writes for every finite value: 2.500000 ends as 2.5,
  // and 3.000000 becomes "3." and then 3.
  if (text.back() == '.') text.pop_back();
  // A tiny negative value such as -0.0000001 rounds to -0.000000 and is trimmed to -0.
  line_ += text == "-0" ? "0" : text;
  return *this;
}

void TkxJsonLine::Key(std::string_view key) {
  // An empty line_ means that no key has been written yet.
  line_ += line_.empty() ? '{' : ',';
  line_ += JsonString(key);
  line_ += ':';
}

TkxJsonLine& TkxJsonLine::Text(std::string_view key, std::string_view text) {
  Key(key);
  line_ += JsonString(text);
  return *this;
}

TkxJsonLine& TkxJsonLine::Texts(std::string_view key, const std::vector<std::string>& texts) {
  Key(key);
  line_ += '[';
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) line_ += ',';
    line_ += JsonString(texts[i]);
  }
  line_ += ']';
  return *this;
}

TkxJsonLine& TkxJsonLine::Number(std::string_view key, int64_t value) {
  Key(key);
  line_ += std::to_string(value);
  return *this;
}

TkxJsonLine& TkxJsonLine::Bool(std::string_view key, bool value) {
  Key(key);
  line_ += value ? "true" : "false";
  return *this;
}

TkxJsonLine& TkxJsonLine::TextOrNull(std::string_view key, std::string_view text) {
  if (text.empty()) {
    Key(key);
    line_ += "null";
    return *this;
  }
  return Text(key, text);
}

std::string TkxJsonLine::Finish() {
  // An object without keys still comes out as {}. The clear below is needed because a moved-from
  // string has no guaranteed content, and Key relies on an empty one.
  std::string line = line_.empty() ? std::string("{") : std::move(line_);
  line_.clear();
  return line + "}\n";
}

}  // namespace dorv
