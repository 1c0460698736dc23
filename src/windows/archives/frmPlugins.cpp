#include "windows/archives/frmPlugins.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/archives/kxPlugins.h"
#include "windows/common/TextQt.h"
#include "windows/common/kxImagesQt.h"

namespace dorv {

TFrmPlugins::TFrmPlugins(const TkxPlugins& plugins, TkxImages* images, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FrmPlugins"));
  resize(390, 200);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setRootIsDecorated(false);
  ListView1->setColumnCount(3);
  ListView1->setIconSize(QSize(kSmallIconSize, kSmallIconSize));
  ListView1->header()->resizeSection(0, 70);
  ListView1->header()->resizeSection(1, 100);
  ListView1->header()->resizeSection(2, 200);
  layout->addWidget(ListView1);

  for (int i = 0; i < plugins.Count(); ++i) {
    const TkxPlugin& p = plugins.Items(i);
    if (!p.Enabled) continue;
    auto* row = new QTreeWidgetItem(ListView1);
    // Every extension the plug-in serves; the column is narrow, so the whole
    // list is also the row's tooltip.
    const QString extensions = FromCatalogText(p.ExtensionList());
    row->setText(0, extensions);
    row->setToolTip(0, extensions);
    row->setText(1, FromCatalogText(p.FileName));
    row->setText(2, FromCatalogText(p.Description));
    if (images != nullptr) {
      QString typeName;
      int index = -1;
      images->FileTypeInfo("x." + p.Extension, false, typeName, index);
      row->setIcon(0, images->Icon(index));
    }
  }
  RetranslateUi();
}

void TFrmPlugins::RetranslateUi() {
  setWindowTitle(QStringLiteral("Archive Plugins"));
  ListView1->setHeaderLabels(
      {QStringLiteral("Extension"), QStringLiteral("Plugin"), QStringLiteral("Description")});
}

void TFrmPlugins::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFrmPlugins::showEvent(QShowEvent* event) {
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

}  // namespace dorv
