#pragma once

#include <QStringList>

#include <optional>

class SettingsStore;

// The three playlist memories of the settings store: at most 101 entries of
// full path and display name each, and a group name.
namespace memories {

constexpr int kMaxEntries = 101;  // keys "0" to "100"

// Reads a section from key "0" upward to its first key that is absent or
// holds empty text; keys after it are never read.
QStringList readSection(const SettingsStore &store, const QString &section);

// Writes memory n: empties the earlier entries (stopping at the first empty
// key), writes at most 101 paths and names, then the group name (also when
// it is empty). The memory is written whole or not at all: true when it is
// on disk, false when the store is left as it was.
bool save(SettingsStore &store, int n, const QStringList &paths, const QStringList &names,
          const QString &groupName);

// The group name as the menu entries show it: the stored name, or the
// memory's default name when none or empty text is stored.
QString menuCaption(const SettingsStore &store, int n);

// The memory (1 to 3) chosen to load at start-up; nothing if none is.
std::optional<int> startupMemory(const SettingsStore &store);

}  // namespace memories
