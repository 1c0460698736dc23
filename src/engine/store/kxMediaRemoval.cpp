#include "engine/store/kxMediaRemoval.h"

#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogHooks.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

void DeleteMedia(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase, const std::string& basePath,
                 int32_t recordNumber) {
  const TkxCatalogFiles files = TkxCatalogFiles::Of(basePath);
  mediaBase.SetBaseName(basePath);
  catalogBase.SetBaseName(basePath);
  catalogBase.VerifyFiles();
  mediaBase.VerifyDatFile();
  // The media is dropped by the rewrite itself: nothing is marked in place,
  // so a deletion cut short leaves the catalog exactly as it was.
  TkxCatalogLock lock(files, catalogBase.FileSystem());
  mediaBase.SetBaseName(basePath);
  mediaBase.ReadRecord(recordNumber);  // "beyond end of file" for a stale number
  TkxRewriteOptions options;
  options.DropRecord = recordNumber;
  RewriteCatalog(files, mediaBase, options, catalogBase.FileSystem());
  CatalogCommitted(basePath);
  mediaBase.SetBaseName(basePath);
  catalogBase.SetBaseName(basePath);
}

void DeleteMediaNamed(TkxCatalogBase& catalogBase, TkxMediaBase& mediaBase,
                      const std::string& basePath, const std::string& name) {
  // Found under the lock: another writer may have moved it meanwhile.
  TkxCatalogLock lock(TkxCatalogFiles::Of(basePath), catalogBase.FileSystem());
  mediaBase.SetBaseName(basePath);
  for (int32_t i = 0, n = mediaBase.RecordCount(); i < n; ++i) {
    const MediaRecord r = mediaBase.ReadRecord(i);
    if (!r.Deleted && r.Name == name) {
      DeleteMedia(catalogBase, mediaBase, basePath, i);
      return;
    }
  }
  throw EkxError("Media not found: " + name);
}

}  // namespace dorv
