// Desktop notifications: a line in the desktop's notification area, through
// the freedesktop notification service on the session bus. Where no such
// service runs (a bare X server, a session without a notification daemon)
// nothing is sent and the windows' own bars say it all.
#pragma once

#include <QString>

namespace dorv {

class IDesktopNotifier {
 public:
  virtual ~IDesktopNotifier() = default;
  virtual void Notify(const QString& summary, const QString& body) = 0;
};

// org.freedesktop.Notifications over D-Bus.
class TDesktopNotifier final : public IDesktopNotifier {
 public:
  void Notify(const QString& summary, const QString& body) override;
};

}  // namespace dorv
