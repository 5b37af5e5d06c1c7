// notfound.ini: the input holds an episode file name, another name and the
// file, separated by PartSeparator. A name marked reads as marked and a name
// reset as not marked; neither changes the mark of the other name.
#include "fuzz/fuzz_support.h"

#include "core/IniFile.h"
#include "library/SeriesUpdate.h"

namespace {
bool FileReads() {
    CSimpleIniA ini;
    return LoadIniFile(ini, HomeFile("notfound.ini"));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts = SplitInput(data, size, 3);
    const QString name = QString::fromUtf8(parts[0]);
    const QString other = QString::fromUtf8(parts[1]);
    // No file name holds a NUL.
    if (name.contains(QChar(0)) || other.contains(QChar(0))) return 0;
    WriteHomeFile("notfound.ini", parts[2]);
    if (!FileReads()) {
        // A file that cannot be read is left alone.
        MarkNotFound(name);
        FUZZ_CHECK(ReadHomeFile("notfound.ini") == parts[2], "an unreadable file was changed");
        return 0;
    }
    // Names compare without regard to case, as on the system the file comes from.
    const bool watchOther = !other.isEmpty() && name.compare(other, Qt::CaseInsensitive) != 0;
    const bool otherBefore = IsNotFound(other);

    MarkNotFound(name);
    if (!name.isEmpty()) FUZZ_CHECK(IsNotFound(name), "'" + name + "' is not marked after marking it");
    if (watchOther) FUZZ_CHECK(IsNotFound(other) == otherBefore, "marking '" + name + "' changed '" + other + "'");

    ResetNotFound({name});
    FUZZ_CHECK(!IsNotFound(name), "'" + name + "' is still marked after resetting it");
    if (watchOther) FUZZ_CHECK(IsNotFound(other) == otherBefore, "resetting '" + name + "' changed '" + other + "'");
    return 0;
}
