// Our own reading of a WAV file's header, RIFF or Sony Wave64: the length
// it gives where wavparse cannot tell or tells wrong, and the files it
// refuses.

#include "media/gst/wavheader.h"
#include "tests/fixtures/testmedia.h"

#include <QTest>

using mci::gst::readWaveHeader;
using testmedia::littleEndian;

namespace {

// The size field states the body's length plus sizeOffset, while the bytes written stay the body's
// own, so a positive offset makes a chunk that claims more than it holds. The pad byte follows the
// real body: 801 bytes get one, 8000 get none, and the stated size never counts it.
QByteArray chunk(const QByteArray &type, const QByteArray &body, qint64 sizeOffset = 0)
{
    return type + littleEndian(quint32(body.size() + sizeOffset), 4) + body
        + QByteArray(body.size() % 2, '\0');
}

// Sixteen bytes, with bits per sample fixed at 8 whatever the tag. Callers vary the byte rate and
// block alignment independently, so the two may contradict each other on purpose.
QByteArray formatBody(int tag, int channels, int rate, int bytesPerSecond, int blockAlign = 1)
{
    return littleEndian(tag, 2) + littleEndian(channels, 2) + littleEndian(rate, 4)
        + littleEndian(bytesPerSecond, 4) + littleEndian(blockAlign, 2) + littleEndian(8, 2);
}

QByteArray format(int tag, int channels, int rate, int bytesPerSecond, int blockAlign = 1)
{
    return chunk("fmt ", formatBody(tag, channels, rate, bytesPerSecond, blockAlign));
}

// The RIFF size counts the four bytes of "WAVE" and the chunks, but not the eight bytes of name
// and size before them.
QByteArray wave(const QByteArray &chunks)
{
    return "RIFF" + littleEndian(quint32(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// Sony Wave64: chunks named by GUIDs (a RIFF name and twelve fixed bytes),
// 64-bit sizes that count the 24-byte chunk header, 8-byte alignment.
const QByteArray kWave64Suffix = QByteArray::fromHex("f3acd3118cd100c04f8edb8a");

// A four-letter name is completed to a GUID with the suffix; a 16-byte one is used as it stands. A
// size of zero or more replaces only the stated size, not the body. Padding is left out of the
// stated size: a body of 3 bytes makes 27, followed by 5 zeros.
QByteArray chunk64(const QByteArray &name, const QByteArray &body, qint64 size = -1)
{
    const qint64 stated = size < 0 ? 24 + body.size() : size;
    return (name.size() == 4 ? name + kWave64Suffix : name) + littleEndian(quint32(stated), 4)
        + littleEndian(quint32(stated >> 32), 4) + body
        + QByteArray((8 - (24 + body.size()) % 8) % 8, '\0');
}

QByteArray wave64(const QByteArray &chunks)
{
    // Unlike RIFF, this size counts its own header: a 16-byte GUID, the 8-byte size and the
    // 16-byte form GUID make 40.
    const qint64 size = 40 + chunks.size();
    return QByteArray::fromHex("726966662e91cf11a5d628db04c10000") + littleEndian(quint32(size), 4)
        + littleEndian(0, 4) + "wave" + kWave64Suffix + chunks;
}

}  // namespace

class TestWaveHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the two by name: the _data function fills the table, then the test runs once
    // for each row.
    void lengthFromTheHeader_data();
    void lengthFromTheHeader();
    void malformedHeadersAreRefused_data();
    void malformedHeadersAreRefused();
};

void TestWaveHeader::lengthFromTheHeader_data()
{
    // Qt Test checks each value's type against its column, hence the qint64 casts in the rows.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("fileSize");  // -1: the bytes' own size
    QTest::addColumn<qint64>("lengthMs");  // -1: none can be worked out
    QTest::addColumn<bool>("endsInPadByte");

    const QByteArray samples(8000, '\x80');
    QTest::newRow("PCM from our own writer")
        << testmedia::wavBytes(250) << qint64(-1) << qint64(250) << false;
    QTest::newRow("byte rate") << wave(format(1, 1, 8000, 8000) + chunk("data", samples))
                               << qint64(-1) << qint64(1000) << false;
    // MP3 inside a WAV: the "fact" sample count beats the byte rate.
    QTest::newRow("fact chunk") << wave(
        format(0x55, 1, 8000, 1000) + chunk("fact", littleEndian(4000, 4)) + chunk("data", samples))
                                << qint64(-1) << qint64(500) << false;
    // The chunk claims 8000 bytes but 2000 are there, so the length is 2000 / 8000 s, not a full
    // second.
    QTest::newRow("data cut short by the end of the file")
        << wave(format(1, 1, 8000, 8000) + chunk("data", samples.left(2000), 6000)) << qint64(-1)
        << qint64(250) << false;
    // The headers take 12 + 24 + 8 = 44 bytes, so 8044 is the whole file. The stated data size
    // must be held against that, not against the 100 bytes passed in.
    QTest::newRow("only the head read, the file is longer")
        << wave(format(1, 1, 8000, 8000) + chunk("data", samples)).left(100) << qint64(8044)
        << qint64(1000) << false;
    QTest::newRow("a chunk before the format")
        << wave(chunk("LIST", "INFOISFT") + format(1, 1, 8000, 8000) + chunk("data", samples))
        << qint64(-1) << qint64(1000) << false;
    // 801 bytes at 8000 a second are 100.125 ms, cut to 100.
    QTest::newRow("odd data ending in its pad byte")
        << wave(format(1, 1, 8000, 8000) + chunk("data", samples.left(801))) << qint64(-1)
        << qint64(100) << true;
    // Only the pad byte is removed; all 801 data bytes remain, so just the flag changes.
    QTest::newRow("odd data without its pad byte")
        << wave(format(1, 1, 8000, 8000) + chunk("data", samples.left(801))).chopped(1)
        << qint64(-1) << qint64(100) << false;
    QTest::newRow("no byte rate and no fact")
        << wave(format(0x1234, 1, 8000, 0) + chunk("data", samples)) << qint64(-1) << qint64(-1)
        << false;
    // A PCM file's data decides; a "fact" chunk left behind by an editor does not.
    QTest::newRow("PCM with a stale fact chunk") << wave(
        format(1, 1, 8000, 8000) + chunk("fact", littleEndian(2000, 4)) + chunk("data", samples))
                                                 << qint64(-1) << qint64(1000) << false;

    // ADPCM: the samples the whole blocks hold, whatever the byte rate says
    // (here twice the true one, as wavparse works it out for mono files).
    // IMA mono, 256-byte blocks: 505 samples each; 10 blocks and a part.
    const QByteArray imaData(2560 + 100, '\x11');
    // A block holds (256 - 4) * 2 + 1 = 505 samples. The 100 bytes left over count for nothing,
    // giving 5050 samples or 229 ms; the byte rate would give 118.
    QTest::newRow("IMA ADPCM mono, whole blocks")
        << wave(format(0x11, 1, 22050, 22400, 256) + chunk("data", imaData)) << qint64(-1)
        << qint64(5050 * 1000 / 22050) << false;
    // 4410 samples are fewer than the 5050 in the blocks, so the fact chunk decides: 4410 / 22050
    // s.
    QTest::newRow("IMA ADPCM, fact fewer than the blocks hold")
        << wave(format(0x11, 1, 22050, 22400, 256) + chunk("fact", littleEndian(4410, 4))
                + chunk("data", imaData))
        << qint64(-1) << qint64(200) << false;
    // 88200 samples would be 4 s, so the blocks set the limit.
    QTest::newRow("IMA ADPCM, fact more than the file holds")
        << wave(format(0x11, 1, 22050, 22400, 256) + chunk("fact", littleEndian(88200, 4))
                + chunk("data", imaData))
        << qint64(-1) << qint64(5050 * 1000 / 22050) << false;
    // MS ADPCM stereo, 512-byte blocks: 500 samples each.
    QTest::newRow("MS ADPCM stereo, whole blocks")
        << wave(format(2, 2, 8000, 1, 512) + chunk("data", QByteArray(4 * 512, '\x22')))
        << qint64(-1) << qint64(250) << false;
    // Two channels need 4 header bytes each, which uses up the 8-byte block and leaves no samples
    // to count by; the byte rate decides instead.
    QTest::newRow("IMA ADPCM, block alignment no larger than its header")
        << wave(format(0x11, 2, 8000, 8000, 8) + chunk("data", samples)) << qint64(-1)
        << qint64(1000) << false;

    QTest::newRow("Wave64 PCM") << wave64(chunk64("fmt ", formatBody(1, 1, 8000, 8000))
                                          + chunk64("data", samples))
                                << qint64(-1) << qint64(1000) << false;
    // The 801 data bytes are followed by 7 zeros, yet endsInPadByte stays false.
    QTest::newRow("Wave64, odd chunks padded to 8 bytes before the data") << wave64(
        chunk64(QByteArray(16, '\x5a'), "odd") + chunk64("fmt ", formatBody(1, 1, 8000, 8000))
        + chunk64("data", samples.left(801))) << qint64(-1) << qint64(100) << false;
    QTest::newRow("Wave64 IMA ADPCM with a fact chunk")
        << wave64(chunk64("fmt ", formatBody(0x11, 1, 22050, 22400, 256))
                  + chunk64("fact", littleEndian(4410, 4)) + chunk64("data", imaData))
        << qint64(-1) << qint64(200) << false;
    // Data begins at byte 104, so only 16 bytes of it are passed in.
    QTest::newRow("Wave64, only the head read")
        << wave64(chunk64("fmt ", formatBody(1, 1, 8000, 8000)) + chunk64("data", samples))
               .left(120)
        << qint64(40 + 24 + 16 + 24 + 8000) << qint64(1000) << false;
}

void TestWaveHeader::lengthFromTheHeader()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, fileSize);
    QFETCH(qint64, lengthMs);
    QFETCH(bool, endsInPadByte);
    QString why;
    const auto header = readWaveHeader(file, fileSize < 0 ? file.size() : fileSize, &why);
    QVERIFY2(header, qPrintable(why));
    QCOMPARE(header->lengthMs().value_or(-1), lengthMs);
    QCOMPARE(header->endsInPadByte, endsInPadByte);
}

