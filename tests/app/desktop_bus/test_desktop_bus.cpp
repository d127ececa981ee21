// The media player object on a private session bus, driven over the bus as a
// desktop's media keys and widgets drive it.
#include <climits>
#include <cmath>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "app/desktop_bus/audio_watch.h"
#include "app/desktop_bus/desktop_bus.h"
#include "app/main_window.h"
#include "app/main_window_controls.h"
#include "app/shell.h"
#include "core/player_state.h"
#include "core/qt_prompts.h"
#include "library/song_database.h"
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
#include "volume/volume_control.h"

namespace tunvell {

namespace {

const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");
const QStringList SONGS = {QStringLiteral("/songs/a.mp3"), QStringLiteral("/songs/b.mp3"),
                           QStringLiteral("/songs/c.mp3")};
constexpr std::int64_t BYTES_PER_SECOND = 176400;  // 44.1 kHz stereo
constexpr std::int64_t SONG_BYTES = 100 * BYTES_PER_SECOND;  // 100 s on the bus's scale

// Song formats for the seek table: 44.1 kHz stereo, 22.05 kHz mono; and where
// a seek leads instead of a place.
constexpr qlonglong STEREO = BYTES_PER_SECOND;
constexpr qlonglong MONO = 44100;
constexpr qlonglong NOWHERE = -1;
constexpr qlonglong NEXT_SONG = -2;

QString Temporary(const QString& path) {
    return QStringLiteral("临时 ") + path;
}

// A main window over fakes whose audio goes through the watch, as in the
// program; with a bus address, the player is on that bus.
struct PlayerRig {
    explicit PlayerRig(const QString& busAddress = {}) {
        AllocateSpectrumBuffers(state);
        state.playMode = QStringLiteral("1");
        window = std::make_unique<MainWindow>(
            Services{state, audio, mixer, prompts, clock, random, {dir.Path(), dir.Path()}});
        mixer.volume = 24575;
        InitVolumeSlider(*Controls().滑块条2, mixer, window->Volume());
        for (const QString& song : SONGS) {
            AddFile(song, SONG_BYTES);
        }
        if (!busAddress.isEmpty()) {
            bus = std::make_unique<DesktopBus>(
                *window, audio, QDBusConnection::connectToBus(busAddress, QStringLiteral("player")),
                [this](const SongPath& path) { return lengths.ProbeLength(path); });
        }
    }
    ~PlayerRig() {
        bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("player"));
    }

    // A file the player can open, and whose length the bus can learn.
    void AddFile(const QString& path, std::int64_t bytes) {
        fake.AddFile(path, bytes);
        files.AddFile(path, bytes);
    }

    Ui::MainWindow& Controls() { return window->Controls(); }
    Transport& Player() { return window->TransportHandlers(); }

