/*
 * Binds an object to one catalog's contents and tree files, creates the empty files of a new
 * catalog, and moves catalogs out of an old data folder. SetBaseName resolves both paths once, and
 * the checks and size queries then work on those stored paths. CreateCatalogFiles and
 * MoveLegacyCatalogs take their paths as arguments and leave the stored names alone.
 */
#include "kxEngine/kxCatalogBase.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "kxEngine/kxErrors.h"
#include "kxEngine/kxFields.h"

namespace dorv {

void TkxCatalogBase::SetBaseName(const std::string& basePath) {
  baseName_ = basePath;
  if (basePath.empty()) {
    catFileName_.clear();
    treFileName_.clear();
    return;
  }
  catFileName_ = ExistingFileIgnoringCase(basePath + ".Cat");
  treFileName_ = ExistingFileIgnoringCase(basePath + ".tre");
}

// Tests the paths stored by the last SetBaseName, contents file first, and reports only the first
// problem.
void TkxCatalogBase::VerifyFiles() const {
  const std::string cls = ClassName();
  if (catFileName_.empty()) throw EkxError("CatFileName missing: " + cls + ".VerifyCatFile");
  if (!FileExists(catFileName_)) {
    throw EkxError("Cat file not found: " + catFileName_ + "\r\n" + cls + ".VerifyCatFile");
  }
  if (treFileName_.empty()) throw EkxError("TreFileName missing: " + cls + ".VerifyTreFile");
  if (!FileExists(treFileName_)) {
    throw EkxError("Tre file not found: " + treFileName_ + "\r\n" + cls + ".VerifyTreFile");
  }
}

int64_t TkxCatalogBase::CatFileSize() const { return FileSize64(catFileName_); }
int64_t TkxCatalogBase::TreFileSize() const { return FileSize64(treFileName_); }

void TkxCatalogBase::CreateCatalogFiles(const std::string& basePath) {
  // All three names are checked before anything is created, so a refusal leaves the disk
  // untouched. lstat also counts a dangling link as an existing file.
  for (const char* ext : {".dat", ".cat", ".tre"}) {
    std::string existing = ExistingFileIgnoringCase(basePath + ext);
    struct stat st {};
    if (::lstat(existing.c_str(), &st) == 0) {
      throw EkxError("A catalog with this name already exists: " + basePath);
    }
  }
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::path(basePath).parent_path();
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    // A folder that already exists sets no error, so only a real failure raises.
    if (ec) throw EInOutError(ec.value(), folder.string());
  }
  for (const char* ext : {".dat", ".tre", ".cat"}) {
    std::string path = basePath + ext;
    // O_EXCL: a file that appeared meanwhile is never truncated.
    int fd = fs_.Open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) RaiseLastOSError(path);
    fs_.Close(fd);
  }
}

void TkxCatalogBase::MoveLegacyCatalogs(const std::string& dataDir, const std::string& catalogsDir,
                                        IkxFileOperations& ops) {
  // The folder's existence marks the move as done: later calls return here and leave files in
  // dataDir alone.
  if (DirectoryExists(catalogsDir)) return;
  std::error_code ec;
  std::filesystem::create_directories(catalogsDir, ec);
  if (ec) throw EInOutError(ec.value(), catalogsDir);
  std::vector<std::string> files;
  for (const char* mask : {"*.dat", "*.cat", "*.tre"}) {
    for (const auto& name : ListFiles(dataDir, mask)) files.push_back(dataDir + "/" + name);
  }
  if (!files.empty()) ops.MoveFiles(files, catalogsDir);
}

}  // namespace dorv
