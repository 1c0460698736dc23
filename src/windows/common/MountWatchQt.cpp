#include "windows/common/MountWatchQt.h"

#include <QMetaObject>
#include <atomic>

namespace dorv {

namespace {
std::atomic<TMountWatchQt*> instance{nullptr};
}  // namespace

TMountWatchQt::TMountWatchQt(TkxVolumeRoot root, QObject* parent)
    : QObject(parent), root_(std::move(root)), watch_(std::make_unique<TkxMountWatch>(root_)) {
  thread_ = std::thread([this] {
    TkxMountChanges changes;
    // A call queued to the object is dropped with it, so one still waiting
    // when the window closes does no harm.
    while (watch_->WaitForChanges(changes)) {
      QMetaObject::invokeMethod(
          this, [this, changes] { emit Changed(changes); }, Qt::QueuedConnection);
    }
  });
}

TMountWatchQt::~TMountWatchQt() {
  watch_->Stop();
  thread_.join();
  TMountWatchQt* self = this;
  instance.compare_exchange_strong(self, nullptr);
}

TMountWatchQt* TMountWatchQt::Instance() { return instance.load(); }

void TMountWatchQt::MakeInstance() { instance.store(this); }

}  // namespace dorv
