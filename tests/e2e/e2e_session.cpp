/*
 * Sets up and drives the outside world of an end-to-end test: a private X server with window
 * manager and tray host, a private D-Bus daemon and PulseAudio server, each owned by a QProcess or
 * a shell script and stopped when its object is destroyed. StartDesktop starts the display and
 * sound server, ClientEnvironment merges their variables, and Desktop hands that environment to
 * each xdotool, xwininfo or import call made through Run. Recorder captures what the null sink
 * plays into a raw file, and DominantTone and ToneTimeline find which candidate tone it holds with
 * the Goertzel algorithm. Start must succeed before Environment, AddTo or Desktop calls, since
 * they read the names, addresses and paths Start records.
 */
#include "tests/e2e/e2e_session.h"

#include <cmath>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include "library/song_database.h"

namespace tunvell::e2e {

namespace {

// Samples per second assumed by all audio analysis here; it must match the --rate given to parec
// in Recorder::Start.
constexpr int SAMPLE_RATE = 44100;

// Asks the process to end, gives it 3 s, then kills it and waits another 3 s; a process never
// started or already ended is left alone, so destructors can call this unconditionally.
void StopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// TUNVELL_SOURCE_DIR is a compile-time string, so literal concatenation yields the script's
// absolute path in the source tree.
QString SoundServerScript() {
    return QStringLiteral(TUNVELL_SOURCE_DIR "/tests/e2e/sound_server.sh");
}

}  // namespace

// Allows 5 s to start and timeoutMs to finish; a child that overruns is stopped so it cannot
// outlive the QProcess. A crash or a nonzero exit also gives nullopt, and standard output is read
// only after the end, decoded as UTF-8.
std::optional<QString> Run(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        return std::nullopt;
    }
    if (!process.waitForFinished(timeoutMs)) {
        StopProcess(process);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The tray host and window manager are clients of the X server, so they end before it.
VirtualDisplay::~VirtualDisplay() {
    StopProcess(tray_);
    StopProcess(windowManager_);
    StopProcess(xvfb_);
}

// Only the window manager flag is chosen here; screen size, depth and server arguments keep their
// Options defaults.
bool VirtualDisplay::Start(const QString& runtimeDirectory, bool withWindowManager) {
    Options options;
    options.windowManager = withWindowManager;
    return Start(runtimeDirectory, options);
}

// The window manager and tray host are left as they are and only end in the destructor.
void VirtualDisplay::StopServer() {
    StopProcess(xvfb_);
}

bool VirtualDisplay::Start(const QString& runtimeDirectory, const Options& options) {
    const bool withWindowManager = options.windowManager;
    // -displayfd picks a free display and tells which on the descriptor given.
    xvfb_.setProgram(QStringLiteral("Xvfb"));
    // With the defaults the screen argument reads "1024x768x24"; serverArguments are appended
    // after "-nolisten tcp".
    xvfb_.setArguments(QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                   QStringLiteral("-screen"), QStringLiteral("0"),
                                   QStringLiteral("%1x%2x%3")
                                       .arg(options.screen.width())
                                       .arg(options.screen.height())
                                       .arg(options.depth),
                                   QStringLiteral("-nolisten"), QStringLiteral("tcp")} +
                       options.serverArguments);
    // What the server says on its error stream (keymap warnings at every client)
    // would fill an unread pipe and stall the server.
    xvfb_.setStandardErrorFile(QProcess::nullDevice());
    xvfb_.start();
    if (!xvfb_.waitForStarted(5000)) {
        return false;
    }
    // Waits up to 10 s for a whole line, gathering output that may arrive in pieces; each wait
    // lasts at most 500 ms, so a server that exits is noticed quickly.
    QElapsedTimer clock;
    clock.start();
    QByteArray line;
    while (!line.contains('\n') && clock.elapsed() < 10000) {
        if (!xvfb_.waitForReadyRead(500) && xvfb_.state() == QProcess::NotRunning) {
            return false;
        }
        line += xvfb_.readAllStandardOutput();
    }
    // On timeout Xvfb is still running; it is stopped only by StopServer or the destructor.
    if (!line.contains('\n')) {
        return false;
    }
    // trimmed drops the newline: a reply of "5\n" gives the name ":5".
    name_ = QLatin1Char(':') + QString::fromLatin1(line.trimmed());

    // Built from the system environment, so PATH and other variables reach every client started
    // with it.
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("DISPLAY"), name_);
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory);
    if (!withWindowManager) {
        return true;
    }
    windowManager_.setProcessEnvironment(environment_);
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(QProcess::nullDevice());
    windowManager_.start(QStringLiteral("openbox"), {});
    // The desktop works without a window manager too, only less like a real one.
    windowManager_.waitForStarted(5000);
    // Gives the window manager time to take over the root window before clients map windows; its
    // start is not checked.
    QThread::msleep(500);
    return true;
}

