// The leveller that brings MIDI tunes to one loudness, fed with tones of
// known level as the MIDI source feeds it: some seconds ahead of what it
// gives out, 10 ms at a time.

#include "media/gst/tuneleveller.h"
#include "tests/fixtures/loudness.h"

#include <QTest>

#include <cmath>
#include <functional>

using mci::gst::TuneLeveller;
using testmedia::measureLoudness;

namespace {

constexpr int kRate = 44100;
constexpr qint64 kBlock = kRate / 100;
constexpr qint64 kAheadFrames = 3 * kRate;

// A tone whose amplitude (dBFS) the function gives for each second.
using Envelope = std::function<double(double seconds)>;

std::vector<float> tone(double seconds, const Envelope &levelDb)
{
    const auto frames = qint64(seconds * kRate);
    std::vector<float> samples(size_t(frames * 2));
    for (qint64 i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double db = levelDb(t);
        const float value
            = db <= -200 ? 0.0f : float(std::pow(10, db / 20) * std::sin(2 * M_PI * 440 * t));
        samples[size_t(2 * i)] = samples[size_t(2 * i + 1)] = value;
    }
    return samples;
}

struct Levelled
{
    std::vector<qint16> samples;
    std::vector<double> gainDb;  // after each block given
};

// Takes the tone kAheadFrames ahead of what is given, as the MIDI source
// renders it, and gives it all out.
Levelled level(TuneLeveller &leveller, const std::vector<float> &input)
{
    const auto frames = qint64(input.size() / 2);
    Levelled out;
    out.samples.resize(input.size());
    qint64 taken = 0;
    for (qint64 given = 0; given < frames; given += kBlock) {
        const qint64 takeTo = std::min(frames, given + kAheadFrames);
        if (takeTo > taken) {
            leveller.take(input.data() + 2 * taken, takeTo - taken, taken);
            taken = takeTo;
        }
        const qint64 block = std::min(kBlock, frames - given);
        leveller.give(out.samples.data() + 2 * given, block);
        out.gainDb.push_back(leveller.gainDb());
    }
    return out;
}

qint16 samplePeak(const std::vector<qint16> &samples, size_t from = 0)
{
    qint16 peak = 0;
    for (size_t i = from; i < samples.size(); ++i)
        peak = std::max<qint16>(peak, qint16(std::abs(samples[i])));
    return peak;
}

}  // namespace

class TestTuneLeveller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void steadyTunesReachTheTargetWithoutClipping_data();
    void steadyTunesReachTheTargetWithoutClipping();
    void gainMovesAtMostOneDbASecondOnceHeard();
    void silentStartTakesTheLevelAhead();
    void rewoundTuneStartsAtTheMeasuredLevel();
};

void TestTuneLeveller::steadyTunesReachTheTargetWithoutClipping_data()
{
    QTest::addColumn<double>("levelDb");
    QTest::newRow("very quiet, -44 dBFS") << -44.0;
    QTest::newRow("quiet, -30 dBFS") << -30.0;
    QTest::newRow("loud, -3 dBFS") << -3.0;
    QTest::newRow("clipping already, +6 dBFS") << 6.0;
}

// A tone louder than the target is brought down, a quiet one up; the
// limiter keeps the true peak under -1 dBTP whatever the gain.
void TestTuneLeveller::steadyTunesReachTheTargetWithoutClipping()
{
    QFETCH(double, levelDb);
    TuneLeveller leveller(kRate);
    const Levelled out = level(leveller, tone(8, [=](double) { return levelDb; }));
    const auto loudness = measureLoudness(out.samples, kRate);
    QVERIFY2(std::abs(loudness.integratedLufs - TuneLeveller::kTargetLufs) <= 1.0,
             qPrintable(QString::number(loudness.integratedLufs)));
    QVERIFY2(loudness.truePeakDbtp <= -1.0, qPrintable(QString::number(loudness.truePeakDbtp)));
}

// A tune that starts quietly and grows loud: once sound has been given
// out the gain never jumps, and the limiter holds the loud part until the
// gain has come down.
void TestTuneLeveller::gainMovesAtMostOneDbASecondOnceHeard()
{
    TuneLeveller leveller(kRate);
    const Levelled out = level(leveller, tone(14, [](double t) { return t < 4 ? -40.0 : -6.0; }));
    const double allowedPerBlock
        = TuneLeveller::kMaxStepDbPerSecond * double(kBlock) / kRate + 1e-9;
    for (size_t i = 1; i < out.gainDb.size(); ++i)
        QVERIFY2(std::abs(out.gainDb[i] - out.gainDb[i - 1]) <= allowedPerBlock,
                 qPrintable(QStringLiteral("block %1: %2 -> %3 dB")
                                .arg(i)
                                .arg(out.gainDb[i - 1])
                                .arg(out.gainDb[i])));
    QVERIFY(out.gainDb.back() < out.gainDb.front() - 3);  // it did come down
    const auto loudness = measureLoudness(out.samples, kRate);
    QVERIFY2(loudness.truePeakDbtp <= -1.0, qPrintable(QString::number(loudness.truePeakDbtp)));
}

// Silence is not sound: until the tune is heard the gain takes the level of
// what lies ahead at once, so the first note is already at the target.
void TestTuneLeveller::silentStartTakesTheLevelAhead()
{
    TuneLeveller leveller(kRate);
    const Levelled out = level(leveller, tone(4, [](double t) { return t < 1 ? -300.0 : -45.0; }));
    const qint64 firstSecondOfSound = 2 * kRate;
    const auto loudness
        = measureLoudness(out.samples.data() + 2 * kRate, firstSecondOfSound / 2, kRate);
    QVERIFY2(std::abs(loudness.integratedLufs - TuneLeveller::kTargetLufs) <= 1.0,
             qPrintable(QString::number(loudness.integratedLufs)));
}

// STOP rewinds the tune: it starts again at the level measured so far, not
// at the first guess, and what was measured is not counted twice.
void TestTuneLeveller::rewoundTuneStartsAtTheMeasuredLevel()
{
    TuneLeveller leveller(kRate);
    const std::vector<float> input = tone(6, [](double t) { return t < 3 ? -20.0 : -40.0; });
    level(leveller, input);
    std::vector<qint16> whole(input.size());
    std::transform(input.begin(), input.end(), whole.begin(),
                   [](float sample) { return qint16(std::lrint(sample * 32767)); });
    const double measured
        = TuneLeveller::kTargetLufs - measureLoudness(whole, kRate).integratedLufs;
    leveller.rewind();
    const Levelled again = level(leveller, input);
    QVERIFY2(std::abs(again.gainDb.front() - measured) < 0.2,
             qPrintable(
                 QStringLiteral("%1 dB, measured %2 dB").arg(again.gainDb.front()).arg(measured)));
    QVERIFY(samplePeak(again.samples) > 0);
}

QTEST_GUILESS_MAIN(TestTuneLeveller)
#include "tst_tuneleveller.moc"
