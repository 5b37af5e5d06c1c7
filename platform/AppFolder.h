#pragma once
#include <QString>

// The program folder: $KORLUMAX_HOME when set, else the folder of the
// executable; always with a trailing "/". settings.ini, services.ini, the
// database, log.txt, notfound.ini and the picture cache live there.
QString AppFolder();

// Joins path parts with exactly one "/" between them.
QString PathJoin(const QString& first, const QString& second);
template <typename... Rest>
QString PathJoin(const QString& first, const QString& second, const Rest&... rest) {
    return PathJoin(PathJoin(first, second), rest...);
}

// The folder that holds protected-value keys: $XDG_CONFIG_HOME/korlumax.
QString UserConfigFolder();
