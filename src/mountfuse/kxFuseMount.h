// Serves a TkxMountTree to the kernel through libfuse's low-level interface:
// read-only, node numbers straight from the tree, listings with their
// attributes (readdirplus), and the kernel's caches kept for long and told
// of every change the tree's refreshes find. Only dorv-cli links this (and
// libfuse3); the engine's tree knows nothing of it.
#pragma once

#include <functional>
#include <string>

#include "engine/mountfs/kxMountTree.h"

namespace dorv {

struct TkxFuseOptions {
  std::string MountPoint;
  // Stay in the foreground; otherwise the process goes into the background
  // once the mount is in place, so the mount is usable when the command
  // returns.
  bool Foreground = false;
  // One line per refused read or damaged catalog; on stderr in the
  // foreground, in the system log in the background.
  std::function<void(const std::string&)> Log;
};

// Mounts tree at options.MountPoint and serves it until the file system is
// unmounted (fusermount3 -u) or the process gets SIGINT, SIGTERM or SIGHUP.
// Returns 0, or raises EkxError when mounting fails (with the reason).
int ServeMountTree(TkxMountTree& tree, const TkxFuseOptions& options);

}  // namespace dorv
