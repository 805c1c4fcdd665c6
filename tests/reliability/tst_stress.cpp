// Ten thousand random user commands against the real window on the real
// device, each posted to the event loop as the previous one has run, so
// that the device's own events, the timers and the Done reports interleave
// with them as they would under a very fast user. The window must not crash
// or stop responding, and its state must stay consistent.

#include "media/mcierrors.h"
#include "settings/memories.h"
#include "tests/fixtures/testmedia.h"
#include "tests/reliability/realwindow.h"
#include "ui/main/frmjamp.h"

#include <QAbstractButton>
#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <vector>

namespace {

// The check is strict: a gap of exactly 1000 ms between heartbeats already fails.
constexpr qint64 kLongestHangMs = 1000;
constexpr int kPatienceMs = 15000;
// A stuck run fails with its figures, well before QtTest's five-minute
// watchdog aborts the whole test without them.
constexpr int kRunLimitMs = 4 * 60 * 1000;

// Ten thousand unless ZORVI_STRESS_COMMANDS says otherwise: the sanitizer
// build runs fewer, as each command there is about ten times slower (the
// full stack it records for every allocation).
int commandCount()
{
    // An unset variable and one that is not a number both read as 0, so they fall back to 10000,
    // as a negative count does.
    const int count = qEnvironmentVariableIntValue("ZORVI_STRESS_COMMANDS");
    return count > 0 ? count : 10000;
}

// One row of the command table. A row is drawn in proportion to its weight, and run acts on the
// window directly; the generator it gets is the one that drew the row, so its arguments follow
// from the seed too.
struct Command
{
    const char *name;
    int weight;
    std::function<void(FRMZORVI &, QRandomGenerator &, ScriptedPrompts &)> run;
};

// findChild() gives null when no child has that object name, and the commands click the result
// unchecked, so the names in the table must match the control's children exactly.
QToolButton *controlButton(FRMZORVI &f, const char *name)
{
    return f.MCIZORVI->findChild<QToolButton *>(QString::fromLatin1(name));
}

// Answers for the questions a command may ask: Yes or No, and a typed text.
void scriptAnswers(QRandomGenerator &random, ScriptedPrompts &prompts)
{
    static const QStringList groupNames
        = {QString(), QStringLiteral("夜の曲"), QStringLiteral("R&B"), QStringLiteral("🎵 mix"),
           QStringLiteral("  spaced  ")};
    // Leftovers of an earlier command go first, so that each command meets only the answers drawn
    // for it.
    prompts.answers.clear();
    prompts.typed.clear();
    // One answer in four is No on average, so most questions let the command go through.
    for (int i = 0; i < 2; ++i)
        prompts.answers << (random.bounded(4) == 0 ? Prompts::No : Prompts::Yes);
    prompts.typed << groupNames[random.bounded(int(groupNames.size()))];
}

// The whole playlist has 30 entries, numbered from 0: 29 is the last valid number and 30 the first
// past the end. 32768 and -32769 lie just outside a signed 16-bit integer; the rest are fractions,
// signs, blanks and texts that are no plain number.
const QStringList kJumpTexts = {
    QStringLiteral("0"),     QStringLiteral("1"),       QStringLiteral("7"),
    QStringLiteral("13"),    QStringLiteral("29"),      QStringLiteral("30"),
    QStringLiteral("45"),    QStringLiteral("-1"),      QStringLiteral("-0"),
    QStringLiteral("2.5"),   QStringLiteral("3.5"),     QStringLiteral("007"),
    QStringLiteral(" 4"),    QStringLiteral("1e3"),     QStringLiteral(""),
    QStringLiteral("."),     QStringLiteral("+3"),      QStringLiteral("99999"),
    QStringLiteral("32768"), QStringLiteral("-32769"),  QStringLiteral("12abc"),
    QStringLiteral("--5"),   QStringLiteral("0.49999"),
};

std::vector<Command> commands()
{
    using R = QRandomGenerator;
    using P = ScriptedPrompts;
    // The weights add up to 103, so a number button comes up in about a quarter of the draws.
    // Changing a weight, or adding or moving a row, changes what a given seed plays.
    return {
        {"number button", 25, [](FRMZORVI &f, R &r, P &) { f.CMDNUM[r.bounded(10)]->click(); }},
        {"+10", 5, [](FRMZORVI &f, R &, P &) { f.CMDUP10->click(); }},
        {"-10", 5, [](FRMZORVI &f, R &, P &) { f.CMDD10->click(); }},
        {"previous", 8, [](FRMZORVI &f, R &, P &) { controlButton(f, "PrevButton")->click(); }},
        {"next", 8, [](FRMZORVI &f, R &, P &) { controlButton(f, "NextButton")->click(); }},
        {"stop", 6, [](FRMZORVI &f, R &, P &) { controlButton(f, "StopButton")->click(); }},
        {"control's play", 4,
         [](FRMZORVI &f, R &, P &) { controlButton(f, "PlayButton")->click(); }},
        {"pause", 4, [](FRMZORVI &f, R &, P &) { controlButton(f, "PauseButton")->click(); }},
        {"replay picture", 5, [](FRMZORVI &f, R &, P &) { f.IMGPLRE_Click(); }},
        {"save memory", 3,
         [](FRMZORVI &f, R &r, P &p) {
             // The answers must be in place before trigger(), as the questions come up while the
             // command runs.
             scriptAnswers(r, p);
             f.MNUSAVE[r.bounded(3)]->trigger();
         }},
        {"load memory", 3, [](FRMZORVI &f, R &r, P &) { f.LIKEIT[r.bounded(3)]->trigger(); }},
        {"full paths", 3, [](FRMZORVI &f, R &, P &) { f.MNUFULL->trigger(); }},
        {"file names", 3, [](FRMZORVI &f, R &, P &) { f.MNUFILELI->trigger(); }},
        {"jump", 8,
         [](FRMZORVI &f, R &r, P &) {
             FRMJAMP *jump = FRMJAMP::open(f);
             jump->TXTJAMP->setText(kJumpTexts[r.bounded(int(kJumpTexts.size()))]);
             jump->CMDJAMP_Click();
         }},
        {"list pick", 4,
         [](FRMZORVI &f, R &r, P &p) {
             scriptAnswers(r, p);
             QListWidget *list = r.bounded(2) ? f.LSTFILE : f.LSTPATH;
             // The upper bound is exclusive, so the row runs from -1 to count(): with three
             // entries, -1 to 3, where both ends are no row at all. An empty list still gives a
             // valid range, -1 or 0.
             list->setCurrentRow(r.bounded(-1, list->count() + 1));
             if (list == f.LSTFILE)
                 f.LSTFILE_DblClick();
             else
                 f.LSTPATH_DblClick();
         }},
        {"menu play", 2, [](FRMZORVI &f, R &, P &) { f.MNUPLAYING->trigger(); }},
        {"menu stop", 2, [](FRMZORVI &f, R &, P &) { f.MNUSTOP->trigger(); }},
        {"cd mode", 1, [](FRMZORVI &f, R &, P &) { f.MNUCD->trigger(); }},
        {"file mode", 2, [](FRMZORVI &f, R &, P &) { f.MNUNOM->trigger(); }},
        {"window size", 1,
         [](FRMZORVI &f, R &r, P &) {
             QAction *sizes[] = {f.MNUSMALL, f.MNUNOMAL, f.MNUBIG};
             sizes[r.bounded(3)]->trigger();
         }},
        {"animation", 1,
         [](FRMZORVI &f, R &r, P &) {
             QAction *kinds[] = {f.MNUZORVI, f.MNUPLAY, f.MNUANINO};
             kinds[r.bounded(3)]->trigger();
         }},
    };
}

}  // namespace

