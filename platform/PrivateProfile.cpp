/*
 * Edits INI files in place without disturbing what it does not change. FromBytes detects the
 * encoding and cuts the bytes into lines, each kept raw beside its own line end; Bytes joins them
 * again, so an unedited file comes out byte for byte. Lookups decode lines as they go and compare
 * names without regard to case, while SetValue splices encoded text into the raw bytes.
 * WritePrivateProfileValues runs the whole path from load to save.
 */
#include "platform/PrivateProfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
const QByteArray BomUtf16LE("\xFF\xFE", 2);
const QByteArray BomUtf16BE("\xFE\xFF", 2);
const char16_t CR = u'\r';
const char16_t LF = u'\n';

bool IsUtf16(TProfileEncoding encoding) {
    return encoding == TProfileEncoding::Utf16LE || encoding == TProfileEncoding::Utf16BE;
}

TProfileEncoding DetectEncoding(const QByteArray& bytes) {
    if (bytes.startsWith(BomUtf16LE)) return TProfileEncoding::Utf16LE;
    if (bytes.startsWith(BomUtf16BE)) return TProfileEncoding::Utf16BE;
    if (bytes.startsWith(BomUtf8)) return TProfileEncoding::Utf8Bom;
    // Without a byte-order mark, valid UTF-8 counts as UTF-8, pure ASCII and an empty file
    // included. A byte 0xE9 right before a line end is an error and gives Latin-1, which has a
    // character for every byte.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    [[maybe_unused]] const QString text = utf8(bytes);  // the decoder reports errors once it has run
    return utf8.hasError() ? TProfileEncoding::Latin1 : TProfileEncoding::Utf8;
}

// Reads the file's bytes as code units (bytes, or byte pairs in UTF-16).
class TUnitReader {
public:
    // Holds a reference: the bytes must outlive the reader and stay unchanged.
    TUnitReader(const QByteArray& bytes, qsizetype start, TProfileEncoding encoding)
        : bytes_(bytes), at_(start), width_(IsUtf16(encoding) ? 2 : 1),
          bigEndian_(encoding == TProfileEncoding::Utf16BE) {}

    qsizetype At() const { return at_; }
    // An odd last byte in UTF-16 already counts as the end, so Peek stays within the array as long
    // as callers test this first.
    bool AtEnd() const { return at_ + width_ > bytes_.size(); }
    char16_t Peek() const {
        if (width_ == 1) return static_cast<unsigned char>(bytes_[at_]);
        const auto first = static_cast<unsigned char>(bytes_[at_]);
        const auto second = static_cast<unsigned char>(bytes_[at_ + 1]);
        // The bytes 3D 00 give '=' (0x003D) in little-endian order, 00 3D in big-endian.
        return bigEndian_ ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
    void Next() { at_ += width_; }

private:
    const QByteArray& bytes_;
    qsizetype at_;
    int width_;
    bool bigEndian_;
};

// The byte offset of the first `unit` in a line's bytes; -1 when none.
qsizetype FindUnit(const QByteArray& content, TProfileEncoding encoding, char16_t unit) {
    // Steps by whole units, so in UTF-16 a 0x3D byte that is half of another character is not
    // taken for '='.
    for (TUnitReader reader(content, 0, encoding); !reader.AtEnd(); reader.Next()) {
        if (reader.Peek() == unit) return reader.At();
    }
    return -1;
}

// The name of a section header line; nothing for other lines (a "[" without
// its "]" included).
std::optional<QString> HeaderName(const QString& line) {
    const QString text = line.trimmed();
    if (!text.startsWith('[')) return std::nullopt;
    const qsizetype close = text.indexOf(']');
    if (close < 0) return std::nullopt;
    // Text after the bracket is ignored: "[ Main ] x" has close at 7, takes the 6 characters
    // between and gives "Main".
    return text.mid(1, close - 1).trimmed();
}

bool IsComment(const QString& text) { return text.startsWith(';') || text.startsWith('#'); }

// The key of an entry line; nothing for blank lines, comments and headers.
std::optional<QString> EntryKey(const QString& line) {
    const QString text = line.trimmed();
    if (text.isEmpty() || IsComment(text) || text.startsWith('[')) return std::nullopt;
    const qsizetype equals = text.indexOf('=');
    if (equals < 0) return std::nullopt;
    return text.left(equals).trimmed();
}
}  // namespace

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxBytes) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The file may have grown since it was looked at.
    QByteArray bytes = file.read(maxBytes + 1);
    // One byte beyond the limit was asked for, so a file that outgrew it is refused instead of
    // being cut short.
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

