/*
 * Paints push buttons, tool buttons and captions by hand instead of leaving them to the widget
 * style. Each paintEvent works from the back to the front: frame, then caption or icon, moved one
 * pixel while the button is down, then the focus rectangle. Captions go through drawFittedText,
 * which measures the ink of the text rather than its advance width, leaves text that fits to the
 * toolkit and otherwise places the lines itself. The helpers keep no state between calls and use
 * the font and pen they find on the painter, so both must be set beforehand.
 */
#include "ui/classic/classiclook.h"

#include "ui/classic/colours.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextBoundaryFinder>
#include <qdrawutil.h>

namespace classic {

namespace {

constexpr int kClear = 1;  // pixels kept clear between a caption's ink and the sides

const QColor &kFace = colours::kLightGrey;
const QColor &kShadow = colours::kGrey;

// The characters of text as the reader sees them (a base with its marks).
QStringList characters(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    // The end of the text counts as the last boundary and the call after it gives -1, so the last
    // character is taken before the loop ends. Empty text gives an empty list.
    while (finder.toNextBoundary() > 0) {
        result << text.mid(start, finder.position() - start);
        start = finder.position();
    }
    return result;
}

// Where the ink of one line lands when the toolkit draws it aligned in area.
QRect inkWhenAligned(const QFontMetrics &metrics, const QRect &area, const QString &line,
                     Qt::Alignment alignment)
{
    // This is the box of the advance width, which the ink may overhang or fall short of. Centring
    // an advance of 24 in an area 20 wide from 0 puts its left at -2.
    const QRect advance = QStyle::alignedRect(
        Qt::LeftToRight, alignment, QSize(metrics.horizontalAdvance(line), metrics.height()), area);
    // tightBoundingRect is relative to the start of the baseline, so the ink moves down by the
    // ascent as well as to the box.
    return metrics.tightBoundingRect(line).translated(advance.left(),
                                                      advance.top() + metrics.ascent());
}

bool fitsAcross(const QFontMetrics &metrics, const QRect &area, const QString &line)
{
    // Compares widths alone, wherever alignment would put the ink. In an area 20 wide, ink of up
    // to 18 fits.
    return metrics.tightBoundingRect(line).width() <= area.width() - 2 * kClear;
}

// One line centred on its ink, squeezed across when it is wider than area.
void drawLineCentred(QPainter &painter, const QRect &area, const QString &line, int baseline)
{
    const QRect ink = painter.fontMetrics().tightBoundingRect(line);
    const qreal room = area.width() - 2 * kClear;
    // Only ever narrows: ink 24 wide in an area of 20 has room for 18 and is scaled by 0.75, while
    // narrower ink keeps its shape.
    const qreal squeeze = ink.width() > room ? room / ink.width() : 1.0;
    painter.save();
    // The origin goes to the middle of the area before scaling, so the squeeze works towards the
    // centre and leaves the baseline where it is.
    painter.translate(area.left() + area.width() / 2.0, baseline);
    painter.scale(squeeze, 1.0);
    // Starting half the ink's width to the left, less the ink's own offset, centres what is seen
    // rather than the advance box.
    painter.drawText(QPointF(-ink.left() - ink.width() / 2.0, 0), line);
    painter.restore();
}

}  // namespace

QPalette palette()
{
    QPalette palette(kFace);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, kFace);
    palette.setColor(QPalette::Mid, kShadow);
    palette.setColor(QPalette::Dark, kShadow);
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::black);
    // Has to follow the general ButtonText line, which sets the colour for every group, Disabled
    // included.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, kShadow);
    return palette;
}

void drawButtonBevel(QPainter &painter, const QRect &rect, bool down)
{
    // Given a brush, qDrawWinButton also fills the inside; without one it would draw the edges
    // only.
    const QBrush face(kFace);
    qDrawWinButton(&painter, rect, palette(), down, &face);
}

