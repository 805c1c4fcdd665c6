/*
 * Opens the jump dialog, the About box and the help window on a main window that each test builds
 * afresh as a TestWindow, then compares widgets, recorded prompts and the journal of player
 * commands with expected values. Data functions supply the rows, often with an Opener or Press
 * function inside, and the test of the same name runs once per row. Input that makes a window post
 * further events is followed by settled() before anything is read. Closed windows are destroyed
 * from the event loop, so their end is awaited through a QPointer. The help document's path is
 * process-wide state: it is chosen before the help window opens and reset after each test.
 */
#include "resources/pictures/pictures.h"
#include "tests/support/testwindow.h"
#include "ui/classic/fonts.h"
#include "ui/classic/twips.h"
#include "ui/main/frminfo.h"
#include "ui/main/frmjamp.h"
#include "ui/main/helpwindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <functional>

// The main window's small windows on Qt's offscreen platform: the jump
// dialog driven with real key presses, the About box and the help window.
class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test knows these two by name: initTestCase() runs once before the tests, cleanup() after
    // each test function and each of its data rows, failed ones included.
    void initTestCase();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name without the ending; the
    // two names must stay in step, or the test runs without its rows.
    void windowsAreChildDialogs_data();
    void windowsAreChildDialogs();
    void controlsInTwips_data();
    void controlsInTwips();
    void windowsCloseWithTheMainWindow();

    void jumpDialogFocus();
    void jump_data();
    void jump();
    void keyFilter_data();
    void keyFilter();
    void jumpDialogReopens();

    void aboutBoxFontsAndPicture();
    void aboutBoxTextsFit();
    void aboutBoxReopens();
    void aboutBoxOk_data();
    void aboutBoxOk();

    void helpDocumentOrMessage_data();
    void helpDocumentOrMessage();
    void helpOpensAtContents();
    void helpFollowsOnlyInPageLinks();
    void helpDocumentBesideProgram();
};

namespace {

using Press = std::function<void(QWidget *)>;
using Opener = std::function<QWidget *(FRMZORVI &)>;

// Prompts are compared as whole recorded strings, so the part before the bar has to match as well
// as the message.
const QString kDigitsOnly = QStringLiteral("ジャンプ|数字を入れてください");
const QString kHelpMissing = QStringLiteral("ヘルプ|ヘルプファイル ZORVI.HLP が見つかりません。");

// The journal of a jump to an entry of the test playlist: the change, the
// opening of the entry, the length shown once more and the play.
QStringList jumpJournal(int entry)
{
    // The entry number goes straight into the file name, so the journal shows which entry was
    // opened, independently of the label: typing 2.5 leaves "2.5" in LBLNUM but must journal
    // /m/2.WAV.
    return {"STOP",
            "CLOSE",
            "CLOSE",
            "DeviceType=WAVEAUDIO",
            QStringLiteral("FileName=/m/%1.WAV").arg(entry),
            "OPEN",
            "TimeFormat=0",
            "Length?",
            "TimeFormat=0",
            "Length?",
            "PLAY"};
}

// The same for a number that selects no entry: nothing is opened.
const QStringList kJumpToNothing = {"STOP", "CLOSE", "CLOSE", "TimeFormat=0", "Length?", "PLAY"};

// Looks at the top-level widgets of the whole application, not just the children of one main
// window. An empty result is possible while a TestWindow lives, because its main window stays
// hidden unless a test shows it.
QList<QWidget *> visibleWindows()
{
    QList<QWidget *> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            windows << window;
    }
    return windows;
}

// Searches direct children only, since these windows are parented to the main window although they
// are windows themselves. Hidden ones are left out, so a closed window still waiting for its
// deletion is not counted as open.
template <typename Window> QList<Window *> openWindows(const FRMZORVI &main)
{
    QList<Window *> open;
    for (Window *window : main.findChildren<Window *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (window->isVisible())
            open << window;
    }
    return open;
}

// Lets the event loop deliver everything posted so far, the key strokes the
// windows send themselves included: a marker posted behind them must arrive.
bool settled()
{
    // Posted events of equal priority are delivered in the order of posting, so once the queued
    // lambda has run, what was posted before it has been handled. False means that the wait timed
    // out.
    bool reached = false;
    QMetaObject::invokeMethod(
        qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&reached] { return reached; });
}

