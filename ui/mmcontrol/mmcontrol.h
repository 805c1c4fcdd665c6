#pragma once

#include <QWidget>
#include <array>

class MciControl;
class QToolButton;

// The media control's row of transport buttons (previous, play, pause,
// stop, next), as the main window places it. Play, pause and stop send
// their commands to the control; previous and next are the player's own,
// which it adds through the click events.
class MMControl : public QWidget
{
    Q_OBJECT
public:
    explicit MMControl(MciControl &control, QWidget *parent = nullptr);

    MciControl &control() const { return m_control; }

    // The control's own buttons, for callers outside the window (the desktop's
    // media keys): a press runs exactly what a click on the button runs.
    enum class Button { Prev, Play, Pause, Stop, Next };
    void press(Button button);
    // The button can be clicked: it and the control are enabled.
    bool canPress(Button button) const;

    // The control's size in twips.
    int widthTwips() const;
    int heightTwips() const;

Q_SIGNALS:
    // Raised before the control's own action for the button; a handler that
    // sets Cancel keeps that action from running.
    void PrevClick(bool &Cancel);
    void NextClick(bool &Cancel);
    void StopClick(bool &Cancel);

private:
    void pressPrev();
    void pressPlay();
    void pressPause();
    void pressStop();
    void pressNext();

    QToolButton *buttonAt(Button which) const;

    MciControl &m_control;
    std::array<QToolButton *, 5> m_buttons {};
};
