/*
 * Drives the file selection dialog through mouse clicks, key presses and direct handler calls,
 * then compares its lists, captions and prompts with expected values. Most tests build a Session,
 * which fills the main window's playlist, opens the dialog over it and supplies a temporary folder
 * to browse. A folder or drive choice flows into the file list, from there into the paired name
 * and path lists, and reaches the main window's playlist on confirmation. Messages go to scripted
 * prompts, which record title, text and style for comparison. Tests that take permissions away
 * restore them afterwards so that the temporary folder can be deleted.
 */
#include "resources/pictures/pictures.h"
#include "tests/support/permissions.h"
#include "tests/support/testwindow.h"
#include "ui/classic/twips.h"
#include "ui/filedialog/filecontrols.h"
#include "ui/filedialog/frmfile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <optional>

// The file selection dialog over a real main window (scripted device and
// prompts), browsing folders of empty media files made by each test.
class TestFileDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs these private slots in the order declared. A slot ending in _data supplies rows
    // to the slot of the same name without the suffix, which then runs once per row with a fresh
    // Session; a misspelt suffix would break that pairing.
    void controlGeometry_data();
    void controlGeometry();
    void windowAtCreation();
    void tabOrder();
    void patternFilter_data();
    void patternFilter();
    void patternPickedAgainListsFolder();
    void folderList();
    void unlistableFolder_data();
    void unlistableFolder();
    void openingAFolder_data();
    void openingAFolder();
    void driveChange_data();
    void driveChange();
    void systemDrives();
    void addingFiles_data();
    void addingFiles();
    void doubleClickAddsFile();
    void removing_data();
    void removing();
    void removingLeavesNothingSelected_data();
    void removingLeavesNothingSelected();
    void fullPathClick_data();
    void fullPathClick();
    void switchingLists_data();
    void switchingLists();
    void countMessage_data();
    void countMessage();
    void opening_data();
    void opening();
    void confirm_data();
    void confirm();
    void cancel_data();
    void cancel();
    void keysPressNoButton_data();
    void keysPressNoButton();
};

namespace {

// The names are in case-insensitive alphabetical order, so the constant can be compared directly
// with what the file list shows. They mix upper and lower case, and each matches the pattern
// selected at creation; a new entry must keep both properties.
const QStringList kFiveFiles {"a1.mid", "B2.WAV", "c3.avi", "D4.MID", "e5.wav"};

// A main window with a playlist of "/m/0.WAV", "/m/1.WAV", ..., the dialog
// opened over it and a temporary folder for media files.
struct Session
{
    // Members are destroyed in reverse order, so the media folder is deleted while the main window
    // still exists. The dialog is a child of that window, hence the plain pointer: it must not be
    // deleted here, and it dangles once the dialog has been closed and destroyed.
    TestWindow t;
    QTemporaryDir media;
    FRMFILE *dialog = nullptr;

    // The playlist has to be filled before the dialog opens, because opening is what copies its
    // entries into the dialog's two lists.
    explicit Session(int playlistSize = 0)
    {
        t.setPlaylist(playlistSize);
        dialog = FRMFILE::open(*t.frm, t.frm->state, t.frm->prompts());
    }

    // Makes media/relative with empty files of the given names.
    QString makeFolder(const QString &relative, const QStringList &files) const
    {
        // The result is compared with paths reported by the dialog, so it is cleaned to a form
        // without doubled or trailing slashes.
        const QString folder = QDir::cleanPath(media.filePath(relative));
        // Missing parents are made too, and an existing folder is accepted. Tests rely on this to
        // add files to a folder already being shown.
        QDir().mkpath(folder);
        for (const QString &file : files) {
            QFile f(QDir(folder).filePath(file));
            f.open(QIODevice::WriteOnly);
        }
        return folder;
    }

    // Opens a folder of the given files in the folder list.
    QString browse(const QString &relative, const QStringList &files)
    {
        const QString folder = makeFolder(relative, files);
        // Setting the path also makes the file list follow, so files must exist beforehand to be
        // listed. Whatever is added later appears after another listing.
        dialog->DirFILE->setPath(folder);
        return folder;
    }
};

QStringList texts(const QListWidget *list)
{
    return itemTexts(list);
}

QStringList mainNames(const TestWindow &t)
{
    return texts(t.frm->LSTFILE);
}

QStringList mainPaths(const TestWindow &t)
{
    return texts(t.frm->LSTPATH);
}

// Gives the selected row numbers as strings in row order, whatever order they were selected in:
// rows 2 and 0 give "0", "2". No selection gives an empty list.
QStringList selectedRows(const QListWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            rows << QString::number(i);
    }
    return rows;
}

QPoint rowCenter(QListWidget *list, int row)
{
    // Item rectangles are relative to the viewport and move with scrolling, so the row is scrolled
    // into view before its position is read. Otherwise a click could land outside the visible area
    // and hit nothing.
    list->scrollToItem(list->item(row));
    return list->visualItemRect(list->item(row)).center();
}

// Clicks one row; "ctrl 3" and "shift 3" click with the modifier.
void clickRow(QListWidget *list, const QString &click)
{
    // A plain "3" splits into one word that is both first and last: no modifier is matched and the
    // row is still read from the last word. "ctrl 3" gives the modifier from the first word and
    // row 3 from the last.
    const QStringList words = click.split(u' ');
    Qt::KeyboardModifiers modifiers;
    if (words.first() == QLatin1String("ctrl"))
        modifiers = Qt::ControlModifier;
    else if (words.first() == QLatin1String("shift"))
        modifiers = Qt::ShiftModifier;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      rowCenter(list, words.last().toInt()));
}

