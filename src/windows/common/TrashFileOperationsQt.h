// The program's file operations: catalogs and folders deleted by the user go
// to the desktop trash, so they can be restored from there; moves are plain
// renames.
#pragma once

#include <string>

#include "engine/store/kxFileOperations.h"

namespace dorv {

class TTrashFileOperations final : public IkxFileOperations {
 public:
  bool MoveFiles(const std::vector<std::string>& sources, const std::string& destFolder) override;
  // With toTrash, the item goes to the trash and nothing is deleted for good.
  // The user's trash ($XDG_DATA_HOME/Trash with files/ and info/, see
  // HomeTrashDir) is made when missing, as the desktop's trash rules say.
  // When it cannot be made or the move fails, EkxError says why and the item
  // stays where it was.
  bool DeleteFiles(const std::string& path, bool toTrash) override;
};

// The user's trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when
// that variable is unset or relative.
std::string HomeTrashDir();
// Makes the trash folder with its files/ and info/ (and the missing folders
// above it) with mode 0700; EkxError names the folder that cannot be made.
void EnsureHomeTrash(const std::string& trashDir);

}  // namespace dorv
