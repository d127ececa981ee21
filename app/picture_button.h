#pragma once

#include <QToolButton>

namespace tunvell {

// One of the main window's 12 x 12 picture buttons. Its picture fills it, so
// the style's own focus mark hardly shows; while it has the keyboard focus it
// is framed in the theme's focus colour instead.
class PictureButton : public QToolButton {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tunvell
