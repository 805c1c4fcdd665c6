#pragma once

#include <QByteArrayView>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>
#include <optional>

// Playlists that other players keep (M3U, M3U8, PLS) and files, lists and
// folders given to the player as a whole, read into playlist entries.
//
// Entries are named as the file dialog names them, and only files of the
// kinds the dialog lists are taken. Nothing here ever connects anywhere: an
// entry that is a URL other than a local "file:" one is left out unread.
// Reading may wait on a share that does not answer, so the window reads
// through the *Later() functions, whose work runs on a thread of its own.
namespace playlistfile {

// Full paths and display names, index-aligned, as the playlist keeps them.
struct Entries
{
    QStringList paths;
    QStringList names;
    // Adds the file under the name the file dialog shows for it.
    void append(const QString &path);
    void append(const Entries &more);
};

enum class Format { M3u, Pls };

// True when the text ends as a list's name does (".m3u", ".m3u8", ".pls",
// letter case ignored).
bool isListName(QStringView path);

// The entries of a list's bytes, in order. Relative entries resolve against
// `folder`, the list's own; a "#" line of an M3U list is a comment. Entry
// bytes are kept as the path codec keeps a name, whatever their encoding.
Entries parse(QByteArrayView bytes, Format format, const QString &folder);

// The local path a "file:" URL names, its bytes read through the path
// codec; nothing for a URL of another host or another scheme.
std::optional<QString> pathOfFileUrl(QByteArrayView url);

// The entries of the list file; nothing when it is not a plain file that
// can be read.
std::optional<Entries> read(const QString &path);

// What paths given together make, in their order: a folder its media files
// as the dialog lists and sorts them (not those of its subfolders), a list
// its entries, a media file itself; anything else nothing.
Entries readGiven(const QStringList &paths);

// True when every path is a media file or a list by its name, or a folder.
// A folder is looked at on a thread of its own for at most `patience`; a
// path that has not answered by then counts as not takeable.
bool canTake(const QStringList &paths, std::chrono::milliseconds patience);

// read() and readGiven() on a thread of their own. The thread of a read
// that waits on a share that does not answer ends when the share answers.
QFuture<std::optional<Entries>> readLater(const QString &path);
QFuture<Entries> readGivenLater(const QStringList &paths);

}  // namespace playlistfile
