// Which server answers at the PulseAudio address: our own private servers
// of each kind, and an address where nothing listens.

#include "media/gst/pulseserver.h"
#include "tests/fixtures/soundserver.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using mci::gst::PulseServer;
using testmedia::SoundServer;

// Points PULSE_SERVER at a private server or at a socket path that does not exist, then checks
// which kind askPulseServer reports and how soon. The address travels through the process
// environment, so each row sets it before asking.
Q_DECLARE_METATYPE(PulseServer)

class TestPulseServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesTheServer_data();
    void namesTheServer();
};

void TestPulseServer::namesTheServer_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<SoundServer::Kind>("kind");
    QTest::addColumn<PulseServer>("expected");

    QTest::newRow("PulseAudio") << true << SoundServer::Kind::PulseAudio << PulseServer::PulseAudio;
    QTest::newRow("PipeWire") << true << SoundServer::Kind::PipeWire << PulseServer::PipeWire;
    // The kind only fills its column: no server is made when started is false.
    QTest::newRow("nothing listens") << false << SoundServer::Kind::PulseAudio << PulseServer::None;
}

void TestPulseServer::namesTheServer()
{
    QFETCH(const bool, started);
    QFETCH(const SoundServer::Kind, kind);
    QFETCH(const PulseServer, expected);

    // Declared outside the branch so that the server outlives it and is still there when asked.
    std::unique_ptr<SoundServer> server;
    QTemporaryDir nowhere;
    if (started) {
        server = std::make_unique<SoundServer>(kind);
        QString why;
        QVERIFY2(server->start(&why), qPrintable(why));
        qputenv("PULSE_SERVER", server->address().toUtf8());
    } else {
        // The temporary directory is new and empty, so no socket called native exists in it.
        qputenv("PULSE_SERVER", "unix:" + nowhere.filePath(QStringLiteral("native")).toUtf8());
    }
    QElapsedTimer asked;
    asked.start();
    QCOMPARE(mci::gst::askPulseServer(std::chrono::seconds(5)), expected);
    // Well below the 5 s allowed above, so a right answer reached only by waiting out that limit
    // still fails.
    QVERIFY2(asked.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(asked.elapsed())));
}

QTEST_GUILESS_MAIN(TestPulseServer)
#include "tst_pulseserver.moc"
