#include "resources/pictures/pictures.h"
#include "startup/frmstart.h"
#include "tests/support/testwindow.h"
#include "ui/classic/fonts.h"
#include "ui/classic/twips.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

// The real main window on an X server: a screenshot of each window size,
// checked at a few pixels that prove the layout.
class TestWindowX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sizes_data();
    void sizes();
    void splashPictureWhole();
};

namespace {

QImage screenshot(QWidget &window)
{
    const QRect frame = window.frameGeometry();
    return window.screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Where a point of a control lies in the screenshot.
QPoint inShot(const QWidget &window, const QWidget *control, QPoint local)
{
    return control->mapTo(&window, local)
        + (window.geometry().topLeft() - window.frameGeometry().topLeft());
}

// Yellow text, allowing for the smoothing of the glyphs' edges.
bool anyYellowIn(const QImage &shot, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.valid(x, y) ? shot.pixelColor(x, y) : QColor();
            if (c.red() > 220 && c.green() > 220 && c.blue() < 60)
                return true;
        }
    return false;
}

}  // namespace

void TestWindowX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
    installFontSubstitutes();
}

void TestWindowX11::sizes_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("keypadShown");
    QTest::addColumn<bool>("displayShown");
    QTest::addColumn<QSize>("outerTwips");
    QTest::newRow("big") << "MNUBIG" << true << true << QSize(5412, 3500);
    QTest::newRow("normal") << "MNUNOMAL" << false << true << QSize(3264, 3500);
    QTest::newRow("small") << "MNUSMALL" << false << false << QSize(3264, 1296);
}

void TestWindowX11::sizes()
{
    QFETCH(QString, entry);
    QFETCH(bool, keypadShown);
    QFETCH(bool, displayShown);
    QFETCH(QSize, outerTwips);
    TestWindow t;
    FRMZORVI &f = *t.frm;
    t.setPlaylist(3);
    f.state.setCurrentNumber("8");
    f.action(entry)->trigger();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The window manager frames the window; the client part then shrinks so
    // that the outer size stays as designed.
    const QSize outer(twips::toPixels(outerTwips.width()), twips::toPixels(outerTwips.height()));
    QTRY_COMPARE_WITH_TIMEOUT(f.frameGeometry().size(), outer, 10000);
    QVERIFY(f.frameGeometry().height() > f.geometry().height());
    QTest::qWait(200);  // let the X server draw the resized window
    const QImage shot = screenshot(f);
    const QString folder = QDir::currentPath() + "/screenshots";
    QDir().mkpath(folder);
    QVERIFY(shot.save(folder + "/layout-" + QTest::currentDataTag() + ".png"));

    const QRect client(inShot(f, f.centralWidget(), {0, 0}), f.centralWidget()->size());
    const auto shows = [&](const QWidget *control, QPoint local) {
        return client.contains(inShot(f, control, local));
    };
    // The file panel always shows, with its black, bordered labels.
    QCOMPARE(shot.pixel(inShot(f, f.LBLFILE, {10, 8})), qRgb(0, 0, 0));
    QCOMPARE(shows(f.SPEBACK, {5, 5}), displayShown);
    QCOMPARE(shows(f.SPNSWI, {5, 5}), keypadShown);
    if (displayShown) {
        QCOMPARE(shot.pixel(inShot(f, f.SPEBACK, {5, 5})), qRgb(0, 0, 0));
        QVERIFY2(anyYellowIn(shot, QRect(inShot(f, f.LBLNUM, {0, 0}), f.LBLNUM->size())),
                 "the current number is drawn in yellow");
    }
    if (keypadShown) {
        const QPoint listInside = inShot(f, f.LSTFILE->viewport(), {60, 60});
        QCOMPARE(shot.pixel(listInside), qRgb(128, 128, 128));
        QVERIFY2(anyYellowIn(shot, QRect(inShot(f, f.LSTFILE->viewport(), {0, 0}), QSize(80, 16))),
                 "the playlist's names are drawn in yellow");
    }
}

// Whatever the window manager's frame, the splash's client area is the
// picture, pixel for pixel, with only the version label in front of it.
void TestWindowX11::splashPictureWhole()
{
    auto *splash = new FRMSTART([] {});
    splash->TIMCLOSE->stop();  // stays on its first frame
    splash->show();
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    QTRY_VERIFY_WITH_TIMEOUT(splash->frameGeometry().height() > splash->geometry().height(), 10000);
    const QImage frame
        = pictures::load(pictures::Kind::Bitmap, 103).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(splash->size(), frame.size());
    QTest::qWait(200);  // let the X server draw it
    const QRect client = splash->geometry();
    const QImage shot = splash->screen()
                            ->grabWindow(0, client.x(), client.y(), client.width(), client.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), frame.size());
    const QRect label = splash->LBLVer->geometry();
    int differing = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (!label.contains(x, y) && shot.pixel(x, y) != frame.pixel(x, y))
                ++differing;
    QCOMPARE(differing, 0);
    splash->close();
}

QTEST_MAIN(TestWindowX11)
#include "tst_window_x11.moc"
