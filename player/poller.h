#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The arithmetic of the status poller: what each device mode shows, and the
// progress bar's width.
namespace poller {

enum class StatePicture { None, PlNo, PlIng, PlRe };
enum class Bar { Unchanged, Full, FromPosition };

struct ModeView
{
    const char *word;  // the mode word in LBLMODE
    int icon;  // the window icon, 101 to 105
    StatePicture picture;  // brought to the front; None leaves the front one
    bool animate;  // TIMANI runs
    bool armsAdvance;  // NOWNUM follows the current number and DONEMODE is set
    Bar bar;
};

// The view of modes 524 to 530; nothing for any other mode.
std::optional<ModeView> modeView(int mode);

constexpr double kBarEmpty = 132;  // twips: nothing played
constexpr double kBarTravel = 1400;
constexpr double kBarFull = kBarEmpty + kBarTravel;

// The bar's width in twips for a position inside a medium of the given
// length. Nothing when the length is 0 (the bar then stays where it was);
// a position before the start (a CD position before its track) gives the
// empty bar.
std::optional<double> barWidth(qint32 position, qint32 length);

// The clock's "HH:mm" at an instant (milliseconds since the epoch). Reading
// the local time checks the time-zone file every time, and the poller asks
// twice a second; the text only changes at a whole minute (every zone's
// offset is whole minutes), so the local time is read once a minute, or
// again when the system clock is set back.
class MinuteClock
{
public:
    QString text(qint64 msSinceEpoch);

private:
    QString m_text;
    qint64 m_from = 0;  // m_text holds for instants in [m_from, m_until)
    qint64 m_until = 0;
};

}  // namespace poller
