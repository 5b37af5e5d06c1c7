#include "player/PlayerCommands.h"

#include <map>

namespace {
// The small jump and the volume step, as the player's own keys have them.
constexpr const char* JumpSeconds = "5";
constexpr const char* VolumeStep = "5";
}  // namespace

std::optional<TPlayerCommand> PlayerCommandFor(int commandId) {
    using namespace PlayerCommandId;
    static const std::map<int, std::vector<std::string>> commands{
        {PlayPause, {"cycle", "pause"}},
        {JumpBackwardSmall, {"seek", std::string("-") + JumpSeconds, "relative+exact"}},
        {JumpForwardSmall, {"seek", JumpSeconds, "relative+exact"}},
        {AudioDelayPlus10ms, {"add", "audio-delay", "0.010"}},
        {AudioDelayMinus10ms, {"add", "audio-delay", "-0.010"}},
        {VolumeUp, {"add", "volume", VolumeStep}},
        {VolumeDown, {"add", "volume", std::string("-") + VolumeStep}},
        {VolumeMute, {"cycle", "mute"}},
        {NextAudio, {"cycle", "audio"}},
        {PrevAudio, {"cycle", "audio", "down"}},
        {NextSubtitle, {"cycle", "sub"}},
        {PrevSubtitle, {"cycle", "sub", "down"}},
        {DisplayStats, {"script-binding", "stats/display-stats-toggle"}},
    };
    if (commandId == Exit) return TPlayerCommand{true, {}};
    const auto found = commands.find(commandId);
    if (found == commands.end()) return std::nullopt;
    return TPlayerCommand{false, found->second};
}
