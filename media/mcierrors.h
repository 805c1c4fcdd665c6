#pragma once

// Error numbers of the media control. They are our own and fixed: the
// player shows them to the user in the failure message box, so a number
// never changes its meaning once released.
namespace mci {

enum Error : int {
    NoError = 0,
    ErrNotOpen = 261,  // "PLAY" or another command with no medium open
    ErrUnknownDeviceType = 262,  // "OPEN" with a device type we do not drive
    ErrFileNotFound = 263,  // "OPEN" on a path that names no readable file
    ErrCannotOpen = 264,  // the file exists but its medium cannot be decoded
    ErrOpenTimeout = 265,  // the medium's length was not known in time
    ErrNoSoundfont = 266,  // "SEQUENCER": the General MIDI soundfont is missing or unreadable
    ErrBadMidi = 267,  // "SEQUENCER": the file is not a standard MIDI file
    ErrNoCdDrive = 268,  // "CDAudio": no drive, no disc or no readable image
    ErrBadTrack = 269,  // "CDAudio": the track is not an audio track of the disc
    ErrStream = 270,  // the stream failed while playing (reported through Done 8)
    ErrMissingElement = 271,  // a GStreamer element the device needs is not installed
    ErrUnknownCommand = 272,  // a command word the control does not know
};

}  // namespace mci
