/*
 * Fits the shared name dialog out for a new catalog folder, giving it its texts, picture and
 * minimum height, and turns the yes or no of Run into the typed name.
 */
#include "windows/forms/frmCatFolder.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "windows/common/FormImages.h"

namespace dorv {

TFormCatFolder::TFormCatFolder(IDialogs& dialogs, const TFormImages& images, QWidget* parent)
    : TFormCatalogName(dialogs, images, QStringLiteral("edtFolderName"), tbiAddFolder, 273,
                       parent) {
  setObjectName(QStringLiteral("FormCatFolder"));
  // Must follow the base constructor, which creates the labels and buttons without texts.
  RetranslateUi();
}

void TFormCatFolder::RetranslateUi() {
  setWindowTitle(QStringLiteral("Create Catalog Folder"));
  lblExplanation->setText(QStringLiteral(
      "A catalog folder is group of catalogs. After you create folders, you can create catalogs "
      "inside that folder or you can drag and drop catalogs from other folders into that folder. "
      "If you click the folder in the catalogs tree, all medias of all catalogs inside that "
      "folder appear  in the medias view. If you search a specific folder you will search all "
      "the catalogs inside that folder. So creating folders is really useful."));
  Label1->setText(QStringLiteral("Create inside folder:"));
  GroupBox1->setTitle(QStringLiteral("Folder Properties"));
  Label2->setText(QStringLiteral("Folder Name:"));
  BtnOk->setText(QStringLiteral("&Ok"));
  BtnCancel->setText(QStringLiteral("&Cancel"));
}

// Run returns true only for a name that is not empty, so an empty result can only mean that no
// name was taken.
QString TFormCatFolder::Execute() { return Run() ? Name() : QString(); }

}  // namespace dorv
