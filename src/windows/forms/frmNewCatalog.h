// The new-catalog dialog ("New Catalog"): creates an empty catalog in
// BaseFolder under the name the user types. A name holding '\' creates the
// folders in between ("2007\Jazz").
#pragma once

#include <string>

#include "windows/forms/frmCatalogName.h"

namespace dorv {

class TkxCatalogBase;

class TFormNewCatalog : public TFormCatalogName {
  Q_OBJECT

 public:
  // dataDir: the folder that holds "Catalogs". All must outlive the dialog.
  TFormNewCatalog(IDialogs& dialogs, const TFormImages& images, TkxCatalogBase& catalogBase,
                  std::string dataDir, QWidget* parent = nullptr);

  // Shows the dialog; on Ok creates the catalog files and returns the new
  // catalog's path BaseFolder + '\' + name. Returns an empty text when
  // cancelled. When the files cannot be created (a catalog of that name
  // exists already: refused and left as it was) the error is shown and the
  // dialog stays open with the name selected.
  QString Execute();

  void RetranslateUi();

 protected:
  bool Commit() override;

 private:
  TkxCatalogBase& catalogBase_;
  std::string dataDir_;
};

}  // namespace dorv
