#include "common/TrashFileOperationsQt.h"

#include <QFile>

namespace dorv {

bool TTrashFileOperations::MoveFiles(const std::vector<std::string>& sources,
                                     const std::string& destFolder) {
  return plain_.MoveFiles(sources, destFolder);
}

bool TTrashFileOperations::DeleteFiles(const std::string& path, bool toTrash) {
  if (!toTrash) return plain_.DeleteFiles(path, false);
  return QFile::moveToTrash(QString::fromStdString(path));
}

}  // namespace dorv
