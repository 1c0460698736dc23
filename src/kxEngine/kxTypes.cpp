/*
 * Turns a media type number into its display name, checking bounds before indexing the table.
 */
#include "kxEngine/kxTypes.h"

namespace dorv {

std::string MediaTypeName(int mediaType) {
  if (mediaType < 0 || mediaType >= kMediaTypeNameCount) return {};
  return kMediaTypeNames[mediaType];
}

}  // namespace dorv