void drawOutlinedButton(QPainter &painter, const QRect &rect, bool down, bool rightOutline)
{
    painter.save();
    // Hides the extra column when rightOutline is off. For a rect 24 wide from 0 the right line
    // falls in column 24, outside the clip, and the shadow takes columns 22 and 23.
    painter.setClipRect(rect);
    // Without its right line the frame runs one column further, out of view.
    const QRect frame = rightOutline ? rect : rect.adjusted(0, 0, 1, 0);
    painter.fillRect(rect, kFace);
    painter.setPen(Qt::black);
    // A one-pixel pen covers one pixel more than the rectangle's width and height, hence the cut
    // by one.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    const int left = frame.left() + 1, top = frame.top() + 1;
    const int right = frame.right() - 1, bottom = frame.bottom() - 1;
    if (down) {
        painter.setPen(kShadow);
        painter.drawLine(left, top, right, top);
        painter.drawLine(left, top, left, bottom);
        painter.restore();
        return;
    }
    for (int i = 0; i < 2; ++i) {
        painter.setPen(kShadow);
        painter.drawLine(left, bottom - i, right, bottom - i);
        painter.drawLine(right - i, top, right - i, bottom);
    }
    // The highlight stops short of the shadow in a staircase at the corners.
    for (int i = 0; i < 2; ++i) {
        // With right at 22, the first white row ends at column 21 and the second at 20. The first
        // overwrites the top pixel of the inner shadow column, so the highlight must come after
        // the shadow.
        painter.setPen(Qt::white);
        painter.drawLine(left, top + i, right - 1 - i, top + i);
        painter.drawLine(left + i, top, left + i, bottom - 1 - i);
    }
    painter.restore();
}

bool needsFitting(const QFontMetrics &metrics, const QRect &area, const QString &text,
                  Qt::Alignment alignment)
{
    if (text.isEmpty())
        return false;
    const QRect ink = inkWhenAligned(metrics, area, text, alignment);
    // Looks at the sides only, not the height. In an area covering columns 0 to 19, ink from 1 to
    // 18 passes and ink touching 0 or 19 does not.
    return ink.left() < area.left() + kClear || ink.right() > area.right() - kClear;
}

void drawFittedText(QPainter &painter, const QRect &area, const QString &text,
                    Qt::Alignment alignment)
{
    const QFontMetrics metrics = painter.fontMetrics();
    if (!needsFitting(metrics, area, text, alignment)) {
        painter.drawText(area, int(alignment), text);
        return;
    }
    QStringList lines {text};
    const QStringList stacked = characters(text);
    if (!fitsAcross(metrics, area, text) && area.height() > area.width() && stacked.size() > 1
        && stacked.size() * metrics.height() <= area.height())
        lines = stacked;
    // From here alignment no longer counts: the block is centred in height and each line across.
    // Four lines of 14 in a height of 60 start 2 below the top.
    const int top = area.top() + (area.height() - int(lines.size()) * metrics.height()) / 2;
    for (int i = 0; i < lines.size(); ++i)
        drawLineCentred(painter, area, lines[i], top + i * metrics.height() + metrics.ascent());
}

void drawCaption(QPainter &painter, const QRect &area, const QString &text, bool enabled)
{
    if (!enabled) {
        painter.setPen(Qt::white);
        // The white copy goes first so that the grey text covers it where they overlap. The
        // painter keeps the last pen set here.
        drawFittedText(painter, area.translated(1, 1), text);
        painter.setPen(kShadow);
    } else {
        painter.setPen(Qt::black);
    }
    drawFittedText(painter, area, text);
}

}  // namespace classic

ClassicButton::ClassicButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    // The bevel and caption do not read the widget's palette; it reaches the style through
    // initFrom for the focus rectangle.
    setPalette(classic::palette());
}

void ClassicButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool down = isDown() || isChecked();
    classic::drawButtonBevel(painter, rect(), down);
    // The inset of two matches the thickness of the bevel.
    const QRect inside = rect().adjusted(2, 2, -2, -2).translated(down ? 1 : 0, down ? 1 : 0);
    classic::drawCaption(painter, inside, text(), isEnabled());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

ClassicToolButton::ClassicToolButton(QWidget *parent) : QToolButton(parent)
{
    setPalette(classic::palette());
}

void ClassicToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool down = isDown() || isChecked();
    classic::drawOutlinedButton(painter, rect(), down, m_rightOutline);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap glyph = icon().pixmap(iconSize(), devicePixelRatio(), mode);
    // The pixmap is made for the screen's pixel ratio, so its raw size may be larger than its
    // place: 16 at a ratio of 2 is 32 pixels. Centring needs the size in widget units.
    const QSize glyphSize = glyph.deviceIndependentSize().toSize();
    QRect place = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, glyphSize, rect());
    painter.drawPixmap(place.translated(down ? 1 : 0, down ? 1 : 0), glyph);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // One pixel inside the frame, which is a line of outline and two of shading; the focus
        // rectangle does not move when pressed.
        option.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
