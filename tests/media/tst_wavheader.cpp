// Our own reading of a WAV file's header: the length it gives where
// wavparse cannot tell, and the files it refuses.

#include "media/gst/wavheader.h"
#include "tests/fixtures/testmedia.h"

#include <QTest>

using mci::gst::readWaveHeader;
using testmedia::littleEndian;

namespace {

QByteArray chunk(const QByteArray &type, const QByteArray &body, qint64 sizeOffset = 0)
{
    return type + littleEndian(quint32(body.size() + sizeOffset), 4) + body
        + QByteArray(body.size() % 2, '\0');
}

QByteArray format(int tag, int channels, int rate, int bytesPerSecond)
{
    return chunk("fmt ",
                 littleEndian(tag, 2) + littleEndian(channels, 2) + littleEndian(rate, 4)
                     + littleEndian(bytesPerSecond, 4) + littleEndian(1, 2) + littleEndian(8, 2));
}

QByteArray wave(const QByteArray &chunks)
{
    return "RIFF" + littleEndian(quint32(4 + chunks.size()), 4) + "WAVE" + chunks;
}

}  // namespace

class TestWaveHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lengthFromTheHeader_data();
    void lengthFromTheHeader();
    void malformedHeadersAreRefused_data();
    void malformedHeadersAreRefused();
};

void TestWaveHeader::lengthFromTheHeader_data()
{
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
    QTest::newRow("data cut short by the end of the file")
        << wave(format(1, 1, 8000, 8000) + chunk("data", samples.left(2000), 6000)) << qint64(-1)
        << qint64(250) << false;
    QTest::newRow("only the head read, the file is longer")
        << wave(format(1, 1, 8000, 8000) + chunk("data", samples)).left(100) << qint64(8044)
        << qint64(1000) << false;
    QTest::newRow("a chunk before the format")
        << wave(chunk("LIST", "INFOISFT") + format(1, 1, 8000, 8000) + chunk("data", samples))
        << qint64(-1) << qint64(1000) << false;
    QTest::newRow("odd data ending in its pad byte")
        << wave(format(1, 1, 8000, 8000) + chunk("data", samples.left(801))) << qint64(-1)
        << qint64(100) << true;
    QTest::newRow("odd data without its pad byte")
        << wave(format(1, 1, 8000, 8000) + chunk("data", samples.left(801))).chopped(1)
        << qint64(-1) << qint64(100) << false;
    QTest::newRow("no byte rate and no fact")
        << wave(format(0x1234, 1, 8000, 0) + chunk("data", samples)) << qint64(-1) << qint64(-1)
        << false;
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
    QTest::newRow("RIFF size smaller than its form")
        << QByteArray("RIFF\x02\0\0\0WAVE", 12) + format(1, 1, 8000, 8000) + data;
}

void TestWaveHeader::malformedHeadersAreRefused()
{
    QFETCH(QByteArray, file);
    QString why;
    QVERIFY(!readWaveHeader(file, file.size(), &why));
    QVERIFY(!why.isEmpty());
}

QTEST_GUILESS_MAIN(TestWaveHeader)
#include "tst_wavheader.moc"
