/*
 * The bundled player's path is put together on each call from one stored folder, so a newly set
 * folder counts from the next call.
 */
#include "core/BundledPlayer.h"

#include "platform/AppFolder.h"

#include <QCoreApplication>

namespace {
QString& BundledPlayerFolder() {
    static QString folder;
    return folder;
}
}  // namespace

QString BundledPlayer() {
    const QString& folder = BundledPlayerFolder();
    return PathJoin(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder, BundledPlayerName);
}

void SetBundledPlayerFolder(const QString& folder) { BundledPlayerFolder() = folder; }
