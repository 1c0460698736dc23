/*
 * Writes one text file for each finished update and keeps their folder to a fixed number.
 * KeepUpdateLog creates the folder, builds a name that begins with the local time, writes the text
 * and then prunes. Pruning relies on that name format, as age is judged by name order and not by
 * file times.
 */
#include "engine/watch/kxUpdateLog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/store/kxErrors.h"
#include "engine/store/kxFileSystem.h"
#include "engine/update/kxMediaComparison.h"

namespace dorv {

namespace {

// A name as a part of a file name.
std::string FileNamePart(std::string name) {
  // The cast matters where char is signed: bytes of UTF-8 letters from 0x80 up would be negative,
  // pass the < 0x20 test and become '_'.
  for (char& c : name) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  return name;
}

// Only names ending in ".txt" with something before it are counted or removed. A file that cannot
// be removed is left without an error, since ec is not looked at.
void RemoveOldest(const std::string& folder) {
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) names.push_back(name);
  }
  if (names.size() <= size_t(kKeptUpdateLogs)) return;
  std::sort(names.begin(), names.end());
  // With 503 names and 500 kept, i runs over 0, 1 and 2, the three oldest after the sort.
  for (size_t i = 0; i + kKeptUpdateLogs < names.size(); ++i) {
    std::filesystem::remove(folder + "/" + names[i], ec);
  }
}

}  // namespace

std::string UpdateLogFolder(const std::string& dataDir) { return dataDir + "/Updates"; }

std::string KeepUpdateLog(const std::string& dataDir, const std::string& catalogPath,
                          const TkxUpdateResult& result, std::time_t when) {
  const std::string folder = UpdateLogFolder(dataDir);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw EInOutError(ec.value(), folder);

  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
  // Only the last part of the tree path goes into the name: "Catalogs\Home" gives "Home". A path
  // without '\' is used whole.
  const size_t slash = catalogPath.rfind('\\');
  const std::string catalog =
      slash == std::string::npos ? catalogPath : catalogPath.substr(slash + 1);
  std::string path = folder + "/" + stamp + " " + FileNamePart(catalog) + " - " +
                     FileNamePart(result.Record.Name) + ".txt";
  // Two updates of one media within a second keep a file each.
  for (int n = 2; PathExists(path); ++n) {
    // The second file of the same second gets " (2)" before the extension, the third " (3)", and
    // so on until a name is free.
    path = folder + "/" + stamp + " " + FileNamePart(catalog) + " - " +
           FileNamePart(result.Record.Name) + " (" + std::to_string(n) + ").txt";
  }

  std::string text = "Updated media " + result.Record.Name + " of " + catalogPath + " from " +
                     result.RootPath + ": " + ChangeTotalsText(result.Comparison.Totals) + "\n";
  for (const TkxMediaChange& change : result.Comparison.Changes) {
    text += ChangeListLine(change);
    text += '\n';
  }
  WriteFileAtomically(path, text);
  // Pruning comes after the write, so the new file is counted among those kept and a write that
  // throws removes nothing.
  RemoveOldest(folder);
  return path;
}

}  // namespace dorv
