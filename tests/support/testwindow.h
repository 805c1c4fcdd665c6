#pragma once

#include "media/mcicontrol.h"
#include "media/scripteddevice.h"
#include "settings/settingsstore.h"
#include "tests/support/scriptedprompts.h"
#include "ui/main/frmzorvi.h"
#include "ui/mmcontrol/mmcontrol.h"

#include <QListWidget>
#include <QTemporaryDir>
#include <memory>

// The real main window with a scripted device, scripted prompts and a
// settings store in a temporary folder.
struct TestWindow
{
    QTemporaryDir configDir;
    SettingsStore store {configDir.path()};
    ScriptedPrompts prompts;
    mci::ScriptedDevice *device = new mci::ScriptedDevice;
    std::unique_ptr<FRMZORVI> frm {
        new FRMZORVI(std::unique_ptr<mci::MciDevice>(device), store, prompts)};

    // Fills the playlist with n entries "/m/0.WAV", "/m/1.WAV", ...
    void setPlaylist(int n, const QString &extension = QStringLiteral(".WAV"))
    {
        frm->state.clearPlaylist();
        for (int i = 0; i < n; ++i)
            frm->state.appendEntry(QStringLiteral("/m/%1").arg(i) + extension,
                                   QString::number(i) + extension);
    }

    QStringList takeJournal()
    {
        QStringList journal = device->journal;
        device->journal.clear();
        return journal;
    }
};