// Returns at once when a tray host already runs; otherwise starts one with the environment Start
// built, so it lands on this display.
bool VirtualDisplay::StartTray() {
    if (tray_.state() == QProcess::Running) {
        return true;
    }
    tray_.setProcessEnvironment(environment_);
    tray_.setStandardOutputFile(QProcess::nullDevice());
    tray_.setStandardErrorFile(QProcess::nullDevice());
    tray_.start(QStringLiteral("trayer"),
                {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                 QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                 QStringLiteral("--width"), QStringLiteral("60"), QStringLiteral("--height"),
                 QStringLiteral("24"), QStringLiteral("--SetDockType"), QStringLiteral("true")});
    if (!tray_.waitForStarted(5000)) {
        return false;
    }
    // A host that exits within this half second is reported as false rather than as running.
    QThread::msleep(500);
    return tray_.state() == QProcess::Running;
}

SessionBus::~SessionBus() {
    Stop();
}

// --print-address=1 makes the daemon write its bus address as a line on standard output, which is
// polled for up to 5 s in 200 ms steps.
bool SessionBus::Start() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) {
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!daemon_.canReadLine() && waited.elapsed() < 5000) {
        daemon_.waitForReadyRead(200);
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    // No address means clients could not find the bus, so the daemon is stopped and Start fails.
    if (address_.isEmpty()) {
        StopProcess(daemon_);
        return false;
    }
    return true;
}

// Kills without a terminate request; address_ is kept, so AddTo still hands out the address of a
// bus now gone.
void SessionBus::Stop() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.kill();
        daemon_.waitForFinished(3000);
    }
}

// Before a successful Start address_ is empty, which gives the same result as RemoveSessionBus.
void SessionBus::AddTo(QProcessEnvironment& environment) const {
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
}

void RemoveSessionBus(QProcessEnvironment& environment) {
    // An empty address: neither a bus of the machine nor one started on demand
    // for the display is found.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString());
}

// Songs are appended to an existing store, or to a newly created empty one; AddRecord results are
// not checked. config.ini is truncated and rewritten, and a short write gives false.
bool WriteSongsAndSettings(const QString& folder, const QStringList& songs,
                           const QByteArray& config) {
    const QDir directory(folder);
    const QString store = directory.filePath(SONG_DATABASE_NAME);
    SongDatabase database;
    // A portable folder brings its empty store along.
    if (!(QFile::exists(store) || SongDatabase::CreateEmpty(store)) || !database.Open(store)) {
        return false;
    }
    for (const QString& song : songs) {
        database.AddRecord(song);
    }
    database.Close();
    if (config.isEmpty()) {
        return true;
    }
    QFile file(directory.filePath(QStringLiteral("config.ini")));
    return file.open(QIODevice::WriteOnly) && file.write(config) == config.size();
}

// The binary is copied under the name "tunvell" into a fresh temporary directory; on failure the
// returned null lets the QTemporaryDir be destroyed, which by default removes the directory.
std::unique_ptr<QTemporaryDir> LayOutProgram(const QString& binary, const QStringList& songs,
                                             const QByteArray& config) {
    auto directory = std::make_unique<QTemporaryDir>();
    if (!QFile::copy(binary, directory->filePath(QStringLiteral("tunvell"))) ||
        !WriteSongsAndSettings(directory->path(), songs, config)) {
        return nullptr;
    }
    return directory;
}

