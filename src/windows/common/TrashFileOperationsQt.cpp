#include "windows/common/TrashFileOperationsQt.h"

#include <QFile>
#include <QStandardPaths>

#include "engine/settings/kxPaths.h"
#include "engine/store/kxErrors.h"

namespace dorv {

bool TTrashFileOperations::MoveFiles(const std::vector<std::string>& sources,
                                     const std::string& destFolder) {
  return TkxPlainFileOperations().MoveFiles(sources, destFolder);
}

std::string HomeTrashDir() {
  // Qt reads XDG_DATA_HOME by the same rules when it moves to the trash.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() +
         "/Trash";
}

void EnsureHomeTrash(const std::string& trashDir) {
  for (const char* sub : {"/files", "/info"}) {
    try {
      ForceDirectories(trashDir + sub);
    } catch (const std::exception& e) {
      throw EkxError("The trash folder " + trashDir + " cannot be set up: " + e.what());
    }
  }
}

bool TTrashFileOperations::DeleteFiles(const std::string& path, bool toTrash) {
  if (!toTrash) return TkxPlainFileOperations().DeleteFiles(path, false);
  // Without the folders, Qt's move to the trash once used files/ and info/
  // beside the working folder instead.
  EnsureHomeTrash(HomeTrashDir());
  QString inTrash;
  if (!QFile::moveToTrash(QString::fromStdString(path), &inTrash))
    throw EkxError("Unable to move " + path + " to the trash");
  if (!inTrash.startsWith(QLatin1Char('/'))) {
    // Never leave it in a place nobody looks at: put it back.
    QFile::rename(inTrash, QString::fromStdString(path));
    throw EkxError("Unable to move " + path + " to the trash");
  }
  return true;
}

}  // namespace dorv
