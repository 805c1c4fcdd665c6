// The device's reader of standard MIDI files: the length it works out, the
// sounds the program changes choose, the faults of real-world files it
// forgives, the plain file it hands the synthesizer, and its refusal of
// files with nothing whole to play.

#include "media/gst/smfreader.h"
#include "tests/fixtures/faultymidi.h"
#include "tests/fixtures/testmedia.h"

#include <QRandomGenerator>
#include <QTest>

using mci::gst::ProgramChoice;
using mci::gst::readSmf;
using mci::gst::SmfInfo;
using mci::gst::standardMidiFile;
using testmedia::littleEndian;

using Programs = std::vector<ProgramChoice>;
// Makes the vector known to Qt's meta-type system, so that a test table can hold it as a column
// and QFETCH can read it back.
Q_DECLARE_METATYPE(Programs)

namespace {

// Takes ints because a list of char would reject values such as 0x90 as narrowing where char is
// signed. Each value keeps its low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(char(value));
    return out;
}

// Writes the highest of the size bytes first: bigEndian(96, 2) gives 00 60. Bits above the
// requested size are dropped.
QByteArray bigEndian(quint32 value, int size)
{
    QByteArray out;
    for (int i = size - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

// The length is both written into the header and used to pad it: 6 gives the plain 14-byte header,
// 8 adds two zero bytes after the division. It must not be below 6, or the field would announce
// less than follows.
QByteArray header(int format, int tracks, int division, int length = 6)
{
    return "MThd" + bigEndian(quint32(length), 4) + bigEndian(quint32(format), 2)
        + bigEndian(quint32(tracks), 2) + bigEndian(quint32(division), 2)
        + QByteArray(length - 6, '\0');
}

// The size field counts the four bytes of the form and the chunks after it. A non-zero sizeOffset
// changes only that field, never the content, which gives a wrapper that lies about its length.
QByteArray riff(const QByteArray &form, const QByteArray &chunks, qint64 sizeOffset = 0)
{
    return "RIFF" + littleEndian(quint32(4 + chunks.size() + sizeOffset), 4) + form + chunks;
}

// The size field gives the body's length without the zero byte that pads an odd body to an even
// length. As in riff(), sizeOffset falsifies the field alone.
QByteArray riffChunk(const QByteArray &type, const QByteArray &body, qint64 sizeOffset = 0)
{
    return type + littleEndian(quint32(body.size() + sizeOffset), 4) + body
        + QByteArray(body.size() % 2, '\0');
}

// The length written here is always the true one, so an event that overruns such a track is the
// event's own fault. Rows that need a track cut by the end of the file write "MTrk" and its length
// by hand.
QByteArray track(const QByteArray &body)
{
    return "MTrk" + bigEndian(quint32(body.size()), 4) + body;
}

// At 96 ticks a quarter: a note on, and its note off a quarter later by
// running status.
const QByteArray kQuarterNote = bytes({0x00, 0x90, 60, 100, 0x60, 60, 0});
const QByteArray kEndOfTrack = bytes({0x00, 0xff, 0x2f, 0x00});
constexpr qint64 kQuarterUs = 500000;  // at the default tempo

// The normalised file is one plain track that reads as the same sequence
// and normalises to itself.
void verifyNormalised(const SmfInfo &info)
{
    QString why;
    // A failed check in this helper returns from the helper, not from the test that called it. A
    // caller that loops has to ask QTest::currentTestFailed() if it wants to stop.
    const auto again = readSmf(info.normalised, &why);
    QVERIFY2(again, qPrintable(why));
    QCOMPARE(again->format, 0);
    QCOMPARE(again->trackCount, 1);
    QCOMPARE(again->endTick, info.endTick);
    QCOMPARE(again->lengthUs, info.lengthUs);
    QCOMPARE(again->programs, info.programs);
    // Normalising must change nothing the second time. A difference here means that the writer
    // emits something the reader would itself rewrite.
    QCOMPARE(again->normalised, info.normalised);
}

}  // namespace

// Each test but the garbage one has a _data slot that builds its files as byte arrays in memory,
// and Qt Test runs the test once for each row. Those that accept a file also pass the result to
// verifyNormalised(), so a new row for them checks the rewritten file too.
class TestSmfReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lengthCountsEveryTempo_data();
    void lengthCountsEveryTempo();
    void programChangesNameTheirSounds_data();
    void programChangesNameTheirSounds();
    void faultsOfRealWorldFilesAreForgiven_data();
    void faultsOfRealWorldFilesAreForgiven();
    void normalisedFileIsOnePlainTrack_data();
    void normalisedFileIsOnePlainTrack();
    void malformedFilesAreRefused_data();
    void malformedFilesAreRefused();
    void truncatedFilesPlayWhatIsWhole_data();
    void truncatedFilesPlayWhatIsWhole();
    void garbageAfterAHeaderNeverCrashes();
    void rmidWrapperIsUnwrapped_data();
    void rmidWrapperIsUnwrapped();
};

