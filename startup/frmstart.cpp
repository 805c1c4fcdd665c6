#include "frmstart.h"

#include "pictures.h"
#include "twips.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {
constexpr int kDesignWidth = 3825;   // outer size in twips, before the pictures set it
constexpr int kDesignHeight = 2550;

// ---- Start-up trace (ZORVI_TRACE_STARTUP=1) ---------------------------------
// For the start-up benchmark: one line on stderr per moment, with the
// monotonic clock in milliseconds (the benchmark compares it with the moment
// it started the process) and the milliseconds since the process started as
// the kernel counts them (to its clock tick). Off unless the variable is 1.

double clockMs(clockid_t clock)
{
    timespec now{};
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

void traceStartup(const char *moment)
{
    if (tracing())
        std::fprintf(stderr, "zorvi-trace %s monotonic-ms=%s since-start-ms=%s\n", moment,
                     msText(clockMs(CLOCK_MONOTONIC)).constData(), msText(msSinceProcessStart()).constData());
}

// Traces the first paint of a window, then goes.
class FirstPaintTrace : public QObject
{
public:
    FirstPaintTrace(QWidget *window, const char *moment) : QObject(window), m_moment(moment)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            traceStartup(m_moment);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    const char *m_moment;
    bool m_done = false;
};

void traceFirstPaint(QWidget *window, const char *moment)
{
    if (tracing())
        new FirstPaintTrace(window, moment);
}

// The main window is the hand-over's to make; it is found among the shown ones.
void traceMainWindowPaint()
{
    if (!tracing())
        return;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"FRMZORVI" && window->isVisible())
            new FirstPaintTrace(window, "main-window-painted");
    }
}

} // namespace

FRMSTART::FRMSTART(std::function<void()> handOver) : m_handOver(std::move(handOver))
{
    setObjectName(QStringLiteral("FRMSTART"));
    setWindowTitle(QStringLiteral("ZORVIPlayer"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);

    // Back to front, so that the version label lies in front of the pictures.
    const auto makePicture = [this](const char *name, int bitmap, bool shown) {
        auto *picture = new QLabel(this);
        picture->setObjectName(QString::fromLatin1(name));
        picture->setGeometry(twips::rect(0, 0, 3840, 2400));
        picture->setProperty("bitmap", bitmap);
        picture->setVisible(shown);
        return picture;
    };
    IMGS1 = makePicture("IMGS1", 103, true);
    IMGS2 = makePicture("IMGS2", 102, false);
    IMGS3 = makePicture("IMGS3", 101, false);
    LBLVer = new QLabel(QStringLiteral("２．５"), this);
    LBLVer->setObjectName(QStringLiteral("LBLVer"));
    LBLVer->setGeometry(twips::rect(840, 1080, 735, 375));
    QFont font(QStringLiteral("ＭＳ Ｐ明朝"));
    font.setPointSizeF(15.75);
    font.setBold(true);
    LBLVer->setFont(font);

    TIMCLOSE = new QTimer(this);
    TIMCLOSE->setObjectName(QStringLiteral("TIMCLOSE"));
    TIMCLOSE->setInterval(50);
    connect(TIMCLOSE, &QTimer::timeout, this, &FRMSTART::TIMCLOSE_Timer);
    traceFirstPaint(this, "splash-painted");
    Form_Load();
}

void FRMSTART::Form_Load()
{
    // Centred with the design size; the pictures then make it larger from
    // the same top-left corner.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + (screen.width() - twips::toPixels(kDesignWidth)) / 2,
         screen.y() + (screen.height() - twips::toPixels(kDesignHeight)) / 2);
    setWindowIcon(pictures::icon(103));
    for (QLabel *picture : {IMGS3, IMGS2, IMGS1}) {
        const QPixmap bitmap = pictures::pixmap(pictures::Kind::Bitmap,
                                                picture->property("bitmap").toInt(), devicePixelRatio());
        picture->setPixmap(bitmap);
        picture->resize(bitmap.deviceIndependentSize().toSize());
    }
    // The client area is the picture, whatever the window manager's frame:
    // the designed outer size (picture + 400 twips of caption bar) would cut
    // the picture under a wider frame and leave a strip under a thinner one.
    setFixedSize(IMGS3->size());
    TIMCLOSE->start();
}

void FRMSTART::TIMCLOSE_Timer()
{
    ++COUNTER;
    switch (COUNTER) {
    case 8:
        IMGS2->show();
        IMGS1->hide();
        break;
    case 9:
        IMGS3->show();
        IMGS2->hide();
        break;
    case 10:
        IMGS3->hide();
        IMGS2->show();
        break;
    case 11:
        IMGS2->hide();
        IMGS1->show();
        break;
    case 25: {
        TIMCLOSE->stop();
        // For the moment between the two windows none is on screen; that
        // moment must not end the program.
        const bool quitOnLast = QApplication::quitOnLastWindowClosed();
        QApplication::setQuitOnLastWindowClosed(false);
        close();
        traceStartup("handover");
        m_handOver();
        traceStartup("main-window-shown");
        traceMainWindowPaint();
        QApplication::setQuitOnLastWindowClosed(quitOnLast);
        break;
    }
    default:
        break;
    }
}
