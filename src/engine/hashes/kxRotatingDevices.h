// Whether a file lies on a rotating disk, as the kernel tells it in
// /sys/dev/block/MAJOR:MINOR (a partition answers for its whole disk:
// queue/rotational of the disk). Reading many files at once from such a disk
// makes it seek between them, so readers take its files one at a time;
// everything else (solid-state disks, memory, network and FUSE file systems,
// whose st_dev names no block device) is read on every core.
#pragma once

#include <sys/types.h>

#include <string>

namespace dorv {

// The folder of the block device dev under sysRoot ("/sys"), its disk's
// folder for a partition; "" when dev is no block device sysRoot knows.
std::string BlockDeviceFolder(dev_t dev, const std::string& sysRoot = "/sys");

// True when the block device holding files of st_dev dev rotates.
bool IsRotatingDevice(dev_t dev, const std::string& sysRoot = "/sys");

}  // namespace dorv
