// The player on the screens users have: HiDPI scales, no display at all, a
// display that refuses or goes away, and the tray and settings window driven
// by real mouse and key events.
#include <QtTest>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

#include "tests/e2e/e2e_session.h"
#include "tests/e2e/known_frame.h"

using namespace tunvell;
using namespace tunvell::e2e;

namespace {

// Exit code that CTest reports as "skipped".
bool g_environmentMissing = false;

// Client coordinates, in the layout's own pixels, in the main window and the
// settings window.
const QPoint SETTINGS_BUTTON(503, 109);
const QRect CANVAS(15, 32, 204, 45);
const QRect CANVAS_INTERIOR(16, 33, 202, 43);
const QPoint APPLY_BUTTON(226, 129);
const QPoint RANDOM_RADIO(67, 37);
// The right end of 滑块条1 (80,91; 184 x 20): the thumb at 7, or the track
// beyond it, which cannot move it further.
const QPoint WIDTH_SLIDER_END(262, 98);

// Green bars on red, playing, in loop mode.
const QByteArray PLAYING_GREEN_ON_RED(
    "[mode]\npmd=1\n[autorun]\npar=1\n[color]\ncl1=65280\ncl2=255\n");

int Scaled(int n, qreal ratio) {
    return static_cast<int>(std::lround(n * ratio));
}

// A rectangle of layout pixels as the device pixels hold it.
QRect ScaledRect(const QRect& rect, qreal ratio) {
    return QRect(QPoint(Scaled(rect.left(), ratio), Scaled(rect.top(), ratio)),
                 QPoint(Scaled(rect.right() + 1, ratio) - 1, Scaled(rect.bottom() + 1, ratio) - 1));
}

// Where the interior's device pixels lie: a child window goes where its corner
// falls, rounded, and takes its size, scaled and rounded; so at a fractional
// scale the picture may cover the device row or column it shares with the
// edge.
QRect DeviceInterior(qreal ratio) {
    return QRect(Scaled(CANVAS_INTERIOR.left(), ratio), Scaled(CANVAS_INTERIOR.top(), ratio),
                 Scaled(CANVAS_INTERIOR.width(), ratio), Scaled(CANVAS_INTERIOR.height(), ratio));
}

// The picture pixel shown by device pixel d: the block of n covers
// round(n × ratio) up to round((n + 1) × ratio).
int PicturePixel(int d, qreal ratio) {
    int n = 0;
    while (Scaled(n + 1, ratio) <= d) {
        ++n;
    }
    return n;
}

bool IsSpectrumPixel(QRgb pixel) {
    return pixel == KNOWN_PEN_PIXEL || pixel == KNOWN_BACKGROUND_PIXEL;
}

// Pixels of `shot` in `outer` but not in `inner` that are spectrum colours.
int SpectrumPixelsBetween(const QImage& shot, const QRect& outer, const QRect& inner) {
    int count = 0;
    const QRect area = outer & shot.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!inner.contains(x, y) && IsSpectrumPixel(shot.pixel(x, y))) {
                ++count;
            }
        }
    }
    return count;
}

// A display number no server answers at.
QString UnusedDisplay() {
    for (int n = 4242;; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
            return QStringLiteral(":%1").arg(n);
        }
    }
}

QStringList CoreFiles(const QString& directory) {
    return QDir(directory).entryList({QStringLiteral("core*")}, QDir::Files);
}

}  // namespace

class ScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void spectrumFillsTheCanvasAtEveryScale_data();
    void spectrumFillsTheCanvasAtEveryScale();
    void playerAtAnyScaleDrawsOnlyInsideTheCanvas_data();
    void playerAtAnyScaleDrawsOnlyInsideTheCanvas();
    void withoutADisplayItSaysSoAndEnds_data();
    void withoutADisplayItSaysSoAndEnds();
    void aDisplayThatGoesAwayEndsItWithoutACrash();
    void trayDoubleClickTogglesTwice();
    void settingsWindowTakesOnlyRealChanges();

private:
    // A fresh program directory: the binary, an empty store and the settings.
    void LayOut(const QByteArray& config);
    QProcess& StartPlayer(const QProcessEnvironment& environment);
    QProcessEnvironment PlayerEnvironment() const { return ClientEnvironment(display_, sound_); }
    QByteArray Settings() const;

    QTemporaryDir scratch_;
    VirtualDisplay display_;
    SoundServer sound_;
    std::unique_ptr<QTemporaryDir> programDir_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

void ScreenTest::initTestCase() {
    VirtualDisplay::Options options;
    options.screen = QSize(1920, 1080);  // the main window at scale 3
    if (!display_.Start(MakeRuntimeDirectory(scratch_.path(), QStringLiteral("xdg")), options)) {
        g_environmentMissing = true;
        QSKIP("Xvfb cannot start here");
    }
    if (!sound_.Start(scratch_.filePath(QStringLiteral("pulse")))) {
        g_environmentMissing = true;
        QSKIP("PulseAudio cannot start here");
    }
}

