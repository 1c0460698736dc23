// The catalogued medias that lie on mounted volumes.
//
// A media is on a volume when its record's serial is the volume's (or one
// of the serials earlier versions gave it) and its root folder, the media
// folder the catalog's side file records, is shown by a mount of that
// volume: the test `dorv-cli locate` makes (LocateEntry, kxMediaLocator.h).
// A media with the serial kNoSerial is never found.
#pragma once

#include <string>
#include <vector>

#include "engine/acquisition/kxDrives.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

class TkxCatalog;
class TkxMediaBase;

struct TkxKnownMedia {
  std::string CatalogPath;  // the catalog's tree path ("Catalogs\Home")
  std::string BasePath;     // its files' base path
  MediaRecord Record;       // as read when the media was found
  std::string MountPoint;   // the mount the media was found through
  std::string MediaRoot;    // the media's root folder there
  // The user asked for the media to be updated whenever its volume is
  // mounted (kxUserMarks.h); the watch updates it then, unasked.
  bool AutoUpdate = false;
};

struct TkxKnownMediasFound {
  std::vector<TkxKnownMedia> Medias;  // by catalog in tree order, then table order
  struct TUnread {
    std::string CatalogPath, Reason;
  };
  std::vector<TUnread> Errors;  // the catalogs that could not be read
};

// The medias of the catalogs under node (node itself when it is a catalog)
// that lie on `volume`, or on any mounted volume when volume is null. The
// catalogs' media tables are read through mediaBase, as a reader reads (no
// lock, nothing written); the node's tree must be loaded.
TkxKnownMediasFound FindKnownMedias(TkxCatalog& node, TkxMediaBase& mediaBase,
                                    const TkxVolume* volume, const TkxVolumeRoot& root = {});

}  // namespace dorv
