#include <QtTest>

#include <cstring>

#include "volume/winmm_mixer.h"

using namespace tunvell;

// Runs against the system's own mixer (under Wine: the volume of this process
// alone, so the machine's volume is never touched).
class WinmmMixerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsTheSpeakersVolumeFader();
    void valuesGoToTheMixerUnchanged_data();
    void valuesGoToTheMixerUnchanged();

private:
    WinmmMixer mixer_;
};

void WinmmMixerTest::findsTheSpeakersVolumeFader() {
    if (!mixer_.Open()) {
        QSKIP("no mixer on this machine");
    }
    const WinmmMixer::ControlRecord& record = mixer_.VolumeControl();
    std::uint32_t controlType = 0;
    std::memcpy(&controlType, record.data() + 8, sizeof(controlType));
    QCOMPARE(controlType, 0x50030001u);
    std::uint32_t spare = 0;
    std::memcpy(&spare, record.data() + 148, sizeof(spare));
    QCOMPARE(spare, 0u);
}

void WinmmMixerTest::valuesGoToTheMixerUnchanged_data() {
    QTest::addColumn<std::int32_t>("value");
    QTest::newRow("the slider's minimum") << 1;
    QTest::newRow("the low limit") << 1100;
    QTest::newRow("the default") << 24575;
    QTest::newRow("the slider's maximum") << 32767;
    QTest::newRow("above the slider") << 65535;
}

void WinmmMixerTest::valuesGoToTheMixerUnchanged() {
    QFETCH(std::int32_t, value);
    if (!mixer_.Open()) {
        QSKIP("no mixer on this machine");
    }
    const std::int32_t original = mixer_.GetMasterVolume();
    QVERIFY(mixer_.SetMasterVolume(value));
    // A mixer keeping the level as a fraction may give one less back.
    const std::int32_t readBack = mixer_.GetMasterVolume();
    QVERIFY2(readBack == value || readBack == value - 1, qPrintable(QString::number(readBack)));
    QVERIFY(mixer_.SetMasterVolume(original));
}

QTEST_GUILESS_MAIN(WinmmMixerTest)
#include "test_winmm_mixer.moc"