// A double-click as the mouse makes it: press, release, double-click, release.
// QTest's double-click alone would find no pressed entry.
void doubleClickRow(QListWidget *list, int row)
{
    // The point is worked out once, before any event is sent. The double-click may remove the
    // entry, and the final release must still go to the same place instead of asking for a row
    // that may no longer exist.
    const QPoint at = rowCenter(list, row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

// The name of the control seen at a point of the dialog, given in twips.
QString controlAt(FRMFILE *dialog, int left, int top)
{
    // The lookup returns the deepest widget at the point, which for a list is its inner viewport.
    // The loop climbs until it reaches a direct child of the dialog, whose object name identifies
    // the control. A point over no child gives an empty string.
    QWidget *hit = dialog->childAt(twips::rect(left, top, 0, 0).topLeft());
    while (hit && hit->parentWidget() != dialog)
        hit = hit->parentWidget();
    return hit ? hit->objectName() : QString();
}

// The list of the pair that is seen: the one in front at the lists' center.
QString frontList(FRMFILE *dialog)
{
    // Both lists occupy the rectangle at 1920, 0 with size 1932 by 2760, so the center is 1920 +
    // 966 = 2886 across and 1380 down. Only the stacking order decides which one is found there.
    return controlAt(dialog, 2886, 1380);
}

// Entries k of the session playlist, as names and as paths.
QStringList playlistNames(const QList<int> &indices)
{
    QStringList names;
    for (int i : indices)
        names << QString::number(i) + QStringLiteral(".WAV");
    return names;
}

QStringList playlistPaths(const QList<int> &indices)
{
    QStringList paths;
    for (int i : indices)
        paths << QStringLiteral("/m/%1.WAV").arg(i);
    return paths;
}

}  // namespace

// --- The window as created ---------------------------------------------------

void TestFileDialog::controlGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twipsRect");
    QTest::addColumn<QString>("caption");
    // An empty caption belongs to a control that is not a push button, and the test does not
    // compare it.
    QTest::newRow("DrvFILE") << "DrvFILE" << QRect(0, 0, 1932, 276) << "";
    QTest::newRow("DirFILE") << "DirFILE" << QRect(0, 240, 1932, 1656) << "";
    QTest::newRow("FilFILE") << "FilFILE" << QRect(0, 1920, 1932, 1170) << "";
    QTest::newRow("LSTFILE") << "LSTFILE" << QRect(1920, 0, 1932, 2760) << "";
    // The same rectangle as LSTFILE on purpose: the two lists lie on top of each other and are
    // switched by bringing one to the front.
    QTest::newRow("LSTPATH") << "LSTPATH" << QRect(1920, 0, 1932, 2760) << "";
    QTest::newRow("CMBPAT") << "CMBPAT" << QRect(0, 3240, 3852, 276) << "";
    QTest::newRow("CMDCHANGE") << "CMDCHANGE" << QRect(2040, 2880, 1812, 252) << "フルパスリスト";
    QTest::newRow("CMDADD") << "CMDADD" << QRect(0, 3516, 972, 372) << "追加 =>";
    QTest::newRow("CMDPLUS") << "CMDPLUS" << QRect(972, 3516, 1092, 372) << "全追加=>";
    QTest::newRow("CMDDE") << "CMDDE" << QRect(2062, 3516, 972, 372) << "<= 削除";
    QTest::newRow("CMDDEL") << "CMDDEL" << QRect(3024, 3516, 852, 372) << "<=全削除";
    QTest::newRow("CMDOK") << "CMDOK" << QRect(0, 3888, 972, 372) << "決定";
    QTest::newRow("CMDCANCEL") << "CMDCANCEL" << QRect(972, 3888, 1092, 372) << "キャンセル";
    QTest::newRow("CMDCOUNT") << "CMDCOUNT" << QRect(2064, 3888, 1812, 372) << "指定ファイル数";
}

void TestFileDialog::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, twipsRect);
    QFETCH(QString, caption);
    Session s;
    // The search is limited to direct children because geometry is relative to the parent. A
    // widget nested deeper would report coordinates that are not the dialog's.
    auto *control = s.dialog->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY2(control, qPrintable(name));
    // The expected rectangle goes through the twips conversion as a whole, so any rounding is that
    // of the shared helper and not worked out a second time here.
    QCOMPARE(control->geometry(),
             twips::rect(twipsRect.x(), twipsRect.y(), twipsRect.width(), twipsRect.height()));
    // A control hidden behind another still counts as visible in Qt, so this holds for both lists
    // of the stacked pair.
    QVERIFY(control->isVisible());
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(button->text(), caption);
        // Enter anywhere in a dialog presses its default button, so a default here would let a key
        // press confirm or clear by accident.
        QVERIFY(!button->isDefault());
    }
}

