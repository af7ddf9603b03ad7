// The main window's tab control: it holds the four pages, draws its own tab labels (blue for the
// selected tab, light blue under the pointer) and keeps one enabled flag per tab.
#pragma once

#include <QColor>
#include <QTabBar>
#include <QTabWidget>
#include <vector>

class QWidget;

namespace app {

class TabLabelBar : public QTabBar {
    Q_OBJECT
public:
    explicit TabLabelBar(QWidget* parent = nullptr);
    void setSelectedColour(QColor c) { selected_ = c; selectedSet_ = true; update(); }
    void setHoverColour(QColor c) { hover_ = c; hoverSet_ = true; setMouseTracking(true); update(); }
    int hoveredTab() const { return hovered_; }
    QColor labelColour(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor selected_, hover_;
    bool selectedSet_ = false, hoverSet_ = false;
    int hovered_ = -1;
};

class TabPageControl : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 1000;

    explicit TabPageControl(QWidget* parent = nullptr);

    // Appends a tab for the page; every tab added is enabled.
    void AddTab(QWidget* page, const QString& label, int imageIndex);
    // Nothing when the index is selected already or its tab is disabled.
    void SelectTab(int index);
    bool tabEnabledFlag(int index) const { return enabled_.at(static_cast<std::size_t>(index)); }
    TabLabelBar* labelBar() const { return bar_; }

private:
    void onCurrentChanged(int index);

    TabLabelBar* bar_;
    std::vector<bool> enabled_;
    int previous_ = -1;
};

}  // namespace app
