// SearchCatalog over arbitrary contents files: no crash, no hang, no leak;
// damaged lines are searched as they stand.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/search/kxSearchCommand.h"
#include "engine/store/kxErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dorv;
  FuzzedDataProvider in(data, size);
  TSearchParametersLists lists;
  TSearchParametersList& list = AddList(lists);
  TSearchParameters& p = AddParameters(list);
  p.Kind = ckAll;
  p.Position = in.ConsumeIntegralInRange<uint8_t>(0, 3);
  p.Field = in.ConsumeIntegralInRange<uint8_t>(0, 2);
  p.Negated = in.ConsumeBool();
  p.Dirs = in.ConsumeBool();
  p.Files = in.ConsumeBool();
  p.Value = in.ConsumeRandomLengthString(8);
  for (char& ch : p.Value)
    if (ch >= 'a' && ch <= 'z')
      ch = char(ch - 'a' + 'A');
    else if (ch == '*')
      ch = '.';
  if (in.ConsumeBool()) {
    // A second list that finds everything, so the result lines are built for
    // every entry line.
    TSearchParameters& all = AddParameters(AddList(lists));
    all.Dirs = all.Files = true;
    all.Position = poContains;
  }
  // Half the inputs bring a media table (arbitrary records) and a tree file,
  // so the check of the sections against the table is fuzzed too.
  const bool withTable = in.ConsumeBool();
  std::string dat, tre;
  if (withTable) {
    dat = in.ConsumeRandomLengthString(4 * 451);
    tre = in.ConsumeRandomLengthString(1024);
  }
  std::string cat = in.ConsumeRemainingBytesAsString();

  const std::string base = fuzz::ScratchDir() + "/search";
  fuzz::WriteBytes(base + ".cat", cat);
  fuzz::WriteBytes(base + ".tre", tre);
  if (withTable) {
    fuzz::WriteBytes(base + ".dat", dat);
  } else {
    ::unlink((base + ".dat").c_str());
  }
  TMoxLines results;
  try {
    SearchCatalog(lists, TCatalogRef{"Fuzz", base}, results);
  } catch (const EkxError&) {
  }
  TotalResultSize(results);
  for (size_t i = 0; i < results.size(); ++i)
    fuzz::Require(results[i].find('\n') == std::string_view::npos, "a result is one line");
  return 0;
}
