#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The number rules of the playlist. The current number is the caption text
// of LBLNUM; these functions read it and form the texts that are written
// back. They know nothing of windows, so every reader and writer shares them.
namespace numbers {

// The numeric value of the number at the start of a text: an optional sign,
// digits and at most one decimal point; 0 when the text starts with no number.
double leadingNumber(QStringView text);

// Rounds to the nearest integer, halves to the even neighbour; nothing when
// the result does not fit a 16-bit signed integer.
std::optional<qint16> roundHalfEven16(double value);

// The whole text read as a decimal number (surrounding spaces allowed) and
// rounded half to even into a 16-bit signed integer. Nothing when the text is
// not a decimal number or its value does not fit: such a number selects no
// entry, so nothing is opened for it.
std::optional<qint16> wholeTextToInt16(QStringView text);

// The index that the current number selects (the opening and the list
// display). -1, which no list holds, when the text selects no entry.
int selectedIndex(QStringView currentNumber);

// NOWNUM: the leading number rounded half to even, held in 16 bits. Values
// outside the range are held at its ends instead of wrapping around.
qint16 nowNumber(QStringView currentNumber);

// A real number as text: a whole value without a decimal point, any other
// value with its fraction (6.5 + 1 gives "7.5").
QString realText(double value);

// The next number: "0" from the last entry, else the value plus one. A number
// beyond the last entry keeps counting upwards.
QString nextNumber(QStringView currentNumber, int count);

// The previous number: count - 1 when the text is exactly "0" (a text test,
// not a value test), else the value minus one.
QString previousNumber(QStringView currentNumber, int count);

// The number after a finished entry: NOWNUM + 1, or "0" when that is past
// the last entry (this rule also wraps a number beyond the end).
QString numberAfterFinished(qint16 nowNum, int count);

// Milliseconds as whole seconds, rounded half to even.
qint32 wholeSeconds(qint32 milliseconds);

// The length as shown in LBLPLTIME: minutes, "分", seconds, "秒".
QString lengthText(qint32 milliseconds);

// The elapsed time as shown in LBLPOS: minutes, " : ", seconds.
QString elapsedText(qint32 milliseconds);

}  // namespace numbers