void TestFileDialog::windowAtCreation()
{
    Session s;
    FRMFILE *d = s.dialog;
    QCOMPARE(d->windowTitle(), QStringLiteral("再生ファイルの設定"));
    QCOMPARE(d->parentWidget(), s.t.frm.get());
    QVERIFY(d->isWindow());
    QCOMPARE(d->windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = d->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    const QSize client = twips::rect(0, 0, 3900, 4260).size();
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    QCOMPARE(d->minimumSize(), client);
    QCOMPARE(d->maximumSize(), client);
    QCOMPARE(d->pos(), twips::rect(5010, 1845, 0, 0).topLeft());
    // Both images are converted to one pixel format first, since images of different formats can
    // compare unequal even when they look the same.
    QCOMPARE(d->windowIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32),
             pictures::programIconImage(32).convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(d->font(), QApplication::font());

    // Not modal: the main window goes on working.
    QVERIFY(d->isVisible());
    QCOMPARE(d->windowModality(), Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    QCOMPARE(d->focusWidget(), d->DirFILE);
    QCOMPARE(frontList(d), QStringLiteral("LSTFILE"));
    // The drive list covers the folder list's top edge.
    QCOMPARE(controlAt(d, 900, 250), QStringLiteral("DrvFILE"));
    QCOMPARE(controlAt(d, 900, 300), QStringLiteral("DirFILE"));

    QVERIFY(!d->CMBPAT->isEditable());
    QStringList patterns;
    for (int i = 0; i < d->CMBPAT->count(); ++i)
        patterns << d->CMBPAT->itemText(i);
    QCOMPARE(patterns, (QStringList {"*.MID;*.WAV;*.AVI", "*.WAV", "*.AVI", "*.MID"}));
    QCOMPARE(d->CMBPAT->currentIndex(), 0);
    QCOMPARE(d->FilFILE->pattern(), QStringLiteral("*.MID;*.WAV;*.AVI"));
    QCOMPARE(d->FilFILE->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The file list must already show the folder list's starting folder, without waiting for a
    // first change of folder.
    QCOMPARE(d->FilFILE->path(), d->DirFILE->path());
}

void TestFileDialog::tabOrder()
{
    Session s;
    const QStringList expected {"DirFILE", "FilFILE",   "DrvFILE",  "CMBPAT", "LSTPATH",
                                "LSTFILE", "CMDCHANGE", "CMDCOUNT", "CMDOK",  "CMDCANCEL",
                                "CMDDEL",  "CMDPLUS",   "CMDDE",    "CMDADD"};
    QStringList order;
    QWidget *w = s.dialog->DirFILE;
    // The focus chain is a ring that also holds inner widgets such as viewports, so direct
    // children with an expected name are picked out of it. The walk starts at the control it ends
    // on, which is why the test for the end comes after the step.
    do {
        if (w->parentWidget() == s.dialog && expected.contains(w->objectName()))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != s.dialog->DirFILE);
    QCOMPARE(order, expected);
}

// --- Browsing --------------------------------------------------------------------

void TestFileDialog::patternFilter_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("listed");
    // Matching ignores case, and the result is sorted although the files are created in the order
    // c, B, A.
    QTest::newRow("all three") << 0 << QStringList {"A.mid", "B.WAV", "c.Avi"};
    QTest::newRow("wave") << 1 << QStringList {"B.WAV"};
    QTest::newRow("video") << 2 << QStringList {"c.Avi"};
    QTest::newRow("midi") << 3 << QStringList {"A.mid"};
}

void TestFileDialog::patternFilter()
{
    QFETCH(int, index);
    QFETCH(QStringList, listed);
    Session s;
    // Three files must not show under any pattern: "d.mp3" has another extension, "e.MIDI" merely
    // begins like "*.MID", and ".f.wav" is a hidden file although its extension matches.
    s.browse(QStringLiteral("mixed"), {"c.Avi", "B.WAV", "A.mid", "d.mp3", "e.MIDI", ".f.wav"});
    // A folder whose name matches the wave pattern must not be listed as a file. It is made after
    // the first listing, and the pattern changes below list the folder again with it present.
    s.makeFolder(QStringLiteral("mixed/sub.WAV"), {});
    // Setting a combo box to the index it already has signals no change, so another pattern is
    // chosen first. Index 0 is reached by way of 1, and index 3 by way of (3 + 1) % 4 = 0.
    s.dialog->CMBPAT->setCurrentIndex((index + 1) % s.dialog->CMBPAT->count());
    s.dialog->CMBPAT->setCurrentIndex(index);
    QCOMPARE(s.dialog->FilFILE->fileNames(), listed);
}

// Picking the pattern already shown lists the folder again: a file added
// meanwhile shows.
void TestFileDialog::patternPickedAgainListsFolder()
{
    Session s;
    s.browse(QStringLiteral("growing"), {"A.mid"});
    QCOMPARE(s.dialog->FilFILE->fileNames(), QStringList {"A.mid"});
    s.makeFolder(QStringLiteral("growing"), {"B.wav"});
    // The popup is opened for real, which needs the window on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(s.dialog));
    s.dialog->CMBPAT->showPopup();
    QTRY_VERIFY(s.dialog->CMBPAT->view()->isVisible());
    // Return in the popup picks the highlighted entry, which is the current one. The index stays
    // 0, so no index change is signalled and the new listing has to come from the act of picking
    // itself.
    QTest::keyClick(s.dialog->CMBPAT->view(), Qt::Key_Return);
    QCOMPARE(s.dialog->CMBPAT->currentIndex(), 0);
    QCOMPARE(s.dialog->FilFILE->fileNames(), (QStringList {"A.mid", "B.wav"}));
}

void TestFileDialog::folderList()
{
    Session s;
    const QString top = s.makeFolder(QStringLiteral("top"), {"t.mid"});
    s.makeFolder(QStringLiteral("top/Beta"), {"b.wav"});
    s.makeFolder(QStringLiteral("top/alpha"), {});
    DirListBox *dir = s.dialog->DirFILE;
    QVERIFY(dir->setPath(top));

    // The folder list shows the root, then each component of the path, then the subfolders. For a
    // path such as "/tmp/x/top" that is "/", "tmp", "x", "top", "alpha", "Beta": four entries
    // before the subfolders, so topRow is 3. "alpha" comes before "Beta" because the order ignores
    // case.
    QStringList expected = top.split(u'/', Qt::SkipEmptyParts);
    expected.prepend(QStringLiteral("/"));
    const int topRow = int(expected.size()) - 1;
    expected << "alpha"
             << "Beta";
    QCOMPARE(texts(dir), expected);
    QCOMPARE(dir->currentRow(), topRow);
    QCOMPARE(s.dialog->FilFILE->fileNames(), QStringList {"t.mid"});

    // Double-click opens a subfolder; the file list follows.
    doubleClickRow(dir, topRow + 2);
    QCOMPARE(dir->path(), top + QStringLiteral("/Beta"));
    QCOMPARE(s.dialog->FilFILE->fileNames(), QStringList {"b.wav"});
    QCOMPARE(s.dialog->FilFILE->path(), top + QStringLiteral("/Beta"));

    // Enter on a component of the path goes back up.
    dir->setFocus();
    // The components above "Beta" are unchanged after going down, so topRow still points to "top"
    // in the new listing.
    dir->setCurrentRow(topRow);
    QTest::keyClick(dir, Qt::Key_Return);
    QCOMPARE(dir->path(), top);
    QCOMPARE(s.dialog->FilFILE->fileNames(), QStringList {"t.mid"});
}

void TestFileDialog::unlistableFolder_data()
{
    QTest::addColumn<bool>("removeIt");  // else take away every permission
    QTest::newRow("removed while shown") << true;
    QTest::newRow("no permission") << false;
}

void TestFileDialog::unlistableFolder()
{
    QFETCH(bool, removeIt);
    Session s;
    const QString folder = s.browse(QStringLiteral("shut"), kFiveFiles);
    QCOMPARE(s.dialog->FilFILE->count(), kFiveFiles.size());
    // Held in an optional because it is wanted for one row only, and has to start after the
    // permissions are removed and end before they are restored.
    std::optional<PermissionChecksEnforced> asUser;
    if (removeIt) {
        QVERIFY(QDir(folder).removeRecursively());
    } else {
        QVERIFY(QFile::setPermissions(folder, {}));
        asUser.emplace();
        // Confirms that the missing permissions take effect for this process. If the folder could
        // still be read, the check below would not be testing an unreadable one.
        QVERIFY2(QDir(folder).entryList(QDir::Files).isEmpty(), "the folder is still listable");
    }
    // The folder shown has not changed, so the handler is called directly to force a new listing.
    // The old names must disappear instead of staying from the earlier listing.
    s.dialog->DirFILE_Change();
    QCOMPARE(s.dialog->FilFILE->fileNames(), QStringList());
    asUser.reset();
    // Owner access is given back so that the temporary folder can be removed. In the row that
    // deleted the folder this call fails without consequence.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

namespace {
// Carried through the data table as int and cast back in the test, so the enum needs no
// registration as a meta type. The other gesture enums are passed the same way.
enum class Opening { DoubleClick, Enter };
}

void TestFileDialog::openingAFolder_data()
{
    using P = QFile::Permission;
    const QFile::Permissions all = P::ReadOwner | P::WriteOwner | P::ExeOwner;
    QTest::addColumn<int>("how");
    QTest::addColumn<QFile::Permissions>("permissions");  // of the subfolder, as a user
    QTest::addColumn<bool>("readable");
    QTest::newRow("readable, double-click") << int(Opening::DoubleClick) << all << true;
    QTest::newRow("readable, Enter") << int(Opening::Enter) << all << true;
    QTest::newRow("no permission, double-click")
        << int(Opening::DoubleClick) << QFile::Permissions() << false;
    QTest::newRow("no permission, Enter") << int(Opening::Enter) << QFile::Permissions() << false;
    // Reading a folder's names and entering it are separate permissions. This row leaves the names
    // readable but denies entry, and the next does the reverse; either lack alone must count as
    // unreadable.
    QTest::newRow("cannot be searched")
        << int(Opening::DoubleClick) << (all & ~P::ExeOwner) << false;
    QTest::newRow("cannot be read") << int(Opening::DoubleClick) << (all & ~P::ReadOwner) << false;
}

// A subfolder chosen in the folder list that cannot be read gives its
// message, and the folder and file lists stay on the folder they showed.
void TestFileDialog::openingAFolder()
{
    QFETCH(int, how);
    QFETCH(QFile::Permissions, permissions);
    QFETCH(bool, readable);
    Session s;
    // The subfolder is made before browsing so that it is already in the folder list when its row
    // is looked up. Making it also creates "start", which the next call then fills.
    const QString sub = s.makeFolder(QStringLiteral("start/sub"), {"x.avi"});
    const QString start = s.browse(QStringLiteral("start"), kFiveFiles);
    DirListBox *dir = s.dialog->DirFILE;
    const QStringList shown = texts(dir);
    const int row = int(shown.indexOf(QStringLiteral("sub")));
    // Row 0 is the root and a name not found gives -1, so this rules out both.
    QVERIFY(row > 0);
    // Permissions change after the listing, so the entry is still there to be chosen and the
    // failure comes at the moment of opening.
    QVERIFY(QFile::setPermissions(sub, permissions));
    {
        // The scope covers just the gesture. It ends before the permissions are restored and
        // before the results are compared.
        PermissionChecksEnforced asUser;
        if (Opening(how) == Opening::DoubleClick) {
            doubleClickRow(dir, row);
        } else {
            dir->setFocus();
            dir->setCurrentRow(row);
            QTest::keyClick(dir, Qt::Key_Return);
        }
    }
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (readable) {
        QCOMPARE(s.t.prompts.asked, QStringList());
        QCOMPARE(dir->path(), sub);
        QCOMPARE(s.dialog->FilFILE->fileNames(), QStringList {"x.avi"});
    } else {
        QCOMPARE(s.t.prompts.asked, QStringList {"ふぁいる指定|フォルダが読めませんよ。"});
        QCOMPARE(s.t.prompts.styles, QList<Prompts::Style> {Prompts::Style::Ok});
        QCOMPARE(dir->path(), start);
        // The whole folder list is compared as well as the path, so a list emptied or rebuilt for
        // the refused folder would be noticed.
        QCOMPARE(texts(dir), shown);
        QCOMPARE(s.dialog->FilFILE->path(), start);
        QCOMPARE(s.dialog->FilFILE->fileNames(), kFiveFiles);
    }
}

void TestFileDialog::driveChange_data()
{
    const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QTest::addColumn<QString>("root");  // under the media folder
    // The permissions are applied to "other" in every row, but they matter only where "other" is
    // the chosen root.
    QTest::addColumn<QFile::Permissions>("permissions");  // of "other", as a user
    QTest::addColumn<bool>("ready");
    QTest::newRow("missing folder") << "gone" << all << false;
    QTest::newRow("plain file") << "start/a1.mid" << all << false;
    QTest::newRow("readable folder") << "other" << all << true;
    QTest::newRow("folder without permission") << "other" << QFile::Permissions() << false;
}

void TestFileDialog::driveChange()
{
    QFETCH(QString, root);
    QFETCH(QFile::Permissions, permissions);
    QFETCH(bool, ready);
    Session s;
    const QString start = s.browse(QStringLiteral("start"), kFiveFiles);
    const QString other = s.makeFolder(QStringLiteral("other"), {"x.avi"});
    const QString chosen = QDir::cleanPath(s.media.filePath(root));
    DriveListBox *drv = s.dialog->DrvFILE;
    // The real drives are replaced by two known entries, each a root and a label. The start folder
    // lies under "/" and not under the chosen root, so entry 0 becomes current, and filling the
    // list must not raise a message.
    drv->setDrives({{"/", "/"}, {chosen, QStringLiteral("テスト")}}, start);
    QCOMPARE(drv->currentIndex(), 0);
    QVERIFY(s.t.prompts.asked.isEmpty());

    QVERIFY(QFile::setPermissions(other, permissions));
    {
        PermissionChecksEnforced asUser;
        // Whether the drive is ready is decided while the index changes, so the change has to
        // happen inside the scope that enforces permissions.
        drv->setCurrentIndex(1);
    }
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The drive list keeps the chosen entry even when the drive is refused, while the folder and
    // file lists stay on the earlier folder. The two can therefore disagree after a failure.
    QCOMPARE(drv->currentText(), QStringLiteral("テスト"));
    if (ready) {
        QCOMPARE(s.t.prompts.asked, QStringList());
        QCOMPARE(s.dialog->DirFILE->path(), other);
        QCOMPARE(s.dialog->FilFILE->fileNames(), QStringList {"x.avi"});
    } else {
        QCOMPARE(s.t.prompts.asked, QStringList {"ふぁいる指定|デバイスの準備ができてませんよ。"});
        QCOMPARE(s.t.prompts.styles, QList<Prompts::Style> {Prompts::Style::Ok});
        QCOMPARE(s.dialog->DirFILE->path(), start);
        QCOMPARE(s.dialog->FilFILE->path(), start);
        QCOMPARE(s.dialog->FilFILE->fileNames(), kFiveFiles);
    }
}

void TestFileDialog::systemDrives()
{
    const QList<Drive> drives = DriveListBox::systemDrives();
    QStringList roots;
    for (const Drive &drive : drives) {
        QVERIFY2(QDir::isAbsolutePath(drive.root), qPrintable(drive.root));
        QVERIFY(!drive.label.isEmpty());
        // Checked before the root is appended, so a root that occurs twice fails at its second
        // appearance.
        QVERIFY2(!roots.contains(drive.root), qPrintable(drive.root));
        roots << drive.root;
    }
    QVERIFY(roots.contains(QDir::homePath()));
}

// --- Collecting and removing --------------------------------------------------

namespace {
enum class Gesture { AddButton, DblClickHandler, AddAllButton };
}

void TestFileDialog::addingFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("gesture");
    QTest::addColumn<QList<int>>("added");  // indices into files
    const auto add = int(Gesture::AddButton);
    const auto dbl = int(Gesture::DblClickHandler);
    const auto all = int(Gesture::AddAllButton);
    const QStringList none;
    // The clicks select row 2 and then row 0, yet the entries are added as 0, 2: adding follows
    // the order of the list and not of the clicks.
    QTest::newRow("third then first: list order")
        << kFiveFiles << QStringList {"2", "ctrl 0"} << add << QList<int> {0, 2};
    QTest::newRow("range with shift")
        << kFiveFiles << QStringList {"1", "shift 3"} << add << QList<int> {1, 2, 3};
    QTest::newRow("click selects one only")
        << kFiveFiles << QStringList {"1", "4"} << add << QList<int> {4};
    // The second click takes the selection away but leaves row 2 as the current entry. Nothing may
    // be added, so the button must go by selection and not by current entry.
    QTest::newRow("selection toggled away")
        << kFiveFiles << QStringList {"2", "ctrl 2"} << add << QList<int> {};
    QTest::newRow("add without current entry") << kFiveFiles << none << add << QList<int> {};
    QTest::newRow("add from empty list") << none << none << add << QList<int> {};
    // Rows 1 and 3 are both selected here, and row 3 is current. The handler goes by the current
    // entry, so row 1 is left out.
    QTest::newRow("double-click: current entry only")
        << kFiveFiles << QStringList {"1", "ctrl 3"} << dbl << QList<int> {3};
    QTest::newRow("double-click without current entry")
        << kFiveFiles << none << dbl << QList<int> {};
    QTest::newRow("all ignores the selection")
        << kFiveFiles << QStringList {"1"} << all << QList<int> {0, 1, 2, 3, 4};
    QTest::newRow("all from empty list") << none << none << all << QList<int> {};
}

void TestFileDialog::addingFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, clicks);
    QFETCH(int, gesture);
    QFETCH(QList<int>, added);
    // Two entries are there beforehand, which shows that new ones are appended and do not replace
    // what the lists hold.
    Session s(2);
    const QString folder = s.browse(QStringLiteral("music"), files);
    FileListBox *fil = s.dialog->FilFILE;
    QCOMPARE(fil->fileNames(), files);
    for (const QString &click : clicks)
        clickRow(fil, click);
    const QStringList selectedBefore = selectedRows(fil);

    switch (Gesture(gesture)) {
    case Gesture::AddButton: QTest::mouseClick(s.dialog->CMDADD, Qt::LeftButton); break;
    // Called directly because a real double-click would first change the selection and the current
    // entry that the row has set up. The mouse path has its own test.
    case Gesture::DblClickHandler: s.dialog->FilFILE_DblClick(); break;
    case Gesture::AddAllButton: QTest::mouseClick(s.dialog->CMDPLUS, Qt::LeftButton); break;
    }

    QStringList names = playlistNames({0, 1}), paths = playlistPaths({0, 1});
    // For added rows 0 and 2 the names become "0.WAV", "1.WAV", "a1.mid", "c3.avi". The path list
    // must grow in the same order, since the same row in both lists stands for one file.
    for (int i : added) {
        names << files[i];
        paths << folder + u'/' + files[i];
    }
    QCOMPARE(texts(s.dialog->LSTFILE), names);
    QCOMPARE(texts(s.dialog->LSTPATH), paths);
    // Adding leaves the selection in the file list as it was, so a second press would add the same
    // files again.
    QCOMPARE(selectedRows(fil), selectedBefore);
}

