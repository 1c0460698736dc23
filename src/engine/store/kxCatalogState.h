// One committed state of a catalog for one reading operation.
//
// A reader opens the catalog's files one after the other and by name, while
// another program may commit a change between two opens (a rename replaces
// all three files): the media table of one state and the contents file of
// another make a sound catalog look damaged, or list the wrong lines.
// ReadOneState runs a reading operation and runs it again when the committed
// state changed while it ran, so that what it returns (or the damage it
// reports) comes from one state. A state is told by the files readers read
// (ReadableView, kxCatalogFiles.h), their identities and the bounds of an add
// under way; an add appending meanwhile changes nothing readers read.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/store/kxCatalogFiles.h"

namespace dorv {

struct TkxCatalogStateStamp {
  TkxCatalogView View;
  std::array<std::pair<dev_t, ino_t>, 3> Files{};  // contents, tree, table
  bool operator==(const TkxCatalogStateStamp& other) const;
};

// The stamp of the committed state of the catalog at basePath, as of now.
TkxCatalogStateStamp StampOfState(const std::string& basePath);

// Runs read() until one run began and ended in the same committed state
// (at most a few dozen runs; a catalog changed faster than it can be read is
// read once more and taken as that run finds it). An exception from a run in
// an unchanged state is raised; one from a run during which the state
// changed leads to another run.
template <typename Read>
auto ReadOneState(const std::string& basePath, Read&& read) -> decltype(read()) {
  constexpr int kRuns = 50;
  for (int run = 1;; ++run) {
    const TkxCatalogStateStamp before = StampOfState(basePath);
    try {
      auto result = read();
      if (run == kRuns || StampOfState(basePath) == before) return result;
    } catch (...) {
      if (run == kRuns || StampOfState(basePath) == before) throw;
    }
  }
}

}  // namespace dorv
