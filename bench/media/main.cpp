// zorvi-bench-media FOLDER [LONG_SECONDS]: writes the media of a benchmark
// run (bench/common/benchmedia.h) and lists them.
#include "bench/common/benchmedia.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = true;
    // Without a second argument ok stays true and the length is 10; toInt clears ok for text such
    // as "abc", which the check below then refuses.
    const int longSeconds = args.size() == 2 ? args[1].toInt(&ok) : 10;
    if (args.isEmpty() || args.size() > 2 || !ok || longSeconds < 1) {
        std::fprintf(stderr, "usage: zorvi-bench-media FOLDER [LONG_SECONDS]\n");
        return 2;
    }
    // Runs only after the argument check, so args[0] exists and a usage error writes no media.
    const bench::Media media = bench::writeMedia(args[0], longSeconds);
    for (const QString &path : {media.shortWav, media.shortMid, media.shortAvi, media.longWav,
                                media.longMid, media.longAvi, media.cue})
        std::printf("%s\n", qPrintable(path));
    return 0;
}
