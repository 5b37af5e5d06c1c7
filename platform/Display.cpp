#include "platform/Display.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <cstdlib>

double DesignScaleFactor(int designWidth, int designHeight) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    XCloseDisplay(display);
    if (width <= 0 || height <= 0) return 0;
    return std::min(double(width) / designWidth, double(height) / designHeight);
}