// The key stroke is packed into a function because the data rows are built before the dialog
// exists; the test passes in the widget when it has one.
Press character(char c)
{
    return [c](QWidget *w) { QTest::keyClick(w, c); };
}

Press key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return [k, modifiers](QWidget *w) { QTest::keyClick(w, k, modifiers); };
}

// A character with no key of its own on the keyboard layout, as an input
// method without composition delivers it.
Press text(const QString &t)
{
    // The event carries the text itself with an unknown key code, so the receiver can judge it
    // only by its text, not by a key.
    return [t](QWidget *w) {
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, t, Qt::NoModifier);
    };
}

// Images with equal pixels can still differ in storage format; both sides of a comparison are
// brought to one format so that only the picture counts.
QImage argb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Where a text is first drawn in the browser, in viewport coordinates: from
// the cursor before its first character to the cursor after its last.
QRect placeOf(const QTextBrowser &browser, const QString &text)
{
    // find() searches from the start of the document and returns a cursor that has the match
    // selected and stands at its end. A text that does not occur gives a null cursor, answered
    // with an invalid rectangle.
    const QTextCursor end = browser.document()->find(text);
    if (end.isNull())
        return QRect();
    // cursorRect() depends on the present scroll position, so the rectangle holds only until the
    // browser scrolls or is laid out anew.
    QTextCursor start = end;
    start.setPosition(end.selectionStart());
    return browser.cursorRect(start).united(browser.cursorRect(end));
}

// The text must lie wholly inside the viewport; one cut off at an edge does not count. A text
// missing from the document counts as not in view, so a negative result alone does not prove that
// it was scrolled away.
bool inView(const QTextBrowser &browser, const QString &text)
{
    const QRect place = placeOf(browser, text);
    return place.isValid() && browser.viewport()->rect().contains(place);
}

// The first open help window, or null when there is none, which is what the test of a missing
// document expects.
HelpWindow *helpWindow(const FRMZORVI &main)
{
    const QList<HelpWindow *> open = openWindows<HelpWindow>(main);
    return open.isEmpty() ? nullptr : open.front();
}

}  // namespace

// The declarations let QVariant carry the two function types, which addColumn() and QFETCH need.
Q_DECLARE_METATYPE(Press)
Q_DECLARE_METATYPE(Opener)

// Records what would have been handed to the desktop's URL handlers.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // QDesktopServices calls the handler by method name through the meta-object system, so open()
    // has to stay invokable and take a single QUrl.
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};

void TestDialogs::initTestCase()
{
    // Has to come before any dialog is built: the tests measure texts with the fonts that stand in
    // for the named ones.
    installFontSubstitutes();
}

void TestDialogs::cleanup()
{
    // Both ways of naming the help document outlive a test. Without this reset, the row that sets
    // a missing path would hand it on to the rows that choose their document by the environment
    // variable.
    HelpWindow::setHelpFile(QString());
    qunsetenv("ZORVI_HELP_FILE");
}

// The sizes are client areas in twips, 15 to the pixel: the About box's 3300 x 1620 becomes 220 x
// 108 pixels, the jump dialog's 1545 x 555 becomes 103 x 37.
void TestDialogs::windowsAreChildDialogs_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("twipsSize");
    QTest::newRow("jump") << Opener([](FRMZORVI &m) -> QWidget * { return FRMJAMP::open(m); })
                          << "スキップ" << QSize(1545, 555);
    QTest::newRow("about") << Opener([](FRMZORVI &m) -> QWidget * { return FRMINFO::open(m); })
                           << "バージョン情報" << QSize(3300, 1620);
}

