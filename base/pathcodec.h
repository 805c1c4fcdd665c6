#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names and paths between bytes and text. Linux names are bytes; old
// Japanese discs and archives bring names in Shift-JIS, which are not UTF-8.
//
// decode() reads valid UTF-8 as usual and turns each byte of an invalid
// sequence into a reserved character, U+EF80 + (byte - 0x80), which
// encode() turns back into that byte. A valid sequence that would itself
// decode into the reserved range is escaped byte by byte as well, so the
// round trip bytes -> text -> bytes is exact for every name. The reserved
// characters are ordinary text to Qt: list boxes, QSettings INI files and
// the playlist keep them unchanged.
//
// Every text that names a file goes through encode() before it reaches the
// file system (QFile's own encoding would turn the reserved characters into
// their UTF-8 form), and every name read from the system through decode().
namespace pathcodec {

constexpr char16_t kFirstEscape = 0xEF80;  // stands for byte 0x80
constexpr char16_t kLastEscape = 0xEFFF;  // stands for byte 0xFF
constexpr QChar kPlaceholder = QChar(0xFFFD);  // shown for a byte that no reading explains

QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text);

// Text kept in a file, such as a settings file that a person or another
// tool may have written: valid UTF-8 reads as usual, the reserved range
// included (the store has always written escaped names as the UTF-8 of
// their escapes), and only the bytes of invalid sequences become escapes.
// Text read this way and written back as UTF-8 reads the same again.
QString decodeText(QByteArrayView bytes);

// True when the text holds escaped bytes, that is when its name is not
// valid UTF-8.
bool hasEscapes(QStringView text);

// The name as the user reads it: unchanged when it is valid UTF-8; else
// its bytes read as Shift-JIS (CP932) when they are valid Shift-JIS that
// names only assigned characters; else the name with a placeholder for
// each escaped byte.
QString displayName(const QString &name);

// A full path as the user reads it: displayName() of each of its folders
// and of its file name.
QString displayPath(QStringView path);

}  // namespace pathcodec
