// A real main window over a temporary data directory, with the program's
// engine objects, the source tree's language files and scripted dialogs.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxPaths.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxFileOperations.h"
#include "engine/store/kxMediaTypes.h"
#include "windows/common/FormImages.h"
#include "windows/forms/frmMain.h"
#include "windows/settings/LanguageQt.h"

class QTreeWidgetItem;

namespace dorv::test {

// Stands in for the desktop trash: deleted items are moved into a folder.
class TFolderTrash final : public IkxFileOperations {
 public:
  explicit TFolderTrash(std::string folder) : folder_(std::move(folder)) {}
  bool MoveFiles(const std::vector<std::string>& sources, const std::string& destFolder) override {
    return plain_.MoveFiles(sources, destFolder);
  }
  bool DeleteFiles(const std::string& path, bool toTrash) override;
  std::vector<std::string> Trashed;

 private:
  std::string folder_;
  TkxPlainFileOperations plain_;
};

class TMainWindowFixture {
 public:
  // languagesDir: empty uses the source tree's Languages folder.
  explicit TMainWindowFixture(std::string languagesDir = {});
  ~TMainWindowFixture();

  // Writes Dorv.Ini with LanguageID, so that no language dialog comes.
  void WriteLanguageSetting(int id);
  // Creates the window (the start-up runs), shows it and waits until the
  // splash has been shown. Any earlier window is destroyed first (its
  // settings are written).
  TFormMain& Start();
  void Stop();
  TFormMain& Form() { return *form_; }

  // Native path below the data directory.
  std::string Data(const std::string& relative) const { return dir_ / relative; }
  const std::string& DataDir() const { return dir_.Path(); }

  // The tree item of a catalog path; null when none.
  QTreeWidgetItem* Item(const std::string& pathName);
  void Select(const std::string& pathName);
  void SelectRow(int row);
  QString SelectedPath();

  // A dialog script that types into the named line edit and presses Ok.
  static std::function<int(QDialog&)> TypeAndOk(const QString& editName, const QString& text);

  TempDir dir_;
  TempDir trashDir_;
  TFolderTrash trash_;
  std::string languagesDir_;
  std::unique_ptr<TkxProgram> program_;
  std::unique_ptr<TkxPaths> paths_;
  TkxSettings settings_;
  TkxMessages messages_;
  std::unique_ptr<TkxMediaSubTypes> subTypes_;
  std::unique_ptr<TLanguageManager> languages_;
  TScriptedDialogs dialogs_;
  TFormImages images_;
  std::unique_ptr<TFormMain> form_;
};

// The source tree's Languages folder.
std::string SourceLanguagesDir();

}  // namespace dorv::test
