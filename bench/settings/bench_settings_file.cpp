// Times what the player does with a 100 MB "config.ini": start-up until the
// main window answers, opening the settings window until it answers, and
// "应用设置". Each figure is printed beside the time to read the same file
// once, measured in the same run, and every apply is checked to keep the rest
// of the file byte for byte. Three files: a usual one grown with 100 MB of
// keys of its own, one with a single 100 MB value, and 100 MB of nothing but
// CR bytes. Saving the file once with QSaveFile (which syncs it to disk) is
// printed too: no safe save can be quicker than that.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "settings/settings_file.h"
#include "settings/settings_window.h"
#include "settings/settings_window_controls.h"
#include "tests/fakes/main_window_fixture.h"

using namespace tunvell;
using namespace tunvell::testing;

namespace {

constexpr int ROUNDS = 5;
constexpr qsizetype BULK = 100 * 1000 * 1000;

double Milliseconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Get(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `work` inside the event loop of whatever modal window is open once it
// answers, as a user's first click would be.
void WhenAnswering(const std::function<void()>& work) {
    QTimer::singleShot(0, work);
}

struct Case {
    const char* name;
    QByteArray before;
    QByteArray after;  // after "随机播放" is chosen and applied
};

struct Figures {
    double read = 0;
    double write = 0;
    double startUp = 0;
    double open = 0;
    double apply = 0;
    bool kept = true;
};

Figures Run(const Case& sample) {
    std::vector<double> reads;
    std::vector<double> writes;
    std::vector<double> startUps;
    std::vector<double> opens;
    std::vector<double> applies;
    Figures figures;
    for (int round = 0; round < ROUNDS; ++round) {
        // From the window's creation until its event loop takes the first
        // event, leaving out only the writing of the sample.
        QElapsedTimer timer;
        timer.start();
        MainWindowFixture fixture;
        const double created = Milliseconds(timer);
        const QString path = SettingsPathIn(fixture.dir.Path());
        if (!Put(path, sample.before)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            figures.kept = false;
            return figures;
        }
        timer.restart();
        if (Get(path).size() != sample.before.size()) {
            figures.kept = false;
        }
        reads.push_back(Milliseconds(timer));
        // Saving it whole and safely, as any save must: the floor under "应用设置".
        const QString copy = path + QStringLiteral(".copy");
        timer.restart();
        {
            QSaveFile file(copy);
            file.open(QIODevice::WriteOnly);
            file.write(sample.before);
            file.commit();
        }
        writes.push_back(Milliseconds(timer));
        QFile::remove(copy);

        timer.restart();
        fixture.Start();
        double answered = 0;
        WhenAnswering([&] { answered = created + Milliseconds(timer); });
        while (answered == 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        startUps.push_back(answered);

        // The menu's way in, until the modal window answers; then "应用设置".
        double opened = 0;
        double applied = 0;
        WhenAnswering([&] {
            opened = Milliseconds(timer);
            auto* window = qobject_cast<SettingsWindow*>(QApplication::activeModalWidget());
            if (window == nullptr) {
                return;
            }
            window->Controls().单选框sj->setChecked(true);
            QElapsedTimer applying;
            applying.start();
            window->Controls().按钮设置->click();
            applied = Milliseconds(applying);
            if (window->Controls().状态条1->PartText(1) != QStringLiteral("配置完成")) {
                figures.kept = false;
            }
            window->close();
        });
        timer.restart();
        fixture.Window().OpenSettingsWindow();
        opens.push_back(opened);
        applies.push_back(applied);
        if (Get(path) != sample.after) {
            figures.kept = false;
        }
    }
    figures.read = Median(reads);
    figures.write = Median(writes);
    figures.startUp = Median(startUps);
    figures.open = Median(opens);
    figures.apply = Median(applies);
    return figures;
}

void Report(const Case& sample, const Figures& figures) {
    std::printf("%s (%lld bytes)%s\n", sample.name, static_cast<long long>(sample.before.size()),
                figures.kept ? "" : "  CONTENT NOT KEPT");
    const auto line = [&figures](const char* what, double ms) {
        std::printf("  %-34s %9.1f ms   (reading the file once: %.1f ms, x%.1f)\n", what, ms,
                    figures.read, figures.read > 0 ? ms / figures.read : 0.0);
    };
    line("start-up until the window answers", figures.startUp);
    line("opening the settings window", figures.open);
    line("应用设置", figures.apply);
    std::printf("  %-34s %9.1f ms\n", "(saving the file once, QSaveFile)", figures.write);
}

Case OwnKeys() {
    QByteArray bulk("[mine]\n");
    bulk.reserve(BULK + 64);
    for (int i = 0; bulk.size() < BULK; ++i) {
        bulk += "key" + QByteArray::number(i) + " = a value of the user's own, kept as it is\n";
    }
    const QByteArray head("; mine\n[mode]\npmd=1\n[autorun]\npar=0\n[position]\npos=5\n\n");
    const QByteArray tail("[color]\ncl1=255\ncl2=65280\n");
    QByteArray newHead = head;
    newHead.replace("pmd=1", "pmd=0");
    return {"100 MB of keys of its own", head + bulk + tail, newHead + bulk + tail};
}

Case OneValue() {
    const QByteArray value = "[big]\r\nvalue=" + QByteArray(BULK, 'x') + "\r\n";
    return {"one 100 MB value, CRLF, keys missing",
            "[mode]\r\npmd=1\r\n" + value + "[color]\r\ncl1=255\r\n",
            "[mode]\r\npmd=0\r\n" + value +
                "[color]\r\ncl1=255\r\ncl2=12295509\r\n[autorun]\r\npar=1\r\n"
                "[position]\r\npos=1\r\n"};
}

Case OnlyCr() {
    const QByteArray garbage(BULK, '\r');
    return {"100 MB of CR bytes", garbage,
            garbage +
                "[mode]\rpmd=0\r[autorun]\rpar=1\r[position]\rpos=1\r[color]\rcl1=16777215\r"
                "cl2=12295509\r"};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    bool kept = true;
    for (const auto& make : {OwnKeys, OneValue, OnlyCr}) {
        const Case sample = make();
        const Figures figures = Run(sample);
        Report(sample, figures);
        kept = kept && figures.kept;
    }
    return kept ? 0 : 1;
}
