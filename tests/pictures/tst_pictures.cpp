/*
 * Checks the program's built-in pictures pixel by pixel against the design written out here as
 * coordinates and colours. Tests ask the pictures functions for an image, check the palette, depth
 * or format on the image as delivered, and read pixels mostly from a copy converted to a 32-bit
 * format, so that one set of colour constants fits them all. Icons and state pictures must match
 * exactly; the splash frames are dithered, so they are judged by block means or with a tolerance.
 * Table-driven tests take their rows from the slot of the same name ending in _data, and some of
 * those borrow the table of another test. The tests share no state and depend on no order.
 */
#include "resources/pictures/pictures.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSet>
#include <QTest>

#include <cstdlib>

namespace {

// A QRgb holds alpha in its top byte, so comparing a pixel with one of these constants also
// demands that it is opaque.
constexpr QRgb black = 0xff000000;
constexpr QRgb white = 0xffffffff;
constexpr QRgb iconFace = 0xffc0c0c0;
constexpr QRgb iconShadow = 0xff808080;
constexpr QRgb brightGreen = 0xff00ff00;
// These greys are one step darker than the icon ones: 0xbf is 191 where iconFace has 192. The
// comparisons are exact, so the two pairs cannot stand in for each other.
constexpr QRgb stateFace = 0xffbfbfbf;
constexpr QRgb stateShadow = 0xff7f7f7f;

// Opaque entries only, so transparent pixels must be skipped before a lookup. The icon greys and
// the bright green are among them, the two state greys are not.
const QList<QRgb> standardColours {
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
    0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff,
};

// The icons under test: the five numbered ones and both program icon images.
QImage iconImage(const QString &name)
{
    if (name == QLatin1String("program-32"))
        return pictures::programIconImage(32);
    if (name == QLatin1String("program-16"))
        return pictures::programIconImage(16);
    // Text that is not a number turns into 0, for which the last test expects a null image, so a
    // mistyped name does not quietly give some other icon.
    return pictures::load(pictures::Kind::Icon, name.toInt());
}

// Gives the failure messages decimal channels with alpha, so that iconFace reads
// (192,192,192,a255).
QString rgbText(QRgb colour)
{
    return QStringLiteral("(%1,%2,%3,a%4)")
        .arg(qRed(colour))
        .arg(qGreen(colour))
        .arg(qBlue(colour))
        .arg(qAlpha(colour));
}

// The mean colour of a block of pixels, to look through dithering.
struct MeanColour
{
    // These hold the channel sums while the pixels are being read, and the means once meanColour
    // has divided them.
    double red = 0;
    double green = 0;
    double blue = 0;
};

// The block must lie inside the image and must not be empty, as the sums are divided by its number
// of pixels. QRect's bottom() and right() are the last row and column inside the block, hence the
// <= in both loops.
MeanColour meanColour(const QImage &image, const QRect &block)
{
    MeanColour mean;
    for (int y = block.top(); y <= block.bottom(); ++y) {
        for (int x = block.left(); x <= block.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            mean.red += qRed(pixel);
            mean.green += qGreen(pixel);
            mean.blue += qBlue(pixel);
        }
    }
    const double count = double(block.width()) * block.height();
    mean.red /= count;
    mean.green /= count;
    mean.blue /= count;
    return mean;
}

}  // namespace

// Qt Test runs each private slot as a test, and before it the slot with the same name plus _data,
// if there is one, to fill its table. The names of a pair must therefore stay in step.
class PicturesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iconsAreSixteenColourButtons_data();
    void iconsAreSixteenColourButtons();
    void onlyTheIconCornersAreTransparent_data();
    void onlyTheIconCornersAreTransparent();
    void largeIconsHaveTheRaisedFrame_data();
    void largeIconsHaveTheRaisedFrame();

    void pauseIconHasTwoCarvedBars();
    void playIconIsASolidTriangle();
    void programIconMatchesThePlayIcon();
    void programIconHoldsBothSizes();
    void greenPlayIconIsLitGreen();
    void stopIconHasAPressedSquare();
    void hollowPlayIconIsOnlyAnOutline();
    void smallProgramIconShowsADownTriangle();

    void statePicturesAreTrueColour_data();
    void statePicturesAreTrueColour();
    void statePicturesHaveNoRightOutline_data();
    void statePicturesHaveNoRightOutline();
    void statePicturesFillTheTriangle_data();
    void statePicturesFillTheTriangle();

    void splashFramesAreEightBitWithOwnPalette_data();
    void splashFramesAreEightBitWithOwnPalette();
    void splashSkyShadesFromBlueToMagenta_data();
    void splashSkyShadesFromBlueToMagenta();
    void onlyGlintFramesLightTheCorner_data();
    void onlyGlintFramesLightTheCorner();
    void splashSceneShowsItsShapes_data();
    void splashSceneShowsItsShapes();

    void doubledPixelArtKeepsThePixelRules_data();
    void doubledPixelArtKeepsThePixelRules();
    void windowIconsOfferEverySize();
    void pixmapsFitTheDevicePixelRatio_data();
    void pixmapsFitTheDevicePixelRatio();

    void bitmapAndIconNumbersAreSeparate();
    void unknownNumbersGiveNullImages_data();
    void unknownNumbersGiveNullImages();
};

