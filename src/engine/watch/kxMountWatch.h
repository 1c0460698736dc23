// TkxMountWatch: tells which volumes were mounted and unmounted.
//
// The kernel marks /proc/self/mountinfo with POLLPRI (and POLLERR) whenever
// the process's mount table changes; the watch sleeps in poll() on it and on
// an eventfd that Stop() writes, so it costs nothing while nothing happens and
// stops at once when asked. After each mark the volumes are listed again
// (ListVolumes, kxDrives.h) and compared with the last list: a volume is
// the same one while its mount point, source and serial stay; a volume
// mounted again at another mount point is unmounted at the old one and
// mounted at the new one.
#pragma once

#include <string>
#include <vector>

#include "engine/acquisition/kxDrives.h"

namespace dorv {

struct TkxMountChanges {
  std::vector<TkxVolume> Mounted;    // sorted by mount point
  std::vector<TkxVolume> Unmounted;  // as they were listed before
  bool Empty() const { return Mounted.empty() && Unmounted.empty(); }
};

class TkxMountWatch {
 public:
  // Lists the volumes mounted now (Volumes()). Raises EkxError when the
  // mount table or the eventfd cannot be opened.
  explicit TkxMountWatch(TkxVolumeRoot root = {});
  ~TkxMountWatch();
  TkxMountWatch(const TkxMountWatch&) = delete;
  TkxMountWatch& operator=(const TkxMountWatch&) = delete;

  // The volumes as last listed.
  const std::vector<TkxVolume>& Volumes() const { return volumes_; }

  // Blocks until the list of volumes differs from the last one (a change of
  // the table that leaves the volumes as they were, such as a remount of
  // the same volume read-only, is passed over) and returns true with the
  // differences; returns false once Stop() was called (before or during the
  // wait). One thread waits at a time.
  bool WaitForChanges(TkxMountChanges& changes);

  // Ends the current and every later wait. Safe from any thread and from a
  // signal handler (one write(2) to the eventfd).
  void Stop() const;

 private:
  TkxVolumeRoot root_;
  int mountsFd_ = -1;
  int stopFd_ = -1;
  std::vector<TkxVolume> volumes_;
};

// The differences between two lists of volumes, as WaitForChanges tells them.
TkxMountChanges CompareVolumes(const std::vector<TkxVolume>& before,
                               const std::vector<TkxVolume>& after);

}  // namespace dorv
