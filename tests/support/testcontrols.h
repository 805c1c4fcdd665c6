#pragma once

#include "engine/module1.h"
#include "media/mmcontrol.h"
#include "media/scripteddevice.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// The main window's controls that Module1 works on, as loose widgets with a
// scripted device and a settings store in a temporary folder.
struct TestControls
{
    QTemporaryDir configDir;
    SettingsStore store {configDir.path()};
    mci::ScriptedDevice *device = new mci::ScriptedDevice;
    QWidget owner;
    MainControls frm;
    std::unique_ptr<Module1> module1;

    TestControls()
    {
        frm.LSTPATH = new QListWidget(&owner);
        frm.LSTFILE = new QListWidget(&owner);
        frm.LBLNUM = new QLabel(QStringLiteral("0"), &owner);
        frm.LBLFILE = new QLabel(&owner);
        frm.LBLMFILE = new QLabel(QStringLiteral("ファイル名"), &owner);
        frm.LBLPLTIME = new QLabel(&owner);
        frm.LBLGROUP = new QLabel(&owner);
        frm.MNUFULL = new QAction(&owner);
        frm.MNUFULL->setCheckable(true);
        frm.MCIZORVI = new MMControl(std::unique_ptr<mci::MciDevice>(device), &owner);
        for (auto &button : frm.CMDNUM)
            button = new QPushButton(&owner);
        frm.CMDUP10 = new QPushButton(&owner);
        frm.CMDD10 = new QPushButton(&owner);
        module1 = std::make_unique<Module1>(frm, store);
    }

    void setPlaylist(const QStringList &paths)
    {
        module1->clearPlaylist();
        for (const QString &path : paths)
            module1->appendEntry(path, path.section(u'/', -1).section(u'\\', -1));
    }
};
