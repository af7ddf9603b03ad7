/*
 * Paints a one-line label whose text and background can each alternate between two colours. A
 * timer event calls tick, which flips the toggles of the blinking kinds, requests a repaint and
 * may emit notified; paintEvent then picks the colours from the flags and toggles. Both kinds
 * depend on one timer, so the latest blink call decides whether and how fast either flips.
 */
#include "controls/colour_label.h"

#include <QPainter>
#include <QTimerEvent>

namespace controls {

ColourLabel::ColourLabel(QWidget* parent) : QLabel(parent) {
    // Read once here, so a later palette change does not reach the normal colours.
    normalText_ = palette().color(QPalette::ButtonText);
    normalBackground_ = palette().color(QPalette::Button);
    textPair_[0] = textPair_[1] = normalText_;
    backgroundPair_[0] = backgroundPair_[1] = normalBackground_;
}

void ColourLabel::SetTextPair(QColor colour0, QColor colour1) {
    textPair_[0] = colour0;
    textPair_[1] = colour1;
}

void ColourLabel::SetBackgroundPair(QColor colour0, QColor colour1) {
    backgroundPair_[0] = colour0;
    backgroundPair_[1] = colour1;
    update();
}

int ColourLabel::blinkIntervalMs(int intervalCode) {
    switch (intervalCode) {
        case 0: return 2000;
        case 1: return 1000;
        case 2: return 500;
        default: return intervalCode;
    }
}

void ColourLabel::restartTimer(bool on, int intervalCode) {
    // Both kinds share the one timer: every call stops it, and the call that switches its
    // kind on decides the interval.
    timer_.stop();
    if (on) {
        intervalMs_ = blinkIntervalMs(intervalCode);
        timer_.start(intervalMs_, this);
    }
}

void ColourLabel::SetTextBlink(bool on, int intervalCode) {
    textBlink_ = on;
    textToggle_ = 0;
    restartTimer(on, intervalCode);
}

// Switching this kind off also stops a blinking text: its flag stays on, so it freezes at the pair
// colour it had reached.
void ColourLabel::SetBackgroundBlink(bool on, int intervalCode) {
    backgroundBlink_ = on;
    backgroundToggle_ = 0;
    restartTimer(on, intervalCode);
}

void ColourLabel::SetNotify(QObject* target, unsigned message) {
    notifyTarget_ = target;
    notifyMessage_ = message;
}

QColor ColourLabel::currentTextColour() const {
    return textBlink_ ? textPair_[textToggle_] : normalText_;
}

QColor ColourLabel::currentBackgroundColour() const {
    return backgroundBlink_ ? backgroundPair_[backgroundToggle_] : normalBackground_;
}

void ColourLabel::tick() {
    if (textBlink_) textToggle_ ^= 1;
    if (backgroundBlink_) backgroundToggle_ ^= 1;
    if (!textBlink_ && !backgroundBlink_) return;
    update();
    // Toggles in step notify on every second tick; out of step, one of them is 1 after each tick,
    // so each tick notifies. The target is only tested for null: the signal goes to whatever is
    // connected to it.
    if (notifyTarget_ != nullptr && (textToggle_ == 1 || backgroundToggle_ == 1))
        emit notified(notifyMessage_, controlId_);
}

void ColourLabel::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId())
        tick();
    else
        QLabel::timerEvent(event);
}

void ColourLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), currentBackgroundColour());
    painter.setPen(currentTextColour());
    painter.setFont(font());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

}  // namespace controls
