/*
 * Keeps the settings in memory and on disk as two copies that are changed separately. LoadOptions
 * fills OptionList from settings.ini, one entry per key of OptionKeyTable, and then LoadMediaLists
 * splits three of those values into the folder lists. Reads through GetOption touch memory alone,
 * so a change reaches both copies only when SaveIniOption and setOption both run, as
 * SaveMediaFolders does. SaveSQLOption stands apart and writes a single database column through
 * the shared statement builder.
 */
#include "shell/OptionsMenu.h"

#include "library/Database.h"
#include "platform/AppFolder.h"
#include "platform/Secrets.h"
#include "shell/Errors.h"
#include "shell/Logging.h"
#include "shell/SplashScreen.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <SimpleIni.h>

std::vector<std::shared_ptr<TOption>> OptionList;
QStringList MediaFolderList;
QStringList SeriesFolderList;
QStringList MovieFolderList;
QString Tfr_options::MediaRowKey = "mediaFolders";

namespace {
// These values may be stored protected in the file, while OptionList holds them in plain form
// after loading.
bool IsProtectedKey(const QString& key) { return key == "ytaccess" || key == "ytrefresh" || key == "dbpass"; }

bool SplashVisible() { return frm_splash && !frm_splash->isHidden(); }
}  // namespace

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

// The default answers only for an unknown name: a known key whose value is empty returns the empty
// string, not `def`.
QString GetOption(const QString& option, const QString& def) {
    for (const auto& entry : OptionList) {
        if (entry->option == option) return entry->value;
    }
    return def;
}

// An empty or non-numeric value fails the conversion and gives `def`, so unlike GetOption the
// default also covers a known key left empty.
int GetOptionInt(const QString& option, int def) {
    bool ok = false;
    const int value = GetOption(option, QString::number(def)).trimmed().toInt(&ok);
    return ok ? value : def;
}

Tfr_options::Tfr_options(QWidget* parent) : QFrame(parent) {
    setObjectName("fr_options");
    setGeometry(0, 0, 1920, 1080);
    hide();
}

void Tfr_options::CreateOptions() { LoadOptions(); }

void Tfr_options::LoadOptions() {
    OptionList.clear();
    CSimpleIniA ini;
    ini.SetUnicode(true);
    const QString path = SettingsFile();
    // A missing file is no error: the ini object stays empty and the loop below gives each key its
    // default.
    if (QFile::exists(path) && ini.LoadFile(QFile::encodeName(path).constData()) != SI_OK) {
        logging("Error reading settings.ini, using the defaults");
    }
    for (const TOptionKey& key : OptionKeyTable()) {
        // A missing key, an empty one and one holding only spaces all end up the same here;
        // "controller" then becomes "xinput".
        QString value = QString::fromUtf8(ini.GetValue("settings", key.Name, "")).trimmed();
        if (value.isEmpty()) value = QString::fromLatin1(key.LoadDefault);
        const QString name = QString::fromLatin1(key.Name);
        if (IsProtectedKey(name) && !value.isEmpty()) {
            if (const auto plain = UnprotectData(value)) {
                value = *plain;
            } else if (name != "dbpass") {
                // A token from another user or machine: sign in again.
                value.clear();
            }
            // A "dbpass" that does not unprotect is a plain password of an
            // older file and is used as it stands.
        }
        // Every table key gets an entry even when the file lacks it, which setOption relies on
        // because it never adds one.
        OptionList.push_back(std::make_shared<TOption>(name, value));
    }
    LoadMediaLists();
}

