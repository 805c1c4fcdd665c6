// The sound of a MIDI file as the device renders it, pulled from an appsink
// as fast as it comes, and the soundfont bank that lends the synthesizer.

#include "media/gst/handles.h"
#include "media/gst/midisource.h"
#include "media/gst/smfreader.h"
#include "media/gst/soundfontbank.h"
#include "tests/fixtures/faultymidi.h"
#include "tests/fixtures/loudness.h"
#include "tests/fixtures/testmedia.h"

#include <QTest>
#include <QtEndian>

#include <gst/app/gstappsink.h>

#include <cmath>

using namespace mci::gst;

namespace {

const QString kSoundfont = QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2");
constexpr std::chrono::seconds kPatience(10);

struct Rendered
{
    qint64 frames = 0;
    double rms = 0;
    bool ended = false;
};

// appsrc ! appsink, as fast as the source renders.
class Harness
{
public:
    explicit Harness(MidiSource &source) : m_pipeline(gst_pipeline_new(nullptr))
    {
        gst_object_ref_sink(m_pipeline.get());
        ElementPtr src = source.makeElement();
        ElementPtr sink = makeElement("appsink");
        g_object_set(sink.get(), "sync", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(m_pipeline.get()), src.get(), sink.get(), nullptr);
        gst_element_link(src.get(), sink.get());
        m_sink = GST_APP_SINK(sink.get());
        gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING);
    }

    // Up to `maxFrames` frames, or to the end of the stream; the samples
    // themselves into *samplesOut if given.
    Rendered pull(qint64 maxFrames = std::numeric_limits<qint64>::max(),
                  QByteArray *samplesOut = nullptr)
    {
        Rendered result;
        double sumOfSquares = 0;
        while (result.frames < maxFrames) {
            SamplePtr sample(gst_app_sink_try_pull_sample(m_sink, 5 * GST_SECOND));
            if (!sample) {
                result.ended = gst_app_sink_is_eos(m_sink);
                break;
            }
            GstMapInfo map;
            GstBuffer *buffer = gst_sample_get_buffer(sample.get());
            gst_buffer_map(buffer, &map, GST_MAP_READ);
            const auto *samples = reinterpret_cast<const qint16 *>(map.data);
            if (samplesOut)
                samplesOut->append(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
            for (gsize i = 0; i < map.size / 2; ++i)
                sumOfSquares += double(samples[i]) * samples[i];
            result.frames += qint64(map.size / 4);
            gst_buffer_unmap(buffer, &map);
        }
        if (result.frames > 0)
            result.rms = std::sqrt(sumOfSquares / double(2 * result.frames)) / 32768;
        return result;
    }

    // Whether the stream posts an error within the patience.
    bool fails()
    {
        BusPtr bus(gst_element_get_bus(m_pipeline.get()));
        MessagePtr error(gst_bus_timed_pop_filtered(bus.get(), 5 * GST_SECOND, GST_MESSAGE_ERROR));
        return error != nullptr;
    }

    bool rewind()
    {
        return gst_element_seek_simple(m_pipeline.get(), GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
    }

private:
    PipelinePtr m_pipeline;
    GstAppSink *m_sink = nullptr;  // owned by the pipeline
};

qint64 framesFor(qint64 lengthUs)
{
    return (lengthUs * 44100 + 500000) / 1000000;
}

constexpr int kLengthAt = 18;  // of the first track, after "MThd", its six bytes and "MTrk"

// The format 0 tune of the test media with `event` (its delta time first)
// before the first event of its track.
QByteArray tuneStartingWith(const QByteArray &event)
{
    QByteArray smf = testmedia::midiBytes({.format = 0});
    smf.insert(kLengthAt + 4, event);
    const quint32 length = qFromBigEndian<quint32>(smf.constData() + kLengthAt);
    qToBigEndian(quint32(length + event.size()), smf.data() + kLengthAt);
    return smf;
}

}  // namespace

class TestMidiSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void rendersTheWholeSequence_data();
    void rendersTheWholeSequence();
    void faultyFilesAreHeard_data();
    void faultyFilesAreHeard();
    void synthesizerRefusalFailsTheStream();
    void tunesAreLevelledToTheAudioBesideThem_data();
    void tunesAreLevelledToTheAudioBesideThem();
    void rewindStartsTheSequenceAgain();
    void programChangeMidwayPlaysTheNewSound();
    void soundfontIsLoadedOnceAndLent();
};

void TestMidiSource::initTestCase()
{
    gst_init(nullptr, nullptr);
    soundfonts::preload(kSoundfont);
}

