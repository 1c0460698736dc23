/*
 * Splits paths and matches masks purely on bytes. An extension runs from the last dot of the last
 * component, so the results of RemoveFileExt and ExtractFileExt joined give the name back.
 */
#include "engine/store/kxFileNames.h"

#include "engine/store/kxTextOrder.h"

namespace dorv {

namespace {
size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }
}  // namespace

std::string RemoveFileExt(std::string_view fileName) {
  size_t sep = LastSeparator(fileName);
  size_t dot = fileName.rfind('.');
  // A dot before the last separator belongs to a folder: "a.b/c" has no extension. A leading dot
  // counts, so ".x" is all extension.
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) {
    return std::string(fileName);
  }
  return std::string(fileName.substr(0, dot));
}

std::string ExtractFileExt(std::string_view fileName) {
  size_t sep = LastSeparator(fileName);
  size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
  return std::string(fileName.substr(dot));
}

std::string ExtractFileName(std::string_view path) {
  size_t sep = LastSeparator(path);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Iterative '*' / '?' matcher with one backtrack point.
  size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() &&
        (mask[m] == '?' || FoldLowerAscii(static_cast<unsigned char>(mask[m])) ==
                               FoldLowerAscii(static_cast<unsigned char>(name[n])))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      // Retries just after the latest star, which now takes one more byte: "aab" against "*ab"
      // fails at the second a, then matches from there.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Mask left over here still needs bytes: "a" does not match "a?".
  return m == mask.size();
}

}  // namespace dorv
