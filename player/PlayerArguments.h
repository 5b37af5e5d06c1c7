#pragma once
// The player's command line, as MPC-HC takes it: the file anywhere among the
// switches, switches starting with "/" in any case ("/fullscreen",
// "/start MS"); switches of MPC-HC's that this player has no use for are
// passed over.
#include <QString>
#include <QStringList>
#include <optional>

struct TPlayerArguments {
    QString File;
    bool FullScreen = false;
    std::optional<qint64> StartMs;  // "/start": where playing begins, in milliseconds
};

// The arguments after the program name; nothing with `error` set when they
// name no file, more than one, or "/start" lacks a position.
std::optional<TPlayerArguments> ParsePlayerArguments(const QStringList& arguments, QString& error);
