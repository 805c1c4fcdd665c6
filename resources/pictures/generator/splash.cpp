#include "resources/pictures/generator/splash.h"

#include "resources/pictures/generator/strokefont.h"

#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace splash {

namespace {

const QColor outlineColour(0, 0, 0);
constexpr qreal outlineWidth = 1.5;

// The sky shades from blue at the top to magenta at the bottom; only the red
// part changes, by the same amount from row to row.
const QColor skyTop(36, 36, 172);
const QColor skyBottom(180, 36, 172);

const QColor poleYellow(252, 252, 4);
const QPointF ballCentre(12.5, 29.5);
constexpr qreal ballRadius = 10.5;
constexpr qreal poleHalfWidth = 5;

const QColor groundGrey(156, 156, 156);
const QRectF groundPatch(17, 140, 133, 40);
const QPointF holeCentre(79, 158);
constexpr qreal holeRadiusX = 13;
constexpr qreal holeRadiusY = 5;

const QPointF sphereCentre(207, 107);
constexpr qreal sphereRadius = 99;
const QColor sphereBlue(212, 228, 252);

const QColor emblemRed(214, 28, 40);
const QColor emblemBlue(32, 64, 204);
constexpr qreal emblemStrokeWidth = 7;

const QColor ribbonYellow(252, 244, 176);
const QColor ribbonFoldYellow(222, 206, 124);
constexpr qreal ribbonLeft = 115;
constexpr qreal ribbonRight = 297;
constexpr qreal ribbonTop = 165;  // at both ends; the middle sags lower
constexpr qreal ribbonSag = 6;
constexpr qreal ribbonThickness = 14;

// x of the pole's centre line at height y.
qreal poleCentreX(qreal y)
{
    const qreal slope = (holeCentre.x() - ballCentre.x()) / (holeCentre.y() - ballCentre.y());
    return ballCentre.x() + (y - ballCentre.y()) * slope;
}

QPen outlinePen()
{
    return QPen(outlineColour, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void paintSky(QPainter &painter)
{
    for (int y = 0; y < height; ++y) {
        const qreal along = qreal(y) / (height - 1);
        const int red = qRound(skyTop.red() + (skyBottom.red() - skyTop.red()) * along);
        painter.fillRect(QRect(0, y, width, 1), QColor(red, skyTop.green(), skyTop.blue()));
    }
}

void paintGround(QPainter &painter)
{
    painter.setPen(outlinePen());
    painter.setBrush(groundGrey);
    painter.drawEllipse(groundPatch);

    QRadialGradient dark(holeCentre, holeRadiusX);
    dark.setColorAt(0, QColor(8, 8, 16));
    dark.setColorAt(1, QColor(48, 48, 56));
    painter.setBrush(dark);
    painter.drawEllipse(holeCentre, holeRadiusX, holeRadiusY);
}

// The flag's edges wave to the right; the wave moves down the flag as it goes.
qreal flagTopEdge(qreal x)
{
    return 41 + 3.5 * qSin((x - 20) / 70 * 2 * M_PI);
}

qreal flagBottomEdge(qreal x)
{
    return 99 + 4 * qSin((x - 40) / 70 * 2 * M_PI);
}

void paintFlag(QPainter &painter)
{
    // The far end is hidden behind the sphere.
    constexpr qreal topAtPole = 40;
    constexpr qreal bottomAtPole = 100;
    constexpr qreal farEnd = 175;

    QPolygonF flag;
    for (qreal x = poleCentreX(topAtPole); x < farEnd; x += 1)
        flag << QPointF(x, flagTopEdge(x));
    for (qreal x = farEnd; x > poleCentreX(bottomAtPole); x -= 1)
        flag << QPointF(x, flagBottomEdge(x));
    flag << QPointF(poleCentreX(bottomAtPole), bottomAtPole);

    // Folds of the cloth: faint grey where the wave turns away from the light.
    QLinearGradient folds(20, 0, 160, 0);
    folds.setColorAt(0.0, QColor(255, 255, 255));
    folds.setColorAt(0.3, QColor(255, 255, 255));
    folds.setColorAt(0.55, QColor(226, 226, 236));
    folds.setColorAt(0.8, QColor(255, 255, 255));
    folds.setColorAt(1.0, QColor(232, 232, 242));
    painter.setPen(outlinePen());
    painter.setBrush(folds);
    painter.drawPolygon(flag);
}

void paintGlyph(QPainter &painter, const strokefont::Glyph &glyph, qreal heavyWidth,
                qreal lightWidth)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(outlineColour, heavyWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(glyph.heavy);
    painter.setPen(QPen(outlineColour, lightWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(glyph.light);
}

// "ver" on the upper part of the flag; the splash window shows its version
// number in the free cloth below.
void paintFlagWord(QPainter &painter)
{
    qreal x = 44;
    for (const char letter : std::string_view("ver")) {
        const strokefont::Glyph glyph = strokefont::serifLowercase(letter);
        painter.save();
        painter.translate(x, 51);
        paintGlyph(painter, glyph, 2.2, 1.2);
        painter.restore();
        x += glyph.width + 1.5;
    }
}

void paintFlagpole(QPainter &painter)
{
    const QPointF along = holeCentre - ballCentre;
    const qreal length = std::hypot(along.x(), along.y());
    const QPointF across(-along.y() / length * poleHalfWidth, along.x() / length * poleHalfWidth);
    // It runs on a little past the middle of the hole; the clip hides the part
    // that has gone down into it.
    const QPointF end = holeCentre + along / length * 10;
    const QPolygonF pole {ballCentre + across, end + across, end - across, ballCentre - across};

    painter.save();
    painter.setClipRect(QRectF(0, 0, width, holeCentre.y()));
    painter.setPen(outlinePen());
    painter.setBrush(poleYellow);
    painter.drawPolygon(pole);
    painter.restore();

    painter.setPen(outlinePen());
    painter.setBrush(poleYellow);
    painter.drawEllipse(ballCentre, ballRadius, ballRadius);
}

void paintSphere(QPainter &painter)
{
    QRadialGradient glass(sphereCentre, sphereRadius, sphereCentre + QPointF(34, -34));
    glass.setColorAt(0.0, QColor(236, 242, 254));
    glass.setColorAt(0.5, sphereBlue);
    glass.setColorAt(0.86, sphereBlue);
    glass.setColorAt(1.0, QColor(184, 204, 240));
    painter.setPen(outlinePen());
    painter.setBrush(glass);
    painter.drawEllipse(sphereCentre, sphereRadius, sphereRadius);
}

// The emblem's two letters: a script Z and a script P woven through it.
QPainterPath emblemZ()
{
    QPainterPath z;
    z.moveTo(168, 52);
    z.cubicTo(150, 46, 160, 26, 184, 32);  // the opening hook
    z.cubicTo(206, 38, 232, 38, 252, 26);  // top stroke
    z.cubicTo(224, 64, 190, 106, 160, 140);  // diagonal
    z.cubicTo(192, 128, 226, 150, 256, 134);  // bottom stroke
    z.cubicTo(268, 128, 266, 114, 255, 118);  // closing curl
    return z;
}

QPainterPath emblemP()
{
    QPainterPath p;
    p.moveTo(202, 160);
    p.cubicTo(201, 130, 200, 90, 200, 52);  // stem, from the foot up
    p.cubicTo(236, 40, 268, 56, 258, 82);  // top of the bowl
    p.cubicTo(250, 108, 222, 120, 201, 116);  // bowl back to the stem
    return p;
}

QPen emblemOutlinePen()
{
    return QPen(outlineColour, emblemStrokeWidth + 2 * outlineWidth, Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin);
}

QPen emblemColourPen(const QColor &colour)
{
    return QPen(colour, emblemStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void strokeEmblemLetter(QPainter &painter, const QPainterPath &letter, const QColor &colour)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(emblemOutlinePen());
    painter.drawPath(letter);
    painter.setPen(emblemColourPen(colour));
    painter.drawPath(letter);
}

// Draws the letter again around one crossing, over whatever lies there. The
// colour reaches a little further than the outline, so the soft edge of the
// clip falls on the letter's own colour and leaves no seam.
void strokeEmblemLetterOver(QPainter &painter, const QPainterPath &letter, const QColor &colour,
                            const QPointF &crossing)
{
    const qreal reach = emblemStrokeWidth * 1.7;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QPainterPath inner;
    inner.addEllipse(crossing, reach, reach);
    painter.setClipPath(inner);
    painter.setPen(emblemOutlinePen());
    painter.drawPath(letter);
    QPainterPath outer;
    outer.addEllipse(crossing, reach + 3, reach + 3);
    painter.setClipPath(outer);
    painter.setPen(emblemColourPen(colour));
    painter.drawPath(letter);
    painter.restore();
}

// Points where the two letters cross, in order along the second letter.
QList<QPointF> crossings(const QPainterPath &first, const QPainterPath &second)
{
    struct Crossing
    {
        qreal along;
        QPointF point;
    };
    QList<Crossing> found;
    const QPolygonF a = first.toSubpathPolygons().value(0);
    const QPolygonF b = second.toSubpathPolygons().value(0);
    qreal travelled = 0;
    for (int j = 0; j + 1 < b.size(); ++j) {
        const QLineF segmentB(b[j], b[j + 1]);
        for (int i = 0; i + 1 < a.size(); ++i) {
            QPointF point;
            if (QLineF(a[i], a[i + 1]).intersects(segmentB, &point) == QLineF::BoundedIntersection)
                found.append({travelled + QLineF(b[j], point).length(), point});
        }
        travelled += segmentB.length();
    }
    std::sort(found.begin(), found.end(),
              [](const Crossing &x, const Crossing &y) { return x.along < y.along; });

    QList<QPointF> points;
    for (const Crossing &crossing : found) {
        // One crossing can be found twice where it falls on a joint.
        if (!points.isEmpty() && QLineF(points.last(), crossing.point).length() < 2)
            continue;
        points.append(crossing.point);
    }
    return points;
}

// The P is drawn over the Z, then the Z is drawn again over every other
// crossing, so the letters pass over and under each other in turn.
void paintEmblem(QPainter &painter)
{
    const QPainterPath z = emblemZ();
    const QPainterPath p = emblemP();
    strokeEmblemLetter(painter, z, emblemRed);
    strokeEmblemLetter(painter, p, emblemBlue);

    const QList<QPointF> points = crossings(z, p);
    for (int i = 1; i < points.size(); i += 2)
        strokeEmblemLetterOver(painter, z, emblemRed, points[i]);
}

// The reflection of a window on the glass, at its upper right.
void paintSphereHighlight(QPainter &painter)
{
    const qreal radius = sphereRadius - 11;
    const QRectF arc(sphereCentre.x() - radius, sphereCentre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath stroke;
    stroke.arcMoveTo(arc, 10);
    stroke.arcTo(arc, 10, 36);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255), 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(stroke);
}

// The ribbon's top edge: level with ribbonTop at both ends, sagging in the
// middle to follow the bottom of the sphere.
qreal ribbonTopEdge(qreal x)
{
    const qreal middle = (ribbonLeft + ribbonRight) / 2;
    const qreal fromMiddle = (x - middle) / ((ribbonRight - ribbonLeft) / 2);
    return ribbonTop + ribbonSag * (1 - fromMiddle * fromMiddle);
}

qreal ribbonSlope(qreal x)
{
    const qreal middle = (ribbonLeft + ribbonRight) / 2;
    const qreal halfLength = (ribbonRight - ribbonLeft) / 2;
    return -2 * ribbonSag * (x - middle) / (halfLength * halfLength);
}

// The ends of the ribbon fold back behind it into notched tails.
void paintRibbonTail(QPainter &painter, qreal end, qreal outward)
{
    const qreal top = ribbonTopEdge(end) + 5;
    const QPolygonF tail {
        {end - 6 * outward, top},       {end + 10 * outward, top + 2}, {end + 5 * outward, top + 9},
        {end + 11 * outward, top + 16}, {end - 6 * outward, top + 15},
    };
    painter.setPen(outlinePen());
    painter.setBrush(ribbonFoldYellow);
    painter.drawPolygon(tail);
}

void paintRibbon(QPainter &painter)
{
    paintRibbonTail(painter, ribbonLeft, -1);
    paintRibbonTail(painter, ribbonRight, 1);

    QPolygonF band;
    for (qreal x = ribbonLeft; x <= ribbonRight; x += 1)
        band << QPointF(x, ribbonTopEdge(x));
    for (qreal x = ribbonRight; x >= ribbonLeft; x -= 1)
        band << QPointF(x, ribbonTopEdge(x) + ribbonThickness);
    painter.setPen(outlinePen());
    painter.setBrush(ribbonYellow);
    painter.drawPolygon(band);
}

// The name in spaced capitals, each letter upright on the ribbon's curve.
void paintRibbonName(QPainter &painter)
{
    constexpr std::string_view name = "ZORVI";
    constexpr qreal spacing = 22;
    const qreal middle = (ribbonLeft + ribbonRight) / 2;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const strokefont::Glyph glyph = strokefont::capital(name[i]);
        const qreal x = middle + (qreal(i) - qreal(name.size() - 1) / 2) * spacing;
        painter.save();
        painter.translate(x, ribbonTopEdge(x) + ribbonThickness / 2);
        painter.rotate(qRadiansToDegrees(std::atan(ribbonSlope(x))));
        painter.translate(-glyph.width / 2, -glyph.height / 2);
        paintGlyph(painter, glyph, 1.7, 1.7);
        painter.restore();
    }
}

// A soft white light in the top-right corner of the picture.
void paintCornerGlow(QPainter &painter)
{
    const QPointF corner(width - 1, 0);
    QRadialGradient glow(corner, 64);
    glow.setColorAt(0.0, QColor(255, 255, 255, 255));
    glow.setColorAt(0.18, QColor(255, 255, 255, 235));
    glow.setColorAt(0.5, QColor(255, 255, 255, 90));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(corner, 64, 64);
}

// A faint ring of light, as a lens throws off a bright source.
void paintHalo(QPainter &painter, const QPointF &centre, qreal radius)
{
    QRadialGradient ring(centre, radius);
    ring.setColorAt(0.0, QColor(255, 255, 255, 8));
    ring.setColorAt(0.7, QColor(255, 255, 255, 14));
    ring.setColorAt(0.84, QColor(255, 255, 255, 130));
    ring.setColorAt(0.92, QColor(255, 255, 255, 80));
    ring.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring);
    painter.drawEllipse(centre, radius, radius);
}

void paintGlint(QPainter &painter, Glint glint)
{
    switch (glint) {
    case Glint::None: return;
    case Glint::Small:
        paintCornerGlow(painter);
        paintHalo(painter, QPointF(276, 38), 15);
        return;
    case Glint::Large:
        paintCornerGlow(painter);
        paintHalo(painter, QPointF(150, 88), 48);
        return;
    }
}

}  // namespace

QImage drawScene(Glint glint, int scale)
{
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);

    paintSky(painter);
    paintGround(painter);
    paintFlag(painter);
    paintFlagWord(painter);
    paintFlagpole(painter);
    paintSphere(painter);
    paintEmblem(painter);
    paintSphereHighlight(painter);
    paintRibbon(painter);
    paintRibbonName(painter);
    paintGlint(painter, glint);

    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace splash
