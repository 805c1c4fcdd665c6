// The 500 ms status poller and the title animation of the main window.
#include "ui/main/frmzorvi.h"

#include "base/numbers.h"
#include "media/mcicontrol.h"
#include "resources/pictures/pictures.h"
#include "settings/layout.h"
#include "settings/settingsstore.h"

#include <QDateTime>
#include <QTimer>

namespace {

const QString kCdAudio = QStringLiteral("CDAudio");

struct AnimationMode
{
    QAction *FRMZORVI::*entry;
    bool firstLetterShown;  // the letters wait at "Z" for the walk to start
};

// By mode (ANIME, stored under "ANIME"): none, blinking letters, moving play
// button. The moving-play-button mode has nothing to move: only the letters go.
constexpr AnimationMode kAnimationModes[] = {
    {&FRMZORVI::MNUANINO, false},
    {&FRMZORVI::MNUZORVI, true},
    {&FRMZORVI::MNUPLAY, false},
};

}  // namespace

void FRMZORVI::TIMMODE_Timer()
{
    if (const auto view = poller::modeView(m_mci->mode()))
        showMode(*view);
    if (m_mci->mode() == mci::ModePlaying)
        showPlayingProgress();
    // Hours and minutes: seconds do not fit the narrow label in the IPA face.
    LBLTIME->setText(m_clock.text(QDateTime::currentMSecsSinceEpoch()));
    if (m_mci->deviceType() == kCdAudio)
        state.setFileName(QStringLiteral("音楽ＣＤ ") + QString::number(m_mci->track()));
}

void FRMZORVI::showMode(const poller::ModeView &view)
{
    // "PAUSE" and "READY" run wider in the IPA face than the room left of
    // "残り", which lies over the label's last pixel: the word's advance ends
    // a pixel short of it, so that no ink reaches it.
    setSqueezedText(LBLMODE, QString::fromLatin1(view.word), LBLMGP->x() - LBLMODE->x() - 1);
    setWindowIconNumber(view.icon);
    bringToFront(view.picture);
    if (view.animate) {
        // A running timer keeps its countdown: QTimer::start() would restart it.
        if (!TIMANI->isActive())
            TIMANI->start();
    } else {
        TIMANI->stop();
    }
    if (view.armsAdvance)
        armAdvance();
    if (view.bar == poller::Bar::Full)
        setBar(poller::kBarFull);
    else if (view.bar == poller::Bar::FromPosition)
        setBar(poller::barWidth(m_mci->position(), m_mci->length()));
}

// The end of the play now running will move on to the next entry.
void FRMZORVI::armAdvance()
{
    state.NOWNUM = numbers::nowNumber(state.currentNumber());
    state.DONEMODE = true;
    m_polledPlay = m_mci->playSerial();
}

// The bar and the elapsed time while playing; for a CD track also the move
// to the next entry when the track has ended.
void FRMZORVI::showPlayingProgress()
{
    const MciControl &mci = *m_mci;
    if (mci.deviceType() != kCdAudio) {
        setBar(poller::barWidth(mci.position(), mci.length()));
        state.setPositionMs(mci.position());
        return;
    }
    const qint32 cdPosition = mci.position() - mci.trackPosition();
    setBar(poller::barWidth(cdPosition, mci.trackLength()));
    state.setPositionMs(cdPosition);
    if (mci.position() >= mci.trackLength() + mci.trackPosition()) {
        module1.playEntry(numbers::nextNumber(state.currentNumber(), state.count()),
                          QStringLiteral("Play"));
    }
}

// A length of 0 gives no width: the bar stays where it was.
void FRMZORVI::setBar(std::optional<double> width)
{
    if (width)
        SPNBAR->setWidthTwips(*width);
}

void FRMZORVI::setWindowIconNumber(int number)
{
    if (number == m_iconNumber)
        return;
    m_iconNumber = number;
    setWindowIcon(pictures::icon(number));
}

void FRMZORVI::bringToFront(poller::StatePicture picture)
{
    switch (picture) {
    case poller::StatePicture::None: return;
    case poller::StatePicture::PlNo: IMGPLNO->raise(); return;
    case poller::StatePicture::PlIng: IMGPLING->raise(); return;
    case poller::StatePicture::PlRe: IMGPLRE->raise(); return;
    }
}

void FRMZORVI::TIMANI_Timer()
{
    setCaptionAsWritten(state.currentNumber() + QStringLiteral("番 -") + state.fileName()
                        + QStringLiteral(" -ZORVIPlayer"));
    if (ANIME != 1)
        return;
    if (FLASH1 <= 3) {
        // Walk: only the letter left and the letter reached change.
        setLetterVisible(FLASH1, false);
        ++FLASH1;
        setLetterVisible(FLASH1, true);
    } else if (FLASH2 <= 6) {
        // Blink: all five off on even steps, on on odd ones.
        setAllLetters(FLASH2 % 2 == 1);
        ++FLASH2;
    } else {
        FLASH2 = 0;
        setLetterVisible(4, false);
        FLASH1 = 0;
        setLetterVisible(0, true);
    }
}

void FRMZORVI::setLetterVisible(int index, bool visible)
{
    LBLANIMU[index]->setVisible(visible);
}

void FRMZORVI::setAllLetters(bool visible)
{
    for (QLabel *letter : LBLANIMU)
        letter->setVisible(visible);
}

// Checks the entry of mode anime, shows its letters and stores it.
void FRMZORVI::chooseAnimation(qint16 anime)
{
    for (const AnimationMode &mode : kAnimationModes)
        (this->*mode.entry)->setChecked(&mode == &kAnimationModes[anime]);
    setAllLetters(false);
    setLetterVisible(0, kAnimationModes[anime].firstLetterShown);
    ANIME = anime;
    m_store.write(layout::kRegZorvi, layout::kSet, layout::kAnime, QString::number(anime));
}

void FRMZORVI::MNUANINO_Click()
{
    chooseAnimation(0);
}

void FRMZORVI::MNUZORVI_Click()
{
    chooseAnimation(1);
}

void FRMZORVI::MNUPLAY_Click()
{
    chooseAnimation(2);
}
