#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// Keeps a top-level window at an outer size given in twips. The outer size
// includes the frame and title bar that the window manager draws, which are
// known only once the window is managed (and may change), so the client size
// is fitted again whenever the window is shown or moved. In a Wayland
// session, also as an X client, the frame is not the window manager's to
// report and a usual one is assumed.
class OuterSize : public QObject
{
    Q_OBJECT
public:
    explicit OuterSize(QWidget *window);

    void set(int widthTwips, int heightTwips);
    QSize twipsSize() const { return m_twips; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSize frameSize() const;
    void fit();

    QWidget *m_window;
    QSize m_twips;
};
