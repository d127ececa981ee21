#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tunvell::e2e {

// Runs a command to its end and returns its standard output; nullopt when it
// could not run or failed.
std::optional<QString> Run(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment, int timeoutMs = 20000);

// A private X display (Xvfb) with a small window manager, so that windows get
// frames, focus and close requests as on a desktop.
class VirtualDisplay {
public:
    struct Options {
        bool windowManager = true;
        // Bits per pixel of the screen; at 16 no window takes 32-bit pixels.
        int depth = 24;
        QSize screen{1024, 768};
        // Further arguments for the server (say, "-auth FILE").
        QStringList serverArguments;
    };

    ~VirtualDisplay();
    // withWindowManager false leaves top-level windows mapped straight on the
    // root window, which lets a watcher see exactly when they appear.
    bool Start(const QString& runtimeDirectory, bool withWindowManager = true);
    bool Start(const QString& runtimeDirectory, const Options& options);
    // Ends the server, as a display that goes away does.
    void StopServer();
    QString Name() const { return name_; }
    qint64 ServerPid() const { return xvfb_.processId(); }
    // The system environment with this display and its runtime directory.
    const QProcessEnvironment& Environment() const { return environment_; }
    // Starts a tray host at the bottom right; false where none can run.
    bool StartTray();

private:
    QProcess xvfb_;
    QProcess windowManager_;
    QProcess tray_;
    QString name_;
    QProcessEnvironment environment_;
};

// A private PulseAudio server whose default sink is a null sink.
class SoundServer {
public:
    ~SoundServer();
    bool Start(const QString& directory);
    void Stop();
    bool IsRunning() const { return started_; }
    // The variables that lead clients to this server.
    void AddTo(QProcessEnvironment& environment) const;
    QString Directory() const { return directory_; }

private:
    QString directory_;
    bool started_ = false;
};

// A private session bus (dbus-daemon --session), as a desktop session has one.
class SessionBus {
public:
    ~SessionBus();
    bool Start();
    // Ends the daemon at once, as a bus that goes away under its clients.
    void Stop();
    QString Address() const { return address_; }
    // Leads clients to this bus.
    void AddTo(QProcessEnvironment& environment) const;

private:
    QProcess daemon_;
    QString address_;
};

// Leads clients to no session bus at all.
void RemoveSessionBus(QProcessEnvironment& environment);

// Writes into `folder` a song store listing `songs` in order (into the store
// already there, if any), and a settings
// file when `config` is not empty; false when either cannot be written.
bool WriteSongsAndSettings(const QString& folder, const QStringList& songs,
                           const QByteArray& config);

// A fresh program directory: a copy of the player `binary` with the files of
// WriteSongsAndSettings; null when it cannot be laid out.
std::unique_ptr<QTemporaryDir> LayOutProgram(const QString& binary, const QStringList& songs,
                                             const QByteArray& config);

// Ends a player a case left running (at once: its exit is not under test).
void KillProcess(QProcess& process);
void KillProcesses(std::vector<std::unique_ptr<QProcess>>& processes);

// A private runtime directory (mode 0700) named `name` below `parent`, as a
// desktop session has one.
QString MakeRuntimeDirectory(const QString& parent, const QString& name);

// Runs a suite of cases; a suite whose environment could not start here and
// that failed nothing ends with the exit status CTest counts as skipped (77).
// The flag is read after the run, since the suite's cases set it.
int RunSuite(QObject& test, int argc, char** argv, const bool& environmentMissing);

// Starts a suite's own display (with its window manager) and sound server
// below `scratch`; the reason to skip the suite when either cannot start here.
std::optional<QString> StartDesktop(VirtualDisplay& display, SoundServer& sound,
                                    const QString& scratch);

// What a program started on this display and sound server sees: neither the
// headless platform nor the silent audio driver of the unit tests.
QProcessEnvironment ClientEnvironment(const VirtualDisplay& display, const SoundServer& sound);

// Records what the null sink plays, as 16-bit stereo at 44100 Hz.
class Recorder {
public:
    struct Options {
        // The monitor of the sink to hear.
        QString source = QStringLiteral("nullsink.monitor");
        // A recorder asking for a short latency makes the sink render in
        // short blocks too; a long one leaves the sink as the player has it.
        int latencyMs = 20;
    };

    ~Recorder();
    bool Start(const QProcessEnvironment& environment, const QString& file) {
        return Start(environment, file, Options{});
    }
    bool Start(const QProcessEnvironment& environment, const QString& file,
               const Options& options);
    // Stops and returns the left channel as floats in -1..1.
    std::vector<float> Stop();

private:
    QProcess parec_;
    QString file_;
};

// Which of `candidates` (Hz) dominates the stretch [from, to) seconds of the
// samples at 44100 Hz; 0 when the stretch is silent or none stands out.
double DominantTone(const std::vector<float>& samples, double from, double to,
                    const std::vector<double>& candidates);

// The path of one of the test fixtures in the source tree.
QString Fixture(const QString& name);

// Listens to the default source in two-second stretches, for up to
// `stretches` of them, until `hertz` leads among the fixtures' tones (440,
// 1000 and 2500 Hz); the recording goes to `rawFile`. The first sound of a
// fresh Wine prefix can take seconds to come.
bool ToneHeard(const QProcessEnvironment& environment, const QString& rawFile, double hertz,
               int stretches = 10);

// The tone of each quarter second, as DominantTone gives it.
std::vector<double> ToneTimeline(const std::vector<float>& samples,
                                 const std::vector<double>& candidates);

// X windows through xdotool.
class Desktop {
public:
    explicit Desktop(QProcessEnvironment environment) : environment_(std::move(environment)) {}

    // The first visible window whose name matches exactly, waiting up to timeoutMs.
    std::optional<QString> WaitForWindow(const QString& name, int timeoutMs = 10000) const;
    bool WindowExists(const QString& name) const;
    std::optional<QRect> Geometry(const QString& window) const;
    // Clicks at client coordinates of the window.
    bool Click(const QString& window, int x, int y) const;
    bool DoubleClick(const QString& window, int x, int y) const;
    // Clicks with a button at screen coordinates.
    bool ClickScreen(QPoint point, int button) const;
    // Two left clicks at screen coordinates, as quickly as a user's double-click.
    bool DoubleClickScreen(QPoint point) const;
    // The centre of the program's icon in the tray, in screen coordinates.
    std::optional<QPoint> TrayIcon(const QString& program, int timeoutMs = 5000) const;
    bool Minimise(const QString& window) const;
    // What the screen shows of the window's client area in rect, as the X
    // server has it; a null image when it cannot be read.
    QImage Picture(const QString& window, const QRect& rect) const;
    // Keys to whatever has the keyboard now (a pop-up menu, say).
    bool KeyToFocus(const QString& keys) const;
    bool Key(const QString& window, const QString& keys) const;
    bool Type(const QString& window, const QString& text) const;

private:
    QProcessEnvironment environment_;
};

// Opens the scan window from the main window, scans `folder` and clicks import.
// The scan window, or nullopt where a step failed.
std::optional<QString> ScanAndImport(const Desktop& desktop, const QString& mainWindow,
                                     const QString& folder);

}  // namespace tunvell::e2e
