#include "settings/settingsstore.h"

#include "engine/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {

QString settingsKey(QStringView section, QStringView key)
{
    return section.toString().toLower() + u'/' + key.toString().toLower();
}

// QSettings drops a byte order mark (U+FEFF) at the start of a text when it
// reads the file back. Such a text is stored as its UTF-8 bytes instead,
// which the file keeps byte for byte; every other text is stored as text.
QVariant storedForm(const QString &text)
{
    if (text.startsWith(QChar(0xfeff)))
        return text.toUtf8();
    return text;
}

QString textOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return utf8(value.toByteArray());
    }
    return value.toString();
}

constexpr int kAbandonedLockMs = 250;

// QSettings writes under a lock file "<file>.lock". A writer killed after
// creating that file but before filling it in leaves a lock that QSettings
// cannot tell from a live writer's for 30 seconds, and every write waits
// that long. Such a lock is cleared once it is a moment old. A live writer
// holds a native lock on its lock file from the start, so its lock is never
// cleared; it is waited for as QSettings would.
void clearAbandonedLock(const QString &settingsFile)
{
    const QString lockName = settingsFile + QStringLiteral(".lock");
    if (!QFileInfo::exists(lockName))
        return;
    QLockFile lock(lockName);
    lock.setStaleLockTime(kAbandonedLockMs);
    if (lock.tryLock(8 * kAbandonedLockMs))
        lock.unlock();
}

}  // namespace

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
        auto settings = std::make_unique<QSettings>(
            m_folder + u'/' + folded + QStringLiteral(".ini"), QSettings::IniFormat);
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
        qCWarning(zorviLog, "settings file %s cannot be read; using defaults",
                  qUtf8Printable(settings.fileName()));
    }
    if (!value.isValid())
        return fallback.value_or(QString());
    return textOf(value);
}

void SettingsStore::write(QStringView applicationName, QStringView section, QStringView key,
                          const QString &text)
{
    QSettings &settings = application(applicationName);
    settings.setValue(settingsKey(section, key), storedForm(text));
    if (m_batchDepth == 0)
        sync(settings);
}

void SettingsStore::sync(QSettings &settings) const
{
    clearAbandonedLock(settings.fileName());
    settings.sync();
    if (settings.status() == QSettings::NoError) {
        m_reported[settings.fileName()] = false;
        return;
    }
    if (!m_reported[settings.fileName()]) {
        m_reported[settings.fileName()] = true;
        qCWarning(
            zorviLog,
            "settings file %s cannot be written; changes are kept only until the program ends",
            qUtf8Printable(settings.fileName()));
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
