#pragma once
// Reading and writing our INI files (settings.ini, notfound.ini, services.ini)
// with SimpleIni: keys compare without case, values are written as
// "key=value", other keys and comments stay, and a save replaces the file in
// one step.
#include "platform/PrivateProfile.h"

#include <QByteArray>
#include <QString>
#include <SimpleIni.h>
#include <string>

// Prepares `ini` and reads the file into it. A missing file reads as empty
// (true); false when the path is no regular file (a folder, a device), is
// larger than MaxIniFileBytes, or cannot be read.
bool LoadIniFile(CSimpleIniA& ini, const QString& path);

// Prepares `ini` and reads a file's bytes into it. A "[" line without its
// "]" is no section header: it is passed over like any line that is no entry,
// and the lines below it stay in the section above it.
bool LoadIniData(CSimpleIniA& ini, const QByteArray& bytes);

// Writes `ini` to the file atomically; raises EKorlumaxError when it cannot.
void SaveIniFile(const CSimpleIniA& ini, const QString& path);

// Whether a section, key or value can be written as it is: a line break or
// NUL would end the line early and start another key.
bool IsSingleLineIniText(const QString& text);

// The key under which a name (a file name, say) is stored so that it reads
// back as the same name. A name that reads back as it is written stays as
// it is, so older files keep their keys. Any other name (empty, holding "=",
// a line break or NUL, starting with ";", "#", "[" or "/", or with blanks at
// either end) becomes "/" followed by its UTF-8 bytes with "%", "/", "=",
// space and control bytes written as "%XX". A plain key never starts with
// "/", so two names never share a key (beyond the case, which keys ignore).
std::string IniKeyFor(const QString& name);
