// A progress bar that paints itself as stripes running from a start colour to an end colour;
// the scan page shows the live image quality with it. Its visible end is rounded up to a whole
// stripe, and no text is drawn on it.
#pragma once

#include <QColor>
#include <QProgressBar>

class QPainter;

namespace controls {

class GradientProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit GradientProgressBar(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    void SetPos(int position);
    int pos() const { return position_; }

    // Paints a bar of the given size, every pixel (the widget's paint and the tests use it).
    static void paintBar(QPainter& painter, QSize size, int minimum, int maximum, int position,
                         QColor start, QColor end, QColor background, QColor buttonFace);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int minimum_ = 0, maximum_ = 100, position_ = 0;
    QColor start_{255, 0, 0}, end_{0, 0, 255}, background_;
};

}  // namespace controls
