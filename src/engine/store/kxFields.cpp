#include "engine/store/kxFields.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "engine/store/kxErrors.h"

namespace dorv {

// ---- Fields ---------------------------------------------------------------

std::string FirstField(std::string_view text, char separator) {
  return std::string(text.substr(0, text.find(separator)));
}

std::string LastField(std::string_view text, char separator) {
  if (!text.empty() && text.back() == separator) text.remove_suffix(1);
  size_t p = text.rfind(separator);
  return std::string(p == std::string_view::npos ? text : text.substr(p + 1));
}

std::string NthField(int n, std::string_view text, char separator) {
  if (n <= 1) return FirstField(text, separator);
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    size_t p = text.find(separator, start);
    if (p == std::string_view::npos) return FirstField(text, separator);
    start = p + 1;
  }
  return FirstField(text.substr(start), separator);
}

int FieldCount(std::string_view text, char separator) {
  int count = CountChar(text, separator) + 1;
  if (!text.empty() && text.back() == separator) --count;
  return count;
}

int CountChar(std::string_view text, char c) {
  return static_cast<int>(std::count(text.begin(), text.end(), c));
}

std::string SemicolonsToCommas(std::string_view text) {
  std::string s(text);
  std::replace(s.begin(), s.end(), ';', ',');
  return s;
}

std::string TrimSpaces(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = text.find_last_not_of(' ');
  return std::string(text.substr(b, e - b + 1));
}

// ---- Case and order -------------------------------------------------------

namespace {
inline unsigned char FoldLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
inline char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
}  // namespace

std::string UpperCaseAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = FoldUpper(c);
  return s;
}

std::string LowerCaseAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(FoldLower(static_cast<unsigned char>(c)));
  return s;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareTextIgnoringCase(a, b) == 0;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

int CompareTextIgnoringCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = FoldLower(static_cast<unsigned char>(a[i]));
    unsigned char y = FoldLower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

int CompareText(std::string_view a, std::string_view b) {
  int r = CompareTextIgnoringCase(a, b);
  if (r != 0) return r;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// ---- Packed numbers -------------------------------------------------------

namespace {

// Byte stored for a number 0..255 (the escape pairs).
inline unsigned char EscapeByte(int v) {
  switch (v) {
    case 59:
      return 159;
    case 26:
      return 126;
    case 30:
      return 130;
    case 175:
      return 176;
    case 68:
      return 168;
    case 10:
      return 110;
    case 13:
      return 113;
    case 0:
      return 100;
    default:
      return static_cast<unsigned char>(v);
  }
}

inline int UnescapeByte(unsigned char b) {
  switch (b) {
    case 159:
      return 59;
    case 126:
      return 26;
    case 130:
      return 30;
    case 176:
      return 175;
    case 168:
      return 68;
    case 110:
      return 10;
    case 113:
      return 13;
    case 100:
      return 0;
    default:
      return b;
  }
}

inline bool IsAvoidedThreeDigitValue(int v) {
  return v == 100 || v == 110 || v == 113 || v == 126 || v == 130 || v == 159 || v == 168 ||
         v == 176;
}

}  // namespace

std::string PackDigits(std::string_view digits) {
  std::string out;
  out.reserve(digits.size());
  size_t p = 0;
  const size_t n = digits.size();
  while (p < n) {
    int d = digits[p] - '0';
    size_t left = n - p;
    if (d <= 2 && left >= 3) {
      int v = d * 100 + (digits[p + 1] - '0') * 10 + (digits[p + 2] - '0');
      if (v <= 255 && !IsAvoidedThreeDigitValue(v)) {
        if (v < 10) out.push_back('d');
        if (v < 100) out.push_back('d');
        out.push_back(static_cast<char>(EscapeByte(v)));
        p += 3;
      } else {
        out.push_back(static_cast<char>(EscapeByte(d * 10 + (digits[p + 1] - '0'))));
        p += 2;
      }
    } else if (d >= 3 && left >= 2) {
      out.push_back(static_cast<char>(EscapeByte(d * 10 + (digits[p + 1] - '0'))));
      p += 2;
    } else {
      out.push_back(static_cast<char>(EscapeByte(d)));
      p += 1;
    }
  }
  return out;
}

std::string UnpackDigits(std::string_view packed) {
  std::string out;
  out.reserve(packed.size() * 3);
  char buf[4];
  for (unsigned char b : packed) {
    int v = UnescapeByte(b);
    int len = std::snprintf(buf, sizeof buf, "%d", v);
    out.append(buf, static_cast<size_t>(len));
  }
  return out;
}

std::string PackNumber(int64_t value) {
  if (value < 0) value = 0;
  return PackDigits(std::to_string(value));
}

int64_t UnpackNumber(std::string_view packed) {
  // Same digits as UnpackDigits, accumulated without building the text.
  // A number too long for 64 bits saturates instead of overflowing.
  uint64_t value = 0;
  bool any = false;
  for (unsigned char b : packed) {
    int v = UnescapeByte(b);
    uint64_t scale = v >= 100 ? 1000 : (v >= 10 ? 100 : 10);
    if (value > (uint64_t(INT64_MAX) - uint64_t(v)) / scale) return INT64_MAX;
    value = value * scale + uint64_t(v);
    any = true;
  }
  return any ? static_cast<int64_t>(value) : 0;
}

std::string SizeOrDirText(std::string_view sizeField) {
  if (sizeField == "D") return "<DIR>";
  return UnpackDigits(sizeField);
}

std::string PackedShortDate(std::string_view packed) {
  std::string d = UnpackDigits(packed).substr(0, 6);
  std::string out;
  for (size_t i = 0; i < d.size(); i += 2) {
    if (!out.empty()) out.push_back('/');
    out += d.substr(i, 2);
  }
  return out;
}

// ---- Dates ----------------------------------------------------------------

bool IsValidDate(const TDateParts& p) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12) return false;
  bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
  int days = kDays[p.month - 1] + (p.month == 2 && leap ? 1 : 0);
  return p.day >= 1 && p.day <= days && p.hour >= 0 && p.hour < 24 && p.minute >= 0 &&
         p.minute < 60 && p.second >= 0 && p.second < 60;
}