void TestSmfReader::lengthCountsEveryTempo_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("lengthUs");

    // midiBytes() reports the length of the song it writes, so the expected value comes from the
    // generator and not from the reader under test. The call stands before the row because
    // lengthUs is filled in by it.
    const auto fixture = [](const char *name, const testmedia::MidiSong &song) {
        qint64 lengthUs = 0;
        const QByteArray file = testmedia::midiBytes(song, &lengthUs);
        QTest::newRow(name) << file << lengthUs;
    };
    fixture("format 0", {.format = 0});
    fixture("format 0, tempo change", {.format = 0, .tempoChangeAtNote = 2});
    fixture("format 1", {.format = 1, .ticksPerQuarter = 96, .noteTicks = 50});
    fixture("format 1, tempo change",
            {.format = 1, .notes = 7, .tempoUs = 812345, .tempoChangeAtNote = 3});

    // With a header length of 8 the first track chunk starts at byte 16 instead of 14, so the
    // reader has to go by the length field.
    QTest::newRow("header longer than six bytes")
        << header(0, 1, 96, 8) + track(kQuarterNote + kEndOfTrack) << kQuarterUs;
    // The foreign chunk holds three bytes and the next "MTrk" follows at once. MIDI chunks are not
    // padded to an even length as RIFF chunks are, and a reader that skipped a pad byte would miss
    // the second track.
    QTest::newRow("foreign chunk between tracks") << header(1, 2, 96) + track(kEndOfTrack) + "XFIH"
            + bigEndian(3, 4) + "abc"
            + track(kQuarterNote + kEndOfTrack) << kQuarterUs;
    // The length then runs to the last event, here the note off at tick 96.
    QTest::newRow("no end-of-track event") << header(0, 1, 96) + track(kQuarterNote) << kQuarterUs;
    // The three zero bytes are counted in the track's length but lie behind its end event. Read as
    // events they would be a delta time and a data byte with no status.
    QTest::newRow("padding after end of track")
        << header(0, 1, 96) + track(kQuarterNote + kEndOfTrack + bytes({0, 0, 0})) << kQuarterUs;
    QTest::newRow("escaped system exclusive") << header(0, 1, 96)
            + track(bytes({0x00, 0xf7, 0x02, 0xf3, 0x01}) + kQuarterNote + kEndOfTrack)
                                              << kQuarterUs;
    // Half a quarter at 500000, then half a quarter at 250000.
    QTest::newRow("tempo change in the second track") << header(1, 2, 96) + track(kEndOfTrack)
            + track(bytes({0x00, 0x90, 60, 100, 0x30, 0xff, 0x51, 0x03, 0x03, 0xd0, 0x90, 0x30,
                           0x80, 60, 0})
                    + kEndOfTrack) << qint64(375000);
    // The first track's end event comes 96 ticks after its note off, so it ends at tick 192 and
    // the second at tick 96. The delta before an end of track counts: 192 ticks are two quarters,
    // 1000000 microseconds.
    QTest::newRow("longest track decides")
        << header(1, 2, 96) + track(kQuarterNote + bytes({0x60, 0xff, 0x2f, 0x00}))
            + track(kQuarterNote + kEndOfTrack)
        << 2 * kQuarterUs;
}

void TestSmfReader::lengthCountsEveryTempo()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, lengthUs);
    QString why;
    const auto info = readSmf(file, &why);
    QVERIFY2(info, qPrintable(why));
    QCOMPARE(info->lengthUs, lengthUs);
    // Milliseconds are rounded to the nearest, halves upwards: 1499 microseconds give 1 and 1500
    // give 2.
    QCOMPARE(info->lengthMs(), qint32((lengthUs + 500) / 1000));
    verifyNormalised(*info);
}

