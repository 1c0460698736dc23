// TMoxTable: a list of separator-delimited text lines shown as a table of
// typed columns, sortable by any column without moving the lines.
//
// The table never owns its lines: the owner attaches them with SetLines and
// keeps them alive (and unchanged) until it attaches the next list. Each
// field may hold a typed index (MoxIndexes.h): an array of (key, row) entries
// sorted by key; the display order reads that array forwards or backwards.
//
// Integer keys are 64-bit, so sizes of 2 GiB and more sort by value; a cell
// that cannot be keyed (not a number, not a date) sorts as 0 instead of
// making the sort fail.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/search/MoxLines.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxStringList.h"

namespace dorv {

enum TFieldTypes : uint8_t {
  fText = 0,
  fInteger = 1,
  fCompactedInteger = 2,
  fDate = 3,
  fCompactedDate = 4,
  fFloat = 5,
  fDorvSize = 6,
  fDorvMedia = 7,
  fCalculated = 8,
  FFileDateTime = 9,
  FCompactedFileDateTime = 10,
};
enum TFieldFormatTypes : uint8_t { fFormated = 0, fUnformated = 1, fCustomFormated = 2 };
enum TFieldCases : uint8_t { fUpper = 0, fNormal = 1, fLower = 2 };
enum TIndexOrders : uint8_t { ioAscend = 0, ioDescend = 1 };

// "dd/mm/yyyy hh:mm" of a DOS date-time; "01/01/1987 00:00" when it is not a
// valid date.
std::string DosDateTimeText(int64_t dos);

class TMoxField;
class TMoxTable;
// The interface of a typed index (the kinds are in MoxIndexes.h).
class TStringListIndex {
 public:
  // fieldPosition: the TableFieldIndex the index keys on (from 1).
  TStringListIndex(TMoxTable& table, int fieldPosition)
      : table_(table), fieldPosition_(fieldPosition) {}
  virtual ~TStringListIndex() = default;

  // Makes every key and sorts (ascending). A field position below 1 gives
  // entries without keys, left in line order.
  virtual void Build() = 0;
  virtual int Count() const = 0;
  // Line number of the entry at a display position.
  virtual size_t RowAt(int displayPosition) const = 0;
  // Negative, zero or positive: the order of the entries at two (entry, not
  // display) positions.
  virtual int Compare(int entryA, int entryB) const = 0;
  // Display position of a key given as text, or -1.
  virtual int Find(std::string_view text) const = 0;
  // Display text of the key at a display position.
  virtual std::string KeyText(int displayPosition) const = 0;

  TIndexOrders Order() const { return order_; }
  void SetOrder(TIndexOrders order) { order_ = order; }

 protected:
  int EntryOf(int displayPosition) const {
    return order_ == ioAscend ? displayPosition : Count() - 1 - displayPosition;
  }
  // The result of a bisection that ended at lo, by the order.
  int DisplayOf(int entry) const { return order_ == ioAscend ? entry : Count() - entry - 1; }

  TMoxTable& table_;
  int fieldPosition_;
  TIndexOrders order_ = ioAscend;
};

// May rewrite a cell text (FormatType fCustomFormated).
using TCustomFormatFieldEvent = std::function<void(TMoxField& sender, std::string& text)>;
// Supplies the text of a calculated field for row index.
using TCalcFieldEvent =
    std::function<void(TMoxField& sender, int index, TMoxTable& table, std::string& text)>;

// Ranks the keys of a text field in an order of the caller's (the windows
// sort names in the user's locale collation with numbers in natural order):
// ranks[i] for keys[i], equal keys equal ranks.
using TTextRanking =
    std::function<void(const std::vector<std::string_view>& keys, std::vector<uint32_t>& ranks)>;

// Raised by SortBy for a field that does not exist.
class EInvalidIndex : public EkxError {
 public:
  explicit EInvalidIndex(const std::string& message) : EkxError(message) {}
};

struct TFieldFormatOptions {
  int Width = 20;
  bool ThousandSeparator = false;
  bool RemoveExtensions = false;
  TFieldCases FieldCase = fNormal;
};

class TMoxField {
 public:
  TMoxField(TMoxTable& table, int position);  // position from 1
  ~TMoxField();
  TMoxField(const TMoxField&) = delete;
  TMoxField& operator=(const TMoxField&) = delete;

