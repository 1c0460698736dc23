// Reading the content hashes of many files at once: files on a rotating
// disk one at a time per disk (kxRotatingDevices.h), all others on every
// core, with the results handed back in batches on the calling thread (where
// a pass writes them to the side store), and progress in bytes with the time
// left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/hashes/kxContentHash.h"

namespace dorv {

struct TkxHashProgress {
  int64_t DoneBytes = 0, TotalBytes = 0;
  size_t DoneFiles = 0, TotalFiles = 0;
  double Seconds = 0;  // since the reading began
  // Seconds still to go at the rate so far; < 0 while unknown.
  double SecondsLeft() const;
};

// "Hashing: 1,2 GB of 3,4 GB (512 of 1.024 files), 2 min left".
std::string HashProgressText(const TkxHashProgress& progress);

struct TkxHashedFile {
  size_t Index = 0;  // in the list read
  TkxFileHash Result;
};

struct TkxHashReadOptions {
  // Readers for the files of devices that do not rotate; 0: one per core.
  unsigned Threads = 0;
  // Called on the calling thread with the files read since the last call:
  // about once a second, after every so many files or bytes, and at the end.
  std::function<void(std::vector<TkxHashedFile>& batch)> Batch;
  // Called on the calling thread about ten times a second and at the end.
  std::function<void(const TkxHashProgress&)> Progress;
  // Asked as often; true stops the reading (files under way are dropped).
  std::function<bool()> Cancel;
  // Runs on the reading thread after the first block of each file (tests
  // change a file there).
  std::function<void(const std::string& path)> AfterFirstRead;
  // How many files and bytes make a batch at most.
  size_t BatchFiles = 1024;
  int64_t BatchBytes = int64_t(256) << 20;
};

struct TkxHashReadSummary {
  bool Cancelled = false;
  size_t Files = 0;  // read to the end, whatever the outcome
  int64_t Bytes = 0;
  double Seconds = 0;
};

// Hashes the files at paths (sizes: what each is expected to hold, for the
// progress; the same length as paths).
TkxHashReadSummary ReadHashes(const std::vector<std::string>& paths,
                              const std::vector<int64_t>& sizes, const TkxHashReadOptions& options);

}  // namespace dorv
