// The window's load and close steps, its sizes, the list display, the
// device commands, the playlist memories and the small menu commands.
#include "ui/main/frmzorvi.h"

#include "base/numbers.h"
#include "media/mcicontrol.h"
#include "player/playlistfile.h"
#include "settings/layout.h"
#include "settings/memories.h"
#include "settings/settingsstore.h"
#include "ui/classic/twips.h"
#include "ui/filedialog/frmfile.h"
#include "ui/main/frminfo.h"
#include "ui/main/frmjamp.h"
#include "ui/main/helpwindow.h"
#include "ui/mmcontrol/mmcontrol.h"
#include "ui/prompts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QListWidget>
#include <QTimer>

namespace {

struct WindowSize
{
    QAction *FRMZORVI::*entry;
    const char *word;  // stored under "SIZE"
    int width, height;  // outer size in twips
};

constexpr WindowSize kSizes[] = {
    {&FRMZORVI::MNUSMALL, "SMALL", 3264, 1296},
    {&FRMZORVI::MNUNOMAL, "NOMAL", 3264, 3500},
    {&FRMZORVI::MNUBIG, "BIG", 5412, 3500},
};
constexpr int kSmall = 0, kNormal = 1, kBig = 2;

// The size a stored word names, compared exactly; any other word is the largest.
int sizeNamed(const QString &word)
{
    for (int n = 0; n < int(std::size(kSizes)); ++n) {
        if (word == QLatin1String(kSizes[n].word))
            return n;
    }
    return kBig;
}

// The display name of a path given on the command line.
const QString kCommandLineName = QStringLiteral("ファイル指定起動");

}  // namespace

void FRMZORVI::Form_Load(const QString &commandLine)
{
    state.TENS = 0;
    applyStoredSize();
    LSTFILE->raise();
    const QString anime
        = m_store.read(layout::kRegZorvi, layout::kSet, layout::kAnime, layout::kDefaultAnime);
    ANIME = numbers::wholeTextToInt16(anime).value_or(1);
    for (int n = 1; n <= 3; ++n)
        setMemoryCaptions(n, memories::menuCaption(m_store, n));

    // The state pictures imitate one of the control's five buttons.
    const QSize pictureSize(twips::toPixels(MCIZORVI->widthTwips() / 5),
                            twips::toPixels(MCIZORVI->heightTwips()));
    for (PictureBox *picture : {IMGPLNO, IMGPLRE, IMGPLING})
        picture->resize(pictureSize);

    if (playlistfile::isListName(commandLine)) {
        // Its entries come when read, and the first of them plays then.
        startFromList(commandLine);
        return;
    }
    if (!commandLine.isEmpty()) {
        // Taken whole: no trimming, no quotes removed, no splitting at spaces.
        state.appendEntry(commandLine, kCommandLineName);
    } else {
        const std::optional<int> memory = memories::startupMemory(m_store);
        if (!memory) {
            setStartupChecks(0);
            return;
        }
        setStartupChecks(*memory);
        module1.MLOADLIST(qint16(*memory));
    }
    module1.MAUTOSTART();
}

void FRMZORVI::takeCommandLine(const QString &commandLine)
{
    if (playlistfile::isListName(commandLine))
        startFromList(commandLine);
    else
        startPlaylist({commandLine}, {kCommandLineName});
}

// A playlist read in the background is still wanted when no other has been
// asked for since and nothing else has changed the playlist meanwhile (a
// memory loaded, the file dialog's "決定", a file handed over).
std::function<bool()> FRMZORVI::askForPlaylist()
{
    const quint64 asked = ++m_playlistsAsked;
    const quint64 changes = state.playlistChanges();
    return [this, asked, changes] {
        return asked == m_playlistsAsked && changes == state.playlistChanges();
    };
}

// A list given as the command line is read off this thread (it may lie on
// a share that does not answer); one that cannot be read is the one entry
// any other command line makes.
void FRMZORVI::startFromList(const QString &commandLine)
{
    auto start = [this, wanted = askForPlaylist(),
                  commandLine](const std::optional<playlistfile::Entries> &list) {
        if (!wanted())
            return;
        if (list)
            startPlaylist(list->paths, list->names);
        else
            startPlaylist({commandLine}, {kCommandLineName});
    };
    playlistfile::readLater(commandLine).then(this, start);
}

// The playlist of a start with a command line, its first entry opened and played.
void FRMZORVI::startPlaylist(const QStringList &paths, const QStringList &names)
{
    // Nothing of the old playlist moves on or reloads over the new one.
    state.DONEMODE = false;
    state.LOADFLAG = 0;
    module1.MCHANGE();
    state.setPlaylist(paths, names);
    state.setGroupName(QString());
    state.setCurrentNumber(QStringLiteral("0"));
    module1.MAUTOSTART();
}

// Stops and closes the device; the dialogs close with the window, so none
// of them can act on a main window that has gone.
void FRMZORVI::closeEvent(QCloseEvent *event)
{
    send("STOP");
    send("CLOSE");
    for (QWidget *dialog : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (dialog->isWindow())
            dialog->close();
    }
    event->accept();
}

void FRMZORVI::MNUEND_Click()
{
    // Ends at once: no window's close step runs, the device gets no command.
    QCoreApplication::exit(0);
}

void FRMZORVI::applyStoredSize()
{
    const QString word
        = m_store.read(layout::kRegZorvi, layout::kSet, layout::kSize, layout::kDefaultSize);
    showSize(sizeNamed(word));
}

