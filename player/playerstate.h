#pragma once

#include "player/keypad.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The player's state: the playlist, the current number, the entry shown and
// its length and position, the group, the keypad, and the form variables of
// the advance. Module1's routines, the poller, the dialogs and the desktop
// read and change it; the main window shows it, each signal telling which
// part changed.
class PlayerState : public QObject
{
    Q_OBJECT
public:
    explicit PlayerState(QObject *parent = nullptr) : QObject(parent) {}

    // The playlist: the full paths the device opens and the display names,
    // index-aligned. They are kept as two lists, as the stored memories keep
    // them, so that two lists of different lengths stay as they were read.
    int count() const { return int(m_names.size()); }  // the number of display names
    QString path(int index) const { return m_paths.value(index); }  // empty past the end
    QString name(int index) const { return m_names.value(index); }
    const QStringList &paths() const { return m_paths; }
    const QStringList &names() const { return m_names; }
    bool playlistIsEmpty() const { return path(0).isEmpty(); }
    void setPlaylist(const QStringList &paths, const QStringList &names);
    void clearPlaylist() { setPlaylist({}, {}); }
    void appendEntries(const QStringList &paths, const QStringList &names);
    void appendEntry(const QString &path, const QString &name) { appendEntries({path}, {name}); }
    // A new playlist chosen as a whole (the file dialog's, files dropped):
    // from the first number, opened by the deferred reload.
    void takeNewPlaylist(const QStringList &paths, const QStringList &names);
    // Counts every change of the playlist: a playlist read in the
    // background is taken only if nothing has changed it meanwhile.
    quint64 playlistChanges() const { return m_playlistChanges; }

    // The current number as the user gave it: "6.5", "05" and any text
    // typed in the jump dialog stay as they are; the rules of base/numbers
    // read the entry from it.
    QString currentNumber() const { return m_currentNumber; }
    void setCurrentNumber(const QString &text);

    // What the file panel shows of the open entry: its caption ("ファイル名",
    // or "トラック" for a CD) and its name (a track's number for a CD).
    QString fileCaption() const { return m_fileCaption; }
    QString fileName() const { return m_fileName; }
    void setFileCaption(const QString &caption);
    void setFileName(const QString &name);

    // Whether names are shown as full paths (MNUFULL).
    bool fullPaths() const { return m_fullPaths; }
    void setFullPaths(bool on) { m_fullPaths = on; }
    // Entry n as the user reads it: its path when full paths are shown,
    // else its display name.
    QString shownName(int index) const;

    // The open medium's length in milliseconds; nothing before the first
    // entry was measured.
    std::optional<qint32> lengthMs() const { return m_lengthMs; }
    void setLengthMs(qint32 ms);
    // How far the entry has played, in milliseconds, as the poller last saw.
    qint32 positionMs() const { return m_positionMs; }
    void setPositionMs(qint32 ms);

    // The name of the memory the playlist came from.
    QString groupName() const { return m_groupName; }
    void setGroupName(const QString &name);

    // Which keypad buttons can be pressed.
    const keypad::States &keypad() const { return m_keypad; }
    void setKeypad(const keypad::States &states);
    void setKeypadNumbers(const keypad::NumberStates &numbers);

    bool DONEMODE = false;  // the advance after a finished entry is armed
    qint16 NOWNUM = 0;  // the current number when play was last seen
    quint8 LOADFLAG = 0;  // 1 while a newly filled playlist waits for TIMINIT
    qint16 TENS = 0;  // the keypad page, 0 to 9

Q_SIGNALS:
    void playlistChanged();
    void currentNumberChanged();
    void fileChanged();  // the caption or the name of the file panel
    void lengthChanged();
    void positionChanged();
    void groupNameChanged();
    void keypadChanged();

private:
    QStringList m_paths;
    QStringList m_names;
    quint64 m_playlistChanges = 0;
    QString m_currentNumber = QStringLiteral("0");
    QString m_fileCaption = QStringLiteral("ファイル名");
    QString m_fileName;
    bool m_fullPaths = false;
    std::optional<qint32> m_lengthMs;
    qint32 m_positionMs = 0;
    QString m_groupName;
    keypad::States m_keypad {{}, false, true};  // as the window is drawn: only "-10" enabled
};