void PicturesTest::iconsAreSixteenColourButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    // Icons run from 101 to 105. A new number belongs here, in the frame and doubling tables, and
    // in the table of unknown numbers, which expects 106 to give nothing.
    for (int number = 101; number <= 105; ++number)
        QTest::addRow("icon %d", number) << QString::number(number) << 32;
    QTest::newRow("program icon 32") << QStringLiteral("program-32") << 32;
    QTest::newRow("program icon 16") << QStringLiteral("program-16") << 16;
}

void PicturesTest::iconsAreSixteenColourButtons()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    // Left unconverted, since a conversion to 32 bits would lose the palette whose format and size
    // are checked next.
    const QImage image = iconImage(name);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(size, size));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    // Sixteen colours and at most one more entry for transparency.
    QVERIFY2(image.colorCount() <= 17, qPrintable(QString::number(image.colorCount())));

    QSet<QRgb> opaqueColours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A transparent pixel is not held to the sixteen colours. Whatever passes this line
            // must be fully opaque: half-transparent pixels are not allowed.
            if (qAlpha(pixel) == 0)
                continue;
            QVERIFY2(qAlpha(pixel) == 255, qPrintable(rgbText(pixel)));
            QVERIFY2(standardColours.contains(pixel),
                     qPrintable(QStringLiteral("(%1,%2) is %3").arg(x).arg(y).arg(rgbText(pixel))));
            opaqueColours.insert(pixel);
        }
    }
    QVERIFY(opaqueColours.size() <= 16);
}

void PicturesTest::onlyTheIconCornersAreTransparent_data()
{
    // Borrows the whole table, so this test has to fetch the same two columns, name and size.
    iconsAreSixteenColourButtons_data();
}

void PicturesTest::onlyTheIconCornersAreTransparent()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    const QImage image = iconImage(name).convertToFormat(QImage::Format_ARGB32);
    // Also keeps the loops below inside the image, as they run to the size from the table and not
    // to that of the image.
    QCOMPARE(image.size(), QSize(size, size));
    const int last = size - 1;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // True for four pixels: at size 32, where last is 31, these are (0,0), (31,0), (0,31)
            // and (31,31). The others must be fully opaque.
            const bool corner = (x == 0 || x == last) && (y == 0 || y == last);
            const int alpha = qAlpha(image.pixel(x, y));
            QVERIFY2(corner ? alpha == 0 : alpha == 255,
                     qPrintable(QStringLiteral("(%1,%2) alpha %3").arg(x).arg(y).arg(alpha)));
        }
    }
}

void PicturesTest::largeIconsHaveTheRaisedFrame_data()
{
    // The 16-pixel program icon is left out because the coordinates in this test are those of a
    // 32-pixel picture; its thinner frame is checked in smallProgramIconShowsADownTriangle.
    QTest::addColumn<QString>("name");
    for (int number = 101; number <= 105; ++number)
        QTest::addRow("icon %d", number) << QString::number(number);
    QTest::newRow("program icon 32") << QStringLiteral("program-32");
}

void PicturesTest::largeIconsHaveTheRaisedFrame()
{
    QFETCH(QString, name);
    const QImage image = iconImage(name).convertToFormat(QImage::Format_ARGB32);
    // Runs from 1 to 30 because 0 and 31 are the transparent corners.
    for (int i = 1; i <= 30; ++i) {
        QCOMPARE(image.pixel(i, 0), black);
        QCOMPARE(image.pixel(i, 31), black);
        QCOMPARE(image.pixel(0, i), black);
        QCOMPARE(image.pixel(31, i), black);
    }
    // Two-pixel highlight on the top and left, two-pixel shadow on the
    // bottom and right, face just inside.
    for (const int depth : {1, 2}) {
        // Depth counts inward from the outline: 1 and 2 give rows 1 and 2 at the top but 30 and 29
        // at the bottom, and the same for the columns.
        QCOMPARE(image.pixel(16, depth), white);
        QCOMPARE(image.pixel(depth, 16), white);
        QCOMPARE(image.pixel(16, 31 - depth), iconShadow);
        QCOMPARE(image.pixel(31 - depth, 16), iconShadow);
    }
    // The first pixels inside the bevel on the diagonal: 3 from the top left and 31 - 3 = 28 from
    // the bottom right.
    QCOMPARE(image.pixel(3, 3), iconFace);
    QCOMPARE(image.pixel(28, 28), iconFace);
}

