#pragma once

#include <functional>
#include <utility>

#include <QSlider>

namespace tunvell {

// A slider whose value a screen reader hears as text ("1:23 / 3:00", "75%")
// rather than as the raw position. The text is asked for when a reader reads
// the slider, so nothing is sent when it changes and the position does not:
// the only events are the slider's own, on a change of position.
class SpokenSlider : public QSlider {
    Q_OBJECT
public:
    using ValueText = std::function<QString(int position)>;

    explicit SpokenSlider(QWidget* parent = nullptr);

    void SetValueText(ValueText text) { valueText_ = std::move(text); }
    // The text for the current position; the plain number without a text.
    QString SpokenValue() const;

private:
    ValueText valueText_;
};

}  // namespace tunvell
