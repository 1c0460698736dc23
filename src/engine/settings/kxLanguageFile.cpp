/*
 * Turns language files into named texts by way of TkxIniFile, and lists the usable ones in a
 * folder. ReadLanguageFile passes the bytes to ParseLanguageFile, which checks the encoding first,
 * then the [Language] section and its ID, and only then collects the texts, decoding their
 * escapes. ScanLanguageFiles does this for each file and records an EkxError as a line of its
 * report, so one bad file does not end the scan.
 */
#include "engine/settings/kxLanguageFile.h"

#include "engine/settings/kxIniFile.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxFileQueries.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

constexpr const char* kLanguage = "Language";
constexpr const char* kConstants = "Constants";

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF, and no NUL
// (a NUL byte means a binary file or UTF-16, which this reader does not take).
bool IsUtf8Text(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      n = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are touched.
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Indexed by the sequence length. The bytes C0 80 decode to 0, below the 0x80 that two bytes
    // must at least reach, so they are refused as overlong.
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// Keys repeats a key that appears twice, while ReadString returns its first value each time, so
// later repeats are skipped here.
TkxNamedTexts SectionTexts(const TkxIniFile& ini, const std::string& section) {
  TkxNamedTexts texts;
  for (const std::string& key : ini.Keys(section)) {
    bool seen = false;
    for (const auto& entry : texts) seen = seen || SameTextAscii(entry.first, key);
    if (!seen) texts.emplace_back(key, UnescapeLanguageText(ini.ReadString(section, key, "")));
  }
  return texts;
}

std::string BaseName(const std::string& path) { return RemoveFileExt(ExtractFileName(path)); }

}  // namespace

// The pointer leads into Entries and is good only while they stay unchanged.
const std::string* TkxLanguageSection::Find(std::string_view key) const {
  for (const auto& entry : Entries)
    if (SameTextAscii(entry.first, key)) return &entry.second;
  return nullptr;
}

const TkxLanguageSection* TkxLanguageFile::FindSection(std::string_view name) const {
  for (const TkxLanguageSection& s : Sections)
    if (SameTextAscii(s.Name, name)) return &s;
  return nullptr;
}

std::string UnescapeLanguageText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both characters of an escape are consumed together, so two backslashes followed by an n give
    // one backslash and an n, not a line break. A backslash at the very end stays as it is.
    if (text[i] == '\\' && i + 1 < text.size()) {
      if (text[i + 1] == 'n') {
        out += "\r\n";
        ++i;
        continue;
      }
      if (text[i + 1] == '\\') {
        out += '\\';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string EscapeLanguageText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Dropping the CR makes CR LF a single escape; a CR with no LF behind it is copied unchanged.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the LF follows
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      // Only a backslash that would read as an escape needs doubling, but doubling every
      // one keeps the rule simple for whoever edits the file next.
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

TkxLanguageFile ParseLanguageFile(std::string_view text, const std::string& fileName) {
  const std::string where = "Language file " + fileName + ": ";
  std::string_view body = text;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  if (!IsUtf8Text(body)) throw EkxError(where + "not UTF-8 text");

  TkxIniFile ini;
  // The text goes in with its byte order mark, which SetText skips itself; body served the
  // encoding check only.
  ini.SetText(text);
  TkxLanguageFile lang;
  lang.FileName = fileName;
  if (!ini.SectionExists(kLanguage)) throw EkxError(where + "no [Language] section");
  int id = 0;
  // A missing ID reads as an empty text, which is no integer, so it ends in the same error as a
  // malformed one. Hexadecimal works too: 0x416 is 1046.
  if (!TryParseIniInteger(ini.ReadString(kLanguage, "ID", ""), id) || id < 1 || id > 0xFFFF)
    throw EkxError(where + "no valid language ID (1 to 65535) in [Language]");
  lang.ID = id;
  lang.Name = UnescapeLanguageText(ini.ReadString(kLanguage, "Name", ""));
  // This also covers a Name that is present but empty.
  if (lang.Name.empty()) lang.Name = BaseName(fileName);
  lang.Constants = SectionTexts(ini, kConstants);

  for (const std::string& section : ini.Sections()) {
    if (SameTextAscii(section, kLanguage) || SameTextAscii(section, kConstants)) continue;
    bool seen = false;
    for (const auto& s : lang.Sections) seen = seen || SameTextAscii(s.Name, section);
    // A repeated section name is skipped with its keys, since SectionTexts would only read the
    // first section of that name again.
    if (!seen) lang.Sections.push_back(TkxLanguageSection{section, SectionTexts(ini, section)});
  }
  return lang;
}

TkxLanguageFile ReadLanguageFile(const std::string& path) {
  return ParseLanguageFile(ReadWholeFile(path), path);
}

TkxLanguageScan ScanLanguageFiles(const std::string& folder) {
  TkxLanguageScan scan;
  for (const std::string& name : ListFiles(folder, "*.lng")) {
    const std::string path = folder + "/" + name;
    try {
      TkxLanguageFile lang = ReadLanguageFile(path);
      // The first file with an ID keeps it, so the order ListFiles returns decides which of two
      // files is listed.
      bool duplicate = false;
      for (const TkxLanguageInfo& known : scan.Languages)
        if (known.ID == lang.ID) {
          scan.Errors.push_back("Language file " + path + ": language ID " +
                                std::to_string(lang.ID) + " already given by " + known.FileName);
          duplicate = true;
          break;
        }
      if (!duplicate) scan.Languages.push_back({path, lang.ID, lang.Name});
    } catch (const EkxError& e) {
      scan.Errors.push_back(e.what());
    }
  }
  return scan;
}

}  // namespace dorv