void TestWaveHeader::malformedHeadersAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray data = chunk("data", QByteArray(100, '\0'));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a MIDI file") << testmedia::midiBytes({});
    QTest::newRow("RIFF of another form")
        << QByteArray(wave(format(1, 1, 8000, 8000) + data)).replace(8, 4, "AVI ");
    QTest::newRow("no format before the data") << wave(data + format(1, 1, 8000, 8000));
    QTest::newRow("format chunk cut short") << wave(chunk("fmt ", "\x01\x00\x01") + data);
    QTest::newRow("no data chunk") << wave(format(1, 1, 8000, 8000));
    // The explicit length of 12 is needed because the literal contains zero bytes. A size of 2
    // cannot cover the four bytes of "WAVE".
    QTest::newRow("RIFF size smaller than its form")
        << QByteArray("RIFF\x02\0\0\0WAVE", 12) + format(1, 1, 8000, 8000) + data;
    const QByteArray data64 = chunk64("data", QByteArray(100, '\0'));
    // The form GUID starts at byte 24, after the 16-byte GUID and the size.
    QTest::newRow("Wave64 of another form")
        << QByteArray(wave64(chunk64("fmt ", formatBody(1, 1, 8000, 8000)) + data64))
               .replace(24, 4, "avi ");
    QTest::newRow("Wave64 cut inside its header")
        << wave64(chunk64("fmt ", formatBody(1, 1, 8000, 8000)) + data64).left(30);
    // 16 would be right for RIFF, which counts the body alone; here the 24-byte header must be
    // included.
    QTest::newRow("Wave64 chunk smaller than its own header")
        << wave64(chunk64("fmt ", formatBody(1, 1, 8000, 8000), 16) + data64);
    QTest::newRow("Wave64 without a data chunk")
        << wave64(chunk64("fmt ", formatBody(1, 1, 8000, 8000)));
}

void TestWaveHeader::malformedHeadersAreRefused()
{
    QFETCH(QByteArray, file);
    QString why;
    QVERIFY(!readWaveHeader(file, file.size(), &why));
    // A refusal must also give its reason, which the length test prints when a header is
    // unexpectedly refused.
    QVERIFY(!why.isEmpty());
}

QTEST_GUILESS_MAIN(TestWaveHeader)
#include "tst_wavheader.moc"
