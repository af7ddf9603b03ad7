#include "controls/dialog_group_box.h"

#include <QPainter>
#include <qdrawutil.h>

namespace controls {

namespace {
// The title starts this far in from the frame's left edge, with a little face colour round it.
constexpr int kTitleIndent = 7;
constexpr int kTitlePadding = 2;
}  // namespace

DialogGroupBox::DialogGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

int DialogGroupBox::frameTop() const { return title().isEmpty() ? 0 : fontMetrics().height() / 2; }

void DialogGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, frameTop(), 0, 0);
    qDrawShadeRect(&painter, frame, palette(), /*sunken=*/true, /*lineWidth=*/1);
    if (title().isEmpty()) return;
    const QFontMetrics metrics = fontMetrics();
    const QRect text(kTitleIndent, 0, metrics.horizontalAdvance(title()) + 2 * kTitlePadding,
                     metrics.height());
    painter.fillRect(text, palette().color(backgroundRole()));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::WindowText));
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, title());
}

}  // namespace controls
