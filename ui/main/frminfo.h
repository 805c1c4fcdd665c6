#pragma once

#include <QDialog>

class FRMZORVI;
class QFrame;
class QLabel;
class QPushButton;

// The About box ("バージョン情報"): the program's icon, name and version and
// our notice. It is a child window of the main window, so it closes with it,
// and it is discarded whenever it closes.
class FRMINFO : public QDialog
{
    Q_OBJECT
public:
    // Brings the open About box to the front, or creates and shows a new
    // one. It never blocks the main window.
    static FRMINFO *open(FRMZORVI &main);

    void CMDOK_Click();

    QPushButton *CMDOK;
    QLabel *Label2, *Label1, *LBLCINFO, *IMGICO;
    QFrame *Shape1;

private:
    explicit FRMINFO(FRMZORVI &main);
};
