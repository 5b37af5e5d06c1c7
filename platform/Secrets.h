#pragma once
// Protection of stored secrets (tokens, the database password): authenticated
// encryption with a per-user random key kept in
// $XDG_CONFIG_HOME/korlumax/secret.key (mode 0600), created on first use.
#include <QString>
#include <optional>

// The Base64 text of the protected value.
QString ProtectData(const QString& plain);
// The plain text, or nothing when the value does not unprotect (another user's
// key, a damaged or plain value).
std::optional<QString> UnprotectData(const QString& protectedText);
