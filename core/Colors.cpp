/*
 * Turns a TColor into a QColor, with system colours partly fixed and partly taken from the
 * application's palette.
 */
#include "core/Colors.h"

#include <QApplication>
#include <QPalette>

namespace {
QColor SystemColor(unsigned index) {
    // Without an application object there is no application palette to ask, so a default one
    // stands in.
    const QPalette palette = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
    switch (index) {
        case 5: return Qt::white;                             // window background
        case 8: return Qt::black;                             // window text
        case 15: return palette.color(QPalette::Button);      // button face
        case 13: return palette.color(QPalette::Highlight);   // highlight
        case 14: return palette.color(QPalette::HighlightedText);
        default: return palette.color(QPalette::Window);
    }
}
}  // namespace

QColor ToQColor(TColor color) {
    if ((color & 0xFF000000u) == 0xFF000000u) return SystemColor(color & 0xFFu);
    // Red sits in the lowest byte: clGreen, 0x00008000, gives red 0, green 128, blue 0.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
