#pragma once
#include <QString>

// Hosts and credentials of the web services, from services.ini in the program
// folder, section [services]. A missing file or key gives the default; every
// host is a base URL with scheme (and port), without a trailing "/". The file
// is read once per run.
QString ServiceSetting(const QString& key);

// The next ServiceSetting reads services.ini again (tests point the services
// at servers of their own).
void ReloadServiceSettings();

// Host base URLs and credentials by name.
inline QString TmdbApiHost() { return ServiceSetting("tmdb_api"); }
inline QString TmdbImageHost() { return ServiceSetting("tmdb_images"); }
inline QString TmdbApiKey() { return ServiceSetting("tmdb_key"); }
