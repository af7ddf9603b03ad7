// A text label whose text and background colours the pages set, with optional blinking between
// two colours of each kind on one shared timer. The grade labels, the verify result label and
// the scan page's status line are ColourLabels.
#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QLabel>

namespace controls {

class ColourLabel : public QLabel {
    Q_OBJECT
public:
    explicit ColourLabel(QWidget* parent = nullptr);

    void SetTextPair(QColor colour0, QColor colour1);
    void SetBackgroundPair(QColor colour0, QColor colour1);
    void SetTextBlink(bool on, int intervalCode);
    void SetBackgroundBlink(bool on, int intervalCode);
    // After a blink tick that leaves a toggle at 1, notified(message, controlId) is emitted
    // when a target has been set.
    void SetNotify(QObject* target, unsigned message);
    void setControlId(int id) { controlId_ = id; }

    // The colours the label paints with now.
    QColor currentTextColour() const;
    QColor currentBackgroundColour() const;
    bool timerActive() const { return timer_.isActive(); }
    int timerInterval() const { return intervalMs_; }

    // 0 -> 2000 ms, 1 -> 1000 ms, 2 -> 500 ms, anything else is milliseconds.
    static int blinkIntervalMs(int intervalCode);

    // One tick of the blink timer (the timer calls it; tests may too).
    void tick();

signals:
    void notified(unsigned message, int controlId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void restartTimer(bool on, int intervalCode);

    QColor normalText_, normalBackground_;
    QColor textPair_[2], backgroundPair_[2];
    bool textBlink_ = false, backgroundBlink_ = false;
    int textToggle_ = 0, backgroundToggle_ = 0;
    QBasicTimer timer_;
    int intervalMs_ = 0;
    QObject* notifyTarget_ = nullptr;
    unsigned notifyMessage_ = 1024;
    int controlId_ = 0;
};

}  // namespace controls
