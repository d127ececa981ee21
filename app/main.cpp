#include <cstdio>
#include <optional>

#include <QApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/desktop_bus/audio_watch.h"
#ifndef _WIN32
#include "app/accessibility_bus_guard.h"
#include "app/desktop_bus/desktop_bus.h"
#include "app/display_check.h"
#endif
#include "app/main_window.h"
#include "app/shell.h"
#include "core/file_locations.h"
#include "core/local_clock.h"
#include "core/player_state.h"
#include "core/qt_prompts.h"
#include "core/random_source.h"
#include "playback/engine.h"
#include "spectrum/spectrum.h"
#include "volume/system_mixer.h"
#include "volume/volume_control.h"

namespace {

#ifdef NDEBUG
// A desktop program has no console to talk to: the release build keeps quiet
// and only lets through what ends the program (a fatal message, or the
// player's own critical line when it cannot start).
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg || type == QtCriticalMsg) {
        std::fputs(qPrintable(message), stderr);
        std::fputc('\n', stderr);
    }
}
#endif

// Releases the state record on every way out of main.
class ReleaseAtExit {
public:
    explicit ReleaseAtExit(tunvell::PlayerState& state) : state_(state) {}
    ~ReleaseAtExit() { tunvell::ReleaseGlobals(state_); }
    ReleaseAtExit(const ReleaseAtExit&) = delete;
    ReleaseAtExit& operator=(const ReleaseAtExit&) = delete;

private:
    tunvell::PlayerState& state_;
};

}  // namespace

int main(int argc, char* argv[]) {
#ifdef NDEBUG
    qInstallMessageHandler(QuietMessages);
#endif
#ifndef _WIN32
    if (const std::optional<QString> problem = tunvell::DisplayProblem(argc, argv)) {
        qCritical().noquote() << *problem;
        return 1;
    }
#endif
    QApplication app(argc, argv);
    // Desktops match the window to its menu entry, and so to its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("tunvell"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The program speaks Chinese whatever the locale, so Qt's own buttons and
    // dialogs ("是", "否", the file dialog) do too, where the translation exists.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    const tunvell::FileLocations files = tunvell::DecideFileLocations(
        QCoreApplication::applicationDirPath(), tunvell::SystemEnvironment);
    // "name.edb" is opened by its relative name and so found in the data folder.
    tunvell::EnterFileLocations(files);

    tunvell::PlayerState state;
    tunvell::AllocateSpectrumBuffers(state);
    const ReleaseAtExit release(state);

    tunvell::QtPrompts prompts;
    tunvell::SystemMixer mixer;
    if (!tunvell::OpenMasterVolume(mixer, prompts)) {
        return 0;
    }

    const std::unique_ptr<tunvell::AudioOutput> engine = tunvell::MakeAudioEngine();
    // Lets the desktop's media controls hear what the handlers change.
    const auto audio = std::make_unique<tunvell::AudioWatch>(*engine);
    tunvell::SystemClock clock;
    tunvell::MersenneRandom random;
    tunvell::MainWindow window(
        tunvell::Services{state, *audio, mixer, prompts, clock, random, files});
    QObject::connect(&window, &tunvell::MainWindow::windowDestroyed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    tunvell::StartPlayer(window);
    if (window.IsDestroyed()) {
        return 0;
    }
#ifndef _WIN32
    tunvell::GuardAccessibilityBus();
    const std::unique_ptr<tunvell::DesktopBus> desktopBus =
        tunvell::OfferOnSessionBus(window, *audio);
#endif
    return QApplication::exec();
}
