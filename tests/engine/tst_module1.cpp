/*
 * Checks how module1 turns the chosen playlist entry into device commands and label texts. A test
 * builds its own TestControls, which joins the window, the settings store, module1 and a device
 * that logs what it receives in a journal. Playlist, current number and preset values go in first,
 * then module1's methods run, and the journal, labels and control state are compared. The journal
 * is compared as an ordered list, so the sequence of commands counts as much as their content.
 */
#include "tests/support/testcontrols.h"

#include <QTest>

// Opening entries: the commands each extension sends to the device and the
// labels it writes.
class TestModule1 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changeAndStart_data();
    void changeAndStart();
    void fullPathDisplay();
    void cdTrackOpensDigitsAndTrack();
    void unknownEntryKeepsLength();
    void lengthFromDevice();
    void midiFlags();
    void loadList();
};

namespace {
// Rows and tests pick entries by index, so the order matters: 0 to 3 open a device, 4 and 5 do
// not, and 6 is the first index past the end. The extensions mix upper and lower case on purpose.
const QStringList kPlaylist = {
    "/music/A.MID", "/music/b.wav", "/video/C.Avi", "D:\\Track05.CDA", "/music/notes.txt", "x.m",
};
}  // namespace

void TestModule1::changeAndStart_data()
{
    // Text rather than an integer, so that rows can pass "2.5" and "abc".
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("journal");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");

    // Expected at the head of every row, even where nothing is opened afterwards.
    const QStringList change = {"STOP", "CLOSE", "CLOSE"};
    QTest::newRow(".MID") << "0"
                          << change
            + QStringList {"DeviceType=SEQUENCER", "FileName=/music/A.MID", "OPEN", "TimeFormat=0",
                           "Length?"}
                          << "A.MID"
                          << "ファイル名";
    QTest::newRow(".wav") << "1"
                          << change
            + QStringList {"DeviceType=WAVEAUDIO", "FileName=/music/b.wav", "OPEN", "TimeFormat=0",
                           "Length?"}
                          << "b.wav"
                          << "ファイル名";
    QTest::newRow(".Avi") << "2"
                          << change
            + QStringList {"DeviceType=AVIVideo", "FileName=/video/C.Avi", "OPEN", "TimeFormat=0",
                           "Length?"}
                          << "C.Avi"
                          << "ファイル名";
    // A CD track sends no FileName. The digits of Track05 give the label "05" and Track=5, which
    // follows OPEN, and the length asked for is the track's.
    QTest::newRow(".CDA track 05") << "3"
                                   << change
            + QStringList {"DeviceType=CDAudio", "OPEN", "Track=5", "TimeFormat=0", "TrackLength?"}
                                   << "05"
                                   << "トラック";
    QTest::newRow("unknown extension") << "4" << change << "notes.txt"
                                       << "ファイル名";
    QTest::newRow("shorter than four") << "5" << change << "x.m"
                                       << "ファイル名";
    QTest::newRow("beyond the end") << "6" << change << ""
                                    << "ファイル名";
    // Rounding halves up would give 3 and open the CD track instead.
    QTest::newRow("2.5 opens entry 2") << "2.5"
                                       << change
            + QStringList {"DeviceType=AVIVideo", "FileName=/video/C.Avi", "OPEN", "TimeFormat=0",
                           "Length?"} << "C.Avi"
                                       << "ファイル名";
    QTest::newRow("not a number") << "abc" << change << ""
                                  << "ファイル名";
    // 65536 is 2 to the 16th: keeping just the low 16 bits would give 0 and open A.MID, so an
    // empty label and no OPEN are required.
    QTest::newRow("past 16 bits wraps to no entry") << "65536" << change << ""
                                                    << "ファイル名";
}

void TestModule1::changeAndStart()
{
    QFETCH(QString, number);
    QFETCH(QStringList, journal);
    QFETCH(QString, file);
    QFETCH(QString, title);

    TestControls t;
    t.setPlaylist(kPlaylist);
    t.module1->setCurrentNumber(number);
    // Preset to the CD title, so the file rows pass only if ファイル名 is written back.
    t.frm.LBLMFILE->setText("トラック");
    t.module1->MCHANGE();
    t.module1->MSTART();
    QCOMPARE(t.device->journal, journal);
    QCOMPARE(t.frm.LBLFILE->text(), file);
    QCOMPARE(t.frm.LBLMFILE->text(), title);
}

