/*
 * Looks a window up in the backend's current top-level list, so one that has closed takes no
 * commands; sending makes no such class check itself.
 */
#include "platform/PlayerControl.h"

#include "platform/PlayerCommand.h"

bool TakesPlayerCommands(TWindowHandle window) {
    if (window == NoWindow) return false;
    for (const TWindowInfo& info : WindowBackend()->TopLevelWindows()) {
        if (info.Handle == window) return info.ClassName.compare(PlayerWindowClass, Qt::CaseInsensitive) == 0;
    }
    return false;
}

bool SendCommandToPlayer(TWindowHandle window, int commandId) {
    if (window == NoWindow) return false;
    return WindowBackend()->SendPlayerCommand(window, commandId);
}
