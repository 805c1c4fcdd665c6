#include "ui/filedialog/frmfile.h"

#include "base/filenames.h"
#include "base/localfiles.h"
#include "base/pathcodec.h"
#include "player/playerstate.h"
#include "resources/pictures/pictures.h"
#include "ui/childwindow.h"
#include "ui/classic/twips.h"
#include "ui/filedialog/filecontrols.h"
#include "ui/pathlist.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <iterator>
#include <utility>

namespace {

const QString kFullPathCaption = QStringLiteral("フルパスリスト");
const QString kNameCaption = QStringLiteral("ファイル名リスト");
const QString kStartPattern = QStringLiteral("*.MID");

QString textAt(const QListWidget *list, int index)
{
    const QListWidgetItem *item = list->item(index);
    return item ? item->text() : QString();
}

// The index of the list's selected entry; -1 when none is selected.
int selectedIndex(const QListWidget *list)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

}  // namespace

FRMFILE::FRMFILE(QWidget &main, PlayerState &player, Prompts &prompts)
    : QWidget(&main,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint),
      m_main(main), m_player(player), m_prompts(prompts)
{
    setObjectName(QStringLiteral("FRMFILE"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("再生ファイルの設定"));
    setWindowIcon(pictures::programIcon());
    setFixedSize(twips::rect(0, 0, 3900, 4260).size());
    move(twips::rect(5010, 1845, 0, 0).topLeft());

    buildBrowsers();
    buildPlaylist();
    buildButtons();
    setTabOrders();
    connectHandlers();
    startIn(localfiles::currentFolder());
    DirFILE->setFocus();
}

FRMFILE *FRMFILE::open(QWidget &main, PlayerState &player, Prompts &prompts)
{
    FRMFILE *dialog = showChildWindow<FRMFILE>(main, [&] {
        auto *created = new FRMFILE(main, player, prompts);
        created->Form_Load();
        return created;
    });
    if (!player.playlistIsEmpty())
        dialog->appendMainPlaylist();
    return dialog;
}

void FRMFILE::Form_Load()
{
    CMBPAT->setCurrentIndex(0);
}

void FRMFILE::buildBrowsers()
{
    // Created folder list first: the drive list covers its top edge.
    DirFILE = new DirListBox(this);
    DirFILE->setObjectName(QStringLiteral("DirFILE"));
    DirFILE->setGeometry(twips::rect(0, 240, 1932, 1656));

    DrvFILE = new DriveListBox(this);
    DrvFILE->setObjectName(QStringLiteral("DrvFILE"));
    DrvFILE->setGeometry(twips::rect(0, 0, 1932, 276));

    FilFILE = new FileListBox(this);
    FilFILE->setObjectName(QStringLiteral("FilFILE"));
    FilFILE->setGeometry(twips::rect(0, 1920, 1932, 1170));
    FilFILE->setPattern(kStartPattern);

    CMBPAT = new QComboBox(this);
    CMBPAT->setObjectName(QStringLiteral("CMBPAT"));
    CMBPAT->setGeometry(twips::rect(0, 3240, 3852, 276));
    CMBPAT->addItems({filenames::kMediaPattern.toString(), QStringLiteral("*.WAV"),
                      QStringLiteral("*.AVI"), QStringLiteral("*.MID")});
    // No entry is chosen until Form_Load chooses the first, so that choice
    // is a change like any other and lists the folder with it.
    CMBPAT->setCurrentIndex(-1);
}

void FRMFILE::buildPlaylist()
{
    // LSTFILE is created last, so it starts in front of LSTPATH.
    LSTPATH = new QListWidget(this);
    LSTPATH->setObjectName(QStringLiteral("LSTPATH"));
    showPathsReadably(LSTPATH);
    LSTFILE = new QListWidget(this);
    LSTFILE->setObjectName(QStringLiteral("LSTFILE"));
    for (QListWidget *list : {LSTPATH, LSTFILE}) {
        list->setGeometry(twips::rect(1920, 0, 1932, 2760));
        list->setUniformItemSizes(true);
    }
}

QPushButton *FRMFILE::addButton(const char *name, const QString &caption, QRect twipsRect)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(
        twips::rect(twipsRect.x(), twipsRect.y(), twipsRect.width(), twipsRect.height()));
    button->setAutoDefault(false);
    return button;
}