void TestMidiSource::rendersTheWholeSequence_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("tempoChangeAtNote");
    QTest::newRow("format 0") << 0 << -1;
    QTest::newRow("format 0, tempo change") << 0 << 2;
    QTest::newRow("format 1, tempo change") << 1 << 1;
}

// Exactly the sequence's length of sound, and sound it is, not silence.
void TestMidiSource::rendersTheWholeSequence()
{
    QFETCH(int, format);
    QFETCH(int, tempoChangeAtNote);
    qint64 lengthUs = 0;
    const QByteArray smf = testmedia::midiBytes(
        {.format = format, .tempoChangeAtNote = tempoChangeAtNote}, &lengthUs);
    const auto info = readSmf(smf);
    QCOMPARE(info->lengthUs, lengthUs);
    soundfonts::Borrowed borrowed = soundfonts::borrow(kSoundfont, kPatience);
    QVERIFY(borrowed.lease);
    MidiSource source(*info, std::move(borrowed.lease));
    Harness harness(source);

    const Rendered rendered = harness.pull();
    QVERIFY(rendered.ended);
    QCOMPARE(rendered.frames, framesFor(lengthUs));
    QVERIFY2(rendered.rms > 0.001, qPrintable(QString::number(rendered.rms)));
}

void TestMidiSource::faultyFilesAreHeard_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("lengthUs");
    for (const testmedia::FaultyMidi &midi : testmedia::faultyMidis())
        QTest::newRow(qPrintable(midi.fault)) << midi.bytes << midi.lengthUs;

    // Files the reader always read but the synthesizer's own player
    // refuses, and before played as silence.
    qint64 lengthUs = 0;
    const QByteArray tune = testmedia::midiBytes({.format = 0}, &lengthUs);
    QTest::newRow("escaped message")
        << tuneStartingWith(QByteArray("\0\xf7\x01\xf8", 4)) << lengthUs;
    QTest::newRow("key signature of one byte")
        << tuneStartingWith(QByteArray("\0\xff\x59\x01\0", 5)) << lengthUs;
    QTest::newRow("header longer than six bytes")
        << QByteArray(tune).replace(7, 1, "\x08").insert(14, QByteArray(2, '\0')) << lengthUs;
    qint64 manyUs = 0;
    QByteArray manyTracks = testmedia::midiBytes({.format = 1}, &manyUs);
    manyTracks.replace(10, 2, QByteArray("\0\xc8", 2));  // 200 tracks, all but two empty
    manyTracks += QByteArray("MTrk\0\0\0\x04\0\xff\x2f\0", 12).repeated(198);
    QTest::newRow("more tracks than the synthesizer's player takes") << manyTracks << manyUs;
}

// What the reader accepts the synthesizer plays: as long as the reader
// says, and sound, not silence.
void TestMidiSource::faultyFilesAreHeard()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, lengthUs);
    QString why;
    const auto smf = readSmf(file, &why);
    QVERIFY2(smf, qPrintable(why));
    QCOMPARE(smf->lengthUs, lengthUs);
    soundfonts::Borrowed borrowed = soundfonts::borrow(kSoundfont, kPatience);
    QVERIFY(borrowed.lease);
    MidiSource source(*smf, std::move(borrowed.lease));
    Harness harness(source);

    const Rendered rendered = harness.pull();
    QVERIFY(rendered.ended);
    QCOMPARE(rendered.frames, framesFor(lengthUs));
    QVERIFY2(rendered.rms > 0.001, qPrintable(QString::number(rendered.rms)));
}

// Should the synthesizer's player refuse what it is given (here the file
// as it was, with a chunk that player does not know), the stream fails
// instead of playing silence for the reader's length.
void TestMidiSource::synthesizerRefusalFailsTheStream()
{
    const auto faulty = testmedia::faultyMidis();
    const auto unknownChunk = std::find_if(faulty.begin(), faulty.end(), [](const auto &midi) {
        return midi.fault == u"unknown chunk before the tracks";
    });
    QVERIFY(unknownChunk != faulty.end());
    std::optional<SmfInfo> smf = readSmf(unknownChunk->bytes);
    QVERIFY(smf);
    smf->normalised = unknownChunk->bytes;
    soundfonts::Borrowed borrowed = soundfonts::borrow(kSoundfont, kPatience);
    QVERIFY(borrowed.lease);
    MidiSource source(*smf, std::move(borrowed.lease));
    Harness harness(source);

    QVERIFY(harness.fails());
}

void TestMidiSource::tunesAreLevelledToTheAudioBesideThem_data()
{
    QTest::addColumn<int>("program");
    QTest::addColumn<int>("velocity");
    QTest::newRow("piano played softly") << 0 << 40;
    QTest::newRow("piano played hard") << 0 << 127;
    QTest::newRow("church organ played hard") << 19 << 127;
}

