/*
 * Answers which host or credential a web service uses, taking services.ini first and built-in
 * defaults second. ServiceSetting asks FileValues, which keeps the parsed file in one shared,
 * mutex-guarded cache and reads the disk only when the path differs from the cached one.
 * ReloadServiceSettings forces such a difference.
 */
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

// Goes by the end of the name, so "google_token" counts as a host, while "tmdb_key" and the client
// ids do not and keep a trailing "/".
bool IsHostKey(const QString& key) {
    return key.endsWith("_api") || key.endsWith("_images") || key.endsWith("_auth") ||
           key.endsWith("_token") || key.endsWith("_host") || key.endsWith("_relay") ||
           key == "player_status";
}

struct TServiceFile {
    QMutex mutex;
    QString path;  // the file read last; empty: none read yet
    QMap<QString, QString> values;
};

TServiceFile& ServiceFile() {
    static TServiceFile file;
    return file;
}

QMap<QString, QString> ReadServiceFile(const QString& path) {
    QMap<QString, QString> values;
    const std::optional<QByteArray> text = ReadRegularFile(path, MaxIniFileBytes);
    CSimpleIniA ini;
    // A file that is absent or cannot be parsed gives an empty map, which FileValues caches like
    // any other result, so it is not tried again on each request.
    if (!text || !LoadIniData(ini, *text)) return values;
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys("services", keys);
    for (const auto& k : keys) {
        const char* raw = ini.GetValue("services", k.pItem, "");
        values.insert(QString::fromUtf8(k.pItem), QString::fromUtf8(raw).trimmed());
    }
    return values;
}

// The file's values, read once per run (every web request asks for a host).
QMap<QString, QString> FileValues() {
    TServiceFile& file = ServiceFile();
    QMutexLocker lock(&file.mutex);
    const QString path = PathJoin(AppFolder(), "services.ini");
    if (path != file.path) {
        file.values = ReadServiceFile(path);
        file.path = path;
    }
    // The caller gets its own copy of the map, made under the lock, so a later reload cannot
    // change it during use.
    return file.values;
}
}  // namespace

void ReloadServiceSettings() {
    TServiceFile& file = ServiceFile();
    QMutexLocker lock(&file.mutex);
    // The old values stay until the next FileValues call replaces them.
    file.path.clear();
}

QString ServiceSetting(const QString& key) {
    QString value = FileValues().value(key);
    // A key present but empty in the file is treated like a missing one.
    if (value.isEmpty()) value = ServiceDefaults().value(key);
    if (IsHostKey(key)) {
        while (value.endsWith('/')) value.chop(1);
    }
    return value;
}
