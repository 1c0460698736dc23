#include "engine/search/MoxTable.h"

#include <gtest/gtest.h>

#include "engine/search/MoxIndexes.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {
namespace {

constexpr uint32_t kDos =
    (uint32_t(2024 - 1980) << 25) | (6u << 21) | (15u << 16) | (12u << 11) | (30u << 5);

std::string Result(const std::string& name, int64_t size, const std::string& folder = "",
                   const std::string& media = "M", uint32_t dos = kDos) {
  return name + ";" + PackNumber(dos) + ";" + (size < 0 ? "D" : PackNumber(size)) + ";" + folder +
         ";" + media + ";Cat";
}

std::vector<std::string> Column(TMoxTable& t, int f) {
  std::vector<std::string> out;
  for (int r = 0; r < t.RowCount(); ++r) out.push_back(t.GetFieldText(f, r));
  return out;
}

using Texts = std::vector<std::string>;

class ResultTable : public ::testing::Test {
 protected:
  void SetUp() override {
    lines_ = TMoxLines::FromList({Result("beta.txt", 3221225472LL),  // 3 GiB
                                  Result("Alpha", -1), Result("gamma.zip", 5),
                                  Result("delta.TXT", 1073741824LL), Result("alpha2", -1)});
    SetupResultTable(table_, [](TMoxField&, int index, TMoxTable& t, std::string& text) {
      ++calcCalls_;
      // The shown type: "Folder" or the extension in upper case.
      std::string size = t.GetFieldText(1, index);
      std::string name = t.GetFieldText(0, index);
      text = size == "<DIR>" ? "Folder" : UpperCaseAscii(ExtractFileExt(name));
    });
    table_.SetLines(&lines_);
  }
  static inline int calcCalls_ = 0;
  TMoxLines lines_;
  TMoxTable table_;
};

TEST_F(ResultTable, CellTextsWithoutSort) {
  EXPECT_EQ(table_.RowCount(), 5);
  EXPECT_EQ(Column(table_, 0), (Texts{"beta.txt", "Alpha", "gamma.zip", "delta.TXT", "alpha2"}));
  EXPECT_EQ(Column(table_, 1), (Texts{"3221225472", "<DIR>", "5", "1073741824", "<DIR>"}));
  EXPECT_EQ(table_.GetFieldText(5, 0), "15/06/2024 12:30");
  EXPECT_EQ(table_.GetFieldText(6, 0), "Cat");
  EXPECT_EQ(table_.GetFieldText(3, 0), "M");
  EXPECT_EQ(table_.GetFieldText(2, 2), ".ZIP");
  EXPECT_EQ(table_.GetFieldText(9, 0), "");
  EXPECT_EQ(table_.GetFieldText(0, 5), "");
}

TEST_F(ResultTable, SizeSortPutsFoldersFirstAndHandles64BitSizes) {
  table_.SortBy(1);
  EXPECT_EQ(Column(table_, 1), (Texts{"<DIR>", "<DIR>", "5", "1073741824", "3221225472"}));
  EXPECT_EQ(Column(table_, 0)[4], "beta.txt");
  // A second click reverses without rebuilding the index.
  TStringListIndex* index = table_.ActiveIndex();
  table_.SortBy(1);
  EXPECT_EQ(table_.ActiveIndex(), index);
  EXPECT_EQ(table_.IndexOrder(), ioDescend);
  EXPECT_EQ(Column(table_, 1), (Texts{"3221225472", "1073741824", "5", "<DIR>", "<DIR>"}));
  // A column sorted after a descending one is sorted descending too.
  table_.SortBy(0);
  EXPECT_EQ(Column(table_, 0), (Texts{"gamma.zip", "delta.TXT", "beta.txt", "alpha2", "Alpha"}));
  // -1 removes the sort: line order again.
  table_.SortBy(-1);
  EXPECT_EQ(table_.ActiveIndex(), nullptr);
  EXPECT_EQ(Column(table_, 0), (Texts{"beta.txt", "Alpha", "gamma.zip", "delta.TXT", "alpha2"}));
}

TEST_F(ResultTable, SortByTheCalculatedTypeAndPreserveIndex) {
  table_.Fields()[2].PreserveIndex = true;
  calcCalls_ = 0;
  table_.SortBy(2);
  // The handler saw unsorted rows while the keys were made.
  EXPECT_EQ(Column(table_, 2), (Texts{".TXT", ".TXT", ".ZIP", "Folder", "Folder"}));
  table_.SortBy(0);  // name index replaces the type index as active one...
  int callsAfterBuild = calcCalls_;
  table_.SortBy(2);  // ...but the type index survives and is reused
  EXPECT_EQ(Column(table_, 2).front(), ".TXT");
  EXPECT_EQ(calcCalls_, callsAfterBuild + 5);  // only the cell texts, no rebuild
  // Without PreserveIndex the name index was freed when the sort moved on.
  EXPECT_EQ(table_.Fields()[0].Index(), nullptr);
  EXPECT_NE(table_.Fields()[2].Index(), nullptr);
}

TEST_F(ResultTable, InvalidFieldRaisesAndKeepsTheSort) {
  table_.SortBy(0);
  try {
    table_.SortBy(7);
    FAIL() << "no exception";
  } catch (const EInvalidIndex& e) {
    EXPECT_STREQ(e.what(),
                 "Field 7 does not Exists\rUse value -1 to disable Index or a Field  that exists.");
  }
  EXPECT_THROW(table_.SortBy(-2), EInvalidIndex);
  EXPECT_EQ(table_.SortField(), 0);
  EXPECT_EQ(Column(table_, 0).front(), "Alpha");
}

TEST_F(ResultTable, FindAndNewLinesKeepTheDirection) {
  table_.SortBy(0);
  EXPECT_EQ(table_.Find("BETA.TXT"), -1);  // keys compare exactly, case breaking ties
  EXPECT_EQ(table_.Find("beta.txt"), 2);
  EXPECT_EQ(table_.Find("nothing"), -1);
  table_.SetIndexOrder(ioDescend);
  EXPECT_EQ(table_.Find("beta.txt"), 2);
  EXPECT_EQ(table_.Find("gamma.zip"), 0);
  // New lines: the sort returns to StartIndex (-1), the direction stays.
  TMoxLines other = TMoxLines::FromList({Result("z", 1), Result("y", 2)});
  table_.SetLines(&other);
  EXPECT_EQ(table_.SortField(), -1);
  EXPECT_EQ(table_.IndexOrder(), ioDescend);
  EXPECT_EQ(Column(table_, 0), (Texts{"z", "y"}));
}

TEST(MoxTable, EmptyTableAndStartIndex) {
  TMoxTable t;
  t.Fields().Add();
  t.SortBy(0);  // nothing to sort: nothing visible happens
  EXPECT_EQ(t.RowCount(), 0);
  EXPECT_EQ(t.GetFieldText(0, 0), "");
  EXPECT_EQ(t.ActiveIndex(), nullptr);

  TStringList lines = {"b", "a", "c"};
  t.SetStartIndex(0);
  t.SetIndexOrder(ioAscend);
  t.SetLines(&lines);  // activates the start index
  EXPECT_EQ(Column(t, 0), (Texts{"a", "b", "c"}));
  EXPECT_EQ(t.Fields()[0].Title, "Field1");
}

TEST(MoxTable, IntegerAndDateKeys) {
  TMoxTable t;
  TMoxField& number = t.Fields().Add();
  number.FieldType = fInteger;
  TMoxField& date = t.Fields().Add();
  date.FieldType = fDate;
  TMoxField& packed = t.Fields().Add();
  packed.FieldType = fCompactedInteger;
  packed.FormatType = fFormated;
  packed.FormatOptions.ThousandSeparator = true;
  // A cell that is not a number sorts as 0 instead of failing the sort;
  // 5000000000 needs more than 32 bits.
  TStringList lines = {"5000000000;05/03/87;" + PackNumber(1234567),
                       "abc;05/03/04;" + PackNumber(7), "-3;xx;" + PackNumber(12)};
  t.SetLines(&lines);
  EXPECT_EQ(t.GetFieldText(2, 0), "1.234.567");
  t.SortBy(0);
  EXPECT_EQ(Column(t, 0), (Texts{"-3", "0", "5000000000"}));
  t.SortBy(1);
  EXPECT_EQ(Column(t, 1), (Texts{"xx", "05/03/87", "05/03/04"}));  // dates show the field text
  EXPECT_EQ(DateKey("04", "03", "05"), 2004 * 1024 + 3 * 32 + 5);
  EXPECT_EQ(DateKey("87", "03", "05"), 1987 * 1024 + 3 * 32 + 5);
  EXPECT_EQ(DateKey("8x", "03", "05"), 0);
  t.SortBy(2);
  EXPECT_EQ(Column(t, 2), (Texts{"7", "12", "1.234.567"}));
}

TEST(MoxTable, FileDateTimesAndCalculatedWithoutHandler) {
  TMoxTable t;
  TMoxField& when = t.Fields().Add();
  when.FieldType = FCompactedFileDateTime;
  TMoxField& calc = t.Fields().Add();
  calc.FieldType = fCalculated;
  TMoxField& plain = t.Fields().Add();
  plain.FieldType = FFileDateTime;
  TStringList lines = {PackNumber(kDos) + ";x;" + std::to_string(kDos), "\x01;y;0", ";z;junk"};
  t.SetLines(&lines);
  EXPECT_EQ(Column(t, 0), (Texts{"15/06/2024 12:30", "01/01/1987 00:00", "01/01/1987 00:00"}));
  EXPECT_EQ(Column(t, 2), (Texts{"15/06/2024 12:30", "01/01/1987 00:00", "01/01/1987 00:00"}));
  EXPECT_EQ(Column(t, 1), (Texts{"", "", ""}));
  t.SortBy(1);  // equal empty keys: every row still shown once
  EXPECT_EQ(t.RowCount(), 3);
  t.SortBy(0);
  EXPECT_EQ(t.GetFieldText(0, 2), "15/06/2024 12:30");
  EXPECT_EQ(t.Find("15/06/2024 12:30"), 2);
  EXPECT_EQ(t.Find("not a date"), -1);
}

}  // namespace
}  // namespace dorv
