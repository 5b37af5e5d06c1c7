/*
 * Keeps the program's settings in memory and writes single changes back to settings.ini.
 * LoadOptionStore must run first: it makes the entries that GetOption searches and setOption
 * changes. LoadFolderLists then cuts three of them into lists, which later setOption calls do not
 * refresh. Writing goes through SaveIniOption, which raises on failure, while TrySaveSetting and
 * StoreOption turn that into a log line.
 */
#include "core/OptionsStore.h"

#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Logging.h"
#include "platform/AppFolder.h"

#include <SimpleIni.h>

std::vector<std::shared_ptr<TOption>> OptionList;
QStringList MediaFolderList;
QStringList SeriesFolderList;
QStringList MovieFolderList;

bool IsProtectedKey(const QString& key) { return key == "ytaccess" || key == "ytrefresh" || key == "dbpass"; }

const std::vector<TOptionKey>& OptionKeyTable() {
    static const std::vector<TOptionKey> keys{
        {"mediaprogram", ""}, {"blurayprogram", ""}, {"Exceptionprogram", ""}, {"playediniloc", ""},
        {"mediaFolders", ""}, {"controller", "xinput"}, {"dblocation", ""}, {"seriespath", ""},
        {"moviespath", ""}, {"useresume", ""}, {"usesteam", ""}, {"twitchuser", ""},
        {"codeedit", ""}, {"theme", "default"}, {"tvdefsearch", "0"}, {"moviedefsearch", "0"},
        {"dbdriver", "0"}, {"dblogin", ""}, {"dbpass", ""}, {"dbhost", ""},
        {"moviedbswitch", ""}, {"dbname", "korlumax"}, {"layout", "classic"}, {"usebackdrops", ""},
        {"useactorimgs", ""}, {"useyoutube", ""}, {"ytaccess", ""}, {"ytrefresh", ""},
        {"ytexpires", ""}, {"autorefresh", ""},
    };
    return keys;
}

QString SettingsFile() { return PathJoin(AppFolder(), "settings.ini"); }

QString GetOption(const QString& option, const QString& def) {
    for (const auto& entry : OptionList) {
        if (entry->option == option) return entry->value;
    }
    return def;
}

int GetOptionInt(const QString& option, int def) {
    bool ok = false;
    // An unknown option passes through as the text of `def`. Blanks around a number are accepted,
    // so " 42 " gives 42, but an empty value or "42px" fails the conversion and gives `def`.
    const int value = GetOption(option, QString::number(def)).trimmed().toInt(&ok);
    return ok ? value : def;
}

// After a failed read the loop still runs, so each key of the table has an entry afterwards, and
// setOption can find it.
void LoadOptionStore(const TUnprotectOption& unprotect) {
    OptionList.clear();
    CSimpleIniA ini;
    if (!LoadIniFile(ini, SettingsFile())) logging("Error reading settings.ini, using the defaults");
    for (const TOptionKey& key : OptionKeyTable()) {
        QString value = QString::fromUtf8(ini.GetValue("settings", key.Name, "")).trimmed();
        if (value.isEmpty()) value = QString::fromLatin1(key.LoadDefault);
        const QString name = QString::fromLatin1(key.Name);
        // Runs after the default is filled in and skips empty values, so `unprotect` is never
        // asked to decode nothing. With an empty `unprotect` the stored form itself stays in
        // memory.
        if (IsProtectedKey(name) && !value.isEmpty() && unprotect) value = unprotect(name, value);
        OptionList.push_back(std::make_shared<TOption>(name, value));
    }
}

void LoadFolderLists() {
    MediaFolderList = SplitFolderList(GetOption("mediaFolders"));
    SeriesFolderList = SplitFolderList(GetOption("seriespath"));
    MovieFolderList = SplitFolderList(GetOption("moviespath"));
}

// Cuts at each ";" until nothing is left. "E:\;D:\Films;" gives "E:" and "D:\Films": the final ";"
// adds no entry, whereas "a;;b" keeps an empty one in the middle.
QStringList SplitFolderList(const QString& value) {
    QStringList folders;
    QString rest = value;
    while (!rest.isEmpty()) {
        const int end = rest.indexOf(';');
        QString entry = end < 0 ? rest : rest.left(end);
        rest = end < 0 ? QString() : rest.mid(end + 1);
        // "E:\" becomes "E:" (its first backslash is its last character).
        const int firstBackslash = entry.indexOf('\\');
        // Only an entry whose first backslash is also its last character is shortened; "D:\Films\"
        // has its first one at index 2 and stays whole.
        if (firstBackslash >= 0 && firstBackslash == entry.size() - 1) entry.chop(1);
        folders.append(entry);
    }
    return folders;
}

QString JoinFolderList(const QStringList& items) {
    QString value;
    for (const QString& item : items) value += item + ';';
    return value;
}

// A name without an entry is ignored; no new entry is added.
void setOption(const QString& option, const QString& value) {
    for (const auto& entry : OptionList) {
        if (entry->option == option) {
            entry->value = value;
            return;
        }
    }
}

void SaveIniOption(const QString& section, const QString& option, const QString& value) {
    // A line break would end the line early and make the rest a key of its own.
    for (const QString& text : {section, option, value}) {
        if (!IsSingleLineIniText(text)) throw EKorlumaxError("Cannot store " + option + ": a line break cannot be stored");
    }
    // Only this key changes: other keys, other sections and comments stay.
    CSimpleIniA ini;
    const QString path = SettingsFile();
    // Raising here, before SetValue, keeps a failed read from being followed by a save that would
    // replace the file with little more than this key.
    if (!LoadIniFile(ini, path)) throw EKorlumaxError("Cannot read " + path);
    ini.SetValue(section.toUtf8().constData(), option.toUtf8().constData(), value.toUtf8().constData());
    SaveIniFile(ini, path);
}

void TrySaveSetting(const QString& option, const QString& stored) {
    try {
        SaveIniOption("settings", option, stored);
    } catch (const std::exception& e) {
        logging("Error saving " + option + ": " + ExceptionMessage(e));
    }
}

void StoreOption(const QString& option, const QString& value) {
    TrySaveSetting(option, value);
    // Memory changes even when the save failed. The same text goes to both places, so this suits
    // options whose stored form equals their value.
    setOption(option, value);
}
