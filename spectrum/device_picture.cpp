#include "spectrum/device_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tunvell {

namespace {

void ScaledEdges(std::vector<int>& edges, int count, qreal ratio) {
    edges.resize(static_cast<std::size_t>(count) + 1);
    for (int n = 0; n <= count; ++n) {
        edges[static_cast<std::size_t>(n)] = static_cast<int>(std::lround(n * ratio));
    }
}

}  // namespace

bool DevicePicture::Follow(const QImage& picture, qreal ratio) {
    if (!(ratio > 0) || !std::isfinite(ratio)) {
        ratio = 1;
    }
    if (picture.size() == size_ && ratio == ratio_ && picture.isNull() == image_.isNull()) {
        return false;
    }
    size_ = picture.size();
    ratio_ = ratio;
    if (picture.isNull()) {
        image_ = QImage();
        return true;
    }
    ScaledEdges(columns_, size_.width(), ratio);
    ScaledEdges(rows_, size_.height(), ratio);
    image_ = QImage(columns_.back(), rows_.back(), QImage::Format_RGB32);
    image_.setDevicePixelRatio(ratio);
    Update(picture, picture.rect());
    return true;
}

QRect DevicePicture::ToDevice(const QRect& area) const {
    const QRect inside = area & QRect(QPoint(0, 0), size_);
    if (inside.isEmpty() || image_.isNull()) {
        return {};
    }
    const auto at = [](const std::vector<int>& edges, int n) {
        return edges[static_cast<std::size_t>(n)];
    };
    return QRect(QPoint(at(columns_, inside.left()), at(rows_, inside.top())),
                 QPoint(at(columns_, inside.right() + 1) - 1, at(rows_, inside.bottom() + 1) - 1));
}

QRect DevicePicture::Update(const QImage& picture, const QRect& area) {
    const QRect device = ToDevice(area);
    if (device.isEmpty() || picture.size() != size_ || picture.format() != image_.format()) {
        return {};
    }
    const QRect inside = area & picture.rect();
    const auto deviceWidth = static_cast<std::size_t>(device.width());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const int firstRow = rows_[static_cast<std::size_t>(y)];
        const int endRow = rows_[static_cast<std::size_t>(y) + 1];
        if (firstRow == endRow) {
            continue;  // below a ratio of 1 some rows have no device row
        }
        const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* target = reinterpret_cast<QRgb*>(image_.scanLine(firstRow));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const auto n = static_cast<std::size_t>(x);
            std::fill(target + columns_[n], target + columns_[n + 1], source[x]);
        }
        for (int row = firstRow + 1; row < endRow; ++row) {
            std::memcpy(image_.scanLine(row) + device.left() * sizeof(QRgb), target + device.left(),
                        deviceWidth * sizeof(QRgb));
        }
    }
    return device;
}

}  // namespace tunvell
