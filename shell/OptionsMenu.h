#pragma once
// The options screen's root frame and the options store: settings.ini held in
// memory as one entry per known key for the whole run.
#include <QFrame>
#include <QString>
#include <QStringList>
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

class Tfr_options : public QFrame {
    Q_OBJECT
public:
    explicit Tfr_options(QWidget* parent = nullptr);

    // Builds the options screen once; loads the store.
    void CreateOptions();

    // The store. Memory and file are changed separately: a change of an
    // option is SaveIniOption with the stored form, then setOption.
    static void LoadOptions();
    static void LoadMediaLists();
    static void setOption(const QString& option, const QString& value);
    static void SaveIniOption(const QString& section, const QString& option, const QString& value);
    static void SaveMediaFolders(const QString& option, const QStringList& items);

    // Sets column `Field` of the rows of `Table` whose column `Id` equals
    // `IdValue`. Table and column names come from the calling code; both
    // values are bound. A failing statement raises EDatabaseError.
    static void SaveSQLOption(const QString& Table, const QString& Field, const QString& Value, const QString& Id,
                              const QString& IdValue);

    // The key under which a category's folder list is stored.
    static QString FolderListKey(const QString& category);
    // Joins folders into the stored form: each followed by ";".
    static QString JoinFolderList(const QStringList& items);
    // Splits a stored folder list; a drive root "X:\" or "/" loses nothing
    // but a lone trailing separator.
    static QStringList SplitFolderList(const QString& value);

    // Key of the media page row at its current stop; set by the media page.
    static QString MediaRowKey;
};

// The file that holds the settings.
QString SettingsFile();
