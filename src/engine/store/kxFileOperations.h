// Moving and deleting files the way the desktop does it.
//
// The engine never deletes a catalog for good or moves one by itself: it asks
// an IkxFileOperations. The program supplies one that uses the desktop trash;
// the engine's own TkxPlainFileOperations renames and unlinks, and tests
// supply fakes.
#pragma once

#include <string>
#include <vector>

namespace dorv {

class IkxFileOperations {
 public:
  virtual ~IkxFileOperations() = default;
  // Moves each file into destFolder. A name already taken there gets a free
  // name ("x (2).dat"). Returns false when a move failed.
  virtual bool MoveFiles(const std::vector<std::string>& sources,
                         const std::string& destFolder) = 0;
  // Deletes a file or a folder with everything in it; to the trash when
  // toTrash is set and the implementation has one.
  virtual bool DeleteFiles(const std::string& path, bool toTrash) = 0;
  // Moves one file or folder to exactly target (a full path). An existing
  // target is never replaced: the move then fails. A catalog moves its files
  // one by one with this so that all three keep one base name.
  virtual bool MoveFile(const std::string& source, const std::string& target);
};

// Renames source to target unless target exists (no replacing, also between
// the check and the rename where the file system supports it).
bool RenameNoReplace(const std::string& source, const std::string& target);

// rename(2) and unlink(2); it has no trash, so toTrash deletes for good.
class TkxPlainFileOperations final : public IkxFileOperations {
 public:
  bool MoveFiles(const std::vector<std::string>& sources, const std::string& destFolder) override;
  bool DeleteFiles(const std::string& path, bool toTrash) override;
};

// The first of "name.ext", "name (2).ext", "name (3).ext" ... that does not
// exist in folder.
std::string FreeFileName(const std::string& folder, const std::string& name);

}  // namespace dorv