void TestDialogs::windowsAreChildDialogs()
{
    QFETCH(Opener, open);
    QFETCH(QString, title);
    QFETCH(QSize, twipsSize);
    TestWindow t;
    QWidget *dialog = open(*t.frm);
    // Having a parent and being a window are checked separately: the parent ties the dialog's
    // lifetime to the main window, while the window flag keeps it from being drawn inside it.
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->parentWidget(), t.frm.get());
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->windowType(), Qt::Dialog);
    QVERIFY(
        !(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // A fixed dialog frame: the client area cannot be resized.
    const QSize client(twips::toPixels(twipsSize.width()), twips::toPixels(twipsSize.height()));
    // Equal minimum and maximum sizes are what fix the dialog; checking only the present size
    // would let a resizable one pass.
    QCOMPARE(dialog->minimumSize(), client);
    QCOMPARE(dialog->maximumSize(), client);
    QCOMPARE(dialog->size(), client);
    QCOMPARE(argb(dialog->windowIcon().pixmap(32).toImage()), argb(pictures::programIconImage(32)));
    // Shown without blocking the main window.
    QVERIFY(dialog->isVisible());
    // A modal dialog would be reported here, and would keep input from the main window behind it.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// The rectangles are relative to the dialog and given as x, y, width and height in twips. Controls
// are looked up by object name, so renaming an object breaks its row.
void TestDialogs::controlsInTwips_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twipsRect");
    QTest::addColumn<QString>("caption");
    const Opener jump = [](FRMZORVI &m) -> QWidget * { return FRMJAMP::open(m); };
    const Opener about = [](FRMZORVI &m) -> QWidget * { return FRMINFO::open(m); };
    QTest::newRow("CMDJAMP") << jump << "CMDJAMP" << QRect(120, 280, 1332, 252) << "ジャンプ";
    QTest::newRow("TXTJAMP") << jump << "TXTJAMP" << QRect(720, 0, 732, 264) << "";
    QTest::newRow("LBLCNUM") << jump << "LBLCNUM" << QRect(0, 0, 732, 252) << "ナンバー";
    QTest::newRow("CMDOK") << about << "CMDOK" << QRect(960, 1320, 1332, 252) << "OK";
    QTest::newRow("Label2") << about << "Label2" << QRect(840, 840, 1812, 252) << QString();
    QTest::newRow("Label1") << about << "Label1" << QRect(240, 600, 2892, 252) << QString();
    QTest::newRow("LBLCINFO") << about << "LBLCINFO" << QRect(600, 120, 2532, 372)
                              << "ZORVIPlayer Ver2.5";
    QTest::newRow("IMGICO") << about << "IMGICO" << QRect(120, 120, 480, 480) << "";
    QTest::newRow("Shape1") << about << "Shape1" << QRect(0, 0, 3252, 1212) << QString();
}

// A null caption: our own wording, not compared here.
void TestDialogs::controlsInTwips()
{
    QFETCH(Opener, open);
    QFETCH(QString, name);
    QFETCH(QRect, twipsRect);
    QFETCH(QString, caption);
    TestWindow t;
    QWidget *dialog = open(*t.frm);
    auto *control = dialog->findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    // Some twips values are no whole pixels, such as a width of 1332, which is 88.8 pixels; the
    // expected geometry therefore takes its rounding from twips::rect instead of repeating it
    // here.
    QCOMPARE(control->geometry(),
             twips::rect(twipsRect.x(), twipsRect.y(), twipsRect.width(), twipsRect.height()));
    // The test is for null, not for empty: an empty caption that is not null is still compared.
    if (caption.isNull())
        return;
    // QWidget itself has no text(), so the control's actual class decides how its caption is read.
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), caption);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        QCOMPARE(edit->text(), caption);
}

void TestDialogs::windowsCloseWithTheMainWindow()
{
    TestWindow t;
    // The main window is shown here so that closing it is the close of a visible window, as a user
    // would do it.
    t.frm->show();
    HelpWindow::setHelpFile(QStringLiteral(ZORVI_HELP_SOURCE));
    // A QPointer turns null only when its object is destroyed, so the final check asks for
    // deletion and is not met by windows that are merely hidden.
    const QPointer<QWidget> jump = FRMJAMP::open(*t.frm);
    const QPointer<QWidget> about = FRMINFO::open(*t.frm);
    HelpWindow::showContents(*t.frm);
    const QPointer<QWidget> help = helpWindow(*t.frm);
    QVERIFY(help);
    t.frm->close();
    // The wait ends before t goes out of scope, so the destruction must come from closing the main
    // window, not from the destruction of the TestWindow.
    QTRY_VERIFY(!jump && !about && !help);
}

