/*
 * Stamps a catalog's state as its readable view plus the device and inode of each file in it,
 * which can tell a replaced file from the old one under the same name.
 */
#include "engine/store/kxCatalogState.h"

#include <sys/stat.h>

namespace dorv {

namespace {

std::pair<dev_t, ino_t> IdentityOf(const std::string& path) {
  struct stat st {};
  // An empty path or failed stat gives {0, 0}, so a file that appears or vanishes changes the
  // stamp.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

}  // namespace

bool TkxCatalogStateStamp::operator==(const TkxCatalogStateStamp& other) const {
  const TkxCatalogView& a = View;
  const TkxCatalogView& b = other.View;
  return a.Cat == b.Cat && a.Tre == b.Tre && a.Dat == b.Dat && a.CatLimit == b.CatLimit &&
         a.TreLimit == b.TreLimit && a.DatLimit == b.DatLimit && Files == other.Files;
}

TkxCatalogStateStamp StampOfState(const std::string& basePath) {
  TkxCatalogStateStamp stamp;
  stamp.View = ReadableView(TkxCatalogFiles::Of(basePath));
  stamp.Files = {IdentityOf(stamp.View.Cat), IdentityOf(stamp.View.Tre),
                 IdentityOf(stamp.View.Dat)};
  return stamp;
}

}  // namespace dorv
