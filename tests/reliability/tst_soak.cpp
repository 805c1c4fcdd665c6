// The player left alone with a long playlist of very short files: started
// on the number button, it must play every entry in order, wrap around to
// the first, and give back what each entry took: memory, file descriptors
// and threads.

#include "media/mcierrors.h"
#include "tests/fixtures/testmedia.h"
#include "tests/reliability/realwindow.h"

#include <QTest>

namespace {

constexpr int kEntries = 500;
constexpr int kSettledAt = 10;  // the entry at which the starting counts are taken
constexpr int kMemoryBaseAt = 50;  // the entry after which memory is measured first
constexpr qint64 kMemoryGrowthKb = 10 * 1024;
constexpr int kAdvancePatienceMs = 10000;  // the most one entry may take to move on
constexpr int kSettlePatienceMs = 20000;

}  // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void playsEveryEntryInOrderAndGivesBack();

private:
    QTemporaryDir m_dir;
    QStringList m_paths;
};

void TestSoak::initTestCase()
{
    QVERIFY(m_dir.isValid());
    using namespace testmedia;
    const QString dir = m_dir.path();
    // Mostly wave, every tenth a MIDI file and every tenth a clip: each
    // kind of pipeline is built and torn down fifty times or more.
    const QByteArray wave = wavBytes(200);
    for (int i = 0; i < kEntries; ++i) {
        QString path;
        if (i % 10 == 3)
            path = writeMidi(dir, QStringLiteral("%1.MID").arg(i),
                             {.format = 1, .notes = 1, .noteTicks = 192})
                       .path;
        else if (i % 10 == 7)
            path = writeAvi(dir, QStringLiteral("%1.AVI").arg(i), 200, QSize(32, 24));
        else
            path = writeBytes(dir, QStringLiteral("%1.WAV").arg(i), wave);
        QVERIFY(!path.isEmpty());
        m_paths << path;
    }
    mci::GstDevice::preloadSoundfont(RealWindow::deviceOptions().soundfont);
}

void TestSoak::playsEveryEntryInOrderAndGivesBack()
{
    RealWindow w;
    FRMZORVI &f = *w.frm;
    w.setPlaylist(m_paths);
    f.module1.MNUMCMD();

    // Each advance: the number it moved to, and whether the entry it opened
    // is that entry and plays.
    QStringList advancedTo;
    QStringList wrongOpens;
    int round = 0;
    int startFds = 0, startThreads = 0;
    qint64 baseRssKb = 0;
    const auto onDone = [&](int code) {
        if (code != mci::NotifySuccessful)
            return;
        const QString number = f.LBLNUM->text();
        const int entry = number.toInt();
        advancedTo << number;
        if (f.LBLFILE->text() != m_paths[entry].section(u'/', -1)
            || f.mci().mode() != mci::ModePlaying)
            wrongOpens << number;
        if (entry == 0)
            ++round;
        if (round == 0 && entry == kSettledAt) {
            startFds = procstats::openDescriptors();
            startThreads = procstats::threads();
        }
        if (round == 0 && entry == kMemoryBaseAt)
            baseRssKb = procstats::residentKb();
    };
    // Connected after the window's own handler: it sees the advance made.
    connect(&f.mci(), &MciControl::Done, this, onDone);

    f.CMDNUM_Click(0);
    QCOMPARE(f.mci().mode(), int(mci::ModePlaying));
    while (!(round == 1 && advancedTo.last() == QString::number(kSettledAt))) {
        const qsizetype before = advancedTo.size();
        QTRY_VERIFY2_WITH_TIMEOUT(
            advancedTo.size() > before,
            qPrintable(QStringLiteral("stuck after entry %1").arg(f.LBLNUM->text())),
            kAdvancePatienceMs);
    }
    const qint64 endRssKb = procstats::residentKb();

    QStringList expected;
    for (int i = 1; i < kEntries; ++i)
        expected << QString::number(i);
    for (int i = 0; i <= kSettledAt; ++i)
        expected << QString::number(i);
    QCOMPARE(advancedTo, expected);
    QCOMPARE(wrongOpens, QStringList());

    qInfo("resident memory after %d entries %lld kB, after %d entries %lld kB: %+lld kB",
          kMemoryBaseAt, baseRssKb, kEntries + kSettledAt, endRssKb, endRssKb - baseRssKb);
    QVERIFY2(endRssKb - baseRssKb < kMemoryGrowthKb, "resident memory grew by 10 MB or more");

    // Descriptors and threads come and go with each entry's pipeline; they
    // must come back to where they were once the first entries had played.
    int fds = 0, threads = 0;
    const auto settled = [&] {
        fds = procstats::openDescriptors();
        threads = procstats::threads();
        return fds <= startFds && threads <= startThreads;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(
        settled(),
        qPrintable(QStringLiteral("open descriptors %1 (at entry %2: %3), threads %4 (then %5)")
                       .arg(fds)
                       .arg(kSettledAt)
                       .arg(startFds)
                       .arg(threads)
                       .arg(startThreads)),
        kSettlePatienceMs);
    qInfo("open descriptors %d at entry %d, %d at the end; threads %d and %d", startFds, kSettledAt,
          fds, startThreads, threads);
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