uint32_t DosDateTimeFromParts(const TDateParts& p) {
  // Outside the DOS range the nearest instant it holds: never a month and
  // day of one year under another.
  if (p.year < 1980) return DosDateTimeFromParts(TDateParts{1980, 1, 1, 0, 0, 0});
  if (p.year > 2107) return DosDateTimeFromParts(TDateParts{2107, 12, 31, 23, 59, 58});
  uint32_t date = uint32_t(p.year - 1980) << 9 | uint32_t(p.month) << 5 | uint32_t(p.day);
  uint32_t time = uint32_t(p.hour) << 11 | uint32_t(p.minute) << 5 | uint32_t(p.second / 2);
  return date << 16 | time;
}

TDateParts PartsFromDosDateTime(uint32_t dos) {
  TDateParts p;
  uint32_t date = dos >> 16, time = dos & 0xFFFF;
  p.year = int((date >> 9) & 0x7F) + 1980;
  p.month = int((date >> 5) & 0x0F);
  p.day = int(date & 0x1F);
  p.hour = int((time >> 11) & 0x1F);
  p.minute = int((time >> 5) & 0x3F);
  p.second = int(time & 0x1F) * 2;
  return p;
}

uint32_t DosDateTimeFromUnix(time_t t) {
  struct tm tmv {};
  if (localtime_r(&t, &tmv) == nullptr) return DosDateTimeFromParts(TDateParts{});
  TDateParts p{tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday,
               tmv.tm_hour,        tmv.tm_min,     std::min(tmv.tm_sec, 59)};
  return DosDateTimeFromParts(p);
}

namespace {
// Days from 1 January of year 1 (proleptic Gregorian) to the given date.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}
const int64_t kDelphiEpochDays = DaysFromCivil(1899, 12, 30);
}  // namespace

double DateTimeFromParts(const TDateParts& p) {
  double days = double(DaysFromCivil(p.year, p.month, p.day) - kDelphiEpochDays);
  double fraction = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
  return days + fraction;
}