// QtTest runs initTestCase() before the test, which relies on the files made there. The folder is
// a member because it deletes its contents when destroyed, and the window plays from it throughout
// the test.
class TestStress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void randomCommands();

private:
    QTemporaryDir m_dir;
    QStringList m_paths;
    testmedia::CdImage m_disc;  // the CD drive of CD mode
};

void TestStress::initTestCase()
{
    QVERIFY(m_dir.isValid());
    using namespace testmedia;
    const QString dir = m_dir.path();
    const WavFormat formats[] = {{44100, 16, 2}, {22050, 16, 1}, {8000, 8, 1}, {48000, 24, 2}};
    for (int i = 0; i < 30; ++i) {
        QString path;
        // Of the 30 entries, six are MIDI files (3, 7, 13, 17, 23, 27), three are clips (5, 15,
        // 25) and the other 21 are waves.
        if (i % 10 == 3 || i % 10 == 7) {
            path = writeMidi(
                       dir, QStringLiteral("%1 song.MID").arg(i),
                       {.format = i % 2, .notes = 2 + i % 3, .noteTicks = 240, .tempoUs = 250000})
                       .path;
        } else if (i % 10 == 5) {
            path = writeAvi(dir, QStringLiteral("%1 clip.AVI").arg(i), 300, QSize(64, 48));
        } else {
            // Length and format both vary with the number: entry 11 gets 150 + 25 * 3 = 225 and
            // the format at index 3, the 48000 one.
            path = writeWav(dir, QStringLiteral("%1 tone.WAV").arg(i), 150 + 25 * (i % 8),
                            formats[i % 4]);
        }
        QVERIFY(!path.isEmpty());
        m_paths << path;
    }
    m_disc = writeCdImage(dir, QStringLiteral("disc"), {30, 20});
    QVERIFY(!m_disc.cuePath.isEmpty());
    mci::GstDevice::preloadSoundfont(RealWindow::deviceOptions().soundfont);
}

