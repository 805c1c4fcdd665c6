// zorvi-bench-table ROWS-FILE... [--footer TEXT]...: the one table of a
// benchmark run. Each row is our figure; the lines under it are the programs
// measured in the same run on the same file, with the ratio of our median to
// theirs and the target that applies. Rows and notes come from the files the
// benchmarks wrote (bench/common/benchrows.h).
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// One measured figure. The status decides which members hold data: with "ok" the numbers are
// filled and why stays empty, with another status it is the reverse. The target is kept either
// way, so a figure that could not be measured still shows what it had to reach.
struct Figure
{
    QString label;
    QString status;  // ok, missing, n/a, failed
    QString why;
    double median = 0, min = 0, max = 0;
    int n = 0;
    QString target;  // "-", "le:X", "maxle:X", "in:LO:HI"
    bool ok() const { return status == u"ok"; }
};

// One of our benchmarks with the figures it is compared with. The id is never printed; it only
// ties later "cmp" lines to their row. The order of theirs is the order of lines in the output.
struct Row
{
    QString id;
    QString unit;
    Figure ours;
    std::vector<Figure> theirs;
};

// Fewer decimals as the magnitude grows: 123.4 gives "123", 12.34 gives "12.3", 1.234 gives "1.23"
// and 0.1234 gives "0.123". The choice is made before rounding, so 9.996 still gets two decimals
// and prints as "10.00".
QString number(double value)
{
    const double size = std::fabs(value);
    const int decimals = size >= 100 ? 0 : size >= 10 ? 1 : size >= 1 ? 2 : 3;
    return QString::number(value, 'f', decimals);
}

// An ok figure reads like "12.3 [11.8 - 14.0]"; another one shows its status and reason in the
// same column.
QString spread(const Figure &figure)
{
    if (!figure.ok())
        return figure.status + QStringLiteral(": ") + figure.why;
    return number(figure.median) + QStringLiteral(" [") + number(figure.min) + QStringLiteral(" - ")
        + number(figure.max) + u']';
}

// Reads label, status, median, min, max, n and target from seven consecutive fields starting at
// from. When the status is not ok, the reason stands in the median's place, but the target is
// still looked up at from + 6, so the unused fields between must be present. Absent fields read as
// empty text or 0, and an absent target as "-", meaning none.
Figure figureOf(const QStringList &fields, int from)
{
    Figure figure;
    figure.label = fields.value(from);
    figure.status = fields.value(from + 1);
    if (figure.ok()) {
        figure.median = fields.value(from + 2).toDouble();
        figure.min = fields.value(from + 3).toDouble();
        figure.max = fields.value(from + 4).toDouble();
        figure.n = fields.value(from + 5).toInt();
    } else {
        figure.why = fields.value(from + 2);
    }
    figure.target = fields.value(from + 6, QStringLiteral("-"));
    return figure;
}

struct Verdict
{
    QString text;  // "<= 20 ms", "<= 0.25 x theirs"
    QString result;  // met, MISSED, not measured, or empty for no target
};

// Judges a value against a target such as "le:20". The text repeats the bound as written in the
// file, while the comparison uses the parsed number. With unit ms, "maxle:20" becomes "max <= 20
// ms" and tests max; "in:0.8:1.2" with ratio set becomes "0.8..1.2 x theirs", both ends included.
// A kind other than "in" and "maxle" is handled as "le".
Verdict verdictOf(const QString &target, const QString &unit, std::optional<double> median,
                  std::optional<double> max, bool ratio)
{
    if (target.isEmpty() || target == u"-")
        return {};
    const QStringList parts = target.split(u':');
    const QString kind = parts.value(0);
    const double bound = parts.value(1).toDouble();
    const bool onMax = kind == u"maxle";
    Verdict verdict;
    const QString what = ratio ? QStringLiteral(" x theirs") : u' ' + unit;
    if (kind == u"in")
        verdict.text = parts.value(1) + QStringLiteral("..") + parts.value(2) + what;
    else
        verdict.text
            = (onMax ? QStringLiteral("max <= ") : QStringLiteral("<= ")) + parts.value(1) + what;
    // Without a value the target's text is kept and the result says "not measured", so a skipped
    // benchmark is counted separately from a missed one.
    const std::optional<double> value = onMax ? max : median;
    if (!value)
        verdict.result = QStringLiteral("not measured");
    else if (kind == u"in")
        verdict.result = *value >= bound && *value <= parts.value(2).toDouble()
            ? QStringLiteral("met")
            : QStringLiteral("MISSED");
    else
        verdict.result = *value <= bound ? QStringLiteral("met") : QStringLiteral("MISSED");
    return verdict;
}

