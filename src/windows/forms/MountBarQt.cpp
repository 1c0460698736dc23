#include "windows/forms/MountBarQt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace dorv {

TMountBar::TMountBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("MountBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette bar = palette();
  bar.setColor(QPalette::Window, palette().color(QPalette::ToolTipBase));
  bar.setColor(QPalette::WindowText, palette().color(QPalette::ToolTipText));
  setPalette(bar);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  lblText = new QLabel(this);
  lblText->setObjectName(QStringLiteral("lblMountText"));
  lblText->setWordWrap(true);
  lblText->setTextFormat(Qt::PlainText);
  layout->addWidget(lblText, 1);
  auto button = [this, layout](const char* name) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(name));
    layout->addWidget(b);
    return b;
  };
  BtnUpdate = button("BtnMountUpdate");
  BtnExplore = button("BtnMountExplore");
  BtnAdd = button("BtnMountAdd");
  BtnIgnore = button("BtnMountIgnore");
  connect(BtnUpdate, &QPushButton::clicked, this, [this] { Act(OnUpdate); });
  connect(BtnExplore, &QPushButton::clicked, this, [this] { Act(OnExplore); });
  connect(BtnIgnore, &QPushButton::clicked, this, [this] { Act(OnIgnore); });
  connect(BtnAdd, &QPushButton::clicked, this, [this] {
    if (notices_.empty()) return;
    const TMountNotice notice = notices_.front();
    if (OnAdd && OnAdd(notice)) {
      // The line may have changed while the dialog ran.
      Forget(notice.Volume.MountPoint);
    }
  });
  SetTexts(QStringLiteral("&Update"), QStringLiteral("&Explore"),
           QStringLiteral("&Add to catalog..."), QStringLiteral("&Ignore"));
  hide();
}

void TMountBar::SetTexts(const QString& update, const QString& explore, const QString& add,
                         const QString& ignore) {
  BtnUpdate->setText(update);
  BtnExplore->setText(explore);
  BtnAdd->setText(add);
  BtnIgnore->setText(ignore);
}

void TMountBar::Add(TMountNotice notice) {
  notices_.push_back(std::move(notice));
  if (notices_.size() == 1) ShowCurrent();
}

void TMountBar::Forget(const std::string& mountPoint) {
  const bool shownGoes = !notices_.empty() && notices_.front().Volume.MountPoint == mountPoint;
  notices_.erase(
      std::remove_if(notices_.begin(), notices_.end(),
                     [&](const TMountNotice& n) { return n.Volume.MountPoint == mountPoint; }),
      notices_.end());
  if (shownGoes || notices_.empty()) ShowCurrent();
}

void TMountBar::Next() {
  if (!notices_.empty()) notices_.pop_front();
  ShowCurrent();
}

void TMountBar::Act(const std::function<void(const TMountNotice&)>& action) {
  if (notices_.empty()) return;
  // The action may open a window that runs its own event loop; the notice
  // is taken off the line first so that a second click cannot act twice.
  const TMountNotice notice = notices_.front();
  Next();
  if (action) action(notice);
}

void TMountBar::ShowCurrent() {
  if (notices_.empty()) {
    hide();
    return;
  }
  const TMountNotice& notice = notices_.front();
  lblText->setText(notice.Text);
  BtnUpdate->setVisible(notice.Known);
  BtnExplore->setVisible(notice.Known);
  BtnAdd->setVisible(!notice.Known);
  show();
}

}  // namespace dorv
