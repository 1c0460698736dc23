// The desktop trash without the desktop: catalogs and folders the user deletes go to the
// user's trash as the freedesktop.org trash rules lay it out, so a file manager lists them
// and can put them back.
//
//   $XDG_DATA_HOME/Trash/          (~/.local/share/Trash when the variable is unset or
//     files/NAME                    relative) the item itself, under a name free in files/
//     info/NAME.trashinfo           "[Trash Info]", "Path=" the item's absolute path with
//                                   bytes outside [A-Za-z0-9-_.~/] as %XX, and
//                                   "DeletionDate=" the local time YYYY-MM-DDThh:mm:ss
//
// The info file is made first (exclusively, which also reserves the name); a move that
// fails takes it back. Items on another file system than the trash are refused rather than
// copied: a copy would leave two of them half way.
#pragma once

#include <string>
#include <vector>

#include "engine/store/kxFileOperations.h"

namespace dorv {

class TkxTrashFileOperations final : public IkxFileOperations {
 public:
  // trashDir empty: HomeTrashFolder().
  explicit TkxTrashFileOperations(std::string trashDir = {}) : trashDir_(std::move(trashDir)) {}
  bool MoveFiles(const std::vector<std::string>& sources, const std::string& destFolder) override;
  // With toTrash, the item goes to the trash and nothing is deleted for good; EkxError says
  // why when it cannot, and the item stays where it was. Returns true then.
  bool DeleteFiles(const std::string& path, bool toTrash) override;

 private:
  std::string trashDir_;
};

// $XDG_DATA_HOME/Trash, or $HOME/.local/share/Trash when that variable is unset or relative.
std::string HomeTrashFolder();

// The trash info file's text for an item at path deleted at the local time given as
// "YYYY-MM-DDThh:mm:ss".
std::string TrashInfoText(const std::string& path, const std::string& deletionDate);

}  // namespace dorv
