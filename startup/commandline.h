#pragma once

#include <QString>

class SettingsStore;

// Everything after the program's name, joined with single spaces into the
// one command-line text. Each argument is decoded with pathcodec, so a path
// whose bytes are not UTF-8 names the same file again.
QString commandLineText(int argc, const char *const *argv);

// Whether the playlist that a start with this command line opens may hold
// MIDI: a MIDI file or a playlist file (read later) on the command line,
// else an entry of the start-up memory.
bool startMayPlayMidi(const SettingsStore &store, const QString &commandLine);
