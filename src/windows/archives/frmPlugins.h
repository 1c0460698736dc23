// TFrmPlugins ("Archive Plugins"): the list of the enabled archive plug-ins,
// one row each with the extension served (and its file type icon), the
// library's file name and its description.
#pragma once

#include <QDialog>

class QTreeWidget;

namespace dorv {

class TkxImages;
class TkxPlugins;

class TFrmPlugins : public QDialog {
  Q_OBJECT

 public:
  // images gives the rows their icons (none without it). Both must outlive
  // the window.
  TFrmPlugins(const TkxPlugins& plugins, TkxImages* images, QWidget* parent = nullptr);

  QTreeWidget* ListView1;

  void RetranslateUi();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace dorv