void PicturesTest::pauseIconHasTwoCarvedBars()
{
    const QImage image
        = pictures::load(pictures::Kind::Icon, 101).convertToFormat(QImage::Format_ARGB32);
    // Each bar is two columns wide and 17 rows high, and the second is the first moved right by
    // ten. Its light lies on the left and top and its shadow on the right and bottom, as on the
    // button's own frame.
    for (int y = 8; y <= 24; ++y) {
        for (const int x : {10, 11, 20, 21})
            QCOMPARE(image.pixel(x, y), black);
        QCOMPARE(image.pixel(9, y), white);
        QCOMPARE(image.pixel(19, y), white);
        QCOMPARE(image.pixel(12, y), iconShadow);
        QCOMPARE(image.pixel(22, y), iconShadow);
    }
    // Nothing above or below the bars but their bevel, and face between them.
    for (const int x : {10, 11, 20, 21}) {
        QCOMPARE(image.pixel(x, 7), white);
        QCOMPARE(image.pixel(x, 25), iconShadow);
        QCOMPARE(image.pixel(x, 6), iconFace);
        QCOMPARE(image.pixel(x, 26), iconFace);
    }
    // The gap left between the shadow of the first bar at column 12 and the light of the second at
    // column 19.
    for (int x = 13; x <= 18; ++x)
        QCOMPARE(image.pixel(x, 16), iconFace);
}

void PicturesTest::playIconIsASolidTriangle()
{
    const QImage image
        = pictures::load(pictures::Kind::Icon, 102).convertToFormat(QImage::Format_ARGB32);
    // The tip is a single pixel on the axis, row 16, with face to its right, above and below.
    QCOMPARE(image.pixel(27, 16), black);
    QCOMPARE(image.pixel(28, 16), iconFace);
    QCOMPARE(image.pixel(27, 15), iconFace);
    QCOMPARE(image.pixel(27, 17), iconFace);
    // The base is 19 rows high and centred on the axis: 16 - 9 = 7 and 16 + 9 = 25. The mirror
    // check below therefore needs offsets up to 9.
    for (int y = 7; y <= 25; ++y)
        QCOMPARE(image.pixel(6, y), black);
    QCOMPARE(image.pixel(5, 16), iconFace);
    QCOMPARE(image.pixel(6, 6), iconFace);
    QCOMPARE(image.pixel(6, 26), iconFace);
    // Solid along its axis, and symmetric about it.
    for (int x = 6; x <= 27; ++x)
        QCOMPARE(image.pixel(x, 16), black);
    for (int x = 6; x <= 27; ++x)
        for (int offset = 1; offset <= 9; ++offset)
            QCOMPARE(image.pixel(x, 16 - offset), image.pixel(x, 16 + offset));
    // The slanting edges run straight from the base corners to the tip.
    QCOMPARE(image.pixel(16, 12), black);
    // The edge from (6,7) to (27,16) passes column 16 at y = 7 + 9 * 10 / 21, about 11.3. Row 12
    // is thus inside and row 10 outside; row 11, on the edge itself, is not checked here.
    QCOMPARE(image.pixel(16, 10), iconFace);
}

void PicturesTest::programIconMatchesThePlayIcon()
{
    const QImage programIcon
        = pictures::programIconImage(32).convertToFormat(QImage::Format_ARGB32);
    const QImage playIcon
        = pictures::load(pictures::Kind::Icon, 102).convertToFormat(QImage::Format_ARGB32);
    // Two null images compare equal, so without this check the test would pass if neither icon
    // could be loaded.
    QVERIFY(!programIcon.isNull());
    QCOMPARE(programIcon, playIcon);
}

void PicturesTest::programIconHoldsBothSizes()
{
    const QIcon icon = pictures::programIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(64, 64)));
    // Asking for 16 pixels must give the image drawn at that size, with its own triangle, and not
    // the 32-pixel one scaled down.
    QCOMPARE(icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32),
             pictures::programIconImage(16).convertToFormat(QImage::Format_ARGB32));
    // A size that was not drawn gives a null image here and not a scaled one.
    QVERIFY(pictures::programIconImage(24).isNull());
}

