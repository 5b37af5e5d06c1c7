/*
 * Reads the two web interface settings, starting from the defaults and replacing only what the
 * file gives in usable form.
 */
#include "player/WebSettings.h"

#include "platform/PrivateProfile.h"

TWebSettings ReadWebSettings(const QString& iniPath) {
    TWebSettings settings;
    const std::optional<TProfileFile> file = TProfileFile::Load(iniPath);
    if (!file) return settings;
    settings.Enabled = file->Value("Settings", "EnableWebServer").value_or("0").trimmed() == "1";
    bool ok = false;
    const uint port = file->Value("Settings", "WebServerPort").value_or("").trimmed().toUInt(&ok);
    // 0, 70000 or text leaves the default port.
    if (ok && port > 0 && port <= 65535) settings.Port = quint16(port);
    return settings;
}
