#include "core/accessible_widgets.h"

#include <mutex>

#include <QAccessible>
#include <QAccessibleWidget>

#include "core/part_status_bar.h"
#include "core/spoken_slider.h"

namespace tunvell {

namespace {

class SpokenSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpokenSliderAccessible(SpokenSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) {
            return Slider().SpokenValue();
        }
        return QAccessibleWidget::text(type);
    }

    // The position itself, as the slider's own keys move it.
    QVariant currentValue() const override { return Slider().value(); }
    void setCurrentValue(const QVariant& value) override { Slider().setValue(value.toInt()); }
    QVariant maximumValue() const override { return Slider().maximum(); }
    QVariant minimumValue() const override { return Slider().minimum(); }
    QVariant minimumStepSize() const override { return Slider().singleStep(); }

private:
    SpokenSlider& Slider() const { return *static_cast<SpokenSlider*>(widget()); }
};

class StatusBarAccessible : public QAccessibleWidget {
public:
    explicit StatusBarAccessible(PartStatusBar* bar)
        : QAccessibleWidget(bar, QAccessible::StatusBar) {}

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return Bar().ReadableText();
        }
        if (type == QAccessible::Value) {
            return Bar().ReadableText();
        }
        return QAccessibleWidget::text(type);
    }

private:
    PartStatusBar& Bar() const { return *static_cast<PartStatusBar*>(widget()); }
};

QAccessibleInterface* MakeAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(SpokenSlider::staticMetaObject.className())) {
        if (auto* slider = qobject_cast<SpokenSlider*>(object)) {
            return new SpokenSliderAccessible(slider);
        }
    }
    if (className == QLatin1String(PartStatusBar::staticMetaObject.className())) {
        if (auto* bar = qobject_cast<PartStatusBar*>(object)) {
            return new StatusBarAccessible(bar);
        }
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleWidgets() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(MakeAccessible); });
}

}  // namespace tunvell
