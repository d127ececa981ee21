// The media player object on a private session bus, driven over the bus as a
// desktop's media keys and widgets drive it.
#include <cmath>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "app/desktop_bus/audio_watch.h"
#include "app/desktop_bus/desktop_bus.h"
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "app/shell.h"
#include "core/player_state.h"
#include "playback/song_list_selection.h"
#include "playback/transport.h"
#include "spectrum/spectrum.h"
#include "tests/e2e/e2e_session.h"
#include "tests/fakes/fake_audio_output.h"
#include "tests/fakes/fake_mixer.h"
#include "tests/fakes/fake_prompts.h"
#include "tests/fakes/fixed_clock.h"
#include "tests/fakes/scripted_random.h"
#include "tests/fakes/temp_program_dir.h"

namespace tunvell {

namespace {

const QString ROOT_INTERFACE = QStringLiteral("org.mpris.MediaPlayer2");
const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");
const QStringList SONGS = {QStringLiteral("/songs/a.mp3"), QStringLiteral("/songs/b.mp3"),
                           QStringLiteral("/songs/c.mp3")};
constexpr std::int64_t SONG_BYTES = 100 * 176400;  // 100 s on the bus's scale

// A main window over fakes whose audio goes through the watch, as in the
// program; with a bus address, the player is on that bus.
struct PlayerRig {
    explicit PlayerRig(const QString& busAddress = {}) {
        AllocateSpectrumBuffers(state);
        window = std::make_unique<MainWindow>(
            Services{state, audio, mixer, prompts, clock, random, {dir.Path(), dir.Path()}});
        // As InitVolumeSlider leaves it.
        Controls().滑块条2->setRange(1, 32767);
        Controls().滑块条2->setValue(24575);
        for (const QString& song : SONGS) {
            fake.AddFile(song, SONG_BYTES);
        }
        if (!busAddress.isEmpty()) {
            bus = std::make_unique<DesktopBus>(
                *window, audio,
                QDBusConnection::connectToBus(busAddress, QStringLiteral("player")));
        }
    }
    ~PlayerRig() {
        bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("player"));
    }

    Ui::MainWindow& Controls() { return window->Controls(); }
    Transport& Player() { return window->TransportHandlers(); }

    // The song list a, b, c of temporary items; `state` is how the test finds
    // the player: "empty" list, "unselected", b "selected", b "playing", b "paused".
    void Prepare(const QString& state) {
        if (state == QLatin1String("empty")) {
            return;
        }
        for (const QString& song : SONGS) {
            Controls().列表框歌曲->addItem(QStringLiteral("临时 ") + song);
        }
        if (state != QLatin1String("unselected")) {
            Controls().列表框歌曲->setCurrentRow(1);
        }
        if (state == QLatin1String("playing") || state == QLatin1String("paused")) {
            Player().PlaySelectedSong();
        }
        if (state == QLatin1String("paused")) {
            Player().TogglePlayPause();
        }
        fake.calls.clear();
    }

    // Everything a handler may change, in one text.
    QString Fingerprint() const {
        QStringList calls;
        for (const std::string& call : fake.calls) {
            calls << QString::fromStdString(call);
        }
        Ui::MainWindow& c = window->Controls();
        return QStringLiteral(
                   "%1 | %2 | %3 | row %4 | %5/%6 | slider %7 | dialogs %8 | boxes %9 | "
                   "destroyed %10")
            .arg(calls.join(QLatin1Char(' ')), c.按钮播放暂停->text(), c.透明标签当前播放->text())
            .arg(SelectedIndex(*c.列表框歌曲))
            .arg(window->时钟1.Period())
            .arg(window->绘制时钟.Period())
            .arg(c.滑块条1->value())
            .arg(prompts.fileDialogs)
            .arg(prompts.shown.size())
            .arg(window->IsDestroyed());
    }

