/*
 * Reads a number from the start of a text, steps or rounds it and forms the text to write back.
 * decimalPrefixLength() alone decides what counts as a number, and the parser sees just that
 * piece. Two readers differ in strictness: wholeTextToInt16() refuses trailing text and values out
 * of range, while nowNumber() ignores the one and clamps the other. No state is kept.
 */
#include "base/numbers.h"

#include <cmath>
#include <limits>

namespace numbers {

namespace {

// Length of the decimal number ("+1", "-2.5", ".5", "3.") at the start of text.
qsizetype decimalPrefixLength(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Without a digit, a lone sign or point is no number. "1.2.3" gives 3, stopping at the second
    // point, and "1e5" gives 1, as exponents are not read.
    return digits ? i : 0;
}

double parseDecimal(QStringView number)
{
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0.0;
}

double roundHalfEven(double value)
{
    // floor() keeps diff from 0 up to 1 for negative values too: -2.5 has floor -3 and diff 0.5,
    // and as -3 is odd the result is -2.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1.0;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

}  // namespace

double leadingNumber(QStringView text)
{
    const qsizetype length = decimalPrefixLength(text);
    return length == 0 ? 0.0 : parseDecimal(text.left(length));
}

std::optional<qint16> roundHalfEven16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = roundHalfEven(value);
    // Tested after rounding and before the cast: 32767.4 becomes 32767 and fits, 32767.5 becomes
    // 32768 and gives nothing.
    if (rounded < std::numeric_limits<qint16>::min()
        || rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(rounded);
}

std::optional<qint16> wholeTextToInt16(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty() || decimalPrefixLength(trimmed) != trimmed.size())
        return std::nullopt;
    return roundHalfEven16(parseDecimal(trimmed));
}

int selectedIndex(QStringView currentNumber)
{
    return wholeTextToInt16(currentNumber).value_or(-1);
}

qint16 nowNumber(QStringView currentNumber)
{
    // "40000" ends as 32767, and a text without a leading number as 0.
    const double rounded = roundHalfEven(leadingNumber(currentNumber));
    const double held = std::clamp<double>(rounded, std::numeric_limits<qint16>::min(),
                                           std::numeric_limits<qint16>::max());
    return static_cast<qint16>(held);
}

QString realText(double value)
{
    // Below 1e15 a whole double is exact and fits qint64, so the cast loses nothing; larger values
    // and infinities take the other way.
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

QString nextNumber(QStringView currentNumber, int count)
{
    const double value = leadingNumber(currentNumber);
    // With three entries "2" gives "0", but "2.5" gives "3.5" and "7" gives "8".
    if (value == count - 1)
        return QStringLiteral("0");
    return realText(value + 1);
}

QString previousNumber(QStringView currentNumber, int count)
{
    // With three entries "0" gives "2", while "00" or an empty text, both of value 0, give "-1".
    if (currentNumber == u"0")
        return QString::number(count - 1);
    return realText(leadingNumber(currentNumber) - 1);
}

QString numberAfterFinished(qint16 nowNum, int count)
{
    // Added as int, so 32767 + 1 does not overflow.
    const int next = nowNum + 1;
    return next > count - 1 ? QStringLiteral("0") : QString::number(next);
}

qint32 wholeSeconds(qint32 milliseconds)
{
    return static_cast<qint32>(roundHalfEven(milliseconds / 1000.0));
}

namespace {
struct MinutesSeconds
{
    qint32 minutes;
    qint32 seconds;
};

MinutesSeconds splitMinutes(qint32 milliseconds)
{
    // Rounded before the split, so 59600 ms becomes 60 seconds and shows as 1 minute 0, never as
    // 60 seconds.
    const qint32 total = wholeSeconds(milliseconds);
    const qint32 seconds = total % 60;
    return {(total - seconds) / 60, seconds};
}
}  // namespace

QString lengthText(qint32 milliseconds)
{
    const auto [minutes, seconds] = splitMinutes(milliseconds);
    return QString::number(minutes) + QStringLiteral("分") + QString::number(seconds)
        + QStringLiteral("秒");
}

QString elapsedText(qint32 milliseconds)
{
    const auto [minutes, seconds] = splitMinutes(milliseconds);
    return QString::number(minutes) + QStringLiteral(" : ") + QString::number(seconds);
}

}  // namespace numbers
