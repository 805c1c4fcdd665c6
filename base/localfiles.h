#pragma once

#include <QString>
#include <QStringList>

class QFile;

// The file system seen through texts of pathcodec: every path given here is
// encoded to the file's own bytes, every name read is decoded, so a file
// whose name is not UTF-8 can be found, listed and opened again.
namespace localfiles {

bool isFile(const QString &path);  // a plain file, links followed
bool isFolder(const QString &path);  // a folder, links followed
bool isReadable(const QString &path);
// A folder whose entries can be read and opened.
bool canList(const QString &folder);

// The path made absolute against the current folder, "." and ".." steps and
// doubled "/" removed.
QString absolutePath(const QString &path);
QString currentFolder();

// Opens the plain file for reading into `file`, which must not be open.
bool openForReading(QFile &file, const QString &path);

enum class Entries { Files, Folders };
// The names of the folder's plain files or subfolders, links followed,
// hidden ones (a name starting with ".") left out, in the order the system
// gives them. A folder that cannot be read gives no names.
QStringList entryNames(const QString &folder, Entries which);

}  // namespace localfiles