    // The song list a, b, c of temporary items; `state` is how the test finds
    // the player: "empty" list, "unselected", b "selected", b "playing", b
    // "paused", b "stopped" after playing; b ended "between songs" with the
    // next not started yet; "waiting for a pick" of the play mode after play
    // with nothing selected; and any of them with ", list emptied" afterwards.
    void Prepare(const QString& how) {
        const QString base = how.section(QLatin1Char(','), 0, 0);
        if (base == QLatin1String("empty")) {
            return;
        }
        for (const QString& song : SONGS) {
            Controls().列表框歌曲->addItem(Temporary(song));
        }
        if (base != QLatin1String("unselected") && base != QLatin1String("waiting for a pick")) {
            Controls().列表框歌曲->setCurrentRow(1);
        }
        if (base == QLatin1String("playing") || base == QLatin1String("paused") ||
            base == QLatin1String("stopped") || base == QLatin1String("between songs")) {
            Player().PlaySelectedSong();
        }
        if (base == QLatin1String("between songs") || base == QLatin1String("waiting for a pick")) {
            // The tick that would start a song is the test's to give, not
            // the clock's at a moment of its own.
            window->时钟1.blockSignals(true);
        }
        if (base == QLatin1String("between songs")) {
            fake.EndStream(state.currentStream);
        }
        if (base == QLatin1String("waiting for a pick")) {
            Player().TogglePlayPause();
        }
        if (base == QLatin1String("paused")) {
            Player().TogglePlayPause();
        }
        if (base == QLatin1String("stopped")) {
            Player().StopPlayback();
        }
        if (how.endsWith(QLatin1String("list emptied"))) {
            Controls().列表框歌曲->clear();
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
    // The bus learns the length of songs not yet opened on an output of its
    // own here, so that `fake.calls` holds only what the player did.
    testing::FakeAudioOutput files;
    AudioWatch lengths{files};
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

    static QDBusMessage Message(const QString& interface, const QString& method,
                                const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(MEDIA_PLAYER_SERVICE, MEDIA_PLAYER_PATH,
                                                           interface, method);
        call.setArguments(arguments);
        return call;
    }

    QDBusMessage Call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        // The player answers on this thread: keep its events turning meanwhile.
        return connection_.call(Message(interface, method, arguments), QDBus::BlockWithGui, 5000);
    }

    QDBusPendingCall Send(const QString& interface, const QString& method,
                          const QVariantList& arguments = {}) {
        return connection_.asyncCall(Message(interface, method, arguments), 5000);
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

// The interface a method of the player object belongs to.
QString InterfaceOf(const QString& method) {
    return method == QLatin1String("Quit") || method == QLatin1String("Raise")
               ? MEDIA_ROOT_INTERFACE
               : MEDIA_PLAYER_INTERFACE;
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
    void pauseBetweenTwoSongs_data();
    void pauseBetweenTwoSongs();
    void commandsThatCannotActAnswerAnError_data();
    void commandsThatCannotActAnswerAnError();
    void callsWhileAModalWindowIsOpenAreRefused_data();
    void callsWhileAModalWindowIsOpenAreRefused();
    void aBoxComesAfterTheAnswer();
    void raiseBringsTheWindowBack_data();
    void raiseBringsTheWindowBack();
    void playerPropertiesFollowThePlayer();
    void metadataInEveryState_data();
    void metadataInEveryState();
    void lengthsAreLearntWithoutPlaying_data();
    void lengthsAreLearntWithoutPlaying();
    void trackIdsAreNewObjectPathsForEverySong();
    void capabilitiesSayWhetherTheCommandWouldAct_data();
    void capabilitiesSayWhetherTheCommandWouldAct();
    void seeksGoExactlyWhereAsked_data();
    void seeksGoExactlyWhereAsked();
    void volumeFollowsAndMovesTheSlider_data();
    void volumeFollowsAndMovesTheSlider();
    void volumeIsThePlayersOwn_data();
    void volumeIsThePlayersOwn();
    void writablePropertiesTakeOnlyTheirType_data();
    void writablePropertiesTakeOnlyTheirType();
    void changesAreAnnounced_data();
    void changesAreAnnounced();
    void aSongThatEndsByItselfIsAnnounced_data();
    void aSongThatEndsByItselfIsAnnounced();
    void seeksAreAnnounced();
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

    QCOMPARE(desktop.Get(MEDIA_ROOT_INTERFACE, QStringLiteral("Identity")).toString(),
             QStringLiteral("Tunvell"));
    QCOMPARE(desktop.Get(MEDIA_ROOT_INTERFACE, QStringLiteral("DesktopEntry")).toString(),
             QStringLiteral("tunvell"));
    QCOMPARE(desktop.Get(MEDIA_ROOT_INTERFACE, QStringLiteral("CanQuit")), QVariant(true));
    QCOMPARE(desktop.Get(MEDIA_ROOT_INTERFACE, QStringLiteral("CanRaise")), QVariant(true));
    QCOMPARE(desktop.Get(MEDIA_ROOT_INTERFACE, QStringLiteral("HasTrackList")), QVariant(false));
    QCOMPARE(desktop.Get(MEDIA_ROOT_INTERFACE, QStringLiteral("SupportedUriSchemes")).toStringList(),
             QStringList());
    QCOMPARE(desktop.Get(MEDIA_ROOT_INTERFACE, QStringLiteral("SupportedMimeTypes")).toStringList(),
             QStringList());
    QCOMPARE(desktop.Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("CanControl")), QVariant(true));
    for (const char* rate : {"Rate", "MinimumRate", "MaximumRate"}) {
        QCOMPARE(desktop.Get(MEDIA_PLAYER_INTERFACE, QString::fromLatin1(rate)), QVariant(1.0));
    }
    // GetAll of each interface holds the same, with the D-Bus types.
    const QDBusMessage all = desktop.Call(PROPERTIES, QStringLiteral("GetAll"),
                                          {MEDIA_PLAYER_INTERFACE});
    QCOMPARE(all.type(), QDBusMessage::ReplyMessage);
    const QVariantMap player = qdbus_cast<QVariantMap>(all.arguments().constFirst());
    QCOMPARE(player.value(QStringLiteral("Position")).metaType(), QMetaType::fromType<qlonglong>());
    QCOMPARE(player.value(QStringLiteral("Volume")).metaType(), QMetaType::fromType<double>());
    QCOMPARE(player.size(), 13);
    // The introspection names the interfaces and the writable properties.
    const QDBusMessage xml = desktop.Call(QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                          QStringLiteral("Introspect"));
    const QString introspection = xml.arguments().value(0).toString();
    QVERIFY(introspection.contains(QLatin1String("<interface name=\"org.mpris.MediaPlayer2.Player\">")));
    QVERIFY(introspection.contains(
        QLatin1String("<property name=\"Rate\" type=\"d\" access=\"readwrite\"/>")));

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
    row("PlayPause", "stopped", "TogglePlayPause");
    row("Play", "selected", "TogglePlayPause");
    row("Play", "paused", "TogglePlayPause");
    row("Play", "stopped", "TogglePlayPause");
    row("Play", "playing", "nothing");
    row("Pause", "playing", "TogglePlayPause");
    row("Pause", "paused", "nothing");
    row("Pause", "selected", "nothing");
    row("Stop", "playing", "StopPlayback");
    row("Stop", "paused", "StopPlayback");
    row("Next", "playing", "PlayNext");
    row("Next", "stopped", "PlayNext");
    row("Previous", "playing", "PlayPrevious");
    row("Quit", "playing", "ExitPlayer");
    // Between two songs a pause keeps the next one from starting, as the
    // window's stop does; the play button would start the ended song again.
    row("Pause", "between songs", "StopPlayback");
    row("PlayPause", "between songs", "StopPlayback");
    row("Play", "between songs", "nothing");
    row("Pause", "waiting for a pick", "StopPlayback");
    row("PlayPause", "waiting for a pick", "StopPlayback");
    // With the list emptied under the song the play button would open the
    // file dialog; a pause or a resume is all that is asked for.
    row("Pause", "playing, list emptied", "PausePlaying");
    row("PlayPause", "playing, list emptied", "PausePlaying");
    row("Play", "paused, list emptied", "ResumePaused");
    row("PlayPause", "paused, list emptied", "ResumePaused");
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
    const QDBusMessage reply = desktop.Call(InterfaceOf(method), method);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);

    const std::map<QString, std::function<void()>> handlers = {
        {QStringLiteral("TogglePlayPause"), [&] { reference.Player().TogglePlayPause(); }},
        {QStringLiteral("StopPlayback"), [&] { reference.Player().StopPlayback(); }},
        {QStringLiteral("PausePlaying"), [&] { reference.Player().PausePlaying(); }},
        {QStringLiteral("ResumePaused"), [&] { reference.Player().ResumePaused(); }},
        {QStringLiteral("PlayNext"), [&] { reference.Player().PlayNext(); }},
        {QStringLiteral("PlayPrevious"), [&] { reference.Player().PlayPrevious(); }},
        {QStringLiteral("ExitPlayer"), [&] { ExitPlayer(*reference.window); }},
        {QStringLiteral("nothing"), [] {}},
    };
    handlers.at(handler)();
    QCOMPARE(driven.Fingerprint(), reference.Fingerprint());
}

void TestDesktopBus::pauseBetweenTwoSongs_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("before");
    for (const char* method : {"Pause", "PlayPause"}) {
        for (const char* before : {"between songs", "waiting for a pick"}) {
            QTest::addRow("%s %s", method, before)
                << QString::fromLatin1(method) << QString::fromLatin1(before);
        }
    }
}

void TestDesktopBus::pauseBetweenTwoSongs() {
    QFETCH(QString, method);
    QFETCH(QString, before);
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(before);
    const StreamHandle ended = rig.state.currentStream;
    MediaClient desktop(sessionBus_.Address());
    const auto get = [&desktop](const char* property) {
        return desktop.Get(MEDIA_PLAYER_INTERFACE, QString::fromLatin1(property));
    };
    QCOMPARE(get("PlaybackStatus").toString(), QStringLiteral("Playing"));
    QVERIFY(get("CanPause").toBool());
    Heard heard;
    desktop.Listen(heard);
    LetTheBusSettle();
    heard.changes.clear();

    QCOMPARE(desktop.Call(MEDIA_PLAYER_INTERFACE, method).type(), QDBusMessage::ReplyMessage);
    // Silent, and nothing is left to start a song by itself.
    QCOMPARE(rig.window->时钟1.Period(), 0);
    QCOMPARE(rig.state.currentStream, ended);
    QCOMPARE(get("PlaybackStatus").toString(), QStringLiteral("Stopped"));
    QCOMPARE(get("Position").toLongLong(), qlonglong{0});
    QTRY_COMPARE(heard.changes.size(), std::size_t{1});
    LetTheBusSettle();
    QCOMPARE(heard.changes.size(), std::size_t{1});
    QCOMPARE(heard.changes.front().value(QStringLiteral("PlaybackStatus")).toString(),
             QStringLiteral("Stopped"));

    // Play goes on as it does after the window's stop.
    const QString next = TrackIdOf(desktop.Metadata());
    QCOMPARE(desktop.Call(MEDIA_PLAYER_INTERFACE, QStringLiteral("Play")).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(get("PlaybackStatus").toString(), QStringLiteral("Playing"));
    QCOMPARE(rig.window->时钟1.Period(), 1000);
    if (before == QLatin1String("between songs")) {
        QVERIFY(rig.state.currentStream != ended);
        QCOMPARE(rig.fake.ChannelIsActive(rig.state.currentStream), ACTIVE_PLAYING);
        QVERIFY(TrackIdOf(desktop.Metadata()) != next);
    }
}

void TestDesktopBus::commandsThatCannotActAnswerAnError_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("playMode");
    QTest::addColumn<QString>("error");

    // Play on an empty list would open the file dialog inside the call.
    QTest::newRow("Play, empty list") << QStringLiteral("Play") << QStringLiteral("empty")
                                      << QStringLiteral("1") << ERROR_NOTHING_TO_PLAY;
    QTest::newRow("PlayPause, empty list") << QStringLiteral("PlayPause") << QStringLiteral("empty")
                                           << QStringLiteral("1") << ERROR_NOTHING_TO_PLAY;
    // Nothing selected and a play mode that picks nothing: nothing would start.
    QTest::newRow("Play, nothing selected, mode 2")
        << QStringLiteral("Play") << QStringLiteral("unselected") << QStringLiteral("2")
        << ERROR_NOTHING_TO_PLAY;
    QTest::newRow("Next, nothing selected") << QStringLiteral("Next") << QStringLiteral("unselected")
                                            << QStringLiteral("1") << ERROR_NO_SELECTION;
    QTest::newRow("Previous, empty list") << QStringLiteral("Previous") << QStringLiteral("empty")
                                          << QStringLiteral("1") << ERROR_NO_SELECTION;
    QTest::newRow("Seek, stopped") << QStringLiteral("Seek") << QStringLiteral("stopped")
                                   << QStringLiteral("1") << ERROR_NOT_SEEKABLE;
    QTest::newRow("Seek, nothing loaded") << QStringLiteral("Seek") << QStringLiteral("selected")
                                          << QStringLiteral("1") << ERROR_NOT_SEEKABLE;
}

void TestDesktopBus::commandsThatCannotActAnswerAnError() {
    QFETCH(QString, method);
    QFETCH(QString, before);
    QFETCH(QString, playMode);
    QFETCH(QString, error);

    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.state.playMode = playMode;
    rig.Prepare(before);
    const QString fingerprint = rig.Fingerprint();
    MediaClient desktop(sessionBus_.Address());

    const QVariantList arguments =
        method == QLatin1String("Seek") ? QVariantList{qlonglong{1'000'000}} : QVariantList{};
    const QDBusMessage reply = desktop.Call(MEDIA_PLAYER_INTERFACE, method, arguments);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), error);
    QVERIFY(!reply.errorMessage().isEmpty());
    LetTheBusSettle();
    // Nothing ran, no dialog opened, and nothing runs later.
    QCOMPARE(rig.Fingerprint(), fingerprint);
}

