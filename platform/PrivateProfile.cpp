#include "platform/PrivateProfile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
const QByteArray BomUtf8("\xEF\xBB\xBF", 3);
const QByteArray BomUtf16LE("\xFF\xFE", 2);
const QByteArray BomUtf16BE("\xFE\xFF", 2);

QString Decode(const QByteArray& bytes, TProfileEncoding& encoding) {
    if (bytes.startsWith(BomUtf16LE)) {
        encoding = TProfileEncoding::Utf16LE;
        QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith(BomUtf16BE)) {
        encoding = TProfileEncoding::Utf16BE;
        QStringDecoder decoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith(BomUtf8)) {
        encoding = TProfileEncoding::Utf8Bom;
        return QString::fromUtf8(bytes.mid(3));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) {
        encoding = TProfileEncoding::Utf8;
        return text;
    }
    // An 8-bit code page: read byte for byte so that every byte comes back.
    encoding = TProfileEncoding::Latin1;
    return QString::fromLatin1(bytes);
}

QByteArray Encode(const QString& text, TProfileEncoding encoding) {
    switch (encoding) {
        case TProfileEncoding::Utf16LE: {
            QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
            return BomUtf16LE + QByteArray(encoder(text));
        }
        case TProfileEncoding::Utf16BE: {
            QStringEncoder encoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
            return BomUtf16BE + QByteArray(encoder(text));
        }
        case TProfileEncoding::Utf8Bom:
            return BomUtf8 + text.toUtf8();
        case TProfileEncoding::Latin1:
            return text.toLatin1();
        case TProfileEncoding::Utf8:
            break;
    }
    return text.toUtf8();
}

// A line without its line end.
QString Content(const QString& line) {
    qsizetype end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
    return line.left(end);
}

QString LineEnd(const QString& line) { return line.mid(Content(line).size()); }

// The name of a section header line; nothing for other lines.
std::optional<QString> HeaderName(const QString& line) {
    const QString text = Content(line).trimmed();
    if (!text.startsWith('[')) return std::nullopt;
    const qsizetype close = text.indexOf(']');
    if (close < 0) return std::nullopt;
    return text.mid(1, close - 1).trimmed();
}

bool IsComment(const QString& text) { return text.startsWith(';') || text.startsWith('#'); }

// The key of an entry line; nothing for blank lines, comments and headers.
std::optional<QString> EntryKey(const QString& line) {
    const QString text = Content(line).trimmed();
    if (text.isEmpty() || IsComment(text) || text.startsWith('[')) return std::nullopt;
    const qsizetype equals = text.indexOf('=');
    if (equals < 0) return std::nullopt;
    return text.left(equals).trimmed();
}
}  // namespace

std::optional<TProfileFile> TProfileFile::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    TProfileFile profile;
    profile.path_ = path;
    const QString text = Decode(file.readAll(), profile.encoding_);
    if (text.contains(QStringLiteral("\r\n"))) profile.newline_ = QStringLiteral("\r\n");
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf('\n', start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        profile.lines_.append(text.mid(start, next - start));
        start = next;
    }
    return profile;
}

int TProfileFile::SectionLine(const QString& section) const {
    for (int i = 0; i < lines_.size(); ++i) {
        const auto name = HeaderName(lines_[i]);
        if (name && name->compare(section, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

int TProfileFile::SectionEnd(int headerLine) const {
    int last = headerLine;
    for (int i = headerLine + 1; i < lines_.size(); ++i) {
        if (HeaderName(lines_[i])) break;
        if (EntryKey(lines_[i])) last = i;
    }
    return last;
}

int TProfileFile::KeyLine(int headerLine, const QString& key) const {
    for (int i = headerLine + 1; i < lines_.size(); ++i) {
        if (HeaderName(lines_[i])) break;
        const auto name = EntryKey(lines_[i]);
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
    const QString text = Content(lines_[line]);
    return text.mid(text.indexOf('=') + 1).trimmed();
}

bool TProfileFile::SetValue(const QString& section, const QString& key, const QString& value) {
    const int header = SectionLine(section);
    if (header < 0) return false;
    const int line = KeyLine(header, key);
    if (line >= 0) {
        const QString text = Content(lines_[line]);
        const QString updated = text.left(text.indexOf('=') + 1) + value;
        if (updated != text) {
            lines_[line] = updated + LineEnd(lines_[line]);
            modified_ = true;
        }
        return true;
    }
    const int after = SectionEnd(header);
    if (LineEnd(lines_[after]).isEmpty()) lines_[after] += newline_;
    lines_.insert(after + 1, key + '=' + value + newline_);
    modified_ = true;
    return true;
}

bool TProfileFile::Save() const {
    QSaveFile file(path_);
    const QByteArray bytes = Encode(Text(), encoding_);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool WritePrivateProfileValues(const QString& path, const QString& section,
                               const QList<QPair<QString, QString>>& values) {
    auto profile = TProfileFile::Load(path);
    if (!profile || !profile->HasSection(section)) return false;
    for (const auto& [key, value] : values) profile->SetValue(section, key, value);
    if (profile->Modified() && !profile->Save()) return false;
    return true;
}