    testing::TempProgramDir dir;
    PlayerState state;
    testing::FakeAudioOutput fake;
    AudioWatch audio{fake};
    testing::FakeMixer mixer;
    testing::FakePrompts prompts;
    testing::FixedClock clock;
    testing::ScriptedRandom random;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<DesktopBus> bus;
};

// What the desktop hears from the player.
class Heard : public QObject {
    Q_OBJECT
public:
    std::vector<QVariantMap> changes;
    std::vector<QStringList> invalidated;
    std::vector<qlonglong> seeks;

public Q_SLOTS:
    void PropertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalid) {
        if (interface == MEDIA_PLAYER_INTERFACE) {
            changes.push_back(changed);
            invalidated.push_back(invalid);
        }
    }
    void Seeked(qlonglong position) { seeks.push_back(position); }
};

// The desktop's side of the bus: its own connection, as another program has.
class MediaClient {
public:
    explicit MediaClient(const QString& address)
        : connection_(QDBusConnection::connectToBus(address, QStringLiteral("desktop"))) {}
    ~MediaClient() { QDBusConnection::disconnectFromBus(QStringLiteral("desktop")); }

    QDBusConnection& Connection() { return connection_; }

    QDBusMessage Call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(MEDIA_PLAYER_SERVICE, MEDIA_PLAYER_PATH,
                                                           interface, method);
        call.setArguments(arguments);
        // The player answers on this thread: keep its events turning meanwhile.
        return connection_.call(call, QDBus::BlockWithGui, 5000);
    }

    QVariant Get(const QString& interface, const QString& property) {
        const QDBusMessage reply = Call(PROPERTIES, QStringLiteral("Get"), {interface, property});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return {};
        }
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    QDBusMessage Set(const QString& interface, const QString& property, const QVariant& value) {
        return Call(PROPERTIES, QStringLiteral("Set"),
                    {interface, property, QVariant::fromValue(QDBusVariant(value))});
    }

    QVariantMap Metadata() {
        return qdbus_cast<QVariantMap>(Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("Metadata")));
    }

    void Listen(Heard& heard) {
        // QtDBus connects signals of the bus by the receiver's slot signature only.
        QVERIFY(connection_.connect(MEDIA_PLAYER_SERVICE, MEDIA_PLAYER_PATH, PROPERTIES,
                                    QStringLiteral("PropertiesChanged"), &heard,
                                    SLOT(PropertiesChanged(QString, QVariantMap, QStringList))));
        QVERIFY(connection_.connect(MEDIA_PLAYER_SERVICE, MEDIA_PLAYER_PATH, MEDIA_PLAYER_INTERFACE,
                                    QStringLiteral("Seeked"), &heard, SLOT(Seeked(qlonglong))));
    }

private:
    QDBusConnection connection_;
};

QString TrackIdOf(const QVariantMap& metadata) {
    return metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
}

// Lets queued announcements leave and reach the desktop's connection.
void LetTheBusSettle() {
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(20);
    }
}

}  // namespace

class TestDesktopBus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void nameAndRootProperties();
    void methodCallsTheHandler_data();
    void methodCallsTheHandler();
    void raiseBringsTheWindowBack_data();
    void raiseBringsTheWindowBack();
    void playerPropertiesReadWhatTheWindowShows();
    void trackIdsAreNewObjectPathsForEverySong();
    void positionsMoveTheSliderAsTheUserWould_data();
    void positionsMoveTheSliderAsTheUserWould();
    void volumeFollowsAndMovesTheSlider_data();
    void volumeFollowsAndMovesTheSlider();
    void changesAreAnnounced_data();
    void changesAreAnnounced();
    void seeksAreAnnounced();
    void callsWaitForAModalWindow();
    void wrongArgumentsGetAnError_data();
    void wrongArgumentsGetAnError();
    void withoutABusNothingIsOffered();
    void aBusThatGoesAwayChangesNothingElse();

private:
    e2e::SessionBus sessionBus_;
};

void TestDesktopBus::initTestCase() {
    if (!sessionBus_.Start()) {
        QSKIP("dbus-daemon cannot start here");
    }
}

void TestDesktopBus::cleanupTestCase() {
    sessionBus_.Stop();
}

