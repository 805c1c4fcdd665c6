/*
 * Builds the player's main window on a scripted device and checks what a user would find there:
 * texts, places, stacking order, menus, sizes and drawn pixels. The tests that need a window make
 * a fresh TestWindow with its own temporary settings folder, so neither settings nor playlist
 * carry over from one row to the next. QtTest runs a test once for each row of the function with
 * the same name plus _data. Timer and menu handlers are often called directly, so the result is
 * there without waiting. The drawing tests grab a picture of a widget and share inkBox() and
 * inkWithout() to measure where its text really lies.
 */
#include "settings/layout.h"
#include "settings/memories.h"
#include "tests/support/testwindow.h"
#include "ui/classic/fonts.h"
#include "ui/classic/twips.h"
#include "ui/main/menutable.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

// The main window on Qt's offscreen platform: its controls as created, the
// window sizes, the list display and the hidden device commands.
class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void controlsAtCreation_data();
    void controlsAtCreation();
    void geometryInTwips_data();
    void geometryInTwips();
    void frontToBack();
    void menusAtCreation();
    void menuHandlers();
    void submenusOpenFromTheirMenus_data();
    void submenusOpenFromTheirMenus();
    void accessibleDescriptions();
    void windowSizes_data();
    void windowSizes();
    void listDisplay_data();
    void listDisplay();
    void cdDeviceMode();
    void captionsWhole_data();
    void captionsWhole();
    void modeWordsWhole_data();
    void modeWordsWhole();
    void valuesWhole_data();
    void valuesWhole();
    void textsShownAsWritten_data();
    void textsShownAsWritten();
    void controlTooltipCoversItsButtons();
};

// QtTest runs this once, before the first test. Windows built later then take their captions from
// the substituted fonts; without that, the pixel tests further down would measure whatever faces
// the machine happens to have.
void TestMainWindow::initTestCase()
{
    // The faces the program shows its captions in.
    installFontSubstitutes();
}

void TestMainWindow::controlsAtCreation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("visible");  // not hidden explicitly
    QTest::newRow("LBLNUM") << "LBLNUM"
                            << "0" << true;
    QTest::newRow("LBLMODE") << "LBLMODE"
                             << "WAIT" << true;
    QTest::newRow("LBLPOS") << "LBLPOS"
                            << "0 : 0" << true;
    QTest::newRow("LBLTIME") << "LBLTIME"
                             << "" << true;
    QTest::newRow("LBLFILE") << "LBLFILE"
                             << "" << true;
    QTest::newRow("LBLPLTIME") << "LBLPLTIME"
                               << "" << true;
    QTest::newRow("LBLMFILE") << "LBLMFILE"
                              << "ファイル名" << true;
    QTest::newRow("LBLMNUM") << "LBLMNUM"
                             << "ファイルナンバー" << true;
    QTest::newRow("LBLGROUP") << "LBLGROUP"
                              << "" << true;
    QTest::newRow("LBLMGP") << "LBLMGP"
                            << "残り" << true;
    QTest::newRow("Z shown") << "LBLANIMU0"
                             << "Z" << true;
    QTest::newRow("O hidden") << "LBLANIMU1"
                              << "O" << false;
    QTest::newRow("I hidden") << "LBLANIMU4"
                              << "I" << false;
    QTest::newRow("cmdcast") << "cmdcast"
                             << "指定" << true;
    QTest::newRow("Command1") << "Command1"
                              << "MCHANGE" << true;
    QTest::newRow("Command5") << "Command5"
                              << "MMIDIINI" << true;
}

void TestMainWindow::controlsAtCreation()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, visible);
    TestWindow t;
    QWidget *control = t.frm->findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    // Labels and buttons share no base class with a text(), so the type is tried first. A new row
    // must name one of these two kinds, because the second cast is used without a check.
    const QString shown = qobject_cast<QLabel *>(control)
        ? qobject_cast<QLabel *>(control)->text()
        : qobject_cast<QAbstractButton *>(control)->text();
    QCOMPARE(shown, text);
    // The window is never shown here, so isVisible() would be false for its children. isHidden()
    // tells only whether the control itself was hidden.
    QCOMPARE(!control->isHidden(), visible);
}

