/*
 * Turns a numbered picture into a button face with one colour keyed out, and draws it. SetBitmap
 * gets an opaque RGB picture from load_bitmap_resource and splits it into image_, mask_ and face_,
 * which share one size and are all null when nothing loads. The event handlers mostly just update
 * the hover state and request a repaint. paintEvent then calls render, which paints back to front:
 * fill, frame, picture.
 */
#include "controls/bitmap_button.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace controls {

namespace {

// Each output pixel is judged from 8 x 8 = 64 samples. Memory and time grow with the square of
// this value.
constexpr int kKeyedOversampling = 8;

// A sample of the key colour, or a smoothing blend of it with the picture (for the magenta key:
// red and blue well above green), which would tint the edge if it were averaged in.
bool keyed_sample(QRgb c, QRgb key) {
    const int dr = qRed(c) - qRed(key), dg = qGreen(c) - qGreen(key), db = qBlue(c) - qBlue(key);
    // Within a distance of 40 counts as the key: (230, 20, 240) against magenta gives 625 + 400 +
    // 225 = 1250, below 1600.
    if (dr * dr + dg * dg + db * db < 40 * 40) return true;
    const bool magenta_key = qRed(key) == 255 && qGreen(key) == 0 && qBlue(key) == 255;
    // Half magenta over (32, 64, 128) is about (143, 32, 191), far from the key by distance, but
    // red and blue lead green by 111 and 159. A purple that belongs to the picture is caught too;
    // other keys get the distance test alone.
    return magenta_key && qRed(c) - qGreen(c) > 60 && qBlue(c) - qGreen(c) > 60;
}

// Drawn smooth at eight times the size, then each pixel becomes exactly the key colour when
// most of its block is the key, else the mean of the block's other samples: smooth inside,
// hard at the transparent edge, and no edge pixel tinted by the key.
QImage render_keyed(QSvgRenderer& svg, QRgb key) {
    const QSize size = svg.defaultSize();
    const int k = kKeyedOversampling;
    QImage big(size * k, QImage::Format_RGB32);
    big.fill(key);
    {
        // The inner block ends the painter before the samples are read.
        QPainter painter(&big);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
    }
    QImage out(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            int keyed = 0, n = 0, r = 0, g = 0, b = 0;
            for (int j = 0; j < k; ++j) {
                // Output pixel (2, 3) reads columns 16 to 23 of rows 24 to 31.
                const auto* row = reinterpret_cast<const QRgb*>(big.constScanLine(y * k + j));
                for (int i = 0; i < k; ++i) {
                    const QRgb c = row[x * k + i];
                    if (keyed_sample(c, key)) {
                        ++keyed;
                        continue;
                    }
                    ++n, r += qRed(c), g += qGreen(c), b += qBlue(c);
                }
            }
            // 33 keyed samples of 64 give the key; an even 32 keeps the picture's colour. The
            // division therefore has at least 32 samples to average.
            out.setPixel(x, y, keyed * 2 > k * k || n == 0 ? key : qRgb(r / n, g / n, b / n));
        }
    }
    return out;
}

}  // namespace

QImage load_bitmap_resource(int resourceId, std::optional<QColor> transparent) {
    const QString base = QStringLiteral(":/bitmaps/%1").arg(resourceId);
    // A PNG wins over an SVG of the same number. Its pixels are not smoothed against the key, so
    // its transparent areas must already hold the exact key colour.
    if (QFile::exists(base + ".png")) return QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
    QSvgRenderer svg(base + ".svg");
    if (!svg.isValid()) return {};
    if (transparent) return render_keyed(svg, transparent->rgb());
    QImage image(svg.defaultSize(), QImage::Format_RGB32);
    // Without a key, whatever the SVG leaves unpainted comes out white.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    return image;
}