void TestDesktopBus::nameAndRootProperties() {
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    MediaClient desktop(sessionBus_.Address());
    QVERIFY(desktop.Connection().interface()->isServiceRegistered(MEDIA_PLAYER_SERVICE));

    QCOMPARE(desktop.Get(ROOT_INTERFACE, QStringLiteral("Identity")).toString(),
             QStringLiteral("Tunvell"));
    QCOMPARE(desktop.Get(ROOT_INTERFACE, QStringLiteral("DesktopEntry")).toString(),
             QStringLiteral("tunvell"));
    QCOMPARE(desktop.Get(ROOT_INTERFACE, QStringLiteral("CanQuit")), QVariant(true));
    QCOMPARE(desktop.Get(ROOT_INTERFACE, QStringLiteral("CanRaise")), QVariant(true));
    QCOMPARE(desktop.Get(ROOT_INTERFACE, QStringLiteral("HasTrackList")), QVariant(false));
    QCOMPARE(desktop.Get(ROOT_INTERFACE, QStringLiteral("SupportedUriSchemes")).toStringList(),
             QStringList());
    QCOMPARE(desktop.Get(ROOT_INTERFACE, QStringLiteral("SupportedMimeTypes")).toStringList(),
             QStringList());
    QCOMPARE(desktop.Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("CanControl")), QVariant(true));
    for (const char* rate : {"Rate", "MinimumRate", "MaximumRate"}) {
        QCOMPARE(desktop.Get(MEDIA_PLAYER_INTERFACE, QString::fromLatin1(rate)), QVariant(1.0));
    }

    // A second player on the same bus does not get the name.
    PlayerRig second;
    DesktopBus other(*second.window, second.audio,
                     QDBusConnection::connectToBus(sessionBus_.Address(), QStringLiteral("other")));
    QVERIFY(!other.Attach());
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

void TestDesktopBus::methodCallsTheHandler_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("before");
    // The handler that a button or the tray menu would run, or "nothing".
    QTest::addColumn<QString>("handler");

    const auto row = [](const char* method, const char* before, const char* handler) {
        QTest::addRow("%s while %s", method, before)
            << QString::fromLatin1(method) << QString::fromLatin1(before)
            << QString::fromLatin1(handler);
    };
    row("PlayPause", "selected", "TogglePlayPause");
    row("PlayPause", "playing", "TogglePlayPause");
    row("PlayPause", "paused", "TogglePlayPause");
    row("PlayPause", "unselected", "TogglePlayPause");
    row("PlayPause", "empty", "TogglePlayPause");
    row("Play", "selected", "TogglePlayPause");
    row("Play", "paused", "TogglePlayPause");
    row("Play", "playing", "nothing");
    row("Pause", "playing", "TogglePlayPause");
    row("Pause", "paused", "nothing");
    row("Pause", "selected", "nothing");
    row("Stop", "playing", "StopPlayback");
    row("Stop", "paused", "StopPlayback");
    row("Next", "playing", "PlayNext");
    row("Next", "unselected", "PlayNext");
    row("Previous", "playing", "PlayPrevious");
    row("Previous", "empty", "PlayPrevious");
    row("Quit", "playing", "ExitPlayer");
}

void TestDesktopBus::methodCallsTheHandler() {
    QFETCH(QString, method);
    QFETCH(QString, before);
    QFETCH(QString, handler);

    // The same player twice: one driven over the bus, one by the handler.
    PlayerRig driven(sessionBus_.Address());
    QVERIFY(driven.bus->Attach());
    driven.Prepare(before);
    PlayerRig reference;
    reference.Prepare(before);

    MediaClient desktop(sessionBus_.Address());
    const QString interface =
        method == QLatin1String("Quit") ? ROOT_INTERFACE : MEDIA_PLAYER_INTERFACE;
    const QDBusMessage reply = desktop.Call(interface, method);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);

    const std::map<QString, std::function<void()>> handlers = {
        {QStringLiteral("TogglePlayPause"), [&] { reference.Player().TogglePlayPause(); }},
        {QStringLiteral("StopPlayback"), [&] { reference.Player().StopPlayback(); }},
        {QStringLiteral("PlayNext"), [&] { reference.Player().PlayNext(); }},
        {QStringLiteral("PlayPrevious"), [&] { reference.Player().PlayPrevious(); }},
        {QStringLiteral("ExitPlayer"), [&] { ExitPlayer(*reference.window); }},
        {QStringLiteral("nothing"), [] {}},
    };
    handlers.at(handler)();
    // The bus's own reads ask the activity too; only what the handler did counts.
    const auto withoutQuestions = [](std::vector<std::string>& calls) {
        std::erase_if(calls, [](const std::string& call) {
            return call.rfind("ChannelIsActive", 0) == 0 || call.rfind("ChannelGetLength", 0) == 0;
        });
    };
    withoutQuestions(driven.fake.calls);
    withoutQuestions(reference.fake.calls);
    QCOMPARE(driven.Fingerprint(), reference.Fingerprint());
}