// The expected pairs are bank and program, in the order in which the sounds are first chosen. The
// comparison is of whole lists, so order and repeats matter.
void TestSmfReader::programChangesNameTheirSounds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Programs>("programs");

    QTest::newRow("fixture, program change in the middle")
        << testmedia::midiBytes({.programChangeAtNote = 2, .changedProgram = 40})
        << Programs {{0, 0}, {0, 40}};
    QTest::newRow("none") << header(0, 1, 96) + track(kQuarterNote + kEndOfTrack) << Programs {};
    // Controller 0 sets bank 8 on the channel of status b2, and program 0x30 there becomes {8,
    // 48}. The same program by c3 is on another channel, whose bank is still 0, so it is a second
    // sound.
    QTest::newRow("bank select before the change, on its own channel") << header(0, 1, 96)
            + track(bytes({0x00, 0xb2, 0x00, 0x08, 0x00, 0xc2, 0x30, 0x00, 0xc3, 0x30})
                    + kEndOfTrack) << Programs {{8, 48}, {0, 48}};
    // The bank select of 5 on this channel has no effect: program 0x19 is reported as {128, 25}.
    QTest::newRow("drum channel 10 is bank 128")
        << header(0, 1, 96) + track(bytes({0x00, 0xb9, 0x00, 0x05, 0x00, 0xc9, 0x19}) + kEndOfTrack)
        << Programs {{128, 25}};
    // One c0 status serves three changes, to programs 1, 2 and 1 again. The last adds nothing, and
    // the list keeps the order of first use.
    QTest::newRow("running status, repeats named once")
        << header(0, 1, 96) + track(bytes({0x00, 0xc0, 0x01, 0x10, 0x02, 0x10, 0x01}) + kEndOfTrack)
        << Programs {{0, 1}, {0, 2}};
    // Both events are at tick 0, so this holds only if banks belong to the channel across tracks
    // and the earlier track goes first at equal ticks.
    QTest::newRow("bank carried from the first track to the second") << header(1, 2, 96)
            + track(bytes({0x00, 0xb1, 0x00, 0x02}) + kEndOfTrack)
            + track(bytes({0x00, 0xc1, 0x07}) + kEndOfTrack) << Programs {{2, 7}};
    // The second track picks program 7 at tick 0 and program 8 at tick 96, where the first track
    // has just chosen bank 2. Reading one track after the other would wrongly give bank 2 to both;
    // merging by tick gives {0, 7} and {2, 8}.
    QTest::newRow("bank chosen later in another track, in time order")
        << header(1, 2, 96) + track(bytes({0x60, 0xb1, 0x00, 0x02}) + kEndOfTrack)
            + track(bytes({0x00, 0xc1, 0x07, 0x60, 0x08}) + kEndOfTrack)
        << Programs {{0, 7}, {2, 8}};
}

void TestSmfReader::programChangesNameTheirSounds()
{
    QFETCH(QByteArray, file);
    QFETCH(Programs, programs);
    QString why;
    const auto info = readSmf(file, &why);
    QVERIFY2(info, qPrintable(why));
    QCOMPARE(info->programs, programs);
}

