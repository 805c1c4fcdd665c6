#pragma once

#include "classiclook.h"

#include <QFrame>
#include <QLabel>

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
