/*
 * Turns raw player values into what the window shows: a fixed table for the device mode, a linear
 * scale for the bar, and a cached text for the clock. The first two keep no state; the clock
 * remembers its last answer.
 */
#include "player/poller.h"

#include <QDateTime>

#include <algorithm>

namespace poller {

std::optional<ModeView> modeView(int mode)
{
    switch (mode) {
    case 524: return ModeView {"WAIT", 105, StatePicture::PlNo, false, false, Bar::Unchanged};
    case 525: return ModeView {"STOP", 104, StatePicture::PlRe, false, false, Bar::Full};
    // While playing, the tick's second step moves the bar from the position.
    case 526: return ModeView {"PLAY", 103, StatePicture::PlIng, true, true, Bar::Unchanged};
    case 527: return ModeView {"REC", 103, StatePicture::PlNo, true, true, Bar::FromPosition};
    case 528: return ModeView {"SEEK", 105, StatePicture::None, false, false, Bar::Unchanged};
    case 529: return ModeView {"PAUSE", 101, StatePicture::PlRe, false, false, Bar::Unchanged};
    case 530: return ModeView {"READY", 102, StatePicture::None, false, false, Bar::Unchanged};
    default: return std::nullopt;
    }
}

std::optional<double> barWidth(qint32 position, qint32 length)
{
    if (length == 0)
        return std::nullopt;
    // The casts come first because whole-number division would drop the fraction; 30 of 120 gives
    // 0.25, so 482 twips.
    const double played = static_cast<double>(position) / static_cast<double>(length);
    return std::max(kBarEmpty, played * kBarTravel + kBarEmpty);
}

QString MinuteClock::text(qint64 msSinceEpoch)
{
    if (msSinceEpoch >= m_from && msSinceEpoch < m_until)
        return m_text;
    constexpr qint64 kMinuteMs = 60 * 1000;
    // The range starts at the asked instant, not at its minute, so an earlier time is read anew;
    // 90000 gives [90000, 120000).
    m_from = msSinceEpoch;
    m_until = (msSinceEpoch / kMinuteMs + 1) * kMinuteMs;
    m_text = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime)
                 .time()
                 .toString(QStringLiteral("HH:mm"));
    return m_text;
}

}  // namespace poller