void TestSmfReader::faultsOfRealWorldFilesAreForgiven_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("lengthUs");
    QTest::addColumn<int>("trackCount");
    for (const testmedia::FaultyMidi &midi : testmedia::faultyMidis())
        QTest::newRow(qPrintable(midi.fault)) << midi.bytes << midi.lengthUs << midi.trackCount;

    const QByteArray good = track(kQuarterNote + kEndOfTrack);
    // After the exclusive message, the bytes 60 and 0 still rely on the 90 from before it. If that
    // message cleared the running status, the 60 would be a data byte with no status and the file
    // would be refused.
    QTest::newRow("running status after system exclusive") << header(0, 1, 96)
            + track(bytes({0x00, 0x90, 60, 100, 0x00, 0xf0, 0x01, 0xf7, 0x60, 60, 0}) + kEndOfTrack)
                                                           << kQuarterUs << 1;
    QTest::newRow("running status after an escape") << header(0, 1, 96)
            + track(bytes({0x00, 0x90, 60, 100, 0x00, 0xf7, 0x01, 0xf8, 0x60, 60, 0}) + kEndOfTrack)
                                                    << kQuarterUs << 1;
    // The track announces 100 bytes and has seven, but those seven are two whole events. The
    // matching row among the refused files keeps only five and so breaks off after a delta time.
    QTest::newRow("last track cut by the end of the file between two events")
        << header(0, 1, 96) + "MTrk" + bigEndian(100, 4) + kQuarterNote << kQuarterUs << 1;
    QTest::newRow("file cut before the end of track event")
        << testmedia::midiBytes({.format = 0}).chopped(4) << qint64(1000000) << 1;
    // Three tracks are announced and one is whole: trackCount tells the tracks found, not the
    // number in the header.
    QTest::newRow("more tracks announced, the file ends inside a chunk header")
        << header(1, 3, 96) + good + "MTr" << kQuarterUs << 1;
    QTest::newRow("chunk of another kind running past the end")
        << header(1, 2, 96) + good + "XFIR" + bigEndian(100, 4) + "ab" << kQuarterUs << 1;
    // Both tracks start at tick 0, so the result is one quarter long, not two.
    QTest::newRow("format 0 with two tracks, played together")
        << header(0, 2, 96) + good + good << kQuarterUs << 2;
    // The first sequence sets 250000 and lasts half as long as a default quarter. The second
    // starts afresh at 500000, so the sum is 250000 + 500000 = 750000 microseconds.
    QTest::newRow("format 2, the second sequence from the default tempo") << header(2, 2, 96)
            + track(bytes({0x00, 0xff, 0x51, 0x03, 0x03, 0xd0, 0x90}) + kQuarterNote + kEndOfTrack)
            + good << kQuarterUs / 2 + kQuarterUs << 2;
    // The empty sequence adds no time but still counts as a track.
    QTest::newRow("format 2, empty sequence")
        << header(2, 3, 96) + good + track(kEndOfTrack) + good << 2 * kQuarterUs << 3;
}

void TestSmfReader::faultsOfRealWorldFilesAreForgiven()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, lengthUs);
    QFETCH(int, trackCount);
    QString why;
    const auto info = readSmf(file, &why);
    QVERIFY2(info, qPrintable(why));
    QCOMPARE(info->lengthUs, lengthUs);
    QCOMPARE(info->trackCount, trackCount);
    verifyNormalised(*info);
}

