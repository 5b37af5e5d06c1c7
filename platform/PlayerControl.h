#pragma once
// The bundled player (korlumax-player) among the player windows, and the way
// a command id reaches it without its web interface: a client message to its
// window (see platform/PlayerCommand.h).
#include "platform/WindowSearch.h"

#include <functional>

// Whether a player window is korlumax-player's: its class is
// "MediaPlayerClassicW" (Wine names MPC-HC's windows after its executable).
bool TakesPlayerCommands(TWindowHandle window);
// Sends one of MPC-HC's command ids to korlumax-player's window on $DISPLAY;
// false when it could not be sent (nothing for NoWindow).
bool SendCommandToPlayer(TWindowHandle window, int commandId);

// Tests replace the sending to record it; an empty function restores it.
using TPlayerCommandHook = std::function<bool(TWindowHandle window, int commandId)>;
void SetPlayerCommandHook(TPlayerCommandHook hook);
