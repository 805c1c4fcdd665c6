#include "startup/oneplayer.h"

#include "ui/mpris/mprisservice.h"

#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

namespace oneplayer {

namespace {

// A player that does not answer within this time is taken to be hung: the
// new start then runs as a player of its own.
constexpr int kAnswerMs = 5000;

bool callRunningPlayer(const QDBusConnection &bus, const QString &interface, const QString &method,
                       const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        MprisService::kServiceName, MprisService::kObjectPath, interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kAnswerMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

std::optional<QDBusConnection> sessionBus()
{
    // libdbus would otherwise look for the bus in the runtime folder and then
    // try to start one for the display; only a bus the session has will do.
    const QString runtimeBus = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") || !QFileInfo::exists(runtimeBus)))
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

QString handedOverText(const QString &commandLine)
{
    const QFileInfo file(commandLine);
    if (file.isRelative() && file.exists())
        return QDir::current().absoluteFilePath(commandLine);
    return commandLine;
}

bool handOver(const QDBusConnection &bus, const QString &commandLine)
{
    if (!commandLine.isEmpty()) {
        const QString uri = MprisService::fileUri(handedOverText(commandLine));
        if (!callRunningPlayer(bus, MprisService::kPlayerInterface, QStringLiteral("OpenUri"),
                               {uri}))
            return false;
    }
    return callRunningPlayer(bus, MprisService::kRootInterface, QStringLiteral("Raise"));
}

}  // namespace oneplayer
