#include "base/logging.h"

#include "base/pathcodec.h"

#include <atomic>

Q_LOGGING_CATEGORY(zorviLog, "zorvi", QtWarningMsg)

namespace logging {

namespace {

// Messages come from any thread.
std::atomic<QtMessageHandler> g_next {nullptr};

QString hex(unsigned value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

// How a character is written; empty text for as it is.
QString escapeOf(char16_t c)
{
    if (c < 0x20 || c == 0x7F)
        return QStringLiteral("\\x") + hex(c, 2);
    if (c >= 0x80 && c <= 0x9F)
        return QStringLiteral("\\u") + hex(c, 4);
    if (c >= pathcodec::kFirstEscape && c <= pathcodec::kLastEscape)
        return QStringLiteral("\\x") + hex(0x80 + (c - pathcodec::kFirstEscape), 2);
    return {};
}

void escapingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_next.load()(type, context, escapedForLog(message));
}

}  // namespace

QString escapedForLog(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const QString escape = escapeOf(c.unicode());
        if (escape.isEmpty())
            escaped += c;
        else
            escaped += escape;
    }
    return escaped;
}

// The handler in place is taken out before ours goes in, so ours never runs
// without one to hand on to. Qt answers its default handler for none.
void installEscapingHandler()
{
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    if (previous != escapingHandler)
        g_next = previous;
    qInstallMessageHandler(escapingHandler);
}

}  // namespace logging
