// The program's file operations: catalogs and folders deleted by the user go
// to the desktop trash, so they can be restored from there; moves are plain
// renames.
#pragma once

#include "kxEngine/kxFileOperations.h"

namespace dorv {

class TTrashFileOperations final : public IkxFileOperations {
 public:
  bool MoveFiles(const std::vector<std::string>& sources, const std::string& destFolder) override;
  // With toTrash, the item goes to the trash and nothing is deleted for good
  // when there is no trash: the call then fails and the item stays.
  bool DeleteFiles(const std::string& path, bool toTrash) override;

 private:
  TkxPlainFileOperations plain_;
};

}  // namespace dorv
