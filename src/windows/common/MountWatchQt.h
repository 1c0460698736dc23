// TMountWatchQt: the engine's mount watch (engine/watch/kxMountWatch.h) for
// the windows. A thread of its own sleeps on the mount table; each change is
// handed to the thread that made the object (the GUI thread) and told by
// Changed there, so the windows act on it as on any other event.
//
// One watch serves the whole program: Instance() is the one the program
// made (null when it made none, or the mount table cannot be watched), so
// that a dialog deep inside a window, such as the insert-media prompt, can
// notice its volume without every window passing the watch along.
#pragma once

#include <QObject>
#include <memory>
#include <thread>

#include "engine/watch/kxMountWatch.h"

namespace dorv {

class TMountWatchQt : public QObject {
  Q_OBJECT

 public:
  // Starts the watch under root. Raises EkxError when the mount table cannot
  // be watched; the program then runs without one.
  explicit TMountWatchQt(TkxVolumeRoot root = {}, QObject* parent = nullptr);
  // Stops the watch and waits for its thread.
  ~TMountWatchQt() override;

  // The program's watch, or null.
  static TMountWatchQt* Instance();
  // Makes this the program's watch (until it is destroyed).
  void MakeInstance();

  const TkxVolumeRoot& Root() const { return root_; }

 signals:
  // Volumes mounted or unmounted since the last change, told on the thread
  // that made the watch.
  void Changed(const dorv::TkxMountChanges& changes);

 private:
  TkxVolumeRoot root_;
  std::unique_ptr<TkxMountWatch> watch_;
  std::thread thread_;
};

}  // namespace dorv