// Rectangles are in twips, relative to the control's parent, so panels have separate origins. The
// number buttons form two rows of five at a step of 240 twips: button 4 stands at 120 + 4 * 240 =
// 1080 and button 5 starts the second row at 72 + 240 = 312. At 252 wide, neighbours overlap by 12
// twips. LSTPATH and LSTFILE share one rectangle on purpose: whichever is in front is the one
// seen.
void TestMainWindow::geometryInTwips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twipsRect");
    QTest::newRow("SPNFILE") << "SPNFILE" << QRect(0, 0, 3132, 696);
    QTest::newRow("SPNMAIN") << "SPNMAIN" << QRect(0, 720, 3132, 1572);
    QTest::newRow("SPNSWI") << "SPNSWI" << QRect(3240, 2200, 2052, 636);
    QTest::newRow("LBLFILE") << "LBLFILE" << QRect(960, 72, 2052, 252);
    QTest::newRow("LBLPOS") << "LBLPOS" << QRect(1560, 240, 1335, 495);
    QTest::newRow("SPNBAR") << "SPNBAR" << QRect(1440, 720, 132, 264);
    QTest::newRow("MCIZORVI") << "MCIZORVI" << QRect(565, 75, 2475, 315);
    QTest::newRow("IMGPLNO") << "IMGPLNO" << QRect(75, 75, 495, 315);
    QTest::newRow("LSTPATH") << "LSTPATH" << QRect(72, 790, 1884, 1320);
    QTest::newRow("LSTFILE") << "LSTFILE" << QRect(72, 790, 1884, 1320);
    QTest::newRow("CMDNUM0 top left") << "CMDNUM0" << QRect(120, 72, 252, 252);
    QTest::newRow("CMDNUM4 top right") << "CMDNUM4" << QRect(1080, 72, 252, 252);
    QTest::newRow("CMDNUM5 bottom left") << "CMDNUM5" << QRect(120, 312, 252, 252);
    QTest::newRow("CMDNUM9 bottom right") << "CMDNUM9" << QRect(1080, 312, 252, 252);
    QTest::newRow("CMDUP10") << "CMDUP10" << QRect(1320, 72, 372, 252);
    QTest::newRow("CMDD10") << "CMDD10" << QRect(1320, 312, 372, 252);
    QTest::newRow("cmdcast") << "cmdcast" << QRect(1700, 72, 252, 504);
    QTest::newRow("Command4") << "Command4" << QRect(3240, 3120, 1095, 375);
    QTest::newRow("LBLANIMU3") << "LBLANIMU3" << QRect(2040, 1080, 252, 372);
}

void TestMainWindow::geometryInTwips()
{
    QFETCH(QString, name);
    QFETCH(QRect, twipsRect);
    TestWindow t;
    QWidget *control = t.frm->findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    // The expected rectangle is converted to pixels first, so the comparison is exact and needs no
    // tolerance.
    QCOMPARE(control->geometry(),
             twips::rect(twipsRect.x(), twipsRect.y(), twipsRect.width(), twipsRect.height()));
}

namespace {
// Index among the parent's children: higher lies further in front.
int zIndex(const QWidget *w)
{
    // Qt keeps siblings in stacking order in the parent's child list, and raise() moves a widget
    // to its end. The list may hold other objects as well, so the number means nothing by itself:
    // compare it only between widgets of the same parent.
    return int(w->parentWidget()->children().indexOf(const_cast<QWidget *>(w)));
}
}  // namespace