void TestDesktopBus::callsWhileAModalWindowIsOpenAreRefused_data() {
    QTest::addColumn<QString>("modal");
    for (const char* modal : {"About", "settings", "scan", "message box", "file dialog"}) {
        QTest::newRow(modal) << QString::fromLatin1(modal);
    }
}

void TestDesktopBus::callsWhileAModalWindowIsOpenAreRefused() {
    QFETCH(QString, modal);
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(QStringLiteral("playing"));
    rig.window->show();
    MediaClient desktop(sessionBus_.Address());
    const QString track = TrackIdOf(desktop.Metadata());
    const QString before = rig.Fingerprint();

    const QList<std::pair<QString, QVariantList>> calls = {
        {QStringLiteral("Play"), {}},
        {QStringLiteral("Pause"), {}},
        {QStringLiteral("PlayPause"), {}},
        {QStringLiteral("Stop"), {}},
        {QStringLiteral("Next"), {}},
        {QStringLiteral("Previous"), {}},
        {QStringLiteral("Seek"), {qlonglong{1'000'000}}},
        {QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(track)), qlonglong{1'000'000}}},
        {QStringLiteral("Quit"), {}},
    };
    QStringList answers;
    QString whileOpen;
    QStringList refusedCapabilities;
    bool raised = false;
    QTimer::singleShot(0, [&] {
        QWidget* open = QApplication::activeModalWidget();
        QVERIFY(open != nullptr);
        for (const auto& [method, arguments] : calls) {
            const QDBusMessage reply = desktop.Call(InterfaceOf(method), method, arguments);
            answers << method + QLatin1Char(' ') + reply.errorName();
        }
        for (const char* can : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek"}) {
            if (!desktop.Get(MEDIA_PLAYER_INTERFACE, QString::fromLatin1(can)).toBool()) {
                refusedCapabilities << QString::fromLatin1(can);
            }
        }
        // Raise acts: the player and its dialog come forward.
        rig.window->showMinimized();
        const QDBusMessage raise = desktop.Call(MEDIA_ROOT_INTERFACE, QStringLiteral("Raise"));
        raised = raise.type() == QDBusMessage::ReplyMessage && rig.window->isVisible() &&
                 !rig.window->isMinimized() && open->isVisible() &&
                 QApplication::activeModalWidget() == open;
        whileOpen = rig.Fingerprint();
        open->close();
    });
    if (modal == QLatin1String("About")) {
        rig.window->OpenAboutWindow();
    } else if (modal == QLatin1String("settings")) {
        rig.window->OpenSettingsWindow();
    } else if (modal == QLatin1String("scan")) {
        rig.window->OpenScanWindow();
    } else if (modal == QLatin1String("message box")) {
        QtPrompts().ShowMessage(QStringLiteral("?"), QStringLiteral("信息："), BoxIcon::None,
                                BoxButtons::Ok);
    } else {
        QtPrompts().ChooseFileToOpen();
    }

    QStringList expected;
    for (const auto& call : calls) {
        expected << call.first + QLatin1Char(' ') + ERROR_BUSY;
    }
    QCOMPARE(answers, expected);
    QCOMPARE(refusedCapabilities, QStringList({QStringLiteral("CanPlay"), QStringLiteral("CanPause"),
                                               QStringLiteral("CanGoNext"),
                                               QStringLiteral("CanGoPrevious"),
                                               QStringLiteral("CanSeek")}));
    QVERIFY(raised);
    QCOMPARE(whileOpen, before);
    // Nothing was kept for later either.
    LetTheBusSettle();
    QCOMPARE(rig.Fingerprint(), before);
    QVERIFY(desktop.Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("CanGoNext")).toBool());
}

