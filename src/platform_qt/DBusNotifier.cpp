#include "platform_qt/QtPlatform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace
{

const QString kService = QStringLiteral("org.freedesktop.Notifications");

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QString connection) : connection_(std::move(connection)) {}

void FreedesktopNotifier::Notify(const QString& summary, const QString& body,
                                 std::function<void(bool)> done)
{
    QDBusConnection bus =
        connection_.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connection_);
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                       kService, QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // server's default).
    call << QStringLiteral("Rolvik") << 0u << QStringLiteral("x-office-address-book") << summary
         << body << QStringList() << QVariantMap() << -1;
    // Asynchronous, with a short deadline: a service being started for us, or a hung one, never
    // holds the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         const QDBusPendingReply<uint> reply = *w;
                         w->deleteLater();
                         done(!reply.isError());
                     });
}
