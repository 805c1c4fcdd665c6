/*
 * Runs module1 against a TestControls fixture that each test builds anew, and compares the
 * commands recorded in the device's journal and the state left behind with what is expected. A
 * test first fills the shared state (playlist, current number) and the values the device will
 * answer with, because MSTART uses them while it runs. Only then does it call the module.
 * changeAndStart covers the choice of entry with one run per data row, and the other tests each
 * follow one effect such as length, track, MIDI flags or loading a list.
 */
#include "tests/support/testcontrols.h"

#include <QTest>

// Opening entries: the commands each extension sends to the device and what
// it shows of the entry.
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
// Current numbers in the tests are indexes into this list, "0" to "5", so its order is fixed by
// the rows and by the tests that pick "1", "3" and "4". The extensions mix upper and lower case to
// show that case does not matter.
const QStringList kPlaylist = {
    "/music/A.MID", "/music/b.wav", "/video/C.Avi", "D:\\Track05.CDA", "/music/notes.txt", "x.m",
};
}  // namespace

void TestModule1::changeAndStart_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("journal");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");

    // These commands are expected even when nothing opens. The journal is compared once after both
    // calls, so it does not show which call sent which command.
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
    // The digits of "Track05.CDA" become track 5 for the device, while the display keeps "05". No
    // FileName command is expected here, and the length is asked for the track.
    QTest::newRow(".CDA track 05") << "3"
                                   << change
            + QStringList {"DeviceType=CDAudio", "OPEN", "Track=5", "TimeFormat=0", "TrackLength?"}
                                   << "05"
                                   << "トラック";
    QTest::newRow("unknown extension") << "4" << change << "notes.txt"
                                       << "ファイル名";
    // "x.m" has three characters, fewer than an extension such as ".MID" with its dot. It is still
    // shown, but nothing opens.
    QTest::newRow("shorter than four") << "5" << change << "x.m"
                                       << "ファイル名";
    QTest::newRow("beyond the end") << "6" << change << ""
                                    << "ファイル名";
    QTest::newRow("2.5 opens entry 2") << "2.5"
                                       << change
            + QStringList {"DeviceType=AVIVideo", "FileName=/video/C.Avi", "OPEN", "TimeFormat=0",
                           "Length?"} << "C.Avi"
                                       << "ファイル名";
    // Falling back to 0 here would open A.MID and add its commands to the journal.
    QTest::newRow("not a number") << "abc" << change << ""
                                  << "ファイル名";
    // 65536 cut to 16 bits is 0, which would select A.MID; the row expects an empty name and no
    // open.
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
    t.state->setCurrentNumber(number);
    // Starts from the track caption so that the rows for files prove it is replaced.
    t.state->setFileCaption("トラック");
    t.module1->MCHANGE();
    t.module1->MSTART();
    QCOMPARE(t.device->journal, journal);
    QCOMPARE(t.state->fileName(), file);
    QCOMPARE(t.state->fileCaption(), title);
}

void TestModule1::fullPathDisplay()
{
    TestControls t;
    t.setPlaylist(kPlaylist);
    t.state->setFullPaths(true);
    t.state->setCurrentNumber("1");
    t.module1->MSTART();
    QCOMPARE(t.state->fileName(), QString("/music/b.wav"));
}

void TestModule1::cdTrackOpensDigitsAndTrack()
{
    TestControls t;
    t.setPlaylist(kPlaylist);
    // Has to be set before MSTART, which asks for the track length while opening.
    t.device->trackLengthValue = 185500;
    t.state->setCurrentNumber("3");
    t.module1->MSTART();
    QCOMPARE(t.control.track(), 5);
    QCOMPARE(t.control.deviceType(), QString("CDAudio"));
    QCOMPARE(t.state->lengthMs(), 185500);
}

void TestModule1::unknownEntryKeepsLength()
{
    TestControls t;
    t.setPlaylist(kPlaylist);
    // The length and device type are planted so that a reset by the unopened entry "4" (notes.txt)
    // would show.
    t.state->setLengthMs(62000);
    t.control.setDeviceType("WAVEAUDIO");
    t.state->setCurrentNumber("4");
    t.module1->MSTART();
    QCOMPARE(t.state->lengthMs(), 62000);
    QCOMPARE(t.control.deviceType(), QString("WAVEAUDIO"));
    QCOMPARE(t.control.mode(), int(mci::ModeNotOpen));
}

void TestModule1::lengthFromDevice()
{
    TestControls t;
    t.setPlaylist(kPlaylist);
    t.device->lengthValue = 184500;
    // No number is set, so this relies on the fixture starting at an entry that opens.
    t.module1->MSTART();
    QCOMPARE(t.state->lengthMs(), 184500);
}

void TestModule1::midiFlags()
{
    TestControls t;
    t.control.setNotify(false);
    t.control.setShareable(true);
    // Drops whatever the two setters above recorded, leaving only the commands of MMIDIINI for the
    // exact comparison.
    t.device->journal.clear();
    t.module1->MMIDIINI();
    QCOMPARE(t.device->journal, QStringList({"Notify=True", "Wait=True", "Shareable=False"}));
    QVERIFY(t.control.notify());
    QVERIFY(t.control.wait());
    QVERIFY(!t.control.shareable());
}

void TestModule1::loadList()
{
    TestControls t;
    t.store.write(u"REGMUSIC", u"PATH2", u"0", "/a/一.mid");
    t.store.write(u"REGMUSIC", u"PATH2", u"1", "/a/二.wav");
    t.store.write(u"REGMUSIC", u"FILE2", u"0", "一.mid");
    t.store.write(u"REGMUSIC", u"FILE2", u"1", "二.wav");
    t.store.write(u"REGMUSIC", u"DATA2", u"NAME", "グループ");
    // An earlier, longer playlist whose lists differ in length (edited by hand).
    t.setPlaylist({"/x/1.mid", "/x/2.mid", "/x/3.mid"});
    // Adds to one list only, so the load must replace both lists whole to end at two entries each.
    t.state->appendEntries({}, {"stray"});
    t.state->setCurrentNumber("7");

    t.module1->MLOADLIST(2);
    QCOMPARE(t.state->paths().size(), 2);
    QCOMPARE(t.state->names().size(), 2);
    QCOMPARE(t.state->path(1), QString("/a/二.wav"));
    QCOMPARE(t.state->name(0), QString("一.mid"));
    QCOMPARE(t.state->groupName(), QString("グループ"));
    // Loading leaves the number alone, even though 7 lies beyond the two loaded entries.
    QCOMPARE(t.state->currentNumber(), QString("7"));
    QCOMPARE(t.state->LOADFLAG, quint8(0));
    QVERIFY(t.device->journal.isEmpty());
}

QTEST_MAIN(TestModule1)
#include "tst_module1.moc"
