/*
 * Describes one missing media in a modal dialog and reports whether the user wants to try again.
 * AskForMedia reads the record, fills the labels and the picture, hands the dialog to
 * dialogs_.Exec and turns the outcome into a bool. Cancelled is true from the start of each
 * showing and is cleared on acceptance, so leaving by another way counts as a cancel. The dialog
 * does not search the drives; looking again is left to the caller.
 */
#include "windows/acquisition/frmInsertMedia.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "engine/store/kxMediaBase.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/TextQt.h"

namespace dorv {

namespace {
constexpr int kWidth = 366;
constexpr int kHeight = 195;

QLabel* MakeLabel(QWidget* parent, const char* name, QRect where) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(where);
  return label;
}
}  // namespace

TFormInsertMedia::TFormInsertMedia(IDialogs& dialogs, const TFormImages& images,
                                   TkxMediaBase& mediaBase, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      images_(images),
      mediaBase_(mediaBase) {
  setObjectName(QStringLiteral("FormInsertMedia"));
  setFixedSize(kWidth, kHeight);
  setModal(true);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(6, 4, kWidth - 12, 78);
  // Labels made with a group box as parent are placed relative to that box, not to the dialog.
  Label1 = MakeLabel(GroupBox1, "Label1", QRect(8, 16, kWidth - 28, 28));
  Label2 = MakeLabel(GroupBox1, "Label2", QRect(8, 44, kWidth - 28, 30));
  Label1->setWordWrap(true);
  Label2->setWordWrap(true);

  Image1 = MakeLabel(this, "Image1", QRect(30, 94, 32, 32));
  lblMediaName2 = MakeLabel(this, "lblMediaName2", QRect(4, 128, 86, 18));
  lblMediaName2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  // Starts at x 96 and is 366 - 102 = 264 wide, so it ends at x 360, in line with the right edge
  // of GroupBox1 (6 + 354).
  GroupBox2 = new QGroupBox(this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setGeometry(96, 86, kWidth - 102, 68);
  Label3 = MakeLabel(GroupBox2, "Label3", QRect(8, 16, 90, 16));
  lblMediaName = MakeLabel(GroupBox2, "lblMediaName", QRect(100, 16, 160, 16));
  Label4 = MakeLabel(GroupBox2, "Label4", QRect(8, 32, 90, 16));
  lblMediaType = MakeLabel(GroupBox2, "lblMediaType", QRect(100, 32, 160, 16));
  Label5 = MakeLabel(GroupBox2, "Label5", QRect(8, 48, 90, 16));
  lblMediaSerial = MakeLabel(GroupBox2, "lblMediaSerial", QRect(100, 48, 160, 16));
  // palette() returns a copy, so the colour takes effect only once the changed copy is set back on
  // the label.
  QPalette black = lblMediaType->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  lblMediaType->setPalette(black);
  QPalette red = lblMediaSerial->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  lblMediaSerial->setPalette(red);

  BtnCancel = new QPushButton(this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnCancel->setGeometry(kWidth - 196, kHeight - 36, 88, 28);
  BtnRetry = new QPushButton(this);
  BtnRetry->setObjectName(QStringLiteral("BtnRetry"));
  BtnRetry->setDefault(true);
  BtnRetry->setGeometry(kWidth - 100, kHeight - 36, 88, 28);
  // Cancelled is set before accept() or reject() ends the dialog, so it already holds the answer
  // when Exec returns.
  connect(BtnRetry, &QPushButton::clicked, this, [this] {
    Cancelled = false;
    accept();
  });
  connect(BtnCancel, &QPushButton::clicked, this, [this] {
    Cancelled = true;
    reject();
  });
  RetranslateUi();
}

void TFormInsertMedia::RetranslateUi() {
  setWindowTitle(QStringLiteral("Media Unavailable"));
  Label1->setText(QStringLiteral("The following media was not found in none of your drives..."));
  Label2->setText(
      QStringLiteral("Please Insert the media in any of the drives and Click the retry button..."));
  GroupBox2->setTitle(QStringLiteral("Media Info"));
  Label3->setText(QStringLiteral("Media Name:"));
  Label4->setText(QStringLiteral("MediaType:"));
  Label5->setText(QStringLiteral("Serial Number:"));
  BtnCancel->setText(QStringLiteral("Cancel"));
  BtnRetry->setText(QStringLiteral("Retry"));
}

bool TFormInsertMedia::AskForMedia(int32_t recordNumber) {
  MediaRecord record;
  // Read before any widget is touched: if this throws, the labels keep their earlier texts and the
  // dialog is not shown.
  mediaBase_.ReadRecord(recordNumber, record);
  const QString name = FromCatalogText(record.Name);
  lblMediaName->setText(name);
  lblMediaName2->setText(name);
  lblMediaSerial->setText(FromCatalogText(record.SerialNumber));
  lblMediaType->setText(FromCatalogText(record.MediaTypeText));
  Image1->setPixmap(images_.MediaLargeBitmap(record.MediaType));
  // Set here as well as in showEvent, so the answer is also a cancel if Exec returns without the
  // dialog having been shown.
  Cancelled = true;
  const int result = dialogs_.Exec(*this);
  // A script (or anything else) that closes the dialog with "accepted" acts
  // as Retry; every other way out leaves Cancelled set.
  if (result == QDialog::Accepted) Cancelled = false;
  // Retry gives Accepted and returns true; the title bar's close button gives Rejected, leaves
  // Cancelled set and returns false.
  return !Cancelled;
}

void TFormInsertMedia::showEvent(QShowEvent* event) {
  // Runs when the dialog appears, before the user can press a button, so an answer from an earlier
  // showing cannot carry over.
  Cancelled = true;
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

}  // namespace dorv
