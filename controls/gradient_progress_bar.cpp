/*
 * Draws the whole bar itself and leaves the base QProgressBar just a matching range and a clamped
 * value. SetRange and SetPos change the members and ask for a repaint; paintEvent then passes
 * those members to the static paintBar, which uses no widget state and so can draw on any painter.
 */
#include "controls/gradient_progress_bar.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace controls {

GradientProgressBar::GradientProgressBar(QWidget* parent) : QProgressBar(parent) {
    background_ = palette().color(QPalette::Button);
    setTextVisible(false);
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted: no background erase
    QProgressBar::setRange(minimum_, maximum_);
}

void GradientProgressBar::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    position_ = minimum;
    QProgressBar::setRange(minimum, maximum);
    update();
}

// position_ keeps the raw value and only the base class gets the clamped one, so pos() can lie
// outside the range; paintBar then shows the plain button face.
void GradientProgressBar::SetPos(int position) {
    position_ = position;
    QProgressBar::setValue(std::clamp(position, minimum_, maximum_));
    update();
}

void GradientProgressBar::paintBar(QPainter& painter, QSize size, int minimum, int maximum,
                                   int position, QColor start, QColor end, QColor background,
                                   QColor buttonFace) {
    const int width = size.width();
    const int height = size.height();
    if (position <= minimum || position > maximum || maximum == 0) {
        painter.fillRect(0, 0, width, height, buttonFace);
        return;
    }
    const int length = static_cast<int>(static_cast<double>(position) / maximum * width);
    const int dr = end.red() - start.red();
    const int dg = end.green() - start.green();
    const int db = end.blue() - start.blue();
    // One stripe per step of the largest colour difference (255 for red to blue).
    const int stripes = std::max({std::abs(dr), std::abs(dg), std::abs(db), 1});
    const double stripeWidth = static_cast<double>(width) / stripes;
    // At width 510, red to blue gives 255 stripes of 2 pixels. Position 50 of 100 makes length
    // 255; stripe 127 spans 254 to 256 and is the first to end beyond 255, so the background
    // starts at 256. On a narrow bar some stripes are zero pixels wide and draw nothing.
    for (int k = 0; k < stripes; ++k) {
        const QColor colour(start.red() + dr * k / stripes, start.green() + dg * k / stripes,
                            start.blue() + db * k / stripes);
        const int left = static_cast<int>(k * stripeWidth);
        const int right = static_cast<int>((k + 1) * stripeWidth);
        painter.fillRect(left, 0, right - left, height, colour);
        if (length < right) {
            painter.fillRect(right, 0, width - right, height, background);
            return;
        }
    }
}

void GradientProgressBar::paintEvent(QPaintEvent*) {
    // Off-screen first, then one copy, so the bar never flickers between stripes.
    QImage image(size(), QImage::Format_RGB32);
    {
        // The inner scope ends this painter before the image is drawn on the widget.
        QPainter offscreen(&image);
        paintBar(offscreen, size(), minimum_, maximum_, position_, start_, end_, background_,
                 palette().color(QPalette::Button));
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

}  // namespace controls
