#pragma once

#include "player/module1.h"
#include "player/playerstate.h"
#include "player/poller.h"
#include "ui/main/controls.h"
#include "ui/outersize.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class MciControl;
class MMControl;
class Prompts;
class SettingsStore;
namespace mci {
class MciDevice;
}

// The player's main window. It shows the player's state (PlayerState) in
// its controls, the playlist in LSTPATH and LSTFILE, the current number in
// LBLNUM's caption, and sends the user's commands to Module1's routines and
// the media control, which change that state.
class FRMZORVI : public QMainWindow
{
    Q_OBJECT
    std::unique_ptr<MciControl> m_mci;  // made first: module1 drives it

public:
    FRMZORVI(std::unique_ptr<mci::MciDevice> device, SettingsStore &store, Prompts &prompts,
             QWidget *parent = nullptr);
    ~FRMZORVI() override;

    // The load step: restores the stored settings, names the memory entries
    // and takes the command-line text (or the start-up memory) as playlist.
    void Form_Load(const QString &commandLine);
    // A file handed over by a later start of the program: it becomes the
    // playlist of a start with this command line, opened and played.
    void takeCommandLine(const QString &commandLine);

    QAction *action(const QString &name) const { return m_actions.value(name); }
    SettingsStore &store() const { return m_store; }
    Prompts &prompts() const { return m_prompts; }
    MciControl &mci() const { return *m_mci; }

    // The player.
    PlayerState state;
    Module1 module1;

    // Panels.
    SSPanel *SPNFILE, *SPNMAIN, *SPNCONTROL, *SPNLIST, *SPNSWI, *SPNBAR;
    // File panel.
    QLabel *LBLFILE, *LBLMFILE, *LBLPLTIME, *Label2, *LBLTIME, *LBLMTIM;
    // Display panel.
    QLabel *LBLNUM, *LBLPRESSBAR, *LBLBAR, *LBLMGP, *LBLMODE, *LBLPOS, *LBLMNUM;
    std::array<QLabel *, 5> LBLANIMU;
    DottedLine *LINANIME;
    QFrame *SPEBACK;
    // Transport panel.
    MMControl *MCIZORVI;
    PictureBox *IMGPLNO, *IMGPLING, *IMGPLRE;
    // Playlist panel.
    QLabel *LBLGROUP, *LBLMGRU, *LBLMLIST;
    QListWidget *LSTPATH;  // full paths
    QListWidget *LSTFILE;  // display names
    // Keypad panel.
    std::array<QAbstractButton *, 10> CMDNUM;
    QAbstractButton *CMDUP10, *CMDD10;
    QPushButton *cmdcast;
    // Developer buttons, below the visible client area.
    std::array<QPushButton *, 5> CommandButtons;
    // Timers.
    QTimer *TIMINIT, *TIMMODE, *TIMANI;
    // Menu entries the program reads or changes.
    QAction *MNUFULL, *MNUFILELI, *MNUSMALL, *MNUNOMAL, *MNUBIG, *MNUNOM, *MNUCD;
    QAction *MNUZORVI, *MNUPLAY, *MNUANINO, *MNUSTNO, *MNUPLAYING, *MNUSTOP;
    std::array<QAction *, 3> LIKEIT, MNUUP, MNUSAVE;

    // Form variables.
    qint16 ANIME = 1;  // animation mode: 0 none, 1 blinking letters, 2 moving play button
    qint16 FLASH1 = 0;  // the letter the walk has reached
    qint16 FLASH2 = 0;  // the step of the blink phase
    qint16 ASK = 0;  // the answer of the last play question: 6 Yes, 7 No

    // Timers.
    void TIMMODE_Timer();
    void TIMINIT_Timer();
    void TIMANI_Timer();
    // The media control.
    void MCIZORVI_Done(int NotifyCode);
    void MCIZORVI_PrevClick(bool &Cancel);
    void MCIZORVI_NextClick(bool &Cancel);
    void MCIZORVI_StopClick(bool &Cancel);
    void IMGPLRE_Click();
    // The keypad.
    void CMDNUM_Click(int k);
    void CMDUP10_Click();
    void CMDD10_Click();
    // Playlist picks.
    void LSTFILE_DblClick();
    void LSTPATH_DblClick();
    // Menu commands.
    void MNUPLAYING_Click();
    void MNUSTOP_Click();
    void MNUSMALL_Click();
    void MNUNOMAL_Click();
    void MNUBIG_Click();
    void MNUFILELI_Click();
    void MNUFULL_Click();
    void MNUNOM_Click();
    void MNUCD_Click();
    void MNUSAVE_Click(int n);
    void LIKEIT_Click(int n);
    void MNUUP_Click(int n);
    void MNUSTNO_Click();
    void MNUZORVI_Click();
    void MNUANINO_Click();
    void MNUPLAY_Click();
    void GETNUM_Click();
    void MNUEND_Click();
    void MNUHELP_Click();
    void MNUUSER_Click();
    void CMDCAST_Click();
    void MNUFILEL_Click();

    // The bar's width in twips as last set, fractions included.
    double barWidthTwips() const { return SPNBAR->widthTwips(); }
    // The number of the icon the window shows now; 0 for the program icon.
    int windowIconNumber() const { return m_iconNumber; }

protected:
    void closeEvent(QCloseEvent *event) override;
    // Files, lists and folders dropped here become the playlist, as the
    // file dialog's "決定" makes its own the playlist.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildFilePanel();
    void buildDisplayPanel();
    void buildTransportPanel();
    void buildPlaylistPanel();
    void buildKeypadPanel();
    void buildDeveloperButtons();
    void buildTimers();
    void buildMenus();
    void connectHandlers();
    void showState();

    void turnKeypadPage(int step, bool keypad::States::*forward, bool keypad::States::*back);
    void applyStoredSize();
    void showSize(int n);
    void chooseSize(int n);
    void showFullPaths(bool on);
    void setOuterSize(int widthTwips, int heightTwips);
    void showMode(const poller::ModeView &view);
    void armAdvance();
    void showPlayingProgress();
    void setBar(std::optional<double> width);
    void setWindowIconNumber(int number);
    void bringToFront(poller::StatePicture picture);
    void setStartupChecks(int chosen);
    void chooseAnimation(qint16 anime);
    void setLetterVisible(int index, bool visible);
    void setAllLetters(bool visible);
    void setMemoryCaptions(int n, const QString &caption);
    void setCaptionAsWritten(const QString &caption);
    void pickFromList(QListWidget *list);
    std::function<bool()> askForPlaylist();
    void startFromList(const QString &commandLine);
    void takeDropped(const QStringList &paths);
    void startPlaylist(const QStringList &paths, const QStringList &names);
    void send(const char *command);

    SettingsStore &m_store;
    Prompts &m_prompts;
    QHash<QString, QAction *> m_actions;
    OuterSize *m_outerSize;
    int m_iconNumber = 0;
    quint64 m_polledPlay = 0;  // MMControl::playSerial() of the play whose end was last armed
    poller::MinuteClock m_clock;  // the text of LBLTIME
    // Counts the playlists asked to be read in the background (lists,
    // drops): only the last one asked for is taken.
    quint64 m_playlistsAsked = 0;
};
