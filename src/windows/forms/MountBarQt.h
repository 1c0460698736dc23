// TMountBar: the strip across the main window that tells of a volume just
// mounted and offers what to do with it, without stopping the user: for a
// volume a catalog knows, Update, Explore and Ignore; for one no catalog
// knows, Add to catalog... and Ignore; for a media updated by itself (or
// whose update failed), Show changes and Close. Notices of several volumes
// wait in line; the bar shows the first and hides when none is left. A
// volume that is unmounted again takes its notices of the first two kinds
// with it.
#pragma once

#include <QFrame>
#include <QString>
#include <deque>
#include <functional>

#include "engine/acquisition/kxDrives.h"
#include "engine/watch/kxKnownMedias.h"

class QLabel;
class QPushButton;

namespace dorv {

struct TMountNotice {
  enum TKind { New, Known, Updated };
  TKind Kind = New;
  TkxKnownMedia Media;  // of Known and Updated
  TkxVolume Volume;
  QString Text;
  std::string ChangesFile;  // of Updated: the kept change list; empty when none
};

class TMountBar : public QFrame {
  Q_OBJECT

 public:
  explicit TMountBar(QWidget* parent = nullptr);

  // Puts notice in line (shown at once when the line was empty).
  void Add(TMountNotice notice);
  // Drops the notices of the volume mounted at mountPoint.
  void Forget(const std::string& mountPoint);
  // The notice shown, or null when the bar is hidden.
  const TMountNotice* Current() const { return notices_.empty() ? nullptr : &notices_.front(); }
  // Drops the shown notice and shows the next one.
  void Next();
  size_t Waiting() const { return notices_.size(); }

  // What the buttons do with the shown notice. Update, Explore, Ignore and
  // Show changes end the notice (Close does nothing else); Add to catalog...
  // ends it when OnAdd returns true (the media was added).
  std::function<void(const TMountNotice&)> OnUpdate, OnExplore, OnIgnore, OnShowChanges;
  std::function<bool(const TMountNotice&)> OnAdd;

  QLabel* lblText;
  QPushButton* BtnUpdate;
  QPushButton* BtnExplore;
  QPushButton* BtnAdd;
  QPushButton* BtnIgnore;
  QPushButton* BtnChanges;
  QPushButton* BtnClose;

  struct TTexts {
    QString Update, Explore, Add, Ignore, Changes, Close;
  };
  // The buttons' texts in the chosen language.
  void SetTexts(const TTexts& texts);

 private:
  void ShowCurrent();
  // Ends the shown notice and runs action on it.
  void Act(const std::function<void(const TMountNotice&)>& action);
  std::deque<TMountNotice> notices_;
};

}  // namespace dorv
