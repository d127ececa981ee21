// The spectrum picture in device pixels at the display scales a desktop uses.
#include <QtTest>

#include <cmath>

#include "spectrum/device_picture.h"

using namespace tunvell;

namespace {

// A picture whose every pixel has its own colour, so a pixel shown in the
// wrong block shows.
QImage NumberedPicture(QSize size) {
    // Each pixel's colour encodes its own position: red holds the low byte of x, green holds y and
    // blue holds x above 255. Pixels stay distinct while y is below 256, which covers the 202×43
    // pictures used here.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            picture.setPixel(x, y, qRgb(x & 0xff, y, (x >> 8) * 16));
        }
    }
    return picture;
}

// The picture pixel whose block holds device pixel d: the block of n covers
// round(n × ratio) up to round((n + 1) × ratio).
int Source(int d, qreal ratio) {
    int n = 0;
    // Walks the blocks until one ends past d. At ratio 1.5, block 0 covers 0..2 and block 1 covers
    // 2..3, so d = 2 gives 1. At 0.5, lround(0.5) = 1 lets both blocks 0 and 1 end by d = 1, so d
    // = 1 gives 2.
    while (std::lround((n + 1) * ratio) <= d) {
        ++n;
    }
    return n;
}

}  // namespace

class DevicePictureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blocksAtEveryRatio_data();
    void blocksAtEveryRatio();
    void onlyTheChangedBlocksAreCopied_data();
    void onlyTheChangedBlocksAreCopied();
    void anotherScreenMakesItAnew();
    void unusableRatiosCountAsOne_data();
    void unusableRatiosCountAsOne();
};

void DevicePictureTest::blocksAtEveryRatio_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("deviceSize");
    // Each device size is the 202×43 picture scaled and rounded half away from zero. At 1.25,
    // 252.5 becomes 253 and 53.75 becomes 54. At 0.5, 21.5 becomes 22.
    for (const auto& [name, ratio, size] :
         {std::tuple{"1", 1.0, QSize(202, 43)}, std::tuple{"1.25", 1.25, QSize(253, 54)},
          std::tuple{"1.33", 1.33, QSize(269, 57)}, std::tuple{"1.5", 1.5, QSize(303, 65)},
          std::tuple{"2", 2.0, QSize(404, 86)}, std::tuple{"3", 3.0, QSize(606, 129)},
          std::tuple{"0.5", 0.5, QSize(101, 22)}}) {
        QTest::newRow(name) << ratio << size;
    }
}

void DevicePictureTest::blocksAtEveryRatio() {
    QFETCH(qreal, ratio);
    QFETCH(QSize, deviceSize);
    const QImage picture = NumberedPicture(QSize(202, 43));
    DevicePicture device;
    QVERIFY(device.Follow(picture, ratio));
    const QImage& shown = device.Image();
    QCOMPARE(shown.size(), deviceSize);
    QCOMPARE(shown.devicePixelRatio(), ratio);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // Every device pixel must carry exactly the colour of the picture pixel whose block
            // holds it. The unique colours make a shifted or stretched block fail here.
            if (shown.pixel(x, y) != picture.pixel(Source(x, ratio), Source(y, ratio))) {
                QFAIL(qPrintable(QStringLiteral("device pixel %1,%2").arg(x).arg(y)));
            }
        }
    }
    // Above a ratio of 1 every picture pixel shows, in blocks that differ by
    // at most one device pixel.
    if (ratio >= 1) {
        int narrowest = deviceSize.width();
        int widest = 0;
        for (int n = 0; n < 202; ++n) {
            // Block n spans lround(n × ratio) to lround((n + 1) × ratio). At 1.5 the widths
            // alternate 2, 1, 2, …, giving a narrowest of 1 and a widest of 2.
            const int width =
                static_cast<int>(std::lround((n + 1) * ratio) - std::lround(n * ratio));
            narrowest = std::min(narrowest, width);
            widest = std::max(widest, width);
        }
        QVERIFY(narrowest >= 1);
        QVERIFY(widest - narrowest <= 1);
    }
}

