#include "startup/startuptrace.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace startuptrace {

namespace {

double clockMs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The process's start from /proc/self/stat (field 22, clock ticks since boot),
// on the boot-time clock it is counted on.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startMs = fields[19].toDouble() * 1e3 / double(sysconf(_SC_CLK_TCK));
    return clockMs(CLOCK_BOOTTIME) - startMs;
}

// Milliseconds with three decimals and a point whatever the locale says.
QByteArray msText(double ms)
{
    return QByteArray::number(ms, 'f', 3);
}

bool tracing()
{
    static const bool on = qEnvironmentVariable("ZORVI_TRACE_STARTUP") == u"1";
    return on;
}

// Traces the first paint of a window, then goes.
class FirstPaintTrace : public QObject
{
public:
    FirstPaintTrace(QWidget *window, const char *name) : QObject(window), m_name(name)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            moment(m_name);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    const char *m_name;
    bool m_done = false;
};

}  // namespace

// Plain stderr, not the logging categories: the line is the benchmark's
// protocol and must not change with a message pattern.
void moment(const char *name)
{
    if (tracing())
        std::fprintf(stderr, "zorvi-trace %s monotonic-ms=%s since-start-ms=%s\n", name,
                     msText(clockMs(CLOCK_MONOTONIC)).constData(),
                     msText(msSinceProcessStart()).constData());
}

void firstPaint(QWidget *window, const char *name)
{
    if (tracing())
        new FirstPaintTrace(window, name);
}

void mainWindowPaint()
{
    if (!tracing())
        return;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"FRMZORVI" && window->isVisible())
            new FirstPaintTrace(window, "main-window-painted");
    }
}

}  // namespace startuptrace
