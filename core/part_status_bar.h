#pragma once

#include <QStringList>
#include <QVector>
#include <QWidget>

namespace tunvell {

// The part every status bar of the player gives to its clock.
inline constexpr int CLOCK_PART = 0;

// A status bar divided into parts of fixed widths, each with its own text. The
// part's right edge is the running sum of the widths; what passes the bar's own
// width is clipped. Serves the main, scan and settings windows.
class PartStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit PartStatusBar(QWidget* parent = nullptr);

    void SetPartWidths(const QVector<int>& widths);
    int PartCount() const { return static_cast<int>(widths_.size()); }
    QVector<int> PartWidths() const { return widths_; }

    // Writing a part that does not exist does nothing.
    void SetPartText(int part, const QString& text);
    QString PartText(int part) const;
    // What a screen reader hears: the parts that have text, in order, without
    // the clock, which would otherwise be news twice a second. A change to any
    // of those parts is told to assistive technology as a change of name.
    QString ReadableText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<int> widths_;
    QStringList texts_;
};

}  // namespace tunvell
