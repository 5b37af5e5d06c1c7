#pragma once
// The size of the primary display before the application exists.

// The uniform scale that fits a design of designWidth x designHeight onto the
// primary display of the X server; 0 when there is no display to ask.
double DesignScaleFactor(int designWidth, int designHeight);
