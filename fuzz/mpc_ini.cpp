// mpc-hc.ini, the player's own settings file: the input is the file. The
// program sets the web interface keys of [Settings] as switching resume on
// does. Every line it does not edit comes back byte for byte, in the file's
// own encoding; the keys read back (with the program's reader and with a
// plain one that ends lines at CR LF, LF or a lone CR) in [Settings]; a file
// without that section is not touched; a second write changes nothing.
#include "fuzz/fuzz_support.h"

#include "platform/PrivateProfile.h"

#include <QStringDecoder>
#include <optional>

namespace {
const QList<QPair<QString, QString>> WebServerValues{
    {"EnableWebServer", "1"}, {"WebServerLocalhostOnly", "1"}, {"WebServerPort", "13579"}};

// --- The file as code units and lines, independent of the program's reader.

struct TRawLine {
    QByteArray Content;  // without the line end
    QByteArray End;      // CR LF, LF, CR or nothing
};

struct TRawFile {
    QByteArray Bom;    // FF FE or FE FF for UTF-16; a UTF-8 mark is part of the first line
    int UnitSize = 1;  // 2 for UTF-16
    bool BigEndian = false;
    bool Utf8 = false;  // bytes read as UTF-8: a UTF-8 mark first, or valid UTF-8 throughout; else Latin-1
    QList<TRawLine> Lines;
};

ushort UnitAt(const QByteArray& bytes, qsizetype at, const TRawFile& file) {
    if (file.UnitSize == 1) return uchar(bytes[at]);
    const uchar first = uchar(bytes[at]), second = uchar(bytes[at + 1]);
    return file.BigEndian ? ushort(first << 8 | second) : ushort(second << 8 | first);
}

TRawFile SplitRaw(const QByteArray& bytes) {
    TRawFile file;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        file.Bom = bytes.left(2);
        file.UnitSize = 2;
        file.BigEndian = bytes.startsWith("\xFE\xFF");
    }
    if (file.UnitSize == 1) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        [[maybe_unused]] const QString text = utf8(bytes);
        file.Utf8 = bytes.startsWith("\xEF\xBB\xBF") || !utf8.hasError();
    }
    const int unit = file.UnitSize;
    qsizetype at = file.Bom.size();
    qsizetype start = at;
    auto finish = [&](qsizetype contentEnd, qsizetype next) {
        file.Lines.append({bytes.mid(start, contentEnd - start), bytes.mid(contentEnd, next - contentEnd)});
        start = next;
    };
    while (at + unit <= bytes.size()) {
        const ushort c = UnitAt(bytes, at, file);
        if (c == '\n') {
            finish(at, at + unit);
        } else if (c == '\r') {
            const bool crlf = at + 2 * unit <= bytes.size() && UnitAt(bytes, at + unit, file) == '\n';
            finish(at, at + (crlf ? 2 : 1) * unit);
            at = start;
            continue;
        }
        at += unit;
    }
    // The rest, an odd last byte of UTF-16 included.
    if (start < bytes.size()) finish(bytes.size(), bytes.size());
    return file;
}

QString TextOf(const QByteArray& content, const TRawFile& file) {
    if (file.UnitSize == 1) return file.Utf8 ? QString::fromUtf8(content) : QString::fromLatin1(content);
    QStringDecoder decoder(file.BigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           QStringConverter::Flag::Stateless);
    return decoder(content);
}

// A line's text without the byte-order marks at its start (a doubled mark
// first in the file, or one left by joined files) and without blanks.
QString Stripped(QString text) {
    while (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text.trimmed();
}

// The key of an entry line; nothing for other lines.
std::optional<QString> KeyOf(const QString& text) {
    const QString line = Stripped(text);
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('[')) return std::nullopt;
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) return std::nullopt;
    return line.left(equals).trimmed();
}

std::optional<QString> HeaderOf(const QString& text) {
    const QString line = Stripped(text);
    if (!line.startsWith('[')) return std::nullopt;
    const qsizetype close = line.indexOf(']');
    if (close < 0) return std::nullopt;
    return line.mid(1, close - 1).trimmed();
}

