#include "settings/inifile.h"

#include "base/pathcodec.h"

#include <algorithm>
#include <iterator>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

qsizetype skipBlanks(QByteArrayView bytes, qsizetype at)
{
    while (at < bytes.size() && isBlank(bytes[at]))
        ++at;
    return at;
}

int digitValue(char c, int base)
{
    int value = 36;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'z')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

bool isHexDigit(char16_t c)
{
    return c < 0x80 && digitValue(char(c), 16) >= 0;
}

// The character that a backslash and `c` stand for, for the escapes that
// are one letter long.
std::optional<char> simpleEscape(char c)
{
    switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case '"':
    case '?':
    case '\'':
    case '\\': return c;
    default: return std::nullopt;
    }
}

// The letter that escapes the character; none when it needs no such escape.
std::optional<char> simpleEscapeLetter(char16_t c)
{
    for (char letter : {'a', 'b', 'f', 'n', 'r', 't', 'v', '"', '\\'}) {
        if (c < 0x80 && simpleEscape(letter) == char(c))
            return letter;
    }
    return std::nullopt;
}

// The end of the line that starts at `from`: its first line break that no
// backslash escapes (an escaped one continues the line). A quote never
// reaches past a line break: a hand-edited line with an unmatched quote
// does not take the lines after it.
qsizetype lineEnd(QByteArrayView bytes, qsizetype from)
{
    for (qsizetype i = from; i < bytes.size(); ++i) {
        if (bytes[i] == '\\') {
            if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n')
                ++i;
            ++i;
        } else if (bytes[i] == '\n' || bytes[i] == '\r') {
            return i;
        }
    }
    return bytes.size();
}

qsizetype breakLength(QByteArrayView bytes, qsizetype at)
{
    if (at >= bytes.size())
        return 0;
    return bytes.sliced(at).startsWith("\r\n") ? 2 : 1;
}

// A section or key name: "%XX" and "%UXXXX" stand for a character, "\"
// for "/". Folded to lower case, as the store matches names.
QString unescapedName(QByteArrayView raw)
{
    const QString text = pathcodec::decodeText(raw);
    QString name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%') {
            const bool wide = text.sliced(i + 1).startsWith(u'U');
            const qsizetype first = i + (wide ? 2 : 1);
            const qsizetype digits = wide ? 4 : 2;
            bool ok = false;
            const ushort code = text.mid(first, digits).toUShort(&ok, 16);
            if (ok && first + digits <= text.size()) {
                name += QChar(code);
                i = first + digits - 1;
                continue;
            }
        }
        name += text[i] == u'\\' ? QChar(u'/') : text[i];
    }
    return name.toLower();
}

QByteArray escapedName(const QString &name)
{
    QByteArray raw;
    for (QChar qc : name) {
        const char16_t c = qc.unicode();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.')
            raw += char(c);
        else if (c == '/')
            raw += '\\';
        else if (c <= 0xFF)
            raw += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        else
            raw += "%U" + QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
    }
    return raw;
}

// The character of the escape after a backslash at `at`, appended to
// `text`; returns where the escape ends. An unknown escape is dropped, and
// a backslash before a line break continues the value on the next line.
qsizetype unescapeAt(QByteArrayView raw, qsizetype at, QString &text)
{
    const char c = raw[at++];
    if (const std::optional<char> simple = simpleEscape(c)) {
        text += QLatin1Char(*simple);
        return at;
    }
    const int base = c == 'x' ? 16 : digitValue(c, 8) >= 0 ? 8 : 0;
    if (base == 8)
        --at;  // the first octal digit is part of the number
    if (base != 0 && at < raw.size() && digitValue(raw[at], base) >= 0) {
        char16_t code = 0;
        for (; at < raw.size() && digitValue(raw[at], base) >= 0; ++at)
            code = char16_t(code * base + digitValue(raw[at], base));
        text += QChar(code);
    } else if ((c == '\r' || c == '\n') && at < raw.size() && (raw[at] == '\r' || raw[at] == '\n')
               && raw[at] != c) {
        ++at;
    }
    return at;
}

