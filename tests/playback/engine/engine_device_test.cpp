// The device keeper's holds on SDL's audio subsystem, with SDL's dummy
// driver: whatever the keeper's opens and closes do, a device that another
// part of the program holds stays open, and the keeper leaves no hold behind.
#include <QTest>

#include <SDL.h>

#include <vector>

#include "playback/engine/device_keeper.h"

using tunvell::engine::DeviceKeeper;

namespace {

// Another part of the program: its own hold on the subsystem and devices
// opened through it, paused.
class OtherHolder {
public:
    OtherHolder() { ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }
    ~OtherHolder() {
        CloseAll();
        if (ok_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

    bool Ok() const { return ok_; }
    // Opens devices until SDL refuses one (the dummy driver has a single
    // output, which opens once); how many it opened.
    int OpenAll() {
        SDL_AudioSpec wanted{};
        wanted.freq = 44100;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        wanted.callback = [](void*, Uint8* bytes, int length) { SDL_memset(bytes, 0, length); };
        while (const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0)) {
            devices_.push_back(device);
        }
        return static_cast<int>(devices_.size());
    }
    void CloseOne() {
        SDL_CloseAudioDevice(devices_.back());
        devices_.pop_back();
    }
    void CloseAll() {
        while (!devices_.empty()) {
            CloseOne();
        }
    }
    // How many of its devices SDL still has open.
    int StillOpen() const {
        int open = 0;
        for (const SDL_AudioDeviceID device : devices_) {
            open += SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_PAUSED ? 1 : 0;
        }
        return open;
    }

private:
    bool ok_ = false;
    std::vector<SDL_AudioDeviceID> devices_;
};

}  // namespace

class EngineDeviceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // While another holder has every device SDL will open, the keeper's
    // opens fail, again and again as it retries; once one is closed its next
    // retry opens. None of this disturbs the other holder's devices, and
    // stopping the keeper gives back its hold.
    void failedOpensLeaveOtherDevicesAlone() {
        {
            OtherHolder other;
            QVERIFY(other.Ok());
            const int opened = other.OpenAll();
            QVERIFY(opened >= 1);

            DeviceKeeper keeper;
            QVERIFY(!keeper.Start());
            QCOMPARE(other.StillOpen(), opened);
            // Past the first two retries (0.5 s, then 1 s later).
            QTest::qWait(1700);
            QVERIFY(!keeper.Start());
            QCOMPARE(other.StillOpen(), opened);
            QVERIFY(SDL_WasInit(SDL_INIT_AUDIO) != 0);

            other.CloseOne();
            QTRY_VERIFY_WITH_TIMEOUT(keeper.Start(), 10000);
            QCOMPARE(other.StillOpen(), opened - 1);

            keeper.Stop();
            QCOMPARE(other.StillOpen(), opened - 1);
            QVERIFY(SDL_WasInit(SDL_INIT_AUDIO) != 0);
        }
        // Every hold taken was given back once.
        QCOMPARE(SDL_WasInit(SDL_INIT_AUDIO), Uint32{0});
    }

    // Started and stopped again and again, with and without a device to
    // open, the keeper leaves the subsystem as it found it.
    void startAndStopLeaveNoHold() {
        for (int round = 0; round < 3; ++round) {
            DeviceKeeper keeper;
            QVERIFY(keeper.Start());
            keeper.Stop();
            QVERIFY(keeper.Start());
        }
        QCOMPARE(SDL_WasInit(SDL_INIT_AUDIO), Uint32{0});
        {
            OtherHolder other;
            QVERIFY(other.OpenAll() >= 1);
            DeviceKeeper keeper;
            QVERIFY(!keeper.Start());
        }
        QCOMPARE(SDL_WasInit(SDL_INIT_AUDIO), Uint32{0});
    }
};

QTEST_GUILESS_MAIN(EngineDeviceTest)
#include "engine_device_test.moc"