void TestMainWindow::frontToBack()
{
    TestWindow t;
    const FRMZORVI &f = *t.frm;
    // The display panel, front to back.
    const QList<const QWidget *> display
        = {f.SPNBAR,  f.LBLANIMU[4], f.LBLANIMU[0], f.LINANIME, f.LBLBAR, f.LBLMGP,
           f.LBLMODE, f.LBLPOS,      f.LBLNUM,      f.LBLMNUM,  f.SPEBACK};
    // Comparing neighbours is enough, since the order carries through: eleven widgets take ten
    // comparisons. Two of these pairs matter to the pixel tests below, where LBLMGP covers the end
    // of LBLMODE and LBLPOS the end of LBLNUM.
    for (int i = 0; i + 1 < display.size(); ++i)
        QVERIFY2(zIndex(display[i]) > zIndex(display[i + 1]), qPrintable(display[i]->objectName()));
    QVERIFY(zIndex(f.IMGPLNO) > zIndex(f.IMGPLING));
    QVERIFY(zIndex(f.IMGPLING) > zIndex(f.IMGPLRE));
    // Both lists fill the same rectangle, so this decides that a new window shows the file names
    // and not the full paths.
    QVERIFY(zIndex(f.LSTFILE) > zIndex(f.LSTPATH));
    // The developer buttons come after "指定" in the focus order.
    QCOMPARE(f.cmdcast->nextInFocusChain(), static_cast<QWidget *>(f.CommandButtons[0]));
}

// Walks the menu table and looks up the action made for each row, so a row added to the table is
// checked without touching this test. Rows with an empty caption are still checked for shortcut,
// visibility and check mark, but not for text.
void TestMainWindow::menusAtCreation()
{
    TestWindow t;
    for (int i = 0; i < menutable::kRowCount; ++i) {
        const menutable::Row &row = menutable::kRows[i];
        QAction *action = t.frm->action(QString::fromLatin1(row.name));
        QVERIFY2(action, row.name);
        if (*row.caption)
            QCOMPARE(action->text(), QString::fromUtf8(row.caption));
        // A row without a shortcut gives an empty key sequence, which equals that of an action
        // without one; no special case is needed.
        QCOMPARE(action->shortcut(), QKeySequence(QString::fromLatin1(row.shortcut)));
        QCOMPARE(action->isVisible(), !(row.flags & menutable::Hidden));
        // Masked and compared with the whole flag, so the result stays right even if Checked is
        // made of more than one bit.
        QCOMPARE(action->isChecked(), (row.flags & menutable::Checked) == menutable::Checked);
    }
    // The three start-up captions differ in the character before the digit.
    QCOMPARE(t.frm->action("MNUUP1")->text(), QString::fromUtf8("データ\uFF0D１"));
    // The escapes keep two look-alike strokes apart: U+FF0D is the full-width hyphen-minus, U+30FC
    // the long vowel mark of katakana.
    QCOMPARE(t.frm->action("MNUUP3")->text(), QString::fromUtf8("データ\u30FC３"));
    QCOMPARE(t.frm->menuBar()->actions().size(), 3);
}

// Every entry the user can choose runs a handler of its row; menus,
// separators and the version line run none.
void TestMainWindow::menuHandlers()
{
    for (int i = 0; i < menutable::kRowCount; ++i) {
        const menutable::Row &row = menutable::kRows[i];
        // The table is a tree written flat: a row is a menu when the next row lies deeper. A row
        // of depth 0 followed by one of depth 1 is a menu, and the last row cannot be one.
        const bool isMenu
            = i + 1 < menutable::kRowCount && menutable::kRows[i + 1].depth > row.depth;
        const bool chosen = !isMenu && *row.caption && qstrcmp(row.name, "MNUINERT") != 0;
        // An equality, so it fails both ways: for an entry that can be chosen but has no handler,
        // and for a menu or separator that has one.
        QVERIFY2(bool(row.handler) == chosen, row.name);
    }
}

void TestMainWindow::submenusOpenFromTheirMenus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("submenu");
    QTest::newRow("リストのセーブ") << "MNUFILE"
                                    << "MNUSAVE";
    QTest::newRow("表示サイズ") << "MNUSET"
                                << "MNUSIZE";
}

