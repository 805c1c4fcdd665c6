#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// One settings file in the INI form that QSettings writes and reads:
// "[section]" lines, "key=value" lines with QSettings' escapes and quotes,
// comments after ";", and "@ByteArray(...)" texts. Section and key names
// are matched without regard to case.
//
// The file is kept line by line. Setting a value rewrites the line of its
// key only, or adds one; every other line keeps its bytes, whatever they
// are: values that are not UTF-8 (a name in Shift-JIS), comments, and
// lines that cannot be read. Bytes that are not UTF-8 read as the path
// codec's escapes, so a name read from the file still names its file.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(QByteArrayView bytes);

    // The text of the key; none when the section has no such key.
    std::optional<QString> value(QStringView section, QStringView key) const;
    void setValue(QStringView section, QStringView key, const QString &text);

    QByteArray bytes() const;

    // True when some line is neither a section, a value, a comment nor
    // blank: such lines are left out of the values, and kept in the file.
    bool hasUnreadableLines() const { return m_unreadableLines; }

private:
    struct Line
    {
        QByteArray content;
        QByteArray end;  // the line break after it; empty at the end of a file without one
        std::optional<QString> key;  // folded; set on value lines only
        std::optional<QString> text;  // none for QSettings' "@Invalid()"
    };
    // A section: its "[name]" line, then its lines. The lines before the
    // first section form a section with no name and no header line.
    struct Section
    {
        QString name;  // folded
        bool hasHeader = false;
        std::vector<Line> lines;
    };

    void readLine(Line line);
    const Line *find(const QString &section, const QString &key) const;
    Section &sectionForNewKey(const QString &name);
    Line *lastLine();

    QByteArray m_byteOrderMark;
    std::vector<Section> m_sections;
    bool m_unreadableLines = false;
};
