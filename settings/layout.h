#pragma once

#include <QString>

// Where everything the player keeps lies in the settings store.
namespace layout {

inline const QString kRegZorvi = QStringLiteral("REGZORVI");
inline const QString kSet = QStringLiteral("SET");
inline const QString kSize = QStringLiteral("SIZE");  // "SMALL", "NOMAL" or "BIG"
inline const QString kAnime = QStringLiteral("ANIME");  // "0", "1" or "2"

inline const QString kRegZorviStart = QStringLiteral("regzorvi");
inline const QString kStart = QStringLiteral("start");
inline const QString kNum = QStringLiteral("num");  // "1", "2", "3", or "10" for none

inline const QString kRegMusic = QStringLiteral("REGMUSIC");
inline const QString kName = QStringLiteral("NAME");

inline const QString kDefaultSize = QStringLiteral("BIG");
inline const QString kDefaultAnime = QStringLiteral("1");
inline const QString kNoStartupMemory = QStringLiteral("10");

// The device settings of this port: the CD drive (or a cue sheet image) and
// the General MIDI soundfont.
inline const QString kZorviPlayer = QStringLiteral("ZORVIPlayer");
inline const QString kDevice = QStringLiteral("device");
inline const QString kCdDrive = QStringLiteral("cddrive");
inline const QString kSoundfont = QStringLiteral("soundfont");

// Sections of playlist memory n (1 to 3).
inline QString pathSection(int n)
{
    return QStringLiteral("PATH%1").arg(n);
}
inline QString fileSection(int n)
{
    return QStringLiteral("FILE%1").arg(n);
}
// The display names are emptied through the lower-case form of the section.
inline QString fileSectionForEmptying(int n)
{
    return QStringLiteral("file%1").arg(n);
}
inline QString dataSection(int n)
{
    return QStringLiteral("DATA%1").arg(n);
}

// "お気に入り１", "お気に入り２", "お気に入り３": a memory's name when none is stored.
QString defaultMemoryName(int n);

}  // namespace layout
