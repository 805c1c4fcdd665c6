/*
 * Declares the objects that Qt exports on D-Bus for the desktop's media controls. The property and
 * slot declarations are the published interface, and their getters and methods go to one
 * MprisService, which both adaptors share and which owns them as their parent. Values are read
 * anew on each request, while news of changes is sent by the service itself.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class MprisService;

// The two MPRIS2 interfaces of /org/mpris/MediaPlayer2. They only translate:
// the service does the work on the main window.

class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisService *service);

    // The three fixed answers match the code: Raise and Quit are there, and no track list
    // interface is offered.
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public Q_SLOTS:
    // Slots are exported under their own names, so the capital letters are part of the D-Bus
    // interface and renaming one breaks its callers.
    void Raise();
    void Quit();

private:
    // Not owned; it is the adaptor's parent.
    MprisService *m_service;
};

// The names and types of the properties are what D-Bus clients see. The service repeats some of
// these names as text in tellChanges, so a renamed property has to be changed there too.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(MprisService *service);

    // One of "Playing", "Paused" and "Stopped".
    QString playbackStatus() const;
    // The player plays at its own speed and volume: a desktop's change is ignored.
    double rate() const { return 1.0; }
    void setRate(double) {}
    double volume() const { return 1.0; }
    void setVolume(double) {}
    // With an empty playlist or no window it holds just the track id that stands for no track.
    QVariantMap metadata() const;
    // In microseconds, and 0 without a window. The service does not announce it as it moves, so a
    // client has to ask.
    qlonglong position() const;
    // Tells whether the button can be pressed, not whether a next entry exists. The three below
    // work the same way.
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    // Has to stay false as long as Seek and SetPosition do nothing.
    bool canSeek() const { return false; }
    bool canControl() const { return true; }

public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // The player cannot seek: both do nothing.
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position);
    // Opens a local file; any other URI is ignored.
    void OpenUri(const QString &uri);

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    MprisService *m_service;
};