void TestDesktopBus::aBoxComesAfterTheAnswer() {
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(QStringLiteral("playing"));
    // The next song's file is gone: starting it shows "打开文件失败！".
    rig.fake.RemoveFile(SONGS[2]);
    MediaClient desktop(sessionBus_.Address());

    const QDBusPendingCall next = desktop.Send(MEDIA_PLAYER_INTERFACE, QStringLiteral("Next"));
    bool answeredBeforeTheBoxClosed = false;
    rig.prompts.whileOpen = [&] {
        // The box waits for the user; the desktop already has its answer.
        QTRY_VERIFY(next.isFinished());
        answeredBeforeTheBoxClosed = !next.isError();
    };
    QTRY_COMPARE(rig.prompts.shown.size(), std::size_t{1});
    QCOMPARE(rig.prompts.shown.front().text, QStringLiteral("打开文件失败！"));
    QVERIFY(answeredBeforeTheBoxClosed);
    // As the window's "下一曲" does: the song counts as started.
    QCOMPARE(SelectedIndex(*rig.Controls().列表框歌曲), 2);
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
    QCOMPARE(desktop.Call(MEDIA_ROOT_INTERFACE, QStringLiteral("Raise")).type(),
             QDBusMessage::ReplyMessage);
    QVERIFY(rig.window->isVisible());
    QVERIFY(!rig.window->isMinimized());
}

void TestDesktopBus::playerPropertiesFollowThePlayer() {
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    MediaClient desktop(sessionBus_.Address());
    const auto get = [&desktop](const char* property) {
        return desktop.Get(MEDIA_PLAYER_INTERFACE, QString::fromLatin1(property));
    };
    QCOMPARE(get("PlaybackStatus").toString(), QStringLiteral("Stopped"));
    QCOMPARE(get("Position").toLongLong(), qlonglong{0});

    rig.Prepare(QStringLiteral("playing"));
    rig.fake.SetHeardPosition(rig.state.currentStream, 3 * BYTES_PER_SECOND + 88200);
    QCOMPARE(get("PlaybackStatus").toString(), QStringLiteral("Playing"));
    QVariantMap metadata = desktop.Metadata();
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(),
             QStringLiteral("/songs/b.mp3"));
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
    rig.fake.bytesPerSecond = BYTES_PER_SECOND;

    rig.Player().TogglePlayPause();
    QCOMPARE(get("PlaybackStatus").toString(), QStringLiteral("Paused"));
    QCOMPARE(get("Position").toLongLong(), qlonglong{3'500'000});
    rig.Player().StopPlayback();
    QCOMPARE(get("PlaybackStatus").toString(), QStringLiteral("Stopped"));
    // Play would start the song again from its beginning.
    QCOMPARE(get("Position").toLongLong(), qlonglong{0});

    // A file name that needs escaping in an address.
    const QString odd = QStringLiteral("/songs/歌 #1%.mp3");
    rig.AddFile(odd, SONG_BYTES);
    rig.Controls().列表框歌曲->addItem(Temporary(odd));
    rig.Controls().列表框歌曲->setCurrentRow(3);
    rig.Player().PlaySelectedSong();
    QCOMPARE(desktop.Metadata().value(QStringLiteral("xesam:url")).toString(),
             QStringLiteral("file:///songs/%E6%AD%8C%20%231%25.mp3"));
}

void TestDesktopBus::metadataInEveryState_data() {
    QTest::addColumn<QString>("state");
    // The title and address ("" for none), the length in microseconds (-1 for
    // none), and whether the song is the one started last (same id) or the
    // next to start (a new id); "" for no song, only the NoTrack id.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addColumn<qlonglong>("length");
    QTest::addColumn<QString>("track");

    const auto row = [](const char* name, const char* state, const char* title, const char* url,
                        qlonglong length, const char* track) {
        QTest::newRow(name) << QString::fromUtf8(state) << QString::fromUtf8(title)
                            << QString::fromUtf8(url) << length << QString::fromLatin1(track);
    };
    const char* b = "/songs/b.mp3";
    const char* bUrl = "file:///songs/b.mp3";
    row("start-up", "empty", "", "", -1, "");
    row("start-up, songs listed", "unselected", "", "", -1, "");
    row("playing", "playing", b, bUrl, 100'000'000, "started");
    row("paused", "paused", b, bUrl, 100'000'000, "started");
    row("stopped", "stopped", b, bUrl, 100'000'000, "started");
    // Stopped with a song not yet played selected: the song Play would start,
    // every field of it, learnt without playing it.
    row("stopped, another selected", "stopped, c selected", "/songs/c.mp3", "file:///songs/c.mp3",
        100'000'000, "next");
    row("selected, nothing played yet", "selected", b, bUrl, 100'000'000, "next");
    row("stopped, a database song selected", "stopped, database song selected", "d",
        "file:///songs/d.mp3", 30'000'000, "next");
    // What cannot be told is left out; Play would say why.
    row("stopped, a database song whose file does not open",
        "stopped, database song without its file selected", "d", "file:///songs/d.mp3", -1, "next");
    row("stopped, a database song the store does not hold",
        "stopped, database song without its record selected", "d", "", -1, "next");
    row("list emptied while stopped", "stopped, list emptied", "", "", -1, "");
    // The song plays on after its list is gone.
    row("list emptied while playing", "playing, list emptied", b, bUrl, 100'000'000, "started");
}

