#pragma once

#include "media/mcicontrol.h"
#include "media/scripteddevice.h"
#include "player/module1.h"
#include "player/playerstate.h"
#include "settings/settingsstore.h"

#include <QTemporaryDir>
#include <memory>

// The player without a window: its state, Module1 and a media control on a
// scripted device, with a settings store in a temporary folder.
struct TestControls
{
    QTemporaryDir configDir;
    SettingsStore store {configDir.path()};
    mci::ScriptedDevice *device = new mci::ScriptedDevice;
    MciControl control {std::unique_ptr<mci::MciDevice>(device)};
    std::unique_ptr<PlayerState> state = std::make_unique<PlayerState>();
    std::unique_ptr<Module1> module1 = std::make_unique<Module1>(*state, control, store);

    void setPlaylist(const QStringList &paths)
    {
        state->clearPlaylist();
        for (const QString &path : paths)
            state->appendEntry(path, path.section(u'/', -1).section(u'\\', -1));
    }
};
