/*
 * Collects the medias whose root folder can be located on a mounted volume, from one catalog or
 * from the catalogs below a folder. Each catalog's records are filtered by serial first, then
 * located through the mounts, and those found are added with their mount point and automatic
 * update mark. The one mediaBase is pointed at each catalog in turn, so on return it still has the
 * last catalog's base name.
 */
#include "engine/watch/kxKnownMedias.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "engine/acquisition/kxMediaLocator.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/marks/kxUserMarks.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaFolders.h"

namespace dorv {

namespace {

bool HasSerial(const TkxVolume& volume, const std::string& serial) {
  return serial == volume.Serial ||
         std::find(volume.FormerSerials.begin(), volume.FormerSerials.end(), serial) !=
             volume.FormerSerials.end();
}

// An exception ends this catalog only: it becomes one entry in Errors and the search goes on with
// the next. Medias added before the exception stay in the result.
void AddCatalog(TkxCatCatalog& catalog, TkxMediaBase& mediaBase, const TkxVolume* volume,
                const TkxVolumeRoot& root, TkxKnownMediasFound& found) {
  const std::string base = catalog.GetNativePath();
  try {
    mediaBase.SetBaseName(base);
    // Opened once the catalog has a media on the volume.
    std::unique_ptr<TkxFactsStore> store;
    // Kept apart from the pointer because OpenToRead may return null; testing store alone would
    // try to open it again for every media found.
    bool storeRead = false;
    for (const MediaRecord& record : mediaBase.ReadAllRecords()) {
      if (record.Deleted || record.SerialNumber == kNoSerial) continue;
      // Comparing serials first spares locating medias of other volumes. With a null volume, every
      // record that has a serial is located.
      if (volume != nullptr && !HasSerial(*volume, record.SerialNumber)) continue;
      const TkxEntryLocation at =
          LocateEntry(record, MediaFolderOf(base, record), "", TkxEntryKind::Folder, root);
      if (at.State != TkxEntryState::Found) continue;
      if (!storeRead) {
        store = TkxFactsStore::OpenToRead(base);
        storeRead = true;
      }
      // Without a store AutoUpdate is false, and the && keeps the null pointer from being
      // dereferenced.
      found.Medias.push_back({catalog.GetPathName(), base, record, at.MountPoint, at.MediaRoot,
                              store && MediaMarksOf(*store, record).AutoUpdate});
    }
  } catch (const std::exception& e) {
    found.Errors.push_back({catalog.GetPathName(), e.what()});
  }
}

}  // namespace

TkxKnownMediasFound FindKnownMedias(TkxCatalog& node, TkxMediaBase& mediaBase,
                                    const TkxVolume* volume, const TkxVolumeRoot& root) {
  TkxKnownMediasFound found;
  // A node that is itself a catalog is handled here; otherwise the iterator's nodes that are not
  // catalogs are skipped.
  if (auto* catalog = dynamic_cast<TkxCatCatalog*>(&node)) {
    AddCatalog(*catalog, mediaBase, volume, root, found);
    return found;
  }
  TkxCatalogIterator it(&node);
  for (it.First(); !it.IsDone(); it.Next(false)) {
    if (auto* catalog = dynamic_cast<TkxCatCatalog*>(it.Current())) {
      AddCatalog(*catalog, mediaBase, volume, root, found);
    }
  }
  return found;
}

}  // namespace dorv
