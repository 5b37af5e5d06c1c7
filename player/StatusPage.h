#pragma once
// The status page of the web interface ("/variables.html") in MPC-HC's form:
// one <p id="..."> element per value, times in milliseconds and as
// "HH:MM:SS", the state as -1 (no file), 0 stopped, 1 paused, 2 playing.
#include <QString>
#include <QtGlobal>
#include <string>

enum class TPlayState { None = -1, Stopped = 0, Paused = 1, Playing = 2 };

struct TPlayerStatus {
    QString FilePath;  // as given on the command line, made absolute
    TPlayState State = TPlayState::None;
    qint64 PositionMs = 0;
    qint64 DurationMs = 0;
    int Volume = 100;  // 0 to 100
    bool Muted = false;
    double PlaybackRate = 1;
    qint64 FileSize = 0;  // bytes
};

// "HH:MM:SS" (hours not limited to two digits).
QString TimeString(qint64 ms);
std::string StatusPage(const TPlayerStatus& status, const QString& version);
