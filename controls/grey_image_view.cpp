/*
 * Keeps a private 8-bit copy of an image and draws it stretched, alone or inside a frame. SetSize
 * has to come first, since it fixes the dimensions SetImage copies by; until then SetImage and
 * Draw do nothing.
 */
#include "controls/grey_image_view.h"

#include <QPainter>
#include <QPalette>
#include <cstring>

namespace controls {

void GreyImageView::SetSize(int width, int height) {
    image_ = QImage(width, height, QImage::Format_Indexed8);
    QList<QRgb> greys(256);
    for (int i = 0; i < 256; ++i) greys[i] = qRgb(i, i, i);
    image_.setColorTable(greys);
    image_.fill(255);
}

// Rows are copied one by one because QImage pads each to a multiple of four bytes while the source
// is packed: at width 30, row 2 starts at byte 60 of the source but at byte 64 of the copy.
void GreyImageView::SetImage(const std::uint8_t* image) {
    if (image_.isNull() || image == nullptr) return;
    for (int y = 0; y < image_.height(); ++y)
        std::memcpy(image_.scanLine(y), image + static_cast<std::size_t>(y) * image_.width(),
                    static_cast<std::size_t>(image_.width()));
}

void GreyImageView::Draw(QPainter& painter, const QRect& rect) const {
    if (image_.isNull()) return;
    const QRect target(rect.left() + 1, rect.top() + 1, rect.width() - 1, rect.height() - 1);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, image_);
    painter.restore();
}

void GreyImageView::DrawFramed(QPainter& painter, const QRect& r, const std::uint8_t* image,
                               const QPalette& palette) {
    painter.fillRect(r, palette.color(QPalette::Mid));
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    // A null image leaves the previous copy in place, so the last picture is drawn again.
    SetImage(image);
    Draw(painter, r);
}

}  // namespace controls
