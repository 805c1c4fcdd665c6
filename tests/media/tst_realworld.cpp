// Files as real encoders make them, played on the real device: every codec
// a WAV or AVI may carry, MIDI wrapped in RIFF, and files whose content asks
// for the network. The media are made at the start by Debian's ffmpeg.

#include "media/gst/gstreamerdevice.h"
#include "media/gst/soundoutput.h"
#include "media/mcicontrol.h"
#include "media/mcierrors.h"
#include "tests/fixtures/testmedia.h"
#include "tests/support/probedcontrol.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

constexpr int kPatienceMs = 10000;
constexpr int kSlackMs = 60;  // a buffer or a frame either side of a length

QWidget *visibleWindowTitled(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title)
            return widget;
    }
    return nullptr;
}

bool isMostly(QRgb pixel, int (*channel)(QRgb))
{
    return channel(pixel) > 150
        && qRed(pixel) + qGreen(pixel) + qBlue(pixel) - channel(pixel) < 150;
}

struct Kind
{
    const char *row;
    const char *file;
    QStringList audio;  // ffmpeg's codec arguments; empty: no sound stream
    QStringList video;  // empty: no picture stream
    double seconds = 0.6;
};

QStringList args(std::initializer_list<const char *> words)
{
    QStringList out;
    for (const char *word : words)
        out << QString::fromLatin1(word);
    return out;
}

}  // namespace

class TestRealWorld : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyKindPlaysToItsEnd_data();
    void everyKindPlaysToItsEnd();
    void undecodableStreamFailsTheOpen_data();
    void undecodableStreamFailsTheOpen();
    void contentNeverOpensTheNetwork_data();
    void contentNeverOpensTheNetwork();

private:
    QTemporaryDir m_dir;
};

void TestRealWorld::initTestCase()
{
    QVERIFY(m_dir.isValid());
    mci::GstDevice::preloadSoundfont(mci::GstDevice::Options::fromEnvironment().soundfont);
}

void TestRealWorld::everyKindPlaysToItsEnd_data()
{
    QTest::addColumn<QString>("deviceType");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QSize>("picture");  // invalid: no picture window
    QTest::addColumn<int>("lengthMs");  // 0: not checked

    const QString dir = m_dir.path();
    const QStringList pcm = args({"-c:a", "pcm_s16le"});
    const Kind kinds[] = {
        {"WAV PCM 16-bit", "pcm16.wav", pcm, {}},
        {"WAV u8 11 kHz mono", "u8.wav", args({"-c:a", "pcm_u8", "-ar", "11025", "-ac", "1"}), {}},
        {"WAV 24-bit 96 kHz", "s24.wav", args({"-c:a", "pcm_s24le", "-ar", "96000"}), {}},
        {"WAV 32-bit float", "f32.wav", args({"-c:a", "pcm_f32le"}), {}},
        {"WAV 5.1", "surround.wav", args({"-c:a", "pcm_s16le", "-ac", "6"}), {}},
        // ffmpeg writes twice the true byte rate into a mono ADPCM file's
        // header, which any player that believes the header halves.
        {"WAV IMA ADPCM", "ima.wav", args({"-c:a", "adpcm_ima_wav", "-ac", "2"}), {}},
        {"WAV MS ADPCM", "msadpcm.wav", args({"-c:a", "adpcm_ms", "-ac", "2"}), {}},
        {"WAV MP3", "mp3.wav", args({"-c:a", "libmp3lame"}), {}},
        {"WAV A-law 8 kHz", "alaw.wav", args({"-c:a", "pcm_alaw", "-ar", "8000", "-ac", "1"}), {}},
        {"WAV mu-law 8 kHz",
         "mulaw.wav",
         args({"-c:a", "pcm_mulaw", "-ar", "8000", "-ac", "1"}),
         {}},
        // A whole number of GSM blocks (40 ms each) in an even-sized chunk.
        {"WAV GSM 6.10",
         "gsm.wav",
         args({"-c:a", "libgsm_ms", "-ar", "8000", "-ac", "1"}),
         {},
         0.64},
        {"AVI Cinepak, PCM", "cinepak.avi", pcm, args({"-c:v", "cinepak"})},
        {"AVI MS Video 1, MS ADPCM", "msvideo1.avi", args({"-c:a", "adpcm_ms"}),
         args({"-c:v", "msvideo1"})},
        {"AVI DivX 3, MP3", "divx3.avi", args({"-c:a", "libmp3lame"}), args({"-c:v", "msmpeg4"})},
        {"AVI Xvid, AAC", "xvid.avi", args({"-c:a", "aac"}),
         args({"-c:v", "mpeg4", "-vtag", "XVID"})},
        {"AVI MJPEG, IMA ADPCM", "mjpeg.avi", args({"-c:a", "adpcm_ima_wav"}),
         args({"-c:v", "mjpeg"})},
        {"AVI H.264, PCM", "h264.avi", pcm, args({"-c:v", "libx264", "-pix_fmt", "yuv420p"})},
        {"AVI raw RGB (bottom-up DIB), PCM", "rgb.avi", pcm,
         args({"-c:v", "rawvideo", "-pix_fmt", "bgr24"})},
        {"AVI raw YUV, PCM", "yuv.avi", pcm, args({"-c:v", "rawvideo", "-pix_fmt", "yuv420p"})},
        {"AVI without sound", "silent.avi", {}, args({"-c:v", "mjpeg"})},
        {"AVI without picture", "nopicture.avi", pcm, {}},
    };
    for (const Kind &kind : kinds) {
        const QString name = QString::fromLatin1(kind.file);
        const QString path
            = testmedia::writeEncoded(dir, name, {kind.audio, kind.video, kind.seconds});
        QVERIFY2(!path.isEmpty(), "ffmpeg (Debian's package) must be installed");
        const bool avi = name.endsWith(QLatin1String(".avi"));
        QTest::newRow(kind.row) << QStringLiteral("%1").arg(avi ? "AVIVideo" : "WAVEAUDIO") << path
                                << !kind.audio.isEmpty()
                                << (kind.video.isEmpty() ? QSize() : testmedia::kEncodedPictureSize)
                                << int(kind.seconds * 1000);
    }
    const QByteArray rmid = testmedia::rmidBytes(testmedia::midiBytes({}));
    QTest::newRow("MIDI in a RIFF RMID wrapper")
        << QStringLiteral("SEQUENCER")
        << testmedia::writeBytes(dir, QStringLiteral("wrapped.mid"), rmid) << true << QSize() << 0;
}

