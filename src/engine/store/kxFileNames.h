// File names: the parts of a path as text ('/' or '\' separated), and masks
// with '*' and '?'. Nothing here looks at the disk.
#pragma once

#include <string>
#include <string_view>

namespace dorv {

// Removes the extension of the last path component ('/' or '\' separated).
std::string RemoveFileExt(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);  // ".ext" or ""
std::string ExtractFileName(std::string_view path);     // after the last '/' or '\'
// True when name matches mask: '*' stands for any run of bytes, '?' for any
// one byte, and letters match ignoring ASCII case.
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace dorv
