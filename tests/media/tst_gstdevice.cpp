// The GStreamer device driven through the media control, as the player
// drives it: the control's properties and commands in, Done and the
// properties out. Media are made by tests/fixtures at the start and last a
// second or less.

#include "media/gst/cdtoc.h"
#include "media/gst/gstreamerdevice.h"
#include "media/gst/soundoutput.h"
#include "media/mcicontrol.h"
#include "media/mcierrors.h"
#include "tests/fixtures/testmedia.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <limits>
#include <memory>

namespace {

constexpr int kBufferMs = 10;  // one buffer of slack for a length
constexpr int kPatienceMs = 10000;  // the most any wait below may take

// One thing to play, with what the control must report about it. For CD audio lengthMs is the
// length of the whole disc, while startMs and endMs bound the chosen track: track 2 of the test
// disc starts after 40 sectors, at 533 ms, and ends with the disc at 1000 ms.
struct Medium
{
    QString deviceType;
    QString path;
    qint32 lengthMs = 0;
    int track = 0;  // CD audio: the track to play
    // The position after OPEN and after STOP: 0, or for CD audio the start of the track on the
    // disc's time scale.
    qint32 startMs = 0;
    qint32 endMs = 0;  // where a play of it ends
};

// Leaves startMs and endMs at 0. initTestCase fills them in for the entries of m_media in one pass
// at its end, and sets the end of m_goodWav by hand.
Medium medium(const QString &deviceType, const QString &path, qint32 lengthMs, int track = 0)
{
    Medium m;
    m.deviceType = deviceType;
    m.path = path;
    m.lengthMs = lengthMs;
    m.track = track;
    return m;
}

// Each recorded signal is a list of arguments, and Done carries its notify code first. Comparing
// the whole list checks the number and the order of the signals as well as their values.
QList<int> codesOf(const QSignalSpy &spy)
{
    QList<int> codes;
    for (const QList<QVariant> &arguments : spy)
        codes << arguments.at(0).toInt();
    return codes;
}

// A control on a real device, with spies on Done and on the device's own
// end report.
struct Player
{
    // The control takes over the device through the unique_ptr, so the spy on playEnded has to ask
    // the control for it.
    explicit Player(const mci::GstDevice::Options &options)
        : control(std::make_unique<mci::GstDevice>(options)), done(&control, &MciControl::Done),
          ended(&control.device(), &mci::MciDevice::playEnded)
    {
    }

    // Sets the properties first, since OPEN works from them. Track 0 means that no track is asked
    // for: setTrack is then not called, and a track chosen earlier stays in force.
    void open(const QString &deviceType, const QString &path, int track = 0)
    {
        control.setDeviceType(deviceType);
        control.setFileName(path);
        if (track != 0)
            control.setTrack(track);
        control.setCommand(QStringLiteral("OPEN"));
    }
    void open(const Medium &medium) { open(medium.deviceType, medium.path, medium.track); }
    void command(const char *word) { control.setCommand(QString::fromLatin1(word)); }
    QList<int> doneCodes() const { return codesOf(done); }

    // Must stay ahead of the spies: members are built in the order of declaration and both spies
    // attach to objects that control holds. Destruction runs the other way, so the spies go first.
    MciControl control;
    QSignalSpy done;
    // Counts the plays that ran to their end. An aborted or failed play raises Done but adds
    // nothing here.
    QSignalSpy ended;
};

}  // namespace

// initTestCase makes the media once, and the tables and tests draw on them. Tests that play build
// a Player of their own, so no control or device passes from one row to the next; the folder of
// media and the shared sound output do last for the whole run.
class TestGstDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void openGivesTheTrueLength_data();
    void openGivesTheTrueLength();
    void playRunsToTheEndOnce_data();
    void playRunsToTheEndOnce();
    void stopDuringPlayAborts_data();
    void stopDuringPlayAborts();
    void pauseThenPlaySupersedesThePlay_data();
    void pauseThenPlaySupersedesThePlay();
    void pauseJustBeforeTheEndHoldsTheEnd_data();
    void pauseJustBeforeTheEndHoldsTheEnd();
    void openDuringPlayAbortsThePlay();
    void longLengthsHoldAtTheLargestCount_data();
    void longLengthsHoldAtTheLargestCount();

    void cdTracksShareTheDiscTimeScale();
    void cdTableMustAdvance_data();
    void cdTableMustAdvance();
    void cdPlaysTheChosenTrack();
    void cdDataLostWhilePlayingFailsThePlay();

    void videoWindowLivesWithTheMedium();
    void closedDeviceAcceptsOnlyStopAndClose();

    void badMediaFailCleanly_data();
    void badMediaFailCleanly();
    void oddFileNamesAreLocalFiles_data();
    void oddFileNamesAreLocalFiles();
    void unusableSoundfontFallsBackToTheDefault_data();
    void unusableSoundfontFallsBackToTheDefault();

private:
    void addPlayRows();
    mci::GstDevice::Options options() const;
    void playToEnd(Player &player, const Medium &medium);

    QTemporaryDir m_dir;
    // The key is the row name in the test output and, for WAV and MIDI, the file name as well. The
    // map is sorted by key, so the rows of openGivesTheTrueLength come in that order and not in
    // the order of creation.
    QMap<QString, Medium> m_media;
    testmedia::CdImage m_disc;
    // Kept out of m_media so that it gets no rows. badMediaFailCleanly plays it after each failure
    // to show that the control still works.
    Medium m_goodWav;
};

