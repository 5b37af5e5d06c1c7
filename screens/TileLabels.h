#pragma once
// The badge styling that the Modern pages and the YouTube tiles share: a dark
// rounded box with small light text over a tile.
#include "shell/Controls.h"

#include <QLabel>

// Styles a badge: the box gets a black brush, rounded corners, top `Top`,
// height 30 and left `Left`; the label "Arial" 18 points, antialiased, in the
// system window colour, at (Left + 3, Top + 3). The caller sets the box's
// width (as a rule the label's width + 6).
void SetDateLabelSettings(QLabel* lbl, TJvShape* shape, int Left, int Top);