void ScreenTest::init() {
    if (g_environmentMissing) {
        QSKIP("no display or sound server");
    }
}

void ScreenTest::cleanup() {
    KillProcesses(processes_);
    programDir_.reset();
}

void ScreenTest::LayOut(const QByteArray& config) {
    programDir_ = LayOutProgram(QStringLiteral(TUNVELL_BINARY),
                                {Fixture(QStringLiteral("tone_440.mp3"))}, config);
    QVERIFY(programDir_);
}

QProcess& ScreenTest::StartPlayer(const QProcessEnvironment& environment) {
    QProcess& player = *processes_.emplace_back(std::make_unique<QProcess>());
    player.setProcessEnvironment(environment);
    player.setWorkingDirectory(programDir_->path());
    player.start(programDir_->filePath(QStringLiteral("tunvell")), {});
    return player;
}

QByteArray ScreenTest::Settings() const {
    QFile file(programDir_->filePath(QStringLiteral("config.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ScreenTest::spectrumFillsTheCanvasAtEveryScale_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("path");
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        // A 24-bit screen takes the picture straight from the canvas; on a
        // 16-bit one it goes through Qt's painting.
        QTest::addRow("%g, straight to the X server", ratio) << ratio << 24 << u"direct"_qs;
        QTest::addRow("%g, through Qt", ratio) << ratio << 16 << u"qt"_qs;
    }
}

void ScreenTest::spectrumFillsTheCanvasAtEveryScale() {
    QFETCH(qreal, ratio);
    QFETCH(int, depth);
    QFETCH(QString, path);

    VirtualDisplay display;
    VirtualDisplay::Options options;
    options.windowManager = false;
    options.depth = depth;
    QVERIFY(display.Start(MakeRuntimeDirectory(scratch_.path(), QStringLiteral("probe")), options));
    QProcessEnvironment environment = display.Environment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
    QProcess& probe = *processes_.emplace_back(std::make_unique<QProcess>());
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(SPECTRUM_PROBE), {});
    QVERIFY(probe.waitForStarted(5000));
    const Desktop desktop(environment);
    const auto window = desktop.WaitForWindow(QStringLiteral("spectrum probe"), 20000);
    QVERIFY2(window.has_value(),
             qPrintable(QStringLiteral("probe %1: %2")
                            .arg(probe.state() == QProcess::Running ? u"running"_qs : u"ended"_qs)
                            .arg(QString::fromLocal8Bit(probe.readAllStandardError()))));
    QTRY_VERIFY_WITH_TIMEOUT(probe.canReadLine(), 10000);
    QCOMPARE(QString::fromLatin1(probe.readLine().trimmed()), path);

    const QImage shot =
        desktop.Picture(*window, QRect(0, 0, Scaled(240, ratio), Scaled(100, ratio)));
    QVERIFY(!shot.isNull());
    shot.save(scratch_.filePath(QStringLiteral("probe-%1-%2.png").arg(ratio).arg(path)));

    // Every picture pixel as its block of device pixels: the background fills
    // the interior and each bar and cap lies where the scale puts it.
    const QImage picture = KnownFramePicture();
    const QRect interior = DeviceInterior(ratio);
    int wrong = 0;
    QString first;
    for (int y = 0; y < interior.height(); ++y) {
        for (int x = 0; x < interior.width(); ++x) {
            const QRgb expected = picture.pixel(PicturePixel(x, ratio), PicturePixel(y, ratio));
            if (shot.pixel(interior.left() + x, interior.top() + y) != expected) {
                if (wrong++ == 0) {
                    first = QStringLiteral("%1,%2").arg(x).arg(y);
                }
            }
        }
    }
    QVERIFY2(
        wrong == 0,
        qPrintable(QStringLiteral("%1 device pixels differ, first at %2").arg(wrong).arg(first)));
    // Nothing of the picture outside the interior, nor beyond the canvas.
    QCOMPARE(SpectrumPixelsBetween(shot, shot.rect(), interior), 0);
    QVERIFY(ScaledRect(CANVAS, ratio).contains(interior));
}

void ScreenTest::playerAtAnyScaleDrawsOnlyInsideTheCanvas_data() {
    QTest::addColumn<QString>("factor");
    QTest::newRow("2") << u"2"_qs;
    QTest::newRow("1.5") << u"1.5"_qs;
    QTest::newRow("0.5") << u"0.5"_qs;
    QTest::newRow("3") << u"3"_qs;
    QTest::newRow("1.33") << u"1.33"_qs;
}

void ScreenTest::playerAtAnyScaleDrawsOnlyInsideTheCanvas() {
    QFETCH(QString, factor);
    const qreal ratio = factor.toDouble();
    LayOut(PLAYING_GREEN_ON_RED);
    QProcessEnvironment environment = PlayerEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), factor);
    QProcess& player = StartPlayer(environment);
    const Desktop desktop(environment);
    const auto window = desktop.WaitForWindow(QStringLiteral("Tunvell v3.6"));
    QVERIFY(window.has_value());
    QTest::qWait(2500);  // the first progress tick has started the song
    QCOMPARE(player.state(), QProcess::Running);
    const auto geometry = desktop.Geometry(*window);
    QVERIFY(geometry.has_value());
    const QImage shot = desktop.Picture(*window, QRect(QPoint(0, 0), geometry->size()));
    QVERIFY(!shot.isNull());
    shot.save(scratch_.filePath(QStringLiteral("player-%1.png").arg(factor)));

    // Inside the edge only bars and background; where a scaled edge line
    // shares a device pixel with the interior, that pixel may be either.
    const QRect interior = ScaledRect(CANVAS_INTERIOR, ratio).adjusted(1, 1, -1, -1);
    int other = 0;
    int background = 0;
    for (int y = interior.top(); y <= interior.bottom(); ++y) {
        for (int x = interior.left(); x <= interior.right(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            other += IsSpectrumPixel(pixel) ? 0 : 1;
            background += pixel == KNOWN_BACKGROUND_PIXEL ? 1 : 0;
        }
    }
    QCOMPARE(other, 0);
    QVERIFY(background > 0);
    // Nothing beyond the canvas's edge.
    const QRect canvas = ScaledRect(CANVAS, ratio);
    QCOMPARE(SpectrumPixelsBetween(shot, shot.rect(), canvas.adjusted(-1, -1, 1, 1)), 0);
    QCOMPARE(player.state(), QProcess::Running);
}

