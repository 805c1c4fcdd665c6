#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The file name rules of the file selection dialog, which every other way of
// choosing files follows too: joining a folder and a file name, the pattern
// list's wildcards and the listing of one folder.
// Names and paths are pathcodec texts, which give back the file's own bytes;
// the lists show pathcodec::displayName() of them.
namespace filenames {

// The files of every kind the player opens, as the file dialog first lists
// them and as folders and lists given to the player are read.
constexpr QStringView kMediaPattern = u"*.MID;*.WAV;*.AVI";

// The full path of a file: the folder, one "/", the name. A folder that ends
// with "/" (the root) gets no second one.
QString joinPath(const QString &folder, const QString &name);

// True when the name matches one of the wildcard patterns separated by ";".
// "*" stands for any run of characters, "?" for one character; letter case
// is ignored, as on the drives the patterns were written for.
bool matchesPattern(QStringView pattern, QStringView name);

// Sorts names by what the lists show (pathcodec::displayName): ignoring
// letter case, names that differ only in case or are shown alike in a fixed
// order.
void sortNames(QStringList &names);

// The names of the plain files in the folder that match the pattern, sorted.
// Hidden files are left out. A folder that cannot be listed gives no names.
QStringList matchingFiles(const QString &folder, QStringView pattern);

// The names of the folder's subfolders, hidden ones left out, sorted.
QStringList subfolders(const QString &folder);

// True when the folder exists and its entries can be read.
bool canList(const QString &folder);

}  // namespace filenames
