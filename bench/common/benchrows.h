#pragma once

#include "bench/common/benchstats.h"

#include <QCommandLineOption>
#include <QString>

// The rows that the benchmarks hand to the table printer (bench/table): one
// text line per record, fields separated by tabs, appended to the file named
// with --rows, so that every benchmark of one ./bench.sh run ends up in one
// table.
//
//   row  ID  LABEL  UNIT  STATUS  MEDIAN  MIN  MAX  N  TARGET
//   cmp  ROW-ID  LABEL  STATUS  MEDIAN  MIN  MAX  N  TARGET
//   note  TEXT
//
// STATUS is "ok", "missing" (the program is not installed), "n/a" (it
// cannot play this medium) or "failed"; for the last three MEDIAN holds
// the reason. TARGET is "-" or "le:X" (the median is at most X), "maxle:X"
// (the maximum is at most X), "in:LO:HI" (the median is within LO..HI); on a
// comparison it bounds the ratio of our median to the comparison's median.
//
// A tag (--tag NAME) marks the rows of a second pass with other settings,
// e.g. another soundfont: every id gets ".NAME", every label " [NAME]".
namespace bench {

class Rows
{
public:
    explicit Rows(QString path, QString tag = {});  // an empty path writes nothing

    void row(const QString &id, const QString &label, const QString &unit, const Stats &stats,
             const QString &target = QStringLiteral("-"));
    void rowNotMeasured(const QString &id, const QString &label, const QString &unit,
                        const QString &status, const QString &why,
                        const QString &target = QStringLiteral("-"));
    void comparison(const QString &rowId, const QString &label, const Stats &stats,
                    const QString &ratioTarget = QStringLiteral("-"));
    void comparisonNotMeasured(const QString &rowId, const QString &label, const QString &status,
                               const QString &why,
                               const QString &ratioTarget = QStringLiteral("-"));
    void note(const QString &text);

private:
    void write(QStringList fields);
    QString m_path;
    QString m_tag;
};

// --rows FILE: where the rows go.
QCommandLineOption rowsOption();
// --tag NAME: the tag of the rows.
QCommandLineOption tagOption();

// "missing", "n/a" or "failed" and a reason, or nothing when it was measured.
struct Outcome
{
    QString status = QStringLiteral("ok");
    QString why;
    bool ok() const { return status == u"ok"; }
};

}  // namespace bench