void TestDesktopBus::raiseBringsTheWindowBack_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("hidden to the tray") << QStringLiteral("hidden");
    QTest::newRow("minimised") << QStringLiteral("minimised");
}

void TestDesktopBus::raiseBringsTheWindowBack() {
    QFETCH(QString, how);
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.window->show();
    if (how == QLatin1String("hidden")) {
        rig.window->hide();
    } else {
        rig.window->showMinimized();
    }
    MediaClient desktop(sessionBus_.Address());
    QCOMPARE(desktop.Call(ROOT_INTERFACE, QStringLiteral("Raise")).type(),
             QDBusMessage::ReplyMessage);
    QVERIFY(rig.window->isVisible());
    QVERIFY(!rig.window->isMinimized());
}

void TestDesktopBus::playerPropertiesReadWhatTheWindowShows() {
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    MediaClient desktop(sessionBus_.Address());
    const auto get = [&desktop](const char* property) {
        return desktop.Get(MEDIA_PLAYER_INTERFACE, QString::fromLatin1(property));
    };

    // Nothing in the list: nothing to do, and no track yet.
    QCOMPARE(get("PlaybackStatus").toString(), QStringLiteral("Stopped"));
    for (const char* can : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek"}) {
        QVERIFY2(!get(can).toBool(), can);
    }
    QVariantMap metadata = desktop.Metadata();
    QCOMPARE(TrackIdOf(metadata), NO_TRACK_PATH);
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("欢迎使用"));
    QCOMPARE(get("Position").toLongLong(), qlonglong{0});

    rig.Prepare(QStringLiteral("playing"));
    rig.fake.SetHeardPosition(rig.state.currentStream, 3 * 176400 + 88200);
    QCOMPARE(get("PlaybackStatus").toString(), QStringLiteral("Playing"));
    for (const char* can : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek"}) {
        QVERIFY2(get(can).toBool(), can);
    }
    metadata = desktop.Metadata();
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(),
             rig.Controls().透明标签当前播放->text());
    QCOMPARE(metadata.value(QStringLiteral("xesam:url")).toString(),
             QStringLiteral("file:///songs/b.mp3"));
    QCOMPARE(metadata.value(QStringLiteral("mpris:length")).toLongLong(), qlonglong{100'000'000});
    QCOMPARE(get("Position").toLongLong(), qlonglong{3'500'000});
    // Times are of the song's own sound: the same bytes of a 22.05 kHz mono
    // song last four times as long.
    rig.fake.bytesPerSecond = 44100;
    QCOMPARE(get("Position").toLongLong(), qlonglong{14'000'000});
    QCOMPARE(desktop.Metadata().value(QStringLiteral("mpris:length")).toLongLong(),
             qlonglong{400'000'000});
    rig.fake.bytesPerSecond = 176400;

    rig.Player().TogglePlayPause();
    QCOMPARE(get("PlaybackStatus").toString(), QStringLiteral("Paused"));
    rig.Player().StopPlayback();
    QCOMPARE(get("PlaybackStatus").toString(), QStringLiteral("Stopped"));
    QCOMPARE(desktop.Metadata().value(QStringLiteral("xesam:title")).toString(),
             QStringLiteral("欢迎使用"));

    // A file name that needs escaping in an address.
    const QString odd = QStringLiteral("/songs/歌 #1%.mp3");
    rig.fake.AddFile(odd, SONG_BYTES);
    rig.Controls().列表框歌曲->addItem(QStringLiteral("临时 ") + odd);
    rig.Controls().列表框歌曲->setCurrentRow(3);
    rig.Player().PlaySelectedSong();
    QCOMPARE(desktop.Metadata().value(QStringLiteral("xesam:url")).toString(),
             QStringLiteral("file:///songs/%E6%AD%8C%20%231%25.mp3"));
}

