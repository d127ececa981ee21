#include "core/spoken_slider.h"

#include "core/accessible_widgets.h"

namespace tunvell {

SpokenSlider::SpokenSlider(QWidget* parent) : QSlider(parent) {
    InstallAccessibleWidgets();
}

QString SpokenSlider::SpokenValue() const {
    return valueText_ ? valueText_(value()) : QString::number(value());
}

}  // namespace tunvell
