// Saving pictures of windows for people to look at (scripts/screenshots.sh).
// Only when DORV_SCREENSHOT_DIR names a folder; otherwise nothing happens, so
// the calls can stay in the tests that CI runs.
#pragma once

#include <QString>

class QWidget;

namespace dorv {

// Saves widget, as it would appear on screen, to $DORV_SCREENSHOT_DIR/name.png.
// Returns false when no folder is set or the file could not be written.
bool SaveScreenshot(QWidget& widget, const QString& name);

}  // namespace dorv
