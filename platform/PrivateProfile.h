#pragma once
// Edits an INI file that another program owns (a Windows program's settings
// file, such as a player's) the way that program expects: section and key
// names compare without regard to case, only the values asked for change,
// and the file keeps its encoding (UTF-16 with its byte-order mark, UTF-8
// with or without one, or an 8-bit code page), its line ends and everything
// else it holds. The file is kept as its own bytes, line by line: a line
// that is not edited comes back byte for byte, whatever it holds (bytes that
// are no text of the encoding, a second byte-order mark, a last odd byte of
// a UTF-16 file).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

enum class TProfileEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Latin1 };

class TProfileFile {
public:
    // The file, or nothing when it is missing, no regular file, larger than
    // MaxIniFileBytes or cannot be read.
    static std::optional<TProfileFile> Load(const QString& path);
    // The same from the file's bytes; every byte sequence reads.
    static TProfileFile FromBytes(const QByteArray& bytes);

    TProfileEncoding Encoding() const { return encoding_; }
    bool HasSection(const QString& section) const;
    // The value of a key of a section; nothing when either is missing.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    // Sets a key of an existing section: its line keeps its place, the key
    // its spelling and everything up to the "=" its bytes; a key the section
    // lacks is added on a line of its own after the section's last entry.
    // False (nothing changed) when the section is missing.
    bool SetValue(const QString& section, const QString& key, const QString& value);
    bool Modified() const { return modified_; }
    // Writes Bytes() to the file it was loaded from, in one step.
    bool Save() const;
    // The file's bytes: what was read, with the edits.
    QByteArray Bytes() const;

private:
    // One line as it stands in the file: its bytes and its line end (CR LF,
    // LF, CR, or none for a last line without one), both in the encoding.
    struct TLine {
        QByteArray Content;
        QByteArray End;
    };

    QString Decode(const QByteArray& bytes) const;
    QByteArray Encode(const QString& text) const;
    QString LineText(int line) const;  // a line's content as text, to read its names
    // The lines of the section's header and its last entry; -1 when missing.
    int SectionLine(const QString& section) const;
    int SectionEnd(int headerLine) const;
    int KeyLine(int headerLine, const QString& key) const;
    QByteArray NewLineAfter(int line) const;

    QString path_;
    TProfileEncoding encoding_ = TProfileEncoding::Utf8;
    QByteArray head_;  // the byte-order mark
    QList<TLine> lines_;
    QByteArray tail_;  // a last odd byte of a UTF-16 file
    bool modified_ = false;
};

// Writes the values into a section of the file when the file exists and has
// that section; a missing file or section is left alone. False when the
// file or the section is missing, or the file could not be written.
bool WritePrivateProfileValues(const QString& path, const QString& section,
                               const QList<QPair<QString, QString>>& values);

// The UTF-8 byte-order mark a settings file may start with.
inline const QByteArray BomUtf8("\xEF\xBB\xBF", 3);

// The largest INI file we read; a larger one is no settings file.
constexpr qint64 MaxIniFileBytes = 16 * 1024 * 1024;

// The bytes of a regular file of at most maxBytes; nothing when the path is
// missing, names a folder or device, is larger, or cannot be read.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes);
