/*
 * Shows one media record in a dialog and gives back an edited copy, so the caller's record changes
 * only after success. Edit fills the boxes, keeps the record in editing_ and runs the dialog;
 * Edited and EditedMarks read the boxes back. Ok goes through accept, which passes the edited
 * record to the caller's Commit and stays open when a reason for refusal comes back. committed_
 * tells Edit that this was done, so Commit does not take the same record twice. Picking a type
 * refills the sub-types, and either pick rewrites the type text.
 */
#include "windows/forms/frmEditMedia.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>

#include "engine/store/kxMediaTypes.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/TextQt.h"

namespace dorv {

namespace {
constexpr int kWidth = 466;
// The second row of the media's identity on this computer (mount point under serial).
constexpr int kIdentityRow = 28;
// The box of the media's location and automatic update below it.
constexpr int kMarksRow = 80;
// 333 + 28 + 80 = 441. The tabs take 441 - 52 = 389 of it from y = 6, down to 395, and the buttons
// start at 401.
constexpr int kHeight = 333 + kIdentityRow + kMarksRow;
}  // namespace

TFormEditMedia::TFormEditMedia(IDialogs& dialogs, const TFormImages& images,
                               TkxMediaSubTypes& subTypes, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      subTypes_(subTypes) {
  setObjectName(QStringLiteral("FormEditMedia"));
  setFixedSize(kWidth, kHeight);
  setModal(true);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(6, 6, kWidth - 12, kHeight - 52);
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  PageControl1->addTab(TabSheet1, QString());

  Image1 = new QLabel(TabSheet1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(images.ToolBarBitmap(tbiEditMedia));
  Image1->setGeometry(8, 12, 48, 32);

  GroupBox1 = new QGroupBox(TabSheet1);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(64, 2, 380, 82);
  cboMediaType = new QComboBox(GroupBox1);
  cboMediaType->setObjectName(QStringLiteral("cboMediaType"));
  cboMediaType->setIconSize(QSize(24, 24));
  cboMediaType->setGeometry(8, 20, 180, 30);
  // The position in the list is the media type's number: Edit selects by it and Edited stores it.
  // Items must therefore stay in this order, with nothing sorted in or put before them.
  for (int i = 0; i < kOfferedMediaTypeCount; ++i)
    cboMediaType->addItem(images.MediaImages.Icon(i), FromCatalogText(MediaTypeDialogText(i)));
  cboSubTypes = new QComboBox(GroupBox1);
  cboSubTypes->setObjectName(QStringLiteral("cboSubTypes"));
  cboSubTypes->setGeometry(196, 22, 176, 26);
  txtMediaSubType = new QLineEdit(GroupBox1);
  txtMediaSubType->setObjectName(QStringLiteral("txtMediaSubType"));
  txtMediaSubType->setGeometry(8, 52, 364, 24);

  GroupBox2 = new QGroupBox(TabSheet1);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setGeometry(64, 86, 380, 52);
  txtMediaName = new QLineEdit(GroupBox2);
  txtMediaName->setObjectName(QStringLiteral("txtMediaName"));
  txtMediaName->setGeometry(8, 20, 364, 24);

  // What identifies the media on this system, shown only: the volume serial
  // it was catalogued with, and where that volume is mounted now.
  GroupBox4 = new QGroupBox(TabSheet1);
  GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
  // Serial and mount point on rows of their own: both show whole beside
  // the labels of any language.
  GroupBox4->setGeometry(64, 196, 380, 56 + kIdentityRow);
  auto* identity = new QGridLayout(GroupBox4);
  identity->setContentsMargins(8, 4, 8, 6);
  identity->setVerticalSpacing(2);
  Label1 = new QLabel(GroupBox4);
  Label1->setObjectName(QStringLiteral("Label1"));
  identity->addWidget(Label1, 0, 0);
  Drive1 = new QLineEdit(GroupBox4);
  Drive1->setObjectName(QStringLiteral("Drive1"));
  Drive1->setReadOnly(true);
  identity->addWidget(Drive1, 0, 1);
  Label2 = new QLabel(GroupBox4);
  Label2->setObjectName(QStringLiteral("Label2"));
  identity->addWidget(Label2, 1, 0);
  edtMountPoint = new QLineEdit(GroupBox4);
  edtMountPoint->setObjectName(QStringLiteral("edtMountPoint"));
  edtMountPoint->setReadOnly(true);
  identity->addWidget(edtMountPoint, 1, 1);
  identity->setColumnStretch(1, 1);

  // What the user knows of the media beyond its record, kept in the side
  // store: where it lies, and whether the watch updates it unasked.
  GroupBox5 = new QGroupBox(TabSheet1);
  GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
  GroupBox5->setGeometry(64, 256 + kIdentityRow, 380, 76);
  txtLocation = new QLineEdit(GroupBox5);
  txtLocation->setObjectName(QStringLiteral("txtLocation"));
  txtLocation->setMaxLength(int(kMaxLocationBytes));
  txtLocation->setGeometry(8, 20, 364, 24);
  chkAutoUpdate = new QCheckBox(GroupBox5);
  chkAutoUpdate->setObjectName(QStringLiteral("chkAutoUpdate"));
  chkAutoUpdate->setGeometry(8, 48, 364, 22);

  GroupBox3 = new QGroupBox(TabSheet1);
  GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
  GroupBox3->setGeometry(64, 140, 380, 52);
  txtMediaComments = new QLineEdit(GroupBox3);
  txtMediaComments->setObjectName(QStringLiteral("txtMediaComments"));
  txtMediaComments->setGeometry(8, 20, 364, 24);

  BtnCancel = new QPushButton(this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnCancel->setGeometry(kWidth - 196, kHeight - 40, 88, 30);
  BtnOk = new QPushButton(this);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnOk->setDefault(true);
  BtnOk->setGeometry(kWidth - 100, kHeight - 40, 88, 30);
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // activated is sent when the user picks an item, not when code sets the index. So Edit can
  // select the record's type without its stored type text being overwritten by cboSubTypesChange.
  connect(cboMediaType, &QComboBox::activated, this, [this] { cboMediaTypeChange(); });
  connect(cboSubTypes, &QComboBox::activated, this, [this] { cboSubTypesChange(); });

  cboMediaType->setCurrentIndex(0);
  FillSubTypes(0);
  RetranslateUi();
}

void TFormEditMedia::RetranslateUi() {
  setWindowTitle(QStringLiteral("Edit Media"));
  PageControl1->setTabText(0, QStringLiteral("Media Settings"));
  GroupBox1->setTitle(QStringLiteral("Media Type"));
  GroupBox2->setTitle(QStringLiteral("Media Name"));
  GroupBox3->setTitle(QStringLiteral("Media Comments"));
  GroupBox4->setTitle(QStringLiteral("Media on this computer:"));
  Label1->setText(QStringLiteral("Serial:"));
  Label2->setText(QStringLiteral("Mounted at:"));
  edtMountPoint->setPlaceholderText(QStringLiteral("not mounted"));
  GroupBox5->setTitle(QStringLiteral("Where the media is kept"));
  txtLocation->setPlaceholderText(QStringLiteral("Shelf 2, box 7"));
  chkAutoUpdate->setText(QStringLiteral("Update automatically when mounted"));
  // Texts are replaced in place, which keeps the icons and the selected index; clearing and
  // refilling would lose the selection.
  for (int i = 0; i < cboMediaType->count(); ++i)
    cboMediaType->setItemText(i, FromCatalogText(MediaTypeDialogText(i)));
  BtnCancel->setText(QStringLiteral("&Cancel"));
  BtnOk->setText(QStringLiteral("&Ok"));
}

// names is declared outside the try, so after an exception it is still empty and the list simply
// stays cleared. The blocker keeps the combo's signals quiet while it is emptied and refilled.
void TFormEditMedia::FillSubTypes(int type) {
  const QSignalBlocker block(cboSubTypes);
  cboSubTypes->clear();
  TStringList names;
  try {
    names = subTypes_.SubTypesOf(type);
  } catch (const std::exception&) {
    // An unreadable sub-types file offers no sub-types; the type text can
    // still be typed.
  }
  for (const std::string& name : names) cboSubTypes->addItem(FromCatalogText(name));
  if (cboSubTypes->count() > 0) cboSubTypes->setCurrentIndex(0);
}

// The sub-types are refilled first, because cboSubTypesChange reads the current sub-type, and it
// would otherwise join the new type with one of the old type.
void TFormEditMedia::cboMediaTypeChange() {
  FillSubTypes(cboMediaType->currentIndex());
  cboSubTypes->setEnabled(cboSubTypes->count() > 0);
  cboSubTypesChange();
}

// Replaces whatever was typed in the text box. Type "A" with sub-type "B" gives "A - B"; with no
// sub-type it is just "A".
void TFormEditMedia::cboSubTypesChange() {
  QString text = cboMediaType->currentText();
  if (!cboSubTypes->currentText().isEmpty())
    text += QStringLiteral(" - ") + cboSubTypes->currentText();
  txtMediaSubType->setText(text);
}

void TFormEditMedia::ShowMountPoint() {
  // A long path does not fit the box.
  edtMountPoint->setToolTip(edtMountPoint->text());
}

bool TFormEditMedia::Edit(MediaRecord& record, const std::string& mountPoint,
                          TkxMediaMarks* marks) {
  // Without marks the group is greyed out and its boxes are emptied, so values from an earlier
  // Edit do not linger.
  GroupBox5->setEnabled(marks != nullptr);
  txtLocation->setText(marks != nullptr ? QString::fromStdString(marks->Location) : QString());
  chkAutoUpdate->setChecked(marks != nullptr && marks->AutoUpdate);
  // A type at or above kOfferedMediaTypeCount has no item, so index -1 shows no selection. Edited
  // takes -1 to mean that the type was not changed.
  const int type = record.MediaType < kOfferedMediaTypeCount ? record.MediaType : -1;
  cboMediaType->setCurrentIndex(type);
  FillSubTypes(record.MediaType);
  cboSubTypes->setEnabled(cboSubTypes->count() > 0);
  txtMediaComments->setText(FromCatalogText(record.Comments));
  txtMediaName->setText(FromCatalogText(record.Name));
  // Taken from the record rather than built from the two lists, so a type text the user once typed
  // freely is kept.
  txtMediaSubType->setText(FromCatalogText(record.MediaTypeText));
  Drive1->setText(FromCatalogText(record.SerialNumber));

  // The mount point is a file-system path in bytes, so it is decoded as a file name and not as
  // catalog text like the fields above.
  edtMountPoint->setText(QFile::decodeName(QByteArray::fromStdString(mountPoint)));
  ShowMountPoint();
  txtMediaName->setFocus();
  // Must be set before the dialog runs: accept calls Edited, which starts from editing_. Resetting
  // committed_ matters when one dialog object serves several edits.
  editing_ = record;
  committed_ = false;

  if (dialogs_.Exec(*this) != QDialog::Accepted) return false;
  // Closed without Ok's own check (a script): written now.
  const MediaRecord edited = Edited();
  // After a normal Ok committed_ is true and Commit is not called again. The boxes have not
  // changed since, so edited equals the record Commit took.
  if (!committed_ && !Committed(edited)) return false;
  record = edited;
  // Written only at the end, like the record: after Cancel or a refusal the caller's marks are
  // untouched.
  if (marks != nullptr) *marks = EditedMarks();
  return true;
}

TkxMediaMarks TFormEditMedia::EditedMarks() const {
  TkxMediaMarks marks;
  marks.Location = txtLocation->text().toStdString();
  marks.AutoUpdate = chkAutoUpdate->isChecked();
  return marks;
}

// Starts from a copy of the record, so what has no editable box, such as the serial number, is
// carried over unchanged.
MediaRecord TFormEditMedia::Edited() const {
  MediaRecord record = editing_;
  // Converted first and cut afterwards, so the limit of 32 applies to the text in its catalog
  // form, not to the characters in the box.
  record.Name = CutText(ToCatalogText(txtMediaName->text()), 32);
  // A type outside the offered ones (a "RAM DISK" record) stays as it was
  // unless the user picked one.
  if (cboMediaType->currentIndex() >= 0)
    record.MediaType = static_cast<uint8_t>(cboMediaType->currentIndex());
  record.Comments = CutText(ToCatalogText(txtMediaComments->text()), 255);
  record.MediaTypeText = CutText(ToCatalogText(txtMediaSubType->text()), 50);
  return record;
}

// An empty answer from Commit means the record was taken. The unset case must be tested first, as
// calling an empty std::function throws. The warning hangs on the dialog while it is visible, else
// on its parent.
bool TFormEditMedia::Committed(const MediaRecord& edited) {
  if (!Commit) return true;
  const QString refused = Commit(edited);
  if (refused.isEmpty()) return true;
  dialogs_.Warning(isVisible() ? this : parentWidget(), windowTitle(), refused);
  return false;
}

// On a refusal QDialog::accept is not reached, so the dialog stays open with the other changes
// intact. committed_ is set before closing because Edit reads it as soon as Exec returns.
void TFormEditMedia::accept() {
  if (!Committed(Edited())) {
    txtMediaName->setFocus();
    txtMediaName->selectAll();
    return;
  }
  committed_ = true;
  QDialog::accept();
}

// Centres the dialog at each showing. With a free area of 1920 x 1040 at 0,0 the centres are
// 959,519 and 232,220, so it moves to 727,299.
void TFormEditMedia::showEvent(QShowEvent* event) {
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

}  // namespace dorv