// Sound reaches the sink (a fakesink that keeps time), the play lasts the
// length and ends with Done 1, and a clip's pictures arrive at its size and
// the right way up.
void TestRealWorld::everyKindPlaysToItsEnd()
{
    QFETCH(QString, deviceType);
    QFETCH(QString, path);
    QFETCH(bool, sound);
    QFETCH(QSize, picture);
    QFETCH(int, lengthMs);

    ProbedControl probed;
    MciControl &control = probed.control;
    QSignalSpy &done = probed.done;
    const std::atomic<bool> &heard = probed.heard;
    probed.open(deviceType, path);
    QCOMPARE(control.error(), 0);
    if (lengthMs != 0)
        QVERIFY2(qAbs(control.length() - lengthMs) <= kSlackMs,
                 qPrintable(QString::number(control.length())));

    QElapsedTimer played;
    played.start();
    control.setCommand(QStringLiteral("PLAY"));
    QCOMPARE(control.error(), 0);
    QVERIFY(done.wait(kPatienceMs));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).toInt(), 1);
    // The end is announced while its last sound is still to be heard.
    const qint64 noticeMs
        = mci::gst::SoundFeed::kEndNoticeFrames * 1000 / mci::gst::SoundOutput::kRate;
    QVERIFY2(played.elapsed() >= control.length() - kSlackMs - noticeMs,
             qPrintable(QString::number(played.elapsed())));
    QCOMPARE(bool(heard), sound);

    QWidget *window = visibleWindowTitled(QFileInfo(path).fileName());
    QCOMPARE(window != nullptr, picture.isValid());
    if (!window)
        return;
    QCOMPARE(window->size(), picture);
    const QImage shown = window->grab().toImage();
    QVERIFY2(isMostly(shown.pixel(picture.width() / 2, picture.height() / 4), qRed),
             "the top is not red");
    QVERIFY2(isMostly(shown.pixel(picture.width() / 2, picture.height() * 3 / 4), qBlue),
             "the bottom is not blue");
}