// A submenu opened with the keyboard is a popup of the menu it opens from,
// as Wayland requires of a popup that takes the keyboard; a popup of the
// main window would be moved under its menu by Qt with a warning.
void TestMainWindow::submenusOpenFromTheirMenus()
{
    QFETCH(QString, menu);
    QFETCH(QString, submenu);
    TestWindow t;
    t.frm->show();
    // The keys below are meant for popups, which rely on an active window to get the keyboard.
    QVERIFY(QTest::qWaitForWindowActive(t.frm.get()));
    auto *parent = t.frm->findChild<QMenu *>(menu);
    auto *child = t.frm->findChild<QMenu *>(submenu);
    QVERIFY(parent && child);
    t.frm->menuBar()->setActiveAction(parent->menuAction());
    QTRY_VERIFY(parent->isVisible());
    // Highlights the submenu's entry first, because the Right key opens the submenu of the entry
    // that is active.
    parent->setActiveAction(child->menuAction());
    QTest::keyClick(parent, Qt::Key_Right);
    QTRY_VERIFY(child->isVisible());
    // The native windows behind the menus exist only once they have been shown, so this has to
    // follow both waits for visibility.
    QCOMPARE(child->windowHandle()->transientParent(), parent->windowHandle());
    // Closed from the inside out, so that no popup is still open when the window is destroyed.
    QTest::keyClick(child, Qt::Key_Escape);
    QTest::keyClick(parent, Qt::Key_Escape);
}

void TestMainWindow::accessibleDescriptions()
{
    TestWindow t;
    QCOMPARE(t.frm->LBLNUM->accessibleDescription(), QString("ファイルナンバー"));
    QCOMPARE(t.frm->LBLPLTIME->accessibleDescription(), QString("再生時間"));
    QCOMPARE(t.frm->LBLTIME->accessibleDescription(), QString("時計"));
}

// The sizes are outer sizes in twips. The first two differ only in height and the last two only in
// width, so a mix-up of either dimension shows. The word is the one kept in the settings and has
// to match letter for letter, NOMAL included.
void TestMainWindow::windowSizes_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QSize>("outer");
    QTest::newRow("最小") << "MNUSMALL"
                          << "SMALL" << QSize(3264, 1296);
    QTest::newRow("標準") << "MNUNOMAL"
                          << "NOMAL" << QSize(3264, 3500);
    QTest::newRow("最大") << "MNUBIG"
                          << "BIG" << QSize(5412, 3500);
}

void TestMainWindow::windowSizes()
{
    QFETCH(QString, entry);
    QFETCH(QString, word);
    QFETCH(QSize, outer);
    TestWindow t;
    t.frm->action(entry)->trigger();
    // Checks the three entries together: the chosen one is ticked and the other two are not.
    for (const char *size : {"MNUSMALL", "MNUNOMAL", "MNUBIG"})
        QCOMPARE(t.frm->action(size)->isChecked(), entry == QLatin1String(size));
    QCOMPARE(t.store.read(u"REGZORVI", u"SET", u"SIZE"), word);
    // Offscreen windows have no decorations: the window is the outer size.
    QCOMPARE(t.frm->size(), QSize(twips::toPixels(outer.width()), twips::toPixels(outer.height())));

    // The next start opens at the stored size.
    TestWindow next;
    // This window has a settings folder of its own and knows nothing of the first one's choice.
    // The word is therefore written into its store by hand, and before Form_Load(), which is to
    // pick it up.
    next.store.write(u"REGZORVI", u"SET", u"SIZE", word);
    next.frm->Form_Load(QString());
    QVERIFY(next.frm->action(entry)->isChecked());
    QCOMPARE(next.frm->size(), t.frm->size());
}