bool IsEditedKey(const TRawLine& line, const TRawFile& file) {
    const auto key = KeyOf(TextOf(line.Content, file));
    if (!key) return false;
    for (const auto& [name, value] : WebServerValues) {
        if (key->compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QList<TRawLine> Unedited(const TRawFile& file) {
    QList<TRawLine> lines;
    for (const TRawLine& line : file.Lines) {
        if (!IsEditedKey(line, file)) lines.append(line);
    }
    return lines;
}

QString Shown(const QByteArray& bytes) { return QString::fromLatin1(bytes.toPercentEncoding(" =[];#")); }

// The line of a section's header as a plain reader sees it; -1 when none.
qsizetype PlainSectionLine(const TRawFile& file, const QString& section) {
    for (qsizetype i = 0; i < file.Lines.size(); ++i) {
        const auto header = HeaderOf(TextOf(file.Lines[i].Content, file));
        if (header && header->compare(section, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// The value of a key in the first section of that name, as a plain reader sees it.
std::optional<QString> PlainValue(const TRawFile& file, const QString& section, const QString& key) {
    const qsizetype header = PlainSectionLine(file, section);
    if (header < 0) return std::nullopt;
    for (qsizetype i = header + 1; i < file.Lines.size(); ++i) {
        const QString text = TextOf(file.Lines[i].Content, file);
        if (HeaderOf(text)) break;
        const auto name = KeyOf(text);
        if (name && name->compare(key, Qt::CaseInsensitive) == 0) return text.mid(text.indexOf('=') + 1).trimmed();
    }
    return std::nullopt;
}

// An odd last byte of a UTF-16 file is no part of any line: it stays the
// file's last byte, after any key added at the end (in a line of its own it
// would shift every unit after it).
bool SplitOddByte(QByteArray& bytes, char& odd) {
    if (SplitRaw(bytes).UnitSize != 2 || bytes.size() % 2 == 0) return false;
    odd = bytes.back();
    bytes.chop(1);
    return true;
}

QByteArray WithoutOddByte(QByteArray bytes) {
    char odd = 0;
    SplitOddByte(bytes, odd);
    return bytes;
}

void CheckUneditedLines(QByteArray before, QByteArray after) {
    char oddBefore = 0;
    char oddAfter = 0;
    const bool hadOddByte = SplitOddByte(before, oddBefore);
    const bool hasOddByte = SplitOddByte(after, oddAfter);
    FUZZ_CHECK(hadOddByte == hasOddByte && oddBefore == oddAfter, "the odd last byte changed: " + Shown(after));
    const TRawFile original = SplitRaw(before);
    const TRawFile written = SplitRaw(after);
    FUZZ_CHECK(written.Bom == original.Bom && written.UnitSize == original.UnitSize,
               "the encoding changed: " + Shown(after.left(4)));
    const QList<TRawLine> kept = Unedited(original);
    const QList<TRawLine> found = Unedited(written);
    FUZZ_CHECK(found.size() == kept.size(),
               QString("%1 unedited lines became %2: %3").arg(kept.size()).arg(found.size()).arg(Shown(after)));
    for (qsizetype i = 0; i < kept.size(); ++i) {
        FUZZ_CHECK(found[i].Content == kept[i].Content,
                   "line " + QString::number(i) + " '" + Shown(kept[i].Content) + "' became '" +
                       Shown(found[i].Content) + "'");
        // The last line may gain a line end when a key follows it.
        const bool lastWithoutEnd = i == kept.size() - 1 && kept[i].End.isEmpty();
        FUZZ_CHECK(found[i].End == kept[i].End || lastWithoutEnd,
                   "the end of line " + QString::number(i) + " '" + Shown(kept[i].Content) + "' changed");
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray before(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = HomeFile("mpc-hc.ini");
    WriteHomeFile("mpc-hc.ini", before);
    const auto loaded = TProfileFile::Load(path);
    const bool hasSection = loaded && loaded->HasSection("Settings");

    const bool written = WritePrivateProfileValues(path, "Settings", WebServerValues);
    const QByteArray after = ReadHomeFile("mpc-hc.ini");
    if (!hasSection) {
        FUZZ_CHECK(!written && after == before, "a file without [Settings] was changed");
        return 0;
    }
    FUZZ_CHECK(written, "the values were not written");
    CheckUneditedLines(before, after);

    const auto reread = TProfileFile::Load(path);
    FUZZ_CHECK(reread.has_value(), "the written file does not load");
    const bool plainSection = PlainSectionLine(SplitRaw(before), "Settings") >= 0;
    for (const auto& [key, value] : WebServerValues) {
        FUZZ_CHECK(reread->Value("Settings", key) == value, key + " does not read back: " + Shown(after));
        if (plainSection) {
            FUZZ_CHECK(PlainValue(SplitRaw(WithoutOddByte(after)), "Settings", key) == value,
                       key + " is not in [Settings] for a plain reader: " + Shown(after));
        }
    }

    FUZZ_CHECK(WritePrivateProfileValues(path, "Settings", WebServerValues) && ReadHomeFile("mpc-hc.ini") == after,
               "a second write changed the file again");
    return 0;
}