void TestFileDialog::doubleClickAddsFile()
{
    Session s;
    const QString folder = s.browse(QStringLiteral("dbl"), kFiveFiles);
    // The gesture includes a plain click before the double-click, and the file must still be added
    // once, not twice.
    doubleClickRow(s.dialog->FilFILE, 3);
    QCOMPARE(texts(s.dialog->LSTFILE), QStringList {"D4.MID"});
    QCOMPARE(texts(s.dialog->LSTPATH), QStringList {folder + QStringLiteral("/D4.MID")});
}

namespace {
enum class Removal { Button, ListDoubleClick, ButtonBehindFullPaths, ClearAll };
}

void TestFileDialog::removing_data()
{
    QTest::addColumn<int>("removal");
    QTest::addColumn<int>("selected");  // row of LSTFILE; -1 for none
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("button removes entry 2") << int(Removal::Button) << 2 << QList<int> {0, 1, 3};
    QTest::newRow("double-click removes entry 2")
        << int(Removal::ListDoubleClick) << 2 << QList<int> {0, 1, 3};
    QTest::newRow("button removes the last entry")
        << int(Removal::Button) << 3 << QList<int> {0, 1, 2};
    QTest::newRow("button without selection")
        << int(Removal::Button) << -1 << QList<int> {0, 1, 2, 3};
    // The entry is selected in the name list before the lists are switched. Removal still goes by
    // that selection while the path list is in front.
    QTest::newRow("button while full paths are in front")
        << int(Removal::ButtonBehindFullPaths) << 0 << QList<int> {1, 2, 3};
    QTest::newRow("clear all") << int(Removal::ClearAll) << 1 << QList<int> {};
}

