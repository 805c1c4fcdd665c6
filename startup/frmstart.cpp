#include "startup/frmstart.h"

#include "resources/pictures/pictures.h"
#include "resources/version.h"
#include "startup/startuptrace.h"
#include "ui/classic/fonts.h"
#include "ui/classic/twips.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int kDesignWidth = 3825;  // outer size in twips, before the pictures set it
constexpr int kDesignHeight = 2550;

// The text in full-width characters, as the splash shows the version: "２．５".
QString fullWidth(QLatin1StringView text)
{
    QString wide;
    for (const char c : text)
        wide.append(QChar(char16_t(c - u'!' + u'！')));
    return wide;
}
}  // namespace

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
    LBLVer = new QLabel(fullWidth(QLatin1StringView(ZORVI_VERSION_SHORT)), this);
    LBLVer->setObjectName(QStringLiteral("LBLVer"));
    LBLVer->setGeometry(twips::rect(840, 1080, 735, 375));
    QFont font(fonts::kMincho);
    font.setPointSizeF(15.75);
    font.setBold(true);
    LBLVer->setFont(font);

    TIMCLOSE = new QTimer(this);
    TIMCLOSE->setObjectName(QStringLiteral("TIMCLOSE"));
    TIMCLOSE->setInterval(50);
    connect(TIMCLOSE, &QTimer::timeout, this, &FRMSTART::TIMCLOSE_Timer);
    startuptrace::firstPaint(this, "splash-painted");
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
        const QPixmap bitmap = pictures::pixmap(
            pictures::Kind::Bitmap, picture->property("bitmap").toInt(), devicePixelRatio());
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
        startuptrace::moment("handover");
        m_handOver();
        startuptrace::moment("main-window-shown");
        startuptrace::mainWindowPaint();
        QApplication::setQuitOnLastWindowClosed(quitOnLast);
        break;
    }
    default: break;
    }
}
