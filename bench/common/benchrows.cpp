/*
 * Turns results into tab-separated records and appends them to the rows file. The public methods
 * put the fields in order and hand them to write, which adds the tag, cleans the fields and
 * appends one line. write finds the kind, id and label by position, so the order of the first
 * three fields must stay. The file is opened anew for each record, so nothing is held open between
 * calls.
 */
#include "bench/common/benchrows.h"

#include <QFile>
#include <QStringList>

namespace bench {

namespace {

QString number(double value)
{
    // Eight significant digits, without trailing zeros: 12.5 is written as "12.5".
    return QString::number(value, 'g', 8);
}

// Tabs and line breaks would break the record.
QString clean(QString text)
{
    text.replace(u'\t', u' ');
    text.replace(u'\n', u' ');
    return text;
}

}  // namespace

Rows::Rows(QString path, QString tag) : m_path(std::move(path)), m_tag(std::move(tag)) {}

QCommandLineOption rowsOption()
{
    return {QStringLiteral("rows"), QStringLiteral("Append the table rows to FILE."),
            QStringLiteral("FILE")};
}

QCommandLineOption tagOption()
{
    return {QStringLiteral("tag"), QStringLiteral("Mark every row id and label with NAME."),
            QStringLiteral("NAME")};
}

void Rows::row(const QString &id, const QString &label, const QString &unit, const Stats &stats,
               const QString &target)
{
    // Without values the figures are all zero and would read as a real result, so the row is
    // recorded as failed.
    if (stats.n == 0) {
        rowNotMeasured(id, label, unit, QStringLiteral("failed"), QStringLiteral("no measurement"),
                       target);
        return;
    }
    write({QStringLiteral("row"), id, label, unit, QStringLiteral("ok"), number(stats.median),
           number(stats.min), number(stats.max), QString::number(stats.n), target});
}

void Rows::rowNotMeasured(const QString &id, const QString &label, const QString &unit,
                          const QString &status, const QString &why, const QString &target)
{
    // The reason stands in the median's place and zeros fill the rest, so the record keeps the ten
    // fields of a measured row.
    write({QStringLiteral("row"), id, label, unit, status, why, QStringLiteral("0"),
           QStringLiteral("0"), QStringLiteral("0"), target});
}

void Rows::comparison(const QString &rowId, const QString &label, const Stats &stats,
                      const QString &ratioTarget)
{
    if (stats.n == 0) {
        comparisonNotMeasured(rowId, label, QStringLiteral("failed"),
                              QStringLiteral("no measurement"), ratioTarget);
        return;
    }
    // A comparison has no unit field, so it is one field shorter than a row.
    write({QStringLiteral("cmp"), rowId, label, QStringLiteral("ok"), number(stats.median),
           number(stats.min), number(stats.max), QString::number(stats.n), ratioTarget});
}

void Rows::comparisonNotMeasured(const QString &rowId, const QString &label, const QString &status,
                                 const QString &why, const QString &ratioTarget)
{
    write({QStringLiteral("cmp"), rowId, label, status, why, QStringLiteral("0"),
           QStringLiteral("0"), QStringLiteral("0"), ratioTarget});
}

void Rows::note(const QString &text)
{
    write({QStringLiteral("note"), text});
}

void Rows::write(QStringList fields)
{
    if (m_path.isEmpty())
        return;
    // With the tag "b", the row id "gap.wav" becomes "gap.wav.b" and its label ends in " [b]". A
    // comparison gets only the id suffix, which keeps it matched to the tagged row.
    if (!m_tag.isEmpty()) {
        if (fields[0] == u"note") {
            fields[1] = QStringLiteral("[") + m_tag + QStringLiteral("] ") + fields[1];
        } else {
            fields[1] += u'.' + m_tag;
            if (fields[0] == u"row")
                fields[2] += QStringLiteral(" [") + m_tag + u']';
        }
    }
    // Cleaning follows tagging, so the tag is covered too, and precedes the join, whose tabs must
    // survive.
    QStringList cleaned;
    for (const QString &field : fields)
        cleaned << clean(field);
    QFile file(m_path);
    // qFatal ends the program, so a run cannot go on while losing its rows.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        qFatal("Cannot write the rows file %s", qPrintable(m_path));
    file.write((cleaned.join(u'\t') + u'\n').toUtf8());
}

}  // namespace bench
