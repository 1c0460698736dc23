// Files of a hashed media that moved between two walks: a file the old walk
// had at one path, with a hash for its size and time, that is gone from it,
// while the new walk has a file of the same size at a path the old one did
// not have whose bytes hash the same. Only new files of a size some gone
// hashed file had are read; each gone file is the source of one move at
// most (gone files of equal content pair with new ones of the same name
// first, then in catalog order).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/hashes/kxHashReading.h"
#include "engine/hashes/kxHashStore.h"

namespace dorv {

struct TkxDetectedMoves {
  std::vector<std::pair<std::string, std::string>> Moves;  // (old path, new path)
  // The hashes taken of new files (moved or not), as rows of the new walk.
  std::vector<TkxHashRow> Fresh;
};

// oldHashes: the rows of the media as the old walk (oldSection) catalogued
// it; newSection was walked from rootPath. reading's Batch is its own.
TkxDetectedMoves DetectMoves(const std::map<std::string, TkxHashRow>& oldHashes,
                             std::string_view oldSection, std::string_view newSection,
                             const std::string& rootPath, TkxHashReadOptions reading = {});

}  // namespace dorv
