#include "media/scripteddevice.h"

#include "media/mcierrors.h"

namespace mci {

// Commands reach the journal through note(); these only move the mode as a
// real device would, so that the poller sees believable states.

int ScriptedDevice::open(const QString &, const QString &)
{
    if (whileOpening)
        whileOpening();
    if (openError == NoError)
        modeValue = ModeStopped;
    return openError;
}

int ScriptedDevice::play()
{
    if (modeValue == ModeNotOpen)
        return ErrNotOpen;
    if (playError == NoError)
        modeValue = ModePlaying;
    return playError;
}

int ScriptedDevice::pause()
{
    if (modeValue == ModeNotOpen)
        return ErrNotOpen;
    modeValue = ModePaused;
    return NoError;
}

int ScriptedDevice::stop()
{
    if (modeValue != ModeNotOpen)
        modeValue = ModeStopped;
    return NoError;
}

int ScriptedDevice::close()
{
    modeValue = ModeNotOpen;
    return NoError;
}

int ScriptedDevice::setTrack(qint32 track)
{
    trackValue = track;
    return NoError;
}

}  // namespace mci
