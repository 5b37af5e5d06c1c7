/*
 * Asks the X server for the size of its default screen, and changes the display mode by running
 * xrandr. The two jobs are independent: DesignScaleFactor talks to Xlib directly, while
 * SetDisplayMode runs a query, picks an output name from its text with PrimaryOutputOf and starts
 * a second xrandr with that name.
 */
#include "platform/Display.h"

#include "platform/Launcher.h"

#include <QRegularExpression>
#include <QStringList>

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
    // The smaller ratio keeps the whole design visible: a 1920x1080 design on a 1280x1024 screen
    // gives min(0.667, 0.948) = 0.667.
    return std::min(double(width) / designWidth, double(height) / designHeight);
}

namespace {
// How long `xrandr --query` may take before it counts as failed.
constexpr int XrandrQueryTimeoutMs = 5000;
}  // namespace

QString PrimaryOutputOf(const QString& xrandrQuery) {
    // Output lines start in the first column: "HDMI-1 connected primary 1920x1080+0+0 (...".
    static const QRegularExpression outputLine(R"(^(\S+) connected( primary)?( \d+x\d+\+\d+\+\d+)?)");
    QString active, connected;
    for (const QString& line : xrandrQuery.split('\n')) {
        const QRegularExpressionMatch match = outputLine.match(line);
        // Skips the indented mode lines, and "DP-1 disconnected" too, where "connected" does not
        // follow the blank directly.
        if (!match.hasMatch()) continue;
        const QString name = match.captured(1);
        if (!match.captured(2).isEmpty()) return name;
        if (active.isEmpty() && !match.captured(3).isEmpty()) active = name;
        if (connected.isEmpty()) connected = name;
    }
    return !active.isEmpty() ? active : connected;
}

bool SetDisplayMode(int width, int height, int rate) {
    QByteArray query;
    if (ExecuteProgramOutput("xrandr", {"--query"}, query, XrandrQueryTimeoutMs) != 0) return false;
    const QString output = PrimaryOutputOf(QString::fromLocal8Bit(query));
    if (output.isEmpty()) return false;
    const QString mode = QString("%1x%2").arg(width).arg(height);
    // True means only that xrandr started; its exit code is not looked at.
    return LaunchProgram("xrandr", {"--output", output, "--mode", mode, "--rate", QString::number(rate)}).Started;
}