void TestMainWindow::listDisplay_data()
{
    // The test appends four entries, counted from 0: 0.MID, A.MID, B.MID, C.MID. Number 3 is thus
    // C.MID, 2.5 falls back to entry 2, B.MID, and 9 lies past the end and shows nothing.
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("fullPathFile");
    QTest::addColumn<QString>("nameFile");
    QTest::newRow("entry 3") << "3"
                             << "D:\\MIDI\\C.MID"
                             << "C.MID";
    QTest::newRow("2.5 shows entry 2") << "2.5"
                                       << "D:\\MIDI\\B.MID"
                                       << "B.MID";
    QTest::newRow("beyond the end") << "9"
                                    << ""
                                    << "";
}

void TestMainWindow::listDisplay()
{
    QFETCH(QString, number);
    QFETCH(QString, fullPathFile);
    QFETCH(QString, nameFile);
    TestWindow t;
    FRMZORVI &f = *t.frm;
    for (const char *name : {"0.MID", "A.MID", "B.MID", "C.MID"})
        f.state.appendEntry(QStringLiteral("D:\\MIDI\\") + name, name);
    // The number is set once, before either display is chosen, so the label has to follow each
    // switch by itself.
    f.state.setCurrentNumber(number);

    f.action("MNUFULL")->trigger();
    QVERIFY(f.MNUFULL->isChecked() && !f.MNUFILELI->isChecked());
    QCOMPARE(f.LBLFILE->text(), fullPathFile);
    // Choosing a display also brings its list to the front of the shared rectangle.
    QVERIFY(zIndex(f.LSTPATH) > zIndex(f.LSTFILE));

    f.action("MNUFILELI")->trigger();
    QVERIFY(!f.MNUFULL->isChecked() && f.MNUFILELI->isChecked());
    QCOMPARE(f.LBLFILE->text(), nameFile);
    QVERIFY(zIndex(f.LSTFILE) > zIndex(f.LSTPATH));
    // The folder's validity is part of the condition because a folder that was never made would
    // list no files either, and the check would pass for nothing.
    QVERIFY2(t.configDir.isValid() && QDir(t.configDir.path()).entryList(QDir::Files).isEmpty(),
             "the list display is not stored");
}

void TestMainWindow::cdDeviceMode()
{
    TestWindow t;
    FRMZORVI &f = *t.frm;
    f.state.appendEntry("D:\\Track05.CDA", "Track05.CDA");
    // Empties the journal, so that what is read later was caused by the switch alone.
    t.takeJournal();
    f.MNUCD_Click();
    QVERIFY(f.MNUCD->isChecked() && !f.MNUNOM->isChecked());
    QCOMPARE(f.LBLMNUM->text(), QString("トラック"));
    for (const char *name : {"MNUPLAYING", "MNUFILEL", "MNUSTOP", "MNUSAVE", "MNULOAD"})
        QVERIFY2(!f.action(name)->isVisible(), name);
    // CD mode has a size of its own: 3264 twips wide like the standard size, but 3552 high instead
    // of 3500. The entry for the largest size is ticked all the same.
    QCOMPARE(f.size(), QSize(twips::toPixels(3264), twips::toPixels(3552)));
    QVERIFY(f.MNUBIG->isChecked());
    // Only the first three commands are fixed, and in this order; what the device is told after
    // them is left open.
    QCOMPARE(t.takeJournal().mid(0, 3), QStringList({"DeviceType=CDAudio", "OPEN", "CLOSE"}));
    // For a CD entry the label shows just the track number: Track05.CDA becomes 05.
    QCOMPARE(f.LBLFILE->text(), QString("05"));

    f.MNUNOM_Click();
    // Here the whole journal is compared: going back to normal mode closes the device and sends
    // nothing else.
    QCOMPARE(t.takeJournal(), QStringList({"CLOSE"}));
    QCOMPARE(f.LBLMNUM->text(), QString("ファイルナンバー"));
    for (const char *name : {"MNUPLAYING", "MNUFILEL", "MNUSTOP", "MNUSAVE", "MNULOAD"})
        QVERIFY2(f.action(name)->isVisible(), name);
}

