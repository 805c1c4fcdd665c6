#include "settings/settingsstore.h"

#include "base/logging.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// A writer killed while it held the lock leaves its lock file behind; the
// lock is taken over once it is this old. A live writer keeps a native lock
// on its lock file, so its lock is never taken over, however old.
constexpr int kAbandonedLockMs = 250;
// How long a live writer's lock is waited for. One that holds it longer (a
// stopped process, or a folder in the lock file's place) fails the write.
constexpr int kLockPatienceMs = 2000;

// The file's bytes: empty when there is no file, none when it cannot be read.
std::optional<QByteArray> readBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QString lockFailure(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::LockFailedError:
        return QStringLiteral("its lock file is held by another program, or is no file");
    case QLockFile::PermissionError: return QStringLiteral("its lock file cannot be made");
    default: return QStringLiteral("its lock file cannot be written");
    }
}

// Replaces the file with the bytes, whole or not at all; returns why it
// could not, or empty text.
QString replaceFile(const QString &fileName, const QByteArray &bytes)
{
    // Unbuffered: a write cut short (a full disk, a file size limit) shows
    // in the count that write() returns. Buffered, it would be lost in
    // commit(), which would then put a cut file in place.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return out.errorString();
    if (out.write(bytes) != bytes.size())
        return QStringLiteral("only part of it could be written");
    if (!out.commit())
        return out.errorString();
    return QString();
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

QString SettingsStore::fileName(const QString &application) const
{
    return m_folder + u'/' + application + QStringLiteral(".ini");
}

// The file as it is on disk; reading problems are reported once a run.
IniFile SettingsStore::load(const QString &fileName) const
{
    const std::optional<QByteArray> bytes = readBytes(fileName);
    IniFile file(bytes.value_or(QByteArray()));
    if (m_reportedUnreadable.count(fileName) != 0)
        return file;
    if (!bytes) {
        m_reportedUnreadable.insert(fileName);
        qCWarning(zorviLog, "settings file %s cannot be read; using defaults",
                  qUtf8Printable(fileName));
    } else if (file.hasUnreadableLines()) {
        m_reportedUnreadable.insert(fileName);
        qCWarning(zorviLog,
                  "settings file %s has lines that cannot be read; they are left out and kept "
                  "in the file as they are, the other values are used",
                  qUtf8Printable(fileName));
    }
    return file;
}

SettingsStore::Application &SettingsStore::application(QStringView name) const
{
    const QString folded = name.toString().toLower();
    auto found = m_applications.find(folded);
    if (found == m_applications.end())
        found = m_applications.emplace(folded, Application {load(fileName(folded)), {}}).first;
    return found->second;
}

QString SettingsStore::read(QStringView applicationName, QStringView section, QStringView key,
                            const std::optional<QString> &fallback) const
{
    return application(applicationName)
        .file.value(section, key)
        .value_or(fallback.value_or(QString()));
}

bool SettingsStore::write(QStringView applicationName, QStringView section, QStringView key,
                          const QString &text)
{
    Batch batch(*this);
    Application &app = application(applicationName);
    app.file.setValue(section, key, text);  // read back at once, also within a batch
    app.pending.push_back({section.toString(), key.toString(), text});
    return batch.commit();
}

bool SettingsStore::commitAll()
{
    bool saved = true;
    for (auto &[name, app] : m_applications) {
        if (!app.pending.empty())
            saved = save(fileName(name), app) && saved;
    }
    return saved;
}

// Makes the changes to the file as it is now on disk, under its lock, and
// replaces the file with the result. On failure the file stays as it was,
// and so does what the store holds of it.
bool SettingsStore::save(const QString &fileName, Application &app)
{
    const std::vector<Change> changes = std::exchange(app.pending, {});
    QString failure;
    QDir().mkpath(m_folder);
    QLockFile lock(fileName + QStringLiteral(".lock"));
    lock.setStaleLockTime(kAbandonedLockMs);
    if (!lock.tryLock(kLockPatienceMs)) {
        failure = lockFailure(lock.error());
    } else if (const std::optional<QByteArray> stored = readBytes(fileName); !stored) {
        failure = QStringLiteral("it cannot be read");
    } else {
        IniFile file(*stored);
        for (const Change &change : changes)
            file.setValue(change.section, change.key, change.text);
        failure = replaceFile(fileName, file.bytes());
        if (failure.isEmpty()) {
            app.file = std::move(file);
            reportSaved(fileName, failure);
            return true;
        }
    }
    app.file = load(fileName);
    reportSaved(fileName, failure);
    return false;
}

// A failure is reported once, until the file is written again.
void SettingsStore::reportSaved(const QString &fileName, const QString &failure)
{
    if (failure.isEmpty()) {
        m_reportedUnwritable.erase(fileName);
    } else if (m_reportedUnwritable.insert(fileName).second) {
        qCWarning(zorviLog, "settings file %s cannot be written (%s); the change is not saved",
                  qUtf8Printable(fileName), qUtf8Printable(failure));
    }
}

SettingsStore::Batch::Batch(SettingsStore &store) : m_store(store)
{
    // The files are read again when next used.
    if (m_store.m_batchDepth++ == 0)
        m_store.m_applications.clear();
}

SettingsStore::Batch::~Batch()
{
    if (m_open)
        commit();
}

bool SettingsStore::Batch::commit()
{
    if (!std::exchange(m_open, false))
        return true;
    return --m_store.m_batchDepth > 0 || m_store.commitAll();
}
