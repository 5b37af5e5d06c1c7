#pragma once
// Reading and writing our INI files (settings.ini, notfound.ini) with
// SimpleIni: keys compare without case, values are written as "key=value",
// other keys and comments stay, and a save replaces the file in one step.
#include <QString>
#include <SimpleIni.h>

// Prepares `ini` and reads the file into it. A missing file reads as empty
// (true); false when the file exists but cannot be read.
bool LoadIniFile(CSimpleIniA& ini, const QString& path);

// Writes `ini` to the file atomically; raises EKorlumaxError when it cannot.
void SaveIniFile(const CSimpleIniA& ini, const QString& path);
