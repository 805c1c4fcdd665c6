// The device's reader of standard MIDI files: the length it works out, the
// sounds the program changes choose, and its refusal of files that are cut
// short or malformed.

#include "media/gst/smfreader.h"
#include "tests/fixtures/testmedia.h"

#include <QRandomGenerator>
#include <QTest>

using mci::gst::ProgramChoice;
using mci::gst::readSmf;
using mci::gst::standardMidiFile;
using testmedia::littleEndian;

using Programs = std::vector<ProgramChoice>;
Q_DECLARE_METATYPE(Programs)

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(char(value));
    return out;
}

QByteArray bigEndian(quint32 value, int size)
{
    QByteArray out;
    for (int i = size - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

QByteArray header(int format, int tracks, int division, int length = 6)
{
    return "MThd" + bigEndian(quint32(length), 4) + bigEndian(quint32(format), 2)
        + bigEndian(quint32(tracks), 2) + bigEndian(quint32(division), 2)
        + QByteArray(length - 6, '\0');
}

QByteArray riff(const QByteArray &form, const QByteArray &chunks, qint64 sizeOffset = 0)
{
    return "RIFF" + littleEndian(quint32(4 + chunks.size() + sizeOffset), 4) + form + chunks;
}

QByteArray riffChunk(const QByteArray &type, const QByteArray &body, qint64 sizeOffset = 0)
{
    return type + littleEndian(quint32(body.size() + sizeOffset), 4) + body
        + QByteArray(body.size() % 2, '\0');
}

QByteArray track(const QByteArray &body)
{
    return "MTrk" + bigEndian(quint32(body.size()), 4) + body;
}

// At 96 ticks a quarter: a note on, and its note off a quarter later by
// running status.
const QByteArray kQuarterNote = bytes({0x00, 0x90, 60, 100, 0x60, 60, 0});
const QByteArray kEndOfTrack = bytes({0x00, 0xff, 0x2f, 0x00});
constexpr qint64 kQuarterUs = 500000;  // at the default tempo

}  // namespace

class TestSmfReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lengthCountsEveryTempo_data();
    void lengthCountsEveryTempo();
    void programChangesNameTheirSounds_data();
    void programChangesNameTheirSounds();
    void malformedFilesAreRefused_data();
    void malformedFilesAreRefused();
    void everyTruncationIsRefused_data();
    void everyTruncationIsRefused();
    void garbageAfterAHeaderNeverCrashes();
    void rmidWrapperIsUnwrapped_data();
    void rmidWrapperIsUnwrapped();
};

void TestSmfReader::lengthCountsEveryTempo_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("lengthUs");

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

    QTest::newRow("header longer than six bytes")
        << header(0, 1, 96, 8) + track(kQuarterNote + kEndOfTrack) << kQuarterUs;
    QTest::newRow("foreign chunk between tracks") << header(1, 2, 96) + track(kEndOfTrack) + "XFIH"
            + bigEndian(3, 4) + "abc"
            + track(kQuarterNote + kEndOfTrack) << kQuarterUs;
    QTest::newRow("no end-of-track event") << header(0, 1, 96) + track(kQuarterNote) << kQuarterUs;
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
    QCOMPARE(info->lengthMs(), qint32((lengthUs + 500) / 1000));
}

void TestSmfReader::programChangesNameTheirSounds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Programs>("programs");

    QTest::newRow("fixture, program change in the middle")
        << testmedia::midiBytes({.programChangeAtNote = 2, .changedProgram = 40})
        << Programs {{0, 0}, {0, 40}};
    QTest::newRow("none") << header(0, 1, 96) + track(kQuarterNote + kEndOfTrack) << Programs {};
    QTest::newRow("bank select before the change, on its own channel") << header(0, 1, 96)
            + track(bytes({0x00, 0xb2, 0x00, 0x08, 0x00, 0xc2, 0x30, 0x00, 0xc3, 0x30})
                    + kEndOfTrack) << Programs {{8, 48}, {0, 48}};
    QTest::newRow("drum channel 10 is bank 128")
        << header(0, 1, 96) + track(bytes({0x00, 0xb9, 0x00, 0x05, 0x00, 0xc9, 0x19}) + kEndOfTrack)
        << Programs {{128, 25}};
    QTest::newRow("running status, repeats named once")
        << header(0, 1, 96) + track(bytes({0x00, 0xc0, 0x01, 0x10, 0x02, 0x10, 0x01}) + kEndOfTrack)
        << Programs {{0, 1}, {0, 2}};
    QTest::newRow("bank carried from the first track to the second") << header(1, 2, 96)
            + track(bytes({0x00, 0xb1, 0x00, 0x02}) + kEndOfTrack)
            + track(bytes({0x00, 0xc1, 0x07}) + kEndOfTrack) << Programs {{2, 7}};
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

