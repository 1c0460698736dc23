// Updating a media found on a mounted volume (kxKnownMedias.h).
//
// The update is the ordinary one (TkxMediaUpdater, kxMediaUpdate.h): walked
// from the media's root on the volume with the options the media was added
// with, written under the catalog's writer lock, so two updaters of one
// catalog run one after the other and a walk that fails (the volume
// unmounted under it, a read error) leaves the catalog as it was. Before the
// walk the media's record is read again: when it no longer is the one found
// (another watcher, the windows or the user updated, renamed or deleted the
// media meanwhile) the media is left alone, so a media is not walked twice
// for one mount.
//
// A volume unmounted while its media is walked (a lazy unmount, which the
// walk's open folders do not hold off) stops the walk at the next folder:
// the media's root then shows another file system, and a walk finished there
// would record its serial and miss the volume's files. The catalog stays as
// it was and EkxError says so.
#pragma once

#include <optional>

#include "engine/acquisition/kxScanProgress.h"
#include "engine/update/kxMediaUpdate.h"
#include "engine/watch/kxKnownMedias.h"

namespace dorv {

// The update's result, or nullopt when the media was left alone as above.
// Raises what UpdateMedia raises; the catalog is as it was then.
std::optional<TkxUpdateResult> UpdateKnownMedia(TkxMediaUpdater& updater, TkxMediaBase& mediaBase,
                                                const TkxKnownMedia& media,
                                                IkxScanProgress* progress,
                                                const TkxVolumeRoot& root = {});

}  // namespace dorv
