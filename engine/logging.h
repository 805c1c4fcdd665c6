#pragma once

#include <QLoggingCategory>

// The program's reports of problems on standard error: qCWarning(zorviLog).
// Qt's default message pattern puts the category's name before the text, so
// a report reads "zorvi: <what went wrong>". QT_LOGGING_RULES="zorvi=false"
// silences them.
Q_DECLARE_LOGGING_CATEGORY(zorviLog)
