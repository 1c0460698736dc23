/*
 * Creates an empty catalog from the folder and name chosen in the inherited name dialog. Execute
 * runs that dialog through the base class; Commit, the overridden hook, makes the base checks
 * first and then has catalogBase_ create the files. Both build the path in the same way, so the
 * path returned to the caller is the one whose files were created.
 */
#include "windows/forms/frmNewCatalog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxErrors.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/TextQt.h"

namespace dorv {

TFormNewCatalog::TFormNewCatalog(IDialogs& dialogs, const TFormImages& images,
                                 TkxCatalogBase& catalogBase, std::string dataDir, QWidget* parent)
    : TFormCatalogName(dialogs, images, QStringLiteral("edtCatalogName"), tbiAddCatalog, 322,
                       parent),
      catalogBase_(catalogBase),
      dataDir_(std::move(dataDir)) {
  setObjectName(QStringLiteral("FormNewCatalog"));
  // Runs after the base constructor, because the texts go into controls inherited from it.
  RetranslateUi();
}

void TFormNewCatalog::RetranslateUi() {
  setWindowTitle(QStringLiteral("New Catalog"));
  lblExplanation->setText(QStringLiteral(
      "A catalog is a collection of medias. You can create as many catalogs as you want.  If "
      "you have many CD cases, for example, you can create one catalog for each CD case, or you "
      "can create catalogs to group different types of medias, for example, one catalog for "
      "your CDs and other for your DVDs. Another example is: one catalog for your MP3 CDs, other "
      "for your Video CDs, etc... You can also create folders to group catalogs together.  After "
      "you create a catalog, you can start adding medias to that catalog."));
  Label1->setText(QStringLiteral("Add Catalog to Folder:"));
  GroupBox1->setTitle(QStringLiteral("DataBase Properties"));
  Label2->setText(QStringLiteral("Catalog Name:"));
  BtnOk->setText(QStringLiteral("&Ok"));
  BtnCancel->setText(QStringLiteral("&Cancel"));
}

QString TFormNewCatalog::Execute() {
  if (!Run()) return {};
  // BaseFolder "Music" and name "Jazz" give "Music\Jazz", a catalog path and not yet a file path.
  return BaseFolder + QLatin1Char('\\') + Name();
}

bool TFormNewCatalog::Commit() {
  // A name the base class refuses ends here, before anything is written to disk.
  if (!TFormCatalogName::Commit()) return false;
  const QString path = BaseFolder + QLatin1Char('\\') + Name();
  try {
    // The catalog path is turned into a native path under dataDir_ only for this call.
    catalogBase_.CreateCatalogFiles(CatalogPathToNative(dataDir_, ToCatalogText(path)));
  } catch (const std::exception& e) {
    dialogs_.Error(MessageParent(), windowTitle(), FromCatalogText(e.what()));
    return false;
  }
  return true;
}

}  // namespace dorv
