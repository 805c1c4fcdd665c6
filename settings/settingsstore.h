#pragma once

#include <QString>
#include <QStringView>
#include <map>
#include <memory>
#include <optional>

class QSettings;

// The per-user settings store: a map from application, section and key to
// one text. Each application is one INI file in the store's folder; names
// are folded to lower case before they reach QSettings, so "FILE2" and
// "file2" are one section and REGZORVI and regzorvi one application. Texts
// come back exactly as written, empty text and Japanese included.
//
// A write is on disk when write() returns (QSettings replaces the file
// atomically under its lock file). Within a Batch the writes of one command
// are made durable together when the batch ends. A file that cannot be read
// or written never stops the program: reads give their defaults, and the
// failure is reported on standard error once per file.
class SettingsStore
{
public:
    // The user's store: $XDG_CONFIG_HOME/ZORVIPlayer, else ~/.config/ZORVIPlayer.
    static QString defaultFolder();

    explicit SettingsStore(QString folder = defaultFolder());
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    QString folder() const { return m_folder; }

    // The stored text when the key exists (also when it holds empty text),
    // else the default; with no default, empty text.
    QString read(QStringView application, QStringView section, QStringView key,
                 const std::optional<QString> &fallback = std::nullopt) const;
    void write(QStringView application, QStringView section, QStringView key, const QString &text);

    // Groups the writes of one command: they reach the disk together when the
    // outermost batch ends. Starting a batch also picks up what another
    // instance of the program has written since.
    class Batch
    {
    public:
        explicit Batch(SettingsStore &store);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        SettingsStore &m_store;
    };

private:
    QSettings &application(QStringView name) const;
    void syncAll() const;
    void sync(QSettings &settings) const;

    QString m_folder;
    mutable std::map<QString, std::unique_ptr<QSettings>> m_applications;
    mutable std::map<QString, bool> m_reported;  // files whose failure was reported
    int m_batchDepth = 0;
};