namespace {

// The box around the pixels of area that differ from its background colour,
// in area's coordinates; `background` is taken from area's top-left pixel.
QRect inkBox(const QImage &image, const QRect &area)
{
    // The corner pixel must be free of ink, since any pixel of another colour counts as text.
    const QRgb background = image.pixel(area.topLeft());
    // Starts as a null rectangle, and uniting with that gives the other operand, so the first
    // differing pixel begins the box. Pixels at (3, 2) and (5, 4) give left 3 and right 5, both
    // inclusive. An area without ink leaves the box null, which callers see as isEmpty().
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                box |= QRect(x - area.left(), y - area.top(), 1, 1);
    return box;
}

// The ink of `shown` alone, in its own coordinates: `hidden`, a label that
// lies over part of it, is left out of the picture.
QRect inkWithout(QLabel *shown, QLabel *hidden)
{
    // Hidden only while the picture is taken. It is shown again afterwards, so a caller can
    // measure two overlapping labels in turn with the roles swapped.
    hidden->hide();
    // The parent is grabbed because the label is transparent and needs the panel behind it. RGB32
    // has no alpha to take into account, so colours can be compared directly.
    const QImage image
        = shown->parentWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    hidden->show();
    return inkBox(image, shown->geometry());
}

}  // namespace

// The inset is 2 pixels for buttons and 0 for the labels, which have no bevel. Only the button for
// 指定 sets its two characters one above the other.
void TestMainWindow::captionsWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("inset");  // the bevel around a button's caption
    QTest::addColumn<bool>("stacked");  // one character above the other
    QTest::newRow("指定") << "cmdcast" << 2 << true;
    QTest::newRow("+10") << "CMDUP10" << 2 << false;
    QTest::newRow("-10") << "CMDD10" << 2 << false;
    QTest::newRow("0") << "CMDNUM0" << 2 << false;
    QTest::newRow("Z") << "LBLANIMU0" << 0 << false;
    QTest::newRow("O") << "LBLANIMU1" << 0 << false;
    QTest::newRow("R") << "LBLANIMU2" << 0 << false;
    QTest::newRow("V") << "LBLANIMU3" << 0 << false;
    QTest::newRow("I") << "LBLANIMU4" << 0 << false;
}

// Each caption, drawn at its control's designed size and font, stands whole
// inside it: a pixel clear of the sides, nothing cut at the edges.
void TestMainWindow::captionsWhole()
{
    QFETCH(QString, name);
    QFETCH(int, inset);
    QFETCH(bool, stacked);
    TestWindow t;
    QWidget *control = t.frm->findChild<QWidget *>(name);
    QVERIFY(control);
    // Some of these labels start out hidden and would be missing from the panel's picture, and a
    // disabled caption is drawn in another style.
    control->setEnabled(true);
    control->show();
    // Labels are transparent: the panel's black screen shows behind them.
    QWidget *painted = qobject_cast<QLabel *>(control) ? control->parentWidget() : control;
    // Where the control lies in the picture: its place on the panel for a label, (0, 0) for a
    // button, which is grabbed by itself.
    const QRect inPainted(control->mapTo(painted, QPoint(0, 0)), control->size());
    const QImage image = painted->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // With the bevel left in, its edge would count as ink and its corner would be taken for the
    // background colour.
    const QRect inside = inPainted.adjusted(inset, inset, -inset, -inset);
    const QRect ink = inkBox(image, inside);
    QVERIFY2(!ink.isEmpty(), "the caption is drawn");
    // Both limits are inclusive. In an area 20 pixels wide, the ink may run from column 1 to
    // column 18, leaving columns 0 and 19 blank.
    QVERIFY2(ink.left() >= 1 && ink.right() <= inside.width() - 2,
             qPrintable(QStringLiteral("ink across %1..%2 of %3 px")
                            .arg(ink.left())
                            .arg(ink.right())
                            .arg(inside.width())));
    QVERIFY2(ink.top() >= 1 && ink.bottom() <= inside.height() - 2,
             "ink clear of the top and the bottom");
    // Text on a single line is no taller than the font's line height, so taller ink means that the
    // characters stand one above the other.
    QCOMPARE(ink.height() > control->fontMetrics().height(), stacked);
}