// Kills at once, with no terminate request, and waits up to 5 s for the exit.
void KillProcess(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Each process is killed before clear() destroys its QProcess object, leaving the vector empty.
void KillProcesses(std::vector<std::unique_ptr<QProcess>>& processes) {
    for (auto& process : processes) {
        KillProcess(*process);
    }
    processes.clear();
}

// The mkpath result is not checked; permissions are set to owner-only even when the directory
// already existed.
QString MakeRuntimeDirectory(const QString& parent, const QString& name) {
    const QString path = QDir(parent).filePath(name);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// && binds before ?:, so 0 failures with the flag set give 77, 2 failures with it set give 2, and
// 0 failures without it give 0.
int RunSuite(QObject& test, int argc, char** argv, const bool& environmentMissing) {
    const int failures = QTest::qExec(&test, argc, argv);
    return failures == 0 && environmentMissing ? 77 : failures;
}

// The display starts with its window manager and XDG runtime directory "xdg", the sound server in
// "pulse" below scratch. If sound fails, the display keeps running until its object is destroyed.
std::optional<QString> StartDesktop(VirtualDisplay& display, SoundServer& sound,
                                    const QString& scratch) {
    if (!display.Start(MakeRuntimeDirectory(scratch, QStringLiteral("xdg")))) {
        return QStringLiteral("Xvfb cannot start here");
    }
    if (!sound.Start(QDir(scratch).filePath(QStringLiteral("pulse")))) {
        return QStringLiteral("PulseAudio cannot start here");
    }
    return std::nullopt;
}

// Starts from the display's environment, so DISPLAY and XDG_RUNTIME_DIR are kept; the sound
// variables are added after the removals.
QProcessEnvironment ClientEnvironment(const VirtualDisplay& display, const SoundServer& sound) {
    QProcessEnvironment environment = display.Environment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("SDL_AUDIODRIVER"));
    sound.AddTo(environment);
    return environment;
}

SoundServer::~SoundServer() {
    Stop();
}

// directory_ is set before the script runs, so Stop and AddTo use it even after a failed start.
// The script gets 30 s, success means exit status 0, and its output is ignored.
bool SoundServer::Start(const QString& directory) {
    directory_ = directory;
    const auto output =
        Run(QStringLiteral("bash"), {SoundServerScript(), QStringLiteral("start"), directory},
            QProcessEnvironment::systemEnvironment(), 30000);
    started_ = output.has_value();
    return started_;
}

// Runs the stop script only after a successful Start, so destroying a server that never started
// does nothing; the script's result is ignored and started_ is cleared anyway.
void SoundServer::Stop() {
    if (!started_) {
        return;
    }
    Run(QStringLiteral("bash"), {SoundServerScript(), QStringLiteral("stop"), directory_},
        QProcessEnvironment::systemEnvironment());
    started_ = false;
}

// For a directory "/tmp/s/pulse", PULSE_SERVER becomes "unix:/tmp/s/pulse/runtime/native".
void SoundServer::AddTo(QProcessEnvironment& environment) const {
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"),
                       directory_ + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), directory_ + QStringLiteral("/state"));
    environment.insert(QStringLiteral("PULSE_SERVER"),
                       QStringLiteral("unix:") + directory_ + QStringLiteral("/runtime/native"));
}

Recorder::~Recorder() {
    StopProcess(parec_);
}

// parec's standard output goes straight into file; --raw writes no header, so each frame is 4
// bytes (two 16-bit channels). Only the process start is checked.
bool Recorder::Start(const QProcessEnvironment& environment, const QString& file,
                     const Options& options) {
    file_ = file;
    parec_.setProcessEnvironment(environment);
    parec_.setStandardOutputFile(file);
    parec_.start(QStringLiteral("parec"),
                 {QStringLiteral("-d"), options.source, QStringLiteral("--raw"),
                  QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                  QStringLiteral("--channels=2"),
                  QStringLiteral("--latency-msec=%1").arg(options.latencyMs)});
    return parec_.waitForStarted(5000);
}

