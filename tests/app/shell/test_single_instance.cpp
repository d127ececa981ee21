#include <QtTest>

#include <QProcess>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/single_instance.h"

using namespace tunvell;

namespace {

// Starts the probe and returns its first line.
QString StartProbe(QProcess& probe) {
    probe.start(QStringLiteral(INSTANCE_PROBE), {});
    if (!probe.waitForStarted(10000) || !probe.waitForReadyRead(10000)) {
        return QStringLiteral("no answer");
    }
    return QString::fromUtf8(probe.readLine()).trimmed();
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondProcessFindsTheFirst();
    void markerOfAKilledProcessDoesNotLockTheUserOut();
    void markerIsNamedAfterTheInstanceName();
};

void SingleInstanceTest::secondProcessFindsTheFirst() {
    QProcess first;
    QCOMPARE(StartProbe(first), u"acquired"_qs);
    QProcess second;
    QCOMPARE(StartProbe(second), u"running"_qs);
    // It ends at once: reading its answer may already have seen it end, and
    // waiting on a process that has ended fails.
    QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

void SingleInstanceTest::markerOfAKilledProcessDoesNotLockTheUserOut() {
    QProcess first;
    QCOMPARE(StartProbe(first), u"acquired"_qs);
    first.kill();  // SIGKILL, or TerminateProcess: the process gets no say
    QVERIFY(first.waitForFinished(10000));

    QProcess next;
    QCOMPARE(StartProbe(next), u"acquired"_qs);
    next.kill();
    next.waitForFinished();
}

#ifdef _WIN32
// The marker is the event named in the system code page; under the Chinese
// code page that is the name itself, as any program asking by it sees it.
void SingleInstanceTest::markerIsNamedAfterTheInstanceName() {
    const QByteArray expectedCodePage = qgetenv("TUNVELL_EXPECT_CODE_PAGE");
    if (!expectedCodePage.isEmpty()) {
        QCOMPARE(GetACP(), expectedCodePage.toUInt());
    }
    const auto opens = [](auto open) {
        HANDLE event = open();
        if (event != nullptr) {
            CloseHandle(event);
        }
        return event != nullptr;
    };
    const QByteArray systemName = INSTANCE_MARKER_NAME.toLocal8Bit();
    const auto byCodePage = [&] { return OpenEventA(SYNCHRONIZE, FALSE, systemName.constData()); };
    const auto byWideName = [] { return OpenEventW(SYNCHRONIZE, FALSE, L"禁止多次运行"); };

    SingleInstanceGuard guard;
    QVERIFY(!guard.AcquireSingleInstance(INSTANCE_MARKER_NAME));
    QVERIFY(opens(byCodePage));
    QCOMPARE(opens(byWideName), GetACP() == 936);
    guard.Close();
    QVERIFY(!opens(byCodePage));
}
#else
void SingleInstanceTest::markerIsNamedAfterTheInstanceName() {
    QVERIFY(SingleInstanceGuard::MarkerPath(INSTANCE_MARKER_NAME).contains(u"禁止多次运行"_qs));
}
#endif

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
