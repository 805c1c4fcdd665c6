#pragma once

#include "ui/classic/classiclook.h"

#include <QFrame>
#include <QLabel>
#include <initializer_list>
#include <vector>

// The small controls the main window is built from.

// A bevelled 3D panel with a background colour. It keeps its width in twips
// as given, fractions included, and draws it at the nearest pixel.
class SSPanel : public QFrame
{
    Q_OBJECT
public:
    explicit SSPanel(const QColor &background, QWidget *parent = nullptr);

    double widthTwips() const { return m_widthTwips; }
    void setWidthTwips(double width);

private:
    double m_widthTwips = 0;
};

// A bevelled 3D push button: raised in the panels' grey, sunk while pressed,
// its caption engraved while disabled.
class SSCommand : public ClassicButton
{
    Q_OBJECT
public:
    explicit SSCommand(const QString &caption, QWidget *parent = nullptr);
};

// A label whose caption is drawn whole even where the designed size is
// narrower than the text at the designed font: squeezed across to fit.
class FittedLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A picture that reports clicks.
class PictureBox : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// A horizontal dotted line.
class DottedLine : public QWidget
{
    Q_OBJECT
public:
    DottedLine(const QColor &colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};

// The labels of the windows, each made from one row of a design table.
namespace label {
enum Flag : unsigned {
    Border = 1,
    Opaque = 2,  // paints its background colour
    Centred = 4,
    RightAligned = 8,
    Fitted = 16,  // drawn whole where the text is wider than the label
    Squeezed = 32,  // set closer, then drawn narrower, where wider than the label
};
}  // namespace label

struct LabelDesign
{
    const char *name;
    int left, top, width, height;  // twips
    const char *caption;
    unsigned flags;  // label::Flag
    QColor background;
    QColor text;
    double minchoPoints;  // 0: the window's font
    const char *description;  // for labels that show a value: what it is
};

// A label as designed; its caption is shown as written, never as markup.
QLabel *addLabel(QWidget *parent, const LabelDesign &design);

// Shows `text` in the label, set closer where it is wider than `room`
// pixels, as a label::Squeezed caption is where it is wider than its label:
// for a label whose text changes, or whose end lies under another.
void setSqueezedText(QLabel *label, const QString &text, int room);

// A label of a window's table and the member that holds it.
struct PlacedLabel
{
    QLabel **member;
    LabelDesign design;
};

// The labels of a front-to-back table, created so that the first lies in front.
void addLabelsFrontToBack(QWidget *parent, std::initializer_list<PlacedLabel> labels);
