#pragma once
// The web interface settings, read as MPC-HC reads them from "mpc-hc.ini"
// in the program's own folder, section [Settings]: "EnableWebServer" (1 is
// on) and "WebServerPort" (13579 when missing or unusable). The server always
// listens on 127.0.0.1 only, whatever "WebServerLocalhostOnly" says.
#include <QString>

struct TWebSettings {
    bool Enabled = false;
    quint16 Port = 13579;
};

// A missing file or section leaves the web interface off.
TWebSettings ReadWebSettings(const QString& iniPath);