void TestDialogs::jumpDialogFocus()
{
    TestWindow t;
    FRMJAMP *dialog = FRMJAMP::open(*t.frm);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTRY_VERIFY(dialog->TXTJAMP->hasFocus());
    // Tab order: the text box, then the button, and round again.
    QList<QWidget *> tabOrder;
    // The focus chain is a ring that also runs through widgets the Tab key skips, hence the
    // filter. Three stops are collected to see it return from the button to the text box.
    for (QWidget *w = dialog->TXTJAMP; tabOrder.size() < 3; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus)
            tabOrder << w;
    }
    QCOMPARE(tabOrder, (QList<QWidget *> {dialog->TXTJAMP, dialog->CMDJAMP, dialog->TXTJAMP}));
}

// Entries count from 0, so five of them are 0 to 4. A number beyond the last is refused: the
// dialog closes, the current number stays "1" and no command reaches the player.
void TestDialogs::jump_data()
{
    QTest::addColumn<int>("entries");  // playlist length; the current number is "1"
    QTest::addColumn<QString>("typed");  // then Enter
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("number");  // LBLNUM afterwards
    QTest::addColumn<QStringList>("journal");

    QTest::newRow("last entry") << 5 << "4" << true << "4" << jumpJournal(4);
    QTest::newRow("first entry") << 5 << "0" << true << "0" << jumpJournal(0);
    QTest::newRow("one past the end") << 5 << "5" << true << "1" << QStringList();
    // Half-way numbers open the nearest even entry, which would make 4.5 the existing entry 4. It
    // is refused all the same: the range test compares the unrounded 4.5 with the last number, 4.
    QTest::newRow("fraction past the last") << 5 << "4.5" << true << "1" << QStringList();
    QTest::newRow("leading zero past the end") << 5 << "05" << true << "1" << QStringList();
    // "05" counts as 5, which exists only from six entries on. The label then keeps the text as
    // typed, with its zero.
    QTest::newRow("leading zero kept") << 6 << "05" << true << "05" << jumpJournal(5);
    // A half goes to the even neighbour: 2.5 opens entry 2, and 3.5 in the next row opens entry 4.
    // Rounding halves up would give 3 for the first, so the pair tells the two rules apart.
    QTest::newRow("2.5 opens entry 2") << 5 << "2.5" << true << "2.5" << jumpJournal(2);
    QTest::newRow("3.5 opens entry 4") << 5 << "3.5" << true << "3.5" << jumpJournal(4);
    QTest::newRow("100 like any number") << 101 << "100" << true << "100" << jumpJournal(100);
    QTest::newRow("100 past the end") << 5 << "100" << true << "1" << QStringList();
    // The range test has no lower bound, so -1 passes and becomes current although no such entry
    // can be opened. The player is still stopped, closed and told to play.
    QTest::newRow("-1 becomes current, opens nothing")
        << 5 << "-1" << true << "-1" << kJumpToNothing;
    // The range test reads the leading number, the opening the whole text.
    QTest::newRow("1/2 becomes current, opens nothing")
        << 5 << "1/2" << true << "1/2" << kJumpToNothing;
    QTest::newRow("empty playlist") << 0 << "0" << true << "1" << QStringList();
    // Empty text is the one row that leaves the dialog open; there is neither a prompt nor a
    // player command.
    QTest::newRow("empty text stays open") << 5 << "" << false << "1" << QStringList();
}

