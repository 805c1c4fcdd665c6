#include "resources/pictures/pictures.h"
#include "startup/frmstart.h"
#include "tests/support/testwindow.h"
#include "ui/classic/fonts.h"
#include "ui/classic/twips.h"

#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

// The windows on a screen of twice the density (QT_SCALE_FACTOR=2 on an X
// server): the designed layout in device-independent pixels, and pictures
// shown pixel for pixel from their drawings at twice the size.
class HiDpiTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void splashShowsTheDoubleDrawing();
    void mainWindowKeepsItsLayout();
};

namespace {

// The window's inside in device pixels, as the X server shows it; saved
// with its frame for a look.
QImage screenshot(QWidget &window, const QString &name)
{
    const QRect frame = window.frameGeometry();
    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    window.screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(folder + u'/' + name);
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Where a control's top-left corner lies in the screenshot, in device pixels.
QPoint inShot(const QWidget &window, const QWidget *control, qreal ratio)
{
    return (QPointF(control->mapTo(&window, QPoint(0, 0))) * ratio).toPoint();
}

// The number of pixels of `picture` that differ from the screenshot at `at`,
// where the window shows it: the outer size the window keeps may cut off a
// picture's last pixels, and a control in front (`hidden`) covers some.
int differingPixels(const QImage &shot, QPoint at, const QImage &picture, QRect hidden = {})
{
    const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (shot.valid(at + QPoint(x, y)) && !hidden.contains(at + QPoint(x, y)))
                differing += shot.pixel(at + QPoint(x, y)) != expected.pixel(x, y);
    return differing;
}

}  // namespace

void HiDpiTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("2"));
    installFontSubstitutes();
}

// The splash frame painted at twice the size, not the design enlarged.
void HiDpiTest::splashShowsTheDoubleDrawing()
{
    FRMSTART splash([] {});
    splash.setAttribute(Qt::WA_DeleteOnClose, false);
    splash.TIMCLOSE->stop();  // keep the first frame
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QCOMPARE(splash.devicePixelRatio(), 2.0);
    QCOMPARE(splash.IMGS1->size(), QSize(320, 200));
    QTest::qWait(200);  // let the X server draw the window
    const QImage shot = screenshot(splash, QStringLiteral("hidpi-splash.png"));
    QVERIFY(shot.width() >= 620 && shot.height() >= 400);
    const QImage doubled = pictures::load(pictures::Kind::Bitmap, 103, 2);
    const QRect version(inShot(splash, splash.LBLVer, 2), splash.LBLVer->size() * 2);
    QCOMPARE(differingPixels(shot, inShot(splash, splash.IMGS1, 2), doubled, version), 0);
    // The design enlarged would show otherwise.
    const QImage enlarged = pictures::load(pictures::Kind::Bitmap, 103).scaled(640, 400);
    QVERIFY(differingPixels(shot, inShot(splash, splash.IMGS1, 2), enlarged, version) > 1000);
}

void HiDpiTest::mainWindowKeepsItsLayout()
{
    TestWindow t;
    FRMZORVI &f = *t.frm;
    t.setPlaylist(3);
    f.Form_Load(QString());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.devicePixelRatio(), 2.0);
    // The big size as designed, in device-independent pixels.
    const QSize outer(twips::toPixels(5412), twips::toPixels(3500));
    QTRY_COMPARE_WITH_TIMEOUT(f.frameGeometry().size(), outer, 10000);
    QCOMPARE(f.LBLFILE->geometry(), twips::rect(960, 72, 2052, 252));
    QTest::qWait(200);  // let the X server draw the resized window
    const QImage shot = screenshot(f, QStringLiteral("hidpi-main.png"));
    QCOMPARE(shot.size(), f.size() * 2);
    // The state picture in front, pixel for pixel from its double drawing.
    const QImage state = pictures::statePicture(pictures::State::PlNo, 2);
    QCOMPARE(differingPixels(shot, inShot(f, f.IMGPLNO, 2), state), 0);
    QCOMPARE(f.windowIcon().pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
}

QTEST_MAIN(HiDpiTest)
#include "tst_hidpi_x11.moc"
