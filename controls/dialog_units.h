// The pages' layout in dialog units, as the station's dialogs were drawn: 1.5 pixels across and
// 1.75 pixels down, and the fonts the pages share.
#pragma once

#include <QFont>
#include <QRect>

namespace controls {

inline constexpr double kPixelsPerUnitAcross = 1.5;
inline constexpr double kPixelsPerUnitDown = 1.75;

inline int units_across(int du) { return static_cast<int>(du * kPixelsPerUnitAcross + 0.5); }
inline int units_down(int du) { return static_cast<int>(du * kPixelsPerUnitDown + 0.5); }

inline QRect dialog_rect(int x, int y, int w, int h) {
    return QRect(units_across(x), units_down(y), units_across(w), units_down(h));
}

// "Arial" 8: 11 pixels, so the layout holds (Liberation Sans, metric-compatible with Arial,
// stands in where Arial is missing).
QFont page_font();
// "Century", 19 pixels, medium, italic: the status, grade and result labels.
QFont label_font();

}  // namespace controls
