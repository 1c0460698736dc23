/*
 * Holds an INI text as a list of sections, each a list of lines that keep their original text
 * beside the parsed key and value. SetText builds that list, the lookups scan it from the front,
 * and the write methods change single lines in it. Text joins the stored line texts again, so a
 * line nobody changed comes back as it was read. Changes stay in memory until SaveToFile is
 * called, and LoadFromFile replaces whatever was held before.
 */
#include "engine/settings/kxIniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "engine/store/kxErrors.h"
#include "engine/store/kxLineSplitter.h"
#include "engine/store/kxRestrictFalsePositive.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

// Cuts blanks and tabs only. The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool IsBlank(std::string_view s) { return Trim(s).empty(); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each character is replaced by itself, so a CR LF pair becomes two blanks.
std::string OneLine(std::string_view value) {
  std::string s(value);
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// A value in double quotes reads without them, as the profile functions read it; this is
// how a value keeps blanks at its ends.
std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// The counterpart of Unquote. A value already enclosed in quotes gets a second pair, because
// reading strips one. A single quote character alone needs none, since Unquote leaves texts
// shorter than two characters as they are.
std::string QuoteIfNeeded(const std::string& v) {
  bool quote =
      !v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t' ||
                     (v.size() >= 2 && v.front() == '"' && v.back() == '"'));
  return quote ? '"' + v + '"' : v;
}

}  // namespace

// Sets value only on success; on false the caller's variable keeps what it had.
bool TryParseIniInteger(std::string_view text, int& value) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  int64_t result = 0;
  // A bare "0x" is too short for this branch and fails in the decimal loop at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    // Eight digits fill 32 bits. Leading zeros count as digits, so 0x000000001 is refused although
    // its value is 1.
    if (text.size() > 8) return false;
    uint32_t bits = 0;
    for (char c : text) {
      int d = HexDigit(c);
      if (d < 0) return false;
      bits = bits * 16 + uint32_t(d);
    }
    // Hexadecimal gives the 32-bit pattern, so 0xFFFFFFFF is -1.
    result = int32_t(bits);
  } else {
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      result = result * 10 + (c - '0');
      // The limit is one above INT_MAX so that -2147483648 can pass before its sign is applied.
      // Checking after each digit also keeps the 64-bit sum from overflowing on long input.
      if (result > int64_t(INT_MAX) + 1) return false;
    }
  }
  if (negative) result = -result;
  // Refuses what got through above: 2147483648 without a minus, and -0x80000000, whose pattern is
  // already INT_MIN and turns into 2147483648 when negated.
  if (result < INT_MIN || result > INT_MAX) return false;
  value = int(result);
  return true;
}

DORV_RESTRICT_FALSE_POSITIVE_BEGIN
void TkxIniFile::SetText(std::string_view text) {
  sections_.clear();
  lineEnd_ = "\n";
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // The first LF decides the line end for the whole file, so a text with mixed line ends is
  // written back with one kind.
  size_t firstLf = text.find('\n');
  if (firstLf != std::string_view::npos && firstLf > 0 && text[firstLf - 1] == '\r')
    lineEnd_ = "\r\n";

  TkxLineSplitter lines(text);
  std::string_view raw;
  while (lines.Next(raw)) {
    std::string_view trimmed = Trim(raw);
    if (!trimmed.empty() && trimmed[0] == '[') {
      size_t close = trimmed.find(']');
      // Without a closing bracket the line is treated like any other: "[a=b" becomes a key named
      // "[a".
      if (close != std::string_view::npos) {
        Section s;
        s.name = std::string(Trim(trimmed.substr(1, close - 1)));
        s.lines.push_back(Line(std::string(raw)));  // header line, always lines[0]
        sections_.push_back(std::move(s));
        continue;
      }
    }
    // Lines ahead of the first header get a section of their own without a header. FindSection
    // skips it, so these keys are kept in the text but cannot be read or changed.
    if (sections_.empty()) {
      Section s;
      s.hasHeader = false;
      sections_.push_back(std::move(s));
    }
    Line line{std::string(raw)};
    bool comment = !trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '#');
    // The first '=' splits the line, so "a=b=c" gives the key "a" and the value "b=c". A line with
    // nothing but blanks before it is kept as plain text.
    size_t eq = raw.find('=');
    if (!comment && eq != std::string_view::npos && !Trim(raw.substr(0, eq)).empty()) {
      line.isKey = true;
      line.key = std::string(Trim(raw.substr(0, eq)));
      line.value = Unquote(Trim(raw.substr(eq + 1)));
    }
    sections_.back().lines.push_back(std::move(line));
  }
}
DORV_RESTRICT_FALSE_POSITIVE_END

std::string TkxIniFile::Text() const {
  std::string out;
  for (const Section& s : sections_)
    for (const Line& line : s.lines) {
      // The last line gets a line end too, whether or not the text that was read had one.
      out += line.text;
      out += lineEnd_;
    }
  return out;
}

