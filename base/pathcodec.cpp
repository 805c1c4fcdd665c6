#include "base/pathcodec.h"

#include <QStringDecoder>
#include <QStringList>
#include <QUtf8StringView>

#include <optional>

namespace pathcodec {

namespace {

bool isEscape(char32_t c)
{
    return c >= kFirstEscape && c <= kLastEscape;
}

QChar escapeOf(uchar byte)
{
    return QChar(char16_t(kFirstEscape + (byte - 0x80)));
}

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at` (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF) and its code point; 0 when
// the bytes there are no valid sequence.
int validSequence(QByteArrayView bytes, qsizetype at, char32_t *codePoint)
{
    const auto byte = [&](qsizetype i) { return at + i < bytes.size() ? uchar(bytes[at + i]) : 0; };
    const uchar lead = byte(0);
    int length = 0;
    uchar secondLow = 0x80, secondHigh = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            secondLow = 0xA0;
        if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            secondLow = 0x90;
        if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        return 0;
    }
    if (byte(1) < secondLow || byte(1) > secondHigh)
        return 0;
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(byte(i)))
            return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    *codePoint = c;
    return length;
}

// Valid UTF-8 as Qt reads it, except that a byte order mark at the start
// stays: it is part of the name or text.
QString fromUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8(bytes);
}

// Valid UTF-8 without the encodings of the reserved range (EE BE xx and
// EE BF xx) decodes as Qt decodes it.
bool isPlainUtf8(QByteArrayView bytes)
{
    return QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8()
        && !bytes.contains(QByteArrayView("\xEE\xBE"))
        && !bytes.contains(QByteArrayView("\xEE\xBF"));
}

// Shift-JIS as Windows wrote it (ICU's table is CP932's, NEC and IBM
// extensions included). Accepted only when every byte belongs to a
// character and none is a user-defined one, which no font shows.
std::optional<QString> readAsShiftJis(QByteArrayView bytes)
{
    QStringDecoder shiftJis("Shift_JIS", QStringConverter::Flag::Stateless);
    if (!shiftJis.isValid())
        return std::nullopt;
    const QString text = shiftJis(bytes);
    if (shiftJis.hasError())
        return std::nullopt;
    for (QChar c : text) {
        if (c.category() == QChar::Other_PrivateUse)
            return std::nullopt;
    }
    return text;
}

}  // namespace

namespace {

// Decodes valid sequences; an invalid one, and with `escapeReserved` a
// valid one that reads as a reserved character, becomes escapes.
QString decodeBytes(QByteArrayView bytes, bool escapeReserved)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const uchar lead = uchar(bytes[at]);
        if (lead < 0x80) {
            text.append(QChar(lead));
            ++at;
            continue;
        }
        char32_t c = 0;
        const int length = validSequence(bytes, at, &c);
        if (length == 0) {
            text.append(escapeOf(lead));
            ++at;
        } else if (escapeReserved && isEscape(c)) {
            for (int i = 0; i < length; ++i)
                text.append(escapeOf(uchar(bytes[at + i])));
            at += length;
        } else {
            text.append(QStringView(QChar::fromUcs4(c)));
            at += length;
        }
    }
    return text;
}

}  // namespace

QString decode(QByteArrayView bytes)
{
    if (isPlainUtf8(bytes))
        return fromUtf8(bytes);
    return decodeBytes(bytes, true);
}

QString decodeText(QByteArrayView bytes)
{
    if (QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8())
        return fromUtf8(bytes);
    return decodeBytes(bytes, false);
}

QByteArray encode(QStringView text)
{
    if (!hasEscapes(text))
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype runStart = 0;  // the characters since the last escape
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isEscape(text[i].unicode()))
            continue;
        bytes += text.sliced(runStart, i - runStart).toUtf8();
        bytes += char(0x80 + (text[i].unicode() - kFirstEscape));
        runStart = i + 1;
    }
    bytes += text.sliced(runStart).toUtf8();
    return bytes;
}

bool hasEscapes(QStringView text)
{
    for (QChar c : text) {
        if (isEscape(c.unicode()))
            return true;
    }
    return false;
}

QString displayName(const QString &name)
{
    if (!hasEscapes(name))
        return name;
    if (std::optional<QString> shiftJis = readAsShiftJis(encode(name)))
        return *shiftJis;
    QString shown = name;
    for (QChar &c : shown) {
        if (isEscape(c.unicode()))
            c = kPlaceholder;
    }
    return shown;
}

QString displayPath(QStringView path)
{
    if (!hasEscapes(path))
        return path.toString();
    QStringList shown;
    for (QStringView part : path.tokenize(u'/'))
        shown.append(displayName(part.toString()));
    return shown.join(u'/');
}

}  // namespace pathcodec
