#pragma once
// The primary display: its size before the application exists, and changing
// its mode.
#include <QString>

// The uniform scale that fits a design of designWidth x designHeight onto the
// primary display of the X server; 0 when there is no display to ask.
double DesignScaleFactor(int designWidth, int designHeight);

// Changing the display mode (what a Windows program does with a display-mode
// tool): xrandr, started with argument lists. The primary output comes from
// `xrandr --query`; the mode WIDTHxHEIGHT at the refresh rate nearest `rate`
// is then set with `xrandr --output NAME --mode WxH --rate RATE`, started
// without waiting for it.

// The output to change, read from the text of `xrandr --query`: the one marked
// "primary"; else the first connected output that shows a picture; else the
// first connected one. Empty when none is connected.
QString PrimaryOutputOf(const QString& xrandrQuery);

// Sets the mode of the primary output. False when xrandr could not be asked,
// no output was found, or the change did not start.
bool SetDisplayMode(int width, int height, int rate);
