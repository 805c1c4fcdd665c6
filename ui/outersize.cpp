#include "ui/outersize.h"

#include "ui/classic/twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace {

// In a Wayland session the frame is drawn by the compositor or, under
// weston, by Qt itself around the client area, with a title bar far taller
// than the one the design had in mind, and a window is never told where it
// is; an X client there fares no better (weston frames it without saying
// how). What Qt reports as the frame then says nothing about the designed
// outer size. The client area is what the outer size leaves inside the
// frame of openbox with its default theme, the window manager the windows
// are fitted under on X11: 2 pixels wider and 21 taller than the client
// area.
constexpr QSize kUsualFrame(2, 21);

bool inWaylandSession()
{
    const QString platform = QGuiApplication::platformName();
    return platform.startsWith(QLatin1String("wayland"))
        || (platform == QLatin1String("xcb") && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"));
}

}  // namespace

OuterSize::OuterSize(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

void OuterSize::set(int widthTwips, int heightTwips)
{
    m_twips = QSize(widthTwips, heightTwips);
    fit();
}

QSize OuterSize::frameSize() const
{
    if (inWaylandSession())
        return kUsualFrame;
    return m_window->frameGeometry().size() - m_window->geometry().size();
}

void OuterSize::fit()
{
    const QSize frame = frameSize();
    const QSize client(twips::toPixels(m_twips.width()) - frame.width(),
                       twips::toPixels(m_twips.height()) - frame.height());
    if (m_window->minimumSize() != client || m_window->maximumSize() != client)
        m_window->setFixedSize(client);
}

bool OuterSize::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Move))
        fit();
    return QObject::eventFilter(watched, event);
}
