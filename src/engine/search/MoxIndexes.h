// The typed indexes of TMoxTable. An index holds one entry per line: the
// line's row number and a key made once from the line's field text. Building
// sorts the entries with the table's own quicksort (its tie order among equal
// keys is part of what users see); the lines are never moved.
//
// Two key families: text keys (a view of the field text, or a text kept by
// the index for calculated fields, with an 8-byte folded prefix so most
// comparisons never touch the text) and 64-bit integer keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search/MoxTable.h"

namespace dorv {

// fText: keys are the texts, ordered by CompareText.
class TStrStringListIndex : public TStringListIndex {
 public:
  using TStringListIndex::TStringListIndex;
  void Build() override;
  int Count() const override { return static_cast<int>(entries_.size()); }
  size_t RowAt(int displayPosition) const override {
    return entries_[static_cast<size_t>(EntryOf(displayPosition))].row;
  }
  int Compare(int entryA, int entryB) const override;
  int Find(std::string_view text) const override;
  std::string KeyText(int displayPosition) const override;

  struct Entry {
    uint64_t prefix;     // folded bytes 0-7, big-endian, zero padded
    uint64_t prefix2;    // folded bytes 8-15, the same way
    const char* folded;  // the key with ASCII letters folded to lower case
    const char* text;    // the key as it stands
    uint32_t length;
    uint32_t row;
  };
  static int CompareEntries(const Entry& a, const Entry& b);
  // Sort by the ranks it gives instead of CompareText (Find then looks
  // through every key).
  void SetRanking(TTextRanking ranking) { ranking_ = std::move(ranking); }

 protected:
  // Fills keys (one per line) when the keys are not views of the lines.
  virtual bool MakeOwnedKeys(std::vector<std::string>& keys);
  // The entries of the keys, their folded copies kept in folded_.
  void MakeEntries(const std::vector<std::string_view>& keys);
  // The entries in the order of ranks_ (ties by CompareEntries); the keys
  // of rows that no other row ties with are not folded.
  void MakeRankedEntries(const std::vector<std::string_view>& keys);
  void AppendEntries(const std::vector<std::string_view>& keys, const uint32_t* rows, size_t count,
                     char*& out);
  std::vector<Entry> entries_;
  std::string folded_;
  std::vector<std::string> ownedKeys_;
  TTextRanking ranking_;
  std::vector<uint32_t> ranks_;  // by row, while ranked
};

// fCalculated: keys are the texts the field's OnCalcField gives per line.
class TCalcFieldIndex : public TStrStringListIndex {
 public:
  TCalcFieldIndex(TMoxTable& table, TMoxField& field)
      : TStrStringListIndex(table, field.TableFieldIndex), field_(field) {}

 protected:
  bool MakeOwnedKeys(std::vector<std::string>& keys) override;

 private:
  TMoxField& field_;
};

// fInteger: the decimal text as a number.
class TIntegerStringListIndex : public TStringListIndex {
 public:
  using TStringListIndex::TStringListIndex;
  void Build() override;
  int Count() const override { return static_cast<int>(entries_.size()); }
  size_t RowAt(int displayPosition) const override {
    return entries_[static_cast<size_t>(EntryOf(displayPosition))].row;
  }
  int Compare(int entryA, int entryB) const override;
  int Find(std::string_view text) const override;
  std::string KeyText(int displayPosition) const override;

  // The key of a field text; 0 when it cannot be keyed.
  virtual int64_t MakeKey(std::string_view fieldText) const;
  // The key that Find looks for; false when the text cannot be keyed.
  virtual bool FindKey(std::string_view text, int64_t& key) const;
  virtual std::string KeyToText(int64_t key) const;
  int64_t KeyAt(int displayPosition) const {
    return entries_[static_cast<size_t>(EntryOf(displayPosition))].key;
  }

  struct Entry {
    int64_t key;
    uint32_t row;
  };

 protected:
  std::vector<Entry> entries_;
};

// fCompactedInteger: packed digits.
class TCompactedIntegerStringListIndex : public TIntegerStringListIndex {
 public:
  using TIntegerStringListIndex::TIntegerStringListIndex;
  int64_t MakeKey(std::string_view fieldText) const override;
};

// fDorvSize: "D" (a folder) is -1, so folders come first ascending.
class TDorvSizeIndex : public TCompactedIntegerStringListIndex {
 public:
  using TCompactedIntegerStringListIndex::TCompactedIntegerStringListIndex;
  int64_t MakeKey(std::string_view fieldText) const override;
  std::string KeyToText(int64_t key) const override;
};

// fDate: "dd/mm/yy" as year * 1024 + month * 32 + day.
class TDateStringListIndex : public TIntegerStringListIndex {
 public:
  using TIntegerStringListIndex::TIntegerStringListIndex;
  int64_t MakeKey(std::string_view fieldText) const override;
  std::string KeyToText(int64_t) const override { return {}; }
};

// fCompactedDate: packed ddmmyy digits.
class TCompactedDateStringListIndex : public TIntegerStringListIndex {
 public:
  using TIntegerStringListIndex::TIntegerStringListIndex;
  int64_t MakeKey(std::string_view fieldText) const override;
  std::string KeyToText(int64_t) const override { return {}; }
};

// FFileDateTime: a DOS date-time in decimal.
class TFileDateTimeStringListIndex : public TIntegerStringListIndex {
 public:
  using TIntegerStringListIndex::TIntegerStringListIndex;
  bool FindKey(std::string_view text, int64_t& key) const override;
  std::string KeyToText(int64_t key) const override;
};

// FCompactedFileDateTime: a packed DOS date-time.
class TCompactedFileDateTimeStringListIndex : public TCompactedIntegerStringListIndex {
 public:
  using TCompactedIntegerStringListIndex::TCompactedIntegerStringListIndex;
  bool FindKey(std::string_view text, int64_t& key) const override;
  std::string KeyToText(int64_t key) const override;
};

// The date key of a two-digit year, month and day ("05","03","04" gives
// 2004 * 1024 + 3 * 32 + 5); 0 when they are not numbers.
int64_t DateKey(std::string_view yy, std::string_view mm, std::string_view dd);

}  // namespace dorv
