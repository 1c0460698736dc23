// Media removal: the DeleteMedia sequence (the rewrite itself is in
// kxCatalogRewrite.h).
#pragma once

#include <cstdint>
#include <string>

#include "engine/store/kxCatalogRewrite.h"

namespace dorv {

class TkxCatalogBase;
class TkxMediaBase;

// Deletes the media of record recordNumber under the writer lock: one
// rewrite of the three files without it (nothing is marked in place), then
// points both objects at basePath. A failure before the commit point leaves
// the catalog as it was; a failure past it raises EkxCommittedUnfinished
// (kxCatalogFiles.h): the media is deleted, and the next writer completes
// the renames.
void DeleteMedia(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase, const std::string& basePath,
                 int32_t recordNumber);
// The same for the live media named `name`, looked up under the lock
// ("Media not found: <name>" when there is none).
void DeleteMediaNamed(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase,
                      const std::string& basePath, const std::string& name);

}  // namespace dorv
