/*
 * Fills three browsing lists: drives, the folders down to the current one with its subfolders, and
 * the matching files. The controls do not know each other; their owner connects them, typically
 * passing a chosen drive to DirListBox::setPath and, on pathChanged, the new path to
 * FileListBox::setPath. Entries show readable text and keep the real path or name as item data,
 * which is what opening uses. Choosing the drive entry through setDrives or showDriveOf is silent,
 * while a successful change of folder is announced, so the order of calls decides which lists
 * follow.
 */
#include "ui/filedialog/filecontrols.h"

#include "base/filenames.h"
#include "base/localfiles.h"
#include "base/pathcodec.h"

#include <QDir>
#include <QPainter>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

constexpr int kIndentPixels = 8;
// Must differ from kPathRole, since a folder entry carries both values.
constexpr int kLevelRole = Qt::UserRole + 1;  // the folder list's depth of an entry
constexpr int kPathRole = Qt::UserRole;  // the full path or file name behind an entry

QString driveLabel(const QStorageInfo &volume)
{
    // A volume without a name shows its root alone; one named DATA at /mnt/usb reads "/mnt/usb
    // [DATA]".
    const QString name = volume.name();
    return name.isEmpty() ? volume.rootPath()
                          : volume.rootPath() + QStringLiteral(" [") + name + u']';
}

// Draws each folder entry shifted right by its depth in the tree.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem shifted(option);
        // Only the left edge moves, so the entry gets narrower and still ends at the same right
        // edge. Level 3 starts 24 pixels in.
        shifted.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Asks for the width that paint takes away on the left.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    static int indent(const QModelIndex &index)
    {
        return index.data(kLevelRole).toInt() * kIndentPixels;
    }
};

}  // namespace

QStringList itemTexts(const QListWidget *list)
{
    // These are the texts shown. For a file list they can differ from the names that open the
    // files, which fileNames gives.
    QStringList texts;
    texts.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// --- Drive list -----------------------------------------------------------

DriveListBox::DriveListBox(QWidget *parent) : QComboBox(parent)
{
    // This also fires when code changes the index, so the setters below block the box's signals.
    connect(this, &QComboBox::currentIndexChanged, this, &DriveListBox::driveChanged);
}

QList<Drive> DriveListBox::systemDrives()
{
    QList<Drive> drives;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // A root that is reported more than once gets a single entry, with the label of the first.
        const bool known = std::any_of(drives.cbegin(), drives.cend(),
                                       [&](const Drive &d) { return d.root == volume.rootPath(); });
        if (!known)
            drives.append({volume.rootPath(), driveLabel(volume)});
    }
    std::sort(drives.begin(), drives.end(),
              [](const Drive &a, const Drive &b) { return a.root < b.root; });
    // Added after the sort, so the home entry comes last whatever its path.
    const QString home = QDir::homePath();
    const bool homeIsVolume = std::any_of(drives.cbegin(), drives.cend(),
                                          [&](const Drive &d) { return d.root == home; });
    if (!homeIsVolume)
        drives.append({home, home + QStringLiteral(" [ホーム]")});
    return drives;
}

void DriveListBox::setDrives(const QList<Drive> &drives, const QString &folder)
{
    // Clearing the box and adding the first entry both change the current index, and each would
    // otherwise report a drive nobody chose.
    const QSignalBlocker quiet(this);
    clear();
    for (const Drive &drive : drives)
        addItem(drive.label, drive.root);
    showDriveOf(folder);
}