void PicturesTest::greenPlayIconIsLitGreen()
{
    const QImage image
        = pictures::load(pictures::Kind::Icon, 103).convertToFormat(QImage::Format_ARGB32);
    // The fill begins right beside the white base in column 6, on the axis of the triangle.
    for (int x = 7; x <= 24; ++x)
        QCOMPARE(image.pixel(x, 16), brightGreen);
    // Column 12 runs from y 10 to y 22, its ends on the slanting edges.
    QCOMPARE(image.pixel(12, 11), brightGreen);
    QCOMPARE(image.pixel(12, 21), brightGreen);
    // The outline follows the same line as that of icon 102: at column 12 it is at y = 7 + 9 * 6 /
    // 21, about 9.6, so row 10, and the lower edge mirrors it about row 16 at 22. The fill lies
    // between the two, from 11 to 21.
    QCOMPARE(image.pixel(12, 10), iconShadow);
    QCOMPARE(image.pixel(12, 22), white);
    for (int y = 7; y <= 25; ++y)
        QCOMPARE(image.pixel(6, y), white);
    // Shadow on the upper slanting edge, light on the lower one; column 16
    // runs from y 11 to y 21.
    QCOMPARE(image.pixel(16, 11), iconShadow);
    QCOMPARE(image.pixel(16, 21), white);
    QCOMPARE(image.pixel(16, 10), iconFace);
    QCOMPARE(image.pixel(16, 22), iconFace);
    QCOMPARE(image.pixel(28, 16), iconFace);
}

void PicturesTest::stopIconHasAPressedSquare()
{
    const QImage image
        = pictures::load(pictures::Kind::Icon, 104).convertToFormat(QImage::Format_ARGB32);
    // The square is 18 columns wide and 17 rows high, so it is not quite square, and the width and
    // height cannot be swapped.
    for (int y = 8; y <= 24; ++y)
        for (int x = 7; x <= 24; ++x)
            QCOMPARE(image.pixel(x, y), black);
    for (int y = 8; y <= 24; ++y) {
        // The bevel is the reverse of that on the pause bars: shadow on the left and top, light on
        // the right and bottom, which makes the square look sunk into the button.
        QCOMPARE(image.pixel(6, y), iconShadow);
        QCOMPARE(image.pixel(25, y), white);
    }
    for (int x = 7; x <= 24; ++x) {
        QCOMPARE(image.pixel(x, 7), iconShadow);
        QCOMPARE(image.pixel(x, 25), white);
    }
    QCOMPARE(image.pixel(5, 16), iconFace);
    QCOMPARE(image.pixel(26, 16), iconFace);
}

void PicturesTest::hollowPlayIconIsOnlyAnOutline()
{
    const QImage hollow
        = pictures::load(pictures::Kind::Icon, 105).convertToFormat(QImage::Format_ARGB32);
    // Icon 103 serves as the pattern, so any change to its frame or edges has to be made in icon
    // 105 too. Its own shape is checked in greenPlayIconIsLitGreen.
    const QImage green
        = pictures::load(pictures::Kind::Icon, 103).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The same edges as the green triangle, face grey where it is green.
            const QRgb expected = green.pixel(x, y) == brightGreen ? iconFace : green.pixel(x, y);
            QCOMPARE(hollow.pixel(x, y), expected);
        }
    }
    // A fixed point inside the triangle, checked without reference to icon 103, so that the two
    // cannot agree on a wrong fill there.
    QCOMPARE(hollow.pixel(15, 16), iconFace);
}

void PicturesTest::smallProgramIconShowsADownTriangle()
{
    const QImage image = pictures::programIconImage(16).convertToFormat(QImage::Format_ARGB32);
    // One-pixel frame.
    QCOMPARE(image.pixel(8, 0), black);
    // The bevel is one pixel deep here against two on the large icons, so shadow lies at 15 - 1 =
    // 14 and the face already begins at (2,2).
    QCOMPARE(image.pixel(8, 1), white);
    QCOMPARE(image.pixel(1, 8), white);
    QCOMPARE(image.pixel(8, 14), iconShadow);
    QCOMPARE(image.pixel(14, 8), iconShadow);
    QCOMPARE(image.pixel(2, 2), iconFace);
    // Black top edge, ten pixels wide.
    for (int x = 3; x <= 12; ++x)
        QCOMPARE(image.pixel(x, 4), black);
    QCOMPARE(image.pixel(2, 4), iconFace);
    QCOMPARE(image.pixel(13, 4), iconFace);
    // Black left side, white right side, face inside, tip at y 12.
    QCOMPARE(image.pixel(5, 8), black);
    // Columns 5 and 10 mirror each other about 7.5, the middle of the top edge from 3 to 12.
    QCOMPARE(image.pixel(10, 8), white);
    QCOMPARE(image.pixel(7, 8), iconFace);
    QCOMPARE(image.pixel(8, 6), iconFace);
    // As the top edge has an even width, the axis falls between columns 7 and 8 and the tip is two
    // pixels wide, one from each side: black on the left, white on the right.
    QCOMPARE(image.pixel(7, 12), black);
    QCOMPARE(image.pixel(8, 12), white);
    QCOMPARE(image.pixel(7, 13), iconFace);
    QCOMPARE(image.pixel(8, 13), iconFace);
}

