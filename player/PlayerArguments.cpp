/*
 * Turns the arguments into one file, a full-screen flag and a start position in a single pass,
 * stopping with a message in `error` at the first one it rejects.
 */
#include "player/PlayerArguments.h"

namespace {
// MPC-HC's switches are a slash and letters; a path (even "/film") has more.
bool IsSwitch(const QString& argument) {
    if (argument.size() < 2 || argument[0] != '/') return false;
    for (qsizetype i = 1; i < argument.size(); ++i) {
        const QChar c = argument[i];
        // A letter outside ASCII makes it a path, so "/été" is a file.
        if (c.unicode() > 127 || !c.isLetter()) return false;
    }
    return true;
}
}  // namespace

std::optional<TPlayerArguments> ParsePlayerArguments(const QStringList& arguments, QString& error) {
    TPlayerArguments result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!IsSwitch(argument)) {
            if (!result.File.isEmpty()) {
                error = "more than one file given: " + result.File + ", " + argument;
                return std::nullopt;
            }
            result.File = argument;
            continue;
        }
        // Case does not matter, and a switch not handled below is skipped without an error.
        const QString name = argument.mid(1).toLower();
        if (name == "fullscreen") {
            result.FullScreen = true;
        } else if (name == "start") {
            bool ok = false;
            // When /start comes last, `ok` stays false and the check below rejects it.
            const qint64 ms = i + 1 < arguments.size() ? arguments[i + 1].toLongLong(&ok) : 0;
            if (!ok || ms < 0) {
                error = "/start needs a position in milliseconds";
                return std::nullopt;
            }
            result.StartMs = ms;
            // Steps over the value, or the 5000 of "/start 5000" would be taken as the file.
            ++i;
        }
    }
    if (result.File.isEmpty()) {
        error = "no file given";
        return std::nullopt;
    }
    return result;
}
