#pragma once

#include <vector>

#include <QImage>
#include <QRect>

namespace tunvell {

// A picture as the screen's device pixels show it. At a device-pixel ratio
// other than 1 each picture pixel becomes a block of device pixels, nearest
// neighbour and unblended: the blocks' edges are the picture's pixel edges
// scaled and rounded, so at a fractional ratio the blocks differ by at most one
// device pixel, and the copy fills exactly round(size × ratio) device pixels.
// Memory is taken only when the picture's size or the ratio changes.
class DevicePicture {
public:
    // Follows the picture's size and the ratio (a ratio that is not positive
    // counts as 1). True when the copy was made anew from the whole picture.
    bool Follow(const QImage& picture, qreal ratio);
    // Copies the area of the picture into the device pixels and gives the
    // device pixels that show it. The picture is the one last followed.
    QRect Update(const QImage& picture, const QRect& area);
    // The device pixels that show the area of the picture.
    QRect ToDevice(const QRect& area) const;

    // Format_RGB32 with the ratio as its device-pixel ratio; null while the
    // picture is.
    const QImage& Image() const { return image_; }
    qreal Ratio() const { return ratio_; }

private:
    // Element n is the device column (row) where picture column (row) n
    // starts; one more element closes the last.
    std::vector<int> columns_;
    std::vector<int> rows_;
    QSize size_;
    qreal ratio_ = 0;
    QImage image_;
};

}  // namespace tunvell
