// A group box drawn as the station's dialogs draw one: an etched frame that fills the box's
// rectangle from half the title's height down, with the title on the frame line. Qt's styles
// put the title above the frame line instead, which moves the line a whole title height down,
// so pictures placed just inside the rectangle would stick out above it.
#pragma once

#include <QGroupBox>

namespace controls {

class DialogGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit DialogGroupBox(const QString& title = QString(), QWidget* parent = nullptr);

    // The frame line's distance from the box's top: half the title's height, 0 without one.
    int frameTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace controls
