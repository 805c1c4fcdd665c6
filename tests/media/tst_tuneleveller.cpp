// The leveller that brings MIDI tunes to one loudness, fed with tones of
// known level as the MIDI source feeds it: some seconds ahead of what it
// gives out, 10 ms at a time; and the plan its gain follows, on passages
// of known loudness.

#include "media/gst/gainplan.h"
#include "media/gst/tuneleveller.h"
#include "tests/fixtures/loudness.h"

#include <QTest>

#include <cmath>
#include <functional>

using mci::gst::GainPlanRules;
using mci::gst::LevelBlock;
using mci::gst::planGains;
using mci::gst::TuneLeveller;
using testmedia::measureLoudness;

namespace {

constexpr int kRate = 44100;
constexpr qint64 kBlock = kRate / 100;
constexpr qint64 kAheadFrames = 3 * kRate;
constexpr qint64 kFirstAheadFrames = 6 * kRate;  // the first seconds, before the first sound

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

// Takes the tone as the MIDI source renders it, kFirstAheadFrames ahead of
// the first frame given and kAheadFrames ahead of those after, and gives it
// all out.
Levelled level(TuneLeveller &leveller, const std::vector<float> &input)
{
    const auto frames = qint64(input.size() / 2);
    Levelled out;
    out.samples.resize(input.size());
    qint64 taken = 0;
    for (qint64 given = 0; given < frames; given += kBlock) {
        const qint64 ahead = given == 0 ? kFirstAheadFrames : kAheadFrames;
        const qint64 takeTo = std::min(frames, given + ahead);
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

// A tune as the plan sees it: passages of so many blocks (100 ms) at a
// loudness, with their peaks so far above it.
struct Passage
{
    int blocks;
    double lufs;
    double crestDb;
};

std::vector<LevelBlock> passages(std::initializer_list<Passage> list)
{
    std::vector<LevelBlock> blocks;
    for (const Passage &passage : list)
        blocks.insert(blocks.end(), size_t(passage.blocks),
                      {passage.lufs, passage.lufs + passage.crestDb});
    return blocks;
}

// The leveller's own rules.
const GainPlanRules kRules = TuneLeveller::planRules();

double largestStep(const std::vector<double> &gains)
{
    double largest = 0;
    for (size_t i = 1; i < gains.size(); ++i)
        largest = std::max(largest, std::abs(gains[i] - gains[i - 1]));
    return largest;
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
    void rewoundTuneStartsAsOneThatKnewTheTune();
    void planHoldsASteadyPassageAtTheTarget_data();
    void planHoldsASteadyPassageAtTheTarget();
    void planMeetsALoudPassageAheadAtItsLevel();
    void planHoldsWhileTheTuneItselfGrowsLoud();
    void planKeepsAHitInAQuietPassageUnderTheCeiling();
    void planStartsFromTheGainReached();
    void planOfSilenceHoldsTheGain();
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

// A tune that starts quietly and grows loud after its first seconds: once
// sound has been given out the gain never jumps, and the limiter holds the
// loud part until the gain has come down.
void TestTuneLeveller::gainMovesAtMostOneDbASecondOnceHeard()
{
    TuneLeveller leveller(kRate);
    const Levelled out = level(leveller, tone(16, [](double t) { return t < 8 ? -40.0 : -6.0; }));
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
// what lies ahead at once, so the first note is already at the target; the
// silence before it does not make it read quieter than it is.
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

// STOP rewinds the tune: it starts again as a leveller that had been given
// the whole tune before its first sound would start it, from its plan over
// everything measured, which is not measured twice.
void TestTuneLeveller::rewoundTuneStartsAsOneThatKnewTheTune()
{
    const std::vector<float> input = tone(6, [](double t) { return t < 3 ? -45.0 : -25.0; });
    const auto frames = qint64(input.size() / 2);
    TuneLeveller rewound(kRate);
    level(rewound, input);
    rewound.rewind();
    const Levelled again = level(rewound, input);

    TuneLeveller knowing(kRate);
    knowing.take(input.data(), frames, 0);
    Levelled fresh;
    fresh.samples.resize(input.size());
    for (qint64 given = 0; given < frames; given += kBlock) {
        knowing.give(fresh.samples.data() + 2 * given, std::min(kBlock, frames - given));
        fresh.gainDb.push_back(knowing.gainDb());
    }
    QCOMPARE(again.gainDb.size(), fresh.gainDb.size());
    for (size_t i = 0; i < fresh.gainDb.size(); ++i)
        QVERIFY2(std::abs(again.gainDb[i] - fresh.gainDb[i]) < 1e-6,
                 qPrintable(QStringLiteral("block %1: %2 dB, %3 dB knowing the tune")
                                .arg(i)
                                .arg(again.gainDb[i])
                                .arg(fresh.gainDb[i])));
    QVERIFY(samplePeak(again.samples) > 0);
}

void TestTuneLeveller::planHoldsASteadyPassageAtTheTarget_data()
{
    QTest::addColumn<double>("lufs");
    QTest::newRow("very quiet, -40 LUFS") << -40.0;
    QTest::newRow("as FluidSynth plays most tunes, -26 LUFS") << -26.0;
    QTest::newRow("loud, -10 LUFS") << -10.0;
}

// A tune at one loudness is given one gain, its level, from start to end.
void TestTuneLeveller::planHoldsASteadyPassageAtTheTarget()
{
    QFETCH(double, lufs);
    const std::vector<double> plan = planGains(passages({{300, lufs, 10}}), std::nullopt, kRules);
    QCOMPARE(plan.size(), size_t(300));
    QCOMPARE(largestStep(plan), 0.0);
    const double heard = lufs + plan.front();
    QVERIFY2(std::abs(heard - TuneLeveller::kTargetLufs) <= 1.5,
             qPrintable(QString::number(heard)));
}

// 20 s of a quiet passage, then a loud one: the gain glides down before the
// loud passage comes, never faster than the rule, and meets it low enough
// that the limiter has little to take.
void TestTuneLeveller::planMeetsALoudPassageAheadAtItsLevel()
{
    const std::vector<LevelBlock> tune = passages({{200, -30, 12}, {100, -10, 8}});
    const std::vector<double> plan = planGains(tune, std::nullopt, kRules);
    QVERIFY2(largestStep(plan) <= kRules.stepDb + 1e-9,
             qPrintable(QString::number(largestStep(plan))));
    const double atLoud = plan[200];
    QVERIFY2(atLoud + tune[200].peakDbfs <= kRules.ceilingDbfs + kRules.limiterRoomDb + 1e-9,
             qPrintable(QStringLiteral("%1 dB at the loud passage").arg(atLoud)));
    QVERIFY2(
        plan[100] > atLoud + 3,
        qPrintable(
            QStringLiteral("%1 dB halfway, %2 dB at the loud passage").arg(plan[100]).arg(atLoud)));
}

// While the tune's own loudness steps up, a gain that moved as well would be
// heard moving with it: around the step the gain holds.
void TestTuneLeveller::planHoldsWhileTheTuneItselfGrowsLoud()
{
    // Each block's loudness is that of the 3 s around it: the step is a ramp.
    std::vector<LevelBlock> tune = passages({{150, -30, 12}});
    for (int i = 0; i < 30; ++i)
        tune.push_back({-30 + 12.0 * (i + 1) / 30, -18 + 12.0 * (i + 1) / 30});
    const std::vector<LevelBlock> after = passages({{150, -18, 12}});
    tune.insert(tune.end(), after.begin(), after.end());
    const std::vector<double> plan = planGains(tune, std::nullopt, kRules);
    for (size_t i = 151; i < 180; ++i)
        QVERIFY2(plan[i] == plan[i - 1],
                 qPrintable(
                     QStringLiteral("block %1: %2 -> %3 dB").arg(i).arg(plan[i - 1]).arg(plan[i])));
    QVERIFY(plan.front() > plan.back() + 6);  // it did come down, before and after
}

// Soft taps and, now and then, one hit far above them: the hit is most of
// what is heard there, and a limiter taking it down would be heard as the
// level dipping. The gain keeps it under the ceiling, and holds between
// the hits rather than rising and falling for each.
void TestTuneLeveller::planKeepsAHitInAQuietPassageUnderTheCeiling()
{
    std::vector<LevelBlock> tune = passages({{100, -43, 18}});
    for (size_t i = 47; i < tune.size(); i += 10)
        tune[i].peakDbfs = -13.7;
    const std::vector<double> plan = planGains(tune, std::nullopt, kRules);
    for (size_t i = 47; i < tune.size(); i += 10)
        QVERIFY2(plan[i] + tune[i].peakDbfs <= kRules.ceilingDbfs + 0.1,
                 qPrintable(QStringLiteral("block %1: the hit at %2 dBFS")
                                .arg(i)
                                .arg(plan[i] + tune[i].peakDbfs)));
    const std::vector<double> amongTheHits(plan.begin() + 47, plan.end());
    QCOMPARE(largestStep(amongTheHits), 0.0);
}

// Once sound has been heard the plan goes on from the gain it had reached,
// whatever it would choose afresh.
void TestTuneLeveller::planStartsFromTheGainReached()
{
    const std::vector<double> plan = planGains(passages({{100, -26, 10}}), 3.0, kRules);
    QCOMPARE(plan.front(), 3.0);
    QVERIFY(largestStep(plan) <= kRules.stepDb + 1e-9);
    QVERIFY(plan.back() > 3.0 + 5);  // on its way to the tune's level
}

// Silence asks for no gain: before the first sound there is no plan (the
// leveller keeps its guess), after it the gain reached holds.
void TestTuneLeveller::planOfSilenceHoldsTheGain()
{
    const std::vector<LevelBlock> silence(50, {-HUGE_VAL, -HUGE_VAL});
    QVERIFY(planGains(silence, std::nullopt, kRules).empty());
    const std::vector<double> held = planGains(silence, 7.0, kRules);
    QCOMPARE(held.size(), silence.size());
    QCOMPARE(largestStep(held), 0.0);
    QCOMPARE(held.back(), 7.0);
}

QTEST_GUILESS_MAIN(TestTuneLeveller)
#include "tst_tuneleveller.moc"
