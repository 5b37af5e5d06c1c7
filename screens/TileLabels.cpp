/*
 * Styles a badge's box and label independently, so a null pointer for either one just skips that
 * part.
 */
#include "screens/TileLabels.h"

#include <QFont>

namespace {
constexpr int BadgeHeight = 30;
constexpr int BadgeFontPixels = 24;  // 18 points at 96 DPI
}  // namespace

void SetDateLabelSettings(QLabel* lbl, TJvShape* shape, int Left, int Top) {
    if (shape) {
        shape->SetBrushColor(clBlack);
        shape->SetShape(stRoundRect);
        // The box keeps its current width; with a label 80 wide in a box of 86, the offset of 3
        // leaves 3 on each side.
        shape->setGeometry(Left, Top, shape->width(), BadgeHeight);
    }
    if (lbl) {
        QFont font = DesignFont("Arial", BadgeFontPixels);
        font.setStyleStrategy(QFont::PreferAntialias);
        lbl->setFont(font);
        SetFontColor(lbl, clWindow);
        lbl->move(Left + 3, Top + 3);
    }
}