void TestSmfReader::normalisedFileIsOnePlainTrack_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("normalised");
    // The tempo events carry no delta time, so that each row can put its own in front of them.
    const QByteArray tempo = bytes({0xff, 0x51, 0x03, 0x03, 0xd0, 0x90});  // 250000
    // 0x07a120 is 500000 microseconds a quarter, the tempo in force before any tempo event.
    const QByteArray defaultTempo = bytes({0xff, 0x51, 0x03, 0x07, 0xa1, 0x20});

    QTest::newRow("running status written out")
        << header(0, 1, 96) + track(kQuarterNote + kEndOfTrack)
        << header(0, 1, 96) + track(bytes({0x00, 0x90, 60, 100, 0x60, 0x90, 60, 0}) + kEndOfTrack);
    // Events fall at ticks 0, 0, 48 and 96, and each delta is counted anew from the event written
    // before it. The second track's 0x60 therefore becomes 0x30, from the tempo at 48 to the
    // program change at 96, with its running status written out.
    QTest::newRow("tracks merged by tick, the earlier track first") << header(1, 2, 96)
            + track(bytes({0x00}) + tempo + bytes({0x30}) + tempo + bytes({0x30, 0xff, 0x2f, 0}))
            + track(bytes({0x00, 0xc0, 0x05, 0x60, 0x06}) + kEndOfTrack)
                                                                    << header(0, 1, 96)
            + track(bytes({0x00}) + tempo + bytes({0x00, 0xc0, 0x05, 0x30}) + tempo
                    + bytes({0x30, 0xc0, 0x06}) + kEndOfTrack);
    // 83 00 is a delta of 3 * 128 = 384 ticks, while the other track ends at 96. The merged end
    // event must make up the difference: 384 - 96 = 288, written as 82 20.
    QTest::newRow("the end where the longest track ends")
        << header(1, 2, 96) + track(bytes({0x00, 0x90, 60, 100, 0x83, 0x00, 0xff, 0x2f, 0x00}))
            + track(bytes({0x60, 0x80, 60, 0}) + kEndOfTrack)
        << header(0, 1, 96)
            + track(bytes({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x82, 0x20, 0xff, 0x2f, 0}));
    // The deltas of the events left out add up: the escape is at tick 16, the key signature at 32
    // and the note at 48, so the note's own delta becomes 0x30. Dropping them with their events
    // would play the note too early.
    QTest::newRow("text, key signature and escapes left out, their time kept")
        << header(0, 1, 96)
            + track(bytes({0x00, 0xff, 0x01, 0x02, 'h',  'i',  0x10, 0xf7, 0x01, 0xf8,
                           0x10, 0xff, 0x59, 0x02, 0x00, 0x00, 0x10, 0x90, 60,   100})
                    + kEndOfTrack)
        << header(0, 1, 96) + track(bytes({0x30, 0x90, 60, 100}) + kEndOfTrack);
    QTest::newRow("system exclusive kept")
        << header(0, 1, 96) + track(bytes({0x00, 0xf0, 0x03, 0x7e, 0x7f, 0xf7}) + kEndOfTrack)
        << header(0, 1, 96) + track(bytes({0x00, 0xf0, 0x03, 0x7e, 0x7f, 0xf7}) + kEndOfTrack);
    QTest::newRow("padding, chunks of other kinds and a longer header left out")
        << header(0, 1, 96, 8) + "XFIR" + bigEndian(1, 4) + "a"
            + track(bytes({0x00, 0xc0, 0x05}) + kEndOfTrack + bytes({0, 0}))
        << header(0, 1, 96) + track(bytes({0x00, 0xc0, 0x05}) + kEndOfTrack);
    // In a single track the first sequence's 250000 would go on into the second. A default tempo
    // event is therefore put in at tick 96, where the second sequence begins, before its first
    // note.
    QTest::newRow("format 2 laid end to end, each sequence from the default tempo")
        << header(2, 2, 96) + track(bytes({0x00}) + tempo + bytes({0x60, 0xff, 0x2f, 0x00}))
            + track(kQuarterNote + kEndOfTrack)
        << header(0, 1, 96)
            + track(bytes({0x00}) + tempo + bytes({0x60}) + defaultTempo
                    + bytes({0x00, 0x90, 60, 100, 0x60, 0x90, 60, 0}) + kEndOfTrack);
    // A delta time holds at most 0x0fffffff ticks in its four bytes. Once the escape is left out,
    // the program change is 0x0fffffff + 0x10 ticks from the start, so an empty marker (ff 06 00)
    // is written at 0x0fffffff and the remaining 0x10 follows it.
    QTest::newRow("a gap longer than one delta time bridged by a marker") << header(0, 1, 96)
            + track(bytes({0xff, 0xff, 0xff, 0x7f, 0xf7, 0x00, 0x10, 0xc0, 0x05}) + kEndOfTrack)
                                                                          << header(0, 1, 96)
            + track(bytes({0xff, 0xff, 0xff, 0x7f, 0xff, 0x06, 0x00, 0x10, 0xc0, 0x05})
                    + kEndOfTrack);
}

void TestSmfReader::normalisedFileIsOnePlainTrack()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, normalised);
    QString why;
    const auto info = readSmf(file, &why);
    QVERIFY2(info, qPrintable(why));
    // Compared as spaced hex text, so that a failure shows readable bytes.
    QCOMPARE(info->normalised.toHex(' '), normalised.toHex(' '));
    verifyNormalised(*info);
}