// The drive of a folder is the entry with the longest root that holds it,
// so a folder under the home folder shows the home entry rather than "/".
void DriveListBox::showDriveOf(const QString &folder)
{
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        // The closing slash keeps /home/an from claiming /home/anna. A root of "/" already ends in
        // one, and a second would match no ordinary path.
        const QString prefix = root.endsWith(u'/') ? root : root + u'/';
        const bool holds = folder == root || folder.startsWith(prefix);
        // For /home/user/music, "/" matches with length 1 and /home/user then wins with 10. The
        // order of the entries does not matter, and of equal lengths the first stays.
        if (holds && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    const QSignalBlocker quiet(this);
    // When no root holds the folder this is -1: the box shows no entry and drive() gives empty
    // text.
    setCurrentIndex(best);
}

QString DriveListBox::drive() const
{
    return currentData().toString();
}

// --- Folder list ----------------------------------------------------------

DirListBox::DirListBox(QWidget *parent) : QListWidget(parent)
{
    // The view does not take ownership of a delegate; as its parent, the list deletes it.
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemActivated, this, &DirListBox::openEntry);
}

bool DirListBox::setPath(const QString &folder)
{
    if (!localfiles::isFolder(folder))
        return false;
    // Path and entries are both renewed before the signal, so a handler can read either. Opening
    // the current folder again also refills the list and emits.
    m_path = localfiles::absolutePath(folder);
    fill();
    Q_EMIT pathChanged();
    return true;
}

void DirListBox::fill()
{
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Skipping empty parts leaves no components for "/", so the root entry stands alone above its
    // subfolders.
    const QStringList components = m_path.split(u'/', Qt::SkipEmptyParts);
    QString walked = QStringLiteral("/");
    addEntry(openIcon, walked, walked, 0);
    for (int level = 1; level <= components.size(); ++level) {
        // Level 0 is the root, so level n takes component n - 1. /home/user gives "/", "home" and
        // "user" at levels 0, 1 and 2, with subfolders at 3.
        walked = filenames::joinPath(walked, components[level - 1]);
        addEntry(openIcon, components[level - 1], walked, level);
    }
    // Must come before the subfolders are added: only now is the last row the current folder.
    setCurrentRow(count() - 1);
    const int subLevel = int(components.size()) + 1;
    for (const QString &name : filenames::subfolders(m_path))
        addEntry(closedIcon, name, filenames::joinPath(m_path, name), subLevel);
}

void DirListBox::addEntry(const QIcon &icon, const QString &name, const QString &path, int level)
{
    auto *item = new QListWidgetItem(icon, pathcodec::displayName(name));
    // Paths are opened from this value, never from the text, which has been through displayName.
    item->setData(kPathRole, path);
    item->setData(kLevelRole, level);
    addItem(item);
}

void DirListBox::openEntry(QListWidgetItem *item)
{
    // Copied out before setPath, which refills the list and so deletes this item.
    const QString folder = item->data(kPathRole).toString();
    if (localfiles::canList(folder))
        setPath(folder);
    else
        Q_EMIT cannotOpen(folder);
}

// --- File list ------------------------------------------------------------

FileListBox::FileListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Thousands of entries: every row has the height of the first, so the
    // view lays them out without measuring each.
    setUniformItemSizes(true);
}

void FileListBox::setPath(const QString &folder)
{
    m_path = folder;
    refresh();
}

void FileListBox::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    refresh();
}

void FileListBox::refresh()
{
    // With no folder set the list stays empty, so the pattern can be set before the first path.
    const QStringList names
        = m_path.isEmpty() ? QStringList() : filenames::matchingFiles(m_path, m_pattern);
    // Selection and current row go with the old items, and pointers to those items become invalid.
    clear();
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(pathcodec::displayName(name));
        item->setData(kPathRole, name);
        addItem(item);
    }
}

QString FileListBox::fileName(int row) const
{
    // item() gives nullptr for a row out of range, including the -1 that currentRow() returns when
    // there is no current entry.
    const QListWidgetItem *entry = item(row);
    return entry ? entry->data(kPathRole).toString() : QString();
}

QStringList FileListBox::fileNames() const
{
    QStringList names;
    names.reserve(count());
    // Bare names without the folder, at the same index as their rows; a caller joins them with
    // path().
    for (int row = 0; row < count(); ++row)
        names.append(fileName(row));
    return names;
}
