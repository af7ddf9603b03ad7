/*
 * Builds the shared fonts with sizes in pixels, so the text height does not vary with the screen's
 * DPI.
 */
#include "controls/dialog_units.h"

#include <QStringList>

namespace controls {

QFont page_font() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    return font;
}

QFont label_font() {
    QFont font;
    // Qt tries these families in order.
    font.setFamilies({QStringLiteral("Century"), QStringLiteral("C059"),
                      QStringLiteral("Century Schoolbook L"), QStringLiteral("serif")});
    font.setPixelSize(19);
    font.setWeight(QFont::Medium);
    font.setItalic(true);
    return font;
}

}  // namespace controls