void TestStress::randomCommands()
{
    // The default seed is fixed, so a plain run draws the same commands each time; how the
    // device's events fall between them can still differ. A variable that is set but is not a
    // number gives seed 0.
    const quint32 seed = qEnvironmentVariableIsSet("ZORVI_STRESS_SEED")
        ? quint32(qEnvironmentVariableIntValue("ZORVI_STRESS_SEED"))
        : 20240611u;
    qInfo("seed %u (set ZORVI_STRESS_SEED to repeat another run)", seed);
    const int commandTotal = commandCount();
    QRandomGenerator random(seed);

    RealWindow w(m_disc.cuePath);
    FRMZORVI &f = *w.frm;
    f.show();
    // The three memories hold the whole playlist and two parts of it.
    for (int n = 1; n <= 3; ++n) {
        // Memory 1 gets all 30 entries, memory 2 the first 12 and memory 3 the 25 from entry 5 on,
        // so loading another one changes the playlist's length under the commands.
        const QStringList paths = n == 1 ? m_paths : n == 2 ? m_paths.mid(0, 12) : m_paths.mid(5);
        QStringList names;
        for (const QString &path : paths)
            names << path.section(u'/', -1);
        memories::save(w.store, n, paths, names, QStringLiteral("memory %1").arg(n));
    }
    // As the file dialog hands over a playlist: opened by TIMINIT.
    f.LIKEIT_Click(1);
    // The commands start only once the playlist is open, and from a stopped control.
    QTRY_COMPARE_WITH_TIMEOUT(int(f.state.LOADFLAG), 0, kPatienceMs);
    QCOMPARE(f.mci().mode(), int(mci::ModeStopped));

    const std::vector<Command> table = commands();
    int totalWeight = 0;
    for (const Command &command : table)
        totalWeight += command.weight;
    std::vector<int> runs(table.size());
    // Made after the playlist was opened, so it records the reports from the commands on and none
    // from the setup.
    QSignalSpy done(&f.mci(), &MciControl::Done);

    Heartbeat heartbeat;
    QElapsedTimer clock;
    qint64 longestCommandMs = 0;
    const char *longestCommand = "";
    int issued = 0;
    QEventLoop loop;
    // Runs one command, then posts itself again. Each posted copy holds references to the locals
    // here, which is sound because loop.exec() keeps this function on the stack while the steps
    // run.
    std::function<void()> step = [&] {
        if (issued == commandTotal) {
            loop.quit();
            return;
        }
        // Walks the table, taking off each weight until the rest falls inside a row: a pick of 27
        // loses the number button's 25, and the 2 left are below the 5 of +10. As the pick is
        // below the total weight, the walk ends inside the table.
        int pick = random.bounded(totalWeight);
        size_t which = 0;
        while (pick >= table[which].weight)
            pick -= table[which++].weight;
        // This times only what the command does before it returns; work it leaves to the event
        // loop shows up in the heartbeat's gaps instead.
        const qint64 started = clock.elapsed();
        table[which].run(f, random, w.prompts);
        const qint64 took = clock.elapsed() - started;
        if (took > longestCommandMs) {
            longestCommandMs = took;
            longestCommand = table[which].name;
        }
        ++runs[which];
        ++issued;
        // Queued rather than called, so events already waiting are handled before the next command
        // and the stack does not grow with each step.
        QMetaObject::invokeMethod(&loop, step, Qt::QueuedConnection);
    };
    QTimer limit;
    limit.setSingleShot(true);
    // At the limit the loop merely ends: the figures below are still printed, and the comparison
    // of issued with commandTotal then fails.
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(kRunLimitMs);
    clock.start();
    heartbeat.start();
    QMetaObject::invokeMethod(&loop, step, Qt::QueuedConnection);
    loop.exec();
    const qint64 longestGap = heartbeat.stop();
    const qint64 runMs = clock.elapsed();

    QString mix;
    for (size_t i = 0; i < table.size(); ++i)
        mix += QStringLiteral("%1 %2, ").arg(QLatin1String(table[i].name)).arg(runs[i]);
    qInfo("%d commands in %lld ms: %s", issued, runMs, qPrintable(mix));
    qInfo("longest gap between heartbeats %lld ms; longest command %lld ms (%s); %llu plays "
          "started, %lld Done "
          "reports",
          longestGap, longestCommandMs, longestCommand, f.mci().playSerial(), qint64(done.size()));
    QCOMPARE(issued, commandTotal);
    QVERIFY2(longestGap < kLongestHangMs,
             qPrintable(QStringLiteral("the window did not respond for %1 ms").arg(longestGap)));

    // A consistent state.
    QCOMPARE(f.LSTPATH->count(), f.LSTFILE->count());
    QVERIFY(f.state.LOADFLAG == 0 || f.state.LOADFLAG == 1);
    QVERIFY2(f.mci().mode() >= mci::ModeNotOpen && f.mci().mode() <= mci::ModeReady,
             qPrintable(QString::number(f.mci().mode())));
    // Every medium was good: no play failed, so no error number was shown.
    for (const QList<QVariant> &report : done)
        QVERIFY(report.first().toInt() != mci::NotifyFailure);
    for (const QString &asked : std::as_const(w.prompts.asked))
        QVERIFY2(!asked.startsWith(u'|'), qPrintable(asked));

    // And it still plays: the first entry of the whole playlist, to its end
    // and on to the next.
    memories::save(w.store, 1, m_paths, m_paths, QStringLiteral("memory 1"));
    // The memory was written again just above because a save command of the run may have replaced
    // it.
    f.LIKEIT_Click(1);
    QTRY_COMPARE_WITH_TIMEOUT(int(f.state.LOADFLAG), 0, kPatienceMs);
    QCOMPARE(f.state.count(), int(m_paths.size()));
    // The run can end at any number and in any mode, so the number is set to the first entry and
    // the control stopped before playback is started.
    f.state.setCurrentNumber(QStringLiteral("0"));
    bool cancel = false;
    f.MCIZORVI_StopClick(cancel);
    f.IMGPLRE_Click();
    QCOMPARE(f.mci().error(), 0);
    QCOMPARE(f.mci().mode(), int(mci::ModePlaying));
    // The number turns to 1 only if entry 0 plays to its end and the window moves on by itself.
    QTRY_COMPARE_WITH_TIMEOUT(f.LBLNUM->text(), QStringLiteral("1"), kPatienceMs);
}

QTEST_MAIN(TestStress)
#include "tst_stress.moc"