// frameCount = bytes / 4, so a trailing partial frame is dropped; one second of sound, 176400
// bytes, gives 44100 frames. Even-indexed samples are the left channel, and dividing by 32768 maps
// -32768..32767 onto -1..0.99997. A file that cannot be opened gives an empty vector.
std::vector<float> Recorder::Stop() {
    StopProcess(parec_);
    QFile file(file_);
    std::vector<float> left;
    if (!file.open(QIODevice::ReadOnly)) {
        return left;
    }
    const QByteArray bytes = file.readAll();
    const auto* frames = reinterpret_cast<const std::int16_t*>(bytes.constData());
    const qsizetype frameCount = bytes.size() / 4;
    left.reserve(static_cast<std::size_t>(frameCount));
    for (qsizetype i = 0; i < frameCount; ++i) {
        left.push_back(static_cast<float>(frames[2 * i]) / 32768.0f);
    }
    return left;
}

// TUNVELL_SOURCE_DIR is fixed at compile time, so the fixtures are read from the source tree, not
// a copy.
QString Fixture(const QString& name) {
    return QStringLiteral(TUNVELL_SOURCE_DIR "/tests/fixtures/") + name;
}

// Each stretch uses a new Recorder that overwrites rawFile and waits 2 s with qWait, which keeps
// the event loop running. Only the part after the first 0.25 s is analysed, and exact equality
// works because DominantTone returns one of the candidate values or 0. A recorder that fails to
// start ends the search at once.
bool ToneHeard(const QProcessEnvironment& environment, const QString& rawFile, double hertz,
               int stretches) {
    for (int stretch = 0; stretch < stretches; ++stretch) {
        Recorder recorder;
        if (!recorder.Start(environment, rawFile)) {
            return false;
        }
        QTest::qWait(2000);
        const std::vector<float> heard = recorder.Stop();
        if (DominantTone(heard, 0.25, static_cast<double>(heard.size()) / 44100,
                         {440, 1000, 2500}) == hertz) {
            return true;
        }
    }
    return false;
}

double DominantTone(const std::vector<float>& samples, double from, double to,
                    const std::vector<double>& candidates) {
    // A negative from is clamped to 0 and a to past the end is clipped to the sample count.
    const auto begin = static_cast<std::size_t>(std::max(0.0, from) * SAMPLE_RATE);
    const auto end = std::min(samples.size(), static_cast<std::size_t>(to * SAMPLE_RATE));
    // More than 64 samples are needed; a 0.25 s stretch has 11025.
    if (end <= begin + 64) {
        return 0;
    }
    const auto count = static_cast<double>(end - begin);
    double energy = 0;
    for (std::size_t i = begin; i < end; ++i) {
        energy += static_cast<double>(samples[i]) * samples[i];
    }
    const double rms = std::sqrt(energy / count);
    // An RMS below 0.01 counts as silence, and no tone is reported.
    if (rms < 0.01) {
        return 0;
    }
    // Goertzel's power of each candidate, as a share of a pure tone's.
    double best = 0;
    double bestShare = 0;
    for (const double frequency : candidates) {
        // Goertzel coefficient 2·cos(2πf/44100); the loop below is its second-order recurrence
        // over the stretch.
        const double coefficient = 2 * std::cos(2 * M_PI * frequency / SAMPLE_RATE);
        double previous = 0;
        double beforePrevious = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const double current = samples[i] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        // power is |X(f)|² from the last two states; 2·|X|/N estimates the sine amplitude.
        const double power = previous * previous + beforePrevious * beforePrevious -
                             coefficient * previous * beforePrevious;
        const double amplitude = 2 * std::sqrt(std::max(0.0, power)) / count;
        // A pure sine of amplitude A has RMS A/√2, so a stretch holding only that tone gives a
        // share near 1; share measures how much of the stretch's energy the candidate accounts
        // for.
        const double share = amplitude / (rms * std::sqrt(2.0));
        // Strict > keeps the earlier candidate on a tie.
        if (share > bestShare) {
            bestShare = share;
            best = frequency;
        }
    }
    // The winner must explain more than half the RMS; otherwise the stretch counts as having no
    // dominant tone.
    return bestShare > 0.5 ? best : 0;
}