void TestModule1::fullPathDisplay()
{
    TestControls t;
    t.setPlaylist(kPlaylist);
    t.frm.MNUFULL->setChecked(true);
    t.module1->setCurrentNumber("1");
    t.module1->MSTART();
    QCOMPARE(t.frm.LBLFILE->text(), QString("/music/b.wav"));
}

void TestModule1::cdTrackOpensDigitsAndTrack()
{
    TestControls t;
    t.setPlaylist(kPlaylist);
    // In milliseconds: 185.5 s becomes 186 s, shown as 3分6秒. Together with 184.5 s giving 3分4秒 in
    // lengthFromDevice, this pins rounding of halves to the even second.
    t.device->trackLengthValue = 185500;
    t.module1->setCurrentNumber("3");
    t.module1->MSTART();
    QCOMPARE(t.frm.MCIZORVI->track(), 5);
    QCOMPARE(t.frm.MCIZORVI->deviceType(), QString("CDAudio"));
    QCOMPARE(t.frm.LBLPLTIME->text(), QString("3分6秒"));
}

void TestModule1::unknownEntryKeepsLength()
{
    TestControls t;
    t.setPlaylist(kPlaylist);
    // Length and device type get known values first, to show that an entry which opens nothing
    // leaves both alone.
    t.frm.LBLPLTIME->setText("1分2秒");
    t.frm.MCIZORVI->setDeviceType("WAVEAUDIO");
    t.module1->setCurrentNumber("4");
    t.module1->MSTART();
    QCOMPARE(t.frm.LBLPLTIME->text(), QString("1分2秒"));
    QCOMPARE(t.frm.MCIZORVI->deviceType(), QString("WAVEAUDIO"));
    QCOMPARE(t.frm.MCIZORVI->mode(), int(mci::ModeNotOpen));
}

void TestModule1::lengthFromDevice()
{
    TestControls t;
    t.setPlaylist(kPlaylist);
    // 184.5 s goes down to 184 s, the even neighbour; dropping the fraction would pass here but
    // fail the CD test.
    t.device->lengthValue = 184500;
    t.module1->MSTART();
    QCOMPARE(t.frm.LBLPLTIME->text(), QString("3分4秒"));
}

void TestModule1::midiFlags()
{
    TestControls t;
    // Notify and Shareable start opposite to the expected result, so MMIDIINI has to change them.
    t.frm.MCIZORVI->setNotify(false);
    t.frm.MCIZORVI->setShareable(true);
    // Keeps the setup above out of the comparison.
    t.device->journal.clear();
    t.module1->MMIDIINI();
    QCOMPARE(t.device->journal, QStringList({"Notify=True", "Wait=True", "Shareable=False"}));
    QVERIFY(t.frm.MCIZORVI->notify());
    QVERIFY(t.frm.MCIZORVI->wait());
    QVERIFY(!t.frm.MCIZORVI->shareable());
}

void TestModule1::loadList()
{
    TestControls t;
    // The 2 in PATH2, FILE2 and DATA2 matches the argument of MLOADLIST; entries are keyed from 0.
    t.store.write(u"REGMUSIC", u"PATH2", u"0", "/a/一.mid");
    t.store.write(u"REGMUSIC", u"PATH2", u"1", "/a/二.wav");
    t.store.write(u"REGMUSIC", u"FILE2", u"0", "一.mid");
    t.store.write(u"REGMUSIC", u"FILE2", u"1", "二.wav");
    t.store.write(u"REGMUSIC", u"DATA2", u"NAME", "グループ");
    // An earlier, longer playlist whose lists differ in length (edited by hand).
    t.setPlaylist({"/x/1.mid", "/x/2.mid", "/x/3.mid"});
    // The name list is now longer than the path list, so both must be emptied fully to end at two
    // entries.
    t.frm.LSTFILE->addItem("stray");
    t.module1->setCurrentNumber("7");

    t.module1->MLOADLIST(2);
    QCOMPARE(t.frm.LSTPATH->count(), 2);
    QCOMPARE(t.frm.LSTFILE->count(), 2);
    QCOMPARE(t.module1->path(1), QString("/a/二.wav"));
    QCOMPARE(t.module1->name(0), QString("一.mid"));
    QCOMPARE(t.frm.LBLGROUP->text(), QString("グループ"));
    // Loading keeps the current number, even though 7 lies beyond the two loaded entries, and
    // sends the device nothing.
    QCOMPARE(t.module1->currentNumber(), QString("7"));
    QCOMPARE(t.module1->LOADFLAG, quint8(0));
    QVERIFY(t.device->journal.isEmpty());
}

QTEST_MAIN(TestModule1)
#include "tst_module1.moc"
