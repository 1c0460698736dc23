#include "engine/kinds/kxKindBreakdown.h"

#include "engine/store/MoxLongText.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxPackedNumbers.h"

namespace dorv {

TkxKindBreakdown KindBreakdown(const std::string& catFile, int32_t start, int32_t end,
                               bool inArchive, const IkxArchiveClassifier& archives,
                               bool archiveContents) {
  TkxKindBreakdown counts{};
  TMoxLongText reader;
  if (!reader.Open(catFile)) RaiseLastOSError(catFile);
  reader.SetRange(start, end);
  std::string line;
  while (reader.ReadLine(line)) {
    if (IsBlockLine(line)) {
      inArchive = archives.IsInArchive(BlockPath(line));
      continue;
    }
    if ((inArchive && !archiveContents) || IsHeaderLine(line)) continue;
    TkxEntryFields f;
    if (!SplitEntryLine(line, f) || f.IsFolder()) continue;
    TkxKindCount& c = counts[size_t(FileKindOfName(f.Name))];
    ++c.Files;
    const int64_t bytes = UnpackNumber(f.Size);
    c.Bytes = bytes > INT64_MAX - c.Bytes ? INT64_MAX : c.Bytes + bytes;
  }
  return counts;
}

}  // namespace dorv
