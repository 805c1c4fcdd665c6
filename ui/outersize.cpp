#include "ui/outersize.h"

#include "ui/classic/twips.h"

#include <QEvent>
#include <QWidget>

OuterSize::OuterSize(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

void OuterSize::set(int widthTwips, int heightTwips)
{
    m_twips = QSize(widthTwips, heightTwips);
    fit();
}

void OuterSize::fit()
{
    const QSize decorations = m_window->frameGeometry().size() - m_window->geometry().size();
    const QSize client(twips::toPixels(m_twips.width()) - decorations.width(),
                       twips::toPixels(m_twips.height()) - decorations.height());
    if (m_window->minimumSize() != client || m_window->maximumSize() != client)
        m_window->setFixedSize(client);
}

bool OuterSize::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Move))
        fit();
    return QObject::eventFilter(watched, event);
}