// Whatever the velocities and the instrument, a tune is heard near
// the leveller's target, as loud as the audio beside it, with no peak above
// -1 dBTP.
void TestMidiSource::tunesAreLevelledToTheAudioBesideThem()
{
    QFETCH(int, program);
    QFETCH(int, velocity);
    const QByteArray smf = testmedia::midiBytes(
        {.notes = 24, .noteTicks = 480, .program = program, .velocity = velocity});
    soundfonts::Borrowed borrowed = soundfonts::borrow(kSoundfont, kPatience);
    QVERIFY(borrowed.lease);
    MidiSource source(*readSmf(smf), std::move(borrowed.lease));
    Harness harness(source);
    QByteArray samples;
    QVERIFY(harness.pull(std::numeric_limits<qint64>::max(), &samples).ended);

    const auto loudness = testmedia::measureLoudness(
        reinterpret_cast<const qint16 *>(samples.constData()), samples.size() / 4, 44100);
    QVERIFY2(loudness.integratedLufs >= -18 && loudness.integratedLufs <= -13,
             qPrintable(QString::number(loudness.integratedLufs)));
    QVERIFY2(loudness.truePeakDbtp <= -1, qPrintable(QString::number(loudness.truePeakDbtp)));
}

void TestMidiSource::rewindStartsTheSequenceAgain()
{
    qint64 lengthUs = 0;
    const QByteArray smf = testmedia::midiBytes({}, &lengthUs);
    soundfonts::Borrowed borrowed = soundfonts::borrow(kSoundfont, kPatience);
    QVERIFY(borrowed.lease);
    MidiSource source(*readSmf(smf), std::move(borrowed.lease));
    Harness harness(source);

    QVERIFY(harness.pull(framesFor(lengthUs) / 2).frames > 0);
    QVERIFY(harness.rewind());
    const Rendered again = harness.pull();
    QVERIFY(again.ended);
    QCOMPARE(again.frames, framesFor(lengthUs));
    QVERIFY(again.rms > 0.001);
}

// The soundfont's samples are read as presets need them: a program change
// in the middle of a tune must sound its new instrument from the next note
// on, kept in memory from the open as the device keeps it.
void TestMidiSource::programChangeMidwayPlaysTheNewSound()
{
    const testmedia::MidiSong plain {.notes = 4};
    testmedia::MidiSong changed = plain;
    changed.programChangeAtNote = 2;
    changed.changedProgram = 40;  // violin after two piano notes

    std::vector<QByteArray> secondHalves;
    for (const testmedia::MidiSong &song : {plain, changed}) {
        qint64 lengthUs = 0;
        const QByteArray smf = testmedia::midiBytes(song, &lengthUs);
        soundfonts::Borrowed borrowed = soundfonts::borrow(kSoundfont, kPatience);
        QVERIFY(borrowed.lease);
        const auto info = readSmf(smf);
        borrowed.lease.keepLoaded(info->programs);
        MidiSource source(*info, std::move(borrowed.lease));
        Harness harness(source);
        const qint64 half = framesFor(lengthUs) / 2;
        QCOMPARE(harness.pull(half).frames, half);
        QByteArray rest;
        const Rendered second = harness.pull(std::numeric_limits<qint64>::max(), &rest);
        QVERIFY(second.ended);
        QVERIFY2(second.rms > 0.001, qPrintable(QString::number(second.rms)));
        secondHalves.push_back(rest);
    }
    QCOMPARE(secondHalves[0].size(), secondHalves[1].size());
    QVERIFY2(secondHalves[0] != secondHalves[1], "the program change did not change the sound");
}

// Lent one at a time, the same synthesizer comes back each time; only a
// second borrower at the same moment gets (and loads) another.
void TestMidiSource::soundfontIsLoadedOnceAndLent()
{
    fluid_synth_t *first = nullptr;
    {
        soundfonts::Borrowed borrowed = soundfonts::borrow(kSoundfont, kPatience);
        QVERIFY(borrowed.lease);
        first = borrowed.lease.synth();
    }
    soundfonts::Borrowed again = soundfonts::borrow(kSoundfont, kPatience);
    QCOMPARE(again.lease.synth(), first);

    soundfonts::Borrowed meanwhile = soundfonts::borrow(kSoundfont, kPatience);
    QVERIFY(meanwhile.lease);
    QVERIFY(meanwhile.lease.synth() != first);
}

QTEST_GUILESS_MAIN(TestMidiSource)
#include "tst_midisource.moc"
