#include "controls.h"

#include "twips.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

SSPanel::SSPanel(const QColor &background, QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
}

void SSPanel::setWidthTwips(double width)
{
    m_widthTwips = width;
    resize(twips::toPixels(width), height());
}

SSCommand::SSCommand(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

// A raised bevel that sinks while pressed, with the caption greyed when the
// button is disabled.
void SSCommand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const bool down = isDown();
    painter.fillRect(rect(), palette().button());
    painter.setPen(Qt::black);
    painter.drawRect(r);
    const QColor light = down ? palette().dark().color() : Qt::white;
    const QColor shadow = down ? Qt::white : palette().dark().color();
    painter.setPen(light);
    painter.drawLine(1, 1, r.right() - 1, 1);
    painter.drawLine(1, 1, 1, r.bottom() - 1);
    painter.setPen(shadow);
    painter.drawLine(r.right() - 1, 1, r.right() - 1, r.bottom() - 1);
    painter.drawLine(1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    painter.setPen(isEnabled() ? palette().buttonText().color()
                               : palette().color(QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(rect().translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter, text());
    if (hasFocus()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(r.adjusted(3, 3, -3, -3));
    }
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

DottedLine::DottedLine(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DottedLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(m_colour, 1, Qt::DotLine));
    painter.drawLine(0, 0, width(), 0);
}
