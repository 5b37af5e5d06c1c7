#pragma once
// The player's commands, numbered by MPC-HC's WM_COMMAND ids (the ids its web
// interface and its window take), and the mpv commands that carry them out.
#include "platform/PlayerCommand.h"

#include <optional>
#include <string>
#include <vector>

namespace PlayerCommandId {
constexpr int Exit = PlayerExitCommand;
constexpr int Play = 887;
constexpr int Pause = 888;
constexpr int PlayPause = 889;
constexpr int Stop = 890;
constexpr int JumpBackwardSmall = 899;
constexpr int JumpForwardSmall = 900;
constexpr int AudioDelayPlus10ms = 905;
constexpr int AudioDelayMinus10ms = 906;
constexpr int VolumeUp = 907;
constexpr int VolumeDown = 908;
constexpr int VolumeMute = 909;
constexpr int NextAudio = 952;
constexpr int PrevAudio = 953;
constexpr int NextSubtitle = 954;
constexpr int PrevSubtitle = 955;
constexpr int DisplayStats = 32784;
}  // namespace PlayerCommandId

struct TPlayerCommand {
    bool Exit = false;  // ends the player
    // Stop sets the stopped state (paused at the start, reported as
    // stopped); play and pause end it. Other commands leave it.
    std::optional<bool> Stopped;
    std::vector<std::vector<std::string>> MpvCommands;  // otherwise: the mpv commands, in order
};

// Nothing for an id the player does not know.
std::optional<TPlayerCommand> PlayerCommandFor(int commandId);
