// The name helpers: season numbers of folder names, video file names,
// resolution labels of widths, language names of locale names, whole numbers
// and file times. Each answers or raises the conversion error it documents.
#include "fuzz/fuzz_support.h"

#include "core/Errors.h"
#include "library/AppTypes.h"

#include <QSet>
#include <cstring>

namespace {
bool ExpectedVideoFile(const QString& name) {
    static const QSet<QString> endings{"mkv", "avi", "mp4", "mov", ".ts", "wmv", "m4v", "2ts"};
    QString tail = name.right(3);
    for (QChar& c : tail) {
        if (c.unicode() < 128) c = c.toLower();
    }
    return endings.contains(tail);
}

void CheckSeasonNumber(const QString& name) {
    try {
        const QString number = GetSeasonNumber(name);
        FUZZ_CHECK(number.size() <= name.size(), name);
    } catch (const EConvertError&) {
    }
}

void CheckResolutionLabel(const QString& width) {
    try {
        const QString label = GetResolutionLabel(width);
        static const QSet<QString> labels{"", "2160p", "1080p", "720p", "480p"};
        FUZZ_CHECK(labels.contains(label), width + " gave " + label);
    } catch (const EConvertError&) {
    }
}

void CheckWholeNumber(const QString& text) {
    int value = 0;
    try {
        value = StrToInt(text);
    } catch (const EConvertError&) {
        return;
    }
    // A number read once reads the same when written back.
    FUZZ_CHECK(StrToInt(QString::number(value)) == value, text);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    FUZZ_CHECK(IsVideoFile(name) == ExpectedVideoFile(name), name);
    CheckSeasonNumber(name);
    CheckResolutionLabel(name);
    CheckWholeNumber(name);
    FUZZ_CHECK(!GetLanguageName(name).isEmpty(), name);
    // Any 64-bit file time, as the folder scan reads it from a file system.
    if (size >= sizeof(TFileTime)) {
        TFileTime fileTime = 0;
        std::memcpy(&fileTime, data, sizeof(fileTime));
        (void)FileTimeToLocalDateTime(fileTime);
    }
    return 0;
}