void TestDesktopBus::metadataInEveryState() {
    QFETCH(QString, state);
    QFETCH(QString, title);
    QFETCH(QString, url);
    QFETCH(qlonglong, length);
    QFETCH(QString, track);

    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(state);
    if (state.endsWith(QLatin1String("c selected"))) {
        rig.Controls().列表框歌曲->setCurrentRow(2);
    } else if (state.contains(QLatin1String("database song"))) {
        const QString song = QStringLiteral("/songs/d.mp3");
        if (!state.contains(QLatin1String("without its file"))) {
            rig.AddFile(song, 30 * BYTES_PER_SECOND);
        }
        QVERIFY(SongDatabase::CreateEmpty(SONG_DATABASE_NAME));
        if (!state.contains(QLatin1String("without its record"))) {
            SongDatabase store;
            QVERIFY(store.Open(SONG_DATABASE_NAME));
            store.AddRecord(song);
        }
        rig.Controls().列表框歌曲->addItem(QStringLiteral("d.mp3"));
        rig.Controls().列表框歌曲->setCurrentRow(3);
    }
    MediaClient desktop(sessionBus_.Address());

    const QVariantMap metadata = desktop.Metadata();
    const QString id = TrackIdOf(metadata);
    if (track.isEmpty()) {
        QCOMPARE(metadata.keys(), QStringList{QStringLiteral("mpris:trackid")});
        QCOMPARE(id, NO_TRACK_PATH);
        return;
    }
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), title);
    QCOMPARE(metadata.value(QStringLiteral("xesam:url")).toString(), url);
    QCOMPARE(metadata.value(QStringLiteral("mpris:length"), qlonglong{-1}).toLongLong(), length);
    QCOMPARE(metadata.size(), 2 + int(!url.isEmpty()) + int(length >= 0));
    if (rig.window->时钟1.Period() == 0) {
        QCOMPARE(desktop.Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("Position")).toLongLong(),
                 qlonglong{0});
    }
    // Learning the length left no file open.
    QCOMPARE(rig.files.LiveStreamCount(), 0);
    // The next to start gets the next id, the id it will have once Play
    // starts it.
    const int started = rig.state.currentStream == 0 ? 0 : 1;
    QCOMPARE(id, QStringLiteral("/org/tunvell/Track/%1")
                     .arg(track == QLatin1String("started") ? started : started + 1));
    if (track == QLatin1String("next") && length >= 0) {
        rig.Player().TogglePlayPause();
        const QVariantMap playing = desktop.Metadata();
        QCOMPARE(playing, metadata);
    }
}

void TestDesktopBus::lengthsAreLearntWithoutPlaying_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<qlonglong>("length");
    QTest::newRow("a song") << QByteArray("/songs/a.mp3") << qlonglong{100'000'000};
    QTest::newRow("a file that does not open") << QByteArray("/songs/gone.mp3") << qlonglong{-1};
    QTest::newRow("a name with a NUL") << QByteArray("/songs/a.mp3\0x", 14) << qlonglong{-1};
    QTest::newRow("no name") << QByteArray() << qlonglong{-1};
}

void TestDesktopBus::lengthsAreLearntWithoutPlaying() {
    QFETCH(QByteArray, path);
    QFETCH(qlonglong, length);
    PlayerRig rig;
    rig.Prepare(QStringLiteral("playing"));
    QSignalSpy told(&rig.audio, &AudioWatch::changed);

    QCOMPARE(rig.audio.ProbeLength(PathOfStoredBytes(path)), length);
    // The file is closed again, what plays plays on, and nobody heard of it.
    QCOMPARE(rig.fake.LiveStreamCount(), 1);
    QCOMPARE(rig.fake.ChannelIsActive(rig.state.currentStream), ACTIVE_PLAYING);
    QCOMPARE(told.count(), 0);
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

void TestDesktopBus::capabilitiesSayWhetherTheCommandWouldAct_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("playMode");
    QTest::addColumn<bool>("canPlay");
    QTest::addColumn<bool>("canGoNext");
    QTest::addColumn<bool>("canSeek");

    QTest::newRow("empty list") << QStringLiteral("empty") << QStringLiteral("1") << false << false
                                << false;
    // Play leaves the pick to the next tick, which these modes make.
    QTest::newRow("nothing selected, loop") << QStringLiteral("unselected") << QStringLiteral("1")
                                            << true << false << false;
    QTest::newRow("nothing selected, random")
        << QStringLiteral("unselected") << QStringLiteral("0") << true << false << false;
    QTest::newRow("nothing selected, no advance")
        << QStringLiteral("unselected") << QStringLiteral("2") << false << false << false;
    QTest::newRow("selected") << QStringLiteral("selected") << QStringLiteral("2") << true << true
                              << false;
    QTest::newRow("playing") << QStringLiteral("playing") << QStringLiteral("2") << true << true
                             << true;
    QTest::newRow("paused") << QStringLiteral("paused") << QStringLiteral("2") << true << true
                            << true;
    QTest::newRow("stopped") << QStringLiteral("stopped") << QStringLiteral("2") << true << true
                             << false;
}

void TestDesktopBus::capabilitiesSayWhetherTheCommandWouldAct() {
    QFETCH(QString, before);
    QFETCH(QString, playMode);
    QFETCH(bool, canPlay);
    QFETCH(bool, canGoNext);
    QFETCH(bool, canSeek);

    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.state.playMode = playMode;
    rig.Prepare(before);
    MediaClient desktop(sessionBus_.Address());
    const auto can = [&desktop](const char* property) {
        return desktop.Get(MEDIA_PLAYER_INTERFACE, QString::fromLatin1(property)).toBool();
    };
    QCOMPARE(can("CanPlay"), canPlay);
    QCOMPARE(can("CanPause"), canPlay);
    QCOMPARE(can("CanGoNext"), canGoNext);
    QCOMPARE(can("CanGoPrevious"), canGoNext);
    QCOMPARE(can("CanSeek"), canSeek);
}