void TestSmfReader::malformedFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = track(kQuarterNote + kEndOfTrack);
    QTest::newRow("not a MIDI file") << testmedia::wavBytes(10);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header cut short") << "MThd" + bigEndian(6, 4) + bigEndian(0, 2);
    QTest::newRow("format 2") << header(2, 1, 96) + good;
    QTest::newRow("no tracks announced") << header(1, 0, 96);
    QTest::newRow("format 0 with two tracks") << header(0, 2, 96) + good + good;
    QTest::newRow("timecode division") << header(0, 1, 0xe728) + good;
    QTest::newRow("zero division") << header(0, 1, 0) + good;
    QTest::newRow("fewer tracks than announced") << header(1, 3, 96) + good + good;
    QTest::newRow("track longer than the file")
        << header(0, 1, 96) + "MTrk" + bigEndian(100, 4) + kEndOfTrack;
    QTest::newRow("data byte with no status")
        << header(0, 1, 96) + track(bytes({0x00, 60, 100}) + kEndOfTrack);
    QTest::newRow("running status after a meta event") << header(0, 1, 96)
            + track(bytes({0x00, 0x90, 60, 100, 0x00, 0xff, 0x01, 0x00, 0x10, 60, 0})
                    + kEndOfTrack);
    QTest::newRow("running status after system exclusive") << header(0, 1, 96)
            + track(bytes({0x00, 0x90, 60, 100, 0x00, 0xf0, 0x01, 0xf7, 0x10, 60, 0})
                    + kEndOfTrack);
    QTest::newRow("five-byte delta time") << header(0, 1, 96)
            + track(bytes({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}) + kEndOfTrack);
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
}

void TestSmfReader::malformedFilesAreRefused()
{
    QFETCH(QByteArray, file);
    QString why;
    QVERIFY(!readSmf(file, &why));
    QVERIFY(!why.isEmpty());
}

void TestSmfReader::everyTruncationIsRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("format 0") << testmedia::midiBytes({.format = 0, .tempoChangeAtNote = 1});
    QTest::newRow("format 1") << testmedia::midiBytes({.format = 1, .tempoChangeAtNote = 1});
}

// A file cut anywhere, even between two chunks, is missing something the
// header announced.
void TestSmfReader::everyTruncationIsRefused()
{
    QFETCH(QByteArray, file);
    QVERIFY(readSmf(file));
    for (qsizetype size = 0; size < file.size(); ++size)
        QVERIFY2(!readSmf(file.left(size)),
                 qPrintable(QStringLiteral("accepted the first %1 bytes").arg(size)));
}

// Random tracks behind a valid header: whatever the reader decides, it
// stays inside the buffer (run under the address sanitizer to see it) and
// any length it gives is a real one.
void TestSmfReader::garbageAfterAHeaderNeverCrashes()
{
    QRandomGenerator generator(20240601);
    for (int round = 0; round < 2000; ++round) {
        QByteArray body(int(generator.bounded(1, 200)), '\0');
        for (char &b : body)
            b = char(generator.bounded(256));
        const int tracks = int(generator.bounded(1, 4));
        QByteArray file = header(1, tracks, 96);
        for (int i = 0; i < tracks; ++i)
            file += track(body.mid(i * 7));
        const auto info = readSmf(file);
        if (info)
            QVERIFY(info->lengthUs >= 0);
    }
}

void TestSmfReader::rmidWrapperIsUnwrapped_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("smf");  // null: refused
    const QByteArray smf = testmedia::midiBytes({.format = 1});
    const QByteArray odd = header(0, 1, 96) + track(kQuarterNote + kEndOfTrack + bytes({0}));
    const QByteArray info = riffChunk("LIST", "INFOISFT" + littleEndian(0, 4));

    QTest::newRow("plain file") << smf << smf;
    QTest::newRow("RMID") << testmedia::rmidBytes(smf) << smf;
    QTest::newRow("RMID, odd length padded") << riff("RMID", riffChunk("data", odd) + info) << odd;
    QTest::newRow("RMID, data after another chunk")
        << riff("RMID", info + riffChunk("data", smf)) << smf;
    QTest::newRow("RMID, RIFF size past the end of the file")
        << riff("RMID", riffChunk("data", smf), 1000) << smf;
    QTest::newRow("RMID without data") << riff("RMID", info) << QByteArray();
    QTest::newRow("RMID, data past the end of the file")
        << riff("RMID", riffChunk("data", smf, 1)) << QByteArray();
    QTest::newRow("RMID, data past the RIFF size")
        << riff("RMID", riffChunk("data", smf), -8) << QByteArray();
    QTest::newRow("RMID, chunk header cut short") << riff("RMID", "da") << QByteArray();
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
    QCOMPARE(*unwrapped, smf);
    QVERIFY(readSmf(*unwrapped));
}

QTEST_GUILESS_MAIN(TestSmfReader)
#include "tst_smfreader.moc"
