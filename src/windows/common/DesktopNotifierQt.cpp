#include "windows/common/DesktopNotifierQt.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace dorv {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
// How long the desktop shows the line, in milliseconds.
constexpr int kShownMs = 10000;
}  // namespace

void TDesktopNotifier::Notify(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr ||
      !bus.interface()->isServiceRegistered(kService).value()) {
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                     kService, QStringLiteral("Notify"));
  call << QCoreApplication::applicationName() << uint(0) << QStringLiteral("drive-removable-media")
       << summary << body << QStringList() << QVariantMap() << kShownMs;
  // Sent without waiting: a slow service never holds up the window.
  bus.asyncCall(call);
}

}  // namespace dorv
