#pragma once

#include <QWidget>

class DirListBox;
class DriveListBox;
class FileListBox;
class PlayerState;
class Prompts;
class QComboBox;
class QListWidget;
class QPushButton;

// The file selection dialog ("再生ファイルの設定"): the user browses drives,
// folders and the media files of one folder and collects files into a
// playlist of the dialog's own, which "決定" hands to the main window.
//
// The dialog is a child window of the main window and does not block it:
// playback, timers and menus go on while it is open. It reads the main
// window's playlist only when opened and writes it only on "決定". Closing
// it in any way destroys it, and with it the edits.
class FRMFILE : public QWidget
{
    Q_OBJECT
public:
    // Shows the main window's dialog, creating it if there is none, and
    // appends the main window's playlist to the dialog's.
    static FRMFILE *open(QWidget &main, PlayerState &player, Prompts &prompts);

    // Selects the first pattern, which lists the folder with it.
    void Form_Load();

    DriveListBox *DrvFILE;
    DirListBox *DirFILE;
    FileListBox *FilFILE;  // extended selection
    QComboBox *CMBPAT;
    // The dialog's playlist: full paths and display names, index-aligned.
    // Both lie on the same rectangle; LSTFILE is in front at creation.
    QListWidget *LSTFILE, *LSTPATH;
    QPushButton *CMDCHANGE, *CMDADD, *CMDPLUS, *CMDDE, *CMDDEL;
    QPushButton *CMDOK, *CMDCANCEL, *CMDCOUNT;

    void DrvFILE_Change();
    void DirFILE_Change();
    // A folder chosen in the folder list cannot be read.
    void folderCannotBeRead();
    void CMBPAT_Click();
    void FilFILE_DblClick();
    void CMDADD_Click();
    void CMDPLUS_Click();
    void LSTFILE_DblClick();
    void CMDDE_Click();
    void LSTPATH_Click();
    void CMDDEL_Click();
    void CMDCHANGE_Click();
    void CMDCOUNT_Click();
    void CMDOK_Click();
    void CMDCANCEL_Click();

private:
    FRMFILE(QWidget &main, PlayerState &player, Prompts &prompts);

    void buildBrowsers();
    void buildPlaylist();
    void buildButtons();
    QPushButton *addButton(const char *name, const QString &caption, QRect twipsRect);
    void setTabOrders();
    void connectHandlers();
    void startIn(const QString &folder);

    void appendMainPlaylist();
    void appendFiles(const QStringList &names);
    void removeEntry(int index);

    QWidget &m_main;
    PlayerState &m_player;
    Prompts &m_prompts;
    bool m_patternJustListed = false;  // a change of pattern listed the folder in this pick
};