void TestFileDialog::removing()
{
    QFETCH(int, removal);
    QFETCH(int, selected);
    QFETCH(QList<int>, kept);
    Session s(4);
    FRMFILE *d = s.dialog;
    // The double-click selects its row itself, so a click beforehand is needed only for the other
    // removals.
    if (selected >= 0 && Removal(removal) != Removal::ListDoubleClick)
        clickRow(d->LSTFILE, QString::number(selected));

    switch (Removal(removal)) {
    case Removal::Button: QTest::mouseClick(d->CMDDE, Qt::LeftButton); break;
    case Removal::ListDoubleClick: doubleClickRow(d->LSTFILE, selected); break;
    case Removal::ButtonBehindFullPaths:
        d->CMDCHANGE_Click();
        // Makes sure the path list really is in front; otherwise this case would repeat the plain
        // button case.
        QCOMPARE(frontList(d), QStringLiteral("LSTPATH"));
        d->CMDDE_Click();
        break;
    case Removal::ClearAll: QTest::mouseClick(d->CMDDEL, Qt::LeftButton); break;
    }
    QCOMPARE(texts(d->LSTFILE), playlistNames(kept));
    QCOMPARE(texts(d->LSTPATH), playlistPaths(kept));
    // The main window's playlist changes only on "決定".
    QCOMPARE(mainNames(s.t), playlistNames({0, 1, 2, 3}));
}