void TestDesktopBus::trackIdsAreNewObjectPathsForEverySong() {
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(QStringLiteral("playing"));
    MediaClient desktop(sessionBus_.Address());

    QStringList ids;
    for (int i = 0; i < 3; ++i) {
        const QVariant id = desktop.Metadata().value(QStringLiteral("mpris:trackid"));
        // Sent as an object path ('o'), not as a string.
        QCOMPARE(id.metaType(), QMetaType::fromType<QDBusObjectPath>());
        const QString path = id.value<QDBusObjectPath>().path();
        QVERIFY2(QDBusObjectPath(path).path() == path, qPrintable(path));  // a valid path
        QVERIFY2(!path.startsWith(QLatin1String("/org/mpris/")), qPrintable(path));
        ids << path;
        rig.Player().PlaySelectedSong();  // the same song again is a new track
    }
    ids.removeDuplicates();
    QCOMPARE(ids.size(), 3);
}

void TestDesktopBus::positionsMoveTheSliderAsTheUserWould_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<qlonglong>("microseconds");
    QTest::addColumn<bool>("staleTrack");
    // The slider's step afterwards, or -1 when nothing may move.
    QTest::addColumn<int>("step");
    // Bytes of one second of the song: 44.1 kHz stereo, or 22.05 kHz mono.
    QTest::addColumn<qlonglong>("bytesPerSecond");

    // The heard position is 10 s in.
    QTest::newRow("set 30 s") << QStringLiteral("SetPosition") << 30'000'000LL << false << 30
                              << qlonglong{176400};
    QTest::newRow("set between steps")
        << QStringLiteral("SetPosition") << 20'600'000LL << false << 21 << qlonglong{176400};
    QTest::newRow("set 0 is step 1")
        << QStringLiteral("SetPosition") << 0LL << false << 1 << qlonglong{176400};
    QTest::newRow("set past the end")
        << QStringLiteral("SetPosition") << 500'000'000LL << false << 100 << qlonglong{176400};
    QTest::newRow("stale track id")
        << QStringLiteral("SetPosition") << 30'000'000LL << true << -1 << qlonglong{176400};
    QTest::newRow("seek forward 5 s")
        << QStringLiteral("Seek") << 5'000'000LL << false << 15 << qlonglong{176400};
    QTest::newRow("seek back 4 s")
        << QStringLiteral("Seek") << -4'000'000LL << false << 6 << qlonglong{176400};
    QTest::newRow("seek before the start")
        << QStringLiteral("Seek") << -60'000'000LL << false << 1 << qlonglong{176400};
    // The bus speaks of the song's own seconds: the heard 10 s of 44.1 kHz
    // stereo are 40 s of a 22.05 kHz mono song.
    QTest::newRow("set 30 s, 22.05 kHz mono")
        << QStringLiteral("SetPosition") << 30'000'000LL << false << 7 << qlonglong{44100};
    QTest::newRow("seek forward 5 s, 22.05 kHz mono")
        << QStringLiteral("Seek") << 5'000'000LL << false << 11 << qlonglong{44100};
}