// The values run from 524 to 530 without a gap, so a mapping shifted by one gives the wrong word
// in these rows.
void TestMainWindow::modeWordsWhole_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("word");
    QTest::newRow("WAIT") << 524 << "WAIT";
    QTest::newRow("STOP") << 525 << "STOP";
    QTest::newRow("PLAY") << 526 << "PLAY";
    QTest::newRow("REC") << 527 << "REC";
    QTest::newRow("SEEK") << 528 << "SEEK";
    QTest::newRow("PAUSE") << 529 << "PAUSE";
    QTest::newRow("READY") << 530 << "READY";
}

// The device's mode word, as the mode timer shows it, stands whole and ends
// before "残り", which lies over the last pixel of its label.
void TestMainWindow::modeWordsWhole()
{
    QFETCH(int, mode);
    QFETCH(QString, word);
    TestWindow t;
    FRMZORVI &f = *t.frm;
    // The scripted device reports this mode when asked, and calling the timer's handler makes the
    // window ask at once.
    t.device->modeValue = mode;
    f.TIMMODE_Timer();
    QCOMPARE(f.LBLMODE->text(), word);
    const QRect ink = inkWithout(f.LBLMODE, f.LBLMGP);
    // The neighbour's left edge in this label's own coordinates, which is how the ink is measured.
    // With the labels at 100 and 140 it is 40, and the ink may reach column 39 at most.
    const int neighbour = f.LBLMGP->x() - f.LBLMODE->x();
    QVERIFY2(!ink.isEmpty() && ink.right() < neighbour,
             qPrintable(QStringLiteral("ink across %1..%2; \"残り\" begins at %3 px")
                            .arg(ink.left())
                            .arg(ink.right())
                            .arg(neighbour)));
}

// Minutes are not carried into hours: 754000 ms is 754 s, shown as 12 : 34, and 7200000 ms shows
// as 120 : 0. The rows grow from the shortest texts to the widest ones.
void TestMainWindow::valuesWhole_data()
{
    QTest::addColumn<qint32>("positionMs");
    QTest::addColumn<QString>("number");
    QTest::newRow("0 : 1, 0") << 1000 << "0";
    QTest::newRow("9 : 59, 9") << 599000 << "9";
    QTest::newRow("12 : 34, 99") << 754000 << "99";
    QTest::newRow("59 : 59, 100") << 3599000 << "100";
    QTest::newRow("120 : 0, 999") << 7200000 << "999";
}

// The elapsed time (right-aligned) and the current number stand whole, the
// number ending before the time's label, which lies over its last pixel.
void TestMainWindow::valuesWhole()
{
    QFETCH(qint32, positionMs);
    QFETCH(QString, number);
    TestWindow t;
    FRMZORVI &f = *t.frm;
    f.state.setPositionMs(positionMs);
    f.state.setCurrentNumber(number);
    const QRect time = inkWithout(f.LBLPOS, f.LBLNUM);
    // Right-aligned text that is too wide runs out on the left, so a blank first column is the
    // sign that it fits.
    QVERIFY2(!time.isEmpty() && time.left() >= 1 && time.right() < f.LBLPOS->width(),
             qPrintable(QStringLiteral("%1: ink across %2..%3 of %4 px")
                            .arg(f.LBLPOS->text())
                            .arg(time.left())
                            .arg(time.right())
                            .arg(f.LBLPOS->width())));
    // The same two labels with the roles swapped: now the time is hidden, because it covers the
    // end of the number.
    const QRect shownNumber = inkWithout(f.LBLNUM, f.LBLPOS);
    const int neighbour = f.LBLPOS->x() - f.LBLNUM->x();
    QVERIFY2(!shownNumber.isEmpty() && shownNumber.right() < neighbour,
             qPrintable(QStringLiteral("%1: ink across %2..%3; the time's label begins at %4 px")
                            .arg(f.LBLNUM->text())
                            .arg(shownNumber.left())
                            .arg(shownNumber.right())
                            .arg(neighbour)));
}