void TestFileDialog::removingLeavesNothingSelected_data()
{
    QTest::addColumn<int>("removal");
    QTest::newRow("button pressed twice") << int(Removal::Button);
    QTest::newRow("double-click, then the button") << int(Removal::ListDoubleClick);
    QTest::newRow("full path clicked, then the button") << int(Removal::ButtonBehindFullPaths);
}

// One entry chosen, two removals asked for: the second finds nothing selected.
void TestFileDialog::removingLeavesNothingSelected()
{
    QFETCH(int, removal);
    // Removing the middle of three entries leaves a neighbour on both sides. A list may pass its
    // current or selected state to a neighbour when a row goes, and that neighbour would then be
    // lost to the second removal.
    Session s(3);
    FRMFILE *d = s.dialog;
    QVERIFY(QTest::qWaitForWindowExposed(d));
    switch (Removal(removal)) {
    case Removal::Button:
        clickRow(d->LSTFILE, QStringLiteral("1"));
        QTest::mouseClick(d->CMDDE, Qt::LeftButton);
        break;
    case Removal::ListDoubleClick: doubleClickRow(d->LSTFILE, 1); break;
    case Removal::ButtonBehindFullPaths:
        d->CMDCHANGE_Click();
        // In the path list a single click is itself the removal, so no button press follows here.
        QTest::mouseClick(d->LSTPATH->viewport(), Qt::LeftButton, {}, rowCenter(d->LSTPATH, 1));
        break;
    case Removal::ClearAll: QFAIL("not a row of this test"); break;
    }
    QCOMPARE(texts(d->LSTFILE), playlistNames({0, 2}));
    QCOMPARE(selectedRows(d->LSTFILE), QStringList());
    QCOMPARE(selectedRows(d->LSTPATH), QStringList());
    // The second removal request, common to all rows: it must leave entries 0 and 2 in both lists.
    QTest::mouseClick(d->CMDDE, Qt::LeftButton);
    QCOMPARE(texts(d->LSTFILE), playlistNames({0, 2}));
    QCOMPARE(texts(d->LSTPATH), playlistPaths({0, 2}));
}