// Takes the settings from the environment and puts the cue sheet in the place of the CD drive, so
// the CD tests need no drive. Before initTestCase has written m_disc only the other settings are
// of use, such as the soundfont it preloads.
mci::GstDevice::Options TestGstDevice::options() const
{
    mci::GstDevice::Options options = mci::GstDevice::Options::fromEnvironment();
    options.cdDevice = m_disc.cuePath;
    return options;
}

// Qt Test runs this before the other tests and runs none of them if it fails. The writers' results
// are stored unchecked at first; an empty path counts as a medium that could not be made, and the
// loop at the end looks for those.
void TestGstDevice::initTestCase()
{
    QVERIFY(m_dir.isValid());
    mci::GstDevice::preloadSoundfont(options().soundfont);
    const QString dir = m_dir.path();
    using testmedia::WavFormat;

    // The duration asked for is also the length the tests expect. The name becomes a file name, so
    // it must not contain a slash.
    const auto addWav = [&](const QString &name, int ms, WavFormat format) {
        m_media[name]
            = medium(QStringLiteral("WAVEAUDIO"),
                     testmedia::writeWav(dir, name + QStringLiteral(".wav"), ms, format), ms);
    };
    addWav(QStringLiteral("wav 16-bit stereo 44.1 kHz"), 500, {44100, 16, 2});
    addWav(QStringLiteral("wav 8-bit mono 8 kHz"), 400, {8000, 8, 1});
    addWav(QStringLiteral("wav 24-bit stereo 96 kHz"), 300, {96000, 24, 2});
    addWav(QStringLiteral("wav 16-bit mono 22.05 kHz"), 350, {22050, 16, 1});
    // The header announces 600 ms; 250 ms and half a frame are there.
    const qint64 cutAt = 44 + 44100 + 1;
    // The samples present are 44101 bytes. At 44100 frames of 4 bytes a second, 44100 of them make
    // 250 ms and the odd byte begins a frame that is not complete. The expected length thus comes
    // from what the file holds, not from the 600 ms in its header.
    m_media[QStringLiteral("wav cut inside its samples")]
        = medium(QStringLiteral("WAVEAUDIO"),
                 testmedia::writeTruncatedWav(dir, QStringLiteral("cut.wav"), 600, cutAt),
                 testmedia::wavLengthMs(cutAt - 44));

    // The length of a MIDI file follows from its notes and tempos, so the expected value is the
    // one writeMidi gives back with the path.
    const auto addMidi = [&](const QString &name, const testmedia::MidiSong &song) {
        const testmedia::MidiFile file
            = testmedia::writeMidi(dir, name + QStringLiteral(".mid"), song);
        m_media[name] = medium(QStringLiteral("SEQUENCER"), file.path, file.lengthMs);
    };
    // 300 ms a note, then 100 ms a note: 500 ms.
    addMidi(QStringLiteral("midi format 0, tempo change"),
            {.format = 0,
             .notes = 3,
             .tempoUs = 600000,
             .tempoChangeAtNote = 1,
             .changedTempoUs = 200000});
    // 150 ms a note, then 125 ms a note: 550 ms.
    addMidi(QStringLiteral("midi format 1, tempo change"),
            {.format = 1,
             .notes = 4,
             .tempoUs = 300000,
             .tempoChangeAtNote = 2,
             .changedTempoUs = 250000});
    // A note lasts half the tempo value, here 200 ms, so three notes make 600 ms.
    addMidi(QStringLiteral("midi format 1, one tempo"),
            {.format = 1, .notes = 3, .tempoUs = 400000});

    m_media[QStringLiteral("avi")] = medium(
        QStringLiteral("AVIVideo"), testmedia::writeAvi(dir, QStringLiteral("clip.avi"), 500), 500);

    // 40 and 35 sectors: 533 ms and 466 ms, the disc 1000 ms.
    m_disc = testmedia::writeCdImage(dir, QStringLiteral("disc"), {40, 35});
    // The path stays empty because the disc comes from options(). The length is that of the whole
    // disc, which the control reports whichever track is chosen.
    m_media[QStringLiteral("cd track 2")]
        = medium(QStringLiteral("CDAudio"), QString(), m_disc.lengthMs(), 2);
    m_media[QStringLiteral("cd track 1")]
        = medium(QStringLiteral("CDAudio"), QString(), m_disc.lengthMs(), 1);

    // Has to run after the last medium is added and m_disc is written, as the track bounds come
    // from there. CD entries have no path to check; the cue sheet's path is checked after the loop
    // instead.
    for (auto it = m_media.begin(); it != m_media.end(); ++it) {
        QVERIFY2(it->deviceType == u"CDAudio" || !it->path.isEmpty(), qPrintable(it.key()));
        it->startMs = it->track ? m_disc.trackStartMs(it->track) : 0;
        it->endMs = it->track ? it->startMs + m_disc.trackLengthMs(it->track) : it->lengthMs;
    }
    QVERIFY(!m_disc.cuePath.isEmpty());
    m_goodWav = medium(QStringLiteral("WAVEAUDIO"),
                       testmedia::writeWav(dir, QStringLiteral("good.wav"), 300), 300);
    // The loop above covers m_media only, and playToEnd compares the final position with this
    // value.
    m_goodWav.endMs = 300;
}

// ---- Opening and playing, every kind of medium -----------------------------

