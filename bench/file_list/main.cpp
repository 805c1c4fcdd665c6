// How long the file selection dialog takes to list a large folder: from the
// folder list's change to (a) the file list filled and (b) the filled list
// laid out and painted. For scale, the same run times "ls -1 folder" as a
// process on the same folder. The folder is made here: --files media files
// of mixed names and letter cases, and a quarter as many files the pattern
// leaves out.
//
//   file_list [--runs N] [--files N] [--rows FILE]

#include "bench/common/benchrows.h"
#include "bench/common/benchstats.h"
#include "tests/support/testwindow.h"
#include "ui/filedialog/filecontrols.h"
#include "ui/filedialog/frmfile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// parseOptions fills these fields by position, so their order must match its return statement.
struct Options
{
    int runs = 20;
    int files = 20000;
    QString rows;
};

// The defaults in force are the parser's strings, since the return statement sets every field.
// Text that is not a number converts to 0, and the lower bound of 1 turns that, zero and negatives
// into 1, so there is at least one run and one file. process() ends the program itself on --help
// or an unknown option.
Options parseOptions(const QApplication &app)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Measured runs."),
                                  QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption files(QStringLiteral("files"),
                                   QStringLiteral("Media files in the folder."),
                                   QStringLiteral("N"), QStringLiteral("20000"));
    const QCommandLineOption rows = bench::rowsOption();
    parser.addOptions({runs, files, rows});
    parser.process(app);
    return {std::max(1, parser.value(runs).toInt()), std::max(1, parser.value(files).toInt()),
            parser.value(rows)};
}

// Names like "Track 00042.mid", "曲_00043.WAV", "mix-00044.Avi"; every fifth
// file also gets a twin the pattern leaves out (.txt, .mp3, .jpg).
void makeFolder(const QString &folder, int mediaFiles)
{
    static const char *const prefixes[] = {"Track ", "曲_", "mix-", "ABC", "zz top "};
    static const char *const media[] = {".mid", ".MID", ".wav", ".WAV", ".avi", ".Avi"};
    static const char *const others[] = {".txt", ".mp3", ".jpg"};
    QDir().mkpath(folder);
    // Creates an empty file, as only names matter for listing. Failure ends the program, because
    // main later compares the list's count with the number asked for.
    auto touch = [&](const QString &name) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("Cannot make %s", qPrintable(file.fileName()));
    };
    // The index is part of the stem, so no two media names collide. Prefixes repeat every 5 and
    // extensions every 6, giving 30 combinations: i = 31 makes "曲_00031.MID".
    for (int i = 0; i < mediaFiles; ++i) {
        const QString stem = QString::fromUtf8(prefixes[i % 5])
            + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        touch(stem + QLatin1String(media[i % 6]));
        // Starts at i = 0, so 7 media files get 2 twins, at 0 and 5; i = 5 gives "Track 00005.Avi"
        // and "Track 00005.jpg".
        if (i % 5 == 0)
            touch(stem + QLatin1String(others[i % 3]));
    }
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double timeLs(const QString &folder)
{
    QProcess ls;
    ls.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    ls.start(QStringLiteral("ls"), {QStringLiteral("-1"), folder});
    // waitForFinished is also false when ls could not be started, so a missing program stops the
    // bench instead of giving a short time.
    if (!ls.waitForFinished(30000) || ls.exitCode() != 0)
        qFatal("ls failed on %s", qPrintable(folder));
    return msSince(timer);
}

// Takes a copy because it sorts. The values must not be empty, which holds as main makes at least
// one run.
void printStats(const char *label, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // With 20 values this averages the sorted values 9 and 10; with 5 it takes value 2.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("%-34s median %8.2f ms   min %8.2f ms   max %8.2f ms\n", label, median,
                values.front(), values.back());
}

}  // namespace

int main(int argc, char *argv[])
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parseOptions(app);

    QTemporaryDir work;
    const QString big = work.filePath(QStringLiteral("big"));
    const QString empty = work.filePath(QStringLiteral("empty"));
    makeFolder(big, options.files);
    QDir().mkpath(empty);

    TestWindow t;
    FRMFILE *dialog = FRMFILE::open(*t.frm, t.frm->state, t.frm->prompts());
    // Handles the events of opening now, so they do not count towards the first run.
    app.processEvents();

    std::vector<double> filled, painted, ls;
    for (int run = 0; run < options.runs; ++run) {
        // Going to the empty folder first makes the next setPath a real change of folder in each
        // run.
        dialog->DirFILE->setPath(empty);
        app.processEvents();

        QElapsedTimer timer;
        timer.start();
        dialog->DirFILE->setPath(big);
        // Covers only what setPath does before returning. The timer keeps running, so the painted
        // figure includes this one.
        filled.push_back(msSince(timer));
        app.processEvents();
        // repaint() draws at once, where update() would only queue a paint event beyond the
        // reading below.
        dialog->FilFILE->viewport()->repaint();
        painted.push_back(msSince(timer));
        // Checked after both readings, so it costs them nothing. It also proves the pattern was
        // applied: with 20000 media files, 24000 would mean the others were listed too.
        if (dialog->FilFILE->count() != options.files)
            qFatal("Listed %d files, expected %d", dialog->FilFILE->count(), options.files);

        ls.push_back(timeLs(big));
    }

    // Adding 4 rounds the division up, matching the twins made from index 0: 20000 gives 4000.
    std::printf("Folder: %d media files and %d others; pattern %s; %d runs\n", options.files,
                (options.files + 4) / 5, qPrintable(dialog->FilFILE->pattern()), options.runs);
    printStats("folder change -> list filled", filled);
    printStats("folder change -> filled and painted", painted);
    printStats("ls -1 folder > /dev/null", ls);

    bench::Rows rows(options.rows);
    const QString id = QStringLiteral("filelist");
    // Only the painted time becomes a row; the filled time is just printed. The ls figure joins it
    // under the same id.
    rows.row(id, QStringLiteral("File list: %1 files, folder change -> painted").arg(options.files),
             QStringLiteral("ms"), bench::summarize(painted), QStringLiteral("le:150"));
    rows.comparison(id, QStringLiteral("ls -1 on the folder, process"), bench::summarize(ls));
    rows.note(QStringLiteral(
        "File list row: the file dialog's real lists (offscreen); the folder holds the "
        "media files and a quarter as many the pattern leaves out; ls -1 as a whole "
        "process with its output to /dev/null."));
    return 0;
}
