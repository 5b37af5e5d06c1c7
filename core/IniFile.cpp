/*
 * Prepares INI text for SimpleIni, saves it back to disk, and turns names into keys that survive
 * the round trip. LoadIniFile fetches the bytes and hands them to LoadIniData, which cuts and
 * filters them before SimpleIni parses. SaveIniFile and IniKeyFor work independently of loading.
 */
#include "core/IniFile.h"

#include "core/Errors.h"

#include <QFileInfo>
#include <QSaveFile>
#include <string_view>

namespace {
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// SimpleIni takes the name of a "[" line without its "]" for the current
// section and lets it run on into the lines below; such lines are left out
// before it reads the text, as it leaves out other lines that are no entry.
QByteArray WithoutBrokenHeaders(const QByteArray& bytes) {
    // Only the text of a broken header is dropped, its line break stays: "[a]\nx=1\n[b\ny=2"
    // becomes "[a]\nx=1\n\ny=2", so y belongs to section a.
    QByteArray kept;
    kept.reserve(bytes.size());
    // A byte order mark is copied but stepped over, otherwise a "[" right behind it would not be
    // seen as the start of the line.
    qsizetype start = bytes.startsWith(BomUtf8) ? BomUtf8.size() : 0;
    kept += bytes.left(start);
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && !IsLineEnd(bytes[end])) ++end;
        qsizetype first = start;
        while (first < end && IsBlank(bytes[first])) ++first;
        const bool brokenHeader = first < end && bytes[first] == '[' &&
                                  bytes.mid(first, end - first).indexOf(']') < 0;
        if (!brokenHeader) kept += bytes.mid(start, end - start);
        while (end < bytes.size() && IsLineEnd(bytes[end])) kept += bytes[end++];
        start = end;
    }
    return kept;
}

// Whether SimpleIni reads the key back as it is written.
bool IsPlainKey(const QByteArray& key) {
    if (key.isEmpty()) return false;
    const auto isSpace = [](char c) { return IsBlank(c) || IsLineEnd(c); };
    if (isSpace(key.front()) || isSpace(key.back())) return false;
    // A leading "/" is reserved for the encoded form of IniKeyFor, so a name that starts with it
    // must be encoded too.
    if (std::string_view(";#[/").find(key.front()) != std::string_view::npos) return false;
    for (char c : key) {
        if (c == '=' || c == '\0' || IsLineEnd(c)) return false;
    }
    return true;
}

// The parameter is unsigned so that UTF-8 bytes from 0x80 up pass unescaped; as negative chars
// they would fall below 0x20.
bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == ' ' || c == '%' || c == '/' || c == '='; }
}  // namespace

bool LoadIniData(CSimpleIniA& ini, const QByteArray& bytes) {
    ini.SetUnicode(true);
    ini.SetSpaces(false);
    // SimpleIni reads no further than a NUL.
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray text = WithoutBrokenHeaders(nul < 0 ? bytes : bytes.first(nul));
    return ini.LoadData(text.constData(), static_cast<size_t>(text.size())) == SI_OK;
}

bool LoadIniFile(CSimpleIniA& ini, const QString& path) {
    // Set before the early return, so that an `ini` for a missing file is also ready to be filled
    // and saved.
    ini.SetUnicode(true);
    ini.SetSpaces(false);
    if (!QFileInfo::exists(path)) return true;
    const auto bytes = ReadRegularFile(path, MaxIniFileBytes);
    return bytes && LoadIniData(ini, *bytes);
}

void SaveIniFile(const CSimpleIniA& ini, const QString& path) {
    std::string text;
    if (ini.Save(text) != SI_OK) throw EKorlumaxError("Cannot write " + path);
    // On a throw before the commit, QSaveFile discards its temporary file and the old file stays
    // as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        throw EKorlumaxError("Cannot write " + path);
    }
}

bool IsSingleLineIniText(const QString& text) {
    return !text.contains('\r') && !text.contains('\n') && !text.contains(QChar(0));
}

std::string IniKeyFor(const QString& name) {
    const QByteArray bytes = name.toUtf8();
    if (IsPlainKey(bytes)) return bytes.toStdString();
    // The marker alone is the key of the empty name; "a=b" becomes "/a%3Db".
    std::string key = "/";
    static const char* const hex = "0123456789ABCDEF";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            key += '%';
            key += hex[byte >> 4];
            key += hex[byte & 0x0F];
        } else {
            key += c;
        }
    }
    return key;
}
