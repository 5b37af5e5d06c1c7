#pragma once
// The elements of the player's status page ("/variables.html") that carry the
// play state, by the ids MPC-HC's page gives them: korlumax-player writes
// them and the program's status poll reads them (MPC-HC's own page as well).
// Numbers are written in the C locale.
#include <array>

enum TStatusElement {
    seFile, seFilePath, seFileDir, seState, seStateString, sePosition, sePositionString,
    seDuration, seDurationString, seVolume, seMuted, sePlaybackRate, seFileSize, StatusElementCount
};

inline constexpr std::array<const char*, StatusElementCount> StatusElementIds{
    "file",     "filepath",       "filedir",     "state", "statestring",  "position", "positionstring",
    "duration", "durationstring", "volumelevel", "muted", "playbackrate", "size"};
