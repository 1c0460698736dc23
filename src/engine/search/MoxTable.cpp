/*
 * Shows attached text lines as typed columns and sorts them through per-field indexes, leaving the
 * lines in place. Attaching lines drops the old indexes, builds the wanted ones and activates the
 * start field's index. From then on a display row goes through the active index to a line number,
 * and the cell is cut from that line, decoded by field type and formatted. The active index is a
 * plain pointer into a field that owns it, so it is cleared or replaced whenever that index is
 * freed.
 */
#include "engine/search/MoxTable.h"

#include "engine/store/kxDates.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

std::string DosDateTimeText(int64_t dos) {
  // The range is checked before the cast, which would otherwise wrap a larger number into a
  // different date. Callers pass -1 for text that is not a number and so get the fixed fallback.
  if (dos >= 0 && dos <= 0xFFFFFFFFll) {
    TDateParts parts = PartsFromDosDateTime(static_cast<uint32_t>(dos));
    if (IsValidDate(parts)) return FormatDateTime("dd/mm/yyyy hh:mm", parts);
  }
  return "01/01/1987 00:00";
}

TMoxField::TMoxField(TMoxTable& table, int position)
    : Title("Field" + std::to_string(position)), TableFieldIndex(position), table_(&table) {}

TMoxField::~TMoxField() = default;

TMoxField& TMoxFields::Add() {
  items_.push_back(std::make_unique<TMoxField>(table_, Count() + 1));
  return *items_.back();
}

TMoxTable::TMoxTable() : fields_(*this) {}

TMoxTable::~TMoxTable() {
  activeIndex_ = nullptr;
  fields_.Clear();
}

int TMoxTable::RowCount() const {
  if (lines_) return static_cast<int>(lines_->size());
  if (list_) return static_cast<int>(list_->size());
  return 0;
}

std::string_view TMoxTable::Line(size_t i) const {
  if (lines_) return (*lines_)[i];
  return (*list_)[i];
}

std::string_view TMoxTable::FieldOfLine(size_t i, int p) const {
  std::string_view text = Line(i);
  const char sep = FieldSeparator;
  auto first = [sep](std::string_view t) { return t.substr(0, t.find(sep)); };
  if (p <= 1) return first(text);
  // The last field is found from the right, after dropping one trailing separator: with three
  // fields, "a;b;c;" gives "c" for p = 3.
  if (p == fields_.Count()) {
    std::string_view t = text;
    if (!t.empty() && t.back() == sep) t.remove_suffix(1);
    size_t q = t.rfind(sep);
    return q == std::string_view::npos ? t : t.substr(q + 1);
  }
  size_t start = 0;
  for (int k = 1; k < p; ++k) {
    size_t q = text.find(sep, start);
    // A line with too few separators gives its first field: "a;b" gives "a" for p = 3 in a table
    // of five fields.
    if (q == std::string_view::npos) return first(text);
    start = q + 1;
  }
  return first(text.substr(start));
}

size_t TMoxTable::LineOfRow(int r) const {
  if (activeIndex_) return activeIndex_->RowAt(r);
  return static_cast<size_t>(r);
}

void TMoxTable::SetLines(const TMoxLines* lines) {
  lines_ = lines;
  list_ = nullptr;
  Attach();
}

void TMoxTable::SetLines(const TStringList* lines) {
  lines_ = nullptr;
  list_ = lines;
  Attach();
}

void TMoxTable::Attach() {
  activeIndex_ = nullptr;
  // Every index holds row numbers of the previous lines, so all are freed before any is built,
  // including those of fields that are not Indexed.
  for (int f = 0; f < fields_.Count(); ++f) fields_[f].index_.reset();
  for (int f = 0; f < fields_.Count(); ++f) {
    TMoxField& field = fields_[f];
    if (field.Indexed && RowCount() > 0) {
      field.index_ = CreateIndex(field);
      field.index_->Build();
    }
  }
  sortField_ = startIndex_;
  ActivateSortField();
}

void TMoxTable::ActivateSortField() {
  if (RowCount() == 0) return;
  activeIndex_ = nullptr;
  if (sortField_ == -1 || sortField_ >= fields_.Count()) return;
  TMoxField& field = fields_[sortField_];
  // An index kept by PreserveIndex or built on attaching is reused. Its direction is set again
  // below because SetIndexOrder reaches only the active index.
  if (!field.index_) {
    field.index_ = CreateIndex(field);
    field.index_->Build();
  }
  activeIndex_ = field.index_.get();
  activeIndex_->SetOrder(indexOrder_);
}

