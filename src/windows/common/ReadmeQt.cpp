/*
 * Looks for the guide at two places relative to the languages folder and gives the first that is a
 * regular file.
 */
#include "windows/common/ReadmeQt.h"

#include <QFileInfo>
#include <string>

#include "engine/settings/kxPaths.h"

namespace dorv {

QUrl ReadmeUrlFor(const std::string& languagesDir) {
  for (const char* relative : {"../README.md", "../../doc/dorv/README.md"}) {
    const QFileInfo file(QString::fromStdString(ResolvePath(languagesDir, relative)));
    if (file.isFile()) return QUrl::fromLocalFile(file.absoluteFilePath());
  }
  // An empty QUrl tells the caller there is no guide.
  return {};
}

QUrl ReadmeUrl() {
  try {
    return ReadmeUrlFor(LanguagesDirFor(CurrentPathInputs()));
  } catch (const std::exception&) {
    return {};  // no /proc/self/exe: no guide to point at
  }
}

}  // namespace dorv
