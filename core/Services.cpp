#include "core/Services.h"

#include "core/IniFile.h"
#include "platform/AppFolder.h"

#include <QMap>
#include <QMutex>
#include <SimpleIni.h>
#include <optional>

namespace {
const QMap<QString, QString>& ServiceDefaults() {
    static const QMap<QString, QString> defaults{
        {"tmdb_api", "https://api.themoviedb.org"},
        {"tmdb_images", "https://image.tmdb.org"},
        {"tmdb_key", ""},
        {"google_auth", "https://accounts.google.com"},
        {"google_token", "https://oauth2.googleapis.com"},
        {"google_client_id", ""},
        {"google_client_secret", ""},
        {"youtube_api", "https://www.googleapis.com"},
        {"twitch_api", "https://api.twitch.tv"},
        {"twitch_client_id", ""},
        {"update_host", ""},
        {"twitch_relay", ""},
        {"player_status", "http://127.0.0.1:13579"},
        {"redirect_port", "8080"},
    };
    return defaults;
}

bool IsHostKey(const QString& key) {
    return key.endsWith("_api") || key.endsWith("_images") || key.endsWith("_auth") ||
           key.endsWith("_token") || key.endsWith("_host") || key.endsWith("_relay") ||
           key == "player_status";
}

// The file's values, parsed again whenever its path or its text changes
// (tests point it at a new fake server between requests, faster than the
// file system's time stamps move).
QMap<QString, QString> FileValues() {
    static QMutex mutex;
    static QString cachedPath;
    static std::optional<QByteArray> cachedText;
    static QMap<QString, QString> cached;
    QMutexLocker lock(&mutex);
    const QString path = PathJoin(AppFolder(), "services.ini");
    const std::optional<QByteArray> text = ReadRegularFile(path, MaxIniFileBytes);
    if (path == cachedPath && text == cachedText) return cached;
    cachedPath = path;
    cachedText = text;
    cached.clear();
    CSimpleIniA ini;
    if (text && LoadIniData(ini, *text)) {
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys("services", keys);
        for (const auto& k : keys) {
            const char* raw = ini.GetValue("services", k.pItem, "");
            cached.insert(QString::fromUtf8(k.pItem), QString::fromUtf8(raw).trimmed());
        }
    }
    return cached;
}
}  // namespace

QString ServiceSetting(const QString& key) {
    QString value = FileValues().value(key);
    if (value.isEmpty()) value = ServiceDefaults().value(key);
    if (IsHostKey(key)) {
        while (value.endsWith('/')) value.chop(1);
    }
    return value;
}
