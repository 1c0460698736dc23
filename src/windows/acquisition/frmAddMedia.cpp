/*
 * Lets the user choose a drive or folder, describe it as a media and write it to a catalog.
 * FormShow fills the drive list and restores the last choices, the handlers keep currentDrive_ and
 * typedDrive_ in step with the list and the path box, and FormClose stores the choices again.
 * cmdAddClick checks the input in order, copies it into a request, runs the scanner and the
 * optional hashing on a worker, and builds one report. The drive must be settled before anything
 * reads currentDrive_: the button's caption, the volume label, the name pickers and the request
 * all use it.
 */
#include "windows/acquisition/frmAddMedia.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>

#include "engine/acquisition/kxCataloguedFolders.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/archives/kxPlugins.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxArchiveBounds.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogBase.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxMediaTypes.h"
#include "engine/store/kxNames.h"
#include "engine/store/kxStringList.h"
#include "windows/acquisition/FactsReportQt.h"
#include "windows/acquisition/HashPassQt.h"
#include "windows/acquisition/MediaLocatorQt.h"
#include "windows/acquisition/frmAddingMedia.h"
#include "windows/acquisition/frmSelectComments.h"
#include "windows/archives/frmPlugins.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"
#include "windows/common/kxImagesQt.h"
#include "windows/settings/LanguageQt.h"

namespace dorv {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 570;
// Counted in bytes, not characters: a name in letters of two bytes each fits 16 of them. The name
// box has no limit of its own, so the cut is made when Add is pressed.
constexpr int kMaxNameBytes = 32;

// True when the folder holds nothing (or cannot be listed).
bool FolderIsEmpty(const std::string& path) {
  // With an error code the iterator does not throw when it cannot open the folder but equals the
  // end iterator, which is why an unreadable folder counts as empty.
  std::error_code error;
  return std::filesystem::directory_iterator(path, error) == std::filesystem::directory_iterator();
}

// Drive list columns.
enum { colDrive = 0, colType, colUsed, colSerial, colMountPoint };

// Mount points are kept in the list rows as raw bytes. Going through display text could change a
// path whose bytes are not valid text, and the drive would not be found again.
QByteArray Bytes(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}
std::string FromBytes(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The media type picture of a volume kind, for volumes the icon theme has no
// picture of.
int KindPicture(const std::string& kindText) {
  // The results are media type numbers: 0 is the CD-ROM picture, 2 the ZIP disk, 6 the network, 8
  // the RAM disk. Any other kind gets 1, the hard disk.
  if (kindText == "CD-ROM") return 0;
  if (kindText == "Removable Disk") return 2;
  if (kindText == "Remote Disk") return 6;
  if (kindText == "Ram Disk") return 8;
  return 1;
}

// Positions are relative to the parent, which also owns the control and deletes it; the same holds
// for the two makers below.
QGroupBox* MakeGroup(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* g = new QGroupBox(parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setGeometry(x, y, w, h);
  return g;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int x, int y, int w) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, y, w, 28);
  // Enter in a text box must never start a long write.
  b->setAutoDefault(false);
  return b;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int w) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(x, y, w, 22);
  return l;
}

}  // namespace

