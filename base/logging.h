#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringView>

// The program's reports of problems on standard error: qCWarning(zorviLog).
// Qt's default message pattern puts the category's name before the text, so
// a report reads "zorvi: <what went wrong>". QT_LOGGING_RULES="zorvi=false"
// silences them.
Q_DECLARE_LOGGING_CATEGORY(zorviLog)

namespace logging {

// The text with no control character left: C0 and DEL are written as "\x"
// and two hex digits ("\x1b"), C1 as "\u" and four ("\u009b"). Reports name
// files, and a name may hold escape sequences that a terminal would obey.
// A byte of a name that is not UTF-8 (pathcodec's escape) is written as
// "\x" and its value too: the name's real bytes, and nothing a terminal that
// reads 8-bit C1 controls could take for one.
QString escapedForLog(QStringView text);

// Every message of the process, Qt's own included, reaches the handler that
// was in place before (Qt's default: its message pattern on standard error)
// with its control characters escaped, so no report can forget to. Installed
// once, first thing in main(); a second call changes nothing.
void installEscapingHandler();

}  // namespace logging