void PicturesTest::statePicturesAreTrueColour_data()
{
    QTest::addColumn<pictures::State>("state");
    QTest::newRow("PlNo") << pictures::State::PlNo;
    QTest::newRow("PlIng") << pictures::State::PlIng;
    QTest::newRow("PlRe") << pictures::State::PlRe;
}

void PicturesTest::statePicturesAreTrueColour()
{
    QFETCH(pictures::State, state);
    const QImage image = pictures::statePicture(state);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(33, 21));
    // The depth is checked and not the exact format, which leaves the byte order of the channels
    // open. Some 24-bit formats of QImage do carry alpha, so that needs a check of its own.
    QCOMPARE(image.depth(), 24);
    QVERIFY(!image.hasAlphaChannel());
}

void PicturesTest::statePicturesHaveNoRightOutline_data()
{
    statePicturesAreTrueColour_data();
}

void PicturesTest::statePicturesHaveNoRightOutline()
{
    QFETCH(pictures::State, state);
    const QImage image = pictures::statePicture(state).convertToFormat(QImage::Format_RGB32);
    // The two left corners are face grey and not black, so the left outline covers rows 1 to 19 of
    // the 21 and the top and bottom ones start at column 1.
    QCOMPARE(image.pixel(0, 0), stateFace);
    QCOMPARE(image.pixel(0, 20), stateFace);
    for (int y = 1; y <= 19; ++y)
        QCOMPARE(image.pixel(0, y), black);
    for (int x = 1; x <= 31; ++x) {
        QCOMPARE(image.pixel(x, 0), black);
        QCOMPARE(image.pixel(x, 20), black);
    }
    // Covers all 21 rows, the corners included, since the top and bottom outlines must stop at
    // column 31.
    for (int y = 0; y <= 20; ++y)
        QVERIFY2(image.pixel(32, y) != black,
                 qPrintable(QStringLiteral("right column, y %1").arg(y)));
    // The shadow reaches the last column instead.
    QCOMPARE(image.pixel(32, 10), stateShadow);
    // With no outline on the right, the two shadow columns are the last two of the picture, 31 and
    // 32.
    QCOMPARE(image.pixel(31, 10), stateShadow);
    QCOMPARE(image.pixel(16, 1), white);
    QCOMPARE(image.pixel(3, 17), stateFace);
}

void PicturesTest::statePicturesFillTheTriangle_data()
{
    QTest::addColumn<pictures::State>("state");
    QTest::addColumn<QRgb>("fill");
    QTest::addColumn<QRgb>("base");
    // The fill here equals the face, so only the outline of the triangle shows. In the last row
    // fill and base are both black and the triangle has no separate left edge.
    QTest::newRow("PlNo") << pictures::State::PlNo << stateFace << stateShadow;
    QTest::newRow("PlIng") << pictures::State::PlIng << brightGreen << stateShadow;
    QTest::newRow("PlRe") << pictures::State::PlRe << black << black;
}

void PicturesTest::statePicturesFillTheTriangle()
{
    QFETCH(pictures::State, state);
    QFETCH(QRgb, fill);
    QFETCH(QRgb, base);
    const QImage image = pictures::statePicture(state).convertToFormat(QImage::Format_RGB32);
    // The axis is row 9, midway between the base's ends at 4 and 14.
    for (int x = 10; x <= 19; ++x)
        QCOMPARE(image.pixel(x, 9), fill);
    for (int y = 4; y <= 14; ++y)
        QCOMPARE(image.pixel(9, y), base);
    // The lower edge is always lit (column 15 runs from y 7 to y 11);
    // outside the triangle is face grey.
    QCOMPARE(image.pixel(15, 11), white);
    QCOMPARE(image.pixel(15, 12), stateFace);
    // The tip is lit like the lower edge. The edge from (9,4) to (21,9) passes column 15 at y 6.5,
    // drawn at row 7, and its mirror about row 9 is row 11, the lit pixel checked above.
    QCOMPARE(image.pixel(21, 9), white);
    QCOMPARE(image.pixel(22, 9), stateFace);
    QCOMPARE(image.pixel(8, 9), stateFace);
}

