// TFrmPlugins ("Archive Plugins"): the list of the enabled archive plug-ins,
// one row each with the extension served (and its file type icon), the
// library's file name and its description, and below it one check box per
// archive family (archives/kxArchiveFamilies.h) that switches the family on
// or off in the registry at once.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QTreeWidget;

namespace dorv {

class TkxImages;
class TkxPlugins;

class TFrmPlugins : public QDialog {
  Q_OBJECT

 public:
  // images gives the rows their icons (none without it). Both must outlive
  // the window.
  TFrmPlugins(TkxPlugins& plugins, TkxImages* images, QWidget* parent = nullptr);

  QTreeWidget* ListView1;
  // One per family, in ArchiveFamilies() order; named "chkFamily" + its key.
  std::vector<QCheckBox*> FamilyBoxes;

  // Called after a family was switched (to keep the choice in the settings).
  void SetFamiliesChanged(std::function<void()> changed) { familiesChanged_ = std::move(changed); }

  void RetranslateUi();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> familiesChanged_;
};

}  // namespace dorv
