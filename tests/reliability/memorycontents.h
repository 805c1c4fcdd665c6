#pragma once

#include <QString>
#include <QStringList>

// The playlists that the memory saver writes and the settings tests expect
// back: recognisable per memory, per round and per entry, in several scripts.
namespace memorycontents {

struct Playlist
{
    QStringList paths;
    QStringList names;
    QString group;

    bool operator==(const Playlist &) const = default;
};

inline Playlist make(int memory, int entries, const QString &tag)
{
    Playlist list;
    for (int i = 0; i < entries; ++i) {
        const QString name = QStringLiteral("曲 %1 of %2 ♪.wav").arg(i).arg(tag);
        list.paths << QStringLiteral("/music/memory %1/").arg(memory) + name;
        list.names << name;
    }
    list.group = QStringLiteral("グループ %1 %2").arg(memory).arg(tag);
    return list;
}

// Texts cross from one process to another as the hex digits of their UTF-16
// code units, so that every character arrives as it left: UTF-8 decoders and
// Qt's JSON reader drop a byte order mark at the start of a text.
inline QString toWire(const QString &text)
{
    QString hex;
    for (const QChar c : text)
        hex += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return hex;
}

inline QString fromWire(QStringView hex)
{
    QString text;
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        text += QChar(char16_t(hex.mid(i, 4).toUShort(nullptr, 16)));
    return text;
}

// The two contents that the saver alternates between when it is killed.
inline Playlist first(int memory)
{
    return make(memory, 37, QStringLiteral("A"));
}
inline Playlist second(int memory)
{
    return make(memory, 64, QStringLiteral("B"));
}

}  // namespace memorycontents
