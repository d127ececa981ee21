#pragma once

#include <QImage>
#include <QRgb>

#include "core/colorref.h"

namespace tunvell::e2e {

// A spectrum frame whose every pixel is known: three bars with their caps, at
// the left edge, in the middle and at the right edge of the 202 × 43 interior,
// drawn green on red so that no other pixel of a window can be taken for them.
struct KnownBar {
    int left;
    int top;
    int right;  // exclusive, as the canvas draws it
    int capRow;
};
inline constexpr KnownBar KNOWN_BARS[] = {{0, 25, 7, 20}, {96, 4, 103, 2}, {194, 30, 201, 29}};
inline constexpr int KNOWN_CANVAS_HEIGHT = 45;
inline constexpr ColorRef KNOWN_PEN = 0x00FF00;         // green
inline constexpr ColorRef KNOWN_BACKGROUND = 0x0000FF;  // red
inline const QRgb KNOWN_PEN_PIXEL = qRgb(0, 255, 0);
inline const QRgb KNOWN_BACKGROUND_PIXEL = qRgb(255, 0, 0);

// The interior as the frame should leave it, in picture pixels: each bar shows
// its top and two sides (its bottom lies below the interior), and its cap a
// row above.
inline QImage KnownFramePicture() {
    QImage picture(202, 43, QImage::Format_RGB32);
    picture.fill(KNOWN_BACKGROUND_PIXEL);
    for (const KnownBar& bar : KNOWN_BARS) {
        for (int x = bar.left; x < bar.right; ++x) {
            picture.setPixel(x, bar.top, KNOWN_PEN_PIXEL);
            picture.setPixel(x, bar.capRow, KNOWN_PEN_PIXEL);
        }
        for (int y = bar.top; y < picture.height(); ++y) {
            picture.setPixel(bar.left, y, KNOWN_PEN_PIXEL);
            picture.setPixel(bar.right - 1, y, KNOWN_PEN_PIXEL);
        }
    }
    return picture;
}

}  // namespace tunvell::e2e
