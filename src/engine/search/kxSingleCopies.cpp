#include "engine/search/kxSingleCopies.h"

#include <unordered_map>

#include "engine/search/kxDuplicates.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxPackedNumbers.h"

namespace dorv {

int TMediaCopyShare::CopiedPercent() const {
  if (Bytes <= 0) return 100;
  // In 128 bits: a media of many terabytes times 100 passes 64 bits.
  return int(static_cast<__int128>(CopiedBytes) * 100 / Bytes);
}

TSingleCopyReport FindSingleCopies(const std::vector<TCatalogRef>& catalogs,
                                   const TSearchControl& control) {
  TSingleCopyReport report;
  TSearchOutcome all = ListAllFiles(catalogs, control);
  if (all.Stopped) {
    report.Stopped = true;
    return report;
  }
  const TMoxLines& lines = all.Lines;

  // The media of every line. Lines of one media follow each other, so the
  // map is asked only where the media changes.
  std::vector<uint32_t> mediaOf(lines.size());
  std::vector<int64_t> sizeOf(lines.size());
  std::unordered_map<std::string, uint32_t> mediaIds;
  std::string_view lastMedia, lastCatalog;
  uint32_t lastId = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    TkxResultFields f;
    SplitResultLine(lines[i], f);
    if (i == 0 || f.Media != lastMedia || f.Catalog != lastCatalog) {
      std::string id = std::string(f.Catalog) + '\n' + std::string(f.Media);
      auto [it, added] = mediaIds.emplace(std::move(id), uint32_t(report.Medias.size()));
      if (added) report.Medias.push_back({std::string(f.Catalog), std::string(f.Media)});
      lastId = it->second;
      lastMedia = f.Media;
      lastCatalog = f.Catalog;
    }
    mediaOf[i] = lastId;
    const int64_t bytes = UnpackNumber(f.Size);
    sizeOf[i] = bytes;
    TMediaCopyShare& m = report.Medias[lastId];
    ++m.Files;
    m.Bytes = bytes > INT64_MAX - m.Bytes ? INT64_MAX : m.Bytes + bytes;
  }

  const TSameFileRuns runs = GroupSameFiles(lines, TDuplicateRule::NameSize, INT64_MIN);
  std::vector<bool> single(lines.size(), false);
  for (size_t r = 0; r < runs.RunCount(); ++r) {
    const uint32_t start = runs.Starts[r], end = runs.Starts[r + 1];
    bool elsewhere = false;
    for (uint32_t k = start + 1; k < end && !elsewhere; ++k) {
      elsewhere = mediaOf[runs.Rows[k]] != mediaOf[runs.Rows[start]];
    }
    for (uint32_t k = start; k < end; ++k) {
      const uint32_t row = runs.Rows[k];
      if (!elsewhere) {
        single[row] = true;
        continue;
      }
      TMediaCopyShare& m = report.Medias[mediaOf[row]];
      ++m.CopiedFiles;
      m.CopiedBytes =
          sizeOf[row] > INT64_MAX - m.CopiedBytes ? INT64_MAX : m.CopiedBytes + sizeOf[row];
    }
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (single[i]) report.Lines.Add(lines[i]);
  }
  return report;
}

}  // namespace dorv