BitmapButton::BitmapButton(QWidget* parent) : QAbstractButton(parent) {
    hoverColour_ = focusColour_ = normalColour_ = palette().color(QPalette::Button);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void BitmapButton::SetBitmap(int resourceId, QColor transparent) {
    // Cleared first, so a failed load does not leave the previous picture behind. bitmapId_ keeps
    // the requested number even then.
    image_ = {};
    mask_ = {};
    face_ = {};
    bitmapId_ = resourceId;
    QImage loaded = load_bitmap_resource(resourceId, transparent);
    if (!loaded.isNull()) {
        const QRgb key = transparent.rgb() | 0xFF000000u;
        QImage mask(loaded.size(), QImage::Format_MonoLSB);
        // A new QImage has undefined contents, and the loop below sets only the ones.
        mask.fill(0);
        for (int y = 0; y < loaded.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(loaded.scanLine(y));
            for (int x = 0; x < loaded.width(); ++x) {
                if ((row[x] | 0xFF000000u) == key) {
                    mask.setPixel(x, y, 1);
                    row[x] = qRgb(0, 0, 0);
                }
            }
        }
        image_ = loaded;
        mask_ = mask;
        face_ = loaded.convertToFormat(QImage::Format_ARGB32);
        // Alpha follows the mask, not the colour, so pixels that are black in the picture itself
        // stay opaque.
        for (int y = 0; y < face_.height(); ++y)
            for (int x = 0; x < face_.width(); ++x)
                if (mask_.pixelIndex(x, y) == 1) face_.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    update();
}

// A refused style returns before the repaint and leaves the earlier offset in place.
int BitmapButton::SetPressedOffset(int style, bool repaint) {
    switch (style) {
        case 0: pressedOffset_ = {1, 1}; break;
        case 1: pressedOffset_ = {0, 2}; break;
        case 2: pressedOffset_ = {0, 0}; break;
        default: return 1;
    }
    if (repaint) update();
    return 0;
}

void BitmapButton::SetBorder(bool on, bool repaint) {
    border_ = on;
    if (repaint) update();
}

void BitmapButton::SizeToBitmap() {
    if (!image_.isNull()) resize(image_.size());
}

QSize BitmapButton::sizeHint() const { return image_.isNull() ? QSize(20, 20) : image_.size(); }

void BitmapButton::render(QPainter& painter, bool pressed) const {
    const QRect client(QPoint(0, 0), size());
    QColor fill = normalColour_;
    // Hover and press take precedence over focus.
    if (mouseOver_ || pressed)
        fill = hoverColour_;
    else if (hasFocus())
        fill = focusColour_;
    painter.fillRect(client, fill);

    // Drawn before the picture, which covers the frame wherever the two overlap.
    if (border_ && (mouseOver_ || pressed)) {
        QStyleOptionFrame frame;
        frame.rect = client;
        frame.palette = palette();
        frame.lineWidth = 1;
        frame.state = pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
    }
    if (image_.isNull()) return;

    // Mask AND, then colour OR: the transparent pixels keep the face, the others show the
    // image. With the transparent pixels blacked out this is drawing `face_` (alpha 0 there).
    const QPoint at = pressed ? pressedOffset_ : QPoint(0, 0);
    if (!isEnabled()) {
        QStyleOption option;
        option.initFrom(this);
        painter.drawPixmap(at, style()->generatedIconPixmap(QIcon::Disabled,
                                                            QPixmap::fromImage(face_), &option));
        return;
    }
    painter.drawImage(at, face_);
}

void BitmapButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    render(painter, isDown());
}

void BitmapButton::enterEvent(QEnterEvent* event) {
    mouseOver_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BitmapButton::leaveEvent(QEvent* event) {
    mouseOver_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Losing focus ends the hover look even with the pointer still over the button; the next enter
// event brings it back.
void BitmapButton::focusOutEvent(QFocusEvent* event) {
    mouseOver_ = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void BitmapButton::changeEvent(QEvent* event) {
    // Passes the focus on, so the keyboard is not left on a button that cannot respond.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && hasFocus())
        focusNextChild();
    if (event->type() == QEvent::ActivationChange) {
        mouseOver_ = false;
        update();
    }
    QAbstractButton::changeEvent(event);
}

}  // namespace controls