void TestFileDialog::fullPathClick_data()
{
    QTest::addColumn<int>("row");  // -1: the empty area below the entries
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("entry 1") << 1 << QList<int> {0, 2, 3};
    QTest::newRow("first entry") << 0 << QList<int> {1, 2, 3};
    QTest::newRow("last entry") << 3 << QList<int> {0, 1, 2};
    QTest::newRow("below the entries") << -1 << QList<int> {0, 1, 2, 3};
}

void TestFileDialog::fullPathClick()
{
    QFETCH(int, row);
    QFETCH(QList<int>, kept);
    Session s(4);
    FRMFILE *d = s.dialog;
    // The path list starts behind the name list, so it is brought to the front before being
    // clicked.
    d->CMDCHANGE_Click();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // Five pixels above the bottom edge is below the four entries, so the click hits no item. It
    // must then remove nothing, not even an entry that happens to be current.
    const QPoint at
        = row >= 0 ? rowCenter(d->LSTPATH, row) : QPoint(10, d->LSTPATH->viewport()->height() - 5);
    QTest::mouseClick(d->LSTPATH->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(texts(d->LSTPATH), playlistPaths(kept));
    QCOMPARE(texts(d->LSTFILE), playlistNames(kept));
    QCOMPARE(d->LSTPATH->selectedItems(), QList<QListWidgetItem *>());
}

void TestFileDialog::switchingLists_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("caption");
    // The caption names the list that the next press will bring forward, not the one in front:
    // with names showing it offers the full paths.
    QTest::newRow("none") << 0 << "LSTFILE"
                          << "フルパスリスト";
    QTest::newRow("once") << 1 << "LSTPATH"
                          << "ファイル名リスト";
    QTest::newRow("twice: back to the start") << 2 << "LSTFILE"
                                              << "フルパスリスト";
    QTest::newRow("three times") << 3 << "LSTPATH"
                                 << "ファイル名リスト";
}

void TestFileDialog::switchingLists()
{
    QFETCH(int, presses);
    QFETCH(QString, front);
    QFETCH(QString, caption);
    Session s(3);
    for (int i = 0; i < presses; ++i)
        QTest::mouseClick(s.dialog->CMDCHANGE, Qt::LeftButton);
    QCOMPARE(frontList(s.dialog), front);
    QCOMPARE(s.dialog->CMDCHANGE->text(), caption);
    QCOMPARE(texts(s.dialog->LSTFILE), playlistNames({0, 1, 2}));
    QCOMPARE(texts(s.dialog->LSTPATH), playlistPaths({0, 1, 2}));
}

void TestFileDialog::countMessage_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("asked");
    // Title and text are recorded joined by "|". The title here is spelled differently from the
    // one in the folder and drive messages, and the comparison is exact, so the two must not be
    // merged into one constant.
    QTest::newRow("none") << 0 << "ファイル指定|0個指定されています。";
    QTest::newRow("three") << 3 << "ファイル指定|3個指定されています。";
    QTest::newRow("twelve") << 12 << "ファイル指定|12個指定されています。";
}

void TestFileDialog::countMessage()
{
    QFETCH(int, entries);
    QFETCH(QString, asked);
    Session s(entries);
    QTest::mouseClick(s.dialog->CMDCOUNT, Qt::LeftButton);
    QCOMPARE(s.t.prompts.asked, QStringList {asked});
    QCOMPARE(s.t.prompts.styles, QList<Prompts::Style> {Prompts::Style::Ok});
}

// --- Opening and leaving ----------------------------------------------------------

void TestFileDialog::opening_data()
{
    QTest::addColumn<int>("playlist");
    QTest::addColumn<int>("openings");
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("empty playlist") << 0 << 1 << QList<int> {};
    QTest::newRow("once") << 5 << 1 << QList<int> {0, 1, 2, 3, 4};
    // Opening again while the dialog is shown keeps its entries and appends the playlist once
    // more, so five entries become ten.
    QTest::newRow("twice appends twice") << 5 << 2 << QList<int> {0, 1, 2, 3, 4, 0, 1, 2, 3, 4};
}