void DevicePictureTest::onlyTheChangedBlocksAreCopied_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("deviceArea");
    QTest::newRow("1: one pixel") << 1.0 << QRect(5, 7, 1, 1) << QRect(5, 7, 1, 1);
    QTest::newRow("2: a bar's top") << 2.0 << QRect(8, 20, 7, 1) << QRect(16, 40, 14, 2);
    // At 1.5, columns 1..4 map to lround(1.5) = 2 up to lround(6) = 6, giving width 4. Row 1 maps
    // to 2 up to lround(3) = 3, giving height 1.
    QTest::newRow("1.5: a cap") << 1.5 << QRect(1, 1, 3, 1) << QRect(2, 2, 4, 1);
    QTest::newRow("1.5: last column") << 1.5 << QRect(201, 0, 1, 43) << QRect(302, 0, 1, 65);
    // The area is clipped to the 202×43 picture before scaling. Columns 200..202 become 400..404,
    // and rows 40..43 become 80..86.
    QTest::newRow("2: reaching outside") << 2.0 << QRect(200, 40, 10, 10) << QRect(400, 80, 4, 6);
}

void DevicePictureTest::onlyTheChangedBlocksAreCopied() {
    QFETCH(qreal, ratio);
    QFETCH(QRect, area);
    QFETCH(QRect, deviceArea);
    QImage picture(202, 43, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    DevicePicture device;
    device.Follow(picture, ratio);
    // Copied so that later writes into the device image cannot change the reference.
    const QImage before = device.Image().copy();

    picture = NumberedPicture(picture.size());
    // A second Follow with the same size and ratio reports no change and does not recopy the
    // picture. This leaves only the blocks that Update copies as new.
    QVERIFY(!device.Follow(picture, ratio));
    QCOMPARE(device.Update(picture, area), deviceArea);
    QCOMPARE(device.ToDevice(area), deviceArea);

    // A DevicePicture built from scratch from the new picture gives the expected pixels inside the
    // changed area.
    DevicePicture whole;
    whole.Follow(picture, ratio);
    const QImage& shown = device.Image();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb expected =
                deviceArea.contains(x, y) ? whole.Image().pixel(x, y) : before.pixel(x, y);
            if (shown.pixel(x, y) != expected) {
                QFAIL(qPrintable(QStringLiteral("device pixel %1,%2").arg(x).arg(y)));
            }
        }
    }
}

void DevicePictureTest::anotherScreenMakesItAnew() {
    const QImage picture = NumberedPicture(QSize(202, 43));
    DevicePicture device;
    QVERIFY(device.Follow(picture, 1.0));
    QVERIFY(!device.Follow(picture, 1.0));
    // Moved to a screen at 200 %: the same picture, twice as many pixels.
    QVERIFY(device.Follow(picture, 2.0));
    QCOMPARE(device.Image().size(), QSize(404, 86));
    QCOMPARE(device.Image().pixel(403, 85), picture.pixel(201, 42));
    QVERIFY(device.Follow(picture, 1.0));
    QCOMPARE(device.Image(), picture);
    // A resized canvas too, and a picture not yet drawn shows nothing.
    QVERIFY(device.Follow(picture.copy(0, 0, 100, 43), 1.0));
    QCOMPARE(device.Image().size(), QSize(100, 43));
    // An empty picture still counts as a change and leaves a null image. An update of it then
    // covers no device area.
    QVERIFY(device.Follow(QImage(), 1.0));
    QVERIFY(device.Image().isNull());
    QVERIFY(device.Update(QImage(), QRect(0, 0, 5, 5)).isEmpty());
}

void DevicePictureTest::unusableRatiosCountAsOne_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -2.0;
    QTest::newRow("not a number") << std::nan("");
    QTest::newRow("infinite") << HUGE_VAL;
}

void DevicePictureTest::unusableRatiosCountAsOne() {
    QFETCH(qreal, ratio);
    const QImage picture = NumberedPicture(QSize(202, 43));
    DevicePicture device;
    // The result of Follow is not checked. Only the image must come out at ratio 1, pixel for
    // pixel.
    device.Follow(picture, ratio);
    QCOMPARE(device.Image(), picture);
}

QTEST_MAIN(DevicePictureTest)
#include "device_picture_test.moc"
