/*
 * Tests one catalog entry against the user's limits and words those limits as a sentence. The
 * constructor turns the date limits into a pair of DOS date-times and prepares the pattern once,
 * so Holds has only comparisons left to make per entry. Holds takes the limits in turn and returns
 * false at the first one that fails. SearchKindFromKey and ParseDay turn typed text into values
 * such limits carry, and Describe writes the limits back, using DayText and SizeText.
 */
#include "engine/search/kxEntryCriterion.h"

#include <cstdio>

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxRestrictFalsePositive.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {

// The first DOS date-time of a day; days before the DOS era give 0, days
// after it the largest value.
uint32_t DosDayStart(const TDateParts& day) {
  if (day.year < 1980) return 0;
  if (day.year > 2107) return UINT32_MAX;
  // The day takes bits 0 to 4, the month bits 5 to 8 and the years since 1980 the bits above:
  // 2019-07-14 gives 39 << 9 | 7 << 5 | 14 = 20206, which becomes the upper half. The cast comes
  // before the shift by 16 because from 2044 on the result needs the 32nd bit.
  return uint32_t((day.year - 1980) << 9 | day.month << 5 | day.day) << 16;
}

bool IsDigits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A size as it would be typed: "4G", "700M", "1536K", "1500".
std::string SizeText(int64_t bytes) {
  static const struct {
    int shift;
    char suffix;
  } kUnits[] = {{30, 'G'}, {20, 'M'}, {10, 'K'}};
  // The units run from large to small, so the largest that divides evenly wins: 1572864 is no
  // whole number of G or M but is 1536K. Zero divides by everything and is kept out, to be written
  // as "0".
  for (const auto& u : kUnits) {
    if (bytes > 0 && bytes % (int64_t(1) << u.shift) == 0)
      return std::to_string(bytes >> u.shift) + u.suffix;
  }
  return std::to_string(bytes);
}

}  // namespace

std::optional<TSearchKind> SearchKindFromKey(std::string_view key) {
  if (SameTextAscii(key, "folder")) return TSearchKind{true, TkxFileKind::Other};
  if (auto kind = FileKindFromKey(key)) return TSearchKind{false, *kind};
  return std::nullopt;
}

std::optional<TDateParts> ParseDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // The digits are checked before std::stoi, which would also take a sign or leading blanks and
  // throws on text without a number.
  if (!IsDigits(text.substr(0, 4)) || !IsDigits(text.substr(5, 2)) ||
      !IsDigits(text.substr(8, 2))) {
    return std::nullopt;
  }
  TDateParts day;
  day.year = std::stoi(std::string(text.substr(0, 4)));
  day.month = std::stoi(std::string(text.substr(5, 2)));
  day.day = std::stoi(std::string(text.substr(8, 2)));
  if (!IsValidDate(day)) return std::nullopt;
  return day;
}

std::string DayText(const TDateParts& day) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", day.year, day.month, day.day);
  return buf;
}

TEntryCriterion::TEntryCriterion(const TEntryLimits& limits, TPatternField field)
    : limits_(limits), field_(field) {
  if (limits_.From) fromDos_ = DosDayStart(*limits_.From);
  if (limits_.To) {
    // The end of the range is the last value of its day: for 2019-07-14 that is 20206 << 16 |
    // 0xFFFF, so a file changed late that evening is still inside.
    const uint32_t start = DosDayStart(*limits_.To);
    // Every time of that day: the low half of a DOS value is the time.
    toDos_ = start == 0 && limits_.To->year < 1980 ? 0 : start | 0xFFFFu;
  }
  if (limits_.Pattern) pattern_ = std::make_unique<TkxNamePattern>(*limits_.Pattern);
}

