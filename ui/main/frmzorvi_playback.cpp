// Moving through the playlist: the keypad, the list picks, the media
// control's buttons, the advance after a finished entry and the deferred
// reload of a new playlist.
#include "ui/main/frmzorvi.h"

#include "base/numbers.h"
#include "media/mcicontrol.h"
#include "ui/prompts.h"

#include <QAbstractButton>
#include <QListWidget>

void FRMZORVI::send(const char *command)
{
    m_mci->setCommand(QString::fromLatin1(command));
}

void FRMZORVI::MCIZORVI_Done(int NotifyCode)
{
    const bool ended = NotifyCode == mci::NotifySuccessful;
    if (ended && !state.DONEMODE && m_mci->playSerial() != m_polledPlay) {
        // An entry shorter than the poller's period can start and end
        // between two ticks, and no tick saw it play. Its end arms the
        // advance as that tick would have: every entry moves on at its end.
        armAdvance();
    }
    if (ended && state.DONEMODE) {
        module1.playEntry(numbers::numberAfterFinished(state.NOWNUM, state.count()));
        // Armed again by the first tick that sees the new entry play, or by its end.
        state.DONEMODE = false;
    } else if (NotifyCode == mci::NotifyFailure) {
        m_prompts.messageBox(QString::number(qint16(m_mci->error())), Prompts::Style::Ok,
                             QString());
    }
}

void FRMZORVI::MCIZORVI_PrevClick(bool &)
{
    module1.playEntry(numbers::previousNumber(state.currentNumber(), state.count()));
}

void FRMZORVI::MCIZORVI_NextClick(bool &)
{
    module1.playEntry(numbers::nextNumber(state.currentNumber(), state.count()));
}

// The entry is opened afresh and left unplayed; the control's own stop follows.
void FRMZORVI::MCIZORVI_StopClick(bool &)
{
    state.DONEMODE = false;
    module1.MCHANGE();
    module1.MSTART();
}

void FRMZORVI::IMGPLRE_Click()
{
    send("PLAY");
    state.DONEMODE = true;
}

void FRMZORVI::MNUPLAYING_Click()
{
    if (state.playlistIsEmpty())
        return;
    module1.MSTART();
    module1.MNUMCMD();
    send("PLAY");
    state.DONEMODE = true;
}

void FRMZORVI::MNUSTOP_Click()
{
    send("CLOSE");
}

// Opens a playlist another window has put here, at the current number,
// without playing it. While the playlist is empty the request stays.
void FRMZORVI::TIMINIT_Timer()
{
    if (state.LOADFLAG != 1)
        return;
    state.DONEMODE = false;
    module1.MCHANGE();
    if (!state.playlistIsEmpty()) {
        module1.MSTART();
        module1.MNUMCMD();
        state.LOADFLAG = 0;
    }
}

void FRMZORVI::CMDNUM_Click(int k)
{
    module1.playEntry(QString::number(state.TENS * 10 + k));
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
    turnKeypadPage(+1, &keypad::States::pageUp, &keypad::States::pageDown);
}

void FRMZORVI::CMDD10_Click()
{
    turnKeypadPage(-1, &keypad::States::pageDown, &keypad::States::pageUp);
}

// The keypad's pages are the tens 0 to 9; the button that turned to the
// last page in its direction goes grey, the other comes back.
void FRMZORVI::turnKeypadPage(int step, bool keypad::States::*forward, bool keypad::States::*back)
{
    const int lastPage = step > 0 ? 9 : 0;
    state.TENS = qint16(state.TENS + step);
    if ((state.TENS - lastPage) * step > 0) {
        state.TENS = qint16(lastPage);
        return;
    }
    showPage(CMDNUM, state.TENS);
    keypad::States keys = state.keypad();
    keys.*back = true;
    state.setKeypad(keys);
    module1.MNUMPAGE();
    if (state.TENS == lastPage) {
        keys = state.keypad();
        keys.*forward = false;
        state.setKeypad(keys);
    }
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
    module1.playEntry(i);
}