void TestGstDevice::openGivesTheTrueLength_data()
{
    QTest::addColumn<QString>("medium");
    // Each entry of m_media gets a row, so a medium added in initTestCase is covered here without
    // further change.
    for (const QString &name : m_media.keys())
        QTest::newRow(qPrintable(name)) << name;
}

void TestGstDevice::openGivesTheTrueLength()
{
    QFETCH(QString, medium);
    const Medium &m = m_media[medium];
    Player player(options());
    player.open(m);
    QCOMPARE(player.control.error(), 0);
    QCOMPARE(player.control.mode(), int(mci::ModeStopped));
    // The length may be off by one buffer either way, so 490 to 510 ms pass for a 500 ms file; the
    // start position below must be exact.
    QVERIFY2(
        qAbs(player.control.length() - m.lengthMs) <= kBufferMs,
        qPrintable(
            QStringLiteral("Length %1, expected %2").arg(player.control.length()).arg(m.lengthMs)));
    QCOMPARE(player.control.position(), m.startMs);
}

// The media for the longer play tests. Each name must be a key of m_media letter for letter: the
// tests look it up with [], which would insert an empty Medium for an unknown name, and OPEN would
// then fail.
void TestGstDevice::addPlayRows()
{
    QTest::addColumn<QString>("medium");
    for (const char *name : {"wav 16-bit stereo 44.1 kHz", "midi format 0, tempo change",
                             "midi format 1, tempo change", "avi", "cd track 2"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Plays an open medium from where it stands to its end. A failed check returns from this helper
// only, so the calling test goes on to its next line and may report further failures that follow
// from the first.
void TestGstDevice::playToEnd(Player &player, const Medium &medium)
{
    // Taken before PLAY, so that a Done from an earlier play cannot satisfy the wait below.
    const qsizetype before = player.done.size();
    player.command("PLAY");
    QCOMPARE(player.control.error(), 0);
    QCOMPARE(player.control.mode(), int(mci::ModePlaying));
    // PLAY returns while the medium is still playing. The macro processes events between its
    // checks, so signals can arrive during the wait.
    QTRY_VERIFY_WITH_TIMEOUT(player.done.size() > before, kPatienceMs);
    QCOMPARE(player.doneCodes().last(), int(mci::NotifySuccessful));
    QCOMPARE(player.control.mode(), int(mci::ModeStopped));
    QCOMPARE(player.control.position(), medium.endMs);
}

void TestGstDevice::playRunsToTheEndOnce_data()
{
    addPlayRows();
}

// The position rises while playing; the end raises Done 1 once. STOP then
// rewinds, and a second play runs to the end again: had the device reported
// the first end twice, the second play would show it.
void TestGstDevice::playRunsToTheEndOnce()
{
    QFETCH(QString, medium);
    const Medium &m = m_media[medium];
    Player player(options());
    player.open(m);
    QCOMPARE(player.control.error(), 0);

    player.command("PLAY");
    QCOMPARE(player.control.mode(), int(mci::ModePlaying));
    QTRY_VERIFY_WITH_TIMEOUT(player.control.position() > m.startMs, kPatienceMs);
    const qint32 earlier = player.control.position();
    // A short medium may be over by the time the position is read. It could then rise no further,
    // so a Done also ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT(player.control.position() > earlier || !player.done.isEmpty(),
                             kPatienceMs);
    // Passes as soon as the first Done is there. A late second one would show up in the list
    // compared after the second play.
    QTRY_COMPARE_WITH_TIMEOUT(player.doneCodes(), QList<int> {mci::NotifySuccessful}, kPatienceMs);
    QCOMPARE(player.control.mode(), int(mci::ModeStopped));
    QCOMPARE(player.control.position(), m.endMs);

    // The play is already over here, so STOP only rewinds. It raises no Done, or the final list
    // would hold more than the two successes.
    player.command("STOP");
    QCOMPARE(player.control.position(), m.startMs);
    playToEnd(player, m);
    QCOMPARE(player.doneCodes(), (QList<int> {mci::NotifySuccessful, mci::NotifySuccessful}));
    // Counted at the device, so a repeated end report that the control did not pass on as Done
    // would still be seen.
    QCOMPARE(player.ended.size(), 2);
}

void TestGstDevice::stopDuringPlayAborts_data()
{
    addPlayRows();
}

void TestGstDevice::stopDuringPlayAborts()
{
    QFETCH(QString, medium);
    const Medium &m = m_media[medium];
    Player player(options());
    player.open(m);
    player.command("PLAY");
    // The position must have left the start before STOP; otherwise the check for the rewind would
    // pass even if nothing had been rewound.
    QTRY_VERIFY_WITH_TIMEOUT(player.control.position() > m.startMs, kPatienceMs);

    player.command("STOP");
    QCOMPARE(player.control.error(), 0);
    QCOMPARE(player.control.mode(), int(mci::ModeStopped));
    QCOMPARE(player.control.position(), m.startMs);
    // The Done of the aborted play may come after STOP has returned, so it is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(player.doneCodes(), QList<int> {mci::NotifyAborted}, kPatienceMs);

    // The stopped play reports nothing more: the next one ends by itself, once.
    playToEnd(player, m);
    QCOMPARE(player.doneCodes(), (QList<int> {mci::NotifyAborted, mci::NotifySuccessful}));
    QCOMPARE(player.ended.size(), 1);
}

void TestGstDevice::pauseThenPlaySupersedesThePlay_data()
{
    addPlayRows();
}

// Expects one Done for each PLAY. The first is answered as superseded when the second takes its
// place, the second as successful at the end, and PAUSE raises none of its own.
void TestGstDevice::pauseThenPlaySupersedesThePlay()
{
    QFETCH(QString, medium);
    const Medium &m = m_media[medium];
    Player player(options());
    player.open(m);
    player.command("PLAY");
    QTRY_VERIFY_WITH_TIMEOUT(player.control.position() > m.startMs, kPatienceMs);

    player.command("PAUSE");
    QCOMPARE(player.control.error(), 0);
    QCOMPARE(player.control.mode(), int(mci::ModePaused));
    const qint32 pausedAt = player.control.position();
    QVERIFY(pausedAt > m.startMs);

    player.command("PLAY");  // resumes where it paused
    QCOMPARE(player.control.mode(), int(mci::ModePlaying));
    // Not an exact comparison, since the resumed sound may have moved on before the position is
    // read.
    QVERIFY(player.control.position() >= pausedAt);
    QTRY_COMPARE_WITH_TIMEOUT(player.doneCodes(),
                              (QList<int> {mci::NotifySuperseded, mci::NotifySuccessful}),
                              kPatienceMs);
}

void TestGstDevice::pauseJustBeforeTheEndHoldsTheEnd_data()
{
    QTest::addColumn<QString>("medium");
    for (const char *name : {"wav 16-bit stereo 44.1 kHz", "midi format 1, one tempo"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Paused in its last moments, when the medium has handed over all its sound
// but the output has not played it, just before the end is announced: the
// entry stays paused, however long, and ends only once the resumed play has
// come to its end.
void TestGstDevice::pauseJustBeforeTheEndHoldsTheEnd()
{
    QFETCH(QString, medium);
    const Medium &m = m_media[medium];
    Player player(options());
    player.open(m);
    player.command("PLAY");
    const QDeadlineTimer deadline(kPatienceMs);
    // Turns a count of frames into milliseconds: frames times 1000 over frames per second, rounded
    // down.
    const qint32 noticeMs
        = qint32(mci::gst::SoundFeed::kEndNoticeFrames * 1000 / mci::gst::SoundOutput::kRate);
    // Polls in steps of 1 ms until noticeMs + 45 ms are left; for the 500 ms WAV that is a
    // position of 455 ms less noticeMs. qWait keeps events running meanwhile, and the deadline
    // ends the loop if the position stops rising.
    while (player.control.position() < m.endMs - noticeMs - 45 && !deadline.hasExpired())
        QTest::qWait(1);
    player.command("PAUSE");
    QCOMPARE(player.control.mode(), int(mci::ModePaused));
    // The premise of the rest: had the end come before the pause, the checks below would say
    // nothing about an end being held back.
    QVERIFY(player.done.isEmpty());

    // Long after the end would have been heard, had the play gone on.
    const std::shared_ptr<mci::gst::SoundOutput> output = mci::gst::SoundOutput::shared(true);
    // The shared output goes on counting frames while this player is paused, so its counter serves
    // as the clock. Half of kRate is half a second of output.
    const gint64 pausedAt = output->heardFrame();
    QTRY_VERIFY_WITH_TIMEOUT(output->heardFrame() > pausedAt + mci::gst::SoundOutput::kRate / 2,
                             kPatienceMs);
    QCOMPARE(player.control.mode(), int(mci::ModePaused));
    QCOMPARE(player.ended.size(), 0);

    player.command("PLAY");
    QTRY_COMPARE_WITH_TIMEOUT(player.doneCodes(),
                              (QList<int> {mci::NotifySuperseded, mci::NotifySuccessful}),
                              kPatienceMs);
    QCOMPARE(player.control.position(), m.endMs);
}

// Opens the second medium without STOP or CLOSE in between, and with another device type. The two
// lengths, 500 and 600 ms, differ by more than the slack, so a length left over from the WAV would
// fail.
void TestGstDevice::openDuringPlayAbortsThePlay()
{
    const Medium &wav = m_media[QStringLiteral("wav 16-bit stereo 44.1 kHz")];
    const Medium &midi = m_media[QStringLiteral("midi format 1, one tempo")];
    Player player(options());
    player.open(wav);
    player.command("PLAY");
    QTRY_VERIFY_WITH_TIMEOUT(player.control.position() > 0, kPatienceMs);

    player.open(midi);
    QCOMPARE(player.control.error(), 0);
    QCOMPARE(player.control.mode(), int(mci::ModeStopped));
    QVERIFY(qAbs(player.control.length() - midi.lengthMs) <= kBufferMs);
    QTRY_COMPARE_WITH_TIMEOUT(player.doneCodes(), QList<int> {mci::NotifyAborted}, kPatienceMs);

    playToEnd(player, midi);
    QCOMPARE(player.ended.size(), 1);
}

// ---- CD audio --------------------------------------------------------------

void TestGstDevice::cdTracksShareTheDiscTimeScale()
{
    Player player(options());
    player.open(QStringLiteral("CDAudio"), QString());
    QCOMPARE(player.control.error(), 0);
    QCOMPARE(player.control.length(), m_disc.lengthMs());

    player.control.setTrack(1);
    QCOMPARE(player.control.trackPosition(), 0);
    const qint32 firstLength = player.control.trackLength();
    QCOMPARE(firstLength, m_disc.trackLengthMs(1));

    player.control.setTrack(2);
    QCOMPARE(player.control.error(), 0);
    // These comparisons are exact, so the tracks must meet without a gap. 40 and 35 sectors at 75
    // a second are 533.3 and 466.7 ms; rounding each down by itself would give 999 ms, one short
    // of the disc's 1000.
    QCOMPARE(player.control.trackPosition(), firstLength);
    QCOMPARE(player.control.trackPosition() + player.control.trackLength(),
             player.control.length());

    // The disc has tracks 1 and 2, so 3 lies past the end and 0 before the first. With the disc
    // open, a wrong number is refused at once.
    player.control.setTrack(3);
    QCOMPARE(player.control.error(), int(mci::ErrBadTrack));
    player.control.setTrack(0);
    QCOMPARE(player.control.error(), int(mci::ErrBadTrack));
}

// Track 2 plays from its start to its end; choosing track 1 afterwards
// plays track 1, whose STOP rewinds to the start of the disc.
void TestGstDevice::cdPlaysTheChosenTrack()
{
    Player player(options());
    player.open(QStringLiteral("CDAudio"), QString(), 2);
    const qint32 secondStart = m_disc.trackStartMs(2);
    player.command("PLAY");
    QCOMPARE(player.control.error(), 0);
    QVERIFY(player.control.position() >= secondStart);
    QTRY_VERIFY_WITH_TIMEOUT(player.control.position() > secondStart, kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(player.doneCodes(), QList<int> {mci::NotifySuccessful}, kPatienceMs);
    QCOMPARE(player.control.position(), m_disc.lengthMs());

    player.control.setTrack(1);
    player.command("PLAY");
    QCOMPARE(player.control.error(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(player.control.position() > 0, kPatienceMs);
    // Shows that track 1 is the one playing: if the new choice had been ignored, the position
    // would lie at or beyond the start of track 2.
    QVERIFY(player.control.position() < secondStart);
    player.command("STOP");
    QCOMPARE(player.control.position(), 0);

    // A track chosen before OPEN that the disc lacks fails the play.
    Player other(options());
    // With nothing open there is no table to check the number against, so 7 is taken without an
    // error.
    other.control.setTrack(7);
    QCOMPARE(other.control.error(), 0);
    // Passes no track, so open() leaves the 7 in place. OPEN still succeeds, and the wrong number
    // comes up at PLAY.
    other.open(QStringLiteral("CDAudio"), QString());
    QCOMPARE(other.control.error(), 0);
    other.command("PLAY");
    QCOMPARE(other.control.error(), int(mci::ErrBadTrack));
}

// The disc image loses its data after OPEN: the play that was accepted ends
// with Done 8 and Error set to the stream failure.
void TestGstDevice::cdDataLostWhilePlayingFailsThePlay()
{
    // A disc of its own, because its data file is cut below and m_disc must stay whole for the
    // other tests.
    QTemporaryDir dir;
    const testmedia::CdImage disc
        = testmedia::writeCdImage(dir.path(), QStringLiteral("fading"), {40, 200});
    mci::GstDevice::Options settings = options();
    settings.cdDevice = disc.cuePath;
    Player player(settings);
    player.open(QStringLiteral("CDAudio"), QString(), 2);
    QCOMPARE(player.control.error(), 0);
    // A sector has 2352 bytes, so 41 sectors remain: the 40 of track 1 and the first of track 2's
    // 200. The cut must come after OPEN, which has to find a readable disc, and before PLAY, which
    // then runs out of data.
    QVERIFY(QFile::resize(disc.binPath, 2352 * 41));

    player.command("PLAY");
    QCOMPARE(player.control.error(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(player.doneCodes(), QList<int> {mci::NotifyFailure}, kPatienceMs);
    QCOMPARE(player.control.error(), int(mci::ErrStream));
    QCOMPARE(player.control.mode(), int(mci::ModeStopped));
    QCOMPARE(player.ended.size(), 0);

    // The failed medium asks nothing more of the shared output, which
    // stands by; what its pipeline posted on the way has been read.
    const std::shared_ptr<mci::gst::SoundOutput> output = mci::gst::SoundOutput::shared(true);
    QTRY_VERIFY_WITH_TIMEOUT(output->inStandby(), kPatienceMs);
    QVERIFY(!output->hasUnreadMessages());
}

// ---- The video window and the closed device --------------------------------

namespace {

// The control gives no access to the video window, so it is looked up among the application's
// top-level widgets. Hidden windows are found too, which is why the caller checks visibility by
// itself. Returns null when no title matches; the widget still belongs to its owner.
QWidget *windowTitled(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == title)
            return widget;
    }
    return nullptr;
}

}  // namespace

void TestGstDevice::videoWindowLivesWithTheMedium()
{
    const Medium &clip = m_media[QStringLiteral("avi")];
    Player player(options());
    player.open(clip);
    QCOMPARE(player.control.error(), 0);
    player.command("PLAY");
    QWidget *window = windowTitled(QStringLiteral("clip.avi"));
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(160, 120));

    player.command("CLOSE");
    QCOMPARE(player.control.mode(), int(mci::ModeNotOpen));
    // Searches again by title instead of using window, whose widget may no longer exist after
    // CLOSE.
    QVERIFY(!windowTitled(QStringLiteral("clip.avi")));
}

// With nothing open, STOP and CLOSE succeed without effect, so a caller can tidy up without asking
// for the mode first, while PLAY and PAUSE report that nothing is open.
void TestGstDevice::closedDeviceAcceptsOnlyStopAndClose()
{
    Player player(options());
    QCOMPARE(player.control.mode(), int(mci::ModeNotOpen));
    player.command("STOP");
    QCOMPARE(player.control.error(), 0);
    player.command("CLOSE");
    QCOMPARE(player.control.error(), 0);
    player.command("PLAY");
    QCOMPARE(player.control.error(), int(mci::ErrNotOpen));
    player.command("PAUSE");
    QCOMPARE(player.control.error(), int(mci::ErrNotOpen));

    // A device that has held a medium must return to its first state, with no length or position
    // left over, and a second CLOSE must succeed as well.
    player.open(m_goodWav);
    player.command("CLOSE");
    QCOMPARE(player.control.mode(), int(mci::ModeNotOpen));
    QCOMPARE(player.control.length(), 0);
    QCOMPARE(player.control.position(), 0);
    player.command("CLOSE");
    QCOMPARE(player.control.error(), 0);
}

// ---- Media that cannot be played ---------------------------------------------

void TestGstDevice::cdTableMustAdvance_data()
{
    QTest::addColumn<QList<int>>("starts");  // sectors of tracks 1, 2, ...
    // The sector where the last track ends, so its length is this minus its start: 75 - 40 = 35 in
    // the first row.
    QTest::addColumn<int>("leadOut");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("each after the one before") << QList<int> {0, 40} << 75 << true;
    // Track 1 would be 10 - 30 = -20 sectors long; in the next two rows one track comes to exactly
    // 0, which is refused as well.
    QTest::newRow("second before the first") << QList<int> {30, 10} << 75 << false;
    QTest::newRow("two on one sector") << QList<int> {10, 10} << 75 << false;
    QTest::newRow("lead-out on the last start") << QList<int> {0, 40} << 40 << false;
    QTest::newRow("no tracks") << QList<int> {} << 75 << false;
}

// A drive's table is taken only when every track has a length above zero;
// any other is an unreadable disc.
void TestGstDevice::cdTableMustAdvance()
{
    QFETCH(QList<int>, starts);
    QFETCH(int, leadOut);
    QFETCH(bool, accepted);
    std::vector<mci::gst::CdToc::Track> tracks;
    for (int i = 0; i < starts.size(); ++i)
        tracks.push_back({i + 1, starts[i], true});
    mci::gst::CdToc toc;
    QString why;
    // Both outcomes are checked: an accepted table leaves why empty and hands over all tracks, a
    // refused one gives a reason and leaves toc without tracks, so the loop at the end has nothing
    // to visit.
    QCOMPARE(mci::gst::makeCdToc(tracks, leadOut, &toc, &why), accepted);
    QCOMPARE(why.isEmpty(), accepted);
    QCOMPARE(toc.tracks.size(), accepted ? tracks.size() : 0u);
    for (const mci::gst::CdToc::Track &track : toc.tracks)
        QVERIFY(toc.trackLengthMs(track.number) > 0);
}

void TestGstDevice::longLengthsHoldAtTheLargestCount_data()
{
    // 8-bit mono at 500 Hz: 500 bytes a second. wavparse takes at most 2 GiB
    // of samples, so the rate is low enough for that to be weeks.
    QTest::addColumn<quint32>("dataBytes");
    // At 500 bytes a second, 432,000,000 bytes are 864,000,000 ms, which fits. 2,147,000,000 bytes
    // are 4,294,000,000 ms, beyond the qint32 limit of 2,147,483,647, so the length has to stop at
    // that limit instead of turning negative.
    QTest::addColumn<qint32>("lengthMs");
    QTest::newRow("ten days") << quint32(432'000'000) << qint32(864'000'000);
    QTest::newRow("49 days, past 32 bits of milliseconds")
        << quint32(2'147'000'000) << std::numeric_limits<qint32>::max();
}

// A WAV whose header claims weeks of sound (the file is sparse: its samples
// are holes that take no disk space).
void TestGstDevice::longLengthsHoldAtTheLargestCount()
{
    QFETCH(quint32, dataBytes);
    QFETCH(qint32, lengthMs);
    QByteArray header = testmedia::wavBytes(0, {500, 8, 1});
    // The header of an empty WAV is patched in place. The RIFF size at offset 4 leaves out its own
    // first 8 bytes, hence 36 plus the samples; the size of the data chunk stands at offset 40.
    // Both are little-endian by the format.
    qToLittleEndian<quint32>(36 + dataBytes, header.data() + 4);
    qToLittleEndian<quint32>(dataBytes, header.data() + 40);
    QFile file(QDir(m_dir.path()).filePath(QStringLiteral("weeks.wav")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(header), header.size());
    // Makes the file as long as its header claims. With the header alone the samples would be
    // missing, and such a file is refused at OPEN.
    QVERIFY(file.resize(header.size() + qint64(dataBytes)));
    file.close();

    Player player(options());
    player.open(QStringLiteral("WAVEAUDIO"), file.fileName());
    QCOMPARE(player.control.error(), 0);
    QCOMPARE(player.control.length(), lengthMs);
    player.command("PLAY");
    QTRY_VERIFY_WITH_TIMEOUT(player.control.position() > 0, kPatienceMs);
    // The play has only just begun, so the position must be small even though the length stands at
    // its limit.
    QVERIFY(player.control.position() < 10000);
    player.command("CLOSE");
    QVERIFY(file.remove());
}

// Rows for files leave cdDevice empty and so keep the disc of options(); rows for CDs leave path
// empty and name a drive or cue sheet instead. The faulty files are written while the table is
// built.
void TestGstDevice::badMediaFailCleanly_data()
{
    QTest::addColumn<QString>("deviceType");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cdDevice");
    QTest::addColumn<int>("error");
    const QString dir = m_dir.path();
    const QDir folder(dir);
    const QByteArray midi = testmedia::midiBytes({});
    const QString wave = QStringLiteral("WAVEAUDIO");

    QTest::newRow("missing file") << wave << folder.filePath(QStringLiteral("nothing.wav"))
                                  << QString() << int(mci::ErrFileNotFound);
    QTest::newRow("a folder") << wave << dir << QString() << int(mci::ErrFileNotFound);
    QTest::newRow("no file name") << wave << QString() << QString() << int(mci::ErrFileNotFound);
    QTest::newRow("zero-byte wav")
        << wave << testmedia::writeBytes(dir, QStringLiteral("empty.wav"), {}) << QString()
        << int(mci::ErrCannotOpen);
    // 40 bytes end just before the size of the data chunk. The next row keeps all 44 bytes of the
    // header but no sample after them, and must fail in the same way.
    QTest::newRow("wav header cut short")
        << wave << testmedia::writeTruncatedWav(dir, QStringLiteral("header40.wav"), 300, 40)
        << QString() << int(mci::ErrCannotOpen);
    QTest::newRow("wav header with no samples")
        << wave << testmedia::writeTruncatedWav(dir, QStringLiteral("header44.wav"), 300, 44)
        << QString() << int(mci::ErrCannotOpen);
    QTest::newRow("wav with a nonsense header")
        << wave << testmedia::writeWavWithBadHeader(dir, QStringLiteral("nonsense.wav"))
        << QString() << int(mci::ErrCannotOpen);
    QTest::newRow("random bytes as wav")
        << wave << testmedia::writeRandomBytes(dir, QStringLiteral("random.wav"), 4096) << QString()
        << int(mci::ErrCannotOpen);
    QTest::newRow("random bytes as midi")
        << QStringLiteral("SEQUENCER")
        << testmedia::writeRandomBytes(dir, QStringLiteral("random.mid"), 4096) << QString()
        << int(mci::ErrBadMidi);
    QTest::newRow("midi cut inside a track")
        << QStringLiteral("SEQUENCER")
        << testmedia::writeBytes(dir, QStringLiteral("cut.mid"), midi.left(midi.size() - 5))
        << QString() << int(mci::ErrBadMidi);
    QTest::newRow("random bytes as avi")
        << QStringLiteral("AVIVideo")
        << testmedia::writeRandomBytes(dir, QStringLiteral("random.avi"), 8192, 7) << QString()
        << int(mci::ErrCannotOpen);
    // Shaped like a GStreamer pipeline description. Used as a path it names no file; parsed as a
    // pipeline it could create y in the media folder, which badMediaFailCleanly rules out.
    QTest::newRow("pipeline text as a path")
        << wave
        << QStringLiteral("x.wav ! filesink location=%1").arg(folder.filePath(QStringLiteral("y")))
        << QString() << int(mci::ErrFileNotFound);
    QTest::newRow("address as a path") << wave << QStringLiteral("http://127.0.0.1/x.wav")
                                       << QString() << int(mci::ErrFileNotFound);
    // The file itself can be played, so the error comes from the device type alone.
    QTest::newRow("unknown device type") << QStringLiteral("MPEGVideo") << m_goodWav.path
                                         << QString() << int(mci::ErrUnknownDeviceType);
    QTest::newRow("no cd drive") << QStringLiteral("CDAudio") << QString()
                                 << folder.filePath(QStringLiteral("no-drive"))
                                 << int(mci::ErrNoCdDrive);
    QTest::newRow("cd image without its data")
        << QStringLiteral("CDAudio") << QString()
        << testmedia::writeBytes(
               dir, QStringLiteral("lost.cue"),
               "FILE \"lost.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n")
        << int(mci::ErrNoCdDrive);
    // Track starts that do not increase would give negative track lengths.
    const std::pair<const char *, const char *> startsNotIncreasing[] = {
        {"backwards", "00:00:10"},
        {"together", "00:00:30"},
    };
    for (const auto &[name, secondStart] : startsNotIncreasing) {
        // Times in a cue sheet are minutes, seconds and frames of 1/75 second. Track 1 starts at
        // frame 30 and track 2 at frame 10 or 30, which would make track 1 -20 or 0 sectors long.
        const QByteArray cue
            = QByteArrayLiteral(
                  "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:30\n"
                  "  TRACK 02 AUDIO\n    INDEX 01 ")
            + secondStart + '\n';
        QTest::addRow("cd table, track starts %s", name)
            << QStringLiteral("CDAudio") << QString()
            << testmedia::writeBytes(dir, QString::fromLatin1(name) + QStringLiteral(".cue"), cue)
            << int(mci::ErrNoCdDrive);
    }
    // Found by tools/fuzz.sh: libcdio takes the third track's garbled index
    // for a start before the second track's.
    testmedia::writeBytes(dir, QStringLiteral("fuzzed.bin"), QByteArray(2352 * 75 * 4, '\0'));
    // fuzzed.bin holds 300 sectors, or four seconds, and the latest time named is three seconds.
    // The refusal therefore stems from the table and not from a lack of data.
    QTest::newRow("cd table, garbled index")
        << QStringLiteral("CDAudio") << QString()
        << testmedia::writeBytes(
               dir, QStringLiteral("fuzzed.cue"),
               "FILE \"fuzzed.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
               "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n  TRACK 03 AUDIO\n    INDEX 0\xb1 "
               "00:03:00\n")
        << int(mci::ErrNoCdDrive);
}

// Each fails at OPEN with Error set and leaves the device closed, and the
// same control then plays a good file.
void TestGstDevice::badMediaFailCleanly()
{
    QFETCH(QString, deviceType);
    QFETCH(QString, path);
    QFETCH(QString, cdDevice);
    QFETCH(int, error);
    mci::GstDevice::Options settings = options();
    if (!cdDevice.isEmpty())
        settings.cdDevice = cdDevice;
    Player player(settings);
    player.open(deviceType, path);
    QCOMPARE(player.control.error(), error);
    QCOMPARE(player.control.mode(), int(mci::ModeNotOpen));
    QVERIFY(!QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("y"))));

    player.open(m_goodWav);
    QCOMPARE(player.control.error(), 0);
    playToEnd(player, m_goodWav);
    // The list holds the good play alone, so the OPEN that failed before it raised no Done.
    QCOMPARE(player.doneCodes(), QList<int> {mci::NotifySuccessful});
}

void TestGstDevice::oddFileNamesAreLocalFiles_data()
{
    QTest::addColumn<QString>("deviceType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lengthMs");
    const QByteArray wav = testmedia::wavBytes(300);
    qint64 midiUs = 0;
    const QByteArray midi = testmedia::midiBytes({}, &midiUs);
    const QString wave = QStringLiteral("WAVEAUDIO");
    QTest::newRow("quotes and spaces")
        << wave << QStringLiteral("it's a \"song\" .wav") << wav << 300;
    QTest::newRow("japanese") << wave << QStringLiteral("夜の曲 ＃１.wav") << wav << 300;
    QTest::newRow("newline") << wave << QStringLiteral("two\nlines.wav") << wav << 300;
    QTest::newRow("pipeline text")
        << wave << QStringLiteral("a.wav ! filesink location=y.wav") << wav << 300;
    QTest::newRow("uri text") << wave << QStringLiteral("file:x.wav") << wav << 300;
    // The length is given in microseconds; adding 500 before the division rounds to the nearest
    // millisecond, so 1499 gives 1 and 1500 gives 2.
    QTest::newRow("midi, japanese") << QStringLiteral("SEQUENCER") << QStringLiteral("曲 'a'.mid")
                                    << midi << int((midiUs + 500) / 1000);
}

void TestGstDevice::oddFileNamesAreLocalFiles()
{
    QFETCH(QString, deviceType);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, lengthMs);
    QTemporaryDir dir;
    const QString path = testmedia::writeBytes(dir.path(), name, bytes);
    QVERIFY(!path.isEmpty());
    Player player(options());
    player.open(deviceType, path);
    QCOMPARE(player.control.error(), 0);
    QVERIFY(qAbs(player.control.length() - lengthMs) <= kBufferMs);
    // The folder still holds one file under exactly the name asked for: quotes, newline and the
    // rest reached the file system unchanged, and opening added no file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {name});
}

void TestGstDevice::unusableSoundfontFallsBackToTheDefault_data()
{
    QTest::addColumn<QString>("soundfont");
    // The rows need different paths. A soundfont is warned about once, so a second row with the
    // same path would wait in vain for its message and fail.
    QTest::newRow("no such file") << QDir(m_dir.path()).filePath(QStringLiteral("none.sf2"));
    QTest::newRow("not a soundfont")
        << testmedia::writeRandomBytes(m_dir.path(), QStringLiteral("noise.sf2"), 4096);
}

// A soundfont in the settings that cannot be used is named once on stderr,
// and MIDI plays with the system's General MIDI font.
void TestGstDevice::unusableSoundfontFallsBackToTheDefault()
{
    QFETCH(QString, soundfont);
    mci::GstDevice::Options settings = options();
    settings.soundfont = soundfont;
    // Must come before the first OPEN, which gives the warning; the test also fails if the message
    // does not appear. The path is escaped because its dots would otherwise stand for any
    // character.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(
            QStringLiteral("^the soundfont ") + QRegularExpression::escape(soundfont)
            + QStringLiteral(" cannot be used \\(.+\\); MIDI plays with .+default-GM\\.sf2$")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("soundfont")));  // any second line
    // Each round builds a new Player, so the memory of the warning has to outlive the control and
    // its device.
    for (int open = 0; open < 2; ++open) {  // the second open neither warns again nor fails
        Player player(settings);
        player.open(m_media[QStringLiteral("midi format 1, one tempo")]);
        QCOMPARE(player.control.error(), 0);
        player.command("PLAY");
        // wait() counts only signals that come after it is called. The 600 ms file is still
        // playing when PLAY returns, so the end is not missed.
        QVERIFY(player.ended.wait(10000));
    }
}

// Creates a full QApplication, which the video window needs as a widget.
QTEST_MAIN(TestGstDevice)
#include "tst_gstdevice.moc"