void TestSmfReader::malformedFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = track(kQuarterNote + kEndOfTrack);
    QTest::newRow("not a MIDI file") << testmedia::wavBytes(10);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header cut short") << "MThd" + bigEndian(6, 4) + bigEndian(0, 2);
    QTest::newRow("format 3") << header(3, 1, 96) + good;
    QTest::newRow("no tracks announced") << header(1, 0, 96);
    QTest::newRow("no track in the file") << header(0, 1, 96);
    QTest::newRow("only a chunk of another kind")
        << header(0, 1, 96) + "XFIR" + bigEndian(3, 4) + "abc";
    // The top bit of 0xe728 marks a division in ticks per frame instead of ticks per quarter: 25
    // frames a second, 40 ticks each.
    QTest::newRow("timecode division") << header(0, 1, 0xe728) + good;
    QTest::newRow("zero division") << header(0, 1, 0) + good;
    QTest::newRow("last track cut by the end of the file inside an event")
        << header(0, 1, 96) + "MTrk" + bigEndian(100, 4) + kQuarterNote.left(5);
    QTest::newRow("data byte with no status")
        << header(0, 1, 96) + track(bytes({0x00, 60, 100}) + kEndOfTrack);
    // Running status ends with its track, unlike a chosen bank, which carries over to the next
    // one.
    QTest::newRow("running status carried into the next track")
        << header(1, 2, 96) + good + track(bytes({0x00, 60, 100}) + kEndOfTrack);
    // Four bytes with the continuation bit set call for a fifth, and a delta time may have no more
    // than four.
    QTest::newRow("five-byte delta time") << header(0, 1, 96)
            + track(bytes({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}) + kEndOfTrack);
    // The event announces 16 bytes of text and one is left. The track's own length is true, so
    // this is a broken event and not a file cut short.
    QTest::newRow("meta event past its track")
        << header(0, 1, 96) + track(bytes({0x00, 0xff, 0x01, 0x10, 'a'}));
    QTest::newRow("system exclusive past its track")
        << header(0, 1, 96) + track(bytes({0x00, 0xf0, 0x20, 0x01}));
    QTest::newRow("system common status")
        << header(0, 1, 96) + track(bytes({0x00, 0xf2, 0x00, 0x00}) + kEndOfTrack);
    QTest::newRow("tempo of two bytes")
        << header(0, 1, 96) + track(bytes({0x00, 0xff, 0x51, 0x02, 0x07, 0xa1}) + kEndOfTrack);
    QTest::newRow("tempo of zero") << header(0, 1, 96)
            + track(bytes({0x00, 0xff, 0x51, 0x03, 0x00, 0x00, 0x00}) + kEndOfTrack);
    QTest::newRow("channel message cut short") << header(0, 1, 96) + track(bytes({0x00, 0x90, 60}));
    QTest::newRow("event missing after its delta") << header(0, 1, 96) + track(bytes({0x00}));
    QTest::newRow("more ticks than the synthesizer counts") << header(0, 1, 96)
            + track(bytes({0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x7f,
                           0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x7f,
                           0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x7f, 0x01, 0xc0, 0x00}));
    // At one tick a quarter and the slowest tempo, 16777215 microseconds, the single delta of
    // 268435455 ticks lasts about 4.5e12 milliseconds. A qint32, which holds the length in
    // milliseconds, ends at 2147483647.
    QTest::newRow("longer than 24.8 days") << header(0, 1, 1)
            + track(bytes(
                {0x00, 0xff, 0x51, 0x03, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f, 0xc0, 0x00}));
    // Each sequence alone has 268435455 ticks, which is accepted elsewhere. Laid end to end, nine
    // reach 2415919095, more than a signed 32-bit count holds, so the sum has to be checked as
    // well as each track.
    QTest::newRow("format 2 sequences longer together than the synthesizer counts")
        << header(2, 9, 96)
            + QByteArray(track(bytes({0xff, 0xff, 0xff, 0x7f, 0xff, 0x2f, 0x00})).repeated(9));
}

void TestSmfReader::malformedFilesAreRefused()
{
    QFETCH(QByteArray, file);
    QString why;
    QVERIFY(!readSmf(file, &why));
    // A refusal must also say why; the reader's caller gets no other account of it than this text.
    QVERIFY(!why.isEmpty());
}

void TestSmfReader::truncatedFilesPlayWhatIsWhole_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("format 0") << testmedia::midiBytes({.format = 0, .tempoChangeAtNote = 1});
    QTest::newRow("format 1") << testmedia::midiBytes({.format = 1, .tempoChangeAtNote = 1});
}

// A file cut anywhere plays the events that are whole, never more than the
// whole file, or is refused when an event is cut in two or no track is
// left.
void TestSmfReader::truncatedFilesPlayWhatIsWhole()
{
    QFETCH(QByteArray, file);
    const auto whole = readSmf(file);
    QVERIFY(whole);
    // Tries each length from nothing to one byte short of the whole. A refusal is a valid outcome
    // for a cut inside an event; what must not happen is a longer play or a normalised file that
    // reads differently.
    for (qsizetype size = 0; size < file.size(); ++size) {
        const auto info = readSmf(file.left(size));
        if (!info)
            continue;
        QVERIFY2(info->lengthUs <= whole->lengthUs,
                 qPrintable(QStringLiteral("the first %1 bytes play longer").arg(size)));
        verifyNormalised(*info);
    }
}

