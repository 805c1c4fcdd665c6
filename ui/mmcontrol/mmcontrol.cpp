/*
 * Builds a row of five transport buttons with drawn symbols and turns their clicks into commands
 * for the MciControl or into click events. The constructor ties each button to one press method
 * through a table. A press from outside goes through press(), which clicks the same button once
 * the control's whenIdle runs it, so both ways end in the same method. Play and pause send
 * commands directly, stop asks its listeners first, and previous and next leave all the work to
 * the listeners.
 */
#include "ui/mmcontrol/mmcontrol.h"

#include "media/mcicontrol.h"
#include "media/mcidevice.h"
#include "ui/classic/classiclook.h"
#include "ui/classic/twips.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <iterator>

namespace {

enum class Glyph { Prev, Play, Pause, Stop, Next };

// The transport symbols, drawn so that they look the same with every font.
QPixmap glyphPixmap(Glyph glyph, int scale)
{
    // The drawing area is 16 by 12 units at any scale. At scale 2 the pixmap has 32 by 24 pixels,
    // and its pixel ratio of 2 lets the painter keep using the same coordinates. The ratio has to
    // be set before the painter starts on the pixmap.
    QPixmap pixmap(QSize(16, 12) * scale);
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The triangle's upright side runs from y 1 to 11 and its tip lies at y 6, halfway down. The
    // tip is at right when it points right, else at left.
    const auto triangle = [&](qreal left, qreal right, bool pointsRight) {
        QPainterPath path;
        if (pointsRight) {
            path.moveTo(left, 1);
            path.lineTo(right, 6);
            path.lineTo(left, 11);
        } else {
            path.moveTo(right, 1);
            path.lineTo(left, 6);
            path.lineTo(right, 11);
        }
        path.closeSubpath();
        painter.drawPath(path);
    };
    switch (glyph) {
    case Glyph::Prev:
        // The bar covers x 2 to 4 and the tip starts at 4, so the two touch. Next mirrors this,
        // with its tip and bar meeting at x 12.
        painter.drawRect(QRectF(2, 1, 2, 10));
        triangle(4, 13, false);
        break;
    case Glyph::Play: triangle(4, 13, true); break;
    case Glyph::Pause:
        // Two bars, x 4 to 7 and 9 to 12, with a gap of 2 around the middle of the 16 units.
        painter.drawRect(QRectF(4, 1, 3, 10));
        painter.drawRect(QRectF(9, 1, 3, 10));
        break;
    case Glyph::Stop: painter.drawRect(QRectF(3, 1, 10, 10)); break;
    case Glyph::Next:
        triangle(3, 12, true);
        painter.drawRect(QRectF(12, 1, 2, 10));
        break;
    }
    return pixmap;
}

// Sharp on screens of normal and of twice the density.
QIcon glyphIcon(Glyph glyph)
{
    QIcon icon;
    for (const int scale : {1, 2})
        icon.addPixmap(glyphPixmap(glyph, scale));
    return icon;
}

}  // namespace

MMControl::MMControl(MciControl &control, QWidget *parent) : QWidget(parent), m_control(control)
{
    // One row per button: its object name, its slot in m_buttons, its symbol, the name for screen
    // readers and the method a click runs.
    struct TransportButton
    {
        const char *name;
        Button button;
        Glyph glyph;
        const char *accessibleName;
        void (MMControl::*press)();
    };
    static const TransportButton buttons[] = {
        {"PrevButton", Button::Prev, Glyph::Prev, "前へ", &MMControl::pressPrev},
        {"PlayButton", Button::Play, Glyph::Play, "再生", &MMControl::pressPlay},
        {"PauseButton", Button::Pause, Glyph::Pause, "一時停止", &MMControl::pressPause},
        {"StopButton", Button::Stop, Glyph::Stop, "停止", &MMControl::pressStop},
        {"NextButton", Button::Next, Glyph::Next, "次へ", &MMControl::pressNext},
    };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const TransportButton &design : buttons) {
        // Bevelled like the state pictures beside the control, which read as
        // one more button of the row. No tooltip of its own: the control's
        // tooltip covers the whole row.
        auto *button = new ClassicToolButton(this);
        button->setObjectName(QString::fromLatin1(design.name));
        button->setIcon(glyphIcon(design.glyph));
        button->setAccessibleName(QString::fromUtf8(design.accessibleName));
        // Only the last button passes true. The test compares addresses, so the loop variable must
        // stay a reference into the table; a copy would never match.
        button->setRightOutline(&design == &buttons[std::size(buttons) - 1]);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The Tab key reaches the button, but a mouse click leaves the keyboard focus where it
        // was.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QToolButton::clicked, this, design.press);
        row->addWidget(button);
        // Stored by enum value, not by table position, so reordering the table changes the look
        // and not the lookup. A new Button value needs a table row and a larger array.
        m_buttons[size_t(design.button)] = button;
    }
}

// Not null for any Button value once the constructor has run, as the table has a row for each.
QToolButton *MMControl::buttonAt(Button which) const
{
    return m_buttons[size_t(which)];
}

void MMControl::press(Button which)
{
    // The click may run after press() has returned, so callers cannot count on its effect yet.
    // click() does nothing on a disabled button, so the button's state at that later moment
    // decides.
    m_control.whenIdle([this, which] { buttonAt(which)->click(); });
}

bool MMControl::canPress(Button which) const
{
    return isEnabled() && buttonAt(which)->isEnabled();
}

int MMControl::widthTwips() const
{
    return width() * twips::kPerPixel;
}

int MMControl::heightTwips() const
{
    return height() * twips::kPerPixel;
}

void MMControl::pressPrev()
{
    // The signal needs an argument, but its value is not read afterwards because there is no
    // action here to cancel.
    bool cancel = false;
    Q_EMIT PrevClick(cancel);
    // The player's handler has already moved to the previous entry; the
    // control adds nothing of its own.
}

void MMControl::pressPlay()
{
    // Sent in any mode and without a click event, so a listener cannot hold it back as it can with
    // stop.
    m_control.setCommand(QStringLiteral("PLAY"));
}

void MMControl::pressPause()
{
    // Works as a toggle: paused goes on playing, playing pauses, and in other modes the button
    // does nothing. MprisService::playOrPause relies on this to resume.
    if (m_control.mode() == mci::ModePaused)
        m_control.setCommand(QStringLiteral("PLAY"));
    else if (m_control.mode() == mci::ModePlaying)
        m_control.setCommand(QStringLiteral("PAUSE"));
}

void MMControl::pressStop()
{
    // Listeners write into this local variable through the reference, so they must be connected
    // directly and have finished when the emit returns. With no listener it stays false and STOP
    // is sent.
    bool cancel = false;
    Q_EMIT StopClick(cancel);
    if (!cancel)
        m_control.setCommand(QStringLiteral("STOP"));
}

void MMControl::pressNext()
{
    // As with previous, moving to another entry is left to the listeners, and cancel has no
    // effect.
    bool cancel = false;
    Q_EMIT NextClick(cancel);
}
