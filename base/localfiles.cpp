/*
 * Asks the system about paths, opens files and lists folders; names pass through
 * pathcodec::encode() on the way in and pathcodec::decode() on the way out. The std::filesystem
 * queries take an error_code, so a failed one comes back as false, an empty or shortened list, or
 * a fallback text. Nothing is remembered between calls, so an answer may be out of date by the
 * time the file is opened.
 */
#include "base/localfiles.h"

#include "base/pathcodec.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace localfiles {

namespace {

fs::path nativePath(const QString &path)
{
    const QByteArray bytes = pathcodec::encode(path);
    return fs::path(std::string(bytes.constData(), size_t(bytes.size())));
}

QString fromNative(const fs::path &path)
{
    return pathcodec::decode(QByteArrayView(path.native()));
}

// Asked with the rights the process opens files with (AT_EACCESS): access()
// asks with the real user's, and for root that means every right, even on a
// thread that gave up its capability to override permissions.
bool hasAccess(const QString &path, int mode)
{
    return !path.isEmpty()
        && ::faccessat(AT_FDCWD, pathcodec::encode(path).constData(), mode, AT_EACCESS) == 0;
}

}  // namespace

bool isFile(const QString &path)
{
    std::error_code error;
    return !path.isEmpty() && fs::is_regular_file(nativePath(path), error);
}

bool isFolder(const QString &path)
{
    std::error_code error;
    return !path.isEmpty() && fs::is_directory(nativePath(path), error);
}

bool isReadable(const QString &path)
{
    return hasAccess(path, R_OK);
}

bool canList(const QString &folder)
{
    // Read permission gives the names, but search permission (X_OK) is needed to reach the
    // entries, whose types entryNames() asks for.
    return isFolder(folder) && hasAccess(folder, R_OK | X_OK);
}

QString absolutePath(const QString &path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(nativePath(path), error);
    return QDir::cleanPath(error ? path : fromNative(absolute));
}

QString currentFolder()
{
    std::error_code error;
    const fs::path current = fs::current_path(error);
    return error ? QDir::currentPath() : fromNative(current);
}

bool openForReading(QFile &file, const QString &path)
{
    const int fd = ::open(pathcodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    // fstat() asks about the descriptor already held, so the file checked is the file read even if
    // the path is replaced meanwhile. AutoCloseHandle hands the descriptor to `file` on success;
    // otherwise it is closed below.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

QStringList entryNames(const QString &folder, Entries which)
{
    QStringList names;
    std::error_code error;
    for (fs::directory_iterator it(nativePath(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (name.starts_with('.'))
            continue;
        // Kept apart from `error`, which ends the loop: an entry whose type cannot be read is
        // skipped and the listing goes on.
        std::error_code typeError;
        const bool wanted = which == Entries::Files ? it->is_regular_file(typeError)
                                                    : it->is_directory(typeError);
        if (wanted)
            names.append(pathcodec::decode(QByteArrayView(name)));
    }
    return names;
}

}  // namespace localfiles