// A value as QSettings reads it: blanks around it dropped unless quoted,
// quotes removed, escapes replaced. Bytes that are not UTF-8 become the
// path codec's escapes.
QString unescapedText(QByteArrayView raw)
{
    QString text;
    QByteArray run;  // bytes not decoded yet
    const auto decodeRun = [&] {
        text += pathcodec::decodeText(run);
        run.clear();
    };
    qsizetype kept = 0;  // blanks before this come from escapes and stay
    bool quoted = false;
    bool inQuotes = false;
    for (qsizetype i = skipBlanks(raw, 0); i < raw.size();) {
        const char c = raw[i++];
        if (c == '"') {
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                i = skipBlanks(raw, i);
        } else if (c != '\\') {
            run += c;
        } else if (i < raw.size()) {
            decodeRun();
            i = unescapeAt(raw, i, text);
            kept = text.size();
        }
    }
    decodeRun();
    while (!quoted && text.size() > kept && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

// The text that a value stands for, QSettings' markers read: "@Invalid()"
// is no text, "@ByteArray(...)" holds UTF-8 bytes (the form in which texts
// starting with a byte order mark were stored), "@@" stands for "@".
std::optional<QString> storedText(const QString &value)
{
    if (!value.startsWith(u'@'))
        return value;
    if (value == u"@Invalid()")
        return std::nullopt;
    const QLatin1StringView byteArray("@ByteArray(");
    if (value.startsWith(byteArray) && value.endsWith(u')'))
        return pathcodec::decodeText(
            QStringView(value).sliced(byteArray.size()).chopped(1).toLatin1());
    const QLatin1StringView string("@String(");
    if (value.startsWith(string) && value.endsWith(u')'))
        return value.sliced(string.size()).chopped(1);
    if (value.startsWith(u"@@"))
        return value.sliced(1);
    return value;
}

// A value in the form QSettings writes it, which reads back as the same
// text: control characters, quotes and backslashes escaped, quoted when it
// holds ";", "," or "=" or starts or ends with a space, "@" doubled at the
// start; everything else as UTF-8.
QByteArray escapedText(const QString &text)
{
    const QString value = text.startsWith(u'@') ? u'@' + text : text;
    QByteArray raw;
    QString run;  // characters written as they are
    bool afterNumber = false;  // a hex digit now would be read as part of the number
    for (QChar qc : value) {
        const char16_t c = qc.unicode();
        const std::optional<char> letter = simpleEscapeLetter(c);
        const bool number = c < 0x20 || c == 0x7F || (afterNumber && isHexDigit(c));
        afterNumber = false;
        if (!letter && !number) {
            run += qc;
            continue;
        }
        raw += run.toUtf8();
        run.clear();
        if (letter) {
            raw += '\\';
            raw += *letter;
        } else {
            raw += "\\x" + QByteArray::number(c, 16);
            afterNumber = true;
        }
    }
    raw += run.toUtf8();
    if (value.contains(u';') || value.contains(u',') || value.contains(u'=') || raw.startsWith(' ')
        || raw.endsWith(' '))
        raw = '"' + raw + '"';
    return raw;
}

}  // namespace

IniFile::IniFile(QByteArrayView bytes)
{
    const QByteArrayView byteOrderMark("\xEF\xBB\xBF");
    if (bytes.startsWith(byteOrderMark)) {
        m_byteOrderMark = byteOrderMark.toByteArray();
        bytes = bytes.sliced(byteOrderMark.size());
    }
    m_sections.push_back({});
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype end = lineEnd(bytes, at);
        const qsizetype next = end + breakLength(bytes, end);
        readLine({bytes.sliced(at, end - at).toByteArray(),
                  bytes.sliced(end, next - end).toByteArray(), std::nullopt, std::nullopt});
        at = next;
    }
}

