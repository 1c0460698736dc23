// The layout the new-catalog and catalog-folder dialogs share: an explanation
// on a white strip, the target folder, a group with a picture and the name box,
// and Ok / Cancel. Ok is enabled exactly when the name box is not empty.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dorv {

class IDialogs;
class TFormImages;

class TFormCatalogName : public QDialog {
  Q_OBJECT

 public:
  // The folder that will hold the new item (a catalog path); set before
  // each showing.
  // Shown when the typed name would break the fields it is written to (the
  // caller sets the translated text).
  QString NameFaultText;
  QString BaseFolder;

  QLabel* lblExplanation;
  QLabel* Image1;  // the folder picture of the target panel
  QLabel* Label1;  // "Add Catalog to Folder:" / "Create inside folder:"
  QLabel* lblFolder;
  QGroupBox* GroupBox1;
  QLabel* Image2;  // the group's picture
  QLabel* Label2;  // "Catalog Name:" / "Folder Name:"
  QLineEdit* edtName;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

  // The name as typed (after the dialog was closed with Ok).
  QString Name() const;

 protected:
  // nameObject: the name box's objectName (edtCatalogName / edtFolderName);
  // picture: the group's picture in the shared toolbar list; height: the
  // client height.
  TFormCatalogName(IDialogs& dialogs, const TFormImages& images, const QString& nameObject,
                   int picture, int height, QWidget* parent);
  // Shows the dialog for BaseFolder with an empty name: true when closed with
  // Ok and Commit took the name. A name Commit refuses keeps the dialog open
  // with the name selected, so the user corrects it.
  bool Run();
  // Checks the typed name and acts on it; false, after telling the user why,
  // when the name is refused. The base refuses names that would break the
  // fields they are written to.
  virtual bool Commit();
  // The parent of the messages: the dialog while it is shown.
  QWidget* MessageParent();
  void accept() override;
  void showEvent(QShowEvent* event) override;

  IDialogs& dialogs_;

 private:
  void Prepare();
  void UpdateOk();

  bool committed_ = false;
};

}  // namespace dorv
