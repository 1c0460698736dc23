// TFormUpdateMedia ("Update Media"): catalogues a media of a catalog again.
// It proposes where to read the media from (the mount point of the volume
// with the media's serial number, when mounted) and the options the media
// was added with; the user may give another folder or other options. Update
// runs the walk in the adding-media progress window (Cancel there leaves the
// catalog as it was) and then shows what changed in TFormUpdateResult.
#pragma once

#include <QDialog>
#include <string>

#include "engine/acquisition/kxDrives.h"
#include "engine/update/kxMediaUpdate.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dorv {

class IDialogs;
class TFormAddingMedia;
class TFormImages;
class TLanguageManager;
class TkxCatCatalog;
class TkxMessages;
class TkxProgram;
class TkxSettings;

struct TUpdateMediaContext {
  TkxProgram& Program;
  IDialogs& Dialogs;
  const TkxMessages& Messages;
  const TFormImages& Images;
  TLanguageManager* Languages = nullptr;  // translates the windows when given
  TkxVolumeRoot Volumes{};                // where the volumes are read ("/")
  // ReadMetadata and MakeThumbnails are proposed and set again; null: both off.
  TkxSettings* Settings = nullptr;
};

class TFormUpdateMedia : public QDialog {
  Q_OBJECT

 public:
  // Everything must outlive the window.
  TFormUpdateMedia(const TUpdateMediaContext& context, TkxCatCatalog& catalog,
                   const std::string& mediaName, QWidget* parent = nullptr);

  // Fills the root and the options from the catalog; false (after telling
  // the user) when the media cannot be read.
  bool Prepare();
  // True once an update has been written.
  bool Updated() const { return updated_; }
  const TkxUpdateResult& Result() const { return result_; }

  QLabel* Label1;  // "Media:"
  QLabel* lblMediaName;
  QLabel* Label2;  // "Read the media from:"
  QLineEdit* edtRoot;
  QPushButton* btnBrowse;
  QLabel* lblHint;  // "Empty: the volume with the media's serial number"
  QCheckBox* chkPlugins;
  QCheckBox* chkDirsOnly;
  QCheckBox* chkMetadata;    // "Read metadata": the facts of every file read again
  QCheckBox* chkThumbnails;  // "Make thumbnails"
  QCheckBox* chkFullReread;  // "Read every folder again (...)"
  QCheckBox* chkHashes;      // "Hash file contents": the files without a hash, after the update
  QPushButton* btnUpdate;
  QPushButton* btnClose;
  TFormAddingMedia* Progress;  // the walk's progress window, shown by Update

  void RetranslateUi();
  void btnBrowseClick();
  // Runs the update; on success shows the result window and closes.
  void btnUpdateClick();

 private:
  QString Msg(std::string_view name) const;

  TUpdateMediaContext context_;
  TkxCatCatalog& catalog_;
  std::string mediaName_;
  bool updated_ = false;
  TkxUpdateResult result_;
};

// The update dialog for the media named mediaName of catalog, modal; true
// when the catalog was changed.
bool ShowUpdateMedia(const TUpdateMediaContext& context, TkxCatCatalog& catalog,
                     const std::string& mediaName, QWidget* parent);

}  // namespace dorv
