#pragma once

#include <QStringList>
#include <QtGlobal>
#include <array>

class QAbstractButton;
class QAction;
class QLabel;
class QListWidget;
class MMControl;
class SettingsStore;

// The controls of the main window that the shared routines work on. The
// playlist lives in the two lists, the current number in LBLNUM's caption.
struct MainControls
{
    QListWidget *LSTPATH = nullptr;  // full paths: what the device opens
    QListWidget *LSTFILE = nullptr;  // display names, index-aligned with LSTPATH
    QLabel *LBLNUM = nullptr;
    QLabel *LBLFILE = nullptr;
    QLabel *LBLMFILE = nullptr;
    QLabel *LBLPLTIME = nullptr;
    QLabel *LBLGROUP = nullptr;
    QAction *MNUFULL = nullptr;
    MMControl *MCIZORVI = nullptr;
    std::array<QAbstractButton *, 10> CMDNUM {};
    QAbstractButton *CMDUP10 = nullptr;
    QAbstractButton *CMDD10 = nullptr;
};

// The shared routines that open, show and page through the playlist. They
// always act on the main window, whichever window calls them.
class Module1
{
public:
    Module1(const MainControls &frm, SettingsStore &store);

    // Stops and closes the device.
    void MCHANGE();
    // Opens the current entry with the device its extension selects and
    // shows its name and length.
    void MSTART();
    // Shows the length of the open medium in LBLPLTIME.
    void MPOSITION();
    // Shows the length of the current CD track in LBLPLTIME.
    void MTRACKLEN();
    // Sets the control's notify, wait and share flags.
    void MMIDIINI();
    // Opens and plays the current entry at start-up.
    void MAUTOSTART();
    // Enables the keypad for a newly opened playlist, on the current page.
    void MNUMCMD();
    // Enables the number buttons after a page step.
    void MNUMPAGE();
    // Replaces the playlist and the group label by memory n.
    void MLOADLIST(qint16 n);

    // The playlist rules applied to the main window's lists.
    int count() const;
    QString path(int index) const;  // empty text at or past the end
    QString name(int index) const;
    bool playlistIsEmpty() const;
    QString currentNumber() const;
    void setCurrentNumber(const QString &text);
    // Entry n's path as the user reads it when full paths are shown, else
    // its display name.
    QString shownName(int index) const;
    void clearPlaylist();
    void appendEntry(const QString &path, const QString &name);
    // Appends the paths to LSTPATH and the names to LSTFILE, as they are.
    void appendEntries(const QStringList &paths, const QStringList &names);

    quint8 LOADFLAG = 0;  // 1 while a newly filled playlist waits for TIMINIT
    qint16 TENS = 0;  // the keypad page, 0 to 9

private:
    const MainControls &m_frm;  // filled by the window once its controls exist
    SettingsStore &m_store;
};