void IniFile::readLine(Line line)
{
    const QByteArrayView content = QByteArrayView(line.content).sliced(skipBlanks(line.content, 0));
    if (content.startsWith('[')) {
        qsizetype close = content.indexOf(']');
        m_unreadableLines |= close < 0;
        if (close < 0)
            close = content.size();
        QString name = unescapedName(content.sliced(1, close - 1).trimmed());
        m_sections.push_back({std::move(name), true, {std::move(line)}});
        return;
    }
    if (!content.isEmpty() && !content.startsWith(';') && !content.startsWith('#')) {
        // The first "=" outside quotes ends the key; a ";" outside quotes
        // starts a comment.
        qsizetype equals = -1;
        qsizetype end = content.size();
        bool inQuotes = false;
        for (qsizetype i = 0; i < content.size() && end == content.size(); ++i) {
            if (content[i] == '\\')
                ++i;
            else if (content[i] == '"')
                inQuotes = !inQuotes;
            else if (!inQuotes && content[i] == '=' && equals < 0)
                equals = i;
            else if (!inQuotes && content[i] == ';')
                end = i;
        }
        if (equals < 0 || equals > end) {
            m_unreadableLines = true;
        } else {
            line.key = unescapedName(content.first(equals).trimmed());
            line.text = storedText(unescapedText(content.sliced(equals + 1, end - equals - 1)));
        }
    }
    m_sections.back().lines.push_back(std::move(line));
}

const IniFile::Line *IniFile::find(const QString &section, const QString &key) const
{
    // A name found twice: the later one counts, as QSettings reads it.
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s) {
        if (s->name != section)
            continue;
        for (auto line = s->lines.rbegin(); line != s->lines.rend(); ++line) {
            if (line->key == key)
                return &*line;
        }
    }
    return nullptr;
}

std::optional<QString> IniFile::value(QStringView section, QStringView key) const
{
    const Line *line = find(section.toString().toLower(), key.toString().toLower());
    return line ? line->text : std::nullopt;
}

IniFile::Line *IniFile::lastLine()
{
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s) {
        if (!s->lines.empty())
            return &s->lines.back();
    }
    return nullptr;
}

// The last section of the name, or a new one at the end of the file, after
// a blank line as QSettings writes them.
IniFile::Section &IniFile::sectionForNewKey(const QString &name)
{
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s) {
        if (s->name == name && s->hasHeader)
            return *s;
    }
    if (Line *last = lastLine()) {
        if (last->end.isEmpty())
            last->end = "\n";
        if (!last->content.trimmed().isEmpty())
            m_sections.back().lines.push_back({QByteArray(), "\n", std::nullopt, std::nullopt});
    }
    Line header {'[' + escapedName(name) + ']', "\n", std::nullopt, std::nullopt};
    m_sections.push_back({name, true, {std::move(header)}});
    return m_sections.back();
}

void IniFile::setValue(QStringView section, QStringView key, const QString &text)
{
    const QString sectionName = section.toString().toLower();
    const QString keyName = key.toString().toLower();
    Line line {escapedName(keyName) + '=' + escapedText(text), "\n", keyName, text};
    // The line is the file's own; find() only looks.
    if (Line *found = const_cast<Line *>(find(sectionName, keyName))) {
        line.end = found->end;  // none at the end of a file without a final line break
        *found = std::move(line);
        return;
    }
    // After the section's last value, else after its header.
    Section &target = sectionForNewKey(sectionName);
    std::vector<Line> &lines = target.lines;
    auto at = std::find_if(lines.rbegin(), lines.rend(), [](const Line &l) {
                  return l.key.has_value();
              }).base();
    if (at == lines.begin() && target.hasHeader)
        ++at;
    if (at != lines.begin() && std::prev(at)->end.isEmpty())
        std::prev(at)->end = "\n";
    lines.insert(at, std::move(line));
}

QByteArray IniFile::bytes() const
{
    QByteArray bytes = m_byteOrderMark;
    for (const Section &section : m_sections) {
        for (const Line &line : section.lines)
            bytes += line.content + line.end;
    }
    return bytes;
}
