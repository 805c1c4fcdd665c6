/*
 * Takes a playlist entry from its number to a running device. The routines read the number, the
 * lists and the page from PlayerState, drive the control by command words and properties, and
 * write caption, name and length back to the state. A change of entry goes through playEntry():
 * number, MCHANGE(), MSTART(), then the play word. Device type and file name are set before OPEN,
 * and lengths are read after it.
 */
#include "player/module1.h"

#include "base/numbers.h"
#include "media/mcicontrol.h"
#include "player/keypad.h"
#include "player/playerstate.h"
#include "settings/layout.h"
#include "settings/memories.h"
#include "settings/settingsstore.h"

#include <algorithm>

namespace {

struct DeviceChoice
{
    const char16_t *extension;
    const char16_t *deviceType;
};

// Checked in this order against the last four characters of the full path.
constexpr DeviceChoice kFileDevices[] = {
    {u".MID", u"SEQUENCER"},
    {u".WAV", u"WAVEAUDIO"},
    {u".AVI", u"AVIVideo"},
};

}  // namespace

// Compares the last four characters, dot included, without regard to case: "a.mid" gives ".mid"
// and so SEQUENCER, while "a.midi" gives "midi" and matches nothing.
QString fileDeviceType(const QString &fullPath)
{
    const QStringView ending = QStringView(fullPath).right(4);
    for (const DeviceChoice &choice : kFileDevices) {
        if (ending.compare(QStringView(choice.extension), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(choice.deviceType);
    }
    return {};
}

bool hasMidiEntry(const QStringList &fullPaths)
{
    return std::any_of(fullPaths.begin(), fullPaths.end(),
                       [](const QString &path) { return fileDeviceType(path) == u"SEQUENCER"; });
}

Module1::Module1(PlayerState &state, MciControl &mci, SettingsStore &store)
    : m_state(state), m_mci(mci), m_store(store)
{
}

void Module1::MCHANGE()
{
    m_mci.setCommand(QStringLiteral("STOP"));
    m_mci.setCommand(QStringLiteral("CLOSE"));
}

// Closes the device itself, so it also works without MCHANGE() before it. An entry with another
// extension gets its name shown but opens nothing.
void Module1::MSTART()
{
    m_mci.setCommand(QStringLiteral("CLOSE"));
    const int n = numbers::selectedIndex(m_state.currentNumber());
    m_state.setFileName(m_state.shownName(n));
    m_state.setFileCaption(QStringLiteral("ファイル名"));

    const QString fullPath = m_state.path(n);
    if (const QString deviceType = fileDeviceType(fullPath); !deviceType.isEmpty()) {
        m_mci.setDeviceType(deviceType);
        m_mci.setFileName(fullPath);
        m_mci.setCommand(QStringLiteral("OPEN"));
        MPOSITION();
        return;
    }
    const QStringView ending = QStringView(fullPath).right(4);
    if (ending.compare(u".CDA", Qt::CaseInsensitive) == 0) {
        // A track file at the root of the drive: "D:\Track05.CDA".
        const QString trackDigits = fullPath.mid(8, 2);
        // In "D:\Track05.CDA" the characters 8 and 9 are "05". The panel shows them as they are,
        // in place of the name set above, and toInt() makes them track 5.
        m_mci.setDeviceType(QStringLiteral("CDAudio"));
        m_state.setFileCaption(QStringLiteral("トラック"));
        m_state.setFileName(trackDigits);
        m_mci.setCommand(QStringLiteral("OPEN"));
        // Characters that are no number name no track: track 0, which no disc has.
        m_mci.setTrack(trackDigits.toInt());
        // Passes no track number, so the track has to be set before this call.
        MTRACKLEN();
    }
}

void Module1::MPOSITION()
{
    m_mci.setTimeFormat(0);
    m_state.setLengthMs(m_mci.length());
}

void Module1::MTRACKLEN()
{
    m_mci.setTimeFormat(0);
    m_state.setLengthMs(m_mci.trackLength());
}

void Module1::MMIDIINI()
{
    m_mci.setNotify(true);
    m_mci.setWait(true);
    m_mci.setShareable(false);
}

void Module1::MAUTOSTART()
{
    MSTART();
    MPOSITION();
    MNUMCMD();
    m_mci.setCommand(QStringLiteral("PLAY"));
}

// With 25 entries on page 1, r is 15: all ten numbers and both page buttons are enabled. On page
// 2, r is 5: numbers 0 to 4 are enabled and the page buttons are not.
void Module1::MNUMCMD()
{
    m_state.setKeypad(keypad::commandStates(m_state.count() - m_state.TENS * 10));
}

void Module1::MNUMPAGE()
{
    m_state.setKeypadNumbers(keypad::pageNumberStates(m_state.count() - m_state.TENS * 10));
}

// Paths and names go in with one call, so that listeners get one playlistChanged for the pair. The
// current number and the keypad stay as they were.
void Module1::MLOADLIST(qint16 n)
{
    SettingsStore::Batch batch(m_store);
    m_state.setPlaylist(memories::readSection(m_store, layout::pathSection(n)),
                        memories::readSection(m_store, layout::fileSection(n)));
    m_state.setGroupName(m_store.read(layout::kRegMusic, layout::dataSection(n), layout::kName));
}

// The number has to be set first, because MSTART() reads it back from the state to find the entry.
void Module1::playEntry(const QString &number, const QString &playWord)
{
    m_state.setCurrentNumber(number);
    MCHANGE();
    MSTART();
    m_mci.setCommand(playWord);
}
