// TFormEditMedia ("Edit Media"): changes the name, type, type text and
// comments of one media record in memory, its location and whether it is
// updated automatically when mounted (the user's marks of the media, kept in
// the side store, kxUserMarks.h), and shows what identifies the media here
// (its volume serial and mount point), read-only. The caller writes the
// record and the marks back through Commit (and checks the name against the
// catalog's other medias there), so that a refused name keeps the dialog and
// the other changes.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "engine/marks/kxUserMarks.h"
#include "engine/store/kxMediaRecord.h"

class QCheckBox;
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
  // mountPoint: where the media's volume is mounted now, empty when it is not.
  // marks: the media's location and automatic update, shown and, after Ok,
  // as edited.
  bool Edit(MediaRecord& record, const std::string& mountPoint = {},
            TkxMediaMarks* marks = nullptr);
  // The location and automatic update as the boxes hold them (for Commit).
  TkxMediaMarks EditedMarks() const;

  // Called by Ok with the record as edited: writes it, and returns an empty
  // text, or the reason it is refused, which is shown as a warning while the
  // dialog stays open with the name selected. Unset: Ok closes.
  std::function<QString(const MediaRecord& edited)> Commit;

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
  QGroupBox* GroupBox4;      // "Media on this computer:"
  QLabel* Label1;            // "Serial:"
  QLineEdit* Drive1;         // the volume serial of the record, read-only
  QLabel* Label2;            // "Mounted at:"
  QLineEdit* edtMountPoint;  // read-only; "not mounted" when empty
  QGroupBox* GroupBox5;      // "Where the media is kept"
  QLineEdit* txtLocation;
  QCheckBox* chkAutoUpdate;  // "Update automatically when mounted"
  QPushButton* BtnCancel;
  QPushButton* BtnOk;

  void RetranslateUi();
  // The reaction to the user picking a type / a sub-type.
  void cboMediaTypeChange();
  void cboSubTypesChange();

 protected:
  void showEvent(QShowEvent* event) override;
  void accept() override;

 private:
  void FillSubTypes(int type);
  void ShowMountPoint();
  // editing_ with the boxes' values.
  MediaRecord Edited() const;
  // Commit's answer; false after showing a refusal.
  bool Committed(const MediaRecord& edited);

  MediaRecord editing_;
  bool committed_ = false;

  IDialogs& dialogs_;
  TkxMediaSubTypes& subTypes_;
};

}  // namespace dorv
