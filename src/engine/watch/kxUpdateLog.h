// The change lists of updates nobody watched: a media updated because its
// volume was mounted (`dorv-cli watch --update`, `update-mounted`, the
// windows' automatic updates) keeps what changed in a file of its own, so
// the user can read later what the update found.
//
// The files lie in the folder "Updates" of the data folder, one an update,
// named "<YYYY-MM-DD HH-MM-SS> <catalog> - <media>.txt" (local time; '/' and
// control characters of the names made '_'), so a listing by name is a
// listing by time. Each holds a first line
//   "Updated media <media> of <catalog path> from <root>: <totals>"
// and then one line per change as `dorv-cli update --list` prints it
// ("+ path", "- path", "* path", folders ended by '/'), lines ended by LF.
// A file is written whole or not at all (by rename). The folder keeps the
// newest kKeptUpdateLogs files; older ones are removed as new ones come.
#pragma once

#include <ctime>
#include <string>

#include "engine/update/kxMediaUpdate.h"

namespace dorv {

inline constexpr int kKeptUpdateLogs = 500;

// The folder the change lists are kept in.
std::string UpdateLogFolder(const std::string& dataDir);

// Writes the change list of result (an update of the media of catalogPath,
// "Catalogs\Home") made at `when`, and returns the file's path. Raises
// EInOutError when the folder or the file cannot be written; the update
// itself stands either way.
std::string KeepUpdateLog(const std::string& dataDir, const std::string& catalogPath,
                          const TkxUpdateResult& result, std::time_t when);

}  // namespace dorv