std::vector<double> ToneTimeline(const std::vector<float>& samples,
                                 const std::vector<double>& candidates) {
    std::vector<double> timeline;
    const double seconds = static_cast<double>(samples.size()) / SAMPLE_RATE;
    // Only whole quarter seconds count: 1.1 s of samples gives windows starting at 0, 0.25, 0.5
    // and 0.75, four entries.
    for (double from = 0; from + 0.25 <= seconds; from += 0.25) {
        timeline.push_back(DominantTone(samples, from, from + 0.25, candidates));
    }
    return timeline;
}

// The do-while makes at least one search even with timeoutMs 0. The name is escaped and anchored,
// so it must match whole; with several matches the first listed id is returned.
std::optional<QString> Desktop::WaitForWindow(const QString& name, int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    do {
        const auto found = Run(
            QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QLatin1Char('^') + QRegularExpression::escape(name) + QLatin1Char('$')},
            environment_);
        // A failed search and an empty result are both treated as not found.
        if (found && !found->trimmed().isEmpty()) {
            return found->trimmed().split(QLatin1Char('\n')).constFirst();
        }
        QThread::msleep(200);
    } while (clock.elapsed() < timeoutMs);
    return std::nullopt;
}

bool Desktop::WindowExists(const QString& name) const {
    // One search only, though a miss still pays the 200 ms sleep before returning.
    return WaitForWindow(name, 0).has_value();
}

std::optional<QRect> Desktop::Geometry(const QString& window) const {
    const auto output =
        Run(QStringLiteral("xdotool"),
            {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, environment_);
    if (!output) {
        return std::nullopt;
    }
    QRect rect;
    // Reads the KEY=VALUE lines of --shell output; section keeps everything after the first '='.
    // "X=10 Y=20 WIDTH=300 HEIGHT=200" gives QRect(10, 20, 300, 200). moveLeft and moveTop keep
    // the size and setWidth and setHeight keep the corner, so line order does not matter; missing
    // keys stay 0.
    for (const QString& line : output->split(QLatin1Char('\n'))) {
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(QLatin1String("X=")))
            rect.moveLeft(value.toInt());
        if (line.startsWith(QLatin1String("Y=")))
            rect.moveTop(value.toInt());
        if (line.startsWith(QLatin1String("WIDTH=")))
            rect.setWidth(value.toInt());
        if (line.startsWith(QLatin1String("HEIGHT=")))
            rect.setHeight(value.toInt());
    }
    return rect;
}

// --sync waits until the pointer has reached the spot before clicking; x and y are relative to the
// window.
bool Desktop::Click(const QString& window, int x, int y) const {
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                window, QString::number(x), QString::number(y), QStringLiteral("click"),
                QStringLiteral("1")},
               environment_)
        .has_value();
}

// Two button-1 clicks 80 ms apart at window coordinates.
bool Desktop::DoubleClick(const QString& window, int x, int y) const {
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                window, QString::number(x), QString::number(y), QStringLiteral("click"),
                QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                QStringLiteral("80"), QStringLiteral("1")},
               environment_)
        .has_value();
}

// Without --window the coordinates are absolute on the root window; button is the X button number,
// such as 3 for right.
bool Desktop::ClickScreen(QPoint point, int button) const {
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                QString::number(point.y()), QStringLiteral("click"), QString::number(button)},
               environment_)
        .has_value();
}

bool Desktop::DoubleClickScreen(QPoint point) const {
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                QString::number(point.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                QStringLiteral("1")},
               environment_)
        .has_value();
}

