#pragma once

#include <QPushButton>
#include <QToolButton>

class QPainter;

// The classic 3D look: raised light-grey buttons lit from the top left, sunk
// while pressed, with engraved captions when disabled; and captions drawn to
// fit buttons and labels whose designed size is smaller than the text.
namespace classic {

// Face of the panels and buttons, light grey (192); white highlight, dark
// grey (128) shadow, black outer shadow.
QPalette palette();

// The raised two-pixel bevel of a push button, or its pressed well.
void drawButtonBevel(QPainter &painter, const QRect &rect, bool down);

// The frame of the media control's buttons, the one the state pictures beside
// them carry: a black outline, a two-pixel white highlight along the top and
// the left and a two-pixel dark grey shadow along the bottom and the right.
// Pressed, the highlight goes and a one-pixel shadow runs along the top and
// the left. Without rightOutline the right edge has no black line, so that
// the next button's outline closes it, as in a row of such buttons.
void drawOutlinedButton(QPainter &painter, const QRect &rect, bool down, bool rightOutline = true);

// Draws text whole inside area with the painter's font: on one line when it
// fits, one character above the other in a tall area it does not fit across,
// and squeezed across where it is still too wide. Each line keeps a pixel
// clear of the area's sides. alignment places text that fits as it is.
void drawFittedText(QPainter &painter, const QRect &area, const QString &text,
                    Qt::Alignment alignment = Qt::AlignCenter);

// Whether text drawn with alignment in area would run into its sides.
bool needsFitting(const QFontMetrics &metrics, const QRect &area, const QString &text,
                  Qt::Alignment alignment = Qt::AlignCenter);

// A caption in the button-text colour, or engraved (dark grey over a white
// shadow one pixel to the lower right) when disabled.
void drawCaption(QPainter &painter, const QRect &area, const QString &text, bool enabled);

}  // namespace classic

// A push button in the classic look, its caption drawn whole.
class ClassicButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ClassicButton(const QString &caption, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A tool button with an icon in the frame of the media control's buttons.
class ClassicToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ClassicToolButton(QWidget *parent = nullptr);

    // Off for every button of a row but the last: the next one's outline
    // closes it.
    void setRightOutline(bool on) { m_rightOutline = on; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_rightOutline = true;
};
