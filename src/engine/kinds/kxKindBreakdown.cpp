/*
 * Tallies files and bytes per kind in one pass over a range of the contents file. Block lines tell
 * whether the entries after them lie inside an archive, and file entries count under their name's
 * kind. A block that reveals an archive moves its file to Archive afterwards.
 */
#include "engine/kinds/kxKindBreakdown.h"

#include <algorithm>

#include "engine/store/MoxLongText.h"
#include "engine/store/kxArchiveBlocks.h"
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
  TkxArchiveBlocks blocks(archives, inArchive);
  auto add = [](TkxKindCount& c, int64_t files, int64_t bytes) {
    c.Files += files;
    // A sum past INT64_MAX stays there and one below zero becomes 0, so Bytes is never negative
    // and the subtraction in the test cannot overflow.
    c.Bytes = bytes > INT64_MAX - c.Bytes ? INT64_MAX : std::max<int64_t>(0, c.Bytes + bytes);
  };
  while (reader.ReadLine(line)) {
    if (IsBlockLine(line)) {
      const TkxArchiveBlocks::TBlock block = blocks.EnterBlock(BlockPath(line));
      inArchive = block.InArchive;
      // A file the catalog holds contents for is an archive, whatever its
      // name: counted under its name's kind so far, it moves.
      if (block.FoundArchive) {
        TkxKindCount& was = counts[size_t(FileKindOfName(block.Name))];
        // For a "data.bin" of 500 bytes, Other gives up one file and 500 bytes and Archive gains
        // them. The test keeps Files from going below zero.
        if (was.Files > 0) {
          add(was, -1, -block.Bytes);
          add(counts[size_t(TkxFileKind::Archive)], 1, block.Bytes);
        }
      }
      continue;
    }
    if (IsHeaderLine(line)) continue;
    TkxEntryFields f;
    if (!SplitEntryLine(line, f) || f.IsFolder()) continue;
    const int64_t bytes = UnpackNumber(f.Size);
    // Comes before the skip, so the tracker also hears of files inside archives that are not
    // counted.
    blocks.Entry(f.Name, false, bytes);
    if (inArchive && !archiveContents) continue;
    add(counts[size_t(FileKindOfName(f.Name))], 1, bytes);
  }
  return counts;
}

}  // namespace dorv
