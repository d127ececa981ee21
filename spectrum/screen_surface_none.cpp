#include "spectrum/screen_surface.h"

namespace tunvell {

// Without an X server there is no direct path to the screen: the spectrum is
// painted through Qt's backing store.
struct ScreenSurface::Server {};

ScreenSurface* ScreenSurface::Create(QWidget*, const QImage&) {
    return nullptr;
}

ScreenSurface::ScreenSurface(QWidget* parent, const QImage& picture, std::unique_ptr<Server> server)
    : QWidget(parent), server_(std::move(server)), picture_(picture) {}

ScreenSurface::~ScreenSurface() = default;

bool ScreenSurface::Show(const QRect&) {
    return false;
}

void ScreenSurface::paintEvent(QPaintEvent*) {}

bool ScreenSurface::Put(QRect) {
    return false;
}

bool ScreenSurface::Refused() const {
    return true;
}

}  // namespace tunvell
