#pragma once
// The general settings page of the options screen: resume with MPC-HC (which
// also switches the player's web interface in its own mpc-hc.ini), the Steam,
// auto-refresh and YouTube switches, the database type with its file (SQLite)
// or host, user and password (MySQL), the Twitch user, the theme and the
// layout. Saving a database setting reconnects at once and rebuilds the
// library lists. Texts are typed on the on-screen keyboard (which stores the
// Twitch user and asks this page to save the database rows when it closes),
// the database file is chosen in the options browser. The password is kept
// with its value label and shown as one "." per character, never in clear.
#include "screens/Controls.h"
#include "options/OptionsMenu.h"

#include <QLabel>
#include <QList>
#include <QString>
#include <functional>

class QScrollArea;
class Tfr_filesort;
class Tfr_options;

// MPC-HC's settings file beside the player. Under Wine the player keeps its
// Windows name ("mpc-hc.exe", "mpc-hc64.exe"); a native build is "mpc-hc".
// The bundled korlumax-player speaks MPC-HC's interface and counts as it.
bool IsMPCProgram(const QString& programPath);
// The player's "mpc-hc.ini" (its name compared without case, as Windows
// does); empty when the path names no folder.
QString MPCSettingsFile(const QString& programPath);

enum class TMPCSettingsResult {
    NoProgram,    // no media program chosen
    NotMPC,       // another player
    NoSettings,   // no mpc-hc.ini, or no section "Settings" in it: left alone
    Written,      // the web-server entries are as asked
    WriteFailed,  // the file could not be written
};
// Switches MPC-HC's web interface on (with the port the status poll reads)
// or off in the player's mpc-hc.ini. Only the entries of section "Settings"
// change; the file keeps its encoding; MPC-HC's missing file is never created
// (the bundled player's is).
TMPCSettingsResult WriteMPCSettings(const QString& programPath, bool enable);

// What the page asks of the Modern layout; its unit fills these. While they
// are empty a layout switch builds no Modern page.
struct TOtherPageLinks {
    std::function<bool()> HomeHasFilledList;  // Tfr_homeModern.HasFilledList
    // Tfr_homeModern.HomeCreate, Tfr_moviesModern.CreateFrame, Tfr_seriesModern.CreateFrame
    std::function<void()> CreateModernPages;
};

class Tfr_optionsOther : public TOptionPage {
    Q_OBJECT
public:
    explicit Tfr_optionsOther(QWidget* parent);

    void CreateFrame() override;
    void Activate() override;
    void MediaKeyDown(TKey Key) override;
    void SetOptionColor() override;
    QString GetActiveObjectName() override;
    void BrowserSelectFile() override;

    // MPC-HC's web interface on or off in its mpc-hc.ini; shows
    // lbl_mpconly when the media program is another player.
    void SetMPCSettings(bool enable);
    // Stores the database setting of the focused stop (for this run also when
    // settings.ini cannot be written), reconnects and rebuilds everything that
    // came from the database: row caches, collections, lists and home rows.
    void SaveDatabaseSettings();
    // The value label of the focused stop whose name contains `lbltype`
    // ("setting" or "option"); null when it has none.
    TJvLabel* GetSettingLabel(const QString& lbltype) const;
    void SelectNewItem(int newsel);

    // The component name of the focused stop.
    QString CurrentStopName() const;

    TOtherPageLinks Links;

    QScrollArea* sb_otheroptions;
    QWidget* sb_content;  // the scroll box's area: the controls below lie on it
    QLabel* lbl_dbtypeleft;
    QLabel* lbl_dbtyperight;
    QLabel* lbl_dbconnected;
    TJvLabel* lbl_usesteam;
    TJvLabel* setting_usesteam;
    TJvLabel* lbl_autorefresh;
    TJvLabel* setting_autorefresh;
    TJvLabel* lbl_useyoutube;
    TJvLabel* setting_useyoutube;
    TJvLabel* lbl_option_dbtype;
    TJvLabel* option_dbtype;
    TJvLabel* setting_useresume;
    TJvLabel* lbl_useresume;
    TJvLabel* lbl_mpconly;
    TGroupBox* gb_dblocation;
    TJvLabel* lbl_dblocation;
    TJvLabel* setting_dblocation;
    TGroupBox* gb_dbsettings;
    TJvLabel* lbl_dbhost;
    TJvLabel* setting_dbhost;
    TJvLabel* lbl_dbuser;
    TJvLabel* setting_dbuser;
    TJvLabel* lbl_dbpass;
    TJvLabel* setting_dbpass;
    TGroupBox* gb_lowersettings;
    TJvLabel* lbl_twitchuser;
    TJvLabel* setting_twitchuser;
    TJvLabel* lbl_theme;
    QLabel* lbl_themeleft;
    QLabel* lbl_themeright;
    TJvLabel* option_theme;
    TJvLabel* lbl_layout;
    TJvLabel* option_layout;
    QLabel* lbl_layoutleft;
    QLabel* lbl_layoutright;

    QList<TJvLabel*> Stops;

    enum class TValueEdit { None, Theme, DbType, Layout };
    TValueEdit ValueEditing() const { return editing_; }

private:
    // What a database save stores: the option of the focused row, its value
    // and the label that shows it.
    struct TDatabaseSetting {
        QString Option;  // empty: the focused stop stores nothing
        QString Value;
        TJvLabel* Row = nullptr;
    };

    Tfr_options* Options() const;
    TJvLabel* FocusedStop() const;
    TDatabaseSetting FocusedDatabaseSetting() const;
    void StoreDatabaseSetting(const TDatabaseSetting& setting);
    void ShowDatabaseType(int kind);
    void ShowDatabaseGroup(int kind);
    void ShowConnectionState();
    void ShowMPCOnly();
    void ShowPassword(const QString& password);
    void ShowRowValue(TJvLabel* label, const QString& value);
    void StartValueEdit(TValueEdit kind);
    void ChangeValue(int step);
    void EndValueEdit();
    void MoveStop(int step);
    void ScrollToStop(TJvLabel* stop);
    void RunStop(TJvLabel* stop);
    void OpenBrowser();
    // Lets the on-screen keyboard edit the values of this page.
    void LinkKeyboard();
    Tfr_filesort* Keyboard() const;

    bool built_ = false;
    bool savingDatabase_ = false;
    TValueEdit editing_ = TValueEdit::None;
    int themeIndex_ = 0;
    int layoutIndex_ = 0;
    int typeIndex_ = 0;  // the database type named on the page
};
