#include "media/gst/gstreamerdevice.h"
#include "media/mcicontrol.h"
#include "settings/settingsstore.h"
#include "startup/frmstart.h"
#include "tests/fixtures/testmedia.h"
#include "ui/classic/fonts.h"
#include "ui/filedialog/filecontrols.h"
#include "ui/filedialog/frmfile.h"
#include "ui/main/frmzorvi.h"
#include "ui/mmcontrol/mmcontrol.h"
#include "ui/prompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

// A user's session with the real windows on an X server: the real device,
// the real message boxes, real key and mouse events. The playlist it builds
// is saved as memory 1 and chosen for start-up; e2e_installed then starts
// the installed program on the same settings.
class TestE2ESession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void session();

private:
    QString m_config;
    QString m_media;
    QString m_shots;
};

namespace {

void saveScreenshot(QWidget &window, const QString &path)
{
    const QRect frame = window.frameGeometry();
    QVERIFY(window.screen()
                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                .save(path));
}

// A control as the screen shows it, enlarged so that each pixel is seen.
void saveCloseUp(QWidget &control, const QString &path, int scale)
{
    const QPoint at = control.mapToGlobal(QPoint(0, 0));
    const QPixmap shot
        = control.screen()->grabWindow(0, at.x(), at.y(), control.width(), control.height());
    QVERIFY(
        shot.scaled(shot.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(path));
}

// Answers the next modal box of the program once it is on screen.
void whenModalShows(std::function<void(QWidget *)> answer)
{
    auto *poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start();
}

// Opens a menu of the bar with its access key and walks it with the arrows.
void chooseFromMenu(QWidget &window, Qt::Key accessKey, const QList<Qt::Key> &walk)
{
    // The menu bar's access keys work in the active window only.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, accessKey, Qt::AltModifier);
    for (Qt::Key key : walk) {
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), key);
    }
}

}  // namespace

void TestE2ESession::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
    installFontSubstitutes();
    QApplication::setApplicationName(QStringLiteral("ZORVIPlayer"));
    const QString root = qEnvironmentVariable("ZORVI_E2E_FOLDER");
    QVERIFY2(!root.isEmpty(), "ZORVI_E2E_FOLDER names the folder shared with e2e_installed");
    QDir(root).removeRecursively();
    m_config = root + "/config";
    m_media = root + "/media";
    m_shots = root + "/../screenshots";
    QVERIFY(QDir().mkpath(m_media) && QDir().mkpath(m_shots));
    // The tune and the song last 6 s: the title follows the entry on a
    // 500 ms timer, and an entry that ends while the test still reads the
    // title of the one before would take the next click one entry further.
    QVERIFY(!testmedia::writeMidi(m_media, "demo.mid", {.notes = 24}).path.isEmpty());
    QVERIFY(!testmedia::writeWav(m_media, "demo.wav", 6000).isEmpty());
    QVERIFY(!testmedia::writeAvi(m_media, "demo.avi", 1000).isEmpty());
    // The file dialog opens on the current folder.
    QVERIFY(QDir::setCurrent(m_media));
}

