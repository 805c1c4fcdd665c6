/*
 * Joins the arguments into one text and judges from it, or from the start-up memory, whether MIDI
 * may be played.
 */
#include "startup/commandline.h"

#include "base/pathcodec.h"
#include "player/module1.h"
#include "player/playlistfile.h"
#include "settings/layout.h"
#include "settings/memories.h"

#include <QStringList>

QString commandLineText(int argc, const char *const *argv)
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << pathcodec::decode(argv[i]);
    return words.join(u' ');
}

bool startMayPlayMidi(const SettingsStore &store, const QString &commandLine)
{
    // A command line decides alone, without a look at the memory; its whole text, spaces included,
    // counts as one entry.
    if (!commandLine.isEmpty())
        return playlistfile::isListName(commandLine) || hasMidiEntry({commandLine});
    const std::optional<int> memory = memories::startupMemory(store);
    return memory && hasMidiEntry(memories::readSection(store, layout::pathSection(*memory)));
}