void TestFileDialog::opening()
{
    QFETCH(int, playlist);
    QFETCH(int, openings);
    QFETCH(QList<int>, shown);
    Session s(playlist);
    // Starts at 1 because the Session has already opened the dialog once. Further openings must
    // return that same dialog.
    for (int i = 1; i < openings; ++i)
        QCOMPARE(FRMFILE::open(*s.t.frm, s.t.frm->state, s.t.frm->prompts()), s.dialog);
    QVERIFY(s.dialog->isVisible());
    QCOMPARE(texts(s.dialog->LSTFILE), playlistNames(shown));
    QCOMPARE(texts(s.dialog->LSTPATH), playlistPaths(shown));
    // Exactly one dialog may exist under the main window, which a comparison of returned pointers
    // alone would not show.
    QCOMPARE(s.t.frm->findChildren<FRMFILE *>(), QList<FRMFILE *> {s.dialog});
}

void TestFileDialog::confirm_data()
{
    QTest::addColumn<QStringList>("files");
    // Confirming empty lists is valid and must empty the main playlist, not leave its five entries
    // in place.
    QTest::newRow("empty lists") << QStringList {};
    QTest::newRow("three entries") << QStringList {"x.wav", "Y.MID", "z.avi"};
}

void TestFileDialog::confirm()
{
    QFETCH(QStringList, files);
    Session s(5);
    // A number other than zero is set so that the reset to "0" on confirmation can be seen.
    s.t.frm->state.setCurrentNumber(QStringLiteral("4"));
    // This pointer becomes null by itself when the dialog is destroyed, which makes the deletion
    // observable without touching freed memory.
    QPointer<FRMFILE> dialog = s.dialog;
    const QString folder = s.browse(QStringLiteral("new"), files);
    // Clearing comes before adding, so the lists end up with just the browsed files and none of
    // the five playlist entries.
    dialog->CMDDEL_Click();
    dialog->CMDPLUS_Click();
    QStringList paths;
    for (const QString &file : files)
        paths << folder + u'/' + file;

    QTest::mouseClick(dialog->CMDOK, Qt::LeftButton);
    QCOMPARE(mainNames(s.t), files);
    QCOMPARE(mainPaths(s.t), paths);
    QCOMPARE(s.t.frm->LBLNUM->text(), QStringLiteral("0"));
    QCOMPARE(s.t.frm->state.LOADFLAG, quint8(1));
    QVERIFY(s.t.frm->isVisible());
    // Destruction may come later than the click, so the check keeps processing events until the
    // pointer is null.
    QTRY_VERIFY(dialog.isNull());
}

void TestFileDialog::cancel_data()
{
    QTest::addColumn<bool>("closeBox");  // else the "キャンセル" button
    QTest::newRow("cancel button") << false;
    QTest::newRow("close box") << true;
}

void TestFileDialog::cancel()
{
    QFETCH(bool, closeBox);
    Session s(5);
    s.t.frm->state.setCurrentNumber(QStringLiteral("4"));
    QPointer<FRMFILE> dialog = s.dialog;
    s.browse(QStringLiteral("edits"), kFiveFiles);
    // The dialog is left with other entries and with the path list in front, so anything carried
    // over to the main window or to the next dialog would show up below.
    dialog->CMDDEL_Click();
    dialog->CMDPLUS_Click();
    dialog->CMDCHANGE_Click();

    if (closeBox)
        dialog->close();
    else
        QTest::mouseClick(dialog->CMDCANCEL, Qt::LeftButton);
    QCOMPARE(mainNames(s.t), playlistNames({0, 1, 2, 3, 4}));
    QCOMPARE(mainPaths(s.t), playlistPaths({0, 1, 2, 3, 4}));
    QCOMPARE(s.t.frm->LBLNUM->text(), QStringLiteral("4"));
    // Confirming sets this flag to 1; leaving without confirming must keep it at 0.
    QCOMPARE(s.t.frm->state.LOADFLAG, quint8(0));

    // Reopened at once, before the closed one is gone: a new dialog that
    // starts from the playlist as it is, none of the edits kept.
    FRMFILE *reopened = FRMFILE::open(*s.t.frm, s.t.frm->state, s.t.frm->prompts());
    // A closed dialog can still exist as a child of the main window until events are processed.
    // Opening must not hand it back, since it is about to be destroyed and still holds the
    // discarded edits.
    QVERIFY(reopened != dialog);
    QCOMPARE(texts(reopened->LSTFILE), playlistNames({0, 1, 2, 3, 4}));
    QCOMPARE(reopened->CMDCHANGE->text(), QStringLiteral("フルパスリスト"));
    QTRY_VERIFY(dialog.isNull());
}

void TestFileDialog::keysPressNoButton_data()
{
    QTest::addColumn<int>("key");
    // By default a Qt dialog closes on Escape and may press a button on Return or Enter. Those
    // last two are separate key codes, main keyboard and keypad, so each has its own row.
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestFileDialog::keysPressNoButton()
{
    QFETCH(int, key);
    Session s(3);
    s.t.frm->state.setCurrentNumber(QStringLiteral("2"));
    s.browse(QStringLiteral("keys"), kFiveFiles);
    // The dialog's lists are emptied first. Should a key confirm by mistake, the main playlist
    // would become empty and the comparison below would fail.
    s.dialog->CMDDEL_Click();
    // Both controls are cast to their common base because a braced list needs elements of one
    // type. One list holds files and the other is now empty, so the keys are tried with and
    // without entries.
    for (QWidget *focus :
         {static_cast<QWidget *>(s.dialog->FilFILE), static_cast<QWidget *>(s.dialog->LSTFILE)}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key(key));
    }
    QVERIFY(s.dialog->isVisible());
    QCOMPARE(mainNames(s.t), playlistNames({0, 1, 2}));
    QCOMPARE(s.t.frm->LBLNUM->text(), QStringLiteral("2"));
    QCOMPARE(s.t.frm->state.LOADFLAG, quint8(0));
}

// Supplies main with a QApplication, which widgets need before they can be created. The moc file
// is included after it because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
