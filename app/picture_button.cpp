#include "app/picture_button.h"

#include <QPainter>

namespace tunvell {

PictureButton::PictureButton(QWidget* parent) : QToolButton(parent) {}

void PictureButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    // One logical pixel on each edge: filled strips, so that every scale
    // gives whole device pixels and no half-covered blur.
    QPainter painter(this);
    const QColor focus = palette().color(QPalette::Highlight);
    const qreal w = width();
    const qreal h = height();
    painter.fillRect(QRectF(0, 0, w, 1), focus);
    painter.fillRect(QRectF(0, h - 1, w, 1), focus);
    painter.fillRect(QRectF(0, 1, 1, h - 2), focus);
    painter.fillRect(QRectF(w - 1, 1, 1, h - 2), focus);
}

}  // namespace tunvell
