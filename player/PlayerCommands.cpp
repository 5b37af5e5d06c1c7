/*
 * Turns a command id into what the player has to do: end itself, change the stopped state, or run
 * mpv commands. Most ids are one row of a constant table; exit and stop are built apart, since one
 * runs no mpv command and the other runs two.
 */
#include "player/PlayerCommands.h"

#include <map>

namespace {
// The small jump and the volume step, as the player's own keys have them.
constexpr const char* JumpSeconds = "5";
constexpr const char* VolumeStep = "5";
}  // namespace

std::optional<TPlayerCommand> PlayerCommandFor(int commandId) {
    using namespace PlayerCommandId;
    using TArgs = std::vector<std::string>;
    // Built on the first call and only read afterwards.
    static const std::map<int, TArgs> commands{
        {Play, {"set", "pause", "no"}},
        {Pause, {"set", "pause", "yes"}},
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
    if (commandId == Exit) return TPlayerCommand{true, std::nullopt, {}};
    // As MPC-HC stops: back to the start, paused there.
    if (commandId == Stop) {
        // The pause goes first, so that playing does not run on from 0 between the two commands.
        return TPlayerCommand{false, true, {{"set", "pause", "yes"}, {"seek", "0", "absolute+exact"}}};
    }
    const auto found = commands.find(commandId);
    if (found == commands.end()) return std::nullopt;
    const bool playOrPause = commandId == Play || commandId == Pause || commandId == PlayPause;
    // False ends the stopped state; for a volume change or jump the value stays empty, and a
    // stopped player goes on being reported as stopped.
    return TPlayerCommand{false, playOrPause ? std::optional<bool>(false) : std::nullopt, {found->second}};
}
