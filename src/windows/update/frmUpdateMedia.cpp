/*
 * Runs one update of a catalogued media from a modal dialog, from proposing a folder and options
 * to showing what changed. ShowUpdateMedia calls Prepare before it shows the dialog, because the
 * root and the stored options come from the catalog. btnUpdateClick turns the widgets into a
 * request and hands the work to the progress window; the worker leaves its outcome in result_ and
 * in captured locals, which are read once Run has returned. A cancelled or failed run leaves the
 * dialog open for another try, while a successful one sets updated_, shows the warnings and the
 * changes, and closes.
 */
#include "windows/update/frmUpdateMedia.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDisplayText.h"
#include "engine/store/kxMediaBase.h"
#include "windows/acquisition/FactsReportQt.h"
#include "windows/acquisition/HashPassQt.h"
#include "windows/acquisition/frmAddingMedia.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/TextQt.h"
#include "windows/settings/LanguageQt.h"
#include "windows/update/frmUpdateResult.h"

namespace dorv {

namespace {

// The progress window, asking the update's question in the user's language.
class TUpdateQuestion final : public IkxScanProgress {
 public:
  TUpdateQuestion(IkxScanProgress& window, std::string question)
      : window_(window), question_(std::move(question)) {}
  void ShowProgress(const TkxScanLabels& labels) override { window_.ShowProgress(labels); }
  bool CancelRequested() override { return window_.CancelRequested(); }
  void ClearCancel() override { window_.ClearCancel(); }
  // The question passed in is ignored and question_ is asked instead; the other calls go to the
  // window unchanged. The object keeps only a reference to the window, so it must not outlive the
  // run.
  bool ConfirmCancel(const std::string&) override { return window_.ConfirmCancel(question_); }

