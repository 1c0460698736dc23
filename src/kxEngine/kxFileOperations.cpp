/*
 * Moves and deletes files directly on disk, choosing for each moved file a name not yet taken in
 * the target folder.
 */
#include "kxEngine/kxFileOperations.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kxEngine/kxFields.h"

namespace dorv {

namespace fs = std::filesystem;

std::string FreeFileName(const std::string& folder, const std::string& name) {
  std::error_code ec;
  if (!fs::exists(fs::path(folder) / name, ec)) return name;
  std::string stem = RemoveFileExt(name), ext = ExtractFileExt(name);
  // With a.dat taken, tries a (2).dat, then a (3).dat, until one is free.
  for (int i = 2;; ++i) {
    std::string candidate = stem + " (" + std::to_string(i) + ")" + ext;
    if (!fs::exists(fs::path(folder) / candidate, ec)) return candidate;
  }
}

bool TkxPlainFileOperations::MoveFiles(const std::vector<std::string>& sources,
                                       const std::string& destFolder) {
  bool ok = true;
  for (const auto& src : sources) {
    std::string target = destFolder + "/" + FreeFileName(destFolder, ExtractFileName(src));
    // A failed rename does not stop the rest, but makes the result false.
    if (std::rename(src.c_str(), target.c_str()) != 0) ok = false;
  }
  return ok;
}

bool TkxPlainFileOperations::DeleteFiles(const std::string& path, bool /*toTrash*/) {
  std::error_code ec;
  // A path that does not exist is no error here, so the result is true.
  fs::remove_all(path, ec);
  return !ec;
}

}  // namespace dorv