// Sets the check marks and the outer size of size n of the table.
void FRMZORVI::showSize(int n)
{
    for (const WindowSize &size : kSizes)
        (this->*size.entry)->setChecked(&size == &kSizes[n]);
    setOuterSize(kSizes[n].width, kSizes[n].height);
}

void FRMZORVI::chooseSize(int n)
{
    showSize(n);
    m_store.write(layout::kRegZorvi, layout::kSet, layout::kSize, QLatin1String(kSizes[n].word));
}

void FRMZORVI::setOuterSize(int widthTwips, int heightTwips)
{
    m_outerSize->set(widthTwips, heightTwips);
}

void FRMZORVI::MNUSMALL_Click()
{
    chooseSize(kSmall);
}

void FRMZORVI::MNUNOMAL_Click()
{
    chooseSize(kNormal);
}

void FRMZORVI::MNUBIG_Click()
{
    chooseSize(kBig);
}

void FRMZORVI::MNUFILELI_Click()
{
    showFullPaths(false);
}

void FRMZORVI::MNUFULL_Click()
{
    showFullPaths(true);
}

// Names or full paths, in the file panel and in the list in front.
void FRMZORVI::showFullPaths(bool on)
{
    MNUFULL->setChecked(on);
    MNUFILELI->setChecked(!on);
    state.setFullPaths(on);
    state.setFileName(state.shownName(numbers::selectedIndex(state.currentNumber())));
    if (on)
        LSTFILE->lower();
    else
        LSTFILE->raise();
}

namespace {
const char *const kFileModeEntries[] = {"MNUPLAYING", "MNUFILEL", "MNUSTOP", "MNUSAVE", "MNULOAD"};
}

void FRMZORVI::MNUCD_Click()
{
    MNUCD->setChecked(true);
    MNUNOM->setChecked(false);
    m_mci->setDeviceType(QStringLiteral("CDAudio"));
    send("OPEN");
    state.setFileName(QStringLiteral("音楽CD"));
    LBLMNUM->setText(QStringLiteral("トラック"));
    for (const char *name : kFileModeEntries)
        action(QString::fromLatin1(name))->setVisible(false);
    setOuterSize(3264, 3552);
    module1.MSTART();
}

void FRMZORVI::MNUNOM_Click()
{
    MNUNOM->setChecked(true);
    MNUCD->setChecked(false);
    send("CLOSE");
    LBLMNUM->setText(QStringLiteral("ファイルナンバー"));
    for (const char *name : kFileModeEntries)
        action(QString::fromLatin1(name))->setVisible(true);
}

void FRMZORVI::setMemoryCaptions(int n, const QString &caption)
{
    // A typed "&" is shown, not taken as an access key.
    QString shown = caption;
    shown.replace(u'&', QStringLiteral("&&"));
    LIKEIT[n - 1]->setText(shown);
    MNUUP[n - 1]->setText(shown);
}

// Qt reads "[*]" in a window title as the place of the modified marker and
// drops it; doubled, it is shown as written.
void FRMZORVI::setCaptionAsWritten(const QString &caption)
{
    QString title = caption;
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title);
}

void FRMZORVI::MNUSAVE_Click(int n)
{
    if (m_prompts.messageBox(QStringLiteral("ファイルを保存します。"), Prompts::Style::YesNo,
                             QStringLiteral("ファイル"))
        == Prompts::No)
        return;
    const QString groupName = m_prompts.inputBox(QStringLiteral("グループ名を入れてください。"));
    QStringList paths, names;
    for (int k = 0; k < memories::kMaxEntries; ++k) {
        paths << state.path(k);
        names << state.name(k);
    }
    if (!memories::save(m_store, n, paths, names, groupName)) {
        // The memory stays as it is stored, and so do its menu captions.
        m_prompts.messageBox(MNUSAVE[n - 1]->text() + QStringLiteral("を保存できませんでした。"),
                             Prompts::Style::Ok, QStringLiteral("ZORVIPlayer"));
        return;
    }
    setMemoryCaptions(n, groupName.isEmpty() ? layout::defaultMemoryName(n) : groupName);
}

void FRMZORVI::LIKEIT_Click(int n)
{
    module1.MLOADLIST(qint16(n));
    state.LOADFLAG = 1;
}

void FRMZORVI::setStartupChecks(int chosen)
{
    MNUSTNO->setChecked(chosen == 0);
    for (int n = 1; n <= 3; ++n)
        MNUUP[n - 1]->setChecked(n == chosen);
}

void FRMZORVI::MNUUP_Click(int n)
{
    m_store.write(layout::kRegZorviStart, layout::kStart, layout::kNum, QString::number(n));
    setStartupChecks(n);
}

void FRMZORVI::MNUSTNO_Click()
{
    m_store.write(layout::kRegZorviStart, layout::kStart, layout::kNum, layout::kNoStartupMemory);
    setStartupChecks(0);
}

void FRMZORVI::GETNUM_Click()
{
    const int count = state.count();
    const QString text = count != 0
        ? QString::number(count) + QStringLiteral("曲選択されています。")
        : QStringLiteral("曲は選択されていません。");
    m_prompts.messageBox(text, Prompts::Style::Ok, QStringLiteral("システム"));
}

void FRMZORVI::MNUHELP_Click()
{
    HelpWindow::showContents(*this);
}

void FRMZORVI::MNUUSER_Click()
{
    FRMINFO::open(*this);
}

void FRMZORVI::CMDCAST_Click()
{
    FRMJAMP::open(*this);
}

void FRMZORVI::MNUFILEL_Click()
{
    FRMFILE::open(*this, state, m_prompts);
}