TFormAddMedia::TFormAddMedia(const TFormAddMediaContext& context, TkxCatCatalog& catalog,
                             QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      context_(context),
      catalog_(catalog),
      dialogs_(context.Dialogs) {
  // context_ is the form's own copy, so this changes nothing for the caller. The volume options
  // with this code page go to every drive query here and into the add request.
  context_.Volumes.OemCodePage = context.Settings.OemCodePage;
  setObjectName(QStringLiteral("FormAddMedia"));
  setFixedSize(kWidth, kHeight);
  setModal(true);
  // In the order the keyboard visits them.
  BuildMediaInformation();
  BuildMediaName();
  BuildComments();
  BuildPluginOptions();
  BuildDriveChoice();
  BuildOwnControls();
  FormAddingMedia = new TFormAddingMedia(dialogs_, this);
  FormSelectComments = new TFormSelectComments(dialogs_, this);
  ConnectControls();
  {
    // The controls are connected by now. Blocking the signal makes sure that the handler runs
    // once, through the explicit call below, whether or not the index changes.
    const QSignalBlocker block(cboMediaType);
    cboMediaType->setCurrentIndex(0);
  }
  // Fills the sub-types, the type text and the large picture for the first type, so the dialog is
  // complete before it is shown.
  cboMediaTypeChange();
  RetranslateUi();
  if (context_.Languages != nullptr) {
    context_.Languages->Register(this, QStringLiteral("TFormAddMedia"),
                                 [this] { RetranslateUi(); });
    context_.Languages->Register(FormAddingMedia, QStringLiteral("TFormAddingMedia"),
                                 [this] { FormAddingMedia->RetranslateUi(); });
    context_.Languages->Register(FormSelectComments, QStringLiteral("TFormSelectComments"),
                                 [this] { FormSelectComments->RetranslateUi(); });
  }
}

// ---- Controls ----------------------------------------------------------------------

void TFormAddMedia::BuildMediaInformation() {
  GroupBox1 = MakeGroup(this, "GroupBox1", 8, 6, 316, 150);
  Image1 = new QLabel(GroupBox1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(10, 22, 48, 48);
  cboMediaType = new QComboBox(GroupBox1);
  cboMediaType->setObjectName(QStringLiteral("cboMediaType"));
  cboMediaType->setIconSize(QSize(24, 24));
  cboMediaType->setGeometry(66, 22, 240, 32);
  // Items go in by type number, so the box's index is the media type that cmdAddClick stores.
  // Sorting or skipping items would record wrong types.
  for (int i = 0; i < kOfferedMediaTypeCount; ++i)
    cboMediaType->addItem(context_.Images.MediaImages.Icon(i),
                          FromCatalogText(MediaTypeDialogText(i)));
  lblSubType = MakeLabel(GroupBox1, "lblSubType", 66, 62, 70);
  cboSubTypes = new QComboBox(GroupBox1);
  cboSubTypes->setObjectName(QStringLiteral("cboSubTypes"));
  cboSubTypes->setGeometry(140, 60, 166, 26);
  txtMediaType = new QLineEdit(GroupBox1);
  txtMediaType->setObjectName(QStringLiteral("txtMediaType"));
  // This limit counts characters, while cmdAddClick cuts the same text to 50 bytes, so a text with
  // accented letters can be stored shorter than it was typed.
  txtMediaType->setMaxLength(50);
  txtMediaType->setGeometry(10, 110, 296, 26);
}

void TFormAddMedia::BuildMediaName() {
  GroupBox2 = MakeGroup(this, "GroupBox2", 332, 6, 300, 150);
  txtMediaName = new QLineEdit(GroupBox2);
  txtMediaName->setObjectName(QStringLiteral("txtMediaName"));
  txtMediaName->setGeometry(10, 22, 280, 26);
  Label1 = MakeLabel(GroupBox2, "Label1", 10, 54, 120);
  RadioButton1 = new QRadioButton(GroupBox2);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setGeometry(10, 76, 170, 22);
  optNameAsLabel = new QRadioButton(GroupBox2);
  optNameAsLabel->setObjectName(QStringLiteral("optNameAsLabel"));
  optNameAsLabel->setGeometry(10, 98, 170, 22);
  optNameAsNumber = new QRadioButton(GroupBox2);
  optNameAsNumber->setObjectName(QStringLiteral("optNameAsNumber"));
  optNameAsNumber->setGeometry(10, 120, 190, 22);
  // Checking the button from code raises no clicked signal, so no number is proposed yet; FormShow
  // does that once the dialog is about to open.
  optNameAsNumber->setChecked(true);
  cmdRefresh = MakeButton(GroupBox2, "cmdRefresh", 200, 114, 90);
}

void TFormAddMedia::BuildComments() {
  GroupBox3 = MakeGroup(this, "GroupBox3", 8, 160, 624, 86);
  txtComments = new QLineEdit(GroupBox3);
  txtComments->setObjectName(QStringLiteral("txtComments"));
  txtComments->setMaxLength(255);
  txtComments->setGeometry(10, 22, 604, 26);
  Label2 = MakeLabel(GroupBox3, "Label2", 10, 54, 50);
  Button5 = MakeButton(GroupBox3, "Button5", 64, 52, 120);
  Button4 = MakeButton(GroupBox3, "Button4", 190, 52, 120);
  Button3 = MakeButton(GroupBox3, "Button3", 316, 52, 130);
  Button7 = MakeButton(GroupBox3, "Button7", 452, 52, 80);
}

void TFormAddMedia::BuildPluginOptions() {
  GroupBox4 = MakeGroup(this, "GroupBox4", 8, 250, 624, 54);
  chkPlugins = new QCheckBox(GroupBox4);
  chkPlugins->setObjectName(QStringLiteral("chkPlugins"));
  chkPlugins->setGeometry(10, 22, 200, 24);
  chkPlugins->setChecked(true);
  lblPluginWarning = MakeLabel(GroupBox4, "lblPluginWarning", 216, 22, 230);
  {
    QPalette pal = lblPluginWarning->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    lblPluginWarning->setPalette(pal);
  }
  // CheckZipPlugin decides at each showing whether this is visible, and FitTexts gives the check
  // box on its left more room while it is not.
  lblPluginWarning->setVisible(false);
  btnPlugins = MakeButton(GroupBox4, "btnPlugins", 474, 20, 140);
}

void TFormAddMedia::BuildDriveChoice() {
  GroupBox5 = MakeGroup(this, "GroupBox5", 8, 308, 624, 164);
  List1 = new QTreeWidget(GroupBox5);
  List1->setObjectName(QStringLiteral("List1"));
  List1->setGeometry(10, 22, 604, 104);
  List1->setRootIsDecorated(false);
  List1->setColumnCount(5);
  List1->setSelectionBehavior(QAbstractItemView::SelectRows);
  List1->setSelectionMode(QAbstractItemView::SingleSelection);
  List1->setIconSize(QSize(kSmallIconSize, kSmallIconSize));
  List1->setContextMenuPolicy(Qt::CustomContextMenu);
  List1->header()->setStretchLastSection(true);
  List1->header()->resizeSection(colDrive, 160);
  List1->header()->resizeSection(colType, 110);
  List1->header()->resizeSection(colUsed, 90);
  List1->header()->resizeSection(colSerial, 80);
  // The selection stays visible without focus.
  {
    QPalette pal = List1->palette();
    // Without focus many styles draw a selected row in a pale colour; taking over the active
    // colours keeps the chosen drive readable while the user works in another control.
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    List1->setPalette(pal);
  }
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Browse1 = PopupMenu1->addAction(QString());
  Browse1->setObjectName(QStringLiteral("Browse1"));
  Label3 = MakeLabel(GroupBox5, "Label3", 10, 128, 326);
  Label3->setWordWrap(true);
  Label3->setFixedHeight(32);
  edtOutraUnidade = new QLineEdit(GroupBox5);
  edtOutraUnidade->setObjectName(QStringLiteral("edtOutraUnidade"));
  edtOutraUnidade->setGeometry(344, 130, 270, 26);
  // The filter sees why the focus leaves the box, which eventFilter needs to tell a move inside
  // the dialog from a switch to another window.
  edtOutraUnidade->installEventFilter(this);
}

void TFormAddMedia::BuildOwnControls() {
  chkDirsOnly = new QCheckBox(this);
  chkDirsOnly->setObjectName(QStringLiteral("chkDirsOnly"));
  chkDirsOnly->setGeometry(12, 478, 270, 20);
  CheckBox1 = new QCheckBox(this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(12, 498, 270, 20);
  // Root files are always recorded.
  CheckBox1->setChecked(true);
  CheckBox1->setEnabled(false);
  // What is read of the files besides their names, sizes and dates: opt-in,
  // since it opens every picture, song and film.
  chkMetadata = new QCheckBox(this);
  chkMetadata->setObjectName(QStringLiteral("chkMetadata"));
  chkMetadata->setGeometry(12, 522, 270, 20);
  chkThumbnails = new QCheckBox(this);
  chkThumbnails->setObjectName(QStringLiteral("chkThumbnails"));
  chkThumbnails->setGeometry(290, 522, 240, 20);
  // The content hash of every file: read whole, so opt-in as well.
  chkHashes = new QCheckBox(this);
  chkHashes->setObjectName(QStringLiteral("chkHashes"));
  chkHashes->setGeometry(12, 544, 270, 20);
  cmdAdd = MakeButton(this, "cmdAdd", 290, 482, 240);
  Button2 = MakeButton(this, "Button2", 540, 482, 90);
}

void TFormAddMedia::ConnectControls() {
  // The signal's index is dropped: the handler reads the box itself, so it works the same when the
  // constructor calls it directly.
  connect(cboMediaType, &QComboBox::currentIndexChanged, this, [this] { cboMediaTypeChange(); });
  connect(cboSubTypes, &QComboBox::currentIndexChanged, this, [this] { cboSubTypesChange(); });
  connect(List1, &QTreeWidget::itemSelectionChanged, this, [this] { List1Change(); });
  connect(List1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu1->popup(List1->viewport()->mapToGlobal(pos)); });
  connect(Browse1, &QAction::triggered, this, [this] { Browse1Click(); });
  // Return checks the path at once; leaving the box does the same through eventFilter. Both end in
  // the same method, which guards itself against running twice.
  connect(edtOutraUnidade, &QLineEdit::returnPressed, this, [this] { edtOutraUnidadeExit(); });
  connect(edtOutraUnidade, &QLineEdit::textChanged, this,
          [this](const QString& text) { OtherDriveTyped(text); });
  // clicked is raised by the user and not by setChecked, so setting a button from code does not
  // overwrite the name box.
  connect(optNameAsNumber, &QRadioButton::clicked, this, [this] { optNameAsNumberClick(); });
  connect(optNameAsLabel, &QRadioButton::clicked, this, [this] { optNameAsLabelClick(); });
  connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
  connect(cmdRefresh, &QPushButton::clicked, this, [this] { cmdRefreshClick(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
  connect(chkPlugins, &QCheckBox::clicked, this, [this] { chkPluginsClick(); });
  connect(btnPlugins, &QPushButton::clicked, this, [this] { btnPluginsClick(); });
  connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAddClick(); });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // The "Sub-Type" label starts nothing: a click on a caption must not begin
  // a long write to the catalog.
}

TFormAddMedia::~TFormAddMedia() = default;

QString TFormAddMedia::Msg(std::string_view name) const {
  return FromCatalogText(context_.Messages.Text(name));
}

// Turns a kind as the drive list gives it into the chosen language. The message holds the names
// separated by bars, and the position is the code: the kind equal to DriveKindName(2) gets the
// third name. A kind that matches no code is shown as it came.
QString TFormAddMedia::KindText(const std::string& kind) const {
  // The drive kinds in the order of their codes (DriveKindName), in the
  // chosen language.
  const QStringList names = Msg(msg::SDriveKinds).split(QLatin1Char('|'));
  for (int code = 0; code < names.size(); ++code) {
    if (DriveKindName(code) == kind) return names[code];
  }
  return FromCatalogText(kind);
}

// Sets the captions again without touching what the user entered: the type text, the name, the
// comments and the path keep their contents.
void TFormAddMedia::RetranslateUi() {
  setWindowTitle(QStringLiteral("Add Media to DataBase"));
  GroupBox1->setTitle(QStringLiteral("Media Information"));
  lblSubType->setText(QStringLiteral("Sub-Type"));
  for (int i = 0; i < cboMediaType->count(); ++i)
    cboMediaType->setItemText(i, FromCatalogText(MediaTypeDialogText(i)));
  GroupBox2->setTitle(QStringLiteral("Media Name ( Identification Name)"));
  Label1->setText(QStringLiteral("Use as Name:"));
  RadioButton1->setText(QStringLiteral("Other"));
  optNameAsLabel->setText(QStringLiteral("Media Label"));
  optNameAsNumber->setText(QStringLiteral("Next available number"));
  cmdRefresh->setText(QStringLiteral("Refresh..."));
  GroupBox3->setTitle(QStringLiteral("Media Comments"));
  Label2->setText(QStringLiteral("Insert:"));
  Button5->setText(QStringLiteral("Media Label"));
  Button4->setText(QStringLiteral("Root names..."));
  Button3->setText(QStringLiteral("Sub-dir names... "));
  Button7->setText(QStringLiteral("Clear"));
  GroupBox4->setTitle(QStringLiteral("Archive Plugin Options"));
  chkPlugins->setText(QStringLiteral("Catalog Archive Plugins"));
  lblPluginWarning->setText(QStringLiteral("Warning: No Plugin Found !!"));
  btnPlugins->setText(QStringLiteral("Archive Plugins..."));
  GroupBox5->setTitle(QStringLiteral("Drive to catalog from:"));
  List1->setHeaderLabels({QStringLiteral("Drive"), QStringLiteral("Type"),
                          QStringLiteral("Files Size"), QStringLiteral("Serial"),
                          QStringLiteral("Mount Point")});
  List1->headerItem()->setTextAlignment(colType, Qt::AlignCenter);
  List1->headerItem()->setTextAlignment(colUsed, Qt::AlignRight | Qt::AlignVCenter);
  Browse1->setText(QStringLiteral("Browse..."));
  Label3->setText(QStringLiteral("Type a mount point or a folder here if it is not in the list"));
  chkDirsOnly->setText(QStringLiteral("Add Only Dirs Structure (Exclude Files)  "));
  CheckBox1->setText(QStringLiteral("Catalog Root Files"));
  chkMetadata->setText(QStringLiteral("Read metadata"));
  chkThumbnails->setText(QStringLiteral("Make thumbnails"));
  chkHashes->setText(QStringLiteral("Hash file contents"));
  Button2->setText(QStringLiteral("&Close"));
  // The add button's text is made of a message and the current drive, so it is built by its own
  // method instead of being set here.
  SetAddCaption();
}

// ---- Showing and closing --------------------------------------------------------

int TFormAddMedia::Execute() {
  // The drive, the name and the check boxes must be in place before the dialog runs. FormClose
  // follows whatever the answer was, so closing without an add still remembers the choices.
  FormShow();
  const int result = dialogs_.Exec(*this);
  FormClose();
  return result;
}

void TFormAddMedia::FormShow() {
  // The list comes first, since the remembered drive is looked up among its rows; the selection
  // then sets currentDrive_, which the caption below shows.
  FillDriveList();
  SelectRememberedDrive();
  if (optNameAsNumber->isChecked()) {
    cmdRefresh->setEnabled(true);
    // The number is asked for at each showing, because the catalog may have gained medias since
    // the last one.
    ProposeNextNumber();
  }
  SetAddCaption();
  CheckZipPlugin();
  chkMetadata->setChecked(context_.Settings.ReadMetadata);
  chkThumbnails->setChecked(context_.Settings.MakeThumbnails);
  chkHashes->setChecked(context_.Settings.HashContents);
}

void TFormAddMedia::FormClose() {
  txtComments->clear();
  // A dash stands for no drive. SelectRememberedDrive reads it back as a request for the last row
  // of the list.
  context_.Settings.LastDrive = currentDrive_.empty() ? std::string("-") : currentDrive_;
  context_.Settings.ReadMetadata = chkMetadata->isChecked();
  context_.Settings.MakeThumbnails = chkThumbnails->isChecked();
  context_.Settings.HashContents = chkHashes->isChecked();
}

void TFormAddMedia::FitTexts() {
  // The texts of the chosen language are longer than the English ones the
  // places were made for: each label and button gets the width its text
  // needs, and the row of comment buttons moves along.
  auto widen = [](QWidget* w, int limit) {
    // A control grows to its text but stops at the limit. In a limit of 290, one at x 10 and 170
    // wide whose text needs 230 becomes 230 wide; if it needs 320 it stops at 280.
    w->resize(std::min(std::max(w->width(), w->sizeHint().width()), limit - w->x()), w->height());
  };
  for (QWidget* w : std::initializer_list<QWidget*>{Label1, RadioButton1, optNameAsLabel})
    widen(w, GroupBox2->width() - 10);
  // The refresh button starts at 200, so this option ends by 196: from x 10 it gets 186 at most,
  // whatever its text needs.
  widen(optNameAsNumber, cmdRefresh->x() - 4);
  widen(lblSubType, cboSubTypes->x() - 4);
  // The check box may run up to whatever stands on its right: to 212 while the warning at 216 is
  // shown, otherwise to 470, before the plug-ins button at 474.
  widen(chkPlugins,
        lblPluginWarning->isVisible() ? lblPluginWarning->x() - 4 : btnPlugins->x() - 4);
  // The add button gives up room on its left (its text is cut to fit anyway,
  // the whole drive is its tool tip): the check boxes' texts come first.
  const int addRight = cmdAdd->x() + cmdAdd->width();
  const QString addPrefix = Msg(msg::SAddFromDrive).remove(QLatin1Char('&'));
  // The button keeps room for its fixed words and a little of the path, and at least 160. With 160
  // the check boxes on its left may reach 370, which is 530 less 160.
  const int addMin = std::max(160, cmdAdd->fontMetrics().horizontalAdvance(addPrefix) + 48);
  widen(chkDirsOnly, addRight - addMin);
  widen(CheckBox1, addRight - addMin);
  widen(chkMetadata, chkThumbnails->x() - 4);
  widen(chkThumbnails, kWidth - 8);
  widen(chkHashes, kWidth - 8);
  // The button begins 8 after the wider check box and never further left than now. A box ending at
  // 332 puts it at 340, which leaves 190 up to the edge at 530.
  const int addLeft = std::max(
      cmdAdd->x(),
      std::max(chkDirsOnly->x() + chkDirsOnly->width(), CheckBox1->x() + CheckBox1->width()) + 8);
  cmdAdd->setGeometry(addLeft, cmdAdd->y(), addRight - addLeft, cmdAdd->height());
  // The path in the caption is shortened to the button's width, so the caption has to be made
  // again after the resize.
  SetAddCaption();
  QHeaderView* drives = List1->header();
  for (int c : {colType, colUsed, colSerial})
    drives->resizeSection(c, std::max(drives->sectionSize(c), drives->sectionSizeHint(c)));
  Label2->resize(Label2->sizeHint().width(), Label2->height());
  // Each button is placed after the one before it, with 6 between them, so the list below must
  // name them from left to right as they stand on screen.
  int x = Label2->x() + Label2->width() + 6;
  for (QPushButton* b : {Button5, Button4, Button3, Button7}) {
    const int width = std::max(b->width(), b->sizeHint().width());
    b->setGeometry(x, b->y(), width, b->height());
    x += width + 6;
  }
}

void TFormAddMedia::showEvent(QShowEvent* event) {
  // Fitted at showing time and not in the constructor, because the texts and the plug-in warning
  // are settled only by then.
  FitTexts();
  // The difference of the two centres is the top left corner: a screen centre of 959, 539 less
  // this dialog's 319, 284 gives 640, 255.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

bool TFormAddMedia::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtOutraUnidade && event->type() == QEvent::FocusOut) {
    // Only leaving for another control of the dialog checks the path: going
    // to another window or opening a menu leaves a half-typed path alone.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      edtOutraUnidadeExit();
  }
  // The event is passed on in every case, so the box still does its own work on losing the focus,
  // such as hiding its cursor.
  return QDialog::eventFilter(watched, event);
}

// ---- Media type ------------------------------------------------------------------

void TFormAddMedia::FillSubTypes(int type) {
  // Clearing and filling would raise the change signal and rebuild the type text from a
  // half-filled list. The caller calls cboSubTypesChange once afterwards.
  const QSignalBlocker block(cboSubTypes);
  cboSubTypes->clear();
  TStringList names;
  try {
    names = context_.SubTypes.SubTypesOf(type);
  } catch (const std::exception&) {
    // An unreadable sub-types file offers no sub-types; the type text can
    // still be typed.
  }
  for (const std::string& name : names) cboSubTypes->addItem(FromCatalogText(name));
  if (cboSubTypes->count() > 0) cboSubTypes->setCurrentIndex(0);
}

void TFormAddMedia::cboMediaTypeChange() {
  // A box without a selection reports -1, which is taken as type 0.
  const int type = std::max(0, cboMediaType->currentIndex());
  FillSubTypes(type);
  const bool any = cboSubTypes->count() > 0;
  cboSubTypes->setEnabled(any);
  lblSubType->setEnabled(any);
  // Needed because FillSubTypes blocks the signal that would otherwise lead here; without it the
  // type text would still name the former type.
  cboSubTypesChange();
  Image1->setPixmap(context_.Images.MediaImagesLarge.Pixmap(type));
}

void TFormAddMedia::cboSubTypesChange() {
  // The text becomes the type alone, or the type, a dash and the sub-type. It replaces what the
  // user typed into the box, so own wording has to be entered after both choices.
  QString text = cboMediaType->currentText();
  if (!cboSubTypes->currentText().isEmpty())
    text += QStringLiteral(" - ") + cboSubTypes->currentText();
  txtMediaType->setText(text);
}

// ---- Drives ------------------------------------------------------------------------

void TFormAddMedia::FillDriveList() {
  // Clearing a list with a selected row would otherwise raise List1Change in the middle of the
  // refill. The block ends with this method, so the selection made next by SelectRememberedDrive
  // does raise it.
  const QSignalBlocker block(List1);
  List1->clear();
  for (const std::string& line : ListDrives(true, context_.Volumes)) {
    const std::string mountPoint = DecodeDriveField(NthField(1, line, ';'));
    const std::string kind = NthField(2, line, ';');
    // atoll gives 0 for an empty or non-numeric field, so a volume of unknown size shows as 0 used
    // bytes instead of failing.
    const int64_t capacity = std::atoll(NthField(6, line, ';').c_str());
    const int64_t free = std::atoll(NthField(7, line, ';').c_str());
    auto* row = new QTreeWidgetItem(List1);
    // A volume without a label is named by its kind: in the chosen language.
    QString display = FromCatalogText(DecodeDriveField(NthField(5, line, ';')));
    const QString english = FromCatalogText(kind) + QStringLiteral(" (");
    // Only the kind in front is replaced. For "CD-ROM (" the length is 8, and less 2 it is the 6
    // letters of "CD-ROM"; the blank, the bracket and the rest stay.
    if (display.startsWith(english)) display.replace(0, english.size() - 2, KindText(kind));
    row->setText(colDrive, display);
    row->setText(colType, KindText(kind));
    row->setTextAlignment(colType, Qt::AlignCenter);
    // This column shows the used space, capacity less free. Should a volume report more free than
    // its capacity, the result is held at 0.
    row->setText(colUsed, ByteSizeText(std::max<int64_t>(0, capacity - free)));
    row->setTextAlignment(colUsed, Qt::AlignRight | Qt::AlignVCenter);
    row->setText(colSerial, FromCatalogText(NthField(4, line, ';')));
    row->setText(colMountPoint, FromCatalogText(mountPoint));
    // This is the path the program works with; the text in the mount point column is for the eye.
    row->setData(colDrive, Qt::UserRole, Bytes(mountPoint));
    const QIcon fallback = context_.Images.MediaImagesSmall.Icon(KindPicture(kind));
    row->setIcon(colDrive,
                 QIcon::fromTheme(QString::fromLatin1(NthField(8, line, ';').c_str()), fallback));
  }
}

void TFormAddMedia::SelectRememberedDrive() {
  const std::string& last = context_.Settings.LastDrive;
  currentDrive_ = last.empty() ? std::string("-") : last;
  QTreeWidgetItem* row = nullptr;
  if (currentDrive_ == "-") {
    // Without a remembered drive the last row is taken. An empty list leaves row null and
    // currentDrive_ at the dash.
    if (List1->topLevelItemCount() > 0) row = List1->topLevelItem(List1->topLevelItemCount() - 1);
  } else {
    for (int i = 0; i < List1->topLevelItemCount() && !row; ++i) {
      QTreeWidgetItem* item = List1->topLevelItem(i);
      if (FromBytes(item->data(colDrive, Qt::UserRole).toByteArray()) == currentDrive_) row = item;
    }
  }
  // When the drive is neither in the list nor a filled folder, no row is marked and currentDrive_
  // keeps the old path; CheckDriveReady then decides when it is used.
  if (row != nullptr) {
    List1->setCurrentItem(row);  // raises List1Change
    List1->scrollToItem(row);
  } else if (currentDrive_ != "-" && DriveReady(currentDrive_) && !FolderIsEmpty(currentDrive_)) {
    // A folder typed last time: shown in the box, and ready as when it was
    // typed. An empty one stays a drive that is not ready: most often the
    // mount point of a volume not mounted now.
    edtOutraUnidade->setText(FromCatalogText(currentDrive_));
    typedDrive_ = true;
  }
}

void TFormAddMedia::OtherDriveTyped(const QString& text) {
  // The button says already where the add would go; the path is checked
  // when the box is left or Add pressed.
  std::string path = ToCatalogText(text);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Only the caption changes here, not currentDrive_. A text of "/mnt/a//" shows as "/mnt/a", a
  // lone "/" stays, and an emptied box brings back the current drive.
  SetAddCaption(path.empty() ? currentDrive_ : path);
}

void TFormAddMedia::List1Change() {
  const QList<QTreeWidgetItem*> rows = List1->selectedItems();
  // An emptied selection is no choice of a drive: currentDrive_ stays as it is, which matters when
  // the list is cleared in favour of a typed folder.
  if (rows.isEmpty()) return;
  currentDrive_ = FromBytes(rows.first()->data(colDrive, Qt::UserRole).toByteArray());
  typedDrive_ = false;
  SetAddCaption();
  // Comes after currentDrive_ is set: emptying the box raises OtherDriveTyped, which falls back to
  // currentDrive_ for the caption.
  edtOutraUnidade->clear();
}

// Takes the typed folder as the current drive and tells whether the box holds nothing
// objectionable. An empty box is fine and leaves the list's choice standing; a refused path leaves
// currentDrive_ and typedDrive_ unchanged and puts the focus back, with the text selected.
bool TFormAddMedia::edtOutraUnidadeExit() {
  // The error box below moves the focus and can bring the filter here again; the flag keeps that
  // from opening a second box for the same path.
  if (checkingOtherDrive_) return false;
  std::string path = ToCatalogText(edtOutraUnidade->text());
  if (path.empty()) return true;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // A relative path would depend on the folder the program was started in, so the path must begin
  // with a slash.
  if (path.front() != '/' || !DriveReady(path)) {
    checkingOtherDrive_ = true;
    edtOutraUnidade->selectAll();
    edtOutraUnidade->setFocus();
    dialogs_.Error(this, QStringLiteral("Dorv"),
                   QStringLiteral("Invalid drive: %1 is not a folder that can be read.")
                       .arg(edtOutraUnidade->text()));
    checkingOtherDrive_ = false;
    return false;
  }
  currentDrive_ = path;
  typedDrive_ = true;
  SetAddCaption();
  const QSignalBlocker block(List1);
  // Exactly one of the two, row or typed folder, is the choice. Were the row left selected,
  // clicking it again would raise no selection change and could not bring that drive back.
  List1->clearSelection();
  List1->setCurrentItem(nullptr);
  return true;
}

void TFormAddMedia::SetAddCaption() { SetAddCaption(currentDrive_); }

void TFormAddMedia::SetAddCaption(const std::string& driveText) {
  const QString prefix = Msg(msg::SAddFromDrive) + QLatin1Char(' ');
  // A long mount point is shortened in its middle so that the button shows
  // its start and its end; the tool tip has it whole.
  const QFontMetrics metrics(cmdAdd->font());
  // What is left for the path after the margins and the prefix: a width of 240 with a prefix of
  // 110 leaves 110. The mark for the shortcut letter is not drawn and so not measured. Below, at
  // least 40 is used even when less is left.
  const int room = cmdAdd->width() - 20 - metrics.horizontalAdvance(QString(prefix).remove('&'));
  QString drive =
      metrics.elidedText(FromCatalogText(driveText), Qt::ElideMiddle, std::max(room, 40));
  // A button takes a single & as a shortcut mark, so "/mnt/R&D" is written "/mnt/R&&D". This is
  // done after the shortening, which would otherwise measure the doubled signs or cut a pair
  // apart.
  drive.replace(QLatin1Char('&'), QStringLiteral("&&"));
  cmdAdd->setText(prefix + drive);
  cmdAdd->setToolTip(FromCatalogText(driveText));
}

bool TFormAddMedia::CheckDriveReady() {
  // A drive of the list (or remembered from last time) is ready when it is
  // mounted: an empty mount point is a folder of the volume above it. A
  // folder typed for this add is taken as it is.
  if (typedDrive_ ? DriveReady(currentDrive_) : DriveMounted(currentDrive_, context_.Volumes)) {
    return true;
  }
  dialogs_.Error(this, QStringLiteral("Dorv"),
                 QStringLiteral("Drive ") + FromCatalogText(currentDrive_) + QStringLiteral(": ") +
                     Msg(msg::SNotReady));
  return false;
}

void TFormAddMedia::Browse1Click() {
  // Tells the user and stops when the drive is absent, before a folder dialog opens on a path that
  // is not there.
  if (!CheckDriveReady()) return;
  // For looking only: the folder chosen is not used.
  (void)dialogs_.ExistingDirectory(this, QStringLiteral("View Contents"),
                                   FromCatalogText(currentDrive_));
}

// ---- Plug-ins ----------------------------------------------------------------------

void TFormAddMedia::CheckZipPlugin() {
  // Checked at each showing, so a plug-in added meanwhile removes the warning. The message appears
  // before the dialog itself, since FormShow runs ahead of Exec.
  const bool missing = ZipPluginMissing(context_.Program.Plugins().Folder());
  lblPluginWarning->setVisible(missing);
  if (missing) dialogs_.Warning(this, QStringLiteral("Dorv"), Msg(msg::SPluginWarning));
}

// Switches only the button; whether archives are listed is read from the check box when the add
// begins.
void TFormAddMedia::chkPluginsClick() { btnPlugins->setEnabled(chkPlugins->isChecked()); }

void TFormAddMedia::btnPluginsClick() {
  TFrmPlugins window(context_.Program.Plugins(), context_.FileImages, this);
  // A family switched in the window is kept in the settings, saved when the
  // program closes.
  window.SetFamiliesChanged(
      [this] { context_.Settings.ArchiveFamiliesOff = context_.Program.Plugins().FamiliesOff(); });
  if (context_.Languages != nullptr)
    context_.Languages->Register(&window, QStringLiteral("TFrmPlugins"),
                                 [&window] { window.RetranslateUi(); });
  dialogs_.Exec(window);
}

// ---- Name ----------------------------------------------------------------------------

void TFormAddMedia::ProposeNextNumber() {
  TkxMediaBase& mediaBase = context_.Program.MediaBase();
  try {
    // The media base belongs to the program and not to this dialog, so it is pointed at this
    // catalog before each use and not assumed to be there still.
    mediaBase.SetBaseName(catalog_.GetNativePath());
    txtMediaName->setText(QString::number(mediaBase.NextMediaNumber()));
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

// The label is the part of the answer before the semicolon, the serial follows it. It is read anew
// from the current drive at each call, so a changed disk gives its own label.
std::string TFormAddMedia::VolumeLabel() const {
  return FirstField(DriveLabelAndSerial(currentDrive_, context_.Volumes), ';');
}

void TFormAddMedia::optNameAsNumberClick() {
  cmdRefresh->setEnabled(true);
  ProposeNextNumber();
}

void TFormAddMedia::optNameAsLabelClick() {
  cmdRefresh->setEnabled(true);
  txtMediaName->setText(FromCatalogText(VolumeLabel()));
}

void TFormAddMedia::RadioButton1Click() {
  // A name typed by the user has no source to be read from again, so refreshing is switched off;
  // the other two options switch it on.
  cmdRefresh->setEnabled(false);
  txtMediaName->selectAll();
  txtMediaName->setFocus();
}

void TFormAddMedia::cmdRefreshClick() {
  // Reads again what the chosen option names. A number can have been taken and a disk changed
  // since the name was filled in.
  if (optNameAsNumber->isChecked()) {
    ProposeNextNumber();
  } else if (optNameAsLabel->isChecked()) {
    optNameAsLabelClick();
  }
}

// ---- Comments ------------------------------------------------------------------------

void TFormAddMedia::InsertComment(const std::string& text) {
  // Goes in at the cursor and replaces selected text, so several sources can be combined in one
  // comment. The box's limit of 255 characters still holds.
  txtComments->insert(FromCatalogText(text));
}

void TFormAddMedia::PickNamesOf(const std::string& folder) {
  InsertComment(FormSelectComments->Pick(TkxScanner::ListNamesIn(folder)));
}

void TFormAddMedia::Button5Click() { InsertComment(VolumeLabel()); }

void TFormAddMedia::Button4Click() {
  if (!CheckDriveReady()) return;
  PickNamesOf(currentDrive_);
}

void TFormAddMedia::Button3Click() {
  if (!CheckDriveReady()) return;
  const QString folder =
      dialogs_.ExistingDirectory(this, Msg(msg::SSelectFolder), FromCatalogText(currentDrive_));
  // An empty answer means that the user closed the folder dialog without choosing.
  if (folder.isEmpty()) return;
  PickNamesOf(ToCatalogText(folder));
}

void TFormAddMedia::Button7Click() { txtComments->clear(); }

// ---- Adding --------------------------------------------------------------------------

void TFormAddMedia::ShowError(const std::exception& error) {
  dialogs_.Error(this, QStringLiteral("Dorv"), FromCatalogText(error.what()));
}

void TFormAddMedia::cmdAddClick() {
  // A second press must not start another write while the worker of the first is busy.
  if (FormAddingMedia->Running()) return;
  // Cut before the checks, so the name that is tested for faults and for duplicates is the very
  // one that is stored.
  const std::string name = CutText(ToCatalogText(txtMediaName->text()), kMaxNameBytes);
  const QString title = QStringLiteral("Dorv");
  if (name.empty()) {
    dialogs_.Warning(this, title, Msg(msg::SMustTyeMediaName));
    txtMediaName->setFocus();
    return;
  }
  if (CheckFieldName(name) != TkxNameFault::None) {
    dialogs_.Warning(this, title, Msg(msg::SNameBreaksFields));
    txtMediaName->setFocus();
    return;
  }
  if (txtMediaType->text().isEmpty()) {
    dialogs_.Warning(this, title, Msg(msg::SYouMustSelectOrFillInAMediaType));
    txtMediaType->setFocus();
    return;
  }
  // Add pressed from the keyboard while the path is being typed.
  if (!edtOutraUnidade->text().isEmpty() && !edtOutraUnidadeExit()) return;
  // Stands after the path box is settled, because leaving that box can change both currentDrive_
  // and the way readiness is judged.
  if (!CheckDriveReady()) return;
  const std::string basePath = catalog_.GetNativePath();
  const QString pathName = FromCatalogText(catalog_.GetPathName());
  try {
    TkxMediaBase& mediaBase = context_.Program.MediaBase();
    mediaBase.SetBaseName(basePath);
    // Asked here, before the worker starts, so a taken name costs the user no scan and the dialog
    // keeps its entries.
    if (mediaBase.NameExists(name)) {
      dialogs_.Warning(this, title,
                       Msg(msg::SMedia) + QLatin1Char(' ') + FromCatalogText(name) +
                           QLatin1Char(' ') + Msg(msg::SAlreadyExists) + QStringLiteral(". "));
      return;
    }
    // The same folder twice is most often a slip: the user says.
    const std::vector<std::string> taken =
        MediasTakenFrom(basePath, currentDrive_, context_.Volumes);
    if (!taken.empty()) {
      std::string names;
      // Joins the names with commas: two medias "A" and "B" give "A, B". The question's default
      // answer is No, so a hasty Enter adds nothing.
      for (const std::string& media : taken) names += (names.empty() ? "" : ", ") + media;
      const QString question = FromCatalogText(FormatMessageText(
          context_.Messages.Text(msg::SFolderCatalogued), {currentDrive_, names}));
      if (dialogs_.Message(this, TMessageKind::Warning, title, question,
                           TMessageButtons::YesNoDefaultNo) != TAnswer::Yes) {
        return;
      }
    }
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }

  // Everything the worker needs is copied out of the controls now, since widgets must not be
  // touched from another thread.
  TkxAddMediaRequest request;
  request.RootPath = currentDrive_;
  request.Name = name;
  request.MediaType = static_cast<uint8_t>(std::max(0, cboMediaType->currentIndex()));
  // The boxes limit characters and the catalog's fields are cut by bytes, so both texts are cut
  // once more after the conversion.
  request.MediaTypeText = CutText(ToCatalogText(txtMediaType->text()), 50);
  request.Comments = CutText(ToCatalogText(txtComments->text()), 255);
  request.DirectoriesOnly = chkDirsOnly->isChecked();
  request.UsePlugins = chkPlugins->isChecked();
  request.ArchiveBounds = LoadArchiveBounds(context_.Program.DataDir());
  request.Volumes = context_.Volumes;
  request.Threads = unsigned(context_.Settings.WalkThreads);
  request.ReadFacts = chkMetadata->isChecked();
  request.MakeThumbnails = chkThumbnails->isChecked();

  FormAddingMedia->Image1->setPixmap(context_.Images.MediaImagesLarge.Pixmap(request.MediaType));
  FormAddingMedia->Label1->setText(Msg(msg::SAddingMedia) + QLatin1Char(' ') +
                                   FromCatalogText(name) + QLatin1Char(' ') + Msg(msg::SToCatalog) +
                                   QLatin1Char(' ') + pathName + QStringLiteral("..."));
  TkxAddMediaResult result;
  const bool hash = chkHashes->isChecked();
  // Stays empty when no hashing was asked for and when it failed, so the report can tell both from
  // a pass that hashed 0 files.
  std::optional<TkxHashPassResult> hashed;
  std::string hashError;
  FormAddingMedia->CancelQuestion = Msg(msg::SCancelAddQuestion);
  FormAddingMedia->Messages = &context_.Messages;
  try {
    const TkxPlugins& plugins = context_.Program.Plugins();
    // The worker writes to result, hashed and hashError by reference. They are read after Run has
    // returned, and the outcome of a failed add arrives as an exception from Run.
    FormAddingMedia->Run([&](IkxScanProgress& progress) {
      // The worker has engine objects of its own: the windows keep theirs,
      // and nothing is shared between the threads but the plug-in host,
      // which is only read.
      TkxMediaBase mediaBase;
      TkxCatalogBase catalogBase(plugins);
      TkxScanner scanner(catalogBase, mediaBase, plugins);
      result = scanner.AddMediaToCatalog(basePath, request, &progress);
      // After the add's commit: a cancel stops the hashing alone, and what
      // it committed stays for the next pass.
      if (hash) {
        // A hashing error is caught here, inside the worker's task. Let out, it would reach the
        // handler below and be shown as a failed add, although the media is in the catalog by
        // then.
        try {
          // Uses the name from the written record, not the one typed, because the pass looks the
          // media up by its exact name.
          hashed = HashWrittenMedia(basePath, result.Record.Name, request.RootPath, progress);
        } catch (const std::exception& e) {
          hashError = e.what();  // the media is added all the same
        }
      }
    });
  } catch (const ECancelAdd&) {
    // The user's own choice: no error.
    dialogs_.Information(this, title, Msg(msg::SAddCanceled));
    return;
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  // Reached only when Run did not throw, so cancelled and failed adds are not counted.
  ++addedCount_;

  // The report grows by sections. Each below is added only when it has something to tell, with an
  // empty line before it, so a plain add shows the success line and the closing question.
  QString text = Msg(msg::SMedia) + QLatin1Char(' ') + FromCatalogText(name) + QLatin1Char(' ') +
                 Msg(msg::SWasSuccesfullyCatalogued) + QLatin1Char(' ') + Msg(msg::SToCatalog) +
                 QLatin1Char(' ') + pathName + QStringLiteral(" !");
  if (!result.Skipped.empty()) {
    text += QStringLiteral(
        "\n\nThese archives could not be listed and were catalogued as plain "
        "files:");
    for (const TkxSkippedArchive& a : result.Skipped)
      text += QStringLiteral("\n") + FromCatalogText(a.Path) + QStringLiteral(": ") +
              FromCatalogText(a.Reason);
  }
  if (!result.NotEntered.empty()) {
    text += QStringLiteral("\n\n") + Msg(msg::SMountPointsNotEntered);
    for (const std::string& path : result.NotEntered)
      text += QStringLiteral("\n") + LocalPathText(path);
  }
  if (!result.CutShort.empty()) {
    text += QStringLiteral("\n\n") + Msg(msg::SArchivesCutShort);
    for (const std::string& path : result.CutShort)
      text += QStringLiteral("\n") + FromCatalogText(path);
  }
  if (!result.FactsProblems.empty() || !result.FactsStoreError.empty())
    text += QStringLiteral("\n\n") +
            FactsReportText(context_.Messages, result.FactsProblems, result.FactsStoreError);
  if (hashed) text += QStringLiteral("\n\n") + HashReportText(*hashed);
  if (!hashError.empty()) text += QStringLiteral("\n\n") + FromCatalogText(hashError);
  // Last: every item the catalog does not hold as it is, with the reason.
  const std::string unread = UnreadItemsReport(request.RootPath, result.Unread, result.Skipped);
  if (!unread.empty()) text += QStringLiteral("\n\n") + FromCatalogText(unread);
  text += QStringLiteral("\n\n") + Msg(msg::SContinueAdding);
  if (dialogs_.Message(this, TMessageKind::Information, title, text, TMessageButtons::YesNo) ==
      TAnswer::Yes) {
    // Yes keeps the dialog open for the next media. Drive, type and check boxes stay; the name and
    // comments belong to the last media and go. A new number is proposed now that the former is
    // taken, while the other two options start with an empty name.
    txtMediaName->clear();
    if (optNameAsNumber->isChecked()) ProposeNextNumber();
    txtComments->clear();
    txtMediaName->setFocus();
  } else {
    // Ends the Exec in Execute, after which FormClose stores the choices.
    accept();
  }
}

void ShowAddMedia(const TFormAddMediaContext& context, TkxCatCatalog& catalog, QWidget* parent) {
  // The dialog lives for this call alone: what is to last until the next one goes through the
  // settings that FormClose writes.
  TFormAddMedia dialog(context, catalog, parent);
  dialog.Execute();
}

}  // namespace dorv
