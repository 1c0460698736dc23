/*
 * Builds a main window over temporary folders and drives it by catalog path or row. Start makes
 * the engine objects first and the form over them, and Stop takes them down with the form first.
 * The data folder outlives both, so a second Start sees the files the earlier window wrote.
 * Selecting goes through real clicks on the form's tree and table, so it needs a started window.
 */
#include "MainWindowFixture.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "Clicks.h"
#include "engine/store/kxCatalogs.h"
#include "windows/common/TextQt.h"
#include "windows/forms/CatalogTreeQt.h"

namespace dorv::test {

std::string SourceLanguagesDir() { return std::string(DORV_SOURCE_DIR) + "/Languages"; }

bool TFolderTrash::DeleteFiles(const std::string& path, bool) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string target = FreeFileName(folder_, fs::path(path).filename().string());
  fs::rename(path, folder_ + "/" + target, ec);
  if (ec) return false;
  // The original path is recorded, not the name the item got in the folder, and only after the
  // move succeeded.
  Trashed.push_back(path);
  return true;
}

// Members are set up in the order of their declaration, so trashDir_ exists by the time trash_
// takes its path.
TMainWindowFixture::TMainWindowFixture(std::string languagesDir)
    : trash_(trashDir_.Path()),
      languagesDir_(languagesDir.empty() ? SourceLanguagesDir() : std::move(languagesDir)) {}

TMainWindowFixture::~TMainWindowFixture() { Stop(); }

void TMainWindowFixture::WriteLanguageSetting(int id) {
  WriteFile(dir_ / "Dorv.Ini", "[Dorv]\r\nLanguageID=" + std::to_string(id) + "\r\n");
}

TFormMain& TMainWindowFixture::Start() {
  Stop();
  paths_ = std::make_unique<TkxPaths>(PluginsDir(), languagesDir_, dir_.Path());
  program_ = std::make_unique<TkxProgram>(dir_.Path(), &trash_, PluginsDir());
  // Values changed in memory by an earlier window are dropped here; only what reached the data
  // folder carries over.
  settings_ = TkxSettings{};
  messages_.Reset();
  subTypes_ = std::make_unique<TkxMediaSubTypes>(paths_->SubTypesFile());
  languages_ = std::make_unique<TLanguageManager>(languagesDir_);
  form_ = std::make_unique<TFormMain>(TFormMainContext{*program_, *paths_, settings_, messages_,
                                                       *subTypes_, *languages_, dialogs_, images_});
  form_->resize(1000, 600);
  form_->show();
  (void)QTest::qWaitForWindowExposed(form_.get());
  (void)QTest::qWaitFor([this] { return form_->SplashShown(); }, 5000);
  QCoreApplication::processEvents();
  return *form_;
}

void TMainWindowFixture::Stop() {
  // The form works on the objects below, and its settings are written as it goes, so it must be
  // destroyed while they still live.
  form_.reset();
  languages_.reset();
  subTypes_.reset();
  program_.reset();
}

QTreeWidgetItem* TMainWindowFixture::Item(const std::string& pathName) {
  TkxCatalog* node = program_->CatalogsRoot().FindByPathName(pathName);
  return node ? static_cast<QTreeWidgetItem*>(node->TreeNode) : nullptr;
}

void TMainWindowFixture::Select(const std::string& pathName) {
  QTreeWidgetItem* item = Item(pathName);
  // On failure QVERIFY2 records it and leaves this function only; the calling test goes on.
  QVERIFY2(item, pathName.c_str());
  ClickItem(*form_->treeCatalogs, item);
}

void TMainWindowFixture::SelectRow(int row) {
  ClickIndex(*form_->lvMedias, form_->lvMedias->model()->index(row, 0));
}

QString TMainWindowFixture::SelectedPath() {
  TkxCatalog* node = form_->SelectedCatalog(false);
  return node ? FromCatalogText(node->GetPathName()) : QString();
}

std::function<int(QDialog&)> TMainWindowFixture::TypeAndOk(const QString& editName,
                                                           const QString& text) {
  // Both texts are captured by copy because the script runs later, from the queue. A missing edit
  // gives Rejected, so a wrong name looks like a cancelled dialog.
  return [editName, text](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>(editName);
    if (!edit) return int(QDialog::Rejected);
    edit->setText(text);
    return int(QDialog::Accepted);
  };
}

}  // namespace dorv::test
