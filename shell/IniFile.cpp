/*
 * Loads and saves INI files through SimpleIni.
 */
#include "shell/IniFile.h"

#include "shell/Errors.h"

#include <QFile>
#include <QSaveFile>

bool LoadIniFile(CSimpleIniA& ini, const QString& path) {
    // Set even when the file is missing, as a later save uses the same settings.
    ini.SetUnicode(true);
    ini.SetSpaces(false);
    if (!QFile::exists(path)) return true;
    return ini.LoadFile(QFile::encodeName(path).constData()) == SI_OK;
}

void SaveIniFile(const CSimpleIniA& ini, const QString& path) {
    // The text is complete before the file is touched; without a commit the old file stays.
    std::string text;
    if (ini.Save(text) != SI_OK) throw EKorlumaxError("Cannot write " + path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        throw EKorlumaxError("Cannot write " + path);
    }
}
