#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class MciControl;
class PlayerState;
class SettingsStore;

// The media control's device type for an entry, chosen by its extension
// ("SEQUENCER", "WAVEAUDIO", "AVIVideo"); empty for a CD track and for a
// file the player does not open.
QString fileDeviceType(const QString &fullPath);
bool hasMidiEntry(const QStringList &fullPaths);

// The shared routines that open, show and page through the playlist. They
// act on the player's state and its media control, whichever window calls
// them.
class Module1
{
public:
    Module1(PlayerState &state, MciControl &mci, SettingsStore &store);

    // Stops and closes the device.
    void MCHANGE();
    // Opens the current entry with the device its extension selects and
    // shows its name and length.
    void MSTART();
    // Shows the length of the open medium.
    void MPOSITION();
    // Shows the length of the current CD track.
    void MTRACKLEN();
    // Sets the control's notify, wait and share flags.
    void MMIDIINI();
    // Opens and plays the current entry at start-up.
    void MAUTOSTART();
    // Enables the keypad for a newly opened playlist, on the current page.
    void MNUMCMD();
    // Enables the number buttons after a page step.
    void MNUMPAGE();
    // Replaces the playlist and the group name by memory n.
    void MLOADLIST(qint16 n);

    // The tail that every change of entry shares: `number` becomes the
    // current number, the old entry is closed, the new one opened and
    // started with `playWord` ("PLAY"; the CD poller says "Play").
    void playEntry(const QString &number, const QString &playWord = QStringLiteral("PLAY"));

private:
    PlayerState &m_state;
    MciControl &m_mci;
    SettingsStore &m_store;
};
