// TStringList: the list of byte strings the engine passes texts around in.
#pragma once

#include <string>
#include <vector>

namespace dorv {

using TStringList = std::vector<std::string>;

}  // namespace dorv
