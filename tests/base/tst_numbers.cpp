/*
 * Table-driven checks of reading a number from text, stepping it through a playlist and writing
 * numbers and times as text. QtTest calls each _data function first, then its partner once per
 * row, which fetches the columns by name and type. The current number is kept as text, so the rows
 * include empty, partly numeric and out-of-range input. The tests share no state and can run in
 * any order.
 */
#include "base/numbers.h"

#include <QTest>

// The rules every reader and writer of the current number shares.
class TestNumbers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readers_data();
    void readers();
    void nextAndPrevious_data();
    void nextAndPrevious();
    void afterFinished_data();
    void afterFinished();
    void realText_data();
    void realText();
    void timeTexts_data();
    void timeTexts();
};

// The readers differ on text that is not wholly a number. leadingNumber takes the numeric start,
// or 0 without one; selectedIndex wants the whole text to be a number and otherwise gives -1;
// nowNumber rounds the leading number and holds it within 16 bits. So "3/4" gives 3, -1 and 3.
void TestNumbers::readers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("leading");
    QTest::addColumn<int>("selected");  // -1: selects no entry
    QTest::addColumn<int>("nowNum");

    QTest::newRow("zero") << "0" << 0.0 << 0 << 0;
    QTest::newRow("whole") << "5" << 5.0 << 5 << 5;
    // Halves go to the even neighbour, 6.5 to 6 and 7.5 to 8; adding 0.5 and cutting off would
    // give 7 here.
    QTest::newRow("half down to even") << "6.5" << 6.5 << 6 << 6;
    QTest::newRow("half up to even") << "7.5" << 7.5 << 8 << 8;
    QTest::newRow("2.5 to 2") << "2.5" << 2.5 << 2 << 2;
    QTest::newRow("3.5 to 4") << "3.5" << 3.5 << 4 << 4;
    QTest::newRow("not half") << "2.6" << 2.6 << 3 << 3;
    QTest::newRow("leading zero") << "05" << 5.0 << 5 << 5;
    QTest::newRow("negative") << "-1" << -1.0 << -1 << -1;
    QTest::newRow("plus sign") << "+3" << 3.0 << 3 << 3;
    QTest::newRow("point first") << ".5" << 0.5 << 0 << 0;
    QTest::newRow("not a number") << "abc" << 0.0 << -1 << 0;
    QTest::newRow("empty") << "" << 0.0 << -1 << 0;
    QTest::newRow("lone minus") << "-" << 0.0 << -1 << 0;
    QTest::newRow("lone point") << "." << 0.0 << -1 << 0;
    QTest::newRow("number then text") << "3/4" << 3.0 << -1 << 3;
    QTest::newRow("two points") << "1.2.3" << 1.2 << -1 << 1;
    QTest::newRow("past 16 bits") << "99999" << 99999.0 << -1 << 32767;
    QTest::newRow("below 16 bits") << "-99999" << -99999.0 << -1 << -32768;
    QTest::newRow("largest") << "32767" << 32767.0 << 32767 << 32767;
    // The range is checked after rounding: 32767.5 goes to the even 32768, one too many for 16
    // bits, so no entry is selected.
    QTest::newRow("rounds past 16 bits") << "32767.5" << 32767.5 << -1 << 32767;
    QTest::newRow("exponent is no decimal number") << "1e9" << 1.0 << -1 << 1;
}

void TestNumbers::readers()
{
    QFETCH(QString, text);
    QFETCH(double, leading);
    QFETCH(int, selected);
    QFETCH(int, nowNum);
    QCOMPARE(numbers::leadingNumber(text), leading);
    QCOMPARE(numbers::selectedIndex(text), selected);
    QCOMPARE(int(numbers::nowNumber(text)), nowNum);
}

