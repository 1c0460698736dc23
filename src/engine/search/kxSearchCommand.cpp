/*
 * Carries a search from its steps to lines ready for display. RunSearchRequest replays the steps
 * on one set of criteria lists, passing the selected list from step to step, then gives the lists
 * to SearchCatalogs and sums the sizes of the lines found. Those lines are ';'-separated text, and
 * both SetupResultTable and TotalResultSize depend on the order of their fields. CatalogsOf builds
 * the kind of catalog list a request takes.
 */
#include "engine/search/kxSearchCommand.h"

#include <chrono>
#include <cmath>
#include <cstdint>

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxRestrictFalsePositive.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

std::vector<TCatalogRef> CatalogsOf(TkxCatalog& node) {
  std::vector<TCatalogRef> catalogs;
  auto add = [&](TkxCatalog& c) {
    if (dynamic_cast<TkxCatCatalog*>(&c) != nullptr) {
      catalogs.push_back({c.GetRelativePathName(), c.GetNativePath()});
    }
  };
  add(node);
  TkxCatalogIterator& it = node.GetIterator();
  for (it.First(); !it.IsDone(); it.Next(false)) add(*it.Current());
  return catalogs;
}

TSearchRun RunSearchRequest(const TSearchRequest& request) {
  TSearchRun run;
  // -1 means no list yet: FilterSearch then adds nothing, so a filter ahead of the first New or
  // Add has no effect.
  int selected = -1;
  for (const auto& step : request.Steps) {
    switch (step.Action) {
      case TSearchAction::New:
        selected = NewSearch(run.Lists, step.Text, step.Options).SelectedList;
        break;
      case TSearchAction::Add: {
        int s = AddSearch(run.Lists, step.Text, step.Options).SelectedList;
        // An Add that opened no list returns -1, and the earlier selection stays for later
        // filters. New has cleared the lists, so it takes a -1 as it is.
        if (s >= 0) selected = s;
        break;
      }
      case TSearchAction::Filter:
        FilterSearch(run.Lists, selected, step.Text, step.Options);
        break;
    }
  }
  // Only the pass over the catalogs is timed, on a clock that changes of the system time do not
  // move.
  auto start = std::chrono::steady_clock::now();
  TSearchOutcome outcome =
      SearchCatalogs(run.Lists, request.Catalogs, request.Control, request.MaxThreads);
  run.ElapsedSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.Lines.Swap(outcome.Lines);
  run.Stopped = outcome.Stopped;
  run.TotalSize = TotalResultSize(run.Lines);
  return run;
}

void SetupResultTable(TMoxTable& table, TCalcFieldEvent typeName) {
  static const struct {
    const char* title;
    int fieldIndex;
    TFieldTypes type;
  } kColumns[] = {{"Name", 1, fText},       {"Size", 3, fDorvSize},
                  {"Type", 3, fCalculated}, {"In Media", 5, fText},
                  {"Path", 4, fText},       {"Modified", 2, FCompactedFileDateTime},
                  {"Catalog", 6, fText}};
  table.Fields().Clear();
  table.FieldSeparator = ';';
  for (const auto& c : kColumns) {
    TMoxField& f = table.Fields().Add();
    f.Title = c.title;
    f.TableFieldIndex = c.fieldIndex;
    f.FieldType = c.type;
  }
  // These positions follow kColumns (1 is Size, 2 is Type); reordering the columns means changing
  // them and the names in ResultColumnByName too.
  table.Fields()[1].FormatType = fCustomFormated;
  table.Fields()[2].OnCalcField = std::move(typeName);
  table.SetStartIndex(-1);
  table.SetIndexOrder(ioAscend);
}

int ResultColumnByName(std::string_view name) {
  static const char* const kNames[] = {"name", "size",     "type",   "media",
                                       "path", "modified", "catalog"};
  for (int i = 0; i < 7; ++i) {
    if (SameTextAscii(name, kNames[i])) return i;
  }
  return -1;
}

int64_t TotalResultSize(const TMoxLines& lines) {
  int64_t total = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The size is the third field; names and packed times never hold ';'.
    const std::string_view line = lines[i];
    const size_t a = line.find(';');
    // Without a first ';' both a and b are npos and the line is skipped. In "a.txt;T;5;p" a is 5,
    // b is 7 and c is 9, so the size is the one character at 8.
    const size_t b = a == std::string_view::npos ? a : line.find(';', a + 1);
    if (b == std::string_view::npos) continue;
    const size_t c = line.find(';', b + 1);
    const std::string_view size = line.substr(b + 1, c == std::string_view::npos ? c : c - b - 1);
    if (size == kFolderSize) continue;
    // A damaged catalog may claim any size: stop at the largest total rather
    // than overflow.
    const int64_t bytes = UnpackNumber(size);
    // The test for a positive value comes first because INT64_MAX - bytes would itself overflow
    // for a negative one.
    total = bytes > 0 && total > INT64_MAX - bytes ? INT64_MAX : total + bytes;
  }
  return total;
}

DORV_RESTRICT_FALSE_POSITIVE_BEGIN
std::string ElapsedText(double seconds) {
  // Rounding to whole hundredths first lets the carry reach the seconds: 1.999 gives 200 and
  // "2.00". The sign is taken off because % would give a negative remainder; -0.001 rounds to 0
  // and shows no sign.
  int64_t hundredths = std::llround(seconds * 100.0);
  std::string sign = hundredths < 0 ? "-" : "";
  if (hundredths < 0) hundredths = -hundredths;
  std::string frac = std::to_string(hundredths % 100);
  if (frac.size() < 2) frac.insert(0, "0");
  return sign + std::to_string(hundredths / 100) + "." + frac;
}
DORV_RESTRICT_FALSE_POSITIVE_END

}  // namespace dorv
