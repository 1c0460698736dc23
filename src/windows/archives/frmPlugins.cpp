/*
 * Lists the enabled plug-ins and offers a check box for each archive family. Rows and boxes are
 * built once, in the constructor, from the plug-in object passed in. Toggling a box writes to that
 * object at once and then calls familiesChanged_ if it is set; the rows already shown are not
 * rebuilt.
 */
#include "windows/archives/frmPlugins.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/archives/kxArchiveFamilies.h"
#include "engine/archives/kxPlugins.h"
#include "windows/common/TextQt.h"
#include "windows/common/kxImagesQt.h"

namespace dorv {

TFrmPlugins::TFrmPlugins(TkxPlugins& plugins, TkxImages* images, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FrmPlugins"));
  resize(520, 260);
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
    // Disabled plug-ins get no row, so a row's position is not an index into plugins.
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
      // The lookup takes a file name, so one is made up from the extension: "zip" becomes "x.zip".
      // The icon follows p.Extension alone, even when the row lists several extensions.
      images->FileTypeInfo("x." + p.Extension, false, typeName, index);
      row->setIcon(0, images->Icon(index));
    }
  }
  for (const TkxArchiveFamily& family : ArchiveFamilies()) {
    auto* box = new QCheckBox(QString::fromUtf8(family.Title), this);
    box->setObjectName(QStringLiteral("chkFamily") + QString::fromUtf8(family.Key));
    // Set before the connect below, so showing the stored state does not count as a switch by the
    // user.
    box->setChecked(plugins.FamilyEnabled(family.Key));
    // The handler outlives this loop, so it captures its own copy of the key.
    const std::string key = family.Key;
    connect(box, &QCheckBox::toggled, this, [this, &plugins, key](bool on) {
      // The switch comes first, so the callback already finds the new state in plugins.
      plugins.SetFamilyEnabled(key, on);
      if (familiesChanged_) familiesChanged_();
    });
    layout->addWidget(box);
    FamilyBoxes.push_back(box);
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
    // Esc goes through close(), and so through a close event, where QDialog's own key handling
    // would call reject().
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