void TestDialogs::jump()
{
    QFETCH(int, entries);
    QFETCH(QString, typed);
    QFETCH(bool, closes);
    QFETCH(QString, number);
    QFETCH(QStringList, journal);
    TestWindow t;
    t.setPlaylist(entries);
    // The refusing rows expect this "1" in LBLNUM afterwards, which shows that the number was left
    // alone.
    t.frm->state.setCurrentNumber(QStringLiteral("1"));
    FRMJAMP *dialog = FRMJAMP::open(*t.frm);
    // A successful or refused jump destroys the dialog; the guard tells whether the plain pointer
    // may still be used.
    const QPointer<FRMJAMP> guard(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTRY_VERIFY(dialog->TXTJAMP->hasFocus());
    // The spies are set before the first key, and they keep their counts after the dialog and its
    // controls are gone.
    QSignalSpy pressed(dialog->CMDJAMP, &QPushButton::clicked);
    QSignalSpy enteredInTextBox(dialog->TXTJAMP, &QLineEdit::returnPressed);
    // Empties the journal of what the setup caused, so that the later reading holds only the
    // commands of the jump.
    t.takeJournal();

    QTest::keyClicks(dialog->TXTJAMP, typed);
    QTest::keyClick(dialog->TXTJAMP, Qt::Key_Return);
    // The Enter is turned into further key strokes that arrive through the event loop; read before
    // that, label and journal would still show the old state.
    QVERIFY(settled());

    // The Enter stopped at the key filter and reached the button by way of
    // the Tab.
    QVERIFY(enteredInTextBox.isEmpty());
    // The button is clicked even for empty text, so it is the button's handler, not the key
    // filter, that decides whether to jump.
    QVERIFY(!pressed.isEmpty());
    QCOMPARE(t.frm->LBLNUM->text(), number);
    QCOMPARE(t.takeJournal(), journal);
    QCOMPARE(t.prompts.asked, QStringList());
    if (closes) {
        QTRY_VERIFY(!guard);
        QCOMPARE(visibleWindows(), QList<QWidget *>());
    } else {
        // With the dialog still open, the focus on the button is the trace of the Tab: it moved on
        // although no jump followed.
        QCOMPARE(visibleWindows(), QList<QWidget *> {dialog});
        QVERIFY(dialog->CMDJAMP->hasFocus());
    }
}

// The accepted characters are one unbroken run of character codes, from minus (45) over point (46)
// and slash (47) to the digits (48 to 57), plus backspace. Comma (44) and colon (58) are tested
// because they lie just outside its two ends.
void TestDialogs::keyFilter_data()
{
    QTest::addColumn<QString>("before");  // typed first: digits only
    QTest::addColumn<Press>("press");
    QTest::addColumn<QString>("text");  // TXTJAMP afterwards
    QTest::addColumn<QStringList>("asked");

    const QStringList none;
    const QStringList digitsOnly = {kDigitsOnly};
    QTest::newRow("digit") << "1" << character('2') << "12" << none;
    QTest::newRow("zero") << "1" << character('0') << "10" << none;
    QTest::newRow("nine") << "1" << character('9') << "19" << none;
    QTest::newRow("minus") << "" << character('-') << "-" << none;
    QTest::newRow("point") << "1" << character('.') << "1." << none;
    QTest::newRow("slash") << "1" << character('/') << "1/" << none;
    QTest::newRow("backspace") << "12" << key(Qt::Key_Backspace) << "1" << none;
    QTest::newRow("comma, below minus") << "1" << character(',') << "1" << digitsOnly;
    QTest::newRow("colon, above nine") << "1" << character(':') << "1" << digitsOnly;
    QTest::newRow("letter") << "1" << character('a') << "1" << digitsOnly;
    QTest::newRow("letter into empty text") << "" << character('a') << "" << digitsOnly;
    QTest::newRow("space") << "23" << character(' ') << "23" << digitsOnly;
    QTest::newRow("plus") << "" << character('+') << "" << digitsOnly;
    // Unicode classes this character as a digit too, so a filter built on QChar::isDigit() would
    // let it in; here it must be refused.
    QTest::newRow("full-width digit") << "1" << text(QStringLiteral("２")) << "1" << digitsOnly;
    QTest::newRow("kana") << "1" << text(QStringLiteral("あ")) << "1" << digitsOnly;
    // Editing keys are no characters: they go to the text box unasked.
    QTest::newRow("select all, then a digit replaces") << "123" << Press([](QWidget *w) {
        // Ctrl+A has to reach the text box unhindered: if it were swallowed, the 7 would be
        // appended and give "1237".
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, '7');
    }) << "7" << none;
    // After typing, the cursor stands behind the 2; one step left puts it between the digits, so
    // the 5 makes "152".
    QTest::newRow("cursor left, then a digit inserts") << "12" << Press([](QWidget *w) {
        QTest::keyClick(w, Qt::Key_Left);
        QTest::keyClick(w, '5');
    }) << "152" << none;
}

