// settings.ini: the input holds a key name, a value and the file, separated
// by PartSeparator. The program loads the file, writes the value under the
// key as an option change does, and loads it again: no other option may
// change, and the key reads back its value. A write that is refused leaves
// the file as it was.
#include "fuzz/fuzz_support.h"

#include "options/OptionsMenu.h"

#include <QMap>

namespace {
// One of the program's keys: the one named, else one picked by the input.
QString KeyOf(const QByteArray& part) {
    const auto& table = OptionKeyTable();
    for (const TOptionKey& key : table) {
        if (part == key.Name) return QString::fromLatin1(key.Name);
    }
    return QString::fromLatin1(table[size_t(qHash(part)) % table.size()].Name);
}

QMap<QString, QString> LoadedOptions() {
    Tfr_options::LoadOptions();
    QMap<QString, QString> values;
    for (const TOptionKey& key : OptionKeyTable()) values.insert(key.Name, GetOption(key.Name));
    return values;
}

// A value the file can hold as it stands: no blanks at its ends (a written
// value is one line: the write refuses line breaks).
bool IsPlainValue(const QString& value) { return !value.isEmpty() && value == value.trimmed(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts = SplitInput(data, size, 3);
    const QString key = KeyOf(parts[0]);
    const QString value = QString::fromUtf8(parts[1]);
    const QByteArray file = parts[2];
    WriteHomeFile("settings.ini", file);

    const QMap<QString, QString> before = LoadedOptions();
    try {
        Tfr_options::SaveIniOption("settings", key, value);
    } catch (const std::exception&) {
        FUZZ_CHECK(ReadHomeFile("settings.ini") == file, "a refused write changed the file");
        return 0;
    }
    const QMap<QString, QString> after = LoadedOptions();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() == key) continue;
        FUZZ_CHECK(after.value(it.key()) == it.value(),
                   "writing " + key + " changed " + it.key() + " from '" + it.value() + "' to '" +
                       after.value(it.key()) + "'");
    }
    if (IsPlainValue(value) && !IsProtectedKey(key)) {
        FUZZ_CHECK(after.value(key) == value, key + " reads '" + after.value(key) + "' after writing '" + value + "'");
    }
    return 0;
}