std::optional<TProfileFile> TProfileFile::Load(const QString& path) {
    const auto bytes = ReadRegularFile(path, MaxIniFileBytes);
    if (!bytes) return std::nullopt;
    TProfileFile profile = FromBytes(*bytes);
    profile.path_ = path;
    return profile;
}

TProfileFile TProfileFile::FromBytes(const QByteArray& bytes) {
    TProfileFile profile;
    profile.encoding_ = DetectEncoding(bytes);
    switch (profile.encoding_) {
        case TProfileEncoding::Utf16LE:
        case TProfileEncoding::Utf16BE:
            profile.head_ = bytes.left(2);
            break;
        case TProfileEncoding::Utf8Bom:
            profile.head_ = bytes.left(3);
            break;
        default:
            break;
    }
    // Lines end at CR LF, LF or a lone CR, as the player's own reader has it.
    TUnitReader reader(bytes, profile.head_.size(), profile.encoding_);
    qsizetype lineStart = reader.At();
    while (!reader.AtEnd()) {
        const char16_t unit = reader.Peek();
        if (unit != CR && unit != LF) {
            reader.Next();
            continue;
        }
        const qsizetype endStart = reader.At();
        reader.Next();
        // CR LF is one end, not two: "a\r\n\rb" gives "a" with CR LF, an empty line with CR, then
        // "b".
        if (unit == CR && !reader.AtEnd() && reader.Peek() == LF) reader.Next();
        profile.lines_.append({bytes.mid(lineStart, endStart - lineStart), bytes.mid(endStart, reader.At() - endStart)});
        lineStart = reader.At();
    }
    // A last line without a line end is kept with an empty End, which SetValue relies on; a file
    // that closes with a line end gets no extra empty line.
    if (lineStart < reader.At()) profile.lines_.append({bytes.mid(lineStart, reader.At() - lineStart), {}});
    // The odd byte of UTF-16 that formed no unit, kept for Bytes to put back.
    profile.tail_ = bytes.mid(reader.At());
    return profile;
}

QByteArray TProfileFile::Bytes() const {
    QByteArray bytes = head_;
    for (const TLine& line : lines_) bytes += line.Content + line.End;
    return bytes + tail_;
}

QString TProfileFile::Decode(const QByteArray& bytes) const {
    switch (encoding_) {
        case TProfileEncoding::Utf16LE:
            return QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless)(bytes);
        case TProfileEncoding::Utf16BE:
            return QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless)(bytes);
        case TProfileEncoding::Latin1:
            return QString::fromLatin1(bytes);
        case TProfileEncoding::Utf8:
        case TProfileEncoding::Utf8Bom:
            break;
    }
    return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless)(bytes);
}

// The encoders add a byte-order mark only on request, and none is wanted here: the result lands in
// the middle of the file.
QByteArray TProfileFile::Encode(const QString& text) const {
    switch (encoding_) {
        case TProfileEncoding::Utf16LE:
            return QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless)(text);
        case TProfileEncoding::Utf16BE:
            return QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless)(text);
        case TProfileEncoding::Latin1:
            return text.toLatin1();
        case TProfileEncoding::Utf8:
        case TProfileEncoding::Utf8Bom:
            break;
    }
    return text.toUtf8();
}

