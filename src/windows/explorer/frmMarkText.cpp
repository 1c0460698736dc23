/*
 * A reusable modal dialog for one line of text. Ask fills the caption, the prompt and the edit,
 * runs the form through the dialogs object and hands the text back only when it was accepted, so
 * one instance can serve different questions in turn.
 */
#include "windows/explorer/frmMarkText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "windows/common/DialogsQt.h"

namespace dorv {

// dialogs is kept by reference and must outlive the form.
TFormMarkText::TFormMarkText(IDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("FormMarkText"));
  setModal(true);
  setMinimumWidth(420);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  layout->addWidget(Label1);
  edtText = new QLineEdit(this);
  edtText->setObjectName(QStringLiteral("edtText"));
  layout->addWidget(edtText);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BtnOk = new QPushButton(this);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton(this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  buttons->addWidget(BtnOk);
  buttons->addWidget(BtnCancel);
  layout->addLayout(buttons);
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The buttons were made without text; this gives them captions even when no language layer is
  // attached.
  RetranslateUi();
}

void TFormMarkText::RetranslateUi() {
  BtnOk->setText(QStringLiteral("&OK"));
  BtnCancel->setText(QStringLiteral("&Cancel"));
}

bool TFormMarkText::Ask(const QString& caption, const QString& prompt, QString& text) {
  setWindowTitle(caption);
  Label1->setText(prompt);
  edtText->setText(text);
  edtText->selectAll();
  edtText->setFocus();
  // On Cancel text stays as the caller passed it.
  if (dialogs_.Exec(*this) != QDialog::Accepted) return false;
  text = edtText->text();
  return true;
}

}  // namespace dorv
