// Moving through the playlist: the keypad, the list picks, the media
// control's buttons, the advance after a finished entry and the deferred
// reload of a new playlist.
#include "ui/main/frmzorvi.h"

#include "engine/numbers.h"
#include "media/mmcontrol.h"
#include "ui/main/prompts.h"

#include <QAbstractButton>
#include <QListWidget>

void FRMZORVI::send(const char *command)
{
    MCIZORVI->setCommand(QString::fromLatin1(command));
}

// The change to the current number that every pick shares.
void FRMZORVI::playCurrent()
{
    module1.MCHANGE();
    module1.MSTART();
    send("PLAY");
}

void FRMZORVI::MCIZORVI_Done(int NotifyCode)
{
    const bool ended = NotifyCode == mci::NotifySuccessful;
    if (ended && !DONEMODE && MCIZORVI->playSerial() != m_polledPlay) {
        // An entry shorter than the poller's period can start and end
        // between two ticks, and no tick saw it play. Its end arms the
        // advance as that tick would have: every entry moves on at its end.
        armAdvance();
    }
    if (ended && DONEMODE) {
        module1.MCHANGE();
        LBLNUM->setText(numbers::numberAfterFinished(NOWNUM, module1.count()));
        module1.MSTART();
        send("PLAY");
        // Armed again by the first tick that sees the new entry play, or by its end.
        DONEMODE = false;
    } else if (NotifyCode == mci::NotifyFailure) {
        m_prompts.messageBox(QString::number(qint16(MCIZORVI->error())), Prompts::Style::Ok,
                             QString());
    }
}

void FRMZORVI::MCIZORVI_PrevClick(bool &)
{
    LBLNUM->setText(numbers::previousNumber(LBLNUM->text(), module1.count()));
    playCurrent();
}

void FRMZORVI::MCIZORVI_NextClick(bool &)
{
    LBLNUM->setText(numbers::nextNumber(LBLNUM->text(), module1.count()));
    playCurrent();
}

// The entry is opened afresh and left unplayed; the control's own stop follows.
void FRMZORVI::MCIZORVI_StopClick(bool &)
{
    DONEMODE = false;
    module1.MCHANGE();
    module1.MSTART();
}

void FRMZORVI::IMGPLRE_Click()
{
    send("PLAY");
    DONEMODE = true;
}

void FRMZORVI::MNUPLAYING_Click()
{
    if (module1.playlistIsEmpty())
        return;
    module1.MSTART();
    module1.MNUMCMD();
    send("PLAY");
    DONEMODE = true;
}

void FRMZORVI::MNUSTOP_Click()
{
    send("CLOSE");
}

// Opens a playlist another window has put here, at the current number,
// without playing it. While the playlist is empty the request stays.
void FRMZORVI::TIMINIT_Timer()
{
    if (module1.LOADFLAG != 1)
        return;
    DONEMODE = false;
    module1.MCHANGE();
    if (!module1.playlistIsEmpty()) {
        module1.MSTART();
        module1.MNUMCMD();
        module1.LOADFLAG = 0;
    }
}

void FRMZORVI::CMDNUM_Click(int k)
{
    LBLNUM->setText(QString::number(module1.TENS * 10 + k));
    playCurrent();
}

namespace {
void showPage(const std::array<QAbstractButton *, 10> &buttons, qint16 tens)
{
    for (int k = 0; k < 10; ++k)
        buttons[k]->setText(QString::number(tens * 10 + k));
}
}  // namespace

void FRMZORVI::CMDUP10_Click()
{
    turnKeypadPage(+1, CMDUP10, CMDD10);
}

void FRMZORVI::CMDD10_Click()
{
    turnKeypadPage(-1, CMDD10, CMDUP10);
}

// The keypad's pages are the tens 0 to 9; the button that turned to the
// last page in its direction goes grey, the other comes back.
void FRMZORVI::turnKeypadPage(int step, QAbstractButton *forward, QAbstractButton *back)
{
    const int lastPage = step > 0 ? 9 : 0;
    module1.TENS = qint16(module1.TENS + step);
    if ((module1.TENS - lastPage) * step > 0) {
        module1.TENS = qint16(lastPage);
        return;
    }
    showPage(CMDNUM, module1.TENS);
    back->setEnabled(true);
    module1.MNUMPAGE();
    if (module1.TENS == lastPage)
        forward->setEnabled(false);
}

void FRMZORVI::LSTFILE_DblClick()
{
    pickFromList(LSTFILE);
}

void FRMZORVI::LSTPATH_DblClick()
{
    pickFromList(LSTPATH);
}

// Plays the entry selected in the list once the user confirms it.
void FRMZORVI::pickFromList(QListWidget *list)
{
    const QString i = QString::number(qint16(list->currentRow()));
    m_prompts.messageBox(QStringLiteral("ファイルナンバーは") + i + QStringLiteral("番です。"),
                         Prompts::Style::Ok, QStringLiteral("リスト"));
    ASK = qint16(m_prompts.messageBox(i + QStringLiteral("番を再生します。いいですか。"),
                                      Prompts::Style::YesNoQuestion, QStringLiteral("ZORVI再生")));
    if (ASK == Prompts::No)
        return;
    LBLNUM->setText(i);
    playCurrent();
}
