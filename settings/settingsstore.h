#pragma once

#include "settings/inifile.h"

#include <QString>
#include <QStringView>
#include <map>
#include <optional>
#include <set>
#include <vector>

// The per-user settings store: a map from application, section and key to
// one text. Each application is one INI file in the store's folder; names
// are matched without regard to case, so "FILE2" and "file2" are one
// section and REGZORVI and regzorvi one application. Texts come back
// exactly as written, empty text and Japanese included.
//
// A write is on disk when write() returns, or, within a Batch, when the
// batch ends. Each file is written whole or not at all: under its lock file
// "<file>.lock" (waited for a moment at most), the file is read again, so
// that what another instance of the program wrote meanwhile is kept, the
// changes are made, and the result replaces the file. What the store holds
// is what is on disk: a change that could not be written is dropped, and
// the caller is told. A file that cannot be read or written never stops the
// program: reads give their defaults, and the failure is reported on
// standard error.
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
    // True when the text is on disk. Within a batch the text is written when
    // the batch ends, and the batch tells whether it was; this returns true.
    bool write(QStringView application, QStringView section, QStringView key, const QString &text);

    // Groups the writes of one command: they reach the disk together when the
    // outermost batch ends. Starting a batch also picks up what another
    // instance of the program has written since.
    class Batch
    {
    public:
        explicit Batch(SettingsStore &store);
        ~Batch();  // commits, when commit() was not called
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

        // Ends the batch. The outermost batch writes each file it changed,
        // whole or not at all, and returns true when every change is on
        // disk; an inner batch leaves the writing to it and returns true.
        bool commit();

    private:
        SettingsStore &m_store;
        bool m_open = true;
    };

private:
    struct Change
    {
        QString section;
        QString key;
        QString text;
    };
    // An application's file as last read or written, and the changes of
    // the open batch.
    struct Application
    {
        IniFile file;
        std::vector<Change> pending;
    };

    QString fileName(const QString &application) const;
    Application &application(QStringView name) const;
    IniFile load(const QString &fileName) const;
    bool commitAll();
    bool save(const QString &fileName, Application &application);
    void reportSaved(const QString &fileName, const QString &failure);

    QString m_folder;
    mutable std::map<QString, Application> m_applications;  // by folded name
    mutable std::set<QString> m_reportedUnreadable;  // files whose reading failure was reported
    std::set<QString> m_reportedUnwritable;  // until the file is written again
    int m_batchDepth = 0;
};
