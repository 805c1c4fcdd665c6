#include "settingsstore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

namespace {

QString settingsKey(QStringView section, QStringView key)
{
    return section.toString().toLower() + u'/' + key.toString().toLower();
}

} // namespace

QString SettingsStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/ZORVIPlayer");
}

SettingsStore::SettingsStore(QString folder) : m_folder(std::move(folder))
{
    QDir().mkpath(m_folder);
}

SettingsStore::~SettingsStore() = default;

QSettings &SettingsStore::application(QStringView name) const
{
    const QString folded = name.toString().toLower();
    auto found = m_applications.find(folded);
    if (found == m_applications.end()) {
        auto settings = std::make_unique<QSettings>(m_folder + u'/' + folded + QStringLiteral(".ini"),
                                                    QSettings::IniFormat);
        found = m_applications.emplace(folded, std::move(settings)).first;
    }
    return *found->second;
}

QString SettingsStore::read(QStringView applicationName, QStringView section, QStringView key,
                            const std::optional<QString> &fallback) const
{
    QSettings &settings = application(applicationName);
    const QVariant value = settings.value(settingsKey(section, key));
    if (settings.status() == QSettings::FormatError && !m_reported[settings.fileName()]) {
        m_reported[settings.fileName()] = true;
        std::fprintf(stderr, "zorvi: settings file %s cannot be read; using defaults\n",
                     qPrintable(settings.fileName()));
    }
    if (!value.isValid())
        return fallback.value_or(QString());
    return value.toString();
}

void SettingsStore::write(QStringView applicationName, QStringView section, QStringView key,
                          const QString &text)
{
    QSettings &settings = application(applicationName);
    settings.setValue(settingsKey(section, key), text);
    if (m_batchDepth == 0)
        sync(settings);
}

void SettingsStore::sync(QSettings &settings) const
{
    settings.sync();
    if (settings.status() == QSettings::NoError) {
        m_reported[settings.fileName()] = false;
        return;
    }
    if (!m_reported[settings.fileName()]) {
        m_reported[settings.fileName()] = true;
        std::fprintf(stderr, "zorvi: settings file %s cannot be written; changes are kept only "
                             "until the program ends\n",
                     qPrintable(settings.fileName()));
    }
}

void SettingsStore::syncAll() const
{
    for (auto &[name, settings] : m_applications)
        sync(*settings);
}

SettingsStore::Batch::Batch(SettingsStore &store) : m_store(store)
{
    if (m_store.m_batchDepth++ == 0)
        m_store.syncAll();
}

SettingsStore::Batch::~Batch()
{
    if (--m_store.m_batchDepth == 0)
        m_store.syncAll();
}
