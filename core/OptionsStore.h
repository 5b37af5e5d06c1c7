#pragma once
// The options store: settings.ini held in memory as one entry per known key
// for the whole run. Memory and file are changed separately: a change of an
// option is SaveIniOption with the stored form, then setOption.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TOption {
public:
    TOption(QString name, QString val) : option(std::move(name)), value(std::move(val)) {}
    QString option;
    QString value;
};

// The keys of settings.ini in load order, with the value a key takes when the
// file gives it empty.
struct TOptionKey {
    const char* Name;
    const char* LoadDefault;
};
const std::vector<TOptionKey>& OptionKeyTable();

extern std::vector<std::shared_ptr<TOption>> OptionList;
extern QStringList MediaFolderList;
extern QStringList SeriesFolderList;
extern QStringList MovieFolderList;

// The value of the named option (exact name), or `def` when no key has that name.
QString GetOption(const QString& option, const QString& def = QString());

// Reads an option as a whole number; `def` when it is not one.
int GetOptionInt(const QString& option, int def);

// settings.ini in the program folder.
QString SettingsFile();

// The keys stored protected: the YouTube tokens and the database password.
bool IsProtectedKey(const QString& key);

// Fills the store from settings.ini; a key the file lacks or gives empty
// takes its load default. `unprotect` turns the stored form of a protected
// key into its value.
using TUnprotectOption = std::function<QString(const QString& key, const QString& stored)>;
void LoadOptionStore(const TUnprotectOption& unprotect);

// The three folder lists from the store's "mediaFolders", "seriespath" and "moviespath".
void LoadFolderLists();

void setOption(const QString& option, const QString& value);
// Writes one key of settings.ini; other keys, sections and comments stay.
// Raises when the file cannot be read or written, or when a text holds a
// line break.
void SaveIniOption(const QString& section, const QString& option, const QString& value);
// SaveIniOption in section "settings"; a settings.ini that cannot be written
// is logged ("Error saving <option>: ...") instead of raised.
void TrySaveSetting(const QString& option, const QString& stored);
// SaveIniOption in section "settings", then setOption. A settings.ini that
// cannot be written is logged ("Error saving <option>: ...") and the value
// holds for this run.
void StoreOption(const QString& option, const QString& value);

// Joins folders into the stored form: each followed by ";".
QString JoinFolderList(const QStringList& items);
// Splits a stored folder list; a drive root "X:\" or "/" loses nothing
// but a lone trailing separator.
QStringList SplitFolderList(const QString& value);