void ScreenTest::withoutADisplayItSaysSoAndEnds_data() {
    QTest::addColumn<QString>("display");  // "" unset, "refusing" a server that refuses
    QTest::addColumn<QString>("named");    // what the line names
    QTest::newRow("DISPLAY unset") << QString() << u"DISPLAY=（未设置）"_qs;
    const QString unused = UnusedDisplay();
    QTest::newRow("no server at the display") << unused << u"DISPLAY="_qs + unused;
    QTest::newRow("a server that refuses the connection")
        << u"refusing"_qs << u"Authorization required"_qs;
}

void ScreenTest::withoutADisplayItSaysSoAndEnds() {
    QFETCH(QString, display);
    QFETCH(QString, named);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       MakeRuntimeDirectory(scratch_.path(), QStringLiteral("bare")));
    VirtualDisplay locked;
    if (display == u"refusing"_qs) {
        // A server that admits only holders of its cookie; the player has none.
        const QString cookies = scratch_.filePath(QStringLiteral("cookies"));
        QVERIFY(Run(QStringLiteral("xauth"),
                    {QStringLiteral("-f"), cookies, QStringLiteral("add"), QStringLiteral(":0"),
                     QStringLiteral("MIT-MAGIC-COOKIE-1"),
                     QStringLiteral("0123456789abcdef0123456789abcdef")},
                    environment));
        VirtualDisplay::Options options;
        options.windowManager = false;
        options.serverArguments = QStringList{QStringLiteral("-auth"), cookies};
        QVERIFY(
            locked.Start(MakeRuntimeDirectory(scratch_.path(), QStringLiteral("locked")), options));
        display = locked.Name();
        // The server does refuse a client without the cookie.
        QProcessEnvironment stranger = environment;
        stranger.insert(QStringLiteral("DISPLAY"), display);
        stranger.insert(QStringLiteral("XAUTHORITY"), scratch_.filePath(QStringLiteral("none")));
        QVERIFY(!Run(QStringLiteral("xdpyinfo"), {}, stranger).has_value());
    }
    if (!display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("XAUTHORITY"), scratch_.filePath(QStringLiteral("none")));
    }

    QTemporaryDir workingDirectory;
    QProcess player;
    player.setProcessEnvironment(environment);
    player.setWorkingDirectory(workingDirectory.path());
    player.start(QStringLiteral(TUNVELL_BINARY), {});
    QVERIFY(player.waitForFinished(10000));
    QCOMPARE(player.exitStatus(), QProcess::NormalExit);  // no abort
    QCOMPARE(player.exitCode(), 1);
    const QStringList lines =
        QString::fromUtf8(player.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"无法连接到显示器"_qs), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(named), qPrintable(lines.first()));
    QVERIFY(player.readAllStandardOutput().isEmpty());
    QCOMPARE(CoreFiles(workingDirectory.path()), QStringList());
}

