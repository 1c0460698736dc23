/*
 * Hands a URL to the dialogs seam and, when that reports failure, shows a dialog holding the
 * target as text to copy. The same text conversion fills the box and, through the box, the
 * clipboard, so the user copies exactly what is shown.
 */
#include "windows/common/OpenFailedQt.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/settings/kxMessages.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/TextQt.h"

namespace dorv {

QString OpenTargetText(const QUrl& url) {
  if (url.isLocalFile()) return url.toLocalFile();
  // The path of a mailto URL is the bare address: the scheme goes, and so does a query such as
  // "?subject=Hello".
  if (url.scheme() == QLatin1String("mailto")) return url.path();
  return url.toString();
}

TFormOpenFailed::TFormOpenFailed(const QUrl& url, const TkxMessages* messages, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("FormOpenFailed"));
  setWindowTitle(MessageText(messages, msg::SOpenFailedTitle));
  setMinimumWidth(420);
  auto* layout = new QVBoxLayout(this);
  lblOpenFailed = new QLabel(MessageText(messages, msg::SOpenFailed), this);
  lblOpenFailed->setObjectName(QStringLiteral("lblOpenFailed"));
  lblOpenFailed->setWordWrap(true);
  layout->addWidget(lblOpenFailed);
  edTarget = new QLineEdit(OpenTargetText(url), this);
  edTarget->setObjectName(QStringLiteral("edTarget"));
  edTarget->setReadOnly(true);
  // The box grows with its text up to a limit: a text 300 pixels wide asks for 324, one of 900
  // stops at 720 and scrolls. This needs the text already set.
  edTarget->setMinimumWidth(
      std::min(edTarget->fontMetrics().horizontalAdvance(edTarget->text()) + 24, 720));
  edTarget->selectAll();
  layout->addWidget(edTarget);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BtnCopyPath = new QPushButton(MessageText(messages, msg::SCopyPath), this);
  BtnCopyPath->setObjectName(QStringLiteral("BtnCopyPath"));
  BtnClose = new QPushButton(MessageText(messages, msg::SClose), this);
  BtnClose->setObjectName(QStringLiteral("BtnClose"));
  // Enter closes the dialog; copying takes a deliberate click and leaves it open.
  BtnClose->setDefault(true);
  buttons->addWidget(BtnCopyPath);
  buttons->addWidget(BtnClose);
  layout->addLayout(buttons);
  connect(BtnCopyPath, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(edTarget->text()); });
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

bool OpenUrlOrTell(IDialogs& dialogs, QWidget* parent, const QUrl& url,
                   const TkxMessages* messages) {
  if (dialogs.OpenUrl(url)) return true;
  TFormOpenFailed form(url, messages, parent);
  dialogs.Exec(form);
  return false;
}

}  // namespace dorv
