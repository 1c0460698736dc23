/*
 * Finds free names and moves or deletes files directly, without a trash. MoveFiles picks another
 * name when one is taken, while MoveFile refuses an existing target. Failed moves and deletions
 * are reported as false.
 */
#include "engine/store/kxFileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/store/kxFileNames.h"

namespace dorv {

namespace fs = std::filesystem;

std::string FreeFileName(const std::string& folder, const std::string& name) {
  std::error_code ec;
  if (!fs::exists(fs::path(folder) / name, ec)) return name;
  std::string stem = RemoveFileExt(name), ext = ExtractFileExt(name);
  for (int i = 2;; ++i) {
    std::string candidate = stem + " (" + std::to_string(i) + ")" + ext;
    if (!fs::exists(fs::path(folder) / candidate, ec)) return candidate;
  }
}

bool RenameNoReplace(const std::string& source, const std::string& target) {
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // These two codes mean the flag is not supported; other errors, such as an existing target, are
  // final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot refuse to replace by itself: check first.
  struct stat st {};
  // lstat does not follow links, so a dangling link also counts as an existing target.
  if (::lstat(target.c_str(), &st) == 0) return false;
  return std::rename(source.c_str(), target.c_str()) == 0;
}

bool IkxFileOperations::MoveFile(const std::string& source, const std::string& target) {
  return RenameNoReplace(source, target);
}

bool TkxPlainFileOperations::MoveFiles(const std::vector<std::string>& sources,
                                       const std::string& destFolder) {
  bool ok = true;
  for (const auto& src : sources) {
    // The name is chosen after the earlier moves, so two sources called x.dat become "x.dat" and
    // "x (2).dat". A failed move does not stop the rest.
    std::string target = destFolder + "/" + FreeFileName(destFolder, ExtractFileName(src));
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
