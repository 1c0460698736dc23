/*
 * Renders a widget to a PNG in the folder named by an environment variable, creating that folder
 * when needed.
 */
#include "Screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace dorv {

bool SaveScreenshot(QWidget& widget, const QString& name) {
  const QString folder = qEnvironmentVariable("DORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) return false;
  QDir().mkpath(folder);
  widget.ensurePolished();
  return widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace dorv
