#pragma once

#include <QComboBox>
#include <QList>
#include <QListWidget>
#include <QString>

// The three browsing controls of the file selection dialog, in the manner of
// the classic drive, folder and file list boxes: each has a current value
// (drive, folder path, folder and pattern) that the dialog's handlers set.

// One entry of the drive list: a mounted volume or the home folder.
struct Drive
{
    QString root;  // the folder the folder list opens for this drive
    QString label;  // what the drive list shows
};

class DriveListBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveListBox(QWidget *parent = nullptr);

    // The mounted volumes, readable or not, sorted by root, and the home
    // folder when no volume has it as its root.
    static QList<Drive> systemDrives();

    // Replaces the entries and shows the one holding the folder. Neither
    // emits driveChanged.
    void setDrives(const QList<Drive> &drives, const QString &folder);
    void showDriveOf(const QString &folder);

    // The root of the drive shown; empty text when there is none.
    QString drive() const;

Q_SIGNALS:
    // The user (or code) chose another entry.
    void driveChanged();
};

// The folder list: the current folder's path from the root down, then its
// subfolders. Activating an entry (double-click, Enter) opens that folder;
// one whose entries cannot be read is left shut, and cannotOpen tells so.
class DirListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit DirListBox(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    // Opens the folder and emits pathChanged; a path that is not an existing
    // folder changes nothing and gives false. A folder whose subfolders
    // cannot be read shows none.
    bool setPath(const QString &folder);

Q_SIGNALS:
    void pathChanged();
    // The user activated the entry of a folder whose entries cannot be read;
    // the list still shows the folder it showed.
    void cannotOpen(const QString &folder);

private:
    void fill();
    void addEntry(const QIcon &icon, const QString &name, const QString &path, int level);
    void openEntry(QListWidgetItem *item);

    QString m_path;
};

// The file list: the names of the files in one folder that match a pattern
// of wildcards separated by ";". Every change of folder or pattern lists
// the folder again. Each entry shows the name as the user reads it and
// keeps the name that opens the file.
class FileListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString &folder);
    QString pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);
    void refresh();

    // The name that opens the file of a row (empty text for no row), and
    // those of every row in list order.
    QString fileName(int row) const;
    QStringList fileNames() const;

private:
    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
};

// The texts of a list's entries in order.
QStringList itemTexts(const QListWidget *list);
