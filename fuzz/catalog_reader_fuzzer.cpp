// The catalog readers over arbitrary contents and tree files and arbitrary
// ranges: TMoxLongText line by line, and ListFolder, RangeTotals,
// AddEntrySize and ReadTree of TkxCatalogBase.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/store/MoxLongText.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxErrors.h"

namespace {

// Mostly offsets inside (or just around) the file, sometimes any int32.
int32_t Offset(FuzzedDataProvider& in, size_t fileSize) {
  if (in.ConsumeBool()) return in.ConsumeIntegral<int32_t>();
  return in.ConsumeIntegralInRange<int32_t>(-1, int32_t(fileSize) + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dorv;
  FuzzedDataProvider in(data, size);
  const size_t guessSize = size;  // the files are parts of the input
  int32_t a = Offset(in, guessSize), b = Offset(in, guessSize);
  int32_t c = Offset(in, guessSize), d = Offset(in, guessSize);
  bool inArchive = in.ConsumeBool();
  std::string name = in.ConsumeRandomLengthString(40);
  std::string tre = in.ConsumeRandomLengthString(4096);
  std::string cat = in.ConsumeRemainingBytesAsString();

  const std::string base = fuzz::ScratchDir() + "/cat";
  fuzz::WriteBytes(base + ".cat", cat);
  fuzz::WriteBytes(base + ".tre", tre);
  fuzz::WriteBytes(base + ".dat", "");

  {
    // The raw reader: every line of a range is a part of the file without its
    // line end, and the loop ends.
    TMoxLongText text;
    if (text.Open(base + ".cat")) {
      text.SetRange(a, b);
      std::string line;
      size_t lines = 0;
      while (text.ReadLine(line)) {
        fuzz::Require(line.size() <= cat.size(), "a line lies inside the file");
        fuzz::Require(++lines <= cat.size() + 1, "the range ends");
      }
    }
  }

  TkxExtensionClassifier archives({"ZIP", "RAR"});
  TkxCatalogBase catalog(archives);
  catalog.SetBaseName(base);
  try {
    TStringList entries = catalog.ListFolder(a, b);
    for (const auto& e : entries)
      fuzz::Require(e.size() <= cat.size(), "an entry is a line of the file");
  } catch (const EkxError&) {
  }
  try {
    TkxRangeTotals totals;
    catalog.RangeTotals(a, b, inArchive, totals);
  } catch (const EkxError&) {
  }
  try {
    int64_t total = 0;
    catalog.AddEntrySize(a, b, name, total);
  } catch (const EkxError&) {
  }
  try {
    TStringList offsets, sorted, inOrder, flags;
    catalog.ReadTree(c, d, offsets, sorted, inOrder, flags);
    fuzz::Require(offsets.size() == sorted.size(), "ReadTree keeps its lists parallel");
    fuzz::Require(inOrder.size() == flags.size(), "one flag per path");
  } catch (const EkxError&) {
  }
  return 0;
}