// Every frame, as designed and painted at twice the size.
void PicturesTest::splashFramesAreEightBitWithOwnPalette_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("scale");
    for (const int scale : {1, 2})
        for (int number = 101; number <= 103; ++number)
            QTest::addRow("bitmap %d at %dx", number, scale) << number << scale;
}

void PicturesTest::splashFramesAreEightBitWithOwnPalette()
{
    QFETCH(int, number);
    QFETCH(int, scale);
    // Checked as loaded, because converting it would drop the palette this test is about.
    const QImage image = pictures::load(pictures::Kind::Bitmap, number, scale);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(320, 200) * scale);
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(image.colorCount(), 256);
    // A palette made for the picture, not a fixed one: its entries differ.
    QSet<QRgb> entries;
    for (const QRgb entry : image.colorTable())
        entries.insert(entry);
    // The count of 256 includes repeated entries, while the set holds each colour once. With more
    // than 200 distinct colours, at most 55 entries can repeat another.
    QVERIFY2(entries.size() > 200, qPrintable(QString::number(entries.size())));
}

void PicturesTest::splashSkyShadesFromBlueToMagenta_data()
{
    splashFramesAreEightBitWithOwnPalette_data();
}

void PicturesTest::splashSkyShadesFromBlueToMagenta()
{
    QFETCH(int, number);
    QFETCH(int, scale);
    const QImage image = pictures::load(pictures::Kind::Bitmap, number, scale)
                             .convertToFormat(QImage::Format_RGB32);
    // Open sky: above the flag and left of the sphere at the top, left of the
    // ground patch at the bottom.
    struct Sample
    {
        QRect block;
        double red;
    };
    // Red rises in a straight line from 36 in row 0 to 180 in row 199, while green stays at 36 and
    // blue at 172. The mean of a linear ramp over a block is its value at the block's middle row:
    // rows 194 to 199 have their middle at 196.5, which gives about 178.2.
    const auto skyRed = [](double y) { return 36 + (180 - 36) * y / 199; };
    const Sample samples[] = {
        {QRect(50, 0, 40, 4), skyRed(1.5)},
        {QRect(0, 194, 12, 6), skyRed(196.5)},
        {QRect(0, 98, 12, 6), skyRed(100.5)},
    };
    for (const Sample &sample : samples) {
        // Blocks are given in design pixels. At scale 2 the one at (0,194), 12 by 6, becomes
        // (0,388), 24 by 12, and so covers the same part of the picture with the same expected
        // mean.
        const QRect block(sample.block.topLeft() * scale, sample.block.size() * scale);
        const MeanColour mean = meanColour(image, block);
        const QString where = QStringLiteral("block at (%1,%2): %3,%4,%5")
                                  .arg(sample.block.x())
                                  .arg(sample.block.y())
                                  .arg(mean.red)
                                  .arg(mean.green)
                                  .arg(mean.blue);
        // The margin of 6 takes up what dithering leaves in the mean, yet is far smaller than the
        // steps of about 70 in red between the three samples.
        QVERIFY2(std::abs(mean.red - sample.red) < 6, qPrintable(where));
        QVERIFY2(std::abs(mean.green - 36) < 6, qPrintable(where));
        QVERIFY2(std::abs(mean.blue - 172) < 6, qPrintable(where));
    }
}

void PicturesTest::onlyGlintFramesLightTheCorner_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("glint");
    for (const int scale : {1, 2}) {
        QTest::addRow("bitmap 101 at %dx", scale) << 101 << scale << true;
        QTest::addRow("bitmap 102 at %dx", scale) << 102 << scale << true;
        QTest::addRow("bitmap 103 at %dx", scale) << 103 << scale << false;
    }
}

void PicturesTest::onlyGlintFramesLightTheCorner()
{
    QFETCH(int, number);
    QFETCH(int, scale);
    QFETCH(bool, glint);
    const QImage image = pictures::load(pictures::Kind::Bitmap, number, scale)
                             .convertToFormat(QImage::Format_RGB32);
    // The top right corner, six design pixels each way: columns 314 to 319 at scale 1 and 628 to
    // 639 at scale 2.
    const MeanColour corner = meanColour(image, QRect(314 * scale, 0, 6 * scale, 6 * scale));
    if (glint) {
        QVERIFY2(
            corner.red > 235 && corner.green > 235 && corner.blue > 235,
            qPrintable(
                QStringLiteral("%1,%2,%3").arg(corner.red).arg(corner.green).arg(corner.blue)));
    } else {
        // Plain sky up there.
        QVERIFY2(corner.green < 60, qPrintable(QString::number(corner.green)));
    }
}