void TestDialogs::keyFilter()
{
    QFETCH(QString, before);
    QFETCH(Press, press);
    QFETCH(QString, text);
    QFETCH(QStringList, asked);
    TestWindow t;
    // With entries to jump to, a jump set off by mistake would leave commands in the journal;
    // without any it could go unnoticed.
    t.setPlaylist(5);
    FRMJAMP *dialog = FRMJAMP::open(*t.frm);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTRY_VERIFY(dialog->TXTJAMP->hasFocus());
    QTest::keyClicks(dialog->TXTJAMP, before);
    // The first characters are fully handled before the journal is emptied, so what is checked
    // later comes from the tested press alone.
    QVERIFY(settled());
    t.takeJournal();

    press(dialog->TXTJAMP);
    QVERIFY(settled());

    QCOMPARE(dialog->TXTJAMP->text(), text);
    // The whole list is compared, so a refused character must ask exactly once and an accepted one
    // not at all.
    QCOMPARE(t.prompts.asked, asked);
    // Typing alone never jumps and never closes the dialog.
    QVERIFY(dialog->isVisible());
    // Focus is checked after a prompt as well: a refused character must leave the user in the text
    // box, ready to type on.
    QVERIFY(dialog->TXTJAMP->hasFocus());
    QCOMPARE(t.takeJournal(), QStringList());
}

void TestDialogs::jumpDialogReopens()
{
    TestWindow t;
    FRMJAMP *first = FRMJAMP::open(*t.frm);
    const QPointer<FRMJAMP> guard(first);
    QTest::keyClicks(first->TXTJAMP, QStringLiteral("3"));
    // Opening it a second time returns the dialog already open, with the typed 3 still in it,
    // instead of adding another or clearing the text.
    QCOMPARE(FRMJAMP::open(*t.frm), first);
    QCOMPARE(openWindows<FRMJAMP>(*t.frm), QList<FRMJAMP *> {first});
    QCOMPARE(first->TXTJAMP->text(), QStringLiteral("3"));

    // Closed, it is discarded: the next one opens empty.
    first->close();
    QTRY_VERIFY(!guard);
    // The two pointers are not compared, since a new dialog may be given the address of the
    // deleted one; the empty text box shows that it is new.
    FRMJAMP *second = FRMJAMP::open(*t.frm);
    QCOMPARE(openWindows<FRMJAMP>(*t.frm), QList<FRMJAMP *> {second});
    QCOMPARE(second->TXTJAMP->text(), QString());
}

void TestDialogs::aboutBoxFontsAndPicture()
{
    TestWindow t;
    FRMINFO *box = FRMINFO::open(*t.frm);
    QCOMPARE(box->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(box->CMDOK->font().pointSizeF(), 10.5);
    const QList<std::pair<QLabel *, double>> minchoLabels
        = {{box->Label2, 10.5}, {box->Label1, 10.5}, {box->LBLCINFO, 13.5}};
    for (const auto &[label, points] : minchoLabels) {
        QCOMPARE(label->font().family(), QStringLiteral("ＭＳ Ｐ明朝"));
        QCOMPARE(label->font().pointSizeF(), points);
    }
    // Without a filled background the label lets through what lies behind it.
    QVERIFY(!box->LBLCINFO->autoFillBackground());
    QCOMPARE(argb(box->IMGICO->pixmap().toImage()), argb(pictures::programIconImage(32)));

    // Front to back: OK, the notice, the name, the icon, the outline.
    const QList<QWidget *> frontToBack
        = {box->CMDOK, box->Label2, box->Label1, box->LBLCINFO, box->IMGICO, box->Shape1};
    // Qt stacks sibling widgets in the order of children(), the last in front, so a control
    // further forward must have the higher index. Each neighbouring pair is compared, and a
    // failure names the front one.
    for (qsizetype i = 0; i + 1 < frontToBack.size(); ++i) {
        QVERIFY2(box->children().indexOf(frontToBack[i])
                     > box->children().indexOf(frontToBack[i + 1]),
                 qPrintable(frontToBack[i]->objectName()));
    }
    // OK is the only control that takes the focus, and it has it.
    QList<QWidget *> focusTakers;
    // The search covers all descendants, so a label that began to take the focus would show up
    // here too.
    for (QWidget *control : box->findChildren<QWidget *>()) {
        if (control->focusPolicy() != Qt::NoFocus)
            focusTakers << control;
    }
    QCOMPARE(focusTakers, QList<QWidget *> {box->CMDOK});
    QVERIFY(QTest::qWaitForWindowActive(box));
    QTRY_VERIFY(box->CMDOK->hasFocus());
}

// The texts are drawn whole in their labels with the fonts that stand in
// for the window fonts.
void TestDialogs::aboutBoxTextsFit()
{
    TestWindow t;
    FRMINFO *box = FRMINFO::open(*t.frm);
    for (QLabel *label : {box->LBLCINFO, box->Label1, box->Label2}) {
        // An empty text would pass the width check below without proving anything.
        QVERIFY2(!label->text().isEmpty(), qPrintable(label->objectName()));
        const QFontMetrics metrics(label->font());
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(),
                 qPrintable(label->objectName()));
        QVERIFY2(metrics.height() <= label->height(), qPrintable(label->objectName()));
    }
    // The outline ends at 1212 twips and OK starts at 1320, so they must stay apart after the
    // conversion to pixels, while name and icon lie within the outline.
    QVERIFY(box->Shape1->geometry().contains(box->Label1->geometry()));
    QVERIFY(box->Shape1->geometry().contains(box->IMGICO->geometry()));
    QVERIFY(!box->Shape1->geometry().intersects(box->CMDOK->geometry()));
}

