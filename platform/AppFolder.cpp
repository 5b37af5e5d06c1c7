/*
 * Finds the program's folders, looking at an environment variable first and a fallback second, and
 * joins path parts. Nothing is cached, so each call sees the environment as it is at that moment.
 */
#include "platform/AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString AppFolder() {
    QString folder = qEnvironmentVariable("KORLUMAX_HOME");
    if (folder.isEmpty()) {
        // applicationDirPath() needs an application object, so a call made before one exists uses
        // the current folder.
        folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                              : QDir::currentPath();
    }
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}

QString PathJoin(const QString& first, const QString& second) {
    if (first.isEmpty()) return second;
    if (second.isEmpty()) return first;
    const bool firstSlash = first.endsWith('/');
    const bool secondSlash = second.startsWith('/');
    // "a/" and "/b" give "a/b": one of the two slashes is dropped.
    if (firstSlash && secondSlash) return first + second.mid(1);
    if (firstSlash || secondSlash) return first + second;
    return first + '/' + second;
}

QString UserConfigFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = PathJoin(QDir::homePath(), ".config");
    return PathJoin(base, "korlumax");
}
