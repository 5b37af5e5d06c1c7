#pragma once
// The player's commands, numbered by MPC-HC's WM_COMMAND ids (the ids its web
// interface and its window take), and the mpv commands that carry them out.
#include "platform/PlayerCommand.h"

#include <optional>
#include <string>
#include <vector>

namespace PlayerCommandId {
constexpr int Exit = PlayerExitCommand;
constexpr int PlayPause = 889;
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
    bool Exit = false;                 // ends the player
    std::vector<std::string> MpvArgs;  // otherwise: the mpv command
};

// Nothing for an id the player does not know.
std::optional<TPlayerCommand> PlayerCommandFor(int commandId);