void TestDialogs::aboutBoxReopens()
{
    TestWindow t;
    FRMINFO *first = FRMINFO::open(*t.frm);
    QCOMPARE(FRMINFO::open(*t.frm), first);
    QCOMPARE(openWindows<FRMINFO>(*t.frm), QList<FRMINFO *> {first});
}

void TestDialogs::aboutBoxOk_data()
{
    QTest::addColumn<Press>("press");  // on OK
    QTest::newRow("click") << Press([](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); });
    QTest::newRow("Enter") << key(Qt::Key_Return);
    QTest::newRow("space") << key(Qt::Key_Space);
}

void TestDialogs::aboutBoxOk()
{
    QFETCH(Press, press);
    TestWindow t;
    FRMINFO *box = FRMINFO::open(*t.frm);
    const QPointer<FRMINFO> guard(box);
    QVERIFY(QTest::qWaitForWindowActive(box));
    // The three presses must have the same effect. The wait for the null guard shows that the box
    // is destroyed, not just hidden.
    press(box->CMDOK);
    QTRY_VERIFY(!guard);
    QCOMPARE(visibleWindows(), QList<QWidget *>());
    // Discarded: the next one is a new window.
    FRMINFO *next = FRMINFO::open(*t.frm);
    QCOMPARE(openWindows<FRMINFO>(*t.frm), QList<FRMINFO *> {next});
}

// Each way of naming the document is tried with a file that exists and one that does not, so
// neither can pass by falling back on the other's path.
void TestDialogs::helpDocumentOrMessage_data()
{
    QTest::addColumn<bool>("byEnvironment");  // else by setHelpFile
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");
    const QString missing = QStringLiteral("/nonexistent/ZORVI.HLP");
    QTest::newRow("set, real file") << false << QStringLiteral(ZORVI_HELP_SOURCE) << true;
    QTest::newRow("set, missing") << false << missing << false;
    QTest::newRow("environment, real file") << true << QStringLiteral(ZORVI_HELP_SOURCE) << true;
    QTest::newRow("environment, missing") << true << missing << false;
}

void TestDialogs::helpDocumentOrMessage()
{
    QFETCH(bool, byEnvironment);
    QFETCH(QString, path);
    QFETCH(bool, found);
    if (byEnvironment)
        qputenv("ZORVI_HELP_FILE", QFile::encodeName(path));
    else
        HelpWindow::setHelpFile(path);
    TestWindow t;
    HelpWindow::showContents(*t.frm);
    HelpWindow *help = helpWindow(*t.frm);
    // The message names ZORVI.HLP and not the path that was tried, so both missing rows expect the
    // same text. The prompt must offer OK alone, and no empty window may be left behind.
    if (!found) {
        QCOMPARE(help, nullptr);
        QCOMPARE(t.prompts.asked, QStringList {kHelpMissing});
        QCOMPARE(t.prompts.styles, QList<Prompts::Style> {Prompts::Style::Ok});
        return;
    }
    QVERIFY(help);
    QCOMPARE(t.prompts.asked, QStringList());
    QCOMPARE(help->windowTitle(), QStringLiteral("ZORVIPlayer ヘルプ"));
    QCOMPARE(help->parentWidget(), t.frm.get());
    QVERIFY(help->isWindow());
    // A phrase from the body of the document proves that its content was loaded; title and parent
    // would be right for a blank page as well.
    QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("番号を指定してジャンプする")));
}