// "D:\;E:\TV;" gives "D:" and "E:\TV". The final ";" leaves an empty rest and ends the loop, so it
// adds no empty folder, but "a;;b" does yield an empty entry in the middle.
QStringList Tfr_options::SplitFolderList(const QString& value) {
    QStringList folders;
    QString rest = value;
    while (!rest.isEmpty()) {
        const int end = rest.indexOf(';');
        QString entry = end < 0 ? rest : rest.left(end);
        rest = end < 0 ? QString() : rest.mid(end + 1);
        // "E:\" becomes "E:" (its first backslash is its last character).
        const int firstBackslash = entry.indexOf('\\');
        if (firstBackslash >= 0 && firstBackslash == entry.size() - 1) entry.chop(1);
        folders.append(entry);
    }
    return folders;
}

QString Tfr_options::JoinFolderList(const QStringList& items) {
    QString value;
    for (const QString& item : items) value += item + ';';
    return value;
}

// Works from the store, not the file, so OptionList must be filled first.
void Tfr_options::LoadMediaLists() {
    MediaFolderList.clear();
    SeriesFolderList.clear();
    MovieFolderList.clear();
    if (SplashVisible()) frm_splash->SetText("Loading folders");
    MediaFolderList = SplitFolderList(GetOption("mediaFolders"));
    SeriesFolderList = SplitFolderList(GetOption("seriespath"));
    MovieFolderList = SplitFolderList(GetOption("moviespath"));
}

// A name without an entry is ignored silently.
void Tfr_options::setOption(const QString& option, const QString& value) {
    for (const auto& entry : OptionList) {
        if (entry->option == option) {
            entry->value = value;
            return;
        }
    }
}

void Tfr_options::SaveIniOption(const QString& section, const QString& option, const QString& value) {
    // Only this key changes: other keys, other sections and comments stay.
    CSimpleIniA ini;
    ini.SetUnicode(true);
    ini.SetSpaces(false);
    const QString path = SettingsFile();
    if (QFile::exists(path) && ini.LoadFile(QFile::encodeName(path).constData()) != SI_OK) {
        // Going on with an empty ini would replace the whole file with this single key.
        throw EKorlumaxError("Cannot read " + path);
    }
    ini.SetValue(section.toUtf8().constData(), option.toUtf8().constData(), value.toUtf8().constData());
    std::string text;
    if (ini.Save(text) != SI_OK) throw EKorlumaxError("Cannot write " + path);
    // QSaveFile writes to a temporary file and replaces the real one at commit, so a failed write
    // leaves the old settings in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        throw EKorlumaxError("Cannot write " + path);
    }
}

// For "Media" the answer follows MediaRowKey and so can change during the run; an unknown category
// gives an empty key, which SaveMediaFolders takes as nothing to save.
QString Tfr_options::FolderListKey(const QString& category) {
    if (category == "Media") return MediaRowKey;
    if (category == "TV Show") return "seriespath";
    if (category == "Movie") return "moviespath";
    return QString();
}

void Tfr_options::SaveMediaFolders(const QString& option, const QStringList& items) {
    const QString key = FolderListKey(option);
    if (key.isEmpty()) return;
    const QString value = JoinFolderList(items);
    // The file comes first: if writing throws, memory keeps the old value too. The split folder
    // lists are not rebuilt here.
    SaveIniOption("settings", key, value);
    setOption(key, value);
}

void Tfr_options::SaveSQLOption(const QString& Table, const QString& Field, const QString& Value, const QString& Id,
                                const QString& IdValue) {
    // Names cannot be bound as parameters and are joined into the statement text, so each must be
    // a plain identifier; "my table" throws before the builder is touched.
    static const QRegularExpression plainName("^[A-Za-z_][A-Za-z0-9_]*$");
    for (const QString& name : {Table, Field, Id}) {
        if (!plainName.match(name).hasMatch()) throw EDatabaseError("Not a table or column name: " + name);
    }
    StatementBuilder().Reset();
    AddSql("UPDATE " + Table.toLower() + " SET " + Field + " = :value WHERE " + Id + " = :idValue");
    AddQueryParam(TQueryParam("value", Value));
    AddQueryParam(TQueryParam("idValue", IdValue));
    ExecutePending();
}
