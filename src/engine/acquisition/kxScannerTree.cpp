#include "engine/acquisition/kxScannerWalk.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

std::string TkxScanner::BuildTreeSection(const std::string& name, int32_t catStart,
                                         std::string_view section) {
  std::string tree;
  AppendLine(tree, MediaHeaderLine(name));
  TkxSectionReader reader(section, catStart);
  TkxSectionItem line;
  while (reader.Next(line)) {
    if (line.Kind == TkxSectionLine::Serial) {
      AppendLine(tree, TreeLine("", line.Next));
    } else if (line.Kind == TkxSectionLine::Block) {
      AppendLine(tree, TreeLine(BlockPath(line.Text), line.Next));
    }
  }
  return tree;
}

}  // namespace dorv
