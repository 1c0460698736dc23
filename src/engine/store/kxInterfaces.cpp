/*
 * Decides from a fixed extension list whether a name is an archive or a path runs through one,
 * comparing in upper case.
 */
#include "engine/store/kxInterfaces.h"

#include "engine/store/kxFileNames.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

TkxExtensionClassifier::TkxExtensionClassifier(std::vector<std::string> extensions) {
  for (auto& e : extensions) extensions_.push_back(UpperCaseAscii(e));
}

bool TkxExtensionClassifier::IsArchiveFile(std::string_view name) const {
  std::string ext = UpperCaseAscii(ExtractFileExt(name));
  // No extension, or a lone '.', is no archive, even if the list holds an empty entry.
  if (ext.size() < 2) return false;
  for (const auto& e : extensions_) {
    if (ext.compare(1, std::string::npos, e) == 0) return true;
  }
  return false;
}

bool TkxExtensionClassifier::IsInArchive(std::string_view path) const {
  if (IsArchiveFile(path)) return true;
  std::string upper = UpperCaseAscii(path);
  for (const auto& e : extensions_) {
    // The backslash ends the path component: "A.ZIP\B" matches ZIP, "A.ZIPX\B" does not.
    if (upper.find("." + e + "\\") != std::string::npos) return true;
  }
  return false;
}

}  // namespace dorv
