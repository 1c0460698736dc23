// How the names stored in catalogs are read, compared, shown and checked.
//
// One rule everywhere: a stored name that is valid UTF-8 is UTF-8 (catalogs
// made on Linux), otherwise it is Windows-1252 (catalogs made on Windows).
// Matching, printing and opening files all decode names this way, so a name
// typed in UTF-8 finds, shows and opens an 8-bit name alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dorv {

// True when every byte is below 0x80.
bool IsAsciiText(std::string_view text);

// The stored name as UTF-8: itself when valid UTF-8, else decoded from
// Windows-1252 (the five bytes that code page leaves undefined become the
// control characters of the same number, as Windows decodes them).
std::string NameToUtf8(std::string_view stored);

// The comparison key of a name: decoded by the rule above, every letter of
// the Latin, Greek and Cyrillic alphabets in upper case, 'ß' as "SS".
// Without keepAccents the accents are dropped too ("Café" and "cafe" give
// "CAFE"; combining marks of decomposed names go as well); with them, a
// decomposed name ("e" and U+0301) gives the key of its composed form (NFC),
// so names match and are duplicates whichever form their writer chose, while
// the stored bytes stay as they are. An ASCII name's key
// is its ASCII upper case, and only non-ASCII names can give non-ASCII keys.
std::string FoldName(std::string_view stored, bool keepAccents);

// Appends FoldName's key to out, which keeps its capacity between calls.
void FoldNameInto(std::string_view stored, bool keepAccents, std::string& out);

// Natural order of two names: folded keys compared without accents, runs of
// digits by their value ("IMG 2" before "IMG 10"), a name before the longer
// names it begins ("apt" before "apt-transport-https"); ties broken by the
// accents, then by the stored bytes, so the order is total. <0, 0 or >0.
int CompareNamesNatural(std::string_view a, std::string_view b);

// Characters of a UTF-8 text as a terminal shows them: combining marks take
// no column.
size_t DisplayWidth(std::string_view utf8);

// The spellings under which a stored name (or relative path) may be found on
// a mounted volume: the stored bytes first, then their UTF-8 decoding when
// that differs (Linux mounts volumes written on Windows with UTF-8 names).
std::vector<std::string> NameSpellings(std::string_view stored);

// The stored name a user means by a typed one (typed in UTF-8): the first
// spelled exactly so, else the first whose UTF-8 form is the typed text, else
// with ignoreCase the first equal to it with every letter's case ignored
// (accents count). Entries whose skip flag is set are passed over. -1 when
// none.
int FindTypedName(const std::vector<std::string>& stored, std::string_view typed, bool ignoreCase,
                  const std::vector<bool>& skip = {});

// A name as a field of a result line: ';' would end the field, so it reads
// ',' (as it does in entry names); SameFieldName tells whether a stored name
// is the one a field shows.
std::string NameAsField(std::string_view name);
bool SameFieldName(std::string_view stored, std::string_view field);

// ---- Names that become fields ------------------------------------------------

// Why a media, catalog or catalog-folder name cannot be used: the name is a
// field of result lines (';'), of catalog paths ('\'), of search paths (':'),
// and is trimmed when read (outer blanks), so such names would be confused.
enum class TkxNameFault {
  None,
  Empty,
  OuterBlanks,
  ControlCharacter,
  Separator,  // ';', '\' or ':'
  DotName,    // "." or ".."
};

TkxNameFault CheckFieldName(std::string_view name);
// The English message for a fault, naming what is named ("media", "catalog",
// "catalog folder"); empty for None.
std::string NameFaultMessage(TkxNameFault fault, std::string_view what, std::string_view name);

}  // namespace dorv
