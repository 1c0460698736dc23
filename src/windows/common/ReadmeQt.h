// The program's guide: README.md beside the program in a build tree or a
// portable copy, share/doc/dorv/README.md in an install at any prefix. The
// about box and the Help menu open it in the desktop's viewer.
#pragma once

#include <QUrl>
#include <string>

namespace dorv {

// The file URL of the guide of the running program; empty when it is absent.
QUrl ReadmeUrl();
// The same, given the folder of the languages (Languages beside the program
// in a build tree, share/dorv/Languages in an install).
QUrl ReadmeUrlFor(const std::string& languagesDir);

}  // namespace dorv
