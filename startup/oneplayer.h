#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

// One player per desktop session: a later start of the program hands its
// file to the player already running, over the session bus, and ends.
namespace oneplayer {

// The desktop session's bus, when the session has one. No bus is ever
// started for the player: without one it runs on its own, as before.
std::optional<QDBusConnection> sessionBus();

// The text to hand over for a command line: a relative path that names a
// file here becomes absolute, since the running player has a folder of its
// own; anything else goes as written.
QString handedOverText(const QString &commandLine);

// Asks the player holding the player's name to take the command line as
// its start would (or, for an empty one, just to come to the front). True
// when it did; false when it did not answer in time.
bool handOver(const QDBusConnection &bus, const QString &commandLine);

}  // namespace oneplayer
