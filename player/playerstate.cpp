/*
 * Holds the setters behind the player's state. Single values go through change(), which stores and
 * signals if the value differs; the playlist setters signal on each call and advance the change
 * counter first.
 */
#include "player/playerstate.h"

#include "base/pathcodec.h"

namespace {

// Sets `field` and tells the change, if there is one.
template <typename T, typename Signal>
void change(PlayerState *state, T &field, const T &value, Signal changed)
{
    if (field == value)
        return;
    // Stored before the signal, so that a directly connected slot reads the new value, and one
    // that sets the same value again ends at the test above.
    field = value;
    Q_EMIT(state->*changed)();
}

}  // namespace

void PlayerState::setPlaylist(const QStringList &paths, const QStringList &names)
{
    m_paths = paths;
    m_names = names;
    ++m_playlistChanges;
    Q_EMIT playlistChanged();
}

void PlayerState::appendEntries(const QStringList &paths, const QStringList &names)
{
    m_paths += paths;
    m_names += names;
    ++m_playlistChanges;
    Q_EMIT playlistChanged();
}

// Slots of playlistChanged that run directly still see the old current number; the flag is raised
// after both signals.
void PlayerState::takeNewPlaylist(const QStringList &paths, const QStringList &names)
{
    setPlaylist(paths, names);
    setCurrentNumber(QStringLiteral("0"));
    LOADFLAG = 1;
}

void PlayerState::setCurrentNumber(const QString &text)
{
    change(this, m_currentNumber, text, &PlayerState::currentNumberChanged);
}

void PlayerState::setFileCaption(const QString &caption)
{
    change(this, m_fileCaption, caption, &PlayerState::fileChanged);
}

void PlayerState::setFileName(const QString &name)
{
    change(this, m_fileName, name, &PlayerState::fileChanged);
}

QString PlayerState::shownName(int index) const
{
    return m_fullPaths ? pathcodec::displayPath(path(index)) : name(index);
}

// Wrapped because change() needs field and value of one type. A first length of 0 still differs
// from no length and is signalled.
void PlayerState::setLengthMs(qint32 ms)
{
    change(this, m_lengthMs, std::optional(ms), &PlayerState::lengthChanged);
}

void PlayerState::setPositionMs(qint32 ms)
{
    change(this, m_positionMs, ms, &PlayerState::positionChanged);
}

void PlayerState::setGroupName(const QString &name)
{
    change(this, m_groupName, name, &PlayerState::groupNameChanged);
}

void PlayerState::setKeypad(const keypad::States &states)
{
    change(this, m_keypad, states, &PlayerState::keypadChanged);
}

// Carries the present page buttons over, so that a page step changes the numbers alone.
void PlayerState::setKeypadNumbers(const keypad::NumberStates &numbers)
{
    setKeypad({numbers, m_keypad.pageUp, m_keypad.pageDown});
}
