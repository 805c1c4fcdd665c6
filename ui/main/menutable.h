#pragma once

#include <QHash>
#include <QString>

class QAction;
class QMenuBar;

// The main window's menu bar, built from one table. Every menu, submenu,
// entry and separator carries its design name as its object name.
namespace menutable {

enum Flag : unsigned {
    Hidden = 1,
    Checkable = 2,
    Checked = 4 | Checkable,
};

struct Row
{
    int depth;             // 0 a menu of the bar, 1 an entry of it, 2 an entry of a submenu
    const char *name;      // empty caption: a separator
    const char *caption;
    const char *shortcut;  // QKeySequence text, or empty
    unsigned flags;
};

// The rows in menu order; a row followed by deeper rows is a (sub)menu.
extern const Row kRows[];
extern const int kRowCount;

// Builds the menus into the bar and returns every action by name (for a
// menu, its menu action).
QHash<QString, QAction *> build(QMenuBar *bar);

} // namespace menutable
