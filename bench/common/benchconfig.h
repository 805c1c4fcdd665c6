#pragma once

#include "settings/settingsstore.h"

#include <QCommandLineOption>
#include <QString>
#include <QTemporaryDir>

// A fresh settings folder for one run of the zorvi binary (its
// XDG_CONFIG_HOME), naming the soundfont if one is chosen.
namespace bench {

class Config
{
public:
    explicit Config(const QString &soundfont = {});
    QString home() const { return m_dir.path(); }
    SettingsStore &store() { return m_store; }

private:
    QTemporaryDir m_dir;
    SettingsStore m_store;
};

// --zorvi PATH: the zorvi binary that a benchmark runs.
QCommandLineOption zorviOption();

}  // namespace bench
