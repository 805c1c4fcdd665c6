/*
 * Builds and paints the main window's small widgets and turns rows of a design table into labels.
 * addLabelsFrontToBack passes each row to addLabel, which sets geometry, colours, frame and font
 * before any squeezing, because squeezeCaption measures with the label's current width and font.
 * FittedLabel instead decides at each paint whether its text needs fitting, and setSqueezedText
 * repeats the squeeze when a label's text changes.
 */
#include "ui/main/controls.h"

#include "ui/classic/fonts.h"
#include "ui/classic/twips.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

SSPanel::SSPanel(const QColor &background, QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // Without this the palette's Window colour would not be painted behind a child widget.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
}

void SSPanel::setWidthTwips(double width)
{
    // Keeps the unrounded width, so rounding never builds up: 1000.5 twips shows as 67 pixels, yet
    // widthTwips() still returns 1000.5.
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
    // Qt sends the release to the widget that was pressed even if the pointer has since left it,
    // so dragging off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

DottedLine::DottedLine(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
{
    // Clicks on the line reach whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DottedLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(m_colour, 1, Qt::DotLine));
    painter.drawLine(0, 0, width(), 0);
}

namespace {

// The faces that stand in for the windows' fonts can run wider than those
// they were drawn with. A caption that would be cut at its label's edge is
// set a little closer instead, down to 90 % of its letter advance, and past
// that its letters are drawn narrower. `room` is the width the caption may
// take, the label's own by default.
void squeezeCaption(QLabel *label, int room = -1)
{
    if (room < 0)
        room = label->width();
    QFont font = label->font();
    // Undoes an earlier squeeze first, so repeated calls on one label start from full width and
    // don't compound.
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    font.setStretch(QFont::AnyStretch);
    const int wide = QFontMetrics(font).horizontalAdvance(label->text());
    if (wide > room)
        font.setLetterSpacing(QFont::PercentageSpacing,
                              std::max(90.0, std::floor(100.0 * room / wide)));
    const int closer = QFontMetrics(font).horizontalAdvance(label->text());
    // Measured again with the new spacing. With room 80 and a caption 100 wide, spacing stops at
    // 90 %, leaving about 90, and the stretch becomes 88.
    if (closer > room)
        font.setStretch(int(std::floor(100.0 * room / closer)));
    label->setFont(font);
}

Qt::Alignment alignmentOf(unsigned flags)
{
    // Centred wins if both flags are set; with neither, the text stays at the left.
    if (flags & label::Centred)
        return Qt::AlignVCenter | Qt::AlignHCenter;
    if (flags & label::RightAligned)
        return Qt::AlignVCenter | Qt::AlignRight;
    return Qt::AlignVCenter;
}

}  // namespace

void setSqueezedText(QLabel *label, const QString &text, int room)
{
    // A different room alone therefore has no effect until the text changes too.
    if (label->text() == text)
        return;  // the timers show the same text again and again
    label->setText(text);
    squeezeCaption(label, room);
}

QLabel *addLabel(QWidget *parent, const LabelDesign &design)
{
    const QString caption = QString::fromUtf8(design.caption);
    QLabel *label = design.flags & label::Fitted ? new FittedLabel(caption, parent)
                                                 : new QLabel(caption, parent);
    // Paths, names and numbers are shown as written, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(design.name));
    label->setGeometry(twips::rect(design.left, design.top, design.width, design.height));
    QPalette palette = label->palette();
    // An invalid colour means the label keeps its inherited text colour.
    if (design.text.isValid())
        palette.setColor(QPalette::WindowText, design.text);
    if (design.flags & label::Opaque) {
        palette.setColor(QPalette::Window, design.background);
        label->setAutoFillBackground(true);
    }
    label->setPalette(palette);
    if (design.flags & label::Border)
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAlignment(alignmentOf(design.flags));
    if (design.minchoPoints > 0) {
        QFont font(fonts::kMincho);
        font.setPointSizeF(design.minchoPoints);
        label->setFont(font);
    }
    if (design.flags & label::Squeezed)
        squeezeCaption(label);
    // The description is dereferenced, so a row without one needs an empty string, not null.
    if (*design.description)
        label->setAccessibleDescription(QString::fromUtf8(design.description));
    return label;
}

void addLabelsFrontToBack(QWidget *parent, std::initializer_list<PlacedLabel> labels)
{
    // Qt stacks later siblings above earlier ones, so going backwards creates the first row last
    // and puts it in front.
    for (auto label = std::rbegin(labels); label != std::rend(labels); ++label)
        *label->member = addLabel(parent, label->design);
}
