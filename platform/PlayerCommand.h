#pragma once
// Commands to the bundled player without its web interface: an X11 client
// message of type PlayerCommandAtomName, format 32, whose first item is the
// player command id (MPC-HC's WM_COMMAND ids), sent to the player's top-level
// window. The player acts on it as on a command of its web interface.
#include "platform/WindowSearch.h"

#include <QString>

inline constexpr char PlayerCommandAtomName[] = "KORLUMAX_PLAYER_COMMAND";
// MPC-HC's "Exit": the player ends as when its window is closed.
inline constexpr int PlayerExitCommand = 816;
// The class of the player's window: MPC-HC's own, which korlumax-player takes.
inline constexpr char PlayerWindowClass[] = "MediaPlayerClassicW";

// Sends the command to `window` on the X server `displayName` (such as ":0").
// False when the server cannot be reached, the window is NoWindow or the
// server refuses the message (the window has gone).
bool SendPlayerCommand(const QString& displayName, TWindowHandle window, int commandId);