// The contents are replaced only once the file has been read or found missing; after any other
// read error the earlier contents are still there.
bool TkxIniFile::LoadFromFile(const std::string& path) {
  std::string text;
  try {
    text = ReadWholeFile(path);
  } catch (const EInOutError& e) {
    if (e.ErrorCode() != ENOENT) throw;
    SetText("");
    return false;
  }
  SetText(text);
  return true;
}

void TkxIniFile::SaveToFile(const std::string& path, IkxFileSystem& fs) const {
  try {
    // A symbolic link named as the settings file stays a link: the atomic
    // write replaces the file it points to (ReplacedPath).
    WriteFileAtomically(path, Text(), fs);
  } catch (const EInOutError& e) {
    // The error code is passed on; path and message are set anew so that they name the settings
    // file whichever step failed.
    throw EInOutError(e.ErrorCode(), path, "Unable to write to " + path);
  }
}

TkxIniFile::Section* TkxIniFile::FindSection(std::string_view name) {
  for (Section& s : sections_)
    if (s.hasHeader && SameTextAscii(s.name, name)) return &s;
  return nullptr;
}

const TkxIniFile::Section* TkxIniFile::FindSection(std::string_view name) const {
  // The other overload only searches, so casting const away changes nothing here, and the result
  // is const again.
  return const_cast<TkxIniFile*>(this)->FindSection(name);
}

// Looks only in the first section of that name. The pointer leads into the section's lines and
// must not be kept across a change of the contents.
const TkxIniFile::Line* TkxIniFile::FindKey(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return nullptr;
  for (const Line& line : s->lines)
    if (line.isKey && SameTextAscii(line.key, key)) return &line;
  return nullptr;
}

bool TkxIniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

bool TkxIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindKey(section, key) != nullptr;
}

TStringList TkxIniFile::Sections() const {
  TStringList names;
  for (const Section& s : sections_)
    if (s.hasHeader) names.push_back(s.name);
  return names;
}

// A key that appears twice is listed twice, although reading it gives the first value both times;
// callers that need unique names must filter.
TStringList TkxIniFile::Keys(std::string_view section) const {
  TStringList names;
  if (const Section* s = FindSection(section))
    for (const Line& line : s->lines)
      if (line.isKey) names.push_back(line.key);
  return names;
}

std::string TkxIniFile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
  const Line* line = FindKey(section, key);
  return line ? line->value : std::string(defaultValue);
}

int TkxIniFile::ReadInteger(std::string_view section, std::string_view key,
                            int defaultValue) const {
  const Line* line = FindKey(section, key);
  int value;
  if (line == nullptr || !TryParseIniInteger(line->value, value)) return defaultValue;
  return value;
}

bool TkxIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  // Words such as "true" or "yes" are not integers and therefore give the default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TkxIniFile::WriteString(std::string_view section, std::string_view key,
                             std::string_view value) {
  const std::string v = OneLine(value);  // what reading gives back
  const std::string written = QuoteIfNeeded(v);
  Line line{std::string(key), written};
  // The constructor leaves value empty. It gets the text without the added quotes, so reading
  // before a save gives the same as reading after a reload.
  line.value = v;
  Section* s = FindSection(section);
  if (s == nullptr) {
    Section added;
    added.name = std::string(section);
    added.lines.push_back(Line("[" + added.name + "]"));
    added.lines.push_back(std::move(line));
    sections_.push_back(std::move(added));
    return;
  }
  for (Line& existing : s->lines)
    if (existing.isKey && SameTextAscii(existing.key, key)) {
      // The key keeps the spelling it has in the file.
      existing.value = v;
      // The line is built anew, so blanks around the '=' are lost: "Depth = 1" becomes "Depth=2".
      existing.text = existing.key + "=" + written;
      return;
    }
  // After the last non-blank line, so blank lines that separate sections stay between them.
  size_t at = s->lines.size();
  while (at > 1 && IsBlank(s->lines[at - 1].text)) --at;
  // The position never falls below 1, which keeps the header at lines[0]. With a header, one key
  // and two blank lines it goes from 4 to 2, right behind the key.
  s->lines.insert(s->lines.begin() + at, std::move(line));
}

void TkxIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TkxIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// Removes the first match only; if the key appears again further down, that line is the one read
// from then on.
void TkxIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (s == nullptr) return;
  for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
    if (it->isKey && SameTextAscii(it->key, key)) {
      s->lines.erase(it);
      return;
    }
}

// A later section of the same name, if there is one, takes the place of the erased one in lookups.
void TkxIniFile::EraseSection(std::string_view section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (it->hasHeader && SameTextAscii(it->name, section)) {
      sections_.erase(it);
      return;
    }
}

}  // namespace dorv
