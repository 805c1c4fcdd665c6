#pragma once

#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QTimer;

// The splash window: the first window of the program. It shows the splash
// frames 103, 102, 101, 102, 103 and at its 25th 50 ms tick closes itself and
// hands over to the main window. Closed earlier, it ends the program without
// the main window ever loading.
class FRMSTART : public QWidget
{
    Q_OBJECT
public:
    // handOver runs at the 25th tick, once the splash has closed.
    explicit FRMSTART(std::function<void()> handOver);

    void TIMCLOSE_Timer();

    QLabel *LBLVer;
    QLabel *IMGS3, *IMGS2, *IMGS1;
    QTimer *TIMCLOSE;
    qint16 COUNTER = 0;

private:
    void Form_Load();

    std::function<void()> m_handOver;
};
