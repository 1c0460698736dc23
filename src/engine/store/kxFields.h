// Field, number and display helpers shared by every catalog reader and writer.
//
// Texts are byte strings as they stand in the catalog files (UTF-8 on Linux,
// the 8-bit code page of catalogs made elsewhere). Only the ASCII letters a-z
// are ever folded for case; everything else compares byte for byte.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace dorv {

using TStringList = std::vector<std::string>;

// ---- Fields ---------------------------------------------------------------

// The characters before the first separator; the whole text when there is none.
std::string FirstField(std::string_view text, char separator);
// The characters after the last separator; a separator that is the very last
// character of the text is ignored first.
std::string LastField(std::string_view text, char separator);
// Field n (1 = first). With n < 1, or fewer than n-1 separators, the first field.
std::string NthField(int n, std::string_view text, char separator);
// Separators plus one, less one when the text ends with a separator.
int FieldCount(std::string_view text, char separator);
int CountChar(std::string_view text, char c);
std::string SemicolonsToCommas(std::string_view text);
// Strips leading and trailing blanks (character 32 only).
std::string TrimSpaces(std::string_view text);

// ---- Case and order -------------------------------------------------------

std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);
bool IsValidUtf8(std::string_view text);
// The program's one case-insensitive order, used for sorting entry lines,
// tree paths, catalogs and sub-types: bytes compared with the ASCII letters
// folded to lower case (so '_' and digits sort before letters, as users of
// file managers expect), ties broken by the raw bytes so that the order is
// total and two names that differ only in case are both kept.
// Returns <0, 0 or >0.
int CompareText(std::string_view a, std::string_view b);
// Equal ignoring ASCII case in the sense of CompareText's first stage.
int CompareTextIgnoringCase(std::string_view a, std::string_view b);
struct TextLess {
  bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

// ---- Packed numbers -------------------------------------------------------
//
// Sizes, DOS times and offsets in contents and tree files are stored packed:
// up to three decimal digits per byte, with eight byte values that would break
// a line (';', CR, LF, 26, 0x1E, 0xAF, 'D', NUL) escaped to other bytes.

std::string PackDigits(std::string_view digits);
std::string UnpackDigits(std::string_view packed);
std::string PackNumber(int64_t value);  // PackDigits of the decimal form
// The unpacked value; 0 when the text is empty or not a number.
int64_t UnpackNumber(std::string_view packed);
// "<DIR>" for a size field "D", else its unpacked digits.
std::string SizeOrDirText(std::string_view sizeField);
// First six unpacked digits taken two by two, joined by '/'.
std::string PackedShortDate(std::string_view packed);

// ---- Dates ----------------------------------------------------------------

// A broken-down local date and time.
struct TDateParts {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// DOS date-time: date in the high 16 bits, time in the low 16, local time,
// two-second resolution. A time outside the range DOS holds is clamped to
// its nearest end: before 1980 to 1 January 1980 00:00:00, after 2107 to
// 31 December 2107 23:59:58 (files on disk and entries of archives alike).
uint32_t DosDateTimeFromParts(const TDateParts& parts);
TDateParts PartsFromDosDateTime(uint32_t dos);
// st_mtime (seconds since the epoch) to a DOS date-time in local time.
uint32_t DosDateTimeFromUnix(time_t t);
// Delphi-style date value: days since 30 December 1899, time as fraction.
double DateTimeFromParts(const TDateParts& parts);
TDateParts PartsFromDateTime(double value);
bool IsValidDate(const TDateParts& parts);
// Formats with d dd m mm yy yyyy h hh n nn s ss tokens ("mm" right after an
// hour token means minutes); other characters are copied, text in "..." or
// '...' is copied verbatim.
std::string FormatDateTime(std::string_view format, const TDateParts& parts);
// The decimal text of a DOS date-time value, formatted. An empty or
// non-numeric text gives an empty result.
std::string FileDateText(std::string_view format, std::string_view dosDecimal);

// ---- Display text ---------------------------------------------------------

// '.' before every group of three digits from the right, whatever the locale.
std::string GroupThousands(std::string_view digits);
// Display of a byte count with KB/MB/GB/TB (powers of 1024, one decimal).
// decimalSeparator is the user's locale separator; '\0' means the C library's
// current LC_NUMERIC one.
std::string FormatByteSize(int64_t bytes, char decimalSeparator = '\0');
// Blank-separated words; a phrase in double quotes is one word.
TStringList SplitWords(std::string_view text);
bool ContainsAllWords(std::string_view text, const TStringList& words);

// ---- Files ----------------------------------------------------------------

// Size of a file as a signed 32-bit value; 0 when it does not exist. An
// existing file that cannot be opened raises EInOutError.
int32_t FileSizeInBytes(const std::string& path);
// Size of a file as 64-bit; 0 when it does not exist.
int64_t FileSize64(const std::string& path);
bool CanOpenFile(const std::string& path);
// Catalog files made elsewhere may be named "X.DAT" or "X.Cat": the path
// itself when it exists, else the path with its last component replaced by the
// first entry of its folder (in CompareText order) equal to it ignoring ASCII
// case, else the path unchanged. A folder that has not changed for a few
// seconds is listed again only when it changes (its modification time
// moves), so looking up the files of many catalogs of one folder lists it
// once.
std::string ExistingFileIgnoringCase(const std::string& path);
// How many times ExistingFileIgnoringCase listed a folder in this process.
uint64_t FolderListingsRead();
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Removes the extension of the last path component ('/' or '\' separated).
std::string RemoveFileExt(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);  // ".ext" or ""
std::string ExtractFileName(std::string_view path);     // after the last '/' or '\'
// Names (without folder) of the plain, non-hidden files of a folder matching a
// mask with '*' and '?' (compared ignoring ASCII case), sorted by CompareText.
TStringList ListFiles(const std::string& folder, std::string_view mask);
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace dorv
