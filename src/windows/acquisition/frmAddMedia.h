// TFormAddMedia ("Add Media to DataBase"): catalogues one mounted volume (or
// any folder) as a new media of a catalog. The user picks the volume, names
// the media, gives its type and comments and presses Add; the walk runs on a
// worker thread under the progress window (TFormAddingMedia), and after each
// success the dialog offers to add the next media.
//
// A volume is named by its mount point wherever the original program used a
// drive letter: in the drive list, the other-drive box, the Add caption and
// the LastDrive setting.
#pragma once

#include <QDialog>
#include <string>

#include "engine/acquisition/kxDrives.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace dorv {

class IDialogs;
class TFormAddingMedia;
class TFormImages;
class TFormSelectComments;
class TFrmPlugins;
class TkxCatCatalog;
class TkxImages;
class TkxMediaSubTypes;
class TkxMessages;
class TkxProgram;
class TkxSettings;
class TLanguageManager;

// What the dialog works with; everything must outlive it.
struct TFormAddMediaContext {
  TkxProgram& Program;
  TkxSettings& Settings;  // LastDrive is read when shown and set when closed
  const TkxMessages& Messages;
  TkxMediaSubTypes& SubTypes;
  IDialogs& Dialogs;
  const TFormImages& Images;
  TkxImages* FileImages = nullptr;        // icons of the plug-in list; none when null
  TLanguageManager* Languages = nullptr;  // translates the windows when given
  TkxVolumeRoot Volumes{};                // where the volumes are read ("/")
};

class TFormAddMedia : public QDialog {
  Q_OBJECT

 public:
  // catalog: the catalog the medias are added to (the active one).
  TFormAddMedia(const TFormAddMediaContext& context, TkxCatCatalog& catalog,
                QWidget* parent = nullptr);
  ~TFormAddMedia() override;

  // Shows the dialog modally (through IDialogs) and returns when it closes.
  int Execute();

  // The volume Add reads: a mount point or a folder; "-" for none.
  const std::string& CurrentDrive() const { return currentDrive_; }
  // How many medias this dialog has added.
  int AddedCount() const { return addedCount_; }
  TFormAddingMedia& AddingMedia() { return *FormAddingMedia; }

  // ---- Controls ------------------------------------------------------------
  QGroupBox* GroupBox1;  // "Media Information"
  QLabel* Image1;
  QComboBox* cboMediaType;
  QLabel* lblSubType;
  QComboBox* cboSubTypes;
  QLineEdit* txtMediaType;
  QGroupBox* GroupBox2;  // "Media Name ( Identification Name)"
  QLineEdit* txtMediaName;
  QLabel* Label1;  // "Use as Name:"
  QRadioButton* RadioButton1;
  QRadioButton* optNameAsLabel;
  QRadioButton* optNameAsNumber;
  QPushButton* cmdRefresh;
  QGroupBox* GroupBox3;  // "Media Comments"
  QLineEdit* txtComments;
  QLabel* Label2;  // "Insert:"
  QPushButton* Button5;
  QPushButton* Button4;
  QPushButton* Button3;
  QPushButton* Button7;
  QGroupBox* GroupBox4;  // "Archive Plugin Options"
  QCheckBox* chkPlugins;
  QLabel* lblPluginWarning;
  QPushButton* btnPlugins;
  QGroupBox* GroupBox5;  // "Drive to catalog from:"
  QTreeWidget* List1;
  QMenu* PopupMenu1;
  QAction* Browse1;
  QLabel* Label3;  // the other-drive box's label
  QLineEdit* edtOutraUnidade;
  QCheckBox* chkDirsOnly;
  QCheckBox* CheckBox1;
  QCheckBox* chkMetadata;    // "Read metadata", remembered in the settings
  QCheckBox* chkThumbnails;  // "Make thumbnails", remembered in the settings
  QCheckBox* chkHashes;      // "Hash file contents", remembered in the settings
  QPushButton* cmdAdd;
  QPushButton* Button2;

  TFormAddingMedia* FormAddingMedia;
  TFormSelectComments* FormSelectComments;

  // ---- Events ----------------------------------------------------------------
  void RetranslateUi();
  void FormShow();
  void FormClose();
  void cboMediaTypeChange();
  void cboSubTypesChange();
  void List1Change();
  // Checks the typed path and makes it the drive to add from; false (after
  // saying so) when it is not a ready folder.
  bool edtOutraUnidadeExit();
  // The other-drive box changed: the add button names the typed folder (or
  // the drive again when the box is emptied).
  void OtherDriveTyped(const QString& text);
  void optNameAsNumberClick();
  void optNameAsLabelClick();
  void RadioButton1Click();
  void cmdRefreshClick();
  void Button5Click();
  void Button4Click();
  void Button3Click();
  void Button7Click();
  void chkPluginsClick();
  void btnPluginsClick();
  void Browse1Click();
  // Adds the media; errors are shown, never raised.
  void cmdAddClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls, group by group, in the order the keyboard visits them.
  void BuildMediaInformation();
  void BuildMediaName();
  void BuildComments();
  void BuildPluginOptions();
  void BuildDriveChoice();
  // The check boxes and buttons below the groups.
  void BuildOwnControls();
  void ConnectControls();
  void FitTexts();
  QString Msg(std::string_view name) const;
  // A drive kind's English word (DriveKindName) as the chosen language says it.
  QString KindText(const std::string& kind) const;
  void FillSubTypes(int type);
  void FillDriveList();
  void SelectRememberedDrive();
  void SetAddCaption();
  void SetAddCaption(const std::string& driveText);
  void CheckZipPlugin();
  void ProposeNextNumber();
  std::string VolumeLabel() const;
  // The current drive is ready; else the "not ready" box and false.
  bool CheckDriveReady();
  void InsertComment(const std::string& text);
  void PickNamesOf(const std::string& folder);
  void ShowError(const std::exception& error);

  TFormAddMediaContext context_;
  TkxCatCatalog& catalog_;
  IDialogs& dialogs_;
  std::string currentDrive_ = "-";
  bool typedDrive_ = false;  // currentDrive_ was typed for this add, not listed
  int addedCount_ = 0;
  bool checkingOtherDrive_ = false;
};

// The main window's add-media command: the dialog on catalog, modal, freed
// when it closes.
void ShowAddMedia(const TFormAddMediaContext& context, TkxCatCatalog& catalog, QWidget* parent);

}  // namespace dorv
