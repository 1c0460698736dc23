// Language files ("*.lng" in the Languages folder of the install directory).
//
// Format: UTF-8 text in the INI layout of kxIniFile.h (LF or CR LF, a byte order mark is
// allowed, section and key names compare ignoring ASCII case):
//
//   [Language]
//   ID=1046                      the 16-bit language identifier (decimal or 0x-hex), 1..65535
//   Name=Português (Brasil)      the name shown in the language dialog; the file's name
//                                without extension when missing
//   [Constants]
//   SNoMatchFound=Nenhum resultado encontrado.
//   [TFormMain]                  one section per window class
//   acAddMedia.Caption=&Adicionar Mídia...
//
// Texts are single lines; blanks around a text are removed. Two escapes let a text hold
// what a line cannot:
//   \n   a line break; it reads as CR LF, the line break of the built-in message texts
//   \\   one backslash
// Any other backslash is an ordinary character, so "Catalogs\Music" needs no escaping.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/settings/kxMessages.h"
#include "engine/store/kxStringList.h"

namespace dorv {

struct TkxLanguageSection {
  std::string Name;       // the window class, e.g. "TFormMain"
  TkxNamedTexts Entries;  // ("objectName.property", text), in file order, each key once
  // The text of a key (ignoring ASCII case), or nullptr.
  const std::string* Find(std::string_view key) const;
};

struct TkxLanguageFile {
  std::string FileName;  // full path
  int ID = 0;
  std::string Name;
  TkxNamedTexts Constants;                   // [Constants], in file order, each name once
  std::vector<TkxLanguageSection> Sections;  // every other section but [Language]
  const TkxLanguageSection* FindSection(std::string_view name) const;
};

// Parses the text of a language file; fileName is used for the default name and in
// messages. Raises EkxError "Language file <name>: ..." when the text is not UTF-8 or its
// [Language] section has no valid ID.
TkxLanguageFile ParseLanguageFile(std::string_view text, const std::string& fileName);
// Reads and parses a file; EInOutError when it cannot be read, EkxError as above.
TkxLanguageFile ReadLanguageFile(const std::string& path);

// Decodes the escapes of a text (see above); EscapeLanguageText is its inverse for texts
// whose line breaks are CR LF or LF.
std::string UnescapeLanguageText(std::string_view text);
std::string EscapeLanguageText(std::string_view text);

struct TkxLanguageInfo {
  std::string FileName;  // full path
  int ID = 0;
  std::string Name;
};
struct TkxLanguageScan {
  std::vector<TkxLanguageInfo> Languages;  // in file-name order (CompareText)
  TStringList Errors;                      // one line per file that was left out, and why
};
// Lists the "*.lng" files of a folder (not its subfolders) with their IDs and names. A file
// that cannot be read or parsed, or whose ID an earlier file already has, is left out and
// named in Errors. A missing folder gives an empty list.
TkxLanguageScan ScanLanguageFiles(const std::string& folder);

}  // namespace dorv
