// Draws an 8-bit grey image stretched into a rectangle through a 256-grey palette, smoothed:
// every page that shows fingerprints owns one or more.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>

class QPainter;
class QPalette;

namespace controls {

class GreyImageView {
public:
    // Allocates the private copy, white.
    void SetSize(int width, int height);
    // Copies a top-down image of the view's size into the private copy.
    void SetImage(const std::uint8_t* image);
    // Stretches the copy into `rect` inset by one pixel on the left and top. Nothing is drawn
    // before SetSize.
    void Draw(QPainter& painter, const QRect& rect) const;

    // The pages' picture controls: a sunken grey frame with the image stretched inside it.
    void DrawFramed(QPainter& painter, const QRect& rect, const std::uint8_t* image,
                    const QPalette& palette);

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    const QImage& image() const { return image_; }

private:
    QImage image_;
};

}  // namespace controls
