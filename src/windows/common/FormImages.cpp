/*
 * Loads the bundled pictures by building their resource names from numbers, and fills the image
 * lists in index order. The loaders register the resources first, so no caller has to.
 */
#include "windows/common/FormImages.h"

#include <QString>

// Kept outside the namespace because Q_INIT_RESOURCE declares an external function and does not
// work inside one.
static void InitDorvResourceFile() { Q_INIT_RESOURCE(dorv); }

namespace dorv {

void EnsureDorvResources() {
  // A local static is initialised once, even with several threads calling, so later calls cost
  // nothing.
  static const bool done = (InitDorvResourceFile(), true);
  (void)done;
}

namespace {

QPixmap Picture(const QString& name) {
  EnsureDorvResources();
  return QPixmap(QStringLiteral(":/dorv/png/") + name);
}

// Two digits, padded with zero: index 7 gives "tool_07.png".
QString ToolName(int index) {
  return QStringLiteral("tool_%1.png").arg(index, 2, 10, QLatin1Char('0'));
}

QString MediaName(int type, int size) {
  return QStringLiteral("media_%1_%2.png").arg(type).arg(size);
}

}  // namespace

TFormImages::TFormImages() {
  for (int i = 0; i < kToolBarImageCount; ++i) ToolBarImages.Add(Picture(ToolName(i)));
  for (int type = 0; type < kMediaTypePictureCount; ++type) {
    MediaImages.Add(Picture(MediaName(type, 24)));
    MediaImagesLarge.Add(Picture(MediaName(type, 32)));
    MediaImagesSmall.Add(Picture(MediaName(type, 16)));
  }
  Images.Add(Picture(ToolName(tbiExploreMedia)));
  const QPixmap catalog = Picture(QStringLiteral("tree_catalog_48.png"));
  const QPixmap folder = Picture(QStringLiteral("tree_catalog_folder_48.png"));
  // Added in the order of TTreeImage: the catalog fills 0 and 1, the folder 2 and 3.
  TreeImages.Add(catalog);
  TreeImages.Add(catalog);
  TreeImages.Add(folder);
  TreeImages.Add(folder);
}

QPixmap TFormImages::Logo() { return Picture(QStringLiteral("logo.png")); }

QIcon TFormImages::AppIcon() {
  EnsureDorvResources();
  QIcon icon;
  for (int size : {16, 32, 48, 128, 256})
    icon.addFile(QStringLiteral(":/dorv/png/dorv_%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace dorv
