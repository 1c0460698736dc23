/*
 * Shows a dialog for picking one of the manager's languages. The constructor fills the combo box
 * and registers the dialog for translation; ChooseLanguage then places it, runs it and returns the
 * chosen index. The choice is not applied here: the caller has to turn the index into an
 * identifier for SetCurrentID.
 */
#include "windows/settings/frmLanguage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "windows/common/DialogsQt.h"
#include "windows/settings/LanguageQt.h"

namespace dorv {

TFormLanguage::TFormLanguage(TLanguageManager& languages, IDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      Label1(new QLabel(this)),
      cboLanguages(new QComboBox(this)),
      BtnOk(new QPushButton(this)),
      BtnCancel(new QPushButton(this)),
      dialogs_(dialogs) {
  // ApplyLanguageText finds its targets by these object names, so they must match the names in the
  // language files.
  setObjectName(QStringLiteral("FormLanguage"));
  Label1->setObjectName(QStringLiteral("Label1"));
  cboLanguages->setObjectName(QStringLiteral("cboLanguages"));
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));

  cboLanguages->setEditable(false);
  cboLanguages->setMinimumWidth(220);
  // Wide enough for the whole caption in the title bar.
  setMinimumWidth(340);
  // Items are added in the manager's order, so a position in the box is also a language index.
  for (int i = 0; i < languages.Count(); ++i) cboLanguages->addItem(languages.Name(i));
  cboLanguages->setCurrentIndex(std::max(0, languages.IndexOfID(languages.CurrentID())));
  BtnOk->setDefault(true);
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnOk);
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(cboLanguages);
  layout->addLayout(buttons);

  // Register calls RetranslateUi at once, so the widgets must exist by now.
  languages.Register(this, QStringLiteral("TFormLanguage"), [this] { RetranslateUi(); });
}

void TFormLanguage::RetranslateUi() {
  setWindowTitle(QStringLiteral("Select Language"));
  Label1->setText(QStringLiteral("Please select your language"));
  BtnOk->setText(QStringLiteral("&Ok"));
  BtnCancel->setText(QStringLiteral("&Cancel"));
}

// Returns the language index, or -1 when the dialog is not accepted.
int TFormLanguage::ChooseLanguage() {
  // At the first start the main window is not on screen yet: centre on the
  // screen instead of opening at its corner.
  adjustSize();
  const QWidget* over = parentWidget() && parentWidget()->isVisible() ? parentWidget() : nullptr;
  const QRect area =
      over ? over->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
  // The size was settled by adjustSize, so half of it can be subtracted: for an area from 0 to
  // 1919 and a dialog 340 wide, 959 - 169 puts the left edge at 790. Without a screen the area is
  // invalid and the dialog is not moved.
  if (area.isValid()) move(area.center() - rect().center());
  if (dialogs_.Exec(*this) != QDialog::Accepted) return -1;
  return cboLanguages->currentIndex();
}

}  // namespace dorv
