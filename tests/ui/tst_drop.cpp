// Files, lists and folders dropped on the main window, with Qt's own drag
// events sent where a user drops them: on the playlist.

#include "tests/support/files.h"
#include "tests/support/testwindow.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QTimer>

// The rows share one folder of sample files, while each row gets a fresh window.
class TestDrop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void drop_data();
    void drop();

private:
    // A member rather than a local, so the files outlive initTestCase and are still there when a
    // row's drop is read. They are removed with the test object.
    QTemporaryDir m_dir;
};

namespace {

// "@" stands for the test's folder.
QStringList inFolder(QStringList texts, const QString &folder)
{
    return texts.replaceInStrings(QStringLiteral("@"), folder);
}

}  // namespace

void TestDrop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    QVERIFY(dir.mkpath(QStringLiteral("folder/sub")));
    for (const char *name : {"one.wav", "two.MID", "notes.txt", "folder/b.avi", "folder/A.wav",
                             "folder/c.txt", "folder/sub/deep.wav"})
        QVERIFY(writeFile(dir.filePath(QLatin1String(name))));
    // The list mixes a comment line, paths relative to its own folder and a web address. The row
    // "a list and a file" expects the two paths only.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("list.m3u")),
                      "#EXTM3U\r\nfolder/b.avi\r\nhttp://127.0.0.1:9/x.wav\r\none.wav\r\n"));
}

void TestDrop::drop_data()
{
    QTest::addColumn<QStringList>("urls");  // "@" for the folder
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("one file") << QStringList {"file://@/one.wav"} << true
                              << QStringList {"@/one.wav"} << QStringList {"one.wav"};
    QTest::newRow("several in the order dropped")
        << QStringList {"file://@/two.MID", "file://@/one.wav"} << true
        << QStringList {"@/two.MID", "@/one.wav"} << QStringList {"two.MID", "one.wav"};
    // "c.txt" is left out without refusing the folder, and "sub/deep.wav" is not looked for.
    QTest::newRow("a folder, sorted, without its subfolders")
        << QStringList {"file://@/folder"} << true
        << QStringList {"@/folder/A.wav", "@/folder/b.avi"} << QStringList {"A.wav", "b.avi"};
    // The list is expanded at its place in the drop, so its two entries come before "two.MID".
    QTest::newRow("a list and a file")
        << QStringList {"file://@/list.m3u", "file://@/two.MID"} << true
        << QStringList {"@/folder/b.avi", "@/one.wav", "@/two.MID"}
        << QStringList {"b.avi", "one.wav", "two.MID"};
    QTest::newRow("a file of another kind")
        << QStringList {"file://@/notes.txt"} << false << QStringList {} << QStringList {};
    // One unsuitable file refuses the whole drop; "one.wav" is not taken alone.
    QTest::newRow("media beside a file of another kind")
        << QStringList {"file://@/one.wav", "file://@/notes.txt"} << false << QStringList {}
        << QStringList {};
    QTest::newRow("a web address")
        << QStringList {"http://127.0.0.1:9/x.wav"} << false << QStringList {} << QStringList {};
    QTest::newRow("a file of another host")
        << QStringList {"file://elsewhere/m/x.wav"} << false << QStringList {} << QStringList {};
}

// A drop is taken as the file dialog's "決定" takes its lists: the playlist
// replaced, the number "0", and the next reload opens entry 0 without
// playing it. Anything else is refused, and nothing changes.
void TestDrop::drop()
{
    QFETCH(QStringList, urls);
    QFETCH(bool, taken);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, names);
    TestWindow t;
    // The waiting further down runs the event loop. A live timer could then reload the new entry,
    // or talk to the device, before the flag and the empty journal are checked.
    t.frm->TIMINIT->stop();
    t.frm->TIMMODE->stop();
    // Three entries at number "2" are the state that a refused drop must leave untouched.
    t.setPlaylist(3);
    t.frm->state.setCurrentNumber(QStringLiteral("2"));
    t.frm->show();

    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"),
                 inFolder(urls, m_dir.path()).join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    QWidget *onList = t.frm->LSTFILE->viewport();
    const QPoint at = onList->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    // The enter event has to come first, because Qt passes a drop on to the widget that accepted
    // the enter.
    QApplication::sendEvent(onList, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(onList, &drop);
    QCOMPARE(drop.isAccepted(), taken);
    if (!taken) {
        QCOMPARE(t.frm->state.count(), 3);
        QCOMPARE(t.frm->LBLNUM->text(), QStringLiteral("2"));
        QCOMPARE(t.frm->state.LOADFLAG, quint8(0));
        return;
    }

    // Read off the window's thread: the playlist comes a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(t.frm->state.paths(), inFolder(paths, m_dir.path()), 10000);
    QCOMPARE(t.frm->state.names(), names);
    QCOMPARE(t.frm->LSTFILE->count(), names.size());
    QCOMPARE(t.frm->LBLNUM->text(), QStringLiteral("0"));
    QCOMPARE(t.frm->state.LOADFLAG, quint8(1));
    // Nothing has been taken from the journal before, so this covers the time since the window was
    // built: the drop alone sends no device command.
    QVERIFY(t.takeJournal().isEmpty());
    // Runs the pending reload by hand, in place of the stopped timer. It closes the old device and
    // opens the first dropped path, without PLAY.
    t.frm->TIMINIT_Timer();
    const QStringList journal = t.takeJournal();
    QCOMPARE(journal.mid(0, 3), (QStringList {"STOP", "CLOSE", "CLOSE"}));
    QVERIFY(journal.contains("FileName=" + inFolder(paths, m_dir.path()).first()));
    QVERIFY(!journal.contains("PLAY"));
}

QTEST_MAIN(TestDrop)
#include "tst_drop.moc"
