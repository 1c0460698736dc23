#include "cli/CliSearchOutput.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/export/kxResultExport.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxDateText.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxPackedNumbers.h"

namespace dorv::cli {

namespace {

// Large enough that a write is rarely short of a page, small enough to stay in the cache.
constexpr size_t kFlushAt = 256 << 10;

// A short text built without the heap.
struct TCell {
  char data[48];
  size_t size = 0;
  std::string_view View() const { return {data, size}; }
};

// "yyyy-mm-dd hh:mm" of a packed DOS date-time, the one form of dates on the command line.
void DateCell(std::string_view packed, TCell& cell) {
  char text[16];
  DosMinuteText(UnpackNumber(packed), text);
  std::memcpy(cell.data, text, sizeof text);
  cell.size = sizeof text;
}

// The size column: "<DIR>", the bytes (tsv) or FormatByteSize's text.
void SizeCell(std::string_view packed, bool tsv, char decimal, TCell& cell) {
  if (packed == kFolderSize) {
    std::memcpy(cell.data, "<DIR>", 5);
    cell.size = 5;
    return;
  }
  const int64_t bytes = UnpackNumber(packed);
  if (tsv || bytes <= 1024) {
    if (tsv) {
      cell.size =
          size_t(std::to_chars(cell.data, cell.data + sizeof cell.data, bytes).ptr - cell.data);
    } else {
      const std::string text = FormatByteSize(bytes, decimal);
      cell.size = std::min(text.size(), sizeof cell.data);
      std::memcpy(cell.data, text.data(), cell.size);
    }
    return;
  }
  static const struct {
    double limit;
    std::string_view unit;
  } kUnits[] = {
      {1099511627776.0, " TB"}, {1073741824.0, " GB"}, {1048576.0, " MB"}, {1024.0, " KB"}};
  for (const auto& u : kUnits) {
    if (double(bytes) > u.limit) {
      // The same rounding as FormatByteSize: one decimal, none for .0.
      const double tenths = std::round(double(bytes) / u.limit * 10.0);
      const int64_t whole = int64_t(tenths) / 10, frac = int64_t(tenths) % 10;
      char* p = std::to_chars(cell.data, cell.data + 24, whole).ptr;
      if (frac != 0) {
        *p++ = decimal;
        *p++ = char('0' + frac);
      }
      std::memcpy(p, u.unit.data(), u.unit.size());
      cell.size = size_t(p - cell.data) + u.unit.size();
      return;
    }
  }
}

// Output is UTF-8 whatever the catalog holds (kxNames.h); ASCII text, by far
// the most common, is passed through without a copy.
std::string_view Utf8Of(std::string_view stored, std::string& scratch) {
  unsigned high = 0;
  for (char c : stored) high |= static_cast<unsigned char>(c) & 0x80;
  if (!high) return stored;
  scratch = NameToUtf8(stored);
  return scratch;
}

class TOutput {
 public:
  explicit TOutput(std::FILE* out) : out_(out) { buffer_.reserve(kFlushAt + 4096); }
  // Tabs and line breaks would break a line of output: they become blanks.
  void Field(std::string_view text) {
    // Such bytes are rare (names never hold them): one branch-free look first.
    unsigned control = 0;
    for (char c : text) control |= static_cast<unsigned char>(c) < 0x20;
    if (!control) {
      buffer_.append(text);
      return;
    }
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\t' || c == '\r' || c == '\n') {
        buffer_.append(text.substr(from, i - from));
        buffer_.push_back(' ');
        from = i + 1;
      }
    }
    buffer_.append(text.substr(from));
  }
  void Blanks(size_t n) { buffer_.append(n, ' '); }
  void Char(char c) { buffer_.push_back(c); }
  // A whole line made elsewhere, with its line break.
  void Raw(std::string_view line) {
    buffer_.append(line);
    if (buffer_.size() >= kFlushAt) Flush();
  }
  void EndLine(bool trim) {
    while (trim && !buffer_.empty() && buffer_.back() == ' ') buffer_.pop_back();
    buffer_.push_back('\n');
    if (buffer_.size() >= kFlushAt) Flush();
  }
  bool Flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size())
      ok_ = false;
    buffer_.clear();
    return ok_;
  }

 private:
  std::FILE* out_;
  std::string buffer_;
  bool ok_ = true;
};

}  // namespace

bool WriteSearchHits(std::FILE* out, const TMoxLines& lines, const std::vector<size_t>* rows,
                     THitsForm form) {
  const bool tsv = form == THitsForm::Tsv;
  const std::lconv* conv = std::localeconv();
  const char decimal =
      conv && conv->decimal_point && *conv->decimal_point ? *conv->decimal_point : '.';
  const size_t count = rows ? rows->size() : lines.size();
  auto fieldsOf = [&](size_t r, TkxResultFields& f) {
    SplitResultLine(lines[rows ? (*rows)[r] : r], f);
  };
  std::string name, media, folder, catalog;
  auto Utf8Fields = [&](TkxResultFields& f) {
    f.Name = Utf8Of(f.Name, name);
    f.Media = Utf8Of(f.Media, media);
    f.Folder = Utf8Of(f.Folder, folder);
    f.Catalog = Utf8Of(f.Catalog, catalog);
  };
  // Columns: name, size, media, path, modified, catalog.
  std::array<size_t, 6> widths{};
  TCell size, date;
  if (!tsv) {
    for (size_t r = 0; r < count; ++r) {
      TkxResultFields f;
      fieldsOf(r, f);
      Utf8Fields(f);
      SizeCell(f.Size, false, decimal, size);
      widths[0] = std::max(widths[0], DisplayWidth(f.Name));
      widths[1] = std::max(widths[1], size.size);
      widths[2] = std::max(widths[2], DisplayWidth(f.Media));
      widths[3] = std::max(widths[3], DisplayWidth(f.Folder));
      widths[4] = std::max<size_t>(widths[4], 16);
    }
  }
  TOutput o(out);
  for (size_t r = 0; r < count; ++r) {
    TkxResultFields f;
    fieldsOf(r, f);
    Utf8Fields(f);
    if (form == THitsForm::Json) {
      SplitResultLine(lines[rows ? (*rows)[r] : r], f);  // the JSON converts names itself
      o.Raw(ResultJson(f));
      continue;
    }
    SizeCell(f.Size, tsv, decimal, size);
    DateCell(f.Time, date);
    if (tsv) {
      o.Field(f.Name);
      o.Char('\t');
      o.Field(size.View());
      o.Char('\t');
      o.Field(f.Media);
      o.Char('\t');
      o.Field(f.Folder);
      o.Char('\t');
      o.Field(date.View());
      o.Char('\t');
      o.Field(f.Catalog);
      o.EndLine(false);
      continue;
    }
    const std::string_view left[] = {f.Name, {}, f.Media, f.Folder, date.View()};
    for (int c = 0; c < 5; ++c) {
      if (c == 1) {
        o.Blanks(widths[1] - size.size + 2);  // sizes right-aligned
        o.Field(size.View());
        o.Blanks(2);
        continue;
      }
      o.Field(left[c]);
      o.Blanks(widths[size_t(c)] - DisplayWidth(left[c]) + (c == 0 ? 0 : 2));
    }
    o.Field(f.Catalog);
    o.EndLine(true);
  }
  return o.Flush();
}

}  // namespace dorv::cli
