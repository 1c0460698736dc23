/*
 * Turns kernel notices about the mount table into lists of volumes that came and went. The
 * constructor opens the descriptors, consumes the pending state and takes a first list;
 * WaitForChanges then sleeps, lists again, compares with the kept list and replaces it. Stop() may
 * come from elsewhere and acts only through the eventfd, while volumes_ has no lock and belongs to
 * the waiting thread.
 */
#include "engine/watch/kxMountWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <tuple>

#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

using TVolumeKey = std::tuple<std::string, std::string, std::string>;

TVolumeKey KeyOf(const TkxVolume& v) { return {v.MountPoint, v.Source, v.Serial}; }

}  // namespace

// Volumes are matched by their whole key, so one whose serial changes at the same mount point is
// in both lists: the new entry in Mounted, the old one in Unmounted. Each list keeps the order of
// the vector it was taken from.
TkxMountChanges CompareVolumes(const std::vector<TkxVolume>& before,
                               const std::vector<TkxVolume>& after) {
  std::set<TVolumeKey> had, has;
  for (const TkxVolume& v : before) had.insert(KeyOf(v));
  for (const TkxVolume& v : after) has.insert(KeyOf(v));
  TkxMountChanges changes;
  for (const TkxVolume& v : after) {
    if (!had.count(KeyOf(v))) changes.Mounted.push_back(v);
  }
  for (const TkxVolume& v : before) {
    if (!has.count(KeyOf(v))) changes.Unmounted.push_back(v);
  }
  return changes;
}

TkxMountWatch::TkxMountWatch(TkxVolumeRoot root) : root_(std::move(root)) {
  const std::string table = root_.Path("/proc/self/mountinfo");
  mountsFd_ = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
  if (mountsFd_ < 0) {
    throw EkxError("Cannot watch the mounts: " + table + ": " + std::strerror(errno));
  }
  stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) {
    // close() may overwrite errno, so it is saved first. The descriptor is closed by hand because
    // the destructor does not run when a constructor throws.
    const int error = errno;
    ::close(mountsFd_);
    throw EkxError(std::string("Cannot watch the mounts: eventfd: ") + std::strerror(error));
  }
  // A first poll takes the table's current state as seen, so that only later
  // changes wake the wait.
  pollfd first{mountsFd_, POLLPRI, 0};
  ::poll(&first, 1, 0);
  // Must follow the poll: a mount made between the two is then in this list and at worst causes
  // one wake without differences. Listed before the poll, it could be marked as seen yet be absent
  // from the list.
  volumes_ = ListVolumes(root_);
}

TkxMountWatch::~TkxMountWatch() {
  ::close(mountsFd_);
  ::close(stopFd_);
}

void TkxMountWatch::Stop() const {
  const uint64_t one = 1;
  // Nothing to do when it fails: the counter is already non-zero then.
  [[maybe_unused]] ssize_t written = ::write(stopFd_, &one, sizeof one);
}

bool TkxMountWatch::WaitForChanges(TkxMountChanges& changes) {
  for (;;) {
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {mountsFd_, POLLPRI, 0}};
    const int n = ::poll(fds, 2, -1);
    if (n < 0) {
      // A signal only interrupts the sleep. If its handler called Stop(), the next poll finds the
      // counter set and returns at once.
      if (errno == EINTR) continue;
      throw EkxError(std::string("Cannot watch the mounts: poll: ") + std::strerror(errno));
    }
    // The stop counter is left set: every later wait ends at once too.
    if (fds[0].revents & POLLIN) return false;
    if (!(fds[1].revents & (POLLPRI | POLLERR))) continue;
    std::vector<TkxVolume> now = ListVolumes(root_);
    changes = CompareVolumes(volumes_, now);
    // The new list becomes the base for the next comparison, so each difference is told once.
    volumes_ = std::move(now);
    if (!changes.Empty()) return true;
  }
}

}  // namespace dorv