void TestDialogs::helpOpensAtContents()
{
    HelpWindow::setHelpFile(QStringLiteral(ZORVI_HELP_SOURCE));
    TestWindow t;
    HelpWindow::showContents(*t.frm);
    HelpWindow *help = helpWindow(*t.frm);
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QTextBrowser &browser = *help->browser();
    QTRY_VERIFY(inView(browser, QStringLiteral("目次")));

    // Opened again, the same window goes back to the contents.
    QScrollBar &bar = *browser.verticalScrollBar();
    // Scrolling to the end, and waiting until the heading is out of view, makes sure that its
    // return below is due to opening the help again.
    bar.setValue(bar.maximum());
    QTRY_VERIFY(!inView(browser, QStringLiteral("目次")));
    HelpWindow::showContents(*t.frm);
    QCOMPARE(openWindows<HelpWindow>(*t.frm), QList<HelpWindow *> {help});
    QTRY_VERIFY(inView(browser, QStringLiteral("目次")));
}

// A link to a place in the page moves there; a link that leads out of the
// page is neither followed nor handed to the desktop.
void TestDialogs::helpFollowsOnlyInPageLinks()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ZORVI.HLP"));
    {
        // The inner block closes the file, and so writes out its buffer, before the help window
        // reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QString html = QStringLiteral("<html><body><a name=\"contents\"></a><h2>目次</h2>"
                                      "<p><a href=\"#far\">遠くへ</a></p>"
                                      "<p><a href=\"https://example.org/\">外のページ</a></p>"
                                      "<p><a href=\"other.html\">別のファイル</a></p>");
        // The 200 lines push the far heading well below the viewport, so it can come into view
        // only by scrolling.
        for (int i = 0; i < 200; ++i)
            html += QStringLiteral("<p>行 %1</p>").arg(i);
        html += QStringLiteral("<a name=\"far\"></a><h2>遠い見出し</h2></body></html>");
        file.write(html.toUtf8());
    }
    HelpWindow::setHelpFile(path);
    UrlRecorder recorder;
    for (const QString &scheme : {QStringLiteral("https"), QStringLiteral("file")})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    // A failed QVERIFY or QCOMPARE returns from the test at once; the guard removes the handlers
    // on that way out too. Declared after the recorder, it runs before the recorder is destroyed.
    const auto unsetHandlers = qScopeGuard([] {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    });

    TestWindow t;
    HelpWindow::showContents(*t.frm);
    HelpWindow *help = helpWindow(*t.frm);
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QTextBrowser &browser = *help->browser();
    const QString document = browser.toPlainText();
    // The place is worked out at each click, because it changes with scrolling. A link has to be
    // in view for the click to hit it.
    const auto click = [&browser](const QString &link) {
        QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier,
                          placeOf(browser, link).center());
    };

    // The outside links come first: they must leave the page at its top, whereas the inner link
    // scrolls them away.
    for (const QString &outside : {QStringLiteral("外のページ"), QStringLiteral("別のファイル")}) {
        click(outside);
        QVERIFY(settled());
        QCOMPARE(recorder.opened, QList<QUrl>());
        // The source is an empty URL while the page is shown, and a followed link would replace
        // it; comparing the text as well catches a page swapped by other means.
        QCOMPARE(browser.source(), QUrl());
        QCOMPARE(browser.toPlainText(), document);
        QVERIFY(inView(browser, QStringLiteral("目次")));
    }

    click(QStringLiteral("遠くへ"));
    QTRY_VERIFY(inView(browser, QStringLiteral("遠い見出し")));
    // Both headings in view at once would mean that the page is too short to prove a move.
    QVERIFY(!inView(browser, QStringLiteral("目次")));
    QCOMPARE(browser.toPlainText(), document);
}

// The build puts the document beside the program, where the help window
// looks for it first.
void TestDialogs::helpDocumentBesideProgram()
{
    QFile source(QStringLiteral(ZORVI_HELP_SOURCE));
    QFile beside(QStringLiteral(ZORVI_HELP_BESIDE_PROGRAM));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY2(beside.open(QIODevice::ReadOnly), ZORVI_HELP_BESIDE_PROGRAM);
    // Neither file is opened in text mode, so the comparison is byte for byte and notices changed
    // line endings as well as an outdated copy.
    QCOMPARE(beside.readAll(), source.readAll());
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
