#pragma once
// The bundled player (korlumax-player) among the player windows, and the way
// a command id reaches it without its web interface: a client message to its
// window (see platform/PlayerCommand.h).
#include "platform/WindowSearch.h"

// Whether a player window is korlumax-player's: its class is PlayerWindowClass
// (Wine names MPC-HC's windows after its executable).
bool TakesPlayerCommands(TWindowHandle window);
// Sends one of MPC-HC's command ids to korlumax-player's window, on the
// window backend's server; false when it could not be sent (nothing for
// NoWindow, or the window has gone).
bool SendCommandToPlayer(TWindowHandle window, int commandId);