void TestDesktopBus::seeksGoExactlyWhereAsked_data() {
    QTest::addColumn<QString>("method");
    // Where the song is heard before, in microseconds.
    QTest::addColumn<qlonglong>("from");
    // The Seek offsets, one call each, or the SetPosition place.
    QTest::addColumn<QList<qlonglong>>("arguments");
    QTest::addColumn<bool>("staleTrack");
    // Where the song is then, in microseconds; -1 where nothing may move,
    // -2 where the next song starts.
    QTest::addColumn<qlonglong>("to");
    // Bytes of one second of the song: 44.1 kHz stereo, or 22.05 kHz mono.
    QTest::addColumn<qlonglong>("bytesPerSecond");

    const auto row = [](const char* name, const char* method, qlonglong from,
                        QList<qlonglong> arguments, qlonglong to, qlonglong bytesPerSecond = STEREO,
                        bool staleTrack = false) {
        QTest::newRow(name) << QString::fromLatin1(method) << from << arguments << staleTrack << to
                            << bytesPerSecond;
    };
    row("set 0, the very start", "SetPosition", 10'000'000, {0}, 0);
    row("set 1 µs", "SetPosition", 10'000'000, {1}, 0);
    row("set between steps", "SetPosition", 10'000'000, {20'600'000}, 20'600'000);
    row("set just before the end", "SetPosition", 10'000'000, {99'900'000}, 99'900'000);
    row("set exactly the length", "SetPosition", 10'000'000, {100'000'000}, NOWHERE);
    row("set past the end", "SetPosition", 10'000'000, {500'000'000}, NOWHERE);
    row("set INT64_MAX", "SetPosition", 10'000'000, {LLONG_MAX}, NOWHERE);
    row("set negative", "SetPosition", 10'000'000, {-1}, NOWHERE);
    row("set with a stale track id", "SetPosition", 10'000'000, {30'000'000}, NOWHERE, STEREO,
        true);
    row("seek +0.3 s three times", "Seek", 6'200'000, {300'000, 300'000, 300'000}, 7'100'000);
    row("seek -1 s from 0.5 s", "Seek", 500'000, {-1'000'000}, 0);
    row("seek back 4 s", "Seek", 10'000'000, {-4'000'000}, 6'000'000);
    row("seek to exactly the length", "Seek", 10'000'000, {90'000'000}, NEXT_SONG);
    row("seek past the end", "Seek", 10'000'000, {95'000'000}, NEXT_SONG);
    row("seek INT64_MAX", "Seek", 10'000'000, {LLONG_MAX}, NEXT_SONG);
    row("seek INT64_MIN", "Seek", 10'000'000, {LLONG_MIN}, 0);
    // The bus speaks of the song's own seconds.
    row("set 30 s, 22.05 kHz mono", "SetPosition", 10'000'000, {30'000'000}, 30'000'000, MONO);
    row("seek +5 s, 22.05 kHz mono", "Seek", 10'000'000, {5'000'000}, 15'000'000, MONO);
}

void TestDesktopBus::seeksGoExactlyWhereAsked() {
    QFETCH(QString, method);
    QFETCH(qlonglong, from);
    QFETCH(QList<qlonglong>, arguments);
    QFETCH(bool, staleTrack);
    QFETCH(qlonglong, to);
    QFETCH(qlonglong, bytesPerSecond);

    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.fake.bytesPerSecond = bytesPerSecond;
    rig.Prepare(QStringLiteral("playing"));
    rig.Player().ProgressTick();  // the slider's range follows the song
    const StreamHandle song = rig.state.currentStream;
    rig.fake.SetHeardPosition(song, from * bytesPerSecond / 1'000'000);
    rig.fake.calls.clear();
    MediaClient desktop(sessionBus_.Address());
    Heard heard;
    desktop.Listen(heard);
    const QString track =
        staleTrack ? QStringLiteral("/org/tunvell/Track/999") : TrackIdOf(desktop.Metadata());
    const int stepBefore = rig.Controls().滑块条1->value();

    for (const qlonglong argument : arguments) {
        const QVariantList call =
            method == QLatin1String("Seek")
                ? QVariantList{argument}
                : QVariantList{QVariant::fromValue(QDBusObjectPath(track)), argument};
        const QDBusMessage reply = desktop.Call(MEDIA_PLAYER_INTERFACE, method, call);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }
    LetTheBusSettle();

    std::vector<std::string> seeks;
    std::copy_if(rig.fake.calls.begin(), rig.fake.calls.end(), std::back_inserter(seeks),
                 [](const std::string& call) { return call.rfind("ChannelSetPosition", 0) == 0; });
    if (to == NEXT_SONG) {
        // As the window's "下一曲": c starts from its beginning.
        QVERIFY(seeks.empty());
        QCOMPARE(SelectedIndex(*rig.Controls().列表框歌曲), 2);
        QVERIFY(rig.state.currentStream != song);
        QVERIFY(heard.seeks.empty());
        return;
    }
    QCOMPARE(rig.state.currentStream, song);
    if (to == NOWHERE) {
        QVERIFY(seeks.empty());
        QCOMPARE(rig.Controls().滑块条1->value(), stepBefore);
        QVERIFY(heard.seeks.empty());
        return;
    }
    // The byte of that microsecond, exactly; the slider shows the nearest step.
    const std::int64_t bytes = to * bytesPerSecond / 1'000'000;
    QCOMPARE(seeks.size(), std::size_t(arguments.size()));
    QCOMPARE(seeks.back(),
             "ChannelSetPosition(" + std::to_string(song) + "," + std::to_string(bytes) + ")");
    QCOMPARE(rig.fake.ChannelGetPosition(song), bytes);
    QCOMPARE(desktop.Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("Position")).toLongLong(), to);
    QCOMPARE(rig.Controls().滑块条1->value(), std::max(1, BytesToSliderSteps(bytes)));
    QTRY_COMPARE(heard.seeks.size(), std::size_t(arguments.size()));
    QCOMPARE(heard.seeks.back(), to);
    // It goes on playing.
    QCOMPARE(rig.fake.ChannelIsActive(song), ACTIVE_PLAYING);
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

void TestDesktopBus::volumeIsThePlayersOwn_data() {
    QTest::addColumn<QString>("how");
    // The player's volume afterwards, on the slider's scale, and whether the
    // desktop was told.
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("told");
    // A position written by the program is not a volume the mixer was given.
    QTest::newRow("the program writes the slider") << QStringLiteral("write") << 24575 << false;
    QTest::newRow("the user moves the slider") << QStringLiteral("move") << 8192 << true;
    QTest::newRow("the desktop sets it") << QStringLiteral("set") << 8192 << true;
}

void TestDesktopBus::volumeIsThePlayersOwn() {
    QFETCH(QString, how);
    QFETCH(int, volume);
    QFETCH(bool, told);
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(QStringLiteral("playing"));
    MediaClient desktop(sessionBus_.Address());
    Heard heard;
    desktop.Listen(heard);
    LetTheBusSettle();
    heard.changes.clear();

    QSlider& slider = *rig.Controls().滑块条2;
    const double share = double(8192 - 1) / (32767 - 1);
    if (how == QLatin1String("write")) {
        slider.setValue(8192);
    } else if (how == QLatin1String("move")) {
        slider.setSliderPosition(8192);
    } else {
        QCOMPARE(desktop.Set(MEDIA_PLAYER_INTERFACE, QStringLiteral("Volume"), share).type(),
                 QDBusMessage::ReplyMessage);
    }
    LetTheBusSettle();

    QCOMPARE(rig.window->Volume().Value(), volume);
    QCOMPARE(rig.mixer.volume, volume);
    const double expected = double(volume - 1) / (32767 - 1);
    QCOMPARE(desktop.Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("Volume")).toDouble(), expected);
    if (!told) {
        QVERIFY(heard.changes.empty());
        return;
    }
    QCOMPARE(heard.changes.size(), std::size_t{1});
    QCOMPARE(heard.changes.front(), QVariantMap({{QStringLiteral("Volume"), expected}}));
}

void TestDesktopBus::writablePropertiesTakeOnlyTheirType_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error");  // "" for accepted
    // What the slider and the Rate read afterwards.
    QTest::addColumn<int>("slider");

    const QString invalid = QDBusError::errorString(QDBusError::InvalidArgs);
    QTest::newRow("Volume 0.5") << QStringLiteral("Volume") << QVariant(0.5) << QString() << 16384;
    QTest::newRow("Volume as text") << QStringLiteral("Volume") << QVariant(QStringLiteral("0.5"))
                                    << invalid << 24575;
    QTest::newRow("Volume as an integer")
        << QStringLiteral("Volume") << QVariant(1) << invalid << 24575;
    QTest::newRow("Rate 1.0") << QStringLiteral("Rate") << QVariant(1.0) << QString() << 24575;
    QTest::newRow("Rate 2.0 is let go")
        << QStringLiteral("Rate") << QVariant(2.0) << QString() << 24575;
    QTest::newRow("Rate 0.0 is let go")
        << QStringLiteral("Rate") << QVariant(0.0) << QString() << 24575;
    QTest::newRow("Rate as text") << QStringLiteral("Rate") << QVariant(QStringLiteral("fast"))
                                  << invalid << 24575;
    QTest::newRow("read-only PlaybackStatus")
        << QStringLiteral("PlaybackStatus") << QVariant(QStringLiteral("Playing"))
        << QDBusError::errorString(QDBusError::PropertyReadOnly) << 24575;
    QTest::newRow("unknown property")
        << QStringLiteral("Shuffle") << QVariant(true)
        << QDBusError::errorString(QDBusError::UnknownProperty) << 24575;
}

void TestDesktopBus::writablePropertiesTakeOnlyTheirType() {
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    QFETCH(int, slider);
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(QStringLiteral("playing"));
    const QString before = rig.Fingerprint();
    MediaClient desktop(sessionBus_.Address());

    const QDBusMessage reply = desktop.Set(MEDIA_PLAYER_INTERFACE, property, value);
    QCOMPARE(reply.errorName(), error);
    QCOMPARE(rig.Controls().滑块条2->value(), slider);
    QCOMPARE(desktop.Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("Rate")), QVariant(1.0));
    QCOMPARE(rig.Fingerprint(), before);
}