 private:
  IkxScanProgress& window_;
  std::string question_;
};

// Decodes the bytes as a file name, not as catalog text, so that encodeName in btnUpdateClick can
// turn the shown path back into bytes for the engine.
QString LocalPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

// The context struct is copied, but its references and pointers still lead to the caller's
// objects. The media name is copied as well.
TFormUpdateMedia::TFormUpdateMedia(const TUpdateMediaContext& context, TkxCatCatalog& catalog,
                                   const std::string& mediaName, QWidget* parent)
    : QDialog(parent), context_(context), catalog_(catalog), mediaName_(mediaName) {
  setObjectName(QStringLiteral("FormUpdateMedia"));
  auto label = [this](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  Label1 = label("Label1");
  lblMediaName = label("lblMediaName");
  // A QLabel guesses the format of its text by default, so a media named <b>x</b> would be drawn
  // as bold x without this.
  lblMediaName->setTextFormat(Qt::PlainText);
  lblMediaName->setText(FromCatalogText(mediaName));
  Label2 = label("Label2");
  edtRoot = new QLineEdit(this);
  edtRoot->setObjectName(QStringLiteral("edtRoot"));
  edtRoot->setMinimumWidth(320);
  btnBrowse = new QPushButton(this);
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  lblHint = label("lblHint");
  chkPlugins = new QCheckBox(this);
  chkPlugins->setObjectName(QStringLiteral("chkPlugins"));
  chkDirsOnly = new QCheckBox(this);
  chkDirsOnly->setObjectName(QStringLiteral("chkDirsOnly"));
  chkMetadata = new QCheckBox(this);
  chkMetadata->setObjectName(QStringLiteral("chkMetadata"));
  chkThumbnails = new QCheckBox(this);
  chkThumbnails->setObjectName(QStringLiteral("chkThumbnails"));
  // Off: folders whose time did not change keep their listing (kxMediaUpdate.h).
  chkFullReread = new QCheckBox(this);
  chkFullReread->setObjectName(QStringLiteral("chkFullReread"));
  chkHashes = new QCheckBox(this);
  chkHashes->setObjectName(QStringLiteral("chkHashes"));
  // Without settings these three boxes start unchecked. The plug-in and folders-only boxes are set
  // later, by Prepare, from what the catalog stored for this media.
  if (context_.Settings != nullptr) {
    chkMetadata->setChecked(context_.Settings->ReadMetadata);
    chkThumbnails->setChecked(context_.Settings->MakeThumbnails);
    chkHashes->setChecked(context_.Settings->HashContents);
  }
  btnUpdate = new QPushButton(this);
  btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
  btnUpdate->setDefault(true);
  btnClose = new QPushButton(this);
  btnClose->setObjectName(QStringLiteral("btnClose"));

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(lblMediaName, 0, 1, 1, 2);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(edtRoot, 1, 1);
  grid->addWidget(btnBrowse, 1, 2);
  grid->addWidget(lblHint, 2, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnUpdate);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(chkPlugins);
  layout->addWidget(chkDirsOnly);
  layout->addWidget(chkMetadata);
  layout->addWidget(chkThumbnails);
  layout->addWidget(chkFullReread);
  layout->addWidget(chkHashes);
  layout->addLayout(buttons);

  // Made once as a child of the dialog, which deletes it. A second click on Update after a cancel
  // or an error uses the same window again.
  Progress = new TFormAddingMedia(context_.Dialogs, this);

  connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
  connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  RetranslateUi();
}

void TFormUpdateMedia::RetranslateUi() {
  setWindowTitle(QStringLiteral("Update Media"));
  Label1->setText(QStringLiteral("Media:"));
  Label2->setText(QStringLiteral("Read the media from:"));
  btnBrowse->setText(QStringLiteral("Browse..."));
  lblHint->setText(QStringLiteral("Empty: the volume with the media's serial number"));
  chkPlugins->setText(QStringLiteral("Catalog Archive Plugins"));
  chkDirsOnly->setText(QStringLiteral("Add Only Dirs Structure (Exclude Files)"));
  chkMetadata->setText(QStringLiteral("Read metadata"));
  chkThumbnails->setText(QStringLiteral("Make thumbnails"));
  chkFullReread->setText(
      QStringLiteral("Read every folder again (also sees files changed in place)"));
  chkHashes->setText(QStringLiteral("Hash file contents"));
  btnUpdate->setText(QStringLiteral("&Update"));
  btnClose->setText(QStringLiteral("&Close"));
}

QString TFormUpdateMedia::Msg(std::string_view name) const {
  return FromCatalogText(context_.Messages.Text(name));
}

// Any failure here other than an EkxError from finding the root ends in an error message and
// false. When no live record has the name, the root stays empty and the result is still true.
bool TFormUpdateMedia::Prepare() {
  const std::string base = catalog_.GetNativePath();
  try {
    const TkxScanOptions options = StoredScanOptionsOf(base, mediaName_);
    chkPlugins->setChecked(options.UsePlugins);
    chkDirsOnly->setChecked(options.DirectoriesOnly);
    TkxMediaBase& mediaBase = context_.Program.MediaBase();
    mediaBase.SetBaseName(base);
    for (const MediaRecord& r : mediaBase.ReadAllRecords()) {
      // A deleted record can still be among those read and may carry the same name, so it is
      // passed over; the first live match decides.
      if (r.Deleted || r.Name != mediaName_) continue;
      try {
        // This has its own handler so that a root that cannot be found only empties the field. In
        // the outer handler it would keep the dialog from opening.
        edtRoot->setText(LocalPath(MediaRescanRoot(base, r, {}, context_.Volumes)));
      } catch (const EkxError&) {
        edtRoot->clear();  // not mounted: the user gives the folder
      }
      break;
    }
  } catch (const std::exception& e) {
    // The parent is used because the dialog itself is not on the screen yet.
    context_.Dialogs.Error(parentWidget(), QStringLiteral("Dorv"), FromCatalogText(e.what()));
    return false;
  }
  return true;
}

void TFormUpdateMedia::btnBrowseClick() {
  const QString folder = context_.Dialogs.ExistingDirectory(this, Label2->text(), edtRoot->text());
  // An empty answer means the user cancelled, and the path already in the field is kept.
  if (!folder.isEmpty()) edtRoot->setText(folder);
}

void TFormUpdateMedia::btnUpdateClick() {
  const std::string base = catalog_.GetNativePath();
  TkxUpdateRequest request;
  request.MediaName = mediaName_;
  // Blanks typed around the path are cut off, so a field of spaces counts as empty. An empty root
  // is passed on as it is, which the hint describes as the volume with the media's serial number.
  request.RootPath = QFile::encodeName(edtRoot->text().trimmed()).toStdString();
  request.UsePlugins = chkPlugins->isChecked();
  request.DirectoriesOnly = chkDirsOnly->isChecked();
  request.Volumes = context_.Volumes;
  request.ReadFacts = chkMetadata->isChecked();
  request.MakeThumbnails = chkThumbnails->isChecked();
  request.FullReread = chkFullReread->isChecked();
  // Stored before the run, so the three choices are remembered even if the update is then
  // cancelled or fails. The other boxes are not written to the settings here.
  if (context_.Settings != nullptr) {
    context_.Settings->ReadMetadata = request.ReadFacts;
    context_.Settings->MakeThumbnails = request.MakeThumbnails;
    context_.Settings->HashContents = chkHashes->isChecked();
  }
  // Read before the run, so that the worker needs no access to the widgets.
  const bool hash = chkHashes->isChecked();
  // Stays without a value when no hashing was done or when it threw; in the latter case hashError
  // holds the text.
  std::optional<TkxHashPassResult> hashed;
  std::string hashError;

  TFormAddingMedia& progress = *Progress;
  if (context_.Languages)
    context_.Languages->Translate(progress, QStringLiteral("TFormAddingMedia"));
  // The title and Label1 are set after Translate, so that the texts naming this media and catalog
  // are the ones that stand.
  progress.setWindowTitle(Msg(msg::SUpdatingMedia) + QStringLiteral("..."));
  progress.Label1->setText(Msg(msg::SUpdatingMedia) + QLatin1Char(' ') +
                           FromCatalogText(mediaName_) + QLatin1Char(' ') + Msg(msg::SToCatalog) +
                           QLatin1Char(' ') + FromCatalogText(catalog_.GetPathName()) +
                           QStringLiteral("..."));
  progress.Messages = &context_.Messages;
  const std::string question = context_.Messages.Text(msg::SCancelUpdateQuestion);
  const TkxPlugins& plugins = context_.Program.Plugins();
  try {
    // The work captures locals by reference and the code below reads what it leaves there, so it
    // relies on Run returning only when the work is over. Exceptions from the work are handled
    // around this call.
    progress.Run([&](IkxScanProgress& window) {
      // The worker has engine objects of its own; the plug-in host is only read.
      TkxMediaBase mediaBase;
      TkxCatalogBase catalogBase(plugins);
      TUpdateQuestion asking(window, question);
      result_ =
          TkxMediaUpdater(catalogBase, mediaBase, plugins).UpdateMedia(base, request, &asking);
      // After the update's commit, as the add does it.
      if (hash && result_.Written) {
        // The update is already committed, so an error in the hashing must stay inside. If it
        // reached the outer handlers, the method would return before updated_ is set and the
        // caller would be told that nothing changed.
        try {
          // The name and root come from the result, not the request, since the request's root may
          // be empty. The plain window is passed, so the update's cancel question is not asked
          // during hashing.
          hashed = HashWrittenMedia(base, result_.Record.Name, result_.RootPath, window);
        } catch (const std::exception& e) {
          hashError = e.what();
        }
      }
    });
  } catch (const ECancelUpdate&) {
    // Returning without accept keeps the dialog open with its fields as they were.
    context_.Dialogs.Information(this, QStringLiteral("Dorv"), Msg(msg::SUpdateCanceled));
    return;
  } catch (const std::exception& e) {
    context_.Dialogs.Error(this, QStringLiteral("Dorv"), FromCatalogText(e.what()));
    return;
  }
  // Set before any message or window appears, so Updated is true however the user closes those.
  updated_ = true;
  catalog_.ClearMedias();
  // The media is updated; what it could not read is said before the changes.
  const std::string unread = UnreadItemsReport(result_.RootPath, result_.Unread, result_.Skipped);
  // Up to three reports share one message, parted by a blank line, and an empty one adds nothing.
  // With no unread items, facts A and hashes B, the text is A, a blank line, then B.
  QString warning = FromCatalogText(unread);
  const QString facts =
      FactsReportText(context_.Messages, result_.FactsProblems, result_.FactsStoreError);
  if (!facts.isEmpty()) warning += (warning.isEmpty() ? QString() : QStringLiteral("\n\n")) + facts;
  // The hashing is told when it left files without a hash.
  QString hashes = FromCatalogText(hashError);
  // A value in hashed means the hashing did not throw, so no error text is overwritten. A complete
  // pass without notes is not mentioned.
  if (hashed && (!hashed->Notes.empty() || hashed->Cancelled)) hashes = HashReportText(*hashed);
  if (!hashes.isEmpty())
    warning += (warning.isEmpty() ? QString() : QStringLiteral("\n\n")) + hashes;
  if (!warning.isEmpty()) context_.Dialogs.Warning(this, QStringLiteral("Dorv"), warning);
  // The window keeps a reference to the comparison, which is safe to use here because result_ is a
  // member and outlives this local.
  TFormUpdateResult window(context_.Dialogs, result_.Comparison, this);
  if (context_.Languages) {
    context_.Languages->Register(&window, QStringLiteral("TFormUpdateResult"),
                                 [&window] { window.RetranslateUi(); });
  }
  if (result_.FoldersNotRelisted > 0) {
    window.ShowNotRelisted(FromCatalogText(
        FormatMessageText(context_.Messages.Text(msg::SFoldersNotRelisted),
                          {GroupThousands(std::to_string(result_.FoldersNotRelisted))})));
  }
  // RetranslateUi sets the bare title, so the media name is appended after the constructor and the
  // registration.
  window.setWindowTitle(window.windowTitle() + QStringLiteral(" - ") + FromCatalogText(mediaName_));
  context_.Dialogs.Exec(window);
  accept();
}

bool ShowUpdateMedia(const TUpdateMediaContext& context, TkxCatCatalog& catalog,
                     const std::string& mediaName, QWidget* parent) {
  TFormUpdateMedia dialog(context, catalog, mediaName, parent);
  if (context.Languages) {
    context.Languages->Register(&dialog, QStringLiteral("TFormUpdateMedia"),
                                [&dialog] { dialog.RetranslateUi(); });
  }
  // On failure the user has already been told, and the dialog is never shown.
  if (!dialog.Prepare()) return false;
  context.Dialogs.Exec(dialog);
  return dialog.Updated();
}

}  // namespace dorv