void ScreenTest::aDisplayThatGoesAwayEndsItWithoutACrash() {
    VirtualDisplay display;
    QVERIFY(display.Start(MakeRuntimeDirectory(scratch_.path(), QStringLiteral("going"))));
    LayOut(PLAYING_GREEN_ON_RED);
    QProcessEnvironment environment = display.Environment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("SDL_AUDIODRIVER"));
    sound_.AddTo(environment);
    QProcess& player = StartPlayer(environment);
    QVERIFY(Desktop(environment).WaitForWindow(QStringLiteral("Tunvell v3.6")).has_value());
    QTest::qWait(2000);  // playing, the spectrum drawing

    display.StopServer();
    QVERIFY(player.waitForFinished(10000));
    QCOMPARE(player.exitStatus(), QProcess::NormalExit);
    QCOMPARE(CoreFiles(programDir_->path()), QStringList());
}

void ScreenTest::trayDoubleClickTogglesTwice() {
    if (!display_.StartTray()) {
        QSKIP("no tray host can run here");
    }
    LayOut("[autorun]\npar=0\n");
    StartPlayer(PlayerEnvironment());
    const Desktop desktop(PlayerEnvironment());
    QVERIFY(desktop.WaitForWindow(QStringLiteral("Tunvell v3.6")).has_value());
    const auto icon = desktop.TrayIcon(QStringLiteral("tunvell"));
    QVERIFY(icon.has_value());

    // Hidden by the first click, shown again by the second.
    QVERIFY(desktop.DoubleClickScreen(*icon));
    QTest::qWait(1000);
    QVERIFY(desktop.WindowExists(QStringLiteral("Tunvell v3.6")));
    // One click hides it; a double-click shows it and hides it again.
    QVERIFY(desktop.ClickScreen(*icon, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.WindowExists(QStringLiteral("Tunvell v3.6")), 5000);
    QVERIFY(desktop.DoubleClickScreen(*icon));
    QTest::qWait(1000);
    QVERIFY(!desktop.WindowExists(QStringLiteral("Tunvell v3.6")));
    QVERIFY(desktop.ClickScreen(*icon, 1));
    QVERIFY(desktop.WaitForWindow(QStringLiteral("Tunvell v3.6"), 5000).has_value());
}

void ScreenTest::settingsWindowTakesOnlyRealChanges() {
    const QByteArray before("[autorun]\npar=0\n[position]\npos=20\n");
    LayOut(before);
    StartPlayer(PlayerEnvironment());
    const Desktop desktop(PlayerEnvironment());
    const auto main = desktop.WaitForWindow(QStringLiteral("Tunvell v3.6"));
    QVERIFY(main.has_value());
    QVERIFY(desktop.Click(*main, SETTINGS_BUTTON.x(), SETTINGS_BUTTON.y()));
    const auto settings = desktop.WaitForWindow(QStringLiteral("播放设置"));
    QVERIFY(settings.has_value());

    // Enter applies nothing, wherever the focus is, and leaves the window open.
    QVERIFY(desktop.Key(*settings, QStringLiteral("Return")));
    QVERIFY(desktop.Click(*settings, RANDOM_RADIO.x(), RANDOM_RADIO.y()));
    QVERIFY(desktop.Key(*settings, QStringLiteral("Return")));
    QVERIFY(desktop.Key(*settings, QStringLiteral("KP_Enter")));
    QTest::qWait(500);
    QCOMPARE(Settings(), before);
    QVERIFY(desktop.WindowExists(QStringLiteral("播放设置")));

    // Keys that cannot move a thumb already at the end keep the width 20.
    QVERIFY(desktop.Click(*settings, WIDTH_SLIDER_END.x(), WIDTH_SLIDER_END.y()));
    QVERIFY(desktop.Key(*settings, QStringLiteral("Right")));
    QVERIFY(desktop.Key(*settings, QStringLiteral("End")));
    QVERIFY(desktop.Click(*settings, APPLY_BUTTON.x(), APPLY_BUTTON.y()));
    QTRY_VERIFY_WITH_TIMEOUT(Settings() != before, 5000);
    QVERIFY2(Settings().contains("\npos=20\n"), Settings().constData());
    QVERIFY2(Settings().contains("\npmd=0\n"), Settings().constData());

    // A key that does move it counts.
    QVERIFY(desktop.Click(*settings, WIDTH_SLIDER_END.x(), WIDTH_SLIDER_END.y()));
    QVERIFY(desktop.Key(*settings, QStringLiteral("Left")));
    QVERIFY(desktop.Click(*settings, APPLY_BUTTON.x(), APPLY_BUTTON.y()));
    QTRY_VERIFY2_WITH_TIMEOUT(Settings().contains("\npos=6\n"), Settings().constData(), 5000);
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ScreenTest test;
    return RunSuite(test, argc, argv, g_environmentMissing);
}

#include "test_e2e_screen.moc"