void PicturesTest::splashSceneShowsItsShapes_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("1x") << 1;
    QTest::newRow("2x") << 2;
}

void PicturesTest::splashSceneShowsItsShapes()
{
    QFETCH(int, scale);
    const QImage image
        = pictures::load(pictures::Kind::Bitmap, 103, scale).convertToFormat(QImage::Format_RGB32);
    // Single pixels are compared here, not means, so each channel may be off by 8 and the points
    // must lie well inside an evenly coloured area.
    const auto near = [](QRgb pixel, QRgb expected) {
        return std::abs(qRed(pixel) - qRed(expected)) <= 8
            && std::abs(qGreen(pixel) - qGreen(expected)) <= 8
            && std::abs(qBlue(pixel) - qBlue(expected)) <= 8;
    };
    // Takes design coordinates but reports those of the image: (12,29) is read at (12,29) at scale
    // 1 and at (25,59) at scale 2. A failed QVERIFY2 returns from this lambda only, so the points
    // after it are still checked.
    const auto check = [&](int designX, int designY, QRgb expected, const char *what) {
        // The middle of the design pixel at the picture's scale.
        const int x = designX * scale + scale / 2;
        const int y = designY * scale + scale / 2;
        QVERIFY2(near(image.pixel(x, y), expected),
                 qPrintable(QStringLiteral("%1 at (%2,%3) is %4")
                                .arg(QLatin1String(what))
                                .arg(x)
                                .arg(y)
                                .arg(rgbText(image.pixel(x, y)))));
    };
    check(12, 29, qRgb(252, 252, 4), "pole ball");
    check(30, 165, qRgb(156, 156, 156), "ground patch");
    check(140, 150, qRgb(212, 228, 252), "sphere");
    check(282, 108, qRgb(212, 228, 252), "sphere's right side");
    check(60, 85, qRgb(255, 255, 255), "flag below the word");
    check(206, 182, qRgb(252, 244, 176), "ribbon");
}

void PicturesTest::doubledPixelArtKeepsThePixelRules_data()
{
    // The images themselves are the test data, loaded while the table is filled. The icon column
    // marks the pictures that have a palette and transparent corners; the state pictures have
    // neither.
    QTest::addColumn<QImage>("design");
    QTest::addColumn<QImage>("doubled");
    QTest::addColumn<bool>("icon");
    for (int number = 101; number <= 105; ++number)
        QTest::addRow("icon %d", number) << pictures::load(pictures::Kind::Icon, number)
                                         << pictures::load(pictures::Kind::Icon, number, 2) << true;
    QTest::newRow("program icon") << pictures::programIconImage(32)
                                  << pictures::programIconImage(64) << true;
    const std::pair<const char *, pictures::State> states[] = {{"PlNo", pictures::State::PlNo},
                                                               {"PlIng", pictures::State::PlIng},
                                                               {"PlRe", pictures::State::PlRe}};
    for (const auto &[name, state] : states)
        QTest::newRow(name) << pictures::statePicture(state) << pictures::statePicture(state, 2)
                            << false;
}

// At twice the size every pixel rule holds with its sizes doubled: each
// pixel of the design is a 2 x 2 square of the same colour, the corners'
// transparency included, in the same kind of image.
void PicturesTest::doubledPixelArtKeepsThePixelRules()
{
    QFETCH(QImage, design);
    QFETCH(QImage, doubled);
    QFETCH(bool, icon);
    QVERIFY(!design.isNull());
    QVERIFY(!doubled.isNull());
    // Must hold before the pixel loop, which reads the small image at half of each large
    // coordinate and would otherwise leave it.
    QCOMPARE(doubled.size(), design.size() * 2);
    // Compared before the conversions below, which give both images the same format whatever they
    // had.
    QCOMPARE(doubled.format(), design.format());
    if (icon)
        QVERIFY(doubled.colorCount() <= 17);
    const QImage small = design.convertToFormat(QImage::Format_ARGB32);
    const QImage large = doubled.convertToFormat(QImage::Format_ARGB32);
    // Integer division maps each pair to one design pixel: columns 0 and 1 read column 0, columns
    // 62 and 63 read column 31.
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            QVERIFY2(
                large.pixel(x, y) == small.pixel(x / 2, y / 2),
                qPrintable(
                    QStringLiteral("(%1,%2) is %3").arg(x).arg(y).arg(rgbText(large.pixel(x, y)))));
    // The 2-pixel outline and the 2 x 2 transparent corners, spelt out.
    if (icon) {
        // The last pixel of the doubled corner. Beside it the outline is two pixels deep, and
        // (2,2) comes from the design's (1,1), where the white highlight starts.
        QCOMPARE(qAlpha(large.pixel(1, 1)), 0);
        QCOMPARE(large.pixel(2, 0), black);
        QCOMPARE(large.pixel(2, 1), black);
        QCOMPARE(large.pixel(2, 2), white);
    }
}

