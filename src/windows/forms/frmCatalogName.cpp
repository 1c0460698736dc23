/*
 * Lays out a dialog that asks for one name and refuses one that fails a check. A derived class
 * supplies the texts and calls Run, which resets the box through Prepare, shows the dialog and
 * reports whether a name was taken. Ok goes through accept, which calls the virtual Commit and
 * keeps the dialog open when it refuses. committed_ tells Run that Commit has already succeeded
 * there, so an override's work is not done twice for one showing.
 */
#include "windows/forms/frmCatalogName.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "engine/store/kxFields.h"
#include "engine/store/kxNames.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/TextQt.h"

namespace dorv {

namespace {
constexpr int kWidth = 510;

// A plain child widget does not paint its Window colour by itself; without the auto-fill the white
// set in the palette would not show.
QWidget* WhitePanel(QWidget* parent) {
  auto* panel = new QWidget(parent);
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, Qt::white);
  panel->setPalette(pal);
  panel->setAutoFillBackground(true);
  return panel;
}
}  // namespace

TFormCatalogName::TFormCatalogName(IDialogs& dialogs, const TFormImages& images,
                                   const QString& nameObject, int picture, int height,
                                   QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs) {
  // The window's size, unless the explanation needs more room in the
  // desktop's font: then the dialog grows downwards.
  setFixedWidth(kWidth);
  setMinimumHeight(height);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 10);
  layout->setSpacing(2);

  QWidget* top = WhitePanel(this);
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(10, 8, 10, 8);
  lblExplanation = new QLabel(top);
  lblExplanation->setObjectName(QStringLiteral("lblExplanation"));
  lblExplanation->setWordWrap(true);
  lblExplanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  topLayout->addWidget(lblExplanation);
  // The only row with a stretch factor: the panel and the group below have fixed heights, so spare
  // height goes to the explanation.
  layout->addWidget(top, 1);

  QWidget* target = WhitePanel(this);
  target->setFixedHeight(60);
  Image1 = new QLabel(target);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(images.TreeImages.Pixmap(triFolder));
  Image1->setGeometry(10, 6, 48, 48);
  Label1 = new QLabel(target);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->setGeometry(68, 8, 430, 20);
  lblFolder = new QLabel(target);
  lblFolder->setObjectName(QStringLiteral("lblFolder"));
  lblFolder->setGeometry(68, 30, 430, 20);
  layout->addWidget(target);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setFixedHeight(84);
  Image2 = new QLabel(GroupBox1);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setPixmap(images.ToolBarBitmap(picture));
  Image2->setGeometry(10, 28, 48, 32);
  Label2 = new QLabel(GroupBox1);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(68, 22, 300, 18);
  edtName = new QLineEdit(GroupBox1);
  edtName->setObjectName(nameObject);
  // The group is 510 - 2 * 8 = 494 wide and the box ends at 68 + 410 = 478, which leaves 16 at the
  // right.
  edtName->setGeometry(68, 42, kWidth - 100, 26);
  auto* groupRow = new QHBoxLayout;
  groupRow->setContentsMargins(8, 4, 8, 4);
  groupRow->addWidget(GroupBox1);
  layout->addLayout(groupRow);

  BtnOk = new QPushButton(this);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnOk->setDefault(true);
  BtnOk->setFixedSize(88, 30);
  BtnCancel = new QPushButton(this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnCancel->setFixedSize(88, 30);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(8, 0, 10, 0);
  buttons->addStretch();
  buttons->addWidget(BtnOk);
  buttons->addWidget(BtnCancel);
  layout->addLayout(buttons);
  // accept is virtual, so the override with its check runs although QDialog::accept is named here.
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // textChanged also reports text set by code, not only typing, so Ok follows the box in both
  // cases.
  connect(edtName, &QLineEdit::textChanged, this, &TFormCatalogName::UpdateOk);
  UpdateOk();
}

QString TFormCatalogName::Name() const { return edtName->text(); }

void TFormCatalogName::Prepare() {
  lblFolder->setText(BaseFolder);
  edtName->clear();
  // clear() sends no textChanged when the box is already empty, so the state of Ok is set here in
  // any case.
  UpdateOk();
  edtName->setFocus();
}

bool TFormCatalogName::Run() {
  Prepare();
  // Cleared before each showing; a value left from an earlier Ok would let Run skip Commit for a
  // new name.
  committed_ = false;
  // Ok is never available for an empty name, also when a script or the
  // keyboard closes the dialog with "accepted".
  if (dialogs_.Exec(*this) != QDialog::Accepted || edtName->text().isEmpty()) return false;
  // Closed without Ok's own check (a script): checked now.
  return committed_ || Commit();
}

bool TFormCatalogName::Commit() {
  // Each name ('\\' leads into folders) is a file or folder name, a component
  // of catalog paths and a field of search results: one that would break them
  // is refused. Empty, "." and ".." are left to the path's own check.
  const std::string text = ToCatalogText(edtName->text());
  bool broken = false;
  // Fields count from 1. For "Films\Old" n is 2 and both names are checked; one bad name is enough
  // to refuse the whole text.
  for (int i = 1, n = FieldCount(text, '\\'); i <= n; ++i) {
    const TkxNameFault fault = CheckFieldName(NthField(i, text, '\\'));
    broken = broken || (fault != TkxNameFault::None && fault != TkxNameFault::Empty &&
                        fault != TkxNameFault::DotName);
  }
  if (broken) {
    dialogs_.Warning(MessageParent(), windowTitle(),
                     NameFaultText.isEmpty() ? QStringLiteral("Invalid name.") : NameFaultText);
    return false;
  }
  return true;
}

// A hidden dialog, as when Run checks after closing, would be a poor parent for a message, so its
// own parent is used then.
QWidget* TFormCatalogName::MessageParent() { return isVisible() ? this : parentWidget(); }

void TFormCatalogName::accept() {
  // An empty text skips Commit and closes the dialog as accepted; Run then answers false for it.
  if (!edtName->text().isEmpty()) {
    if (!Commit()) {
      edtName->setFocus();
      edtName->selectAll();
      return;
    }
    committed_ = true;
  }
  QDialog::accept();
}

void TFormCatalogName::showEvent(QShowEvent* event) {
  // The size must be settled before the centring: the wrapped explanation can make the dialog
  // taller than its minimum, and rect() below has to be the final one.
  adjustSize();
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  edtName->setFocus();
  QDialog::showEvent(event);
}

void TFormCatalogName::UpdateOk() { BtnOk->setEnabled(!edtName->text().isEmpty()); }

}  // namespace dorv