QString padded(const QString &text, int width)
{
    return text.leftJustified(width, u' ');
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList files, footers;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--footer" && i + 1 < args.size())
            footers << args[++i];
        else
            files << args[i];
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: zorvi-bench-table ROWS-FILE... [--footer TEXT]...\n");
        return 2;
    }

    // Shared by all the input files, so a "cmp" line may refer to a row read from an earlier file;
    // the order of files on the command line therefore matters.
    std::vector<Row> rows;
    QStringList notes;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "zorvi-bench-table: cannot read %s\n", qPrintable(path));
            return 2;
        }
        // The empty piece after a final newline, like a line of an unknown kind, matches no branch
        // below and is skipped.
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QStringList fields = QString::fromUtf8(raw).split(u'\t');
            if (fields[0] == u"row") {
                Row row;
                row.id = fields.value(1);
                row.unit = fields.value(3);
                QStringList figureFields = fields;
                figureFields.removeAt(3);  // the unit: the rest reads like a comparison
                // With the unit gone, label, status and the numbers start at field 2, just as in a
                // "cmp" line, so one parser serves both.
                row.ours = figureOf(figureFields, 2);
                rows.push_back(row);
            } else if (fields[0] == u"cmp") {
                // Searched from the back so that a repeated id gets its comparisons on the newest
                // row. A comparison with no row before it is dropped.
                for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
                    if (it->id == fields.value(1)) {
                        it->theirs.push_back(figureOf(fields, 2));
                        break;
                    }
                }
            } else if (fields[0] == u"note" && !notes.contains(fields.value(1))) {
                // The same note text from several files is listed once, where it first appeared.
                notes << fields.value(1);
            }
        }
    }

    constexpr int kName = 50, kN = 4, kFigure = 26, kOther = 40, kRatio = 7, kTarget = 20;
    // Prints one table line. Cells are padded but not cut, so an overlong label pushes the rest of
    // its line to the right instead of losing text.
    const auto line = [&](const QString &name, const QString &n, const QString &ours,
                          const QString &other, const QString &theirN, const QString &theirs,
                          const QString &ratio, const QString &target, const QString &result) {
        QString text = padded(name, kName) + u' ' + padded(n, kN) + padded(ours, kFigure) + u' '
            + padded(other, kOther) + u' ' + padded(theirN, kN) + padded(theirs, kFigure) + u' '
            + padded(ratio, kRatio) + padded(target, kTarget) + result;
        while (text.endsWith(u' '))
            text.chop(1);
        std::printf("%s\n", qPrintable(text));
    };
    std::printf("Figures: median [min - max] over n runs. Ratio: our median / theirs.\n\n");
    line(QStringLiteral("Benchmark (unit)"), QStringLiteral("n"), QStringLiteral("Ours"),
         QStringLiteral("Compared with (same run, same file)"), QStringLiteral("n"),
         QStringLiteral("Theirs"), QStringLiteral("Ratio"), QStringLiteral("Target"),
         QStringLiteral("Result"));
    // The column widths add up to 177; four separating blanks and the six letters of "Result"
    // bring the header to 187 characters, which is the length of this rule.
    std::printf(
        "%s\n",
        QByteArray(kName + kN + kFigure + kOther + kN + kFigure + kRatio + kTarget + 10, '-')
            .constData());

    int met = 0, missed = 0, unmeasured = 0;
    QStringList missedNames;
    // Tallies one verdict for the summary. An empty result means there was no target and counts
    // nowhere.
    const auto count = [&](const Verdict &verdict, const QString &name) {
        if (verdict.result == u"met")
            ++met;
        else if (verdict.result == u"MISSED") {
            ++missed;
            missedNames << name;
        } else if (!verdict.result.isEmpty())
            ++unmeasured;
    };
    for (const Row &row : rows) {
        const Figure &ours = row.ours;
        const QString name = ours.label + QStringLiteral(" (") + row.unit + u')';
        // Empty optionals keep the zeros of an unmeasured figure from passing as a value that
        // meets its bound.
        const Verdict own = verdictOf(ours.target, row.unit,
                                      ours.ok() ? std::optional(ours.median) : std::nullopt,
                                      ours.ok() ? std::optional(ours.max) : std::nullopt, false);
        count(own, name);
        const QString n = ours.ok() ? QString::number(ours.n) : QString();
        if (row.theirs.empty()) {
            line(name, n, spread(ours), QStringLiteral("-"), QString(), QString(), QString(),
                 own.text, own.result);
            continue;
        }
        for (size_t i = 0; i < row.theirs.size(); ++i) {
            const Figure &other = row.theirs[i];
            std::optional<double> ratio;
            // A ratio needs two measured figures and a divisor other than zero; otherwise the
            // column shows "-" and a ratio target counts as not measured.
            if (ours.ok() && other.ok() && other.median != 0)
                ratio = ours.median / other.median;
            // A ratio is a single value, so it stands in for both median and max. It is judged
            // unrounded: 0.254 prints as 0.25 but misses "le:0.25".
            const Verdict relative = verdictOf(other.target, row.unit, ratio, ratio, true);
            // Counted here, apart from the printing, so that the ratio target is tallied once
            // whichever line ends up showing it.
            count(relative, name + QStringLiteral(" vs ") + other.label);
            QString target = relative.text, result = relative.result;
            // The row's own target takes the first line, next to our figure; later comparisons
            // show their ratio targets directly.
            if (i == 0 && !own.text.isEmpty()) {
                target = own.text;
                result = own.result;
            }
            line(i == 0 ? name : QString(), i == 0 ? n : QString(),
                 i == 0 ? spread(ours) : QString(), other.label,
                 other.ok() ? QString::number(other.n) : QString(), spread(other),
                 ratio ? QString::number(*ratio, 'f', 2) : QStringLiteral("-"), target, result);
            // A row with a target of its own and a ratio target on its first
            // comparison shows the ratio target on a line of its own.
            if (i == 0 && !own.text.isEmpty() && !relative.text.isEmpty())
                line(QString(), QString(), QString(), QStringLiteral("  (ratio to the line above)"),
                     QString(), QString(), QString(), relative.text, relative.result);
        }
    }
    std::printf("\nTargets: %d met, %d missed, %d not measured\n", met, missed, unmeasured);
    for (const QString &name : missedNames)
        std::printf("  missed: %s\n", qPrintable(name));
    if (!notes.isEmpty()) {
        std::printf("\nNotes:\n");
        for (const QString &note : notes)
            std::printf("- %s\n", qPrintable(note));
    }
    for (const QString &footer : footers)
        std::printf("%s\n", qPrintable(footer));
    // Missed targets do not change the exit status; 2 is returned only for missing arguments or an
    // unreadable file.
    return 0;
}
