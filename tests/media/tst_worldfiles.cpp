// Files as other programs write them, each made at test time by a real
// encoder from Debian (sox, libsndfile's sndfile-convert) or, for the MIDI
// files with the faults real-world files have, by our fixture, and played
// on the real device with sinks that keep time: each opens with its true
// length, plays for that long and ends with Done 1. A file that cannot be
// opened is named on stderr, once, with the reason.

#include "media/gst/gstreamerdevice.h"
#include "media/gst/soundoutput.h"
#include "media/mcicontrol.h"
#include "media/mcierrors.h"
#include "tests/fixtures/faultymidi.h"
#include "tests/fixtures/testmedia.h"
#include "tests/support/probedcontrol.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

constexpr int kPatienceMs = 20000;
constexpr int kSlackMs = 40;  // a buffer or two either side of a length
// Done comes while the last sound is still to be heard, up to this long
// before it, so that the next entry's sound can follow at once.
constexpr int kEndNoticeMs
    = int(mci::gst::SoundFeed::kEndNoticeFrames * 1000 / mci::gst::SoundOutput::kRate);

QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *word : list)
        out << QString::fromLatin1(word);
    return out;
}

// Runs `maker` (a program and its arguments) to write `made` in `dir`, then
// renames it to `file` where the two differ: some makers choose the format
// by the name's extension. In the arguments "{out}" stands for the file to
// write and "{tone}" for `tone`. Returns the path of `file`; empty, with
// the reason in *why, on failure.
QString make(const QStringList &maker, const QString &dir, const QString &made, const QString &file,
             const QString &tone, QString *why)
{
    const QString out = QDir(dir).filePath(made);
    QStringList arguments = maker.mid(1);
    for (QString &argument : arguments)
        argument.replace(QLatin1String("{out}"), out).replace(QLatin1String("{tone}"), tone);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(maker.first(), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *why = QStringLiteral("%1 could not write %2 (%3); is its Debian package installed?")
                   .arg(maker.first(), made, process.errorString());
        return {};
    }
    const QString path = QDir(dir).filePath(file);
    if (path != out && !QFile::rename(out, path)) {
        *why = QStringLiteral("cannot rename %1 to %2").arg(made, file);
        return {};
    }
    return path;
}

}  // namespace

class TestWorldFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void playsWholeWithItsTrueLength_data();
    void playsWholeWithItsTrueLength();
    void failedOpenNamesTheFileAndWhy_data();
    void failedOpenNamesTheFileAndWhy();

private:
    QTemporaryDir m_dir;
    QString m_tone;  // 2 s of a 440 Hz tone, 22.05 kHz mono 16-bit PCM, by sox
};

void TestWorldFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    mci::GstDevice::preloadSoundfont(mci::GstDevice::Options::fromEnvironment().soundfont);
    QString why;
    m_tone = make(words({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "{out}", "synth", "2",
                         "sine", "440"}),
                  m_dir.path(), QStringLiteral("tone.wav"), QStringLiteral("tone.wav"), {}, &why);
    QVERIFY2(!m_tone.isEmpty(), qPrintable(why));
}

void TestWorldFiles::playsWholeWithItsTrueLength_data()
{
    QTest::addColumn<QStringList>("maker");  // see make(); none: already written
    QTest::addColumn<QString>("made");  // the name the maker writes
    QTest::addColumn<QString>("file");  // the name the device opens
    QTest::addColumn<QString>("deviceType");
    QTest::addColumn<int>("lengthMs");

    const QString wave = QStringLiteral("WAVEAUDIO");
    // wavparse takes twice the true byte rate from a mono ADPCM header and
    // ends its stream halfway through.
    QTest::newRow("sox, IMA ADPCM mono")
        << words({"sox", "-n", "-r", "22050", "-c", "1", "-e", "ima-adpcm", "{out}", "synth", "4",
                  "sine", "440"})
        << QStringLiteral("sox-ima.wav") << QStringLiteral("sox-ima.wav") << wave << 4000;
    QTest::newRow("libsndfile, IMA ADPCM mono")
        << words({"sndfile-convert", "-ima-adpcm", "{tone}", "{out}"})
        << QStringLiteral("sf-ima.wav") << QStringLiteral("sf-ima.wav") << wave << 2000;
    QTest::newRow("libsndfile, MS ADPCM mono")
        << words({"sndfile-convert", "-ms-adpcm", "{tone}", "{out}"}) << QStringLiteral("sf-ms.wav")
        << QStringLiteral("sf-ms.wav") << wave << 2000;
    // Sony Wave64 behind a .wav name: 16-byte chunk names, 64-bit sizes.
    QTest::newRow("sox, Wave64 named .wav") << words(
        {"sox", "-n", "-r", "22050", "-c", "1", "-t", "w64", "{out}", "synth", "2", "sine", "440"})
                                            << QStringLiteral("sox-w64.wav")
                                            << QStringLiteral("sox-w64.wav") << wave << 2000;
    QTest::newRow("libsndfile, Wave64 named .wav")
        << words({"sndfile-convert", "{tone}", "{out}"}) << QStringLiteral("sf-w64.w64")
        << QStringLiteral("sf-w64.wav") << wave << 2000;
    QTest::newRow("libsndfile, RF64 named .wav")
        << words({"sndfile-convert", "{tone}", "{out}"}) << QStringLiteral("sf-rf64.rf64")
        << QStringLiteral("sf-rf64.wav") << wave << 2000;

    for (const testmedia::FaultyMidiFile &midi : testmedia::writeFaultyMidiFiles(m_dir.path())) {
        const QString name = QFileInfo(midi.path).fileName();
        QTest::newRow(qPrintable(QStringLiteral("MIDI, ") + midi.fault))
            << QStringList() << name << name << QStringLiteral("SEQUENCER") << int(midi.lengthMs);
    }
}

