#include "base/logging.h"
#include "base/pathcodec.h"

#include <QTest>

// Reports as they leave the program: a file name's control characters never
// reach the terminal as they are, whoever wrote the report, and a name that
// is not UTF-8 shows its bytes.
class TestLogging : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void controlCharactersAreEscaped_data();
    void controlCharactersAreEscaped();
};

// The program's handler goes in front of QtTest's, which then sees what
// standard error would. Installed twice, as a second call must change
// nothing (a loop of the handler into itself would never return).
void TestLogging::initTestCase()
{
    logging::installEscapingHandler();
    logging::installEscapingHandler();
}

void TestLogging::controlCharactersAreEscaped_data()
{
    QTest::addColumn<bool>("ownCategory");  // else a message of Qt's default category
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << true << "song.mid"
                           << "song.mid";
    QTest::newRow("Japanese") << true << "曲 #1.wav"
                              << "曲 #1.wav";
    QTest::newRow("terminal title") << true << "\x1b]0;owned\x07.wav"
                                    << "\\x1b]0;owned\\x07.wav";
    QTest::newRow("colour") << true << "\x1b[31mred.mid"
                            << "\\x1b[31mred.mid";
    QTest::newRow("newline making a line of its own") << true << "a\nzorvi: b.wav"
                                                      << "a\\x0azorvi: b.wav";
    QTest::newRow("tab, carriage return, backspace") << true << "a\tb\rc\b.avi"
                                                     << "a\\x09b\\x0dc\\x08.avi";
    QTest::newRow("DEL") << true << "a\x7f.wav"
                         << "a\\x7f.wav";
    QTest::newRow("C1 control sequence introducer")
        << true << QString(QChar(0x9B)) + "2J" + QChar(0x80) + QChar(0x9F) + ".wav"
        << "\\u009b2J\\u0080\\u009f.wav";
    QTest::newRow("no-break space is no control")
        << true << QString(QChar(0xA0)) + "~.wav" << QString(QChar(0xA0)) + "~.wav";
    QTest::newRow("Shift-JIS bytes")
        << true << pathcodec::decode("\x89\xb9\x8a\x79.wav") << "\\x89\\xb9\\x8ay.wav";
    QTest::newRow("bytes of no encoding, 8-bit CSI among them")
        << true << pathcodec::decode("x\x9b\xff.wav") << "x\\x9b\\xff.wav";
    QTest::newRow("Qt's own messages too") << false << "\x1b]0;owned\x07.wav"
                                           << "\\x1b]0;owned\\x07.wav";
}

void TestLogging::controlCharactersAreEscaped()
{
    QFETCH(bool, ownCategory);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QString report = QStringLiteral("cannot open ") + shown;
    QTest::ignoreMessage(QtWarningMsg, qUtf8Printable(report));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));  // nothing else, raw or not
    if (ownCategory)
        qCWarning(zorviLog, "cannot open %s", qUtf8Printable(name));
    else
        qWarning("cannot open %s", qUtf8Printable(name));
}

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
