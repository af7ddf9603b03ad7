/*
 * Draws tab labels in configurable colours and guards page changes with one enabled flag per tab.
 * The label bar follows the pointer through mouse events, repaints when the tab under it changes,
 * and picks the label colours while painting. The tab control installs that bar and sends its own
 * current-page signal to a handler that either remembers the new page or returns to the last one
 * remembered.
 */
#include "app/tab_page_control.h"

#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace app {

TabLabelBar::TabLabelBar(QWidget* parent) : QTabBar(parent) {}

// The first match wins, so a selected tab under the pointer keeps the selected colour once one has
// been set.
QColor TabLabelBar::labelColour(int index) const {
    if (!isTabEnabled(index)) return palette().color(QPalette::Disabled, QPalette::ButtonText);
    if (index == currentIndex() && selectedSet_) return selected_;
    if (index == hovered_ && hoverSet_) return hover_;
    return palette().color(QPalette::ButtonText);
}

void TabLabelBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        const QString label = option.text;
        option.text.clear();  // the shape from the style, the label drawn by us
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        painter.setPen(labelColour(i));
        // Centred on one line, with its leading and trailing spaces as given.
        painter.drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, label);
    }
}

void TabLabelBar::mouseMoveEvent(QMouseEvent* event) {
    if (hoverSet_) {
        const int under = tabAt(event->position().toPoint());
        // tabAt gives -1 off the tabs, and a disabled tab is treated the same way.
        const int hovered = (under >= 0 && isTabEnabled(under)) ? under : -1;
        if (hovered != hovered_) {
            hovered_ = hovered;
            update();
        }
    }
    QTabBar::mouseMoveEvent(event);
}

void TabLabelBar::leaveEvent(QEvent* event) {
    if (hovered_ != -1) {
        hovered_ = -1;
        update();
    }
    QTabBar::leaveEvent(event);
}

TabPageControl::TabPageControl(QWidget* parent) : QTabWidget(parent), bar_(new TabLabelBar(this)) {
    // Qt requires the bar to be replaced before the first tab is added.
    setTabBar(bar_);
    connect(this, &QTabWidget::currentChanged, this, &TabPageControl::onCurrentChanged);
}

void TabPageControl::AddTab(QWidget* page, const QString& label, int /*imageIndex*/) {
    // No tab shows an image: the image index is kept by the caller only.
    enabled_.push_back(true);
    // The flag is stored before this call because adding the first tab emits currentChanged(0),
    // and the handler reads enabled_[0].
    addTab(page, label);
    if (count() == 1) previous_ = 0;
}

void TabPageControl::SelectTab(int index) {
    if (index == currentIndex()) return;
    if (index < 0 || index >= count() || !enabled_[static_cast<std::size_t>(index)]) return;
    setCurrentIndex(index);
}

void TabPageControl::onCurrentChanged(int index) {
    if (index >= 0 && !enabled_[static_cast<std::size_t>(index)]) {
        // This re-enters the handler with the earlier index; the return keeps the refused index
        // out of previous_.
        setCurrentIndex(previous_);
        return;
    }
    previous_ = index;
}

}  // namespace app
