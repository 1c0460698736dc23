// The catalog-folder dialog ("Create Catalog Folder"): asks for the name of a
// new catalog folder in BaseFolder. It creates nothing itself.
#pragma once

#include "windows/forms/frmCatalogName.h"

namespace dorv {

class TFormCatFolder : public TFormCatalogName {
  Q_OBJECT

 public:
  TFormCatFolder(IDialogs& dialogs, const TFormImages& images, QWidget* parent = nullptr);

  // Shows the dialog: the typed folder name on Ok, an empty text on Cancel.
  QString Execute();

  void RetranslateUi();
};

}  // namespace dorv
