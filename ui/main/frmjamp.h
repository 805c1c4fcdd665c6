#pragma once

#include <QDialog>
#include <QStringView>

class FRMZORVI;
class QLabel;
class QLineEdit;
class QPushButton;

// Posts key strokes to whichever widget has the focus when each one is
// delivered: "{TAB}", "{ENTER}" and "{BS}", in the order given. Each stroke
// is looked up anew, so a "{TAB}" that moves the focus sends the strokes
// after it to the next control. Unknown words are left out.
void sendKeys(QStringView keys);

// The jump dialog ("スキップ") of the main window's "指定" button: a number
// typed into TXTJAMP becomes the current number and is played. It is a
// child window of the main window, so it closes with it, and it is discarded
// whenever it closes, so it always opens empty.
class FRMJAMP : public QDialog
{
    Q_OBJECT
public:
    // Brings the open jump dialog to the front, its text as it was, or
    // creates and shows a new one. It never blocks the main window.
    static FRMJAMP *open(FRMZORVI &main);

    // The key filter: called with the character code of every key typed
    // into TXTJAMP (13 Enter, 8 Backspace). Setting KeyAscii to 0 discards
    // the key.
    void TXTJAMP_KeyPress(int &KeyAscii);
    // "ジャンプ": makes the typed number current and plays it, or closes
    // without a jump when it lies past the last entry.
    void CMDJAMP_Click();

    QPushButton *CMDJAMP;
    QLineEdit *TXTJAMP;
    QLabel *LBLCNUM;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FRMJAMP(FRMZORVI &main);

    FRMZORVI &m_main;
};