void TestDesktopBus::changesAreAnnounced_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("action");
    // The PlaybackStatus announced ("" for none) and whether a new track is.
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("newTrack");

    // The selected song was already named with the id it gets when it starts.
    QTest::newRow("play") << QStringLiteral("selected") << QStringLiteral("play")
                          << QStringLiteral("Playing") << false;
    QTest::newRow("pause") << QStringLiteral("playing") << QStringLiteral("play")
                           << QStringLiteral("Paused") << false;
    QTest::newRow("resume") << QStringLiteral("paused") << QStringLiteral("play")
                            << QStringLiteral("Playing") << false;
    QTest::newRow("stop") << QStringLiteral("playing") << QStringLiteral("stop")
                          << QStringLiteral("Stopped") << false;
    QTest::newRow("next song") << QStringLiteral("playing") << QStringLiteral("next") << QString()
                               << true;
    QTest::newRow("song ends, the tick starts the next")
        << QStringLiteral("playing") << QStringLiteral("end") << QString() << true;
    // Between two songs the player still means to play: a volume change in
    // the gap tells of the volume alone.
    QTest::newRow("volume between two songs")
        << QStringLiteral("playing") << QStringLiteral("volume in the gap") << QString() << false;
    QTest::newRow("another song selected while stopped")
        << QStringLiteral("stopped") << QStringLiteral("select") << QString() << true;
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
    } else if (action == QLatin1String("end")) {
        rig.fake.EndStream(rig.state.currentStream);
        player.ProgressTick();  // the next song starts in the same tick
    } else if (action == QLatin1String("volume in the gap")) {
        rig.fake.EndStream(rig.state.currentStream);
        rig.Controls().滑块条2->setSliderPosition(1000);  // the user's move
    } else {
        rig.Controls().列表框歌曲->setCurrentRow(0);
    }
    QTRY_VERIFY(!heard.changes.empty());
    LetTheBusSettle();
    // One announcement per change, with where the player then stands.
    QCOMPARE(heard.changes.size(), std::size_t{1});
    const QVariantMap& changed = heard.changes.front();
    QVERIFY(!changed.contains(QStringLiteral("Position")));
    QCOMPARE(heard.invalidated.front(), QStringList());
    QCOMPARE(changed.value(QStringLiteral("PlaybackStatus")).toString(), status);
    const QVariantMap metadata = qdbus_cast<QVariantMap>(changed.value(QStringLiteral("Metadata")));
    QCOMPARE(!metadata.isEmpty() && TrackIdOf(metadata) != trackBefore, newTrack);
    if (!metadata.isEmpty()) {
        QCOMPARE(metadata, desktop.Metadata());
    }

    // Asking changes nothing, and neither do the ticks of a song that plays on.
    heard.changes.clear();
    desktop.Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("Position"));
    desktop.Metadata();
    if (action != QLatin1String("volume in the gap") && rig.window->时钟1.Period() > 0) {
        player.ProgressTick();
    }
    DrawSpectrumFrame(rig.state, rig.audio, *rig.Controls().画板1);
    LetTheBusSettle();
    QCOMPARE(heard.changes.size(), std::size_t{0});
}

