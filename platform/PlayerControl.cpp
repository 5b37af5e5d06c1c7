#include "platform/PlayerControl.h"

#include "platform/PlayerCommand.h"

namespace {
TPlayerCommandHook& CommandHook() {
    static TPlayerCommandHook hook;
    return hook;
}
}  // namespace

bool TakesPlayerCommands(TWindowHandle window) {
    if (window == NoWindow) return false;
    for (const TWindowInfo& info : WindowBackend()->TopLevelWindows()) {
        if (info.Handle == window) return info.ClassName.compare("MediaPlayerClassicW", Qt::CaseInsensitive) == 0;
    }
    return false;
}

bool SendCommandToPlayer(TWindowHandle window, int commandId) {
    if (window == NoWindow) return false;
    if (CommandHook()) return CommandHook()(window, commandId);
    return SendPlayerCommand(window, commandId);
}

void SetPlayerCommandHook(TPlayerCommandHook hook) { CommandHook() = std::move(hook); }
