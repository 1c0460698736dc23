// Where a catalogued entry lies on the real media: the volume holding the
// media (found by the serial number of its record, kxDrives.h), the media's
// root on it (the volume's root, or the folder the media was taken from as
// the catalog's side file records it, kxMediaFolders.h) and the real path of
// the entry below that root.
//
// Entry paths are in the catalog's form: components relative to the media
// root joined by '\', no leading or trailing '\' ("" is the root). A name was
// recorded with SafeCatalogName (';' as ',', '\' and control bytes as '_'),
// which cannot be undone; so each component is looked up on the volume by
// its own name first and, when no such entry exists, among the folder's
// entries whose recorded form equals it (the first in byte order when
// several do). A component that is empty, ".", ".." or holds '/' or a NUL
// byte names nothing: a damaged or hostile catalog never leads outside the
// mounted volume by its names.
#pragma once

#include <string>
#include <string_view>

#include "engine/acquisition/kxDrives.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

// What the caller is about to open.
enum class TkxEntryKind {
  File,    // anything but a folder
  Folder,  // a folder (a link to one serves)
  Either,
};

enum class TkxEntryState {
  Found,       // RealPath is the entry on the mounted volume
  NotMounted,  // no mounted volume has the media's serial number
  Changed,     // the volume is there but the entry is not (or is of the other kind)
  InArchive,   // the entry lies inside a file on the volume (an archive's entry)
};

struct TkxEntryLocation {
  TkxEntryState State = TkxEntryState::NotMounted;
  // The volume's mount point; empty when not mounted.
  std::string MountPoint;
  // The media's root folder on the volume (the mount point for a media
  // taken from the volume's root); empty when not mounted.
  std::string MediaRoot;
  // Found: the entry's real path. Changed: the path to tell the user, the
  // components found on the volume followed by the others as catalogued,
  // joined by '/'. InArchive: the real path of the file holding the entry.
  // Empty when not mounted.
  std::string RealPath;
  // InArchive: the entry's path inside that file, as catalogued, joined by
  // '/'; empty otherwise.
  std::string InnerPath;
};

// Finds the volume of record (by SerialNumber, over the volumes under
// `volumes`), the media's root folder on it and the entry below that. folder
// is the media's folder relative to its file system's root ("" for the
// root); a folder that is gone, or that no mount of the volume shows, makes
// the entry Changed.
TkxEntryLocation LocateEntry(const MediaRecord& record, const std::string& folder,
                             std::string_view entryPath, TkxEntryKind kind,
                             const TkxVolumeRoot& volumes = {});
// The same for a media taken from its volume's root.
TkxEntryLocation LocateEntry(const MediaRecord& record, std::string_view entryPath,
                             TkxEntryKind kind, const TkxVolumeRoot& volumes = {});
// The same for the media of record in the catalog of basePath: its folder is
// read from the catalog's side file.
TkxEntryLocation LocateCatalogEntry(const std::string& basePath, const MediaRecord& record,
                                    std::string_view entryPath, TkxEntryKind kind,
                                    const TkxVolumeRoot& volumes = {});

// The entry below a media root already found (MountPoint and MediaRoot are
// set to it); State is Found, Changed or InArchive.
TkxEntryLocation LocateEntryOnVolume(const std::string& mountPoint, std::string_view entryPath,
                                     TkxEntryKind kind);

}  // namespace dorv
