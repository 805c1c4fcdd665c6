// Saves one playlist memory over and over, as a second player would: the
// settings tests run this in processes of its own, next to each other or
// to be killed in the middle of a save.
//
//   zorvi_memory_saver rounds FOLDER N ENTRIES ROUNDS
//       saves memory N with ENTRIES entries ROUNDS times, each round with
//       contents of its own ("round R"), and exits
//   zorvi_memory_saver alternate FOLDER N
//       saves memory N with memorycontents::first() and second() in turn
//       until killed, printing "saved" after every save
//   zorvi_memory_saver hold FOLDER
//       takes the lock of the memories' file as a saving player does,
//       prints "locked", and keeps it until its input ends or it is killed
//   zorvi_memory_saver show FOLDER
//       prints what the next run of the player finds in the store, as JSON
//       with every text in memorycontents::toWire() form: the size,
//       animation and start-up settings with their defaults, and the three
//       memories
#include "settings/layout.h"
#include "settings/memories.h"
#include "settings/settingsstore.h"
#include "tests/reliability/memorycontents.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto save = [](SettingsStore &store, int memory, const memorycontents::Playlist &list) {
        memories::save(store, memory, list.paths, list.names, list.group);
    };
    if (args.size() == 6 && args[1] == u"rounds") {
        SettingsStore store(args[2]);
        const int memory = args[3].toInt();
        const int entries = args[4].toInt();
        const int rounds = args[5].toInt();
        for (int round = 0; round < rounds; ++round)
            save(store, memory,
                 memorycontents::make(memory, entries, QStringLiteral("round %1").arg(round)));
        return 0;
    }
    if (args.size() == 4 && args[1] == u"alternate") {
        SettingsStore store(args[2]);
        const int memory = args[3].toInt();
        for (quint64 round = 0;; ++round) {
            save(store, memory,
                 round % 2 == 0 ? memorycontents::first(memory) : memorycontents::second(memory));
            std::fputs("saved\n", stdout);
            std::fflush(stdout);
        }
    }
    if (args.size() == 3 && args[1] == u"hold") {
        QLockFile lock(args[2] + QStringLiteral("/regmusic.ini.lock"));
        if (!lock.lock())
            return 1;
        std::fputs("locked\n", stdout);
        std::fflush(stdout);
        while (std::getchar() != EOF) {}
        return 0;
    }
    if (args.size() == 3 && args[1] == u"show") {
        const SettingsStore store(args[2]);
        const auto wireList = [](const QStringList &texts) {
            QJsonArray list;
            for (const QString &text : texts)
                list.append(memorycontents::toWire(text));
            return list;
        };
        using memorycontents::toWire;
        QJsonObject shown {{QStringLiteral("size"),
                            toWire(store.read(layout::kRegZorvi, layout::kSet, layout::kSize,
                                              layout::kDefaultSize))},
                           {QStringLiteral("anime"),
                            toWire(store.read(layout::kRegZorvi, layout::kSet, layout::kAnime,
                                              layout::kDefaultAnime))},
                           {QStringLiteral("start"),
                            toWire(store.read(layout::kRegZorviStart, layout::kStart, layout::kNum,
                                              layout::kNoStartupMemory))}};
        QJsonArray memoryList;
        for (int n = 1; n <= 3; ++n) {
            memoryList.append(QJsonObject {
                {QStringLiteral("paths"),
                 wireList(memories::readSection(store, layout::pathSection(n)))},
                {QStringLiteral("names"),
                 wireList(memories::readSection(store, layout::fileSection(n)))},
                {QStringLiteral("group"),
                 toWire(store.read(layout::kRegMusic, layout::dataSection(n), layout::kName))}});
        }
        shown.insert(QStringLiteral("memories"), memoryList);
        std::fputs(QJsonDocument(shown).toJson().constData(), stdout);
        return 0;
    }
    std::fputs("usage: zorvi_memory_saver rounds FOLDER N ENTRIES ROUNDS | alternate FOLDER N | "
               "hold FOLDER | show FOLDER\n",
               stderr);
    return 2;
}