void TestDesktopBus::aSongThatEndsByItselfIsAnnounced_data() {
    QTest::addColumn<QString>("playMode");
    // What is announced when the song ends, and after the next tick.
    QTest::addColumn<QString>("atTheEnd");
    QTest::addColumn<QString>("afterTheTick");

    // The advancing modes mean to play on: the next song is the news.
    QTest::newRow("random") << QStringLiteral("0") << QString() << QStringLiteral("new track");
    QTest::newRow("loop") << QStringLiteral("1") << QString() << QStringLiteral("new track");
    // No advance: the player has stopped, and stays so.
    QTest::newRow("no advance") << QStringLiteral("2") << QStringLiteral("Stopped") << QString();
    QTest::newRow("hand-edited mode") << QStringLiteral("x") << QStringLiteral("Stopped")
                                      << QString();
}

void TestDesktopBus::aSongThatEndsByItselfIsAnnounced() {
    QFETCH(QString, playMode);
    QFETCH(QString, atTheEnd);
    QFETCH(QString, afterTheTick);

    // A short song, so that its end comes soon.
    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.state.playMode = playMode;
    const QString shortSong = QStringLiteral("/songs/short.mp3");
    rig.AddFile(shortSong, BYTES_PER_SECOND / 10);
    rig.Controls().列表框歌曲->addItem(Temporary(shortSong));
    rig.Controls().列表框歌曲->addItem(Temporary(SONGS[0]));
    rig.Controls().列表框歌曲->setCurrentRow(0);
    rig.Player().PlaySelectedSong();
    MediaClient desktop(sessionBus_.Address());
    Heard heard;
    desktop.Listen(heard);
    LetTheBusSettle();
    heard.changes.clear();

    // Nobody asks: no tick, no read.
    rig.fake.EndStream(rig.state.currentStream);
    if (atTheEnd.isEmpty()) {
        // Only that there is nothing to seek in until the next song starts.
        QTRY_COMPARE(heard.changes.size(), std::size_t{1});
        LetTheBusSettle();
        QCOMPARE(heard.changes.size(), std::size_t{1});
        QCOMPARE(heard.changes.front(), QVariantMap({{QStringLiteral("CanSeek"), false}}));
    } else {
        QTRY_COMPARE(heard.changes.size(), std::size_t{1});
        LetTheBusSettle();
        QCOMPARE(heard.changes.size(), std::size_t{1});
        QCOMPARE(heard.changes.front().value(QStringLiteral("PlaybackStatus")).toString(),
                 atTheEnd);
        QCOMPARE(heard.changes.front().value(QStringLiteral("CanSeek")), QVariant(false));
        QCOMPARE(desktop.Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("Position")).toLongLong(),
                 qlonglong{0});
    }
    heard.changes.clear();

    rig.random.draws.push_back(1);
    rig.Player().ProgressTick();
    LetTheBusSettle();
    if (afterTheTick.isEmpty()) {
        QCOMPARE(heard.changes.size(), std::size_t{0});
        QCOMPARE(desktop.Get(MEDIA_PLAYER_INTERFACE, QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Stopped"));
    } else {
        QCOMPARE(heard.changes.size(), std::size_t{1});
        QVERIFY(!heard.changes.front().contains(QStringLiteral("PlaybackStatus")));
        QVERIFY(heard.changes.front().contains(QStringLiteral("Metadata")));
    }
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

    // The user's own move of the slider keeps its steps (its action runs
    // SeekToSliderPosition); a seek from the desktop goes where it asks.
    rig.Controls().滑块条1->setSliderPosition(40);
    desktop.Call(MEDIA_PLAYER_INTERFACE, QStringLiteral("SetPosition"),
                 {QVariant::fromValue(QDBusObjectPath(TrackIdOf(desktop.Metadata()))),
                  qlonglong{70'000'000}});
    QTRY_COMPARE(heard.seeks.size(), std::size_t{2});
    QCOMPARE(heard.seeks[0], qlonglong{std::llround(40.0 * 176828 / 0.1764)});
    QCOMPARE(heard.seeks[1], qlonglong{70'000'000});
    QVERIFY(heard.changes.empty());
}

void TestDesktopBus::wrongArgumentsGetAnError_data() {
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("Seek by text") << MEDIA_PLAYER_INTERFACE << QStringLiteral("Seek")
                                  << QVariantList{QStringLiteral("ten")} << QDBusError::errorString(QDBusError::InvalidArgs);
    QTest::newRow("Seek by a 32-bit number") << MEDIA_PLAYER_INTERFACE << QStringLiteral("Seek")
                                             << QVariantList{10} << QDBusError::errorString(QDBusError::InvalidArgs);
    QTest::newRow("Seek without offset") << MEDIA_PLAYER_INTERFACE << QStringLiteral("Seek")
                                         << QVariantList{} << QDBusError::errorString(QDBusError::InvalidArgs);
    QTest::newRow("SetPosition with a text id")
        << MEDIA_PLAYER_INTERFACE << QStringLiteral("SetPosition")
        << QVariantList{QStringLiteral("/org/tunvell/Track/1"), qlonglong{1}}
        << QDBusError::errorString(QDBusError::InvalidArgs);
    QTest::newRow("PlayPause with an argument") << MEDIA_PLAYER_INTERFACE
                                                << QStringLiteral("PlayPause") << QVariantList{1}
                                                << QDBusError::errorString(QDBusError::InvalidArgs);
    QTest::newRow("OpenUri") << MEDIA_PLAYER_INTERFACE << QStringLiteral("OpenUri")
                             << QVariantList{QStringLiteral("file:///songs/a.mp3")}
                             << QDBusError::errorString(QDBusError::NotSupported);
    QTest::newRow("unknown method") << MEDIA_PLAYER_INTERFACE << QStringLiteral("Shuffle")
                                    << QVariantList{} << QDBusError::errorString(QDBusError::UnknownMethod);
    QTest::newRow("Get of an unknown interface")
        << PROPERTIES << QStringLiteral("Get")
        << QVariantList{QStringLiteral("org.example.Nothing"), QStringLiteral("Volume")}
        << QDBusError::errorString(QDBusError::UnknownInterface);
    QTest::newRow("Get with a number")
        << PROPERTIES << QStringLiteral("Get") << QVariantList{MEDIA_PLAYER_INTERFACE, 1}
        << QDBusError::errorString(QDBusError::InvalidArgs);
}

void TestDesktopBus::wrongArgumentsGetAnError() {
    QFETCH(QString, interface);
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, error);

    PlayerRig rig(sessionBus_.Address());
    QVERIFY(rig.bus->Attach());
    rig.Prepare(QStringLiteral("playing"));
    const QString before = rig.Fingerprint();
    MediaClient desktop(sessionBus_.Address());

    const QDBusMessage reply = desktop.Call(interface, method, arguments);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), error);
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
