/*
 * Turns list files, folders and single media files into Entries, paths with their display names. A
 * list's bytes are brought to 8-bit text, cut into lines, and read by the parser of its format;
 * entryPath() then decides for each entry whether it names a playable local file. The lines are
 * views into one buffer that parse() keeps alive until the paths are decoded into strings. The
 * "Later" functions do the same work on detached threads and answer through a future.
 */
#include "player/playlistfile.h"

#include "base/filenames.h"
#include "base/localfiles.h"
#include "base/pathcodec.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace playlistfile {

namespace {

constexpr QStringView kListPattern = u"*.M3U;*.M3U8;*.PLS";
// Lists are texts of a few kilobytes; a larger file is read this far only.
constexpr qint64 kLargestList = 16 * 1024 * 1024;

QString fileNameOf(const QString &path)
{
    return path.section(u'/', -1);
}

// "/music/a.m3u" gives "/music". For "/a.m3u" the slash is at 0, and the root is returned instead
// of an empty string.
QString folderOf(const QString &absolutePath)
{
    const qsizetype slash = absolutePath.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : absolutePath.left(slash);
}

bool isMediaName(const QString &path)
{
    return filenames::matchesPattern(filenames::kMediaPattern, fileNameOf(path));
}

// A scheme of two letters or more, so that a drive letter ("C:\") is none.
bool isUrl(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon < 2 || !std::isalpha(static_cast<unsigned char>(line[0])))
        return false;
    // What stands before the colon must look like a scheme: "My song: live.mid" has a space there
    // and stays a file name. The cast is needed because isalnum() is undefined for negative char
    // values.
    return std::all_of(line.begin(), line.begin() + colon, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// The text of a list as UTF-8 or its own 8-bit bytes: a UTF-8 byte order
// mark is dropped, text in UTF-16 with its mark becomes UTF-8.
QByteArray plainBytes(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.sliced(3).toByteArray();
    const bool little = bytes.startsWith("\xFF\xFE"), big = bytes.startsWith("\xFE\xFF");
    if (!little && !big)
        return bytes.toByteArray();
    // The mark has already told the byte order, so it is cut off and the decoder is given the
    // order explicitly.
    QStringDecoder utf16(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QString(utf16(bytes.sliced(2))).toUtf8();
}

// The lines are views, so the bytes must outlive them. Trimming also removes the "\r" of Windows
// line ends; empty lines stay in the result and are dropped by entryPath(). A last line without
// "\n" counts too.
QList<QByteArrayView> linesOf(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        lines.append(bytes.sliced(start, end - start).trimmed());
        start = end + 1;
    }
    return lines;
}

// One entry of a list: a local file of a kind the player opens, or nothing.
std::optional<QString> entryPath(QByteArrayView entry, const QString &folder)
{
    std::optional<QString> path;
    // A URL that is no local file leaves the path empty. Other entries are taken as absolute if
    // they begin with a slash, else from the list's folder: "../a.mid" in "/music/lists" becomes
    // "/music/a.mid".
    if (isUrl(entry))
        path = pathOfFileUrl(entry);
    else if (!entry.isEmpty())
        path = QDir::cleanPath(entry.startsWith('/')
                                   ? pathcodec::decode(entry)
                                   : filenames::joinPath(folder, pathcodec::decode(entry)));
    if (!path || !isMediaName(*path))
        return std::nullopt;
    return path;
}

Entries parseM3u(const QList<QByteArrayView> &lines, const QString &folder)
{
    Entries entries;
    for (QByteArrayView line : lines) {
        // Skips comments and the extended lines such as "#EXTINF"; display names are made from the
        // file names instead.
        if (line.startsWith('#'))
            continue;
        if (const std::optional<QString> path = entryPath(line, folder))
            entries.append(*path);
    }
    return entries;
}

// "File7=..." gives entry 7's text; any other line nothing.
std::optional<std::pair<int, QByteArrayView>> plsEntry(QByteArrayView line)
{
    const qsizetype equals = line.indexOf('=');
    // The shortest valid key, "File7", puts the equals sign at 5. This also guarantees the four
    // characters that first(4) takes.
    if (equals < 5 || line.first(4).compare("file", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    bool isNumber = false;
    const int number = line.sliced(4, equals - 4).toByteArray().toInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return std::pair(number, line.sliced(equals + 1).trimmed());
}

// In the order of the entries' numbers, as other players read them.
Entries parsePls(const QList<QByteArrayView> &lines, const QString &folder)
{
    std::vector<std::pair<int, QByteArrayView>> numbered;
    for (QByteArrayView line : lines) {
        if (const auto entry = plsEntry(line))
            numbered.push_back(*entry);
    }
    // Sorted as numbers, so File10 follows File2. Entries with the same number keep their order in
    // the file.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    Entries entries;
    for (const auto &[number, text] : numbered) {
        if (const std::optional<QString> path = entryPath(text, folder))
            entries.append(*path);
    }
    return entries;
}

Format formatOf(const QString &path)
{
    return path.endsWith(QStringLiteral(".pls"), Qt::CaseInsensitive) ? Format::Pls : Format::M3u;
}

Entries readFolder(const QString &folder)
{
    Entries entries;
    for (const QString &name : filenames::matchingFiles(folder, filenames::kMediaPattern))
        entries.append(filenames::joinPath(folder, name));
    return entries;
}

// The work runs on a thread of its own, never joined: one that waits on a
// share that does not answer keeps nobody waiting, not even the program's
// end (a thread pool would be waited for).
template <typename Result, typename Work> QFuture<Result> onThreadOfItsOwn(Work work)
{
    QPromise<Result> promise;
    // The future has to be taken before the promise moves into the thread. As the thread may
    // outlive the caller, the work must own what it uses; the callers below capture copies.
    QFuture<Result> future = promise.future();
    promise.start();
    std::thread([promise = std::move(promise), work = std::move(work)]() mutable {
        promise.addResult(work());
        promise.finish();
    }).detach();
    return future;
}

}  // namespace

// Adds to both lists together, which keeps paths and names index-aligned.
void Entries::append(const QString &path)
{
    paths.append(path);
    names.append(pathcodec::displayName(fileNameOf(path)));
}

void Entries::append(const Entries &more)
{
    paths.append(more.paths);
    names.append(more.names);
}

bool isListName(QStringView path)
{
    return filenames::matchesPattern(kListPattern, path);
}

Entries parse(QByteArrayView bytes, Format format, const QString &folder)
{
    // Must stay a named variable: the lines point into it while the parser runs.
    const QByteArray plain = plainBytes(bytes);
    const QList<QByteArrayView> lines = linesOf(plain);
    return format == Format::Pls ? parsePls(lines, folder) : parseM3u(lines, folder);
}

std::optional<QString> pathOfFileUrl(QByteArrayView url)
{
    if (!url.startsWith("file:"))
        return std::nullopt;
    QByteArrayView rest = url.sliced(5);
    if (rest.startsWith("//localhost/"))
        rest = rest.sliced(11);
    else if (rest.startsWith("///"))
        rest = rest.sliced(2);
    else if (rest.startsWith("//") || !rest.startsWith('/'))
        return std::nullopt;  // another host's file
    return pathcodec::decode(QByteArray::fromPercentEncoding(rest.toByteArray()));
}

// Returns nothing if the file can't be opened or read; a readable list without usable entries
// gives empty Entries instead. The path is made absolute because relative entries start from the
// list's folder.
std::optional<Entries> read(const QString &path)
{
    QFile file;
    if (!localfiles::openForReading(file, path))
        return std::nullopt;
    const QByteArray bytes = file.read(kLargestList);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return parse(bytes, formatOf(path), folderOf(localfiles::absolutePath(path)));
}

Entries readGiven(const QStringList &paths)
{
    Entries entries;
    for (const QString &path : paths) {
        // Folders are tested first, so a folder named "x.m3u" is read as a folder. A list that
        // can't be read adds nothing, and the rest still count.
        if (localfiles::isFolder(path))
            entries.append(readFolder(path));
        else if (isListName(path))
            entries.append(read(path).value_or(Entries {}));
        else if (isMediaName(path))
            entries.append(path);
    }
    return entries;
}

// Names that show a media file or a list are accepted without touching the disk. What is left must
// all be folders, which is asked on another thread; no answer within the patience counts as no. An
// empty list is refused.
bool canTake(const QStringList &paths, std::chrono::milliseconds patience)
{
    QStringList others = paths;
    others.removeIf([](const QString &path) { return isMediaName(path) || isListName(path); });
    if (others.isEmpty())
        return !paths.isEmpty();
    std::promise<bool> promise;
    // A future from a promise does not wait in its destructor, as one from std::async would, so
    // the caller can leave while the thread still hangs.
    std::future<bool> allFolders = promise.get_future();
    std::thread([promise = std::move(promise), others]() mutable {
        promise.set_value(std::all_of(others.begin(), others.end(), localfiles::isFolder));
    }).detach();
    return allFolders.wait_for(patience) == std::future_status::ready && allFolders.get();
}

// The future's value is itself optional: it is empty when the list could not be read.
QFuture<std::optional<Entries>> readLater(const QString &path)
{
    return onThreadOfItsOwn<std::optional<Entries>>([path] { return read(path); });
}

QFuture<Entries> readGivenLater(const QStringList &paths)
{
    return onThreadOfItsOwn<Entries>([paths] { return readGiven(paths); });
}

}  // namespace playlistfile
