// TFormEditMedia ("Edit Media"): changes the name, type, type text, comments
// and drive letter of one media record in memory. The caller writes the
// record back (and checks the name against the catalog's other medias).
#pragma once

#include <QDialog>

#include "kxEngine/kxMediaRecord.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace dorv {

class IDialogs;
class TFormImages;
class TkxMediaSubTypes;

class TFormEditMedia : public QDialog {
  Q_OBJECT

 public:
  // All must outlive the dialog.
  TFormEditMedia(IDialogs& dialogs, const TFormImages& images, TkxMediaSubTypes& subTypes,
                 QWidget* parent = nullptr);

  // Shows the record; true when closed with "&Ok": the record then holds the
  // new values (name cut to 32 bytes, comments to 255, type text to 50, never
  // inside a character). False leaves the record unchanged.
  bool Edit(MediaRecord& record);

  QTabWidget* PageControl1;
  QWidget* TabSheet1;  // "Media Settings"
  QLabel* Image1;
  QGroupBox* GroupBox1;  // "Media Type"
  QComboBox* cboMediaType;
  QComboBox* cboSubTypes;
  QLineEdit* txtMediaSubType;
  QGroupBox* GroupBox2;  // "Media Name"
  QLineEdit* txtMediaName;
  QGroupBox* GroupBox3;  // "Media Comments"
  QLineEdit* txtMediaComments;
  QGroupBox* GroupBox4;  // "Media Drive Letter:"
  QLabel* Label1;        // "Letter:"
  QLineEdit* Drive1;     // the stored drive letter byte, shown as it is
  QPushButton* BtnCancel;
  QPushButton* BtnOk;

  void RetranslateUi();
  // The reaction to the user picking a type / a sub-type.
  void cboMediaTypeChange();
  void cboSubTypesChange();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillSubTypes(int type);

  IDialogs& dialogs_;
  TkxMediaSubTypes& subTypes_;
};

}  // namespace dorv
