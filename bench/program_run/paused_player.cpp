// The program with an entry paused, for the idle benchmark: the main window
// and the GStreamer device put together as main() puts them together (the
// splash left out), the file on the command line played and then paused
// with the media control's own pause button, as a user pauses it. Prints
// "zorvi-paused ready mode=N" on stderr once paused (N is 529 when paused).
//
//   zorvi-paused-player FILE
#include "media/gst/gstreamerdevice.h"
#include "media/mcicontrol.h"
#include "settings/settingsstore.h"
#include "ui/classic/fonts.h"
#include "ui/main/frmzorvi.h"
#include "ui/mmcontrol/mmcontrol.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorvi-paused-player FILE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("ZORVIPlayer"));
    installFontSubstitutes();

    SettingsStore store;
    const mci::GstDevice::Options options = mci::GstDevice::Options::fromEnvironment();
    mci::GstDevice::preloadSoundfont(options.soundfont);
    DialogPrompts prompts;
    FRMZORVI window(std::make_unique<mci::GstDevice>(options), store, prompts);
    prompts.setOwner(&window);
    window.Form_Load(file);
    window.show();

    // A moment of playing first, as a listener would have.
    QTimer::singleShot(1000, &window, [&window] {
        if (auto *pause = window.MCIZORVI->findChild<QToolButton *>(QStringLiteral("PauseButton")))
            pause->click();
        std::fprintf(stderr, "zorvi-paused ready mode=%d\n", window.mci().mode());
    });
    return app.exec();
}
