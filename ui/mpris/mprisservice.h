#pragma once

#include "media/mcicontrol.h"
#include "ui/mmcontrol/mmcontrol.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <optional>

class FRMZORVI;
class QTimer;

// The player as the desktop sees it on the session bus (MPRIS2): media keys
// and media widgets read its state and press its transport buttons, and a
// second start of the program hands its file over here. It works on the main
// window once that has loaded; a file handed over before then is kept for
// the window's load.
class MprisService : public QObject
{
    Q_OBJECT
public:
    static const QString kServiceName;  // org.mpris.MediaPlayer2.zorvi
    static const QString kObjectPath;  // /org/mpris/MediaPlayer2
    static const QString kRootInterface;
    static const QString kPlayerInterface;

    // A file's URI from the bytes of its path, percent-encoded, so that a
    // name that is not UTF-8 still names the file (the path's text would
    // name one that does not exist). A relative path gives a relative URI.
    static QString fileUri(const QString &path);
    // The path a "file:" URI names, its bytes read through the path codec;
    // empty text for any other URI. A host is kept as "//host" before the
    // path, as Qt keeps it.
    static QString pathOfUri(const QString &uri);

    // Puts the player's object on the bus; claimName() then gives it a name.
    explicit MprisService(const QDBusConnection &bus, QObject *parent = nullptr);
    ~MprisService() override;

    // The player's own name; false when another program holds it.
    bool claimName();
    // The name with an instance suffix, for a player beside another one.
    bool claimInstanceName();
    QString serviceName() const { return m_name; }

    // The loaded main window. Its poller's ticks tell the desktop of changes.
    void setWindow(FRMZORVI *window);
    // The command line for the main window's load: a file handed over while
    // the splash was shown replaces the program's own.
    QString startupCommandLine(const QString &own);

    // What the interfaces do.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qint64 positionUs() const;
    bool canPress(MMControl::Button button) const;
    void press(MMControl::Button button);
    void playOrPause(bool play, bool pause);
    void openCommandLine(const QString &commandLine);
    void raise();
    void quit();

private:
    // What the desktop is told of, as the window shows it.
    struct Shown
    {
        int mode = 0;
        QString number, name, path;
        std::optional<qint32> lengthMs;
        bool next = false, previous = false, play = false, pause = false;
        bool operator==(const Shown &) const = default;
    };
    Shown shownNow() const;
    void tellChanges();
    FRMZORVI *usableWindow() const;
    void openPendingCommandLine();
    bool claim(const QString &name);

    QDBusConnection m_bus;
    QString m_name;
    QPointer<FRMZORVI> m_window;
    Shown m_told;
    std::optional<QString> m_pendingCommandLine;
    QTimer *m_pendingRetry;
};
