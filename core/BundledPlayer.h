#pragma once
// The player built with the program, korlumax-player: it speaks MPC-HC's
// interface and plays when no media program is chosen.
#include <QString>

inline constexpr char BundledPlayerName[] = "korlumax-player";

// "korlumax-player" beside the executable.
QString BundledPlayer();
// Tests keep the bundled player (and so its mpc-hc.ini) in a folder of their
// own; an empty folder returns to the executable's.
void SetBundledPlayerFolder(const QString& folder);
