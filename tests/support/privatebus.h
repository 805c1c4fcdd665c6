#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>

// A session bus of the test's own: a dbus-daemon started by the test and
// ended with it, so that players of other tests never meet this one.
class PrivateSessionBus
{
public:
    ~PrivateSessionBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    // Starts the daemon and reads its address; empty when it did not start.
    QString start()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000))
            return {};
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(10000))
                return {};
        }
        m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
        return m_address;
    }

    QString address() const { return m_address; }

    // A connection of its own to the bus, named for the test.
    QDBusConnection connect(const QString &name) const
    {
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
};

// Calls without blocking the event loop, so that a player in the test's own
// process can answer; the reply, or an error message after 10 s.
inline QDBusMessage callAndWait(const QDBusConnection &bus, const QDBusMessage &call)
{
    QDBusPendingCall pending = bus.asyncCall(call, 10000);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 12000))
        return QDBusMessage::createError(QStringLiteral("test.Timeout"),
                                         QStringLiteral("no answer"));
    return pending.reply();
}

// One property of an object on the bus, unwrapped; invalid on error.
inline QVariant busProperty(const QDBusConnection &bus, const QString &service, const QString &path,
                            const QString &interface, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = callAndWait(bus, get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}
