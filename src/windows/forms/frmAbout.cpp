/*
 * Builds a fixed-size about box by placing each widget at absolute coordinates and filling its
 * lines from DorvInfo. Two labels act as links: the constructor styles them and makes the dialog
 * their event filter, eventFilter turns a left-button release on one into Label9Click or
 * Label4Click, and these hand a URL to OpenUrlOrTell along with dialogs_ and Messages. The guide's
 * label is visible only when ReadmeUrl() gives an address.
 */
#include "windows/forms/frmAbout.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "windows/common/DialogsQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/OpenFailedQt.h"
#include "windows/common/ReadmeQt.h"
#include "windows/forms/DorvInfo.h"

namespace dorv {

namespace {

constexpr int kClientWidth = 499;
constexpr int kClientHeight = 444;

// Weight and colour are changed on copies of the label's own font and palette, so the family, the
// size and the other colours stay as the desktop set them. Callers choose left, top and width; the
// height is fixed at 22.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QColor& color,
                  bool bold, int x, int y, int w) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont f = label->font();
  f.setBold(bold);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
  label->setGeometry(x, y, w, 22);
  return label;
}

// Changes the looks only. A QLabel has no clicked signal, so the click itself arrives through the
// event filter the constructor installs.
void MakeLink(QLabel* label) {
  QFont f = label->font();
  f.setUnderline(true);
  label->setFont(f);
  label->setCursor(Qt::PointingHandCursor);
}

}  // namespace

TFormAbout::TFormAbout(IDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("FormAbout"));
  setWindowTitle(QStringLiteral("About ") + QString::fromUtf8(DorvInfo.ProgramName));
  setFixedSize(kClientWidth, kClientHeight);

  const QColor navy(0, 0, 128);
  const QColor blue(0, 0, 255);
  const QColor black(0, 0, 0);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(4, 4, kClientWidth - 8, 145);
  Bevel1->setAutoFillBackground(true);
  QPalette white = Bevel1->palette();
  white.setColor(QPalette::Window, Qt::white);
  Bevel1->setPalette(white);
  // Image1 is a sibling of Bevel1, not its child, and is created after it, so it is stacked on
  // top. Created earlier, it would be covered by the frame's white fill.
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(TFormImages::Logo());
  Image1->setGeometry(6, 9, 486, 135);

  const int left = 40;
  const int col = 180;
  Label5 = MakeLabel(this, "Label5", QStringLiteral("Version: "), navy, true, left, 175, 130);
  lblVersion = MakeLabel(this, "lblVersion", QString(), navy, true, col, 175, 200);
  Label1 = MakeLabel(this, "Label1", QStringLiteral("Programming:"), navy, true, left, 215, 130);
  Label9 =
      MakeLabel(this, "Label9", QString::fromUtf8(DorvInfo.ContactName), blue, true, col, 215, 280);
  Label2 = MakeLabel(this, "Label2", QStringLiteral("Testing:"), black, true, left, 255, 130);
  Label3 =
      MakeLabel(this, "Label3", QString::fromUtf8(DorvInfo.Tester1), black, false, col, 255, 280);
  Label6 =
      MakeLabel(this, "Label6", QString::fromUtf8(DorvInfo.Tester2), black, false, col, 279, 280);
  // The width leaves the same margin on both sides: 499 - 2 * 40 = 419.
  Label4 = MakeLabel(this, "Label4", QString::fromUtf8(DorvInfo.GuideText), blue, true, left, 330,
                     kClientWidth - 2 * left);
  Label4->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  MakeLink(Label9);
  MakeLink(Label4);
  Label9->installEventFilter(this);
  Label4->installEventFilter(this);

  Bevel2 = new QFrame(this);
  Bevel2->setObjectName(QStringLiteral("Bevel2"));
  Bevel2->setFrameShape(QFrame::HLine);
  Bevel2->setFrameShadow(QFrame::Sunken);
  Bevel2->setGeometry(8, 380, kClientWidth - 16, 4);

  Button1 = new QPushButton(QStringLiteral("Close"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  // Centred with integer division: (499 - 90) / 2 = 204.
  Button1->setGeometry((kClientWidth - 90) / 2, 398, 90, 30);
  Button1->setCursor(Qt::PointingHandCursor);
  Button1->setDefault(true);  // Enter; Esc closes every dialog
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  lblVersion->setText(QString::fromUtf8(DorvInfo.VersionText));
  // A copy without its guide shows no dead link.
  Label4->setVisible(!ReadmeUrl().isEmpty());
}

// Runs at each showing, so a box moved by the user comes back to the middle of its screen's free
// area.
void TFormAbout::showEvent(QShowEvent* event) {
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

// The type is tested before the cast, because only then is the event known to be a QMouseEvent.
// Returning true ends the event here; whatever is not a link click goes on to QDialog.
bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == Label9) {
      Label9Click();
      return true;
    }
    if (watched == Label4) {
      Label4Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormAbout::Label9Click() {
  OpenUrlOrTell(dialogs_, this,
                QUrl(QStringLiteral("mailto:") + QString::fromUtf8(DorvInfo.ContactMail)),
                Messages);
}

// The address is asked for again at the click. When it is empty nothing opens, which also covers a
// direct call while the label is hidden.
void TFormAbout::Label4Click() {
  if (const QUrl guide = ReadmeUrl(); !guide.isEmpty())
    OpenUrlOrTell(dialogs_, this, guide, Messages);
}

}  // namespace dorv