TDateParts PartsFromDateTime(double value) {
  TDateParts p;
  double whole = std::floor(value);
  // Round to the second so that 0.99999 of a second does not show as :59.
  int64_t secs = std::llround((value - whole) * 86400.0);
  int64_t days = int64_t(whole);
  if (secs >= 86400) {
    secs -= 86400;
    ++days;
  }
  CivilFromDays(days + kDelphiEpochDays, p.year, p.month, p.day);
  p.hour = int(secs / 3600);
  p.minute = int(secs / 60 % 60);
  p.second = int(secs % 60);
  return p;
}

std::string FormatDateTime(std::string_view format, const TDateParts& p) {
  std::string out;
  bool lastWasHour = false;
  auto two = [](int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return std::string(b);
  };
  size_t i = 0;
  while (i < format.size()) {
    char c = FoldUpper(format[i]);
    size_t run = 1;
    while (i + run < format.size() && FoldUpper(format[i + run]) == c) ++run;
    if (format[i] == '"' || format[i] == '\'') {
      size_t end = format.find(format[i], i + 1);
      if (end == std::string_view::npos) end = format.size();
      out.append(format.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    switch (c) {
      case 'D':
        out += run >= 2 ? two(p.day) : std::to_string(p.day);
        lastWasHour = false;
        break;
      case 'M':
        if (lastWasHour) {
          out += run >= 2 ? two(p.minute) : std::to_string(p.minute);
        } else {
          out += run >= 2 ? two(p.month) : std::to_string(p.month);
        }
        lastWasHour = false;
        break;
      case 'Y':
        out += run >= 4 ? std::to_string(p.year) : two(p.year % 100);
        lastWasHour = false;
        break;
      case 'H':
        out += run >= 2 ? two(p.hour) : std::to_string(p.hour);
        lastWasHour = true;
        break;
      case 'N':
        out += run >= 2 ? two(p.minute) : std::to_string(p.minute);
        lastWasHour = false;
        break;
      case 'S':
        out += run >= 2 ? two(p.second) : std::to_string(p.second);
        lastWasHour = false;
        break;
      default:
        out.append(format.substr(i, run));
        break;
    }
    i += run;
  }
  return out;
}

std::string FileDateText(std::string_view format, std::string_view dosDecimal) {
  if (dosDecimal.empty()) return {};
  uint64_t v = 0;
  for (char c : dosDecimal) {
    if (c < '0' || c > '9') return {};
    v = v * 10 + uint64_t(c - '0');
    if (v > 0xFFFFFFFFull) return {};
  }
  return FormatDateTime(format, PartsFromDosDateTime(uint32_t(v)));
}

// ---- Display text ---------------------------------------------------------

std::string GroupThousands(std::string_view digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out.push_back('.');
    out.push_back(digits[i]);
  }
  return out;
}

std::string FormatByteSize(int64_t bytes, char decimalSeparator) {
  static const struct {
    double limit;
    const char* unit;
  } kUnits[] = {
      {1099511627776.0, " TB"}, {1073741824.0, " GB"}, {1048576.0, " MB"}, {1024.0, " KB"}};
  for (const auto& u : kUnits) {
    if (double(bytes) > u.limit) {
      // "###.#": one decimal at most, none when it rounds to .0.
      double tenths = std::round(double(bytes) / u.limit * 10.0);
      int64_t whole = int64_t(tenths) / 10, frac = int64_t(tenths) % 10;
      std::string s = std::to_string(whole);
      if (frac != 0) {
        char sep = decimalSeparator;
        if (sep == '\0') {
          const char* dp = std::localeconv()->decimal_point;
          sep = (dp && *dp) ? *dp : '.';
        }
        s.push_back(sep);
        s += std::to_string(frac);
      }
      return s + u.unit;
    }
  }
  return GroupThousands(std::to_string(bytes));
}

TStringList SplitWords(std::string_view text) {
  TStringList words;
  std::string s = TrimSpaces(text);
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    std::string word;
    if (s[i] == '"') {
      // A quoted phrase; "" inside it stands for one quote.
      ++i;
      while (i < s.size()) {
        if (s[i] == '"') {
          if (i + 1 < s.size() && s[i + 1] == '"') {
            word.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        word.push_back(s[i++]);
      }
      // Text glued to the closing quote belongs to the same word.
      while (i < s.size() && s[i] != ' ') word.push_back(s[i++]);
    } else {
      while (i < s.size() && s[i] != ' ') word.push_back(s[i++]);
    }
    words.push_back(word);
  }
  return words;
}

bool ContainsAllWords(std::string_view text, const TStringList& words) {
  if (text.empty() || words.empty()) return false;
  std::string upper = UpperCaseAscii(text);
  for (const auto& w : words) {
    if (upper.find(UpperCaseAscii(w)) == std::string::npos) return false;
  }
  return true;
}

// ---- Files ----------------------------------------------------------------

int32_t FileSizeInBytes(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseLastOSError(path);
  ::close(fd);
  return static_cast<int32_t>(st.st_size);
}

int64_t FileSize64(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_size;
}

bool CanOpenFile(const std::string& path) {
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

namespace {

// The names of a folder as last listed, with what tells whether it changed
// since: any entry added, removed or renamed moves its modification time.
struct TFolderListing {
  dev_t Device = 0;
  ino_t Inode = 0;
  struct timespec Modified {};
  std::vector<std::string> Names;
};

std::mutex folderListingsMutex;
std::map<std::string, TFolderListing> folderListings;
std::atomic<uint64_t> folderListingsRead{0};
// A few folders are looked into at a time (the catalogs' folders of one
// search); more are let go rather than kept for the whole run.
constexpr size_t kFolderListingsKept = 32;
constexpr time_t kSettledSeconds = 3;

// The names in folder, listed again only when it changed; false when it
// cannot be read.
bool FolderNames(const std::string& folder, std::vector<std::string>& names) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  {
    std::lock_guard<std::mutex> lock(folderListingsMutex);
    auto it = folderListings.find(folder);
    if (it != folderListings.end() && it->second.Device == st.st_dev &&
        it->second.Inode == st.st_ino && it->second.Modified.tv_sec == st.st_mtim.tv_sec &&
        it->second.Modified.tv_nsec == st.st_mtim.tv_nsec) {
      names = it->second.Names;
      return true;
    }
  }
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  ++folderListingsRead;
  TFolderListing listing{st.st_dev, st.st_ino, st.st_mtim, {}};
  while (struct dirent* e = ::readdir(dir)) listing.Names.emplace_back(e->d_name);
  ::closedir(dir);
  names = listing.Names;
  // A folder changed moments ago may change again within its time stamp's
  // resolution (two seconds on FAT) without the stamp moving: such a
  // listing is not kept.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec - st.st_mtim.tv_sec < kSettledSeconds) return true;
  std::lock_guard<std::mutex> lock(folderListingsMutex);
  if (folderListings.size() >= kFolderListingsKept) folderListings.clear();
  folderListings[folder] = std::move(listing);
  return true;
}

}  // namespace

uint64_t FolderListingsRead() { return folderListingsRead; }

std::string ExistingFileIgnoringCase(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
  size_t slash = path.rfind('/');
  std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<std::string> names;
  if (!FolderNames(folder, names)) return path;
  std::string best;
  for (const std::string& entry : names) {
    if (SameTextAscii(entry, name) && (best.empty() || CompareText(entry, best) < 0)) {
      best = entry;
    }
  }
  if (best.empty()) return path;
  return slash == std::string::npos ? best : path.substr(0, slash + 1) + best;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }
}  // namespace

std::string RemoveFileExt(std::string_view fileName) {
  size_t sep = LastSeparator(fileName);
  size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) {
    return std::string(fileName);
  }
  return std::string(fileName.substr(0, dot));
}

std::string ExtractFileExt(std::string_view fileName) {
  size_t sep = LastSeparator(fileName);
  size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
  return std::string(fileName.substr(dot));
}

std::string ExtractFileName(std::string_view path) {
  size_t sep = LastSeparator(path);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Iterative '*' / '?' matcher with one backtrack point.
  size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || FoldLower(static_cast<unsigned char>(mask[m])) ==
                                                  FoldLower(static_cast<unsigned char>(name[n])))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

TStringList ListFiles(const std::string& folder, std::string_view mask) {
  TStringList names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden, "." and ".."
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    if (MatchesMask(name, mask)) names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), TextLess());
  return names;
}

}  // namespace dorv
