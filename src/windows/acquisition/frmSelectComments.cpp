/*
 * Lets the user tick names in a modal list and joins the ticked ones into one text. Pick fills the
 * list, runs the dialog, reads the ticks and empties the list again. The dialog's result code is
 * ignored: the ticks alone carry the answer, which is why cancelling has to clear them.
 */
#include "windows/acquisition/frmSelectComments.h"

#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "windows/common/DialogsQt.h"
#include "windows/common/TextQt.h"

namespace dorv {

namespace {
constexpr int kWidth = 347;
constexpr int kHeight = 265;
}  // namespace

TFormSelectComments::TFormSelectComments(IDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("FormSelectComments"));
  setFixedSize(kWidth, kHeight);
  setModal(true);

  List1 = new QListWidget(this);
  List1->setObjectName(QStringLiteral("List1"));
  List1->setGeometry(6, 6, kWidth - 12, kHeight - 52);

  auto button = [this](const char* name, int x) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, kHeight - 38, 80, 30);
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take Enter. Switching that off leaves Enter to Button4.
    b->setAutoDefault(false);
    return b;
  };
  Button1 = button("Button1", 6);
  Button2 = button("Button2", 90);
  Button3 = button("Button3", 174);
  Button4 = button("Button4", 258);
  // "OK" is both the default and the cancel button: Enter and Esc close the
  // window keeping the ticked names (QDialog's Esc calls reject()).
  Button4->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { CheckAll(false); });
  connect(Button2, &QPushButton::clicked, this, [this] { CheckAll(true); });
  connect(Button3, &QPushButton::clicked, this, [this] {
    // Unticking comes before done(), because Pick reads the ticks whichever way the dialog was
    // closed; this is what makes its result empty.
    CheckAll(false);
    done(QDialog::Rejected);
  });
  connect(Button4, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  RetranslateUi();
}

void TFormSelectComments::RetranslateUi() {
  setWindowTitle(QStringLiteral("Select Names to insert in comments..."));
  Button1->setText(QStringLiteral("Unselect All"));
  Button2->setText(QStringLiteral("Select All"));
  Button3->setText(QStringLiteral("&Cancel"));
  Button4->setText(QStringLiteral("OK"));
}

void TFormSelectComments::CheckAll(bool checked) {
  for (int i = 0; i < List1->count(); ++i)
    List1->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// With a and c ticked out of a, b and c the result is "a, c, ". The trailing separator stays, so a
// caller can append more text directly.
std::string TFormSelectComments::CheckedText() const {
  std::string text;
  for (int i = 0; i < List1->count(); ++i) {
    const QListWidgetItem* item = List1->item(i);
    if (item->checkState() != Qt::Checked) continue;
    // The name's own bytes: a name that is not UTF-8 would not survive the
    // trip through the displayed text.
    const QByteArray bytes = item->data(Qt::UserRole).toByteArray();
    // Appending by length keeps a zero byte inside a name from cutting it short.
    text.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    text += ", ";
  }
  return text;
}

std::string TFormSelectComments::Pick(const TStringList& names) {
  // Holds back repainting while the list is refilled, so a long list is not redrawn for each item.
  List1->setUpdatesEnabled(false);
  List1->clear();
  for (const std::string& name : names) {
    // Passing List1 as parent appends the item and gives the list ownership; clear() deletes it
    // later.
    auto* item = new QListWidgetItem(FromCatalogText(name), List1);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setData(Qt::UserRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    item->setCheckState(Qt::Checked);
  }
  List1->setUpdatesEnabled(true);
  // Every way of closing keeps the ticks ("&Cancel" cleared them first).
  dialogs_.Exec(*this);
  // The ticks live in the items, so the text must be taken before clear() deletes them.
  std::string text = CheckedText();
  List1->clear();
  return text;
}

void TFormSelectComments::showEvent(QShowEvent* event) {
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

}  // namespace dorv
