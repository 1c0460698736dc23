/*
 * Shows a line of notices about mounted volumes one at a time, the front one being on display.
 * Notices are added at the back; a button takes the front one off and passes a copy to the
 * matching callback, and the bar hides once the line is empty. Whatever changes the front has to
 * call ShowCurrent, or the text and buttons would belong to a notice that is gone.
 */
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
  // The text is shown literally; characters such as "<" in it are not taken for markup.
  lblText->setTextFormat(Qt::PlainText);
  layout->addWidget(lblText, 1);
  // Buttons appear from left to right in the order of these calls.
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
  BtnChanges = button("BtnMountChanges");
  BtnClose = button("BtnMountClose");
  connect(BtnUpdate, &QPushButton::clicked, this, [this] { Act(OnUpdate); });
  connect(BtnExplore, &QPushButton::clicked, this, [this] { Act(OnExplore); });
  connect(BtnIgnore, &QPushButton::clicked, this, [this] { Act(OnIgnore); });
  connect(BtnChanges, &QPushButton::clicked, this, [this] { Act(OnShowChanges); });
  connect(BtnClose, &QPushButton::clicked, this, [this] { Next(); });
  // Unlike the buttons that go through Act, this one leaves the notice in the line until OnAdd
  // returns true, so a refusal keeps it on display. The copy stays valid if the line changes
  // meanwhile.
  connect(BtnAdd, &QPushButton::clicked, this, [this] {
    if (notices_.empty()) return;
    const TMountNotice notice = notices_.front();
    if (OnAdd && OnAdd(notice)) {
      // The line may have changed while the dialog ran.
      Forget(notice.Volume.MountPoint);
    }
  });
  SetTexts({QStringLiteral("&Update"), QStringLiteral("&Explore"),
            QStringLiteral("&Add to catalog..."), QStringLiteral("&Ignore"),
            QStringLiteral("&Show changes"), QStringLiteral("&Close")});
  hide();
}

void TMountBar::SetTexts(const TTexts& texts) {
  BtnUpdate->setText(texts.Update);
  BtnExplore->setText(texts.Explore);
  BtnAdd->setText(texts.Add);
  BtnIgnore->setText(texts.Ignore);
  BtnChanges->setText(texts.Changes);
  BtnClose->setText(texts.Close);
}

void TMountBar::Add(TMountNotice notice) {
  notices_.push_back(std::move(notice));
  // With others already waiting, the new notice stays unseen until it reaches the front.
  if (notices_.size() == 1) ShowCurrent();
}

// mountPoint must not refer to a string inside the line, as erasing moves and destroys the notices
// there.
void TMountBar::Forget(const std::string& mountPoint) {
  // What an update found stays to be read after the volume went.
  auto goes = [&](const TMountNotice& n) {
    return n.Kind != TMountNotice::Updated && n.Volume.MountPoint == mountPoint;
  };
  // Has to be found out before the erase, while the front is still the notice on display. For New
  // at A, Updated at A, Known at B, forgetting A drops the first and brings up the Updated one.
  const bool shownGoes = !notices_.empty() && goes(notices_.front());
  notices_.erase(std::remove_if(notices_.begin(), notices_.end(), goes), notices_.end());
  if (shownGoes || notices_.empty()) ShowCurrent();
}

void TMountBar::Next() {
  if (!notices_.empty()) notices_.pop_front();
  ShowCurrent();
}

// Without a callback the notice is dropped all the same. The copy is needed because Next destroys
// the front element.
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
  // The kind picks the buttons: Known offers update, explore and ignore; New offers add and
  // ignore; Updated offers close, plus the changes if a file of them is named.
  BtnUpdate->setVisible(notice.Kind == TMountNotice::Known);
  BtnExplore->setVisible(notice.Kind == TMountNotice::Known);
  BtnAdd->setVisible(notice.Kind == TMountNotice::New);
  BtnIgnore->setVisible(notice.Kind != TMountNotice::Updated);
  BtnChanges->setVisible(notice.Kind == TMountNotice::Updated && !notice.ChangesFile.empty());
  BtnClose->setVisible(notice.Kind == TMountNotice::Updated);
  show();
}

}  // namespace dorv
