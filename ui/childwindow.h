#pragma once

#include <QWidget>

// The dialogs and the help window are child windows of the main window that
// exist once at a time.

// Brings a window forward: out of the minimised state, raised and active.
inline void bringToFront(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// The open child window of the given type, or nullptr. A closed one is
// hidden at once but deleted only later, so only a visible one counts.
template <typename Window> Window *openChildWindow(const QWidget &owner)
{
    for (Window *window : owner.findChildren<Window *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (window->isVisible())
            return window;
    }
    return nullptr;
}

// Brings the owner's open child window of the given type to the front, or
// shows a new one that create() makes.
template <typename Window, typename Create>
Window *showChildWindow(const QWidget &owner, Create create)
{
    Window *window = openChildWindow<Window>(owner);
    if (!window)
        window = create();
    bringToFront(window);
    return window;
}
