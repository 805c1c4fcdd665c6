// ZORVIPlayer: the splash window first, then the main window with the real
// media device.
#include "base/logging.h"
#include "media/gst/gstreamerdevice.h"
#include "player/module1.h"
#include "resources/version.h"
#include "settings/layout.h"
#include "settings/settingsstore.h"
#include "startup/commandline.h"
#include "startup/frmstart.h"
#include "startup/oneplayer.h"
#include "ui/classic/fonts.h"
#include "ui/main/frmzorvi.h"
#include "ui/mpris/mprisservice.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QPointer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kUsage[]
    = "使い方: zorvi [ファイル]\n"
      "  ファイル    起動時に再生する MIDI / WAVE / AVI ファイル (空白を含むパスもそのまま)\n"
      "              または .m3u / .m3u8 / .pls のプレイリスト (その曲目を順に再生します)\n"
      "  --version   バージョンを表示して終了します\n"
      "  --help      この説明を表示して終了します\n"
      "\n"
      "Usage: zorvi [FILE]\n"
      "  FILE        a MIDI, wave or AVI file to play at start (the whole text after the\n"
      "              program name is one path, spaces included), or an .m3u, .m3u8 or\n"
      "              .pls playlist, whose entries become the playlist\n"
      "  --version   print the version and exit\n"
      "  --help      print this help and exit\n"
      "Settings: $XDG_CONFIG_HOME/ZORVIPlayer (~/.config/ZORVIPlayer).\n"
      "CD drive: /dev/cdrom, or ZORVI_CD_DEVICE=/dev/sr1 or a .cue image.\n";

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The device settings: the CD drive from ZORVI_CD_DEVICE (tests, odd
// machines) or else the store, the soundfont from the store.
// The soundfont takes some 50 to 120 ms to load and some 30 MB to hold. A
// start that may play MIDI loads it during the splash; any other loads it
// once a playlist with MIDI comes, so that a player of wave and AVI files
// never holds it.
void loadSoundfontOnceMidiComes(const QString &soundfont, const PlayerState &state)
{
    QObject::connect(&state, &PlayerState::playlistChanged, &state, [soundfont, &state] {
        if (hasMidiEntry(state.paths()))
            mci::GstDevice::preloadSoundfont(soundfont);
    });
}

mci::GstDevice::Options deviceOptions(const SettingsStore &store)
{
    mci::GstDevice::Options options = mci::GstDevice::Options::fromEnvironment();
    const QString drive = store.read(layout::kZorviPlayer, layout::kDevice, layout::kCdDrive);
    if (!drive.isEmpty() && qEnvironmentVariableIsEmpty("ZORVI_CD_DEVICE"))
        options.cdDevice = drive;
    const QString soundfont = store.read(layout::kZorviPlayer, layout::kDevice, layout::kSoundfont);
    if (!soundfont.isEmpty())
        options.soundfont = soundfont;
    return options;
}

}  // namespace

int main(int argc, char **argv)
{
    logging::installEscapingHandler();
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("ZORVIPlayer " ZORVI_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!hasDisplay()) {
        qCWarning(zorviLog,
                  "ZORVIPlayer needs a display; without one, run it as: xvfb-run -a zorvi [FILE]");
        return 1;
    }

    // The arguments are the command-line text, never options of Qt's own.
    const QString commandLine = commandLineText(argc, argv);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // The name only: a display name would be added to every window's caption.
    QApplication::setApplicationName(QStringLiteral("ZORVIPlayer"));
    QApplication::setApplicationVersion(QStringLiteral(ZORVI_VERSION));
    installFontSubstitutes();

    // One player per desktop session: a player already running takes this
    // start's file and comes to the front.
    std::unique_ptr<MprisService> desktop;
    if (const auto bus = oneplayer::sessionBus()) {
        desktop = std::make_unique<MprisService>(*bus);
        if (!desktop->claimName()) {
            if (oneplayer::handOver(*bus, commandLine))
                return 0;
            desktop->claimInstanceName();
        }
    }

    SettingsStore store;
    const mci::GstDevice::Options options = deviceOptions(store);
    if (startMayPlayMidi(store, commandLine))
        mci::GstDevice::preloadSoundfont(options.soundfont);
    DialogPrompts prompts;
    QPointer<FRMZORVI> mainWindow;

    auto *splash = new FRMSTART([&] {
        mainWindow = new FRMZORVI(std::make_unique<mci::GstDevice>(options), store, prompts);
        loadSoundfontOnceMidiComes(options.soundfont, mainWindow->state);
        mainWindow->setAttribute(Qt::WA_DeleteOnClose);
        prompts.setOwner(mainWindow);
        mainWindow->Form_Load(desktop ? desktop->startupCommandLine(commandLine) : commandLine);
        mainWindow->show();
        if (desktop)
            desktop->setWindow(mainWindow);
    });
    splash->show();
    const int result = app.exec();
    desktop.reset();  // off the bus before the window goes
    delete mainWindow;  // after End, the window is still there
    // A medium whose file stopped answering is not waited for long: the
    // thread that waits on its read ends with the process. Nothing is lost
    // by leaving at once, every setting is on disk when its command returns.
    if (!mci::GstDevice::letGoOfStuckMedia(std::chrono::milliseconds(500))) {
        qCWarning(zorviLog, "quitting without waiting for files that do not answer");
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
