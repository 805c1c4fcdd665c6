/*
 * Passes D-Bus calls and property reads for the two MPRIS interfaces on to MprisService.
 * Properties are fetched from the service or are fixed values; nothing is stored here. Transport
 * methods become button presses, directly for next, previous and stop, and through playOrPause for
 * the three that depend on the current mode.
 */
#include "ui/mpris/mprisadaptors.h"

#include "ui/mpris/mprisservice.h"

// The service is also the QObject parent, so it deletes the adaptor and m_service stays valid for
// the adaptor's life.
MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
}

QString MprisRootAdaptor::identity() const
{
    return QStringLiteral("ZORVIPlayer");
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral("zorvi");
}

QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    // ZORVI_MIME_TYPES is one text with semicolons between the types. Skipping empty parts keeps a
    // closing semicolon from adding an empty type: "a;b;" gives two.
    return QStringLiteral(ZORVI_MIME_TYPES).split(u';', Qt::SkipEmptyParts);
}

void MprisRootAdaptor::Raise()
{
    m_service->raise();
}

void MprisRootAdaptor::Quit()
{
    m_service->quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
    // Properties change with the window; the service sends PropertiesChanged.
    setAutoRelaySignals(false);
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_service->playbackStatus();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_service->metadata();
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_service->positionUs();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_service->canPress(MMControl::Button::Next);
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_service->canPress(MMControl::Button::Prev);
}

bool MprisPlayerAdaptor::canPlay() const
{
    return m_service->canPress(MMControl::Button::Play);
}

bool MprisPlayerAdaptor::canPause() const
{
    return m_service->canPress(MMControl::Button::Pause);
}

void MprisPlayerAdaptor::Next()
{
    m_service->press(MMControl::Button::Next);
}

void MprisPlayerAdaptor::Previous()
{
    m_service->press(MMControl::Button::Prev);
}

void MprisPlayerAdaptor::Pause()
{
    // The flags say what the call may do, play and pause in that order. Pause may not start
    // anything, PlayPause may do both, and Play does nothing while already playing.
    m_service->playOrPause(false, true);
}

void MprisPlayerAdaptor::PlayPause()
{
    m_service->playOrPause(true, true);
}

void MprisPlayerAdaptor::Stop()
{
    m_service->press(MMControl::Button::Stop);
}

void MprisPlayerAdaptor::Play()
{
    m_service->playOrPause(true, false);
}

void MprisPlayerAdaptor::Seek(qlonglong) {}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &, qlonglong) {}

// Only local files: the player opens nothing else.
void MprisPlayerAdaptor::OpenUri(const QString &uri)
{
    // The path is empty for a URI that is not a local file; such a request is dropped and the
    // caller gets no error.
    const QString path = MprisService::pathOfUri(uri);
    if (!path.isEmpty())
        m_service->openCommandLine(path);
}
