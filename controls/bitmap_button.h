// An owner-drawn push button that shows a bitmap with one transparent colour: the scan page's
// ten finger buttons over the hand picture. Flat, with an optional hover/pressed frame.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <optional>

namespace controls {

class BitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BitmapButton(QWidget* parent = nullptr);

    // Loads bitmap resource `resourceId`; pixels of `transparent` show the button face. When
    // the resource cannot be loaded the button is left without a bitmap.
    void SetBitmap(int resourceId, QColor transparent);
    // 0 -> (1, 1), 1 -> (0, 2), 2 -> no offset; any other style is refused with a non-zero code.
    int SetPressedOffset(int style, bool repaint = false);
    void SetBorder(bool on, bool repaint = false);
    void SizeToBitmap();

    int bitmapId() const { return bitmapId_; }
    bool hasBitmap() const { return !image_.isNull(); }
    const QImage& mask() const { return mask_; }
    QPoint pressedOffset() const { return pressedOffset_; }
    bool mouseOver() const { return mouseOver_; }
    QSize sizeHint() const override;

    // Draws the button as it looks now into any painter (the widget and the tests use it).
    void render(QPainter& painter, bool pressed) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QImage image_;  // the bitmap with its transparent pixels turned black
    QImage mask_;   // 1 where the loaded bitmap had the transparent colour
    QImage face_;   // what is drawn: the bitmap, transparent where the mask is 1
    int bitmapId_ = 0;
    QPoint pressedOffset_{1, 1};
    bool border_ = true;
    bool mouseOver_ = false;
    QColor hoverColour_, focusColour_, normalColour_;
};

// Loads bitmap resource `resourceId` (":/bitmaps/<id>.png" or ".svg"), shared by every picture
// of the station. With a transparent colour, the edge between picture and that colour is kept
// hard, so that the mask finds every transparent pixel.
QImage load_bitmap_resource(int resourceId, std::optional<QColor> transparent = std::nullopt);

}  // namespace controls