void TestDesktopBus::positionsMoveTheSliderAsTheUserWould() {
    QFETCH(QString, method);
    QFETCH(qlonglong, microseconds);
    QFETCH(bool, staleTrack);
    QFETCH(int, step);
    QFETCH(qlonglong, bytesPerSecond);

    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.fake.bytesPerSecond = bytesPerSecond;
    rig.Prepare(QStringLiteral("playing"));
    rig.Player().ProgressTick();  // the slider's range follows the song: 1..100
    rig.fake.SetHeardPosition(rig.state.currentStream, 10 * 176400);
    rig.fake.calls.clear();
    MediaClient desktop(sessionBus_.Address());
    QString track = TrackIdOf(desktop.Metadata());
    if (staleTrack) {
        track = QStringLiteral("/org/tunvell/Track/999");
    }

    const QVariantList arguments =
        method == QLatin1String("Seek")
            ? QVariantList{microseconds}
            : QVariantList{QVariant::fromValue(QDBusObjectPath(track)), microseconds};
    QCOMPARE(desktop.Call(MEDIA_PLAYER_INTERFACE, method, arguments).type(),
             QDBusMessage::ReplyMessage);

    std::vector<std::string> seeks;
    std::copy_if(rig.fake.calls.begin(), rig.fake.calls.end(), std::back_inserter(seeks),
                 [](const std::string& call) { return call.rfind("ChannelSetPosition", 0) == 0; });
    if (step < 0) {
        QCOMPARE(seeks.size(), std::size_t{0});
        return;
    }
    QCOMPARE(rig.Controls().滑块条1->value(), step);
    // SeekToSliderPosition ran, once, with the slider's step.
    QCOMPARE(seeks.size(), std::size_t{1});
    QCOMPARE(seeks.front(), "ChannelSetPosition(" + std::to_string(rig.state.currentStream) + "," +
                                std::to_string(SliderStepsToBytes(step)) + ")");
}

void TestDesktopBus::volumeFollowsAndMovesTheSlider_data() {
    QTest::addColumn<double>("volume");
    QTest::addColumn<int>("position");
    QTest::newRow("silent end") << 0.0 << 1;
    QTest::newRow("loud end") << 1.0 << 32767;
    QTest::newRow("half") << 0.5 << 16384;
    QTest::newRow("below 0 is 0") << -0.5 << 1;
    QTest::newRow("above 1 is 1") << 2.0 << 32767;
}

void TestDesktopBus::volumeFollowsAndMovesTheSlider() {
    QFETCH(double, volume);
    QFETCH(int, position);
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    MediaClient desktop(sessionBus_.Address());

    QCOMPARE(desktop.Set(MEDIA_PLAYER_INTERFACE, QStringLiteral("Volume"), volume).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(rig.Controls().滑块条2->value(), position);
    // SetVolumeFromSlider ran: the mixer has the slider's value.
    QCOMPARE(rig.mixer.volume, position);
    QCOMPARE(desktop.Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("Volume")).toDouble(),
             std::clamp(volume, 0.0, 1.0));
}

void TestDesktopBus::changesAreAnnounced_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("action");
    // The PlaybackStatus announced ("" for none) and whether a new track is.
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("newTrack");

    QTest::newRow("play") << QStringLiteral("selected") << QStringLiteral("play")
                          << QStringLiteral("Playing") << true;
    QTest::newRow("pause") << QStringLiteral("playing") << QStringLiteral("play")
                           << QStringLiteral("Paused") << false;
    QTest::newRow("resume") << QStringLiteral("paused") << QStringLiteral("play")
                            << QStringLiteral("Playing") << false;
    QTest::newRow("stop") << QStringLiteral("playing") << QStringLiteral("stop")
                          << QStringLiteral("Stopped") << false;
    QTest::newRow("next song") << QStringLiteral("playing") << QStringLiteral("next") << QString()
                               << true;
    QTest::newRow("song ends by itself")
        << QStringLiteral("playing") << QStringLiteral("end") << QString() << true;
}

