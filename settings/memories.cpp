/*
 * Keeps each playlist memory as numbered keys in a path section and a name section, with its group
 * name in a third. Reading, emptying and writing all run upward from key "0" and stop at the first
 * empty text, so an empty text marks the end of a list. Saving runs in one batch, which decides
 * whether the whole memory reaches the disk.
 */
#include "settings/memories.h"

#include "base/numbers.h"
#include "settings/layout.h"
#include "settings/settingsstore.h"

QString layout::defaultMemoryName(int n)
{
    static const QString names[] = {QStringLiteral("お気に入り１"), QStringLiteral("お気に入り２"),
                                    QStringLiteral("お気に入り３")};
    // n must be 1 to 3, giving index 0 to 2.
    return names[n - 1];
}

namespace memories {

namespace {

void emptySection(SettingsStore &store, const QString &section)
{
    for (int k = 0; k < kMaxEntries; ++k) {
        const QString key = QString::number(k);
        if (store.read(layout::kRegMusic, section, key).isEmpty())
            break;
        // Without this a shorter list would keep the old tail: after five entries, saving two must
        // leave key "2" empty so that reading stops there.
        store.write(layout::kRegMusic, section, key, QString());
    }
}

void writeSection(SettingsStore &store, const QString &section, const QStringList &texts)
{
    for (int k = 0; k < kMaxEntries && k < texts.size() && !texts[k].isEmpty(); ++k)
        store.write(layout::kRegMusic, section, QString::number(k), texts[k]);
}

}  // namespace

QStringList readSection(const SettingsStore &store, const QString &section)
{
    QStringList texts;
    for (int k = 0; k < kMaxEntries; ++k) {
        QString text = store.read(layout::kRegMusic, section, QString::number(k));
        if (text.isEmpty())
            break;
        texts << std::move(text);
    }
    return texts;
}

bool save(SettingsStore &store, int n, const QStringList &paths, const QStringList &names,
          const QString &groupName)
{
    // Opened before the emptying, so that it goes by the file as it is now on disk. Writes inside
    // it return true regardless; only commit() tells the outcome.
    SettingsStore::Batch batch(store);
    emptySection(store, layout::pathSection(n));
    emptySection(store, layout::fileSectionForEmptying(n));
    writeSection(store, layout::pathSection(n), paths);
    writeSection(store, layout::fileSection(n), names);
    store.write(layout::kRegMusic, layout::dataSection(n), layout::kName, groupName);
    return batch.commit();
}

QString menuCaption(const SettingsStore &store, int n)
{
    const QString name = store.read(layout::kRegMusic, layout::dataSection(n), layout::kName);
    return name.isEmpty() ? layout::defaultMemoryName(n) : name;
}

}  // namespace memories

std::optional<int> memories::startupMemory(const SettingsStore &store)
{
    const QString num = store.read(layout::kRegZorviStart, layout::kStart, layout::kNum,
                                   layout::kNoStartupMemory);
    // Text that gives no number becomes 10, which fails the range check just as the stored "10"
    // for none does.
    const qint16 memory = numbers::wholeTextToInt16(num).value_or(10);
    if (memory < 1 || memory > 3)
        return std::nullopt;
    return memory;
}