// Each name holds something Qt may interpret: tags and entities turn a label into rich text, an
// ampersand marks a menu shortcut, and [*] in a window title is the placeholder for unsaved
// changes. The last row holds invisible direction marks, which must survive too.
void TestMainWindow::textsShownAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("bold markup") << "<b>bold.wav";
    QTest::newRow("picture markup") << "<img src=\"x.png\">.mid";
    QTest::newRow("entity") << "a&amp;b.wav";
    QTest::newRow("modified marker") << "song[*].wav";
    QTest::newRow("right-to-left marks") << QString::fromUtf8("\u200Fשיר\u200E.mid");
}

// A name from a playlist or a memory shows character for character in the
// labels, the lists, the caption and the memory menu entries.
void TestMainWindow::textsShownAsWritten()
{
    QFETCH(QString, text);
    TestWindow t;
    FRMZORVI &f = *t.frm;
    const QString path = QStringLiteral("/m/") + text;
    // Saved first, so that Form_Load() and the click on memory 1 find it in the store. The same
    // text serves as the entry's name and as the memory's title, so one value can be followed
    // through both.
    memories::save(t.store, 1, {path}, {text}, text);
    f.Form_Load(QString());
    f.LIKEIT_Click(1);
    f.MNUFULL_Click();
    f.winId();  // the caption the window system is given

    QCOMPARE(f.LSTFILE->item(0)->text(), text);
    QCOMPARE(f.LSTPATH->item(0)->text(), path);
    QCOMPARE(f.LBLFILE->text(), path);
    QCOMPARE(f.LBLGROUP->text(), text);
    for (QLabel *label : f.findChildren<QLabel *>()) {
        // Labels that show a picture have no text to interpret and are passed over.
        if (label->pixmap().isNull())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }
    f.TIMANI_Timer();
    // Read from the native window and not from windowTitle(), which returns the string as it was
    // set, before Qt deals with the [*] placeholder.
    QCOMPARE(f.windowHandle()->title(),
             QStringLiteral("0番 -") + path + QStringLiteral(" -ZORVIPlayer"));
    for (const char *entry : {"LIKEIT1", "MNUUP1"}) {
        QString shown = f.action(entry)->text();
        // Menu text writes a literal ampersand twice, so that it is not taken for a shortcut mark;
        // this turns it back into the single one the user sees.
        shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
        QCOMPARE(shown, text);
    }
}

// Over any of its buttons the media control shows its own tooltip.
void TestMainWindow::controlTooltipCoversItsButtons()
{
    TestWindow t;
    t.frm->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.frm.get()));
    const QList<QAbstractButton *> buttons = t.frm->MCIZORVI->findChildren<QAbstractButton *>();
    // Fixes the count, so that the loop below cannot pass by finding no buttons.
    QCOMPARE(buttons.size(), 5);
    for (QAbstractButton *button : buttons) {
        QToolTip::hideText();
        const QPoint at = button->rect().center();
        // Sent straight to the button instead of waiting for the mouse to rest there. Qt hands a
        // tooltip event that a widget does not accept on to its parent, which is how the control's
        // own text can appear over its buttons.
        QHelpEvent event(QEvent::ToolTip, at, button->mapToGlobal(at));
        QApplication::sendEvent(button, &event);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("オーディオのコントロール"));
    }
}

// Supplies main() with a QApplication, which widgets need. The class with Q_OBJECT is defined in
// this source file, so its moc output has to be included here as well.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
