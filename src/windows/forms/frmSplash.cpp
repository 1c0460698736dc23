/*
 * Shows a frameless, fixed-size logo window that closes by timer, key or mouse. The constructor
 * places the frame, logo and labels at fixed positions; showEvent then sets the version text,
 * centres the window and starts the timer. The timer, key and mouse handlers all call close(),
 * which for a visible QDialog leads through reject() to done(), where the timer is stopped.
 */
#include "windows/forms/frmSplash.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "windows/common/FormImages.h"
#include "windows/forms/DorvInfo.h"

namespace dorv {

namespace {
constexpr int kClientWidth = 496;
constexpr int kClientHeight = 145;
}  // namespace

TFormLogo::TFormLogo(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog),
      Bevel1(new QFrame(this)),
      Image1(new QLabel(this)),
      Label1(new QLabel(this)),
      Label2(new QLabel(this)),
      Timer1(new QTimer(this)) {
  setObjectName(QStringLiteral("FormLogo"));
  setWindowTitle(QString::fromUtf8(DorvInfo.ProgramName));
  setFixedSize(kClientWidth, kClientHeight);
  setFocusPolicy(Qt::StrongFocus);  // a key press closes the splash
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  // Covers the whole client area. As the first child created it lies beneath the logo and the
  // labels.
  Bevel1->setGeometry(0, 0, kClientWidth, kClientHeight);

  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(TFormImages::Logo());
  // 486 by 135 at offset 5 leaves a border of 5 pixels on all four sides of the 496 by 145 window.
  Image1->setGeometry(5, 5, 486, 135);

  // The labels sit on the logo, under its rule; both are see-through and let
  // clicks reach the window, which closes on any release.
  QFont bold = font();
  bold.setBold(true);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(bold);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label1->setGeometry(380, 104, 96, 20);
  QPalette textPal = Label1->palette();
  textPal.setColor(QPalette::WindowText, QColor(0x17, 0x3a, 0x73));
  Label1->setPalette(textPal);

  Label2->setObjectName(QStringLiteral("Label2"));
  QFont maker(QStringLiteral("Arial"));
  maker.setPointSize(10);
  maker.setBold(true);
  Label2->setFont(maker);
  Label2->setText(QString::fromUtf8(DorvInfo.MakerLine));
  Label2->setGeometry(201, 104, 270, 20);
  QPalette makerPal = Label2->palette();
  makerPal.setColor(QPalette::WindowText, Qt::black);
  Label2->setPalette(makerPal);
  Label2->setWordWrap(false);
  for (QWidget* w : {static_cast<QWidget*>(Bevel1), static_cast<QWidget*>(Image1),
                     static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Label1 and Label2 share the strip from x = 380 to 470. Label2 was created later and would lie
  // on top, so the version label is lifted above it.
  Label1->raise();

  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kShowMilliseconds);
  // One timeout per start; showEvent starts it again at the next showing.
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &TFormLogo::Timer1Timer);
}

void TFormLogo::showEvent(QShowEvent* event) {
  Label1->setText(QStringLiteral("V ") + QString::fromUtf8(DorvInfo.VersionText));
  // Centres within the area the desktop leaves free, and leaves the position alone when there is
  // no screen.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  Timer1->start();
  QDialog::showEvent(event);
}

void TFormLogo::Timer1Timer() {
  Timer1->stop();
  close();
}

// The base handler is not called, so Enter and Esc act like any other key.
void TFormLogo::keyPressEvent(QKeyEvent*) { close(); }

void TFormLogo::mouseReleaseEvent(QMouseEvent*) { close(); }

// The common end of every way of closing. After a key press at 1 second, the remaining 1.5 seconds
// do not run out on a hidden window.
void TFormLogo::done(int result) {
  Timer1->stop();
  QDialog::done(result);
}

}  // namespace dorv
