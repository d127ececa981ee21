// A window titled "spectrum probe" with the spectrum canvas where the main
// window has it, drawing every 30 ms as the playing player does: other bars
// for the first ticks, then a known frame. Prints "direct" or "qt" once shown: how the picture
// reaches the screen.
#include <QApplication>
#include <QTextStream>
#include <QTimer>

#include "spectrum/spectrum_canvas.h"
#include "tests/e2e/known_frame.h"

using namespace tunvell;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("spectrum probe"));
    window.setFixedSize(240, 100);
    SpectrumCanvas canvas(&window);
    canvas.setGeometry(15, 32, 204, 45);
    canvas.SetPenColor(e2e::KNOWN_PEN);
    canvas.SetBackgroundColor(e2e::KNOWN_BACKGROUND);

    // Other bars first, so that the known frame arrives as a change of some
    // rows, the way a playing spectrum changes.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &canvas, [&canvas, &ticks] {
        const int lift = ++ticks < 15 ? 12 : 0;
        canvas.Clear();
        for (const e2e::KnownBar& bar : e2e::KNOWN_BARS) {
            canvas.Rectangle(bar.left, bar.top + lift, bar.right, 2 * e2e::KNOWN_CANVAS_HEIGHT);
            canvas.Line(bar.left, bar.capRow + lift, bar.right);
        }
        canvas.Present();
    });
    tick.start(30);
    QTimer::singleShot(1000, &canvas, [&canvas] {
        QTextStream(stdout) << (canvas.ShowsDirectly() ? "direct" : "qt") << Qt::endl;
    });
    window.show();
    return QApplication::exec();
}