// Random tracks behind a valid header: whatever the reader decides, it
// stays inside the buffer (run under the address sanitizer to see it), any
// length it gives is a real one and its normalised file reads the same.
void TestSmfReader::garbageAfterAHeaderNeverCrashes()
{
    // The fixed seed makes each run try the same 2000 files, so a failure can be repeated.
    QRandomGenerator generator(20240601);
    for (int round = 0; round < 2000; ++round) {
        QByteArray body(int(generator.bounded(1, 200)), '\0');
        for (char &b : body)
            b = char(generator.bounded(256));
        const int tracks = int(generator.bounded(1, 4));
        QByteArray file = header(1, tracks, 96);
        // Each further track starts seven bytes later in the same random bytes, so the tracks
        // differ though they share content. With a short body mid() returns nothing, which also
        // tries empty tracks.
        for (int i = 0; i < tracks; ++i)
            file += track(body.mid(i * 7));
        const auto info = readSmf(file);
        if (!info)
            continue;
        QVERIFY(info->lengthUs >= 0);
        verifyNormalised(*info);
        // verifyNormalised() returns here even when it failed, and without this check the
        // remaining rounds would run on after the first bad file.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestSmfReader::rmidWrapperIsUnwrapped_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("smf");  // null: refused
    const QByteArray smf = testmedia::midiBytes({.format = 1});
    const QByteArray odd = header(0, 1, 96) + track(kQuarterNote + kEndOfTrack + bytes({0}));
    // A chunk the unwrapper has to step over to reach "data", or may find behind it.
    const QByteArray info = riffChunk("LIST", "INFOISFT" + littleEndian(0, 4));

    QTest::newRow("plain file") << smf << smf;
    QTest::newRow("RMID") << testmedia::rmidBytes(smf) << smf;
    QTest::newRow("RMID, odd length padded") << riff("RMID", riffChunk("data", odd) + info) << odd;
    QTest::newRow("RMID, data after another chunk")
        << riff("RMID", info + riffChunk("data", smf)) << smf;
    // Too large a RIFF size is forgiven as long as the data chunk itself is whole. A wrong size in
    // the data chunk is not.
    QTest::newRow("RMID, RIFF size past the end of the file")
        << riff("RMID", riffChunk("data", smf), 1000) << smf;
    QTest::newRow("RMID without data") << riff("RMID", info) << QByteArray();
    QTest::newRow("RMID, data past the end of the file")
        << riff("RMID", riffChunk("data", smf, 1)) << QByteArray();
    // The RIFF size is eight bytes short, so the data chunk runs over the end of the wrapper
    // although its bytes are in the file.
    QTest::newRow("RMID, data past the RIFF size")
        << riff("RMID", riffChunk("data", smf), -8) << QByteArray();
    QTest::newRow("RMID, chunk header cut short") << riff("RMID", "da") << QByteArray();
    // The form decides, not the content: a good MIDI file in a "data" chunk is refused under
    // "WAVE".
    QTest::newRow("RIFF of another form") << riff("WAVE", riffChunk("data", smf)) << QByteArray();
    QTest::newRow("RIFF cut before its form") << QByteArray("RIFF\x04\0\0\0RM") << QByteArray();
}

void TestSmfReader::rmidWrapperIsUnwrapped()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, smf);
    QString why;
    const auto unwrapped = standardMidiFile(file, &why);
    if (smf.isNull()) {
        QVERIFY(!unwrapped);
        QVERIFY(!why.isEmpty());
        return;
    }
    QVERIFY2(unwrapped, qPrintable(why));
    // A plain file must come back unchanged, and a wrapped one without its chunk header or any
    // other chunk.
    QCOMPARE(*unwrapped, smf);
    // The unwrapped bytes have to suit readSmf() as they are, the next step for a file opened this
    // way.
    QVERIFY(readSmf(*unwrapped));
}

// Runs with a core application only, so these tests need no display.
QTEST_GUILESS_MAIN(TestSmfReader)
#include "tst_smfreader.moc"