bool TEntryCriterion::Holds(const TEntryFacts& entry) const {
  for (const TkxFactTerm& term : limits_.Facts) {
    if (entry.Facts == nullptr) return false;
    const std::optional<TkxFactValue> value = FindFact(*entry.Facts, term.Key->Name);
    if (!value || !term.Matches(*value)) return false;
  }
  for (const TkxMarkTerm& term : limits_.Marks) {
    if (!term.Matches(entry.Marks, entry.Location)) return false;
  }
  if (limits_.Kind) {
    // The folder flag must agree first; the file kind is compared for files alone, since a folder
    // request leaves File at Other.
    if (limits_.Kind->Folder != entry.IsFolder) return false;
    if (!entry.IsFolder && FileKindOfName(entry.Name) != limits_.Kind->File) return false;
  }
  if (limits_.MinSize || limits_.MaxSize) {
    // FolderBytes must have been filled by the caller, which learns from NeedsFolderSizes that it
    // is wanted.
    const int64_t bytes = entry.IsFolder ? entry.FolderBytes : UnpackNumber(entry.Size);
    if (limits_.MinSize && bytes < *limits_.MinSize) return false;
    if (limits_.MaxSize && bytes > *limits_.MaxSize) return false;
  }
  if (limits_.From || limits_.To) {
    // With one end given, the other keeps its default of 0 or UINT32_MAX, which shuts out no
    // 32-bit time.
    const int64_t dos = UnpackNumber(entry.Time);
    if (dos < int64_t(fromDos_) || dos > int64_t(toDos_)) return false;
  }
  if (pattern_) {
    switch (field_) {
      case TPatternField::Path: {
        // The buffer keeps its capacity from entry to entry, and each thread has its own. The
        // tested text looks like "DISK:\Data\Photos\", or "DISK:\" for an entry outside any
        // folder.
        thread_local std::string path;
        path.assign(entry.Media);
        path += ":\\";
        path += entry.Folder;
        return pattern_->Matches(path);
      }
      case TPatternField::Media:
        return pattern_->Matches(entry.Media);
      case TPatternField::Name:
        break;
    }
    return pattern_->Matches(entry.Name);
  }
  return true;
}

DORV_RESTRICT_FALSE_POSITIVE_BEGIN
std::string TEntryCriterion::Describe(const std::function<std::string(const char*)>& text) const {
  std::string out;
  auto part = [&](const char* name, const std::string& value) {
    if (!out.empty()) out += " " + text("SAnd") + " ";
    out += text(name) + " \"" + value + "\"";
  };
  if (limits_.MinSize) part("SSizeAtLeast", SizeText(*limits_.MinSize));
  if (limits_.MaxSize) part("SSizeAtMost", SizeText(*limits_.MaxSize));
  if (limits_.From) part("SModifiedFrom", DayText(*limits_.From));
  if (limits_.To) part("SModifiedTo", DayText(*limits_.To));
  if (limits_.Kind) {
    // The kind's value is the index, so the names must stay in the order of TkxFileKind.
    static const char* const kNames[] = {"SKindImage",    "SKindAudio",   "SKindVideo",
                                         "SKindDocument", "SKindArchive", "SKindOther"};
    part("SKindIs",
         text(limits_.Kind->Folder ? "SKindFolder" : kNames[static_cast<int>(limits_.Kind->File)]));
  }
  for (const TkxFactTerm& term : limits_.Facts) part("SMetadataIs", term.Typed);
  for (const TkxMarkTerm& term : limits_.Marks) part("SMarkedWith", term.Typed);
  if (limits_.Pattern) {
    // Indexed by TPatternField, in its order Name, Path, Media. The field is mentioned only with a
    // pattern, as no other limit depends on it.
    static const char* const kFields[] = {"SName", "SPath", "SMedia"};
    part("SMatchesPattern", *limits_.Pattern);
    out += " " + text("SInField") + " " + text(kFields[static_cast<int>(field_)]);
  }
  return out;
}
DORV_RESTRICT_FALSE_POSITIVE_END

}  // namespace dorv