void FRMFILE::buildButtons()
{
    CMDCHANGE = addButton("CMDCHANGE", kFullPathCaption, QRect(2040, 2880, 1812, 252));
    CMDADD = addButton("CMDADD", QStringLiteral("追加 =>"), QRect(0, 3516, 972, 372));
    CMDPLUS = addButton("CMDPLUS", QStringLiteral("全追加=>"), QRect(972, 3516, 1092, 372));
    CMDDE = addButton("CMDDE", QStringLiteral("<= 削除"), QRect(2062, 3516, 972, 372));
    CMDDEL = addButton("CMDDEL", QStringLiteral("<=全削除"), QRect(3024, 3516, 852, 372));
    CMDOK = addButton("CMDOK", QStringLiteral("決定"), QRect(0, 3888, 972, 372));
    CMDCANCEL = addButton("CMDCANCEL", QStringLiteral("キャンセル"), QRect(972, 3888, 1092, 372));
    CMDCOUNT
        = addButton("CMDCOUNT", QStringLiteral("指定ファイル数"), QRect(2064, 3888, 1812, 372));
}

void FRMFILE::setTabOrders()
{
    QWidget *const order[] = {DirFILE,  FilFILE, DrvFILE,   CMBPAT, LSTPATH, LSTFILE, CMDCHANGE,
                              CMDCOUNT, CMDOK,   CMDCANCEL, CMDDEL, CMDPLUS, CMDDE,   CMDADD};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void FRMFILE::connectHandlers()
{
    connect(DrvFILE, &DriveListBox::driveChanged, this, &FRMFILE::DrvFILE_Change);
    connect(DirFILE, &DirListBox::pathChanged, this, &FRMFILE::DirFILE_Change);
    connect(DirFILE, &DirListBox::cannotOpen, this, &FRMFILE::folderCannotBeRead);
    // Every pick lists the folder, the pattern already shown included (files
    // may have come meanwhile). A pick of another pattern is listed by the
    // change of entry, which comes just before the pick's own signal.
    connect(CMBPAT, &QComboBox::currentIndexChanged, this, [this] {
        m_patternJustListed = true;
        QTimer::singleShot(0, this, [this] { m_patternJustListed = false; });
        CMBPAT_Click();
    });
    connect(CMBPAT, &QComboBox::activated, this, [this] {
        if (!std::exchange(m_patternJustListed, false))
            CMBPAT_Click();
    });
    connect(FilFILE, &QListWidget::itemDoubleClicked, this, &FRMFILE::FilFILE_DblClick);
    connect(LSTFILE, &QListWidget::itemDoubleClicked, this, &FRMFILE::LSTFILE_DblClick);
    // A click selects, and the selection is the click: the entry goes at once.
    connect(LSTPATH, &QListWidget::itemSelectionChanged, this, &FRMFILE::LSTPATH_Click);
    connect(CMDCHANGE, &QPushButton::clicked, this, &FRMFILE::CMDCHANGE_Click);
    connect(CMDADD, &QPushButton::clicked, this, &FRMFILE::CMDADD_Click);
    connect(CMDPLUS, &QPushButton::clicked, this, &FRMFILE::CMDPLUS_Click);
    connect(CMDDE, &QPushButton::clicked, this, &FRMFILE::CMDDE_Click);
    connect(CMDDEL, &QPushButton::clicked, this, &FRMFILE::CMDDEL_Click);
    connect(CMDOK, &QPushButton::clicked, this, &FRMFILE::CMDOK_Click);
    connect(CMDCANCEL, &QPushButton::clicked, this, &FRMFILE::CMDCANCEL_Click);
    connect(CMDCOUNT, &QPushButton::clicked, this, &FRMFILE::CMDCOUNT_Click);
}

// The drive list shows the drive of the folder, the folder list opens it and
// its change lists the folder's files.
void FRMFILE::startIn(const QString &folder)
{
    DrvFILE->setDrives(DriveListBox::systemDrives(), folder);
    DirFILE->setPath(folder);
}

// --- Browsing ---------------------------------------------------------------

void FRMFILE::DrvFILE_Change()
{
    const QString root = DrvFILE->drive();
    if (filenames::canList(root) && DirFILE->setPath(root))
        return;
    m_prompts.messageBox(QStringLiteral("デバイスの準備ができてませんよ。"), Prompts::Style::Ok,
                         QStringLiteral("ふぁいる指定"));
}

void FRMFILE::DirFILE_Change()
{
    FilFILE->setPath(DirFILE->path());
}

// As for a drive that is not ready: the folder and file lists stay where
// they were.
void FRMFILE::folderCannotBeRead()
{
    m_prompts.messageBox(QStringLiteral("フォルダが読めませんよ。"), Prompts::Style::Ok,
                         QStringLiteral("ふぁいる指定"));
}

void FRMFILE::CMBPAT_Click()
{
    FilFILE->setPattern(CMBPAT->currentText());
}

// --- Collecting -------------------------------------------------------------

void FRMFILE::appendFiles(const QStringList &names)
{
    QStringList paths, shown;
    paths.reserve(names.size());
    shown.reserve(names.size());
    for (const QString &name : names) {
        paths.append(filenames::joinPath(FilFILE->path(), name));
        shown.append(pathcodec::displayName(name));
    }
    LSTPATH->addItems(paths);
    LSTFILE->addItems(shown);
}

void FRMFILE::FilFILE_DblClick()
{
    if (FilFILE->currentItem())
        appendFiles({FilFILE->fileName(FilFILE->currentRow())});
}

// Adds the selected files in list order, whatever order they were chosen in.
void FRMFILE::CMDADD_Click()
{
    if (!FilFILE->currentItem())
        return;
    QStringList names;
    for (int i = 0; i < FilFILE->count(); ++i) {
        if (FilFILE->item(i)->isSelected())
            names.append(FilFILE->fileName(i));
    }
    appendFiles(names);
}

void FRMFILE::CMDPLUS_Click()
{
    if (FilFILE->count() > 0)
        appendFiles(FilFILE->fileNames());
}

void FRMFILE::appendMainPlaylist()
{
    // By the number of full paths, a name missing beside one read as empty.
    const PlayerState &playlist = m_player;
    QStringList names, paths;
    for (int i = 0; i < playlist.paths().size(); ++i) {
        names.append(playlist.name(i));
        paths.append(playlist.path(i));
    }
    LSTFILE->addItems(names);
    LSTPATH->addItems(paths);
}

// --- Removing ---------------------------------------------------------------

// Removes entry index from both lists. The full-path list never keeps a
// selection: a selection there is a removal.
// Qt hands the selection on to the next row; after a removal nothing is
// selected in either list, so a second press removes nothing.
void FRMFILE::removeEntry(int index)
{
    const QSignalBlocker quiet(LSTPATH);
    delete LSTPATH->takeItem(index);
    delete LSTFILE->takeItem(index);
    for (QListWidget *list : {LSTPATH, LSTFILE}) {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
}

void FRMFILE::LSTFILE_DblClick()
{
    const int index = selectedIndex(LSTFILE);
    if (!textAt(LSTFILE, index).isEmpty())
        removeEntry(index);
}

void FRMFILE::CMDDE_Click()
{
    LSTFILE_DblClick();
}

void FRMFILE::LSTPATH_Click()
{
    const int index = selectedIndex(LSTPATH);
    if (!textAt(LSTPATH, index).isEmpty())
        removeEntry(index);
}

void FRMFILE::CMDDEL_Click()
{
    LSTPATH->clear();
    LSTFILE->clear();
}

// --- The two views and the count ---------------------------------------------

void FRMFILE::CMDCHANGE_Click()
{
    if (CMDCHANGE->text() == kFullPathCaption) {
        LSTFILE->lower();
        CMDCHANGE->setText(kNameCaption);
    } else {
        LSTPATH->lower();
        CMDCHANGE->setText(kFullPathCaption);
    }
}

void FRMFILE::CMDCOUNT_Click()
{
    m_prompts.messageBox(QString::number(LSTFILE->count()) + QStringLiteral("個指定されています。"),
                         Prompts::Style::Ok, QStringLiteral("ファイル指定"));
}

// --- Leaving ------------------------------------------------------------------

// The dialog's playlist replaces the main window's, from the first number;
// the main window's deferred reload opens it.
void FRMFILE::CMDOK_Click()
{
    // The pair always has the same length; the names' count decides.
    const QStringList names = itemTexts(LSTFILE);
    m_player.takeNewPlaylist(itemTexts(LSTPATH).mid(0, names.size()), names);
    m_main.show();
    m_main.raise();
    m_main.activateWindow();
    close();
}

void FRMFILE::CMDCANCEL_Click()
{
    close();
}
