#pragma once

#include <QHash>
#include <QString>

class FRMZORVI;
class QAction;

// The main window's menu bar, built from one table. Every menu, submenu,
// entry and separator carries its design name as its object name, and every
// entry that is a command names the main window's handler that runs it.
namespace menutable {

enum Flag : unsigned {
    Hidden = 1,
    Checkable = 2,
    Checked = 4 | Checkable,
};

// The handler of an entry: one of the main window's, or one that takes the
// number of a playlist memory (1 to 3). None for menus, separators and
// entries that do nothing.
struct Handler
{
    // Not explicit, so that a table row names the handler alone.
    constexpr Handler() = default;
    constexpr Handler(void (FRMZORVI::*command)()) : m_command(command) {}
    constexpr Handler(void (FRMZORVI::*command)(int), int memory)
        : m_memoryCommand(command), m_memory(memory)
    {
    }

    constexpr explicit operator bool() const { return m_command || m_memoryCommand; }
    void run(FRMZORVI &window) const;

private:
    void (FRMZORVI::*m_command)() = nullptr;
    void (FRMZORVI::*m_memoryCommand)(int) = nullptr;
    int m_memory = 0;
};

struct Row
{
    int depth;  // 0 a menu of the bar, 1 an entry of it, 2 an entry of a submenu
    const char *name;  // empty caption: a separator
    const char *caption;
    const char *shortcut;  // QKeySequence text, or empty
    unsigned flags;
    Handler handler;  // what choosing the entry runs
};

// The rows in menu order; a row followed by deeper rows is a (sub)menu.
extern const Row kRows[];
extern const int kRowCount;

// Builds the window's menus into its menu bar, each entry wired to its
// handler, and returns every action by name (for a menu, its menu action).
QHash<QString, QAction *> build(FRMZORVI &window);

}  // namespace menutable
