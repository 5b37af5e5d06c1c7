#pragma once
// Edits an INI file that another program owns (a Windows program's settings
// file, such as a player's) the way that program expects: section and key
// names compare without regard to case, only the values asked for change,
// and the file keeps its encoding (UTF-16 with its byte-order mark, UTF-8
// with or without one, or an 8-bit code page), its line ends and everything
// else it holds.
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

enum class TProfileEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Latin1 };

class TProfileFile {
public:
    // The file's text, or nothing when it is missing or cannot be read.
    static std::optional<TProfileFile> Load(const QString& path);

    TProfileEncoding Encoding() const { return encoding_; }
    bool HasSection(const QString& section) const;
    // The value of a key of a section; nothing when either is missing.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    // Sets a key of an existing section: its line keeps its place and the
    // key its spelling; a key the section lacks is added after the section's
    // last entry. False (nothing changed) when the section is missing.
    bool SetValue(const QString& section, const QString& key, const QString& value);
    bool Modified() const { return modified_; }
    // Writes the text back in the file's own encoding, in one step.
    bool Save() const;
    QString Text() const { return lines_.join(QString()); }

private:
    // The lines of the section's header and its last entry; -1 when missing.
    int SectionLine(const QString& section) const;
    int SectionEnd(int headerLine) const;
    int KeyLine(int headerLine, const QString& key) const;

    QString path_;
    TProfileEncoding encoding_ = TProfileEncoding::Utf8;
    QList<QString> lines_;  // each with its own line end
    QString newline_ = QStringLiteral("\n");
    bool modified_ = false;
};

// Writes the values into a section of the file when the file exists and has
// that section; a missing file or section is left alone. False when the
// file or the section is missing, or the file could not be written.
bool WritePrivateProfileValues(const QString& path, const QString& section,
                               const QList<QPair<QString, QString>>& values);