// Only the exact ends wrap: next goes from count - 1 to 0, previous from the text "0" to count -
// 1. Other values move by one, even outside the playlist, and keep their fraction.
void TestNumbers::nextAndPrevious_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");

    QTest::newRow("empty playlist") << "0" << 0 << "1"
                                    << "-1";
    QTest::newRow("one entry") << "0" << 1 << "0"
                               << "0";
    QTest::newRow("middle") << "2" << 5 << "3"
                            << "1";
    QTest::newRow("last wraps") << "4" << 5 << "0"
                                << "3";
    QTest::newRow("first wraps back") << "0" << 5 << "1"
                                      << "4";
    QTest::newRow("fraction") << "6.5" << 10 << "7.5"
                              << "5.5";
    QTest::newRow("beyond the end keeps counting") << "12" << 5 << "13"
                                                   << "11";
    // The value equals that of "0", yet previous gives -1 and not 4, because the wrap goes by the
    // text.
    QTest::newRow("leading zero is no text zero") << "00" << 5 << "1"
                                                  << "-1";
    QTest::newRow("text reads as zero") << "abc" << 5 << "1"
                                        << "-1";
}

void TestNumbers::nextAndPrevious()
{
    QFETCH(QString, current);
    QFETCH(int, count);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    QCOMPARE(numbers::nextNumber(current, count), next);
    QCOMPARE(numbers::previousNumber(current, count), previous);
}

// Unlike nextNumber, this step wraps from any number at or past the last entry, so 7 with three
// entries gives 0.
void TestNumbers::afterFinished_data()
{
    QTest::addColumn<int>("nowNum");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("next entry") << 1 << 3 << "2";
    QTest::newRow("last wraps") << 2 << 3 << "0";
    QTest::newRow("beyond the end wraps") << 7 << 3 << "0";
    QTest::newRow("empty playlist") << 0 << 0 << "0";
    // 32767 + 1 does not fit a qint16, so the step must not be computed in that type.
    QTest::newRow("largest never overflows") << 32767 << 3 << "0";
}

void TestNumbers::afterFinished()
{
    QFETCH(int, nowNum);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(numbers::numberAfterFinished(qint16(nowNum), count), expected);
}

void TestNumbers::realText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 7.0 << "7";
    QTest::newRow("fraction") << 7.5 << "7.5";
    QTest::newRow("negative") << -1.0 << "-1";
    QTest::newRow("negative fraction") << -0.5 << "-0.5";
    QTest::newRow("decimal fraction") << 0.1 + 1 << "1.1";
}

void TestNumbers::realText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(numbers::realText(value), expected);
}

// Milliseconds are rounded to whole seconds, halves to even, before they are split: 185500 is
// 185.5 s, becomes 186 and gives 3 minutes 6 seconds. Seconds get no leading zero.
void TestNumbers::timeTexts_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("elapsed");
    QTest::newRow("rounds half up to even") << 185500 << "3分6秒"
                                            << "3 : 6";
    QTest::newRow("rounds half down to even") << 184500 << "3分4秒"
                                              << "3 : 4";
    // Splitting before rounding would show 0 minutes 60 seconds; 59.6 s has to become 60 s first.
    QTest::newRow("carries into a minute") << 59600 << "1分0秒"
                                           << "1 : 0";
    QTest::newRow("zero") << 0 << "0分0秒"
                          << "0 : 0";
    QTest::newRow("just under a half") << 125499 << "2分5秒"
                                       << "2 : 5";
    QTest::newRow("a half") << 125500 << "2分6秒"
                            << "2 : 6";
    // 40000 s is past the 16-bit limit of 32767, and 666 * 60 + 40 gives it back.
    QTest::newRow("past 16-bit seconds") << 40000000 << "666分40秒"
                                         << "666 : 40";
}

void TestNumbers::timeTexts()
{
    QFETCH(int, ms);
    QFETCH(QString, length);
    QFETCH(QString, elapsed);
    QCOMPARE(numbers::lengthText(ms), length);
    QCOMPARE(numbers::elapsedText(ms), elapsed);
}

QTEST_APPLESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
