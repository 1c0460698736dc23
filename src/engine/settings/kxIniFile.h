// An INI text file held in memory, read and written by the program itself.
//
// File format (the classic profile layout):
//   [Section]          opens a section; the name is what stands between the brackets,
//                      blanks around it removed
//   Key=Value          a value; blanks and tabs around the key and the value are removed,
//                      then one pair of double quotes enclosing the whole value
//   anything else      comments (';' or '#'), blank lines and lines without '=' are kept
//                      as they stand and otherwise ignored
// Lines end with LF or CR LF; a UTF-8 byte order mark at the start is skipped. Section and
// key names compare without regard to ASCII case. When a section or a key appears twice,
// the first one is read and written. Lines before the first section belong to no section.
//
// Writing keeps every line it does not change, in the file's order: a changed key is
// rewritten in place, a new key goes after the last key line of its section, a new section
// goes at the end. The file is written with the line end of the file it was read from (LF
// for a new file). A value cannot hold a line break: CR and LF in a written value become
// blanks, so a value never adds a line of its own. A value with blanks at either end, or
// one that is itself enclosed in double quotes, is written in double quotes so that it
// reads back as it was.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/store/kxFileSystem.h"
#include "engine/store/kxStringList.h"

namespace dorv {

class TkxIniFile {
 public:
  TkxIniFile() = default;

  // Replaces the contents with the parsed text.
  void SetText(std::string_view text);
  // The whole file as it would be written.
  std::string Text() const;

  // Reads a file. A missing file gives an empty file and returns false; any other
  // failure to read raises EInOutError.
  bool LoadFromFile(const std::string& path);
  // Replaces the file atomically (temporary file beside it, flushed, renamed over it), so a
  // failure leaves the old file as it was. Raises EInOutError with the message
  // "Unable to write to <path>".
  void SaveToFile(const std::string& path, IkxFileSystem& fs = RealFileSystem()) const;

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Section names in file order; key names of a section in file order.
  TStringList Sections() const;
  TStringList Keys(std::string_view section) const;

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // Decimal, or "0x" followed by hexadecimal digits (up to 32 bits), with an optional sign;
  // anything else (or a number that does not fit 32 bits) gives the default.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // True for any integer other than 0; a text that is not an integer gives the default.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

 private:
  struct Line {
    explicit Line(std::string lineText) : text(std::move(lineText)) {}
    Line(std::string k, const std::string& written)
        : text(k + "=" + written), isKey(true), key(k) {}
    std::string text;  // the line as read, without its line end (kept for untouched lines)
    bool isKey = false;
    std::string key;    // trimmed, for key lines
    std::string value;  // trimmed, for key lines
  };
  struct Section {
    std::string name;
    bool hasHeader = true;  // false for the lines before the first section
    std::vector<Line> lines;
  };

  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  const Line* FindKey(std::string_view section, std::string_view key) const;

  std::vector<Section> sections_;
  std::string lineEnd_ = "\n";
};

// Parses a whole integer the way the INI reader does; false when the text is not one.
bool TryParseIniInteger(std::string_view text, int& value);

}  // namespace dorv