void TestDesktopBus::changesAreAnnounced() {
    QFETCH(QString, before);
    QFETCH(QString, action);
    QFETCH(QString, status);
    QFETCH(bool, newTrack);

    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(before);
    MediaClient desktop(sessionBus_.Address());
    Heard heard;
    desktop.Listen(heard);
    LetTheBusSettle();
    heard.changes.clear();
    const QString trackBefore = TrackIdOf(desktop.Metadata());

    // Through the buttons' handlers: the desktop hears of changes whoever made them.
    Transport& player = rig.Player();
    if (action == QLatin1String("play")) {
        player.TogglePlayPause();
    } else if (action == QLatin1String("stop")) {
        player.StopPlayback();
    } else if (action == QLatin1String("next")) {
        player.PlayNext();
    } else {
        rig.state.playMode = QStringLiteral("1");
        rig.fake.EndStream(rig.state.currentStream);
        player.ProgressTick();  // the next song starts in the same tick
    }
    QTRY_VERIFY(!heard.changes.empty());
    LetTheBusSettle();
    // One announcement per change, with what the window shows by then.
    QCOMPARE(heard.changes.size(), std::size_t{1});
    const QVariantMap& changed = heard.changes.front();
    QVERIFY(!changed.contains(QStringLiteral("Position")));
    QCOMPARE(heard.invalidated.front(), QStringList());
    QCOMPARE(changed.value(QStringLiteral("PlaybackStatus")).toString(), status);
    const QVariantMap metadata = qdbus_cast<QVariantMap>(changed.value(QStringLiteral("Metadata")));
    QCOMPARE(!metadata.isEmpty() && TrackIdOf(metadata) != trackBefore, newTrack);
    if (!metadata.isEmpty()) {
        QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(),
                 rig.Controls().透明标签当前播放->text());
    }

    // Asking changes nothing, and neither do the ticks of a song that plays on.
    heard.changes.clear();
    desktop.Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("Position"));
    desktop.Metadata();
    player.ProgressTick();
    DrawSpectrumFrame(rig.state, rig.audio, *rig.Controls().画板1);
    LetTheBusSettle();
    QCOMPARE(heard.changes.size(), std::size_t{0});
}

void TestDesktopBus::seeksAreAnnounced() {
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(QStringLiteral("playing"));
    rig.Player().ProgressTick();
    MediaClient desktop(sessionBus_.Address());
    Heard heard;
    desktop.Listen(heard);
    LetTheBusSettle();
    heard.changes.clear();  // the start of the song

    // The user's own move of the slider (its action runs SeekToSliderPosition) and a
    // seek from the desktop.
    rig.Controls().滑块条1->setSliderPosition(40);
    desktop.Call(MEDIA_PLAYER_INTERFACE, QStringLiteral("SetPosition"),
                 {QVariant::fromValue(QDBusObjectPath(TrackIdOf(desktop.Metadata()))),
                  qlonglong{70'000'000}});
    QTRY_COMPARE(heard.seeks.size(), std::size_t{2});
    // Each at the start of its slider step, in microseconds of 176400 bytes a second.
    QCOMPARE(heard.seeks[0], qlonglong{std::llround(40.0 * 176828 / 0.1764)});
    QCOMPARE(heard.seeks[1], qlonglong{std::llround(70.0 * 176828 / 0.1764)});
    QVERIFY(heard.changes.empty());
}