void TestRealWorld::undecodableStreamFailsTheOpen_data()
{
    QTest::addColumn<QString>("deviceType");
    QTest::addColumn<QString>("path");
    const QString dir = m_dir.path();
    const QStringList pcm = args({"-c:a", "pcm_s16le"});
    const QStringList mjpeg = args({"-c:v", "mjpeg"});

    // The format tag of the stream's "strf" chunk (after its "strh" of the
    // given type) becomes one that no decoder knows.
    const auto withUnknownCodec
        = [&](const char *name, const char *streamType, const QByteArray &tag) {
              QFile file(testmedia::writeEncoded(dir, QString::fromLatin1(name), {pcm, mjpeg}));
              QVERIFY(file.open(QIODevice::ReadOnly));
              QByteArray bytes = file.readAll();
              const qsizetype format = bytes.indexOf("strf", bytes.indexOf(streamType)) + 8;
              QVERIFY(format > 8);
              bytes.replace(format + (tag.size() == 4 ? 16 : 0), tag.size(), tag);
              QTest::newRow(name) << QStringLiteral("AVIVideo")
                                  << testmedia::writeBytes(dir, QString::fromLatin1(name), bytes);
          };
    withUnknownCodec("unknown-sound.avi", "auds", QByteArray("\x34\x12", 2));
    withUnknownCodec("unknown-picture.avi", "vids", QByteArray("QQQQ"));

    const QByteArray wav = testmedia::wavBytes(300);
    QTest::newRow("WAV with an unknown format tag")
        << QStringLiteral("WAVEAUDIO")
        << testmedia::writeBytes(dir, QStringLiteral("tag.wav"),
                                 QByteArray(wav).replace(20, 2, "\x34\x12"));
}

// A stream that no installed decoder reads fails the open: the medium is
// never played without its sound or its pictures.
void TestRealWorld::undecodableStreamFailsTheOpen()
{
    QFETCH(QString, deviceType);
    QFETCH(QString, path);
    MciControl control(std::make_unique<mci::GstDevice>());
    control.setDeviceType(deviceType);
    control.setFileName(path);
    control.setCommand(QStringLiteral("OPEN"));
    QCOMPARE(control.error(), int(mci::ErrCannotOpen));
    QCOMPARE(control.mode(), int(mci::ModeNotOpen));
}

void TestRealWorld::contentNeverOpensTheNetwork_data()
{
    QTest::addColumn<QString>("deviceType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // %1 stands for the server's address

    QTest::newRow("HLS playlist named .AVI")
        << QStringLiteral("AVIVideo") << QStringLiteral("clip.avi")
        << QByteArray(
               "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
               "#EXTINF:10.0,\n%1/segment0.ts\n#EXT-X-ENDLIST\n");
    QTest::newRow("DASH manifest named .AVI")
        << QStringLiteral("AVIVideo") << QStringLiteral("dash.avi")
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
               "type=\"static\" "
               "mediaPresentationDuration=\"PT10S\" minBufferTime=\"PT1S\" "
               "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\"><Period><AdaptationSet "
               "mimeType=\"audio/mp4\"><Representation id=\"a\" bandwidth=\"64000\" "
               "codecs=\"mp4a.40.2\">"
               "<BaseURL>%1/audio.mp4</BaseURL></Representation></AdaptationSet></Period></MPD>\n");
    QTest::newRow("HLS playlist named .WAV")
        << QStringLiteral("WAVEAUDIO") << QStringLiteral("clip.wav")
        << QByteArray("#EXTM3U\n#EXTINF:10.0,\n%1/segment0.ts\n#EXT-X-ENDLIST\n");
}

// A file whose content names an address fails to open like any file that
// cannot be decoded, and nothing connects to that address.
void TestRealWorld::contentNeverOpensTheNetwork()
{
    QFETCH(QString, deviceType);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
    const QString path = testmedia::writeBytes(m_dir.path(), name, content.replace("%1", address));

    MciControl control(std::make_unique<mci::GstDevice>());
    QSignalSpy done(&control, &MciControl::Done);
    control.setDeviceType(deviceType);
    control.setFileName(path);
    control.setCommand(QStringLiteral("OPEN"));
    QCOMPARE(control.error(), int(mci::ErrCannotOpen));
    QCOMPARE(control.mode(), int(mci::ModeNotOpen));
    // Anything the open started would have connected by now; give a
    // straggler a moment all the same.
    QVERIFY(!server.waitForNewConnection(300));
    QVERIFY(done.isEmpty());
}

QTEST_MAIN(TestRealWorld)
#include "tst_realworld.moc"
