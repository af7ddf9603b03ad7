/*
 * Exercises the controls without showing them or running an event loop: blink ticks are called by
 * hand, and drawing goes into a QImage whose pixels are then read back. Expected face and text
 * colours come from each widget's own palette, so the checks do not depend on the desktop's
 * colours.
 */
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "controls/bitmap_button.h"
#include "controls/colour_label.h"
#include "controls/gradient_progress_bar.h"
#include "controls/grey_image_view.h"

namespace controls {
namespace {

TEST(ColourLabel, BlinkingOffShowsTheNormalColoursWhateverThePairs) {
    ColourLabel label;
    const QColor face = label.palette().color(QPalette::Button);
    const QColor text = label.palette().color(QPalette::ButtonText);
    label.SetTextPair(Qt::red, Qt::green);
    label.SetBackgroundPair(Qt::blue, Qt::yellow);
    EXPECT_EQ(label.currentTextColour(), text);
    EXPECT_EQ(label.currentBackgroundColour(), face);
    EXPECT_FALSE(label.timerActive());
}

// Equal colours in a pair hide the blinking, yet the toggles still flip and drive the
// notification.
TEST(ColourLabel, SteadyPairsBlinkWithoutChangingColourAndNotifyEverySecondTick) {
    ColourLabel label;
    QObject target;
    label.setControlId(1040);
    label.SetTextPair(Qt::red, Qt::red);
    label.SetBackgroundPair(Qt::green, Qt::green);
    label.SetTextBlink(true, 0);
    label.SetBackgroundBlink(true, 0);
    label.SetNotify(&target, 1034);
    EXPECT_TRUE(label.timerActive());
    EXPECT_EQ(label.timerInterval(), 2000);
    QSignalSpy spy(&label, &ColourLabel::notified);
    for (int i = 0; i < 4; ++i) {
        label.tick();
        EXPECT_EQ(label.currentTextColour(), QColor(Qt::red));
        EXPECT_EQ(label.currentBackgroundColour(), QColor(Qt::green));
    }
    ASSERT_EQ(spy.count(), 2);  // after ticks 1 and 3, when the toggles are 1
    EXPECT_EQ(spy.at(0).at(0).toUInt(), 1034u);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 1040);
}

TEST(ColourLabel, IntervalCodesAndSharedTimer) {
    EXPECT_EQ(ColourLabel::blinkIntervalMs(0), 2000);
    EXPECT_EQ(ColourLabel::blinkIntervalMs(1), 1000);
    EXPECT_EQ(ColourLabel::blinkIntervalMs(2), 500);
    EXPECT_EQ(ColourLabel::blinkIntervalMs(7), 7);
    ColourLabel label;
    label.SetTextBlink(true, 7);
    EXPECT_EQ(label.timerInterval(), 7);
    label.SetBackgroundBlink(false, 0);  // every call stops the one timer
    EXPECT_FALSE(label.timerActive());
}

// The four colours all differ, so a single pixel tells which part of the bar was painted there.
QImage paintBar(int width, int position) {
    QImage image(width, 4, QImage::Format_RGB32);
    QPainter painter(&image);
    GradientProgressBar::paintBar(painter, image.size(), 0, 100, position, QColor(255, 0, 0),
                                  QColor(0, 0, 255), QColor(1, 2, 3), QColor(4, 5, 6));
    return image;
}

TEST(GradientProgressBar, StripesFromRedToBlueRoundedUpToAWholeStripe) {
    const QImage empty = paintBar(255, 0);
    EXPECT_EQ(QColor(empty.pixel(0, 0)), QColor(4, 5, 6));
    EXPECT_EQ(QColor(empty.pixel(254, 3)), QColor(4, 5, 6));
    // A position beyond the maximum looks like an empty bar, not a full one.
    EXPECT_EQ(QColor(paintBar(255, 101).pixel(10, 0)), QColor(4, 5, 6));

    const QImage full = paintBar(255, 100);
    // At 255 pixels wide each stripe is one pixel, so column 127 is (255 - 127, 0, 127) = (128, 0,
    // 127).
    for (int k : {0, 1, 127, 254}) EXPECT_EQ(QColor(full.pixel(k, 0)), QColor(255 - k, 0, k)) << k;

    // Half of 255 is 127.5, rounded up to 128 stripes: columns 0 to 127 are filled and 128 is the
    // first of the rest.
    const QImage half = paintBar(255, 50);
    EXPECT_EQ(QColor(half.pixel(127, 0)), QColor(128, 0, 127));
    EXPECT_EQ(QColor(half.pixel(128, 0)), QColor(1, 2, 3));
    EXPECT_EQ(QColor(half.pixel(254, 0)), QColor(1, 2, 3));
}

// 40 lies inside the new range, so ending at 10 proves a reset to the minimum and not mere
// clamping.
TEST(GradientProgressBar, RangeResetsThePosition) {
    GradientProgressBar bar;
    bar.SetPos(40);
    bar.SetRange(10, 90);
    EXPECT_EQ(bar.pos(), 10);
}

TEST(BitmapButton, MissingResourceLeavesNoBitmapAndOffsetsAreFixed) {
    BitmapButton button;
    button.resize(20, 20);
    button.SetBitmap(999999, QColor(255, 0, 255));  // no such resource
    EXPECT_FALSE(button.hasBitmap());

    EXPECT_EQ(button.SetPressedOffset(0), 0);
    EXPECT_EQ(button.pressedOffset(), QPoint(1, 1));
    EXPECT_EQ(button.SetPressedOffset(1), 0);
    EXPECT_EQ(button.pressedOffset(), QPoint(0, 2));
    EXPECT_EQ(button.SetPressedOffset(2), 0);
    EXPECT_EQ(button.pressedOffset(), QPoint(0, 0));
    // The refused style must keep the (0, 0) set by style 2, which differs from the initial (1,
    // 1).
    EXPECT_NE(button.SetPressedOffset(3), 0);
    EXPECT_EQ(button.pressedOffset(), QPoint(0, 0));
}

// A 20 x 20 bitmap on the magenta key: the face shows through around the picture, also where
// the picture's edge meets the key, and a style-2 button does not move it when pressed.
TEST(BitmapButton, MagentaKeyedBitmapShowsTheFaceAroundThePicture) {
    BitmapButton b;
    const QColor buttonFace = b.palette().color(QPalette::Button);
    b.SetBitmap(9001, QColor(255, 0, 255));
    ASSERT_TRUE(b.hasBitmap());
    b.SetPressedOffset(2);
    b.SizeToBitmap();
    // With the border on, the pressed pass would draw a frame over the outer pixels and spoil the
    // face count.
    b.SetBorder(false);
    EXPECT_EQ(b.size(), QSize(20, 20));
    // The corner lies on the key and the centre in the picture.
    EXPECT_EQ(b.mask().pixelIndex(0, 0), 1);
    EXPECT_EQ(b.mask().pixelIndex(10, 10), 0);

    for (bool pressed : {false, true}) {
        QImage shown(20, 20, QImage::Format_RGB32);
        // Black is not the picture's colour, so pixels that render leaves untouched cannot be
        // counted as picture.
        shown.fill(Qt::black);
        {
            QPainter painter(&shown);
            b.render(painter, pressed);
        }
        int key = 0, face = 0, picture = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const QColor c(shown.pixel(x, y));
                if (c == QColor(255, 0, 255)) ++key;
                // The picture is the 10 x 10 square from 5 to 14 in both directions.
                const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
                if (!inside) face += c == buttonFace;
                if (inside) picture += c == QColor(0x20, 0x40, 0x80);
            }
        }
        // 300 face pixels and 100 picture pixels make up all 400, so no blended edge colour can
        // slip through unnoticed.
        EXPECT_EQ(key, 0) << pressed;
        EXPECT_EQ(face, 20 * 20 - 10 * 10) << pressed;
        EXPECT_EQ(picture, 10 * 10) << pressed;
    }
}

TEST(GreyImageView, DrawsStretchedInsetByOnePixel) {
    GreyImageView view;
    // Leaving out row 0 and column 0 gives the 2 x 2 picture the area from 1 to 10, so it must be
    // stretched to reach (10, 10).
    QImage target(11, 11, QImage::Format_RGB32);
    target.fill(Qt::red);
    {
        QPainter painter(&target);
        view.Draw(painter, target.rect());  // before SetSize: nothing
    }
    EXPECT_EQ(QColor(target.pixel(5, 5)), QColor(Qt::red));

    view.SetSize(2, 2);
    // One grey byte per pixel, 2 x 2 = 4 in all; 0 is black, which stands out against the red.
    const std::uint8_t pixels[] = {0, 0, 0, 0};
    view.SetImage(pixels);
    {
        QPainter painter(&target);
        view.Draw(painter, target.rect());
    }
    EXPECT_EQ(QColor(target.pixel(0, 0)), QColor(Qt::red));  // the inset row and column
    EXPECT_EQ(QColor(target.pixel(5, 5)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(target.pixel(10, 10)), QColor(0, 0, 0));
}

}  // namespace
}  // namespace controls
