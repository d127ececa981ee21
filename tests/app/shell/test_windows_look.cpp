// The Windows build draws with Windows 10 and 11's own look: the style plugin
// is built and found, and the program ends up using it.
#include <QtTest>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

class WindowsLookTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theSystemsOwnStyleIsUsed() {
        QVERIFY2(QStyleFactory::keys().contains(QStringLiteral("windowsvista"), Qt::CaseInsensitive),
                 qPrintable(QStyleFactory::keys().join(QLatin1Char(' '))));
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("windowsvista"));
    }
};

int main(int argc, char* argv[]) {
    // The other tests run headless; the style is the Windows platform's
    // choice, so this one runs on it (the test run gives it a display).
    qputenv("QT_QPA_PLATFORM", "windows");
    QApplication app(argc, argv);
    WindowsLookTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_windows_look.moc"