QString TProfileFile::LineText(int line) const {
    QString text = Decode(lines_[line].Content);
    // A second byte-order mark is no part of the first name.
    while (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

int TProfileFile::SectionLine(const QString& section) const {
    // The first of several sections with the same name wins; later ones are not searched.
    for (int i = 0; i < lines_.size(); ++i) {
        const auto name = HeaderName(LineText(i));
        if (name && name->compare(section, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

int TProfileFile::SectionEnd(int headerLine) const {
    // With no entries the header itself is the end. Blank lines and comments after the last entry
    // do not count, so an added key goes in before them.
    int last = headerLine;
    for (int i = headerLine + 1; i < lines_.size(); ++i) {
        const QString text = LineText(i);
        if (HeaderName(text)) break;
        if (EntryKey(text)) last = i;
    }
    return last;
}

int TProfileFile::KeyLine(int headerLine, const QString& key) const {
    for (int i = headerLine + 1; i < lines_.size(); ++i) {
        const QString text = LineText(i);
        // Tests that a name is present, not that it is filled, so "[]" ends the section too.
        if (HeaderName(text)) break;
        const auto name = EntryKey(text);
        if (name && name->compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

bool TProfileFile::HasSection(const QString& section) const { return SectionLine(section) >= 0; }

std::optional<QString> TProfileFile::Value(const QString& section, const QString& key) const {
    const int header = SectionLine(section);
    if (header < 0) return std::nullopt;
    const int line = KeyLine(header, key);
    if (line < 0) return std::nullopt;
    const QString text = LineText(line);
    // KeyLine matched, so there is a '='. The first one splits: "a=b=c" has the value "b=c". An
    // empty value is an empty string, not nullopt.
    return text.mid(text.indexOf('=') + 1).trimmed();
}

// The line end for a line added after `line`: that line's own, else the
// file's first, else a Windows line end.
QByteArray TProfileFile::NewLineAfter(int line) const {
    if (!lines_[line].End.isEmpty()) return lines_[line].End;
    for (const TLine& other : lines_) {
        if (!other.End.isEmpty()) return other.End;
    }
    return Encode(QStringLiteral("\r\n"));
}

bool TProfileFile::SetValue(const QString& section, const QString& key, const QString& value) {
    const int header = SectionLine(section);
    if (header < 0) return false;
    const int line = KeyLine(header, key);
    if (line >= 0) {
        QByteArray& content = lines_[line].Content;
        // FindUnit cannot give -1 here, as KeyLine accepts only lines with '='. The offset is in
        // bytes: for "Key = old" it is 4 + 1 = 5, or 8 + 2 = 10 in UTF-16. What precedes the value
        // keeps its spelling and everything after '=' goes, so setting "new" gives "Key =new".
        const qsizetype valueStart = FindUnit(content, encoding_, u'=') + (IsUtf16(encoding_) ? 2 : 1);
        const QByteArray updated = content.left(valueStart) + Encode(value);
        if (updated != content) {
            content = updated;
            modified_ = true;
        }
        return true;
    }
    const int after = SectionEnd(header);
    const QByteArray newline = NewLineAfter(after);
    TLine added{Encode(key + '=' + value), newline};
    // After a last line without a line end the file keeps ending without one.
    if (lines_[after].End.isEmpty()) {
        // In "[A]\nx=1", adding y=2 gives x=1 the file's LF and leaves y=2 without one:
        // "[A]\nx=1\ny=2".
        lines_[after].End = newline;
        added.End.clear();
    }
    lines_.insert(after + 1, added);
    modified_ = true;
    return true;
}

bool TProfileFile::Save() const {
    QSaveFile file(path_);
    const QByteArray bytes = Bytes();
    // QSaveFile writes to a temporary file that replaces the target only in commit, so a failed
    // open or a short write leaves the old file as it was.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool WritePrivateProfileValues(const QString& path, const QString& section,
                               const QList<QPair<QString, QString>>& values) {
    auto profile = TProfileFile::Load(path);
    // A missing section is not created: the call fails before anything is changed.
    if (!profile || !profile->HasSection(section)) return false;
    for (const auto& [key, value] : values) profile->SetValue(section, key, value);
    // All values go out in one save; when no line changed, the file is not touched and the call
    // still succeeds.
    if (profile->Modified() && !profile->Save()) return false;
    return true;
}
