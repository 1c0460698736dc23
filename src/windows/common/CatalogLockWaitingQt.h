// What the windows show while a change waits for another program that holds
// the catalog's writer lock: a busy cursor and the engine's waiting text in
// the status bar, until the wait ends.
#pragma once

class QStatusBar;

namespace dorv {

// Installs the engine's lock-waiting callbacks for the whole program: the
// wait gives up after timeoutSeconds. The status bar must outlive every
// change the program makes. Waits on a worker thread are shown on the
// window's thread.
void InstallCatalogLockWaiting(QStatusBar* statusBar, int timeoutSeconds);

}  // namespace dorv