// The length at OPEN is the file's own; the position runs on to near it
// while the play goes on, and Done 1 comes no sooner than the end notice
// before that length after PLAY, with the position at the end.
void TestWorldFiles::playsWholeWithItsTrueLength()
{
    QFETCH(QStringList, maker);
    QFETCH(QString, made);
    QFETCH(QString, file);
    QFETCH(QString, deviceType);
    QFETCH(int, lengthMs);
    QString why;
    const QString path = maker.isEmpty() ? QDir(m_dir.path()).filePath(file)
                                         : make(maker, m_dir.path(), made, file, m_tone, &why);
    QVERIFY2(!path.isEmpty(), qPrintable(why));

    ProbedControl probed;
    MciControl &control = probed.control;
    QSignalSpy &done = probed.done;
    const std::atomic<bool> &heard = probed.heard;
    probed.open(deviceType, path);
    QCOMPARE(control.error(), 0);
    QVERIFY2(qAbs(control.length() - lengthMs) <= kSlackMs,
             qPrintable(QStringLiteral("length %1 ms").arg(control.length())));

    QElapsedTimer played;
    played.start();
    control.setCommand(QStringLiteral("PLAY"));
    QCOMPARE(control.error(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(control.position() >= lengthMs - 2 * kEndNoticeMs || !done.isEmpty(),
                             kPatienceMs);
    QVERIFY2(done.isEmpty(),
             qPrintable(QStringLiteral("the play ended after %1 ms").arg(played.elapsed())));
    QVERIFY(heard);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kPatienceMs);
    QCOMPARE(done.at(0).at(0).toInt(), int(mci::NotifySuccessful));
    QVERIFY2(played.elapsed() >= lengthMs - kEndNoticeMs - kSlackMs,
             qPrintable(QStringLiteral("the play ended after %1 ms").arg(played.elapsed())));
    QCOMPARE(control.position(), control.length());
}

void TestWorldFiles::failedOpenNamesTheFileAndWhy_data()
{
    QTest::addColumn<QString>("path");
    const QString dir = m_dir.path();
    QString why;
    const QString ima
        = make(words({"sox", "-n", "-r", "22050", "-c", "1", "-e", "ima-adpcm", "{out}", "synth",
                      "1", "sine", "440"}),
               dir, QStringLiteral("whole-ima.wav"), QStringLiteral("whole-ima.wav"), {}, &why);
    QVERIFY2(!ima.isEmpty(), qPrintable(why));
    const QString w64
        = make(words({"sndfile-convert", "{tone}", "{out}"}), dir, QStringLiteral("whole.w64"),
               QStringLiteral("whole-w64.wav"), m_tone, &why);
    QVERIFY2(!w64.isEmpty(), qPrintable(why));
    const auto head = [&](const QString &path, qint64 bytes, const char *name) {
        QFile whole(path);
        return whole.open(QIODevice::ReadOnly)
            ? testmedia::writeBytes(dir, QString::fromLatin1(name), whole.read(bytes))
            : QString();
    };

    QTest::newRow("missing") << QDir(dir).filePath(QStringLiteral("nothing.wav"));
    QTest::newRow("a folder") << dir;
    QTest::newRow("empty") << testmedia::writeBytes(dir, QStringLiteral("empty.wav"), {});
    QTest::newRow("random bytes") << testmedia::writeRandomBytes(dir, QStringLiteral("random.wav"),
                                                                 4096);
    QTest::newRow("IMA ADPCM cut inside its header") << head(ima, 30, "ima-header.wav");
    QTest::newRow("IMA ADPCM without its samples") << head(ima, 60, "ima-nosamples.wav");
    QTest::newRow("Wave64 cut inside its header") << head(w64, 50, "w64-header.wav");
}

void TestWorldFiles::failedOpenNamesTheFileAndWhy()
{
    QFETCH(QString, path);
    QVERIFY(!path.isEmpty());
    const QString name = QRegularExpression::escape(path);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*%1.*: .+").arg(name)));
    QTest::failOnWarning(QRegularExpression(name));  // a second line
    MciControl control(
        std::make_unique<mci::GstDevice>(mci::GstDevice::Options::fromEnvironment()));
    control.setDeviceType(QStringLiteral("WAVEAUDIO"));
    control.setFileName(path);
    control.setCommand(QStringLiteral("OPEN"));
    QVERIFY(control.error() != 0);
    QCOMPARE(control.mode(), int(mci::ModeNotOpen));
}

QTEST_MAIN(TestWorldFiles)
#include "tst_worldfiles.moc"