void TMoxTable::SortBy(int f) {
  // Tested before the range check, so repeating the current field only flips the direction and
  // does not sort again. Moving to another field keeps the direction.
  if (f == sortField_) {
    SetIndexOrder(indexOrder_ == ioAscend ? ioDescend : ioAscend);
    return;
  }
  if (f < -1 || f >= fields_.Count()) {
    throw EInvalidIndex("Field " + std::to_string(f) + " does not Exists\r" +
                        "Use value -1 to disable Index or a Field  that exists.");
  }
  // The old index is dropped while sortField_ still names its field, and activeIndex_ is cleared
  // first so that it does not dangle.
  if (sortField_ >= 0 && sortField_ < fields_.Count() && !fields_[sortField_].PreserveIndex) {
    if (activeIndex_ == fields_[sortField_].index_.get()) activeIndex_ = nullptr;
    fields_[sortField_].index_.reset();
  }
  sortField_ = f;
  if (RowCount() == 0) {
    activeIndex_ = nullptr;
    return;
  }
  ActivateSortField();
}

void TMoxTable::SetIndexOrder(TIndexOrders order) {
  indexOrder_ = order;
  if (activeIndex_) activeIndex_->SetOrder(order);
}

void TMoxTable::SetStartIndex(int f) {
  startIndex_ = f;
  sortField_ = f;
}

int TMoxTable::Find(std::string_view text) const {
  return activeIndex_ ? activeIndex_->Find(text) : -1;
}

std::string TMoxTable::GetFieldText(int f, int r) {
  if (f < 0 || f >= fields_.Count() || r < 0 || r >= RowCount()) return {};
  TMoxField& field = fields_[f];
  std::string text;
  // The sorted column reads its text from the index key. Date keys are left out because their
  // indexes give no key text, and calculated fields because their text comes from OnCalcField.
  if (f == sortField_ && activeIndex_ && field.FieldType != fDate &&
      field.FieldType != fCompactedDate && field.FieldType != fCalculated) {
    text = activeIndex_->KeyText(r);
  } else if (field.FieldType == fCalculated) {
    if (field.OnCalcField) field.OnCalcField(field, r, *this, text);
  } else {
    std::string_view cell = FieldOfLine(LineOfRow(r), field.TableFieldIndex);
    switch (field.FieldType) {
      case fCompactedInteger:
        text = UnpackDigits(cell);
        break;
      case fCompactedDate:
        text = PackedShortDate(cell);
        break;
      case fDorvSize:
        text = SizeOrDirText(cell);
        break;
      case FFileDateTime: {
        int64_t dos = -1;
        std::string digits(cell);
        // Ten digits are enough for the largest 32-bit value, 4294967295, and always fit in 64
        // bits, so stoll cannot overflow. Larger ten-digit numbers are turned away by
        // DosDateTimeText.
        bool ok = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
                  digits.size() <= 10;
        if (ok) dos = std::stoll(digits);
        text = DosDateTimeText(dos);
        break;
      }
      case FCompactedFileDateTime: {
        std::string digits = UnpackDigits(cell);
        int64_t dos = digits.empty() || digits.size() > 10 ? -1 : std::stoll(digits);
        text = DosDateTimeText(dos);
        break;
      }
      default:
        text = std::string(cell);
        break;
    }
  }
  return FormatText(field, std::move(text));
}

std::string TMoxTable::FormatText(TMoxField& field, std::string text) {
  // Case applies only to text fields and digit grouping only to the two integer types; other types
  // pass through fFormated unchanged. A custom handler edits the text in place, and without one
  // the text stays as it is.
  switch (field.FormatType) {
    case fFormated:
      if (field.FieldType == fText) {
        if (field.FormatOptions.FieldCase == fUpper) return UpperCaseAscii(text);
        if (field.FormatOptions.FieldCase == fLower) return LowerCaseAscii(text);
      } else if (field.FieldType == fInteger || field.FieldType == fCompactedInteger) {
        if (field.FormatOptions.ThousandSeparator) return GroupThousands(text);
      }
      return text;
    case fCustomFormated:
      if (field.OnCustomFormatField) field.OnCustomFormatField(field, text);
      return text;
    case fUnformated:
    default:
      return text;
  }
}

}  // namespace dorv