void TestE2ESession::session()
{
    SettingsStore store(m_config + "/ZORVIPlayer");
    DialogPrompts prompts;
    mci::GstDevice::Options options = mci::GstDevice::Options::fromEnvironment();
    options.fakeSinks = true;
    FRMZORVI frm(std::make_unique<mci::GstDevice>(options), store, prompts);
    prompts.setOwner(&frm);
    frm.Form_Load(QString());
    frm.show();
    // The first window of a window manager that has just started: on a
    // busy machine its activation has taken longer than the usual 5 s.
    QVERIFY(QTest::qWaitForWindowActive(&frm, 20000));

    // The splash on its first frame: the picture whole in a frame of the
    // window manager's.
    auto *splash = new FRMSTART([] {});
    splash->TIMCLOSE->stop();
    splash->show();
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    QTRY_VERIFY(splash->frameGeometry().height() > splash->geometry().height());
    QCOMPARE(splash->size(), QSize(320, 200));
    QTest::qWait(300);  // the window manager draws the frame
    saveScreenshot(*splash, m_shots + "/splash.png");
    splash->close();
    frm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frm));

    // F2: the file dialog; add every file, hand the list over.
    QTest::keyClick(&frm, Qt::Key_F2);
    FRMFILE *dialog = nullptr;
    QTRY_VERIFY((dialog = frm.findChild<FRMFILE *>()) && dialog->isVisible());
    QTRY_COMPARE(dialog->FilFILE->count(), 3);
    QCOMPARE(dialog->windowTitle(), QString("再生ファイルの設定"));
    QTest::mouseClick(dialog->CMDPLUS, Qt::LeftButton);
    QCOMPARE(dialog->LSTFILE->count(), 3);
    QTest::qWait(100);  // let the X server draw the filled lists
    saveScreenshot(*dialog, m_shots + "/filedialog.png");
    QTest::mouseClick(dialog->CMDOK, Qt::LeftButton);
    QTRY_COMPARE(frm.LSTFILE->count(), 3);
    QTRY_COMPARE(frm.state.LOADFLAG, quint8(0));

    // The keypad plays entry 1; next and previous move on and back.
    QTRY_VERIFY(frm.CMDNUM[1]->isEnabled());
    QTest::mouseClick(frm.CMDNUM[1], Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(frm.windowTitle(), QString("1番 -demo.mid -ZORVIPlayer"), 5000);
    QTest::mouseClick(frm.MCIZORVI->findChild<QToolButton *>("NextButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(frm.windowTitle(), QString("2番 -demo.wav -ZORVIPlayer"), 5000);
    QTest::mouseClick(frm.MCIZORVI->findChild<QToolButton *>("PrevButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(frm.windowTitle(), QString("1番 -demo.mid -ZORVIPlayer"), 5000);

    // Each window size, from the menu, and its picture.
    const QList<std::pair<const char *, int>> sizes = {{"small", 0}, {"normal", 1}, {"big", 2}};
    for (const auto &[name, downs] : sizes) {
        QList<Qt::Key> walk = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right};
        walk += QList<Qt::Key>(downs, Qt::Key_Down);
        walk << Qt::Key_Return;
        chooseFromMenu(frm, Qt::Key_S, walk);
        QTRY_COMPARE(store.read(u"REGZORVI", u"SET", u"SIZE").toLower(),
                     QString(name).replace("normal", "nomal"));
        QTest::qWait(300);  // the window manager resizes the frame
        // Caught in the blink phase, with all five title letters shown.
        if (downs > 0)
            QTRY_VERIFY_WITH_TIMEOUT(
                std::all_of(frm.LBLANIMU.begin(), frm.LBLANIMU.end(),
                            [](QLabel *letter) { return letter->isVisible(); }),
                15000);
        saveScreenshot(frm, m_shots + "/main-" + name + ".png");
    }
    saveCloseUp(*frm.SPNMAIN, m_shots + "/display.png", 2);
    // The keypad and the transport row close up: three entries, so numbers
    // 0 to 2 raised and the others engraved; the state picture beside the
    // control's buttons.
    saveCloseUp(*frm.SPNSWI, m_shots + "/keypad.png", 4);
    saveCloseUp(*frm.SPNCONTROL, m_shots + "/transport.png", 4);

    // Save memory 1 under a Japanese name: Yes, then the name.
    whenModalShows([](QWidget *box) {
        QTest::keyClick(box, Qt::Key_Return);
        whenModalShows([](QWidget *input) {
            QLineEdit *edit = input->findChild<QLineEdit *>();
            // Japanese arrives as an input method's committed text.
            QInputMethodEvent typed;
            typed.setCommitString(QStringLiteral("旅の曲"));
            QApplication::sendEvent(edit, &typed);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    });
    chooseFromMenu(frm, Qt::Key_F, {Qt::Key_Down, Qt::Key_Right, Qt::Key_Return});
    QTRY_COMPARE(frm.action("LIKEIT1")->text(), QString("旅の曲"));

    // Memory 1 at every start.
    chooseFromMenu(frm, Qt::Key_S, {Qt::Key_Down, Qt::Key_Right, Qt::Key_Return});
    QTRY_VERIFY(frm.action("MNUUP1")->isChecked());

    SettingsStore stored(m_config + "/ZORVIPlayer");
    QCOMPARE(stored.read(u"REGMUSIC", u"DATA1", u"NAME"), QString("旅の曲"));
    QCOMPARE(stored.read(u"REGMUSIC", u"FILE1", u"2"), QString("demo.wav"));
    QCOMPARE(stored.read(u"REGMUSIC", u"PATH1", u"0"), m_media + "/demo.avi");
    QCOMPARE(stored.read(u"REGZORVI", u"START", u"NUM"), QString("1"));
    frm.close();
}

QTEST_MAIN(TestE2ESession)
#include "tst_e2e_session.moc"