std::optional<QPoint> Desktop::TrayIcon(const QString& program, int timeoutMs) const {
    // The icon is a small window of the program's class embedded in the tray
    // host's panel; xwininfo gives its place on the screen.
    const QRegularExpression line(
        QStringLiteral(R"(\("%1" "%1"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))")
            .arg(QRegularExpression::escape(program)));
    QElapsedTimer clock;
    clock.start();
    do {
        const auto tree = Run(QStringLiteral("xwininfo"),
                              {QStringLiteral("-root"), QStringLiteral("-tree")}, environment_);
        if (tree) {
            auto matches = line.globalMatch(*tree);
            while (matches.hasNext()) {
                const auto match = matches.next();
                const int width = match.captured(1).toInt();
                const int height = match.captured(2).toInt();
                // Only windows of 8 to 64 pixels a side count, so larger windows of the same class
                // are passed over. A 22×22 icon at +980+750 gives the centre (991, 761).
                if (width >= 8 && width <= 64 && height >= 8 && height <= 64) {
                    return QPoint(match.captured(3).toInt() + width / 2,
                                  match.captured(4).toInt() + height / 2);
                }
            }
        }
        QThread::msleep(200);
    } while (clock.elapsed() < timeoutMs);
    return std::nullopt;
}

// Given 5 s rather than Run's default 20 s.
bool Desktop::Minimise(const QString& window) const {
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("windowminimize"), QStringLiteral("--sync"), window}, environment_,
               5000)
        .has_value();
}

// import grabs the window and crops it; +repage drops the page offset so the PNG holds only the
// crop. A rect of (10, 20, 202×43) gives "202x43+10+20". The image is loaded before scratch and
// its file are removed, and converted to RGB32 so pixels compare with qRgb values.
QImage Desktop::Picture(const QString& window, const QRect& rect) const {
    QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("picture.png"));
    const QString crop = QStringLiteral("%1x%2+%3+%4")
                             .arg(rect.width())
                             .arg(rect.height())
                             .arg(rect.x())
                             .arg(rect.y());
    if (!Run(QStringLiteral("import"),
             {QStringLiteral("-window"), window, QStringLiteral("-crop"), crop,
              QStringLiteral("+repage"), file},
             environment_)) {
        return {};
    }
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// No window is activated, so the keys go to whatever has the focus now.
bool Desktop::KeyToFocus(const QString& keys) const {
    return Run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}, environment_).has_value();
}

// The activation result is ignored, so keys are sent even if it failed; --clearmodifiers releases
// held modifiers while the keys are sent.
bool Desktop::Key(const QString& window, const QString& keys) const {
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}, environment_, 3000);
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}, environment_)
        .has_value();
}

// Characters are typed 20 ms apart after the same unchecked activation as Key.
bool Desktop::Type(const QString& window, const QString& text) const {
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}, environment_, 3000);
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text},
               environment_)
        .has_value();
}

// Works at fixed client coordinates of the main window and the scan window, so it depends on their
// layouts. It waits up to 10 s for the scan window, clicks the edit box, types the folder and
// clicks scan. The window id is returned for the caller to use next.
std::optional<QString> ScanAndImport(const Desktop& desktop, const QString& mainWindow,
                                     const QString& folder) {
    if (!desktop.Click(mainWindow, 503, 28)) {  // 图形按钮扫描
        return std::nullopt;
    }
    const auto scan = desktop.WaitForWindow(QStringLiteral("扫描文件"));
    if (!scan || !desktop.Click(*scan, 100, 24) ||                         // 编辑框1
        !desktop.Type(*scan, folder) || !desktop.Click(*scan, 274, 70)) {  // 按钮扫描
        return std::nullopt;
    }
    // A fixed pause, not a check, before import is clicked; a scan that takes longer is not waited
    // for.
    QThread::msleep(500);
    if (!desktop.Click(*scan, 274, 110)) {  // 按钮导入
        return std::nullopt;
    }
    return scan;
}

}  // namespace tunvell::e2e
