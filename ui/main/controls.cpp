#include "controls.h"

#include "twips.h"

#include <QMouseEvent>
#include <QPainter>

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

SSCommand::SSCommand(const QString &caption, QWidget *parent) : ClassicButton(caption, parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void FittedLabel::paintEvent(QPaintEvent *event)
{
    if (!classic::needsFitting(fontMetrics(), contentsRect(), text(), alignment())) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    classic::drawFittedText(painter, contentsRect(), text(), alignment());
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