void TestDesktopBus::callsWaitForAModalWindow() {
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(QStringLiteral("selected"));
    rig.window->show();
    MediaClient desktop(sessionBus_.Address());

    // While a modal window is open (a settings window, a message box), the
    // desktop's commands come, are answered, and wait.
    QString whileOpen;
    QDialog modal(rig.window.get());
    QTimer::singleShot(0, [&] {
        QVERIFY(QApplication::activeModalWidget() == &modal);
        QCOMPARE(desktop.Call(MEDIA_PLAYER_INTERFACE, QStringLiteral("Next")).type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(desktop.Call(MEDIA_PLAYER_INTERFACE, QStringLiteral("Pause")).type(),
                 QDBusMessage::ReplyMessage);
        whileOpen = rig.Fingerprint();
        modal.close();
    });
    const QString before = rig.Fingerprint();
    modal.exec();
    QCOMPARE(whileOpen, before);

    // Then they run in the order they came: next starts c, then pause pauses it.
    QTRY_COMPARE(SelectedIndex(*rig.Controls().列表框歌曲), 2);
    QCOMPARE(rig.Controls().按钮播放暂停->text(), QStringLiteral("播 放"));
    QCOMPARE(rig.fake.ChannelIsActive(rig.state.currentStream), ACTIVE_PAUSED);
}

void TestDesktopBus::wrongArgumentsGetAnError_data() {
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");

    QTest::newRow("Seek by text") << MEDIA_PLAYER_INTERFACE << QStringLiteral("Seek")
                                  << QVariantList{QStringLiteral("ten")};
    QTest::newRow("Seek without offset")
        << MEDIA_PLAYER_INTERFACE << QStringLiteral("Seek") << QVariantList{};
    QTest::newRow("SetPosition with a text id")
        << MEDIA_PLAYER_INTERFACE << QStringLiteral("SetPosition")
        << QVariantList{QStringLiteral("/org/tunvell/Track/1"), qlonglong{1}};
    QTest::newRow("PlayPause with an argument")
        << MEDIA_PLAYER_INTERFACE << QStringLiteral("PlayPause") << QVariantList{1};
    QTest::newRow("OpenUri") << MEDIA_PLAYER_INTERFACE << QStringLiteral("OpenUri")
                             << QVariantList{QStringLiteral("file:///songs/a.mp3")};
    QTest::newRow("unknown method")
        << MEDIA_PLAYER_INTERFACE << QStringLiteral("Shuffle") << QVariantList{};
    QTest::newRow("Volume set as text")
        << PROPERTIES << QStringLiteral("Set")
        << QVariantList{MEDIA_PLAYER_INTERFACE, QStringLiteral("Volume"),
                        QVariant::fromValue(QDBusVariant(QStringLiteral("loud")))};
    QTest::newRow("read-only property set")
        << PROPERTIES << QStringLiteral("Set")
        << QVariantList{MEDIA_PLAYER_INTERFACE, QStringLiteral("PlaybackStatus"),
                        QVariant::fromValue(QDBusVariant(QStringLiteral("Playing")))};
}

void TestDesktopBus::wrongArgumentsGetAnError() {
    QFETCH(QString, interface);
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);

    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(QStringLiteral("playing"));
    const QString before = rig.Fingerprint();
    MediaClient desktop(sessionBus_.Address());

    const QDBusMessage reply = desktop.Call(interface, method, arguments);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(rig.Fingerprint(), before);
    QCOMPARE(rig.Controls().滑块条2->value(), 24575);
    // The player still takes the next right call.
    QCOMPARE(desktop.Call(MEDIA_PLAYER_INTERFACE, QStringLiteral("Pause")).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(rig.fake.ChannelIsActive(rig.state.currentStream), ACTIVE_PAUSED);
}

void TestDesktopBus::withoutABusNothingIsOffered() {
    PlayerRig rig;
    DesktopBus bus(*rig.window, rig.audio,
                   QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                 QStringLiteral("none")));
    QVERIFY(!bus.Attach());
    rig.Prepare(QStringLiteral("selected"));
    rig.Player().TogglePlayPause();
    QCoreApplication::processEvents();
    QCOMPARE(rig.fake.ChannelIsActive(rig.state.currentStream), ACTIVE_PLAYING);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

void TestDesktopBus::aBusThatGoesAwayChangesNothingElse() {
    e2e::SessionBus shortLived;
    QVERIFY(shortLived.Start());
    PlayerRig rig(shortLived.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(QStringLiteral("selected"));

    shortLived.Stop();
    QTest::qWait(200);
    rig.Player().TogglePlayPause();
    rig.Player().PlayNext();
    rig.Controls().滑块条1->setSliderPosition(2);
    LetTheBusSettle();
    QVERIFY(!rig.window->IsDestroyed());
    QCOMPARE(SelectedIndex(*rig.Controls().列表框歌曲), 2);
    QCOMPARE(rig.fake.ChannelIsActive(rig.state.currentStream), ACTIVE_PLAYING);
}

}  // namespace tunvell

QTEST_MAIN(tunvell::TestDesktopBus)
#include "test_desktop_bus.moc"