void PicturesTest::windowIconsOfferEverySize()
{
    const QList<QSize> sizes = pictures::icon(103).availableSizes();
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(sizes.contains(QSize(64, 64)));
    // Asks for 32 device-independent pixels at ratio 2, so 64 real ones. The result must be the
    // image drawn at that size, not the small one enlarged.
    QCOMPARE(pictures::icon(103)
                 .pixmap(QSize(32, 32), 2.0)
                 .toImage()
                 .convertToFormat(QImage::Format_ARGB32),
             pictures::load(pictures::Kind::Icon, 103, 2).convertToFormat(QImage::Format_ARGB32));
}

void PicturesTest::pixmapsFitTheDevicePixelRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("scale");
    QTest::newRow("1") << 1.0 << 1;
    // A ratio between the two drawn sizes takes the larger picture, so that it is scaled down and
    // not up.
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2") << 2.0 << 2;
}

// On a screen of twice the density the windows get the pictures drawn at
// twice the size, at their designed size in device-independent pixels.
void PicturesTest::pixmapsFitTheDevicePixelRatio()
{
    QFETCH(qreal, ratio);
    QFETCH(int, scale);
    const QPixmap splash = pictures::pixmap(pictures::Kind::Bitmap, 101, ratio);
    // The pixmap carries the scale it was drawn at, not the ratio asked for: at 1.5 it has 640 x
    // 400 pixels and ratio 2, which still measures 320 x 200 in device-independent pixels.
    QCOMPARE(splash.devicePixelRatio(), qreal(scale));
    QCOMPARE(splash.deviceIndependentSize(), QSizeF(320, 200));
    QCOMPARE(
        splash.toImage().convertToFormat(QImage::Format_RGB32),
        pictures::load(pictures::Kind::Bitmap, 101, scale).convertToFormat(QImage::Format_RGB32));
    const QPixmap state = pictures::statePixmap(pictures::State::PlIng, ratio);
    QCOMPARE(state.devicePixelRatio(), qreal(scale));
    QCOMPARE(state.deviceIndependentSize(), QSizeF(33, 21));
}

void PicturesTest::bitmapAndIconNumbersAreSeparate()
{
    // The number 101 exists in both kinds, and the sizes show which one was delivered.
    const QImage bitmap = pictures::load(pictures::Kind::Bitmap, 101);
    const QImage icon = pictures::load(pictures::Kind::Icon, 101);
    QVERIFY(!bitmap.isNull());
    QVERIFY(!icon.isNull());
    QCOMPARE(bitmap.size(), QSize(320, 200));
    QCOMPARE(icon.size(), QSize(32, 32));
}

void PicturesTest::unknownNumbersGiveNullImages_data()
{
    QTest::addColumn<pictures::Kind>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("scale");
    // The rows sit just outside the valid ranges, 101 to 105 for icons and 101 to 103 for bitmaps.
    // Number 105 is an icon but not a bitmap, so it also shows that the kind is respected. The
    // last two rows pair a valid number with a scale other than 1 or 2.
    QTest::newRow("icon 100") << pictures::Kind::Icon << 100 << 1;
    QTest::newRow("icon 106") << pictures::Kind::Icon << 106 << 1;
    QTest::newRow("icon 0") << pictures::Kind::Icon << 0 << 1;
    QTest::newRow("icon -101") << pictures::Kind::Icon << -101 << 1;
    QTest::newRow("bitmap 100") << pictures::Kind::Bitmap << 100 << 1;
    QTest::newRow("bitmap 104") << pictures::Kind::Bitmap << 104 << 1;
    QTest::newRow("bitmap 105") << pictures::Kind::Bitmap << 105 << 1;
    QTest::newRow("icon 101 at scale 3") << pictures::Kind::Icon << 101 << 3;
    QTest::newRow("bitmap 101 at scale 0") << pictures::Kind::Bitmap << 101 << 0;
}

void PicturesTest::unknownNumbersGiveNullImages()
{
    QFETCH(pictures::Kind, kind);
    QFETCH(int, number);
    QFETCH(int, scale);
    QVERIFY(pictures::load(kind, number, scale).isNull());
}

// The QIcon and QPixmap tests need a GUI application object, so the variant of this macro without
// a GUI would not do.
QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
