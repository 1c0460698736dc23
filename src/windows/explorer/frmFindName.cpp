/*
 * A dialog with a prompt, one line of text and Ok and Cancel; the caller runs it and reads Text
 * once it was accepted.
 */
#include "windows/explorer/frmFindName.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace dorv {

TFormFindName::TFormFindName(const QString& title, const QString& prompt, const QString& text,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FormFindName"));
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  lblFind = new QLabel(prompt, this);
  lblFind->setObjectName(QStringLiteral("lblFind"));
  layout->addWidget(lblFind);
  edtFind = new QLineEdit(text, this);
  edtFind->setObjectName(QStringLiteral("edtFind"));
  edtFind->setMinimumWidth(320);
  edtFind->selectAll();
  // With a mnemonic in the prompt, its key moves the focus to the edit.
  lblFind->setBuddy(edtFind);
  layout->addWidget(edtFind);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->setObjectName(QStringLiteral("Buttons"));
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(Buttons);
  // The window takes its size from the layout and cannot be resized, so a longer prompt makes it
  // wider by itself.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TFormFindName::Text() const { return edtFind->text(); }

}  // namespace dorv