  std::string Title;        // "Field<n>"; not used by the table
  int TableFieldIndex = 1;  // which field of a line, from 1
  TFieldTypes FieldType = fText;
  TFieldFormatOptions FormatOptions;
  TFieldFormatTypes FormatType = fUnformated;
  TCustomFormatFieldEvent OnCustomFormatField;
  TCalcFieldEvent OnCalcField;
  // A text field's index sorts by these ranks when set (ties by its own order).
  TTextRanking Ranking;
  bool Indexed = false;        // build the index as soon as lines are attached
  bool PreserveIndex = false;  // keep the index when the sort moves elsewhere

  TMoxTable& Table() const { return *table_; }
  // The field's index, or null while none is built.
  TStringListIndex* Index() const { return index_.get(); }

 private:
  friend class TMoxTable;
  TMoxTable* table_;
  std::unique_ptr<TStringListIndex> index_;
};

class TMoxFields {
 public:
  explicit TMoxFields(TMoxTable& table) : table_(table) {}
  TMoxField& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TMoxField& operator[](int i) { return *items_.at(static_cast<size_t>(i)); }
  const TMoxField& operator[](int i) const { return *items_.at(static_cast<size_t>(i)); }
  void Clear() { items_.clear(); }

 private:
  TMoxTable& table_;
  std::deque<std::unique_ptr<TMoxField>> items_;
};

class TMoxTable {
 public:
  TMoxTable();
  ~TMoxTable();
  TMoxTable(const TMoxTable&) = delete;
  TMoxTable& operator=(const TMoxTable&) = delete;

  char FieldSeparator = ';';
  TMoxFields& Fields() { return fields_; }
  const TMoxFields& Fields() const { return fields_; }

  // Attaches new lines (not owned; null detaches): frees every index, builds
  // the Indexed ones, and makes the start index (SetStartIndex) the sort field.
  void SetLines(const TMoxLines* lines);
  void SetLines(const TStringList* lines);
  int RowCount() const;
  // The display text of field f (from 0) at display row r (from 0); empty
  // for a row or field that does not exist.
  std::string GetFieldText(int f, int r);
  // Sorts by field f, reverses the direction when f already is the sort field,
  // or with -1 removes the sort. Raises EInvalidIndex for other values.
  void SortBy(int f);
  TIndexOrders IndexOrder() const { return indexOrder_; }
  // Sets the direction; the active index shows the other direction at once.
  void SetIndexOrder(TIndexOrders order);
  // Makes f the sort field; its index is activated by the next SetLines.
  void SetStartIndex(int f);
  int SortField() const { return sortField_; }
  TStringListIndex* ActiveIndex() const { return activeIndex_; }
  // Display position of a key given as text in the active index, or -1.
  int Find(std::string_view text) const;

  // ---- used by the indexes ----
  // Line number shown at a display row (the active index's order).
  size_t LineOfRow(int r) const;
  std::string_view Line(size_t i) const;
  // Field p (from 1) of a line, by the field rules: 1 is the first field, the
  // number of fields in Fields the last one, any other p the p-th.
  std::string_view FieldOfLine(size_t i, int p) const;

 private:
  friend class TCalcFieldIndex;
  void Attach();
  void ActivateSortField();
  std::unique_ptr<TStringListIndex> CreateIndex(TMoxField& field);
  std::string FormatText(TMoxField& field, std::string text);

  TMoxFields fields_;
  const TMoxLines* lines_ = nullptr;
  const TStringList* list_ = nullptr;
  TIndexOrders indexOrder_ = ioAscend;
  int startIndex_ = -1;
  int sortField_ = -1;
  TStringListIndex* activeIndex_ = nullptr;
};

}  // namespace dorv
