/*
 * Builds the general settings page, fills it from the stored options and turns key presses into
 * option changes. CreateFrame gathers the focusable captions into Stops once; MediaKeyDown then
 * moves among them or lets RunStop flip a switch, start a value edit, or open the on-screen
 * keyboard or the file browser. Theme and layout take effect while they are being changed, but a
 * database value counts only once SaveDatabaseSettings has stored it and reconnected. The focused
 * stop is the state shared by these steps: GetSettingLabel finds its value label and
 * FocusedDatabaseSetting decides what is saved. The first half finds and edits the player's
 * mpc-hc.ini for the resume switch.
 */
#include "options/OptionsOther.h"

#include "screens/AppTheme.h"
#include "core/BundledPlayer.h"
#include "screens/FileSorting.h"
#include "screens/ScreenHost.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/OptionsStore.h"
#include "library/Database.h"
#include "options/PageControls.h"
#include "platform/AppFolder.h"
#include "platform/PrivateProfile.h"
#include "platform/Processes.h"
#include "platform/Secrets.h"
#include "screens/YoutubeHandler.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>

namespace {
const QString NotSet = QStringLiteral("<not set>");
// The positions are the values of themeIndex_ and layoutIndex_: 1 means Dark and Modern.
// ChangeValue wraps with a fixed 2, so a third name needs a change there as well.
const QStringList ThemeNames{"Default", "Dark"};
const QStringList LayoutNames{"Classic", "Modern"};

// Protected in the file, plain in memory. Without a user key to protect it
// the file keeps its old value rather than an empty one, so the password is
// not lost at the next start; it holds for this run also when settings.ini
// cannot be written.
void SaveDatabasePassword(const QString& password) {
    // An empty password skips the protection, so an empty result beside a non-empty password can
    // only mean that protecting it failed.
    const QString stored = password.isEmpty() ? QString() : ProtectData(password);
    if (!password.isEmpty() && stored.isEmpty()) {
        logging("Error saving the database password: it cannot be protected");
    } else {
        // An empty password is written too: this is how the user clears it.
        TrySaveSetting("dbpass", stored);
    }
    // Runs on both branches, so the reconnection that follows uses the new password even when the
    // file kept the old one.
    Tfr_options::setOption("dbpass", password);
}

// Where the path's folder ends: the last "/" or "\" (a path taken over from
// Windows keeps its backslashes).
qsizetype LastSeparator(const QString& path) { return qMax(path.lastIndexOf('/'), path.lastIndexOf('\\')); }
}  // namespace

// ---------------------------------------------------------------- mpc-hc.ini

namespace {
// With no separator the index is -1 and mid(0) gives the whole text, so a bare "mpc-hc.exe" works
// as well. In "C:\Player\mpc-hc.exe" the last separator is at 9 and the name starts at 10.
QString ProgramFileName(const QString& programPath) { return programPath.mid(LastSeparator(programPath) + 1); }

bool IsBundledPlayer(const QString& programPath) {
    return SameExecutableName(ProgramFileName(programPath), BundledPlayerName);
}

// Our own player's settings file is ours: when it is missing it is made with
// an empty section, so the resume switch works from the first start. One
// that cannot be made is told: without it resume does nothing.
void CreateBundledPlayerSettings(const QString& programPath, const QString& file) {
    // A settings file that is already there is left as it is.
    if (!IsBundledPlayer(programPath) || QFileInfo::exists(file)) return;
    QFile ini(file);
    // NewOnly makes the open fail when the file has appeared since the check above, so existing
    // settings are not truncated.
    if (ini.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // The section header alone is enough to pass the HasSection check in WriteMPCSettings.
        ini.write("[Settings]\n");
    } else {
        logging("Error creating " + file + ": " + ini.errorString());
    }
}
}  // namespace

bool IsMPCProgram(const QString& programPath) {
    const QString name = ProgramFileName(programPath);
    return SameExecutableName(name, "mpc-hc.exe") || SameExecutableName(name, "mpc-hc64.exe") ||
           IsBundledPlayer(programPath);
}

// Gives a path even when no such file exists; callers have to check for the file themselves.
// CreateBundledPlayerSettings relies on this to know where to make it.
QString MPCSettingsFile(const QString& programPath) {
    const qsizetype separator = LastSeparator(programPath);
    if (separator < 0) return {};
    // For a player directly under the root, left(0) would give an empty folder, so "/" is named
    // outright.
    const QString folder = separator == 0 ? QStringLiteral("/") : programPath.left(separator);
    const QString exact = PathJoin(folder, "mpc-hc.ini");
    if (QFileInfo::exists(exact)) return exact;
    // Reached when the exact spelling is absent. QDir's name filters ignore case unless told
    // otherwise, so "MPC-HC.INI" is found on a case-sensitive file system; sorting by name makes
    // the choice steady when several spellings exist.
    const QStringList matches = QDir(folder).entryList({"mpc-hc.ini"}, QDir::Files | QDir::Hidden, QDir::Name);
    return matches.isEmpty() ? exact : PathJoin(folder, matches.first());
}

// The checks go from the program to its file to the section, and each has its own result, so
// nothing is written until all of them have passed.
TMPCSettingsResult WriteMPCSettings(const QString& programPath, bool enable) {
    if (programPath.isEmpty()) return TMPCSettingsResult::NoProgram;
    if (!IsMPCProgram(programPath)) return TMPCSettingsResult::NotMPC;
    const QString file = MPCSettingsFile(programPath);
    if (file.isEmpty()) return TMPCSettingsResult::NoSettings;
    // Has to come before the load: a bundled player without a file would otherwise end as
    // NoSettings.
    CreateBundledPlayerSettings(programPath, file);
    const auto profile = TProfileFile::Load(file);
    if (!profile || !profile->HasSection("Settings")) return TMPCSettingsResult::NoSettings;
    // Both entries follow the switch: on writes "1" and "1", so the web server answers the local
    // machine only; off writes "0" and "0".
    QList<QPair<QString, QString>> values{{"EnableWebServer", enable ? "1" : "0"},
                                          {"WebServerLocalhostOnly", enable ? "1" : "0"}};
    // The port is written only when switching on; switching off leaves the port in the file as it
    // was.
    if (enable) values.append(qMakePair(QString("WebServerPort"), QString("13579")));
    return WritePrivateProfileValues(file, "Settings", values) ? TMPCSettingsResult::Written
                                                               : TMPCSettingsResult::WriteFailed;
}

// ---------------------------------------------------------------- the page

Tfr_optionsOther::Tfr_optionsOther(QWidget* parent) : TOptionPage(parent) {
    setObjectName("fr_optionsOther");
    setGeometry(302, 0, 1618, 1080);
    hide();

    sb_otheroptions = new QScrollArea(this);
    sb_otheroptions->setObjectName("sb_otheroptions");
    sb_otheroptions->setFrameShape(QFrame::NoFrame);
    sb_otheroptions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sb_otheroptions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sb_otheroptions->setGeometry(0, 0, 1618, 1080);
    sb_content = new QWidget;
    sb_content->setObjectName("sb_content");
    // The content is 160 pixels taller than the 1080 of the scroll area. With both scroll bars
    // switched off, the code moves the view itself, in ScrollToStop.
    sb_content->resize(1618, 1240);
    sb_otheroptions->setWidget(sb_content);
    QWidget* box = sb_content;

    // A focusable caption. Its hint is more than a label: RunStop opens the keyboard for a hint
    // containing "key" and the file browser for one containing "location".
    const auto stop = [](QWidget* parent, const char* name, const char* caption, int left, int top, const char* hint) {
        return MakeOptionLabel(parent, name, caption, {left, top, 0, 67}, hint, 48, true);
    };
    // The value shown under a stop. Its hint is the object name of that stop, which is how
    // GetSettingLabel pairs the two; a value made without a hint is not found there.
    const auto value = [](QWidget* parent, const char* name, const QString& caption, int left, int top,
                          const char* hint = "") { return MakeOptionLabel(parent, name, caption, {left, top, 0, 51}, hint, 36, false); };

    lbl_dbtypeleft = MakeSignLabel(box, "lbl_dbtypeleft", "<", 3, 504, "dbtype");
    lbl_dbtyperight = MakeSignLabel(box, "lbl_dbtyperight", ">", 181, 504, "dbtype");
    lbl_dbconnected = MakeSignLabel(box, "lbl_dbconnected", QString(), 225, 504, "dblocation");
    lbl_usesteam = stop(box, "lbl_usesteam", "Use Steam", 3, 114, "steamnav");
    setting_usesteam = value(box, "setting_usesteam", "No", 38, 168);
    lbl_autorefresh = stop(box, "lbl_autorefresh", "Auto refreshrate", 3, 225, "autorefreshnav");
    setting_autorefresh = value(box, "setting_autorefresh", "No", 38, 280);
    lbl_useyoutube = stop(box, "lbl_useyoutube", "Use Youtube", 3, 337, "youtubenav");
    setting_useyoutube = value(box, "setting_useyoutube", "No", 38, 392);
    lbl_option_dbtype = stop(box, "lbl_option_dbtype", "Database type", 3, 449, "dbtypenav");
    option_dbtype = value(box, "option_dbtype", "SQLite", 38, 503);
    setting_useresume = value(box, "setting_useresume", "No", 40, 57);
    lbl_useresume = stop(box, "lbl_useresume", "Use resume function", 3, 3, "resumenav");
    lbl_mpconly = MakeOptionLabel(box, "lbl_mpconly", "Only available with MPC-HC!", {512, 19, 450, 45}, "", 32, true);
    lbl_mpconly->hide();

    // This box and gb_dbsettings start at the same top, 561, and both start hidden.
    // ShowDatabaseGroup shows one of them and moves gb_lowersettings beneath it.
    gb_dblocation = MakeOptionGroupBox(box, "gb_dblocation", {0, 561, 1000, 104}, "nav");
    gb_dblocation->hide();
    lbl_dblocation = stop(gb_dblocation, "lbl_dblocation", "Database location", 3, 1, "dblocationnav");
    setting_dblocation = value(gb_dblocation, "setting_dblocation", "<default>", 38, 52, "lbl_dblocation");

    gb_dbsettings = MakeOptionGroupBox(box, "gb_dbsettings", {0, 561, 997, 339}, "nav");
    gb_dbsettings->hide();
    lbl_dbhost = stop(gb_dbsettings, "lbl_dbhost", "Database host", 3, 1, "dbhostkeynav");
    setting_dbhost = value(gb_dbsettings, "setting_dbhost", NotSet, 38, 56, "lbl_dbhost");
    lbl_dbuser = stop(gb_dbsettings, "lbl_dbuser", "Database username", 3, 113, "dbuserkeynav");
    setting_dbuser = value(gb_dbsettings, "setting_dbuser", NotSet, 38, 170, "lbl_dbuser");
    lbl_dbpass = stop(gb_dbsettings, "lbl_dbpass", "Database password", 3, 227, "dbpasskeynav");
    setting_dbpass = value(gb_dbsettings, "setting_dbpass", NotSet, 38, 284, "lbl_dbpass");

    gb_lowersettings = MakeOptionGroupBox(box, "gb_lowersettings", {0, 666, 997, 329}, "nav");
    lbl_twitchuser = stop(gb_lowersettings, "lbl_twitchuser", "Twitch username", 3, 0, "twitchkeynav");
    setting_twitchuser = value(gb_lowersettings, "setting_twitchuser", NotSet, 38, 56, "lbl_twitchuser");
    lbl_theme = stop(gb_lowersettings, "lbl_theme", "Theme", 3, 105, "themenav");
    lbl_themeleft = MakeSignLabel(gb_lowersettings, "lbl_themeleft", "<", 3, 161, "theme");
    lbl_themeright = MakeSignLabel(gb_lowersettings, "lbl_themeright", ">", 142, 161, "theme");
    option_theme = value(gb_lowersettings, "option_theme", "Default", 40, 161, "lbl_theme");
    lbl_layout = stop(gb_lowersettings, "lbl_layout", "Layout", 3, 205, "layoutnav");
    option_layout = value(gb_lowersettings, "option_layout", "Classic", 38, 261, "lbl_layout");
    lbl_layoutleft = MakeSignLabel(gb_lowersettings, "lbl_layoutleft", "<", 3, 261, "layout");
    lbl_layoutright = MakeSignLabel(gb_lowersettings, "lbl_layoutright", ">", 164, 261, "layout");
    LinkKeyboard();
}

Tfr_filesort* Tfr_optionsOther::Keyboard() const { return ScreenHostInst ? ScreenHostInst->fr_filesort : nullptr; }

// Called from the constructor, so the screen host and its keyboard must exist before this page is
// made; otherwise the links stay unset.
void Tfr_optionsOther::LinkKeyboard() {
    Tfr_filesort* keyboard = Keyboard();
    if (!keyboard) return;
    // The keyboard keeps these callbacks and may outlive the page. The QPointer turns null when
    // the page is destroyed, and each callback tests it first.
    const QPointer<Tfr_optionsOther> page = this;
    TKeyboardSettingsPage& link = keyboard->SettingsPage;
    link.Visible = [page] {
        // isHidden reads the widget's own flag, so the page and its parent are each asked; a
        // hidden parent does not set the flag of its child.
        return page && !page->isHidden() && page->parentWidget() && !page->parentWidget()->isHidden();
    };
    link.GetSettingLabel = [page]() -> QLabel* { return page ? page->GetSettingLabel("setting") : nullptr; };
    link.CurrentStopName = [page] { return page ? page->CurrentStopName() : QString(); };
    link.SaveDatabaseSettings = [page] {
        if (page) page->SaveDatabaseSettings();
    };
}

QString Tfr_optionsOther::CurrentStopName() const {
    const TJvLabel* stop = FocusedStop();
    return stop ? stop->objectName() : QString();
}

// The parent is preferred; the host's options screen is the fallback when the page lies on another
// widget. The result can be null, so callers test it.
Tfr_options* Tfr_optionsOther::Options() const {
    if (auto* options = qobject_cast<Tfr_options*>(parentWidget())) return options;
    return ScreenHostInst ? ScreenHostInst->fr_options : nullptr;
}

// Null when CurrentStop lies outside the list, as it does while Stops is empty.
TJvLabel* Tfr_optionsOther::FocusedStop() const {
    return CurrentStop >= 0 && CurrentStop < Stops.size() ? Stops[CurrentStop] : nullptr;
}

// The block below runs on the first call only. Later calls refresh just the MPC-HC notice and the
// browser and show the page, so the focus and the values on the labels are kept.
void Tfr_optionsOther::CreateFrame() {
    if (!built_) {
        // 1.
        editing_ = TValueEdit::None;
        Stops.clear();
        sb_otheroptions->verticalScrollBar()->setValue(0);
        // Comes before ShowConnectionState and ShowMPCOnly, which put their own colours over those
        // of the theme.
        ApplyThemeToTree(sb_otheroptions);
        // The rows of both database groups are listed although only one group shows; MoveStop
        // passes over the hidden ones.
        Tfr_options::CreateFrameNavList(sb_content, Stops,
                                        {"resume", "steam", "autorefresh", "youtube", "dbtype", "dblocation", "dbhost",
                                         "dbuser", "dbpass", "twitch", "theme", "layout"});
        // 2., 3.
        const auto yesNo = [](const QString& key) { return GetOption(key) == "1" ? "Yes" : "No"; };
        SetLabelText(setting_useresume, yesNo("useresume"));
        SetLabelText(setting_usesteam, yesNo("usesteam"));
        SetLabelText(setting_autorefresh, yesNo("autorefresh"));
        SetLabelText(setting_useyoutube, yesNo("useyoutube"));
        const QString location = GetOption("dblocation");
        SetLabelText(setting_dblocation, location.isEmpty() ? "<default>" : location);
        const QString twitch = GetOption("twitchuser");
        SetLabelText(setting_twitchuser, twitch.isEmpty() ? NotSet : twitch);
        // 5.
        themeIndex_ = ThemeKind == TTheme::Dark ? 1 : 0;
        layoutIndex_ = LayoutKind == TKorluLayout::Modern ? 1 : 0;
        SetLabelText(option_theme, ThemeNames[themeIndex_]);
        PlaceRightOf(lbl_themeright, option_theme, 6);
        SetLabelText(option_layout, LayoutNames[layoutIndex_]);
        PlaceRightOf(lbl_layoutright, option_layout, 6);
        // 6.
        const QString driver = GetOption("dbdriver");
        // The option may hold a word instead of a number. It is rewritten first ("sqlite" to "0",
        // "mysql" to "1") because the line after reads it as a number.
        if (driver == "sqlite" || driver == "mysql") {
            StoreOption("dbdriver", driver == "sqlite" ? "0" : "1");
        }
        // Every number but 1 counts as SQLite, so DatabaseKind is only ever set to 0 or 1 here.
        DatabaseKind = GetOptionInt("dbdriver", 0) == 1 ? 1 : 0;
        ShowDatabaseType(DatabaseKind);
        // 7.
        const QString host = GetOption("dbhost");
        const QString user = GetOption("dblogin");
        SetLabelText(setting_dbhost, host.isEmpty() ? NotSet : host);
        SetLabelText(setting_dbuser, user.isEmpty() ? NotSet : user);
        ShowPassword(GetOption("dbpass"));
        // 8.
        ShowConnectionState();
    }
    // 4. Follows the media program chosen since (the resume switch depends on it).
    ShowMPCOnly();
    // 9.
    if (Tfr_options* options = Options()) options->CreateBrowser(1122, 10, 480, this);
    built_ = true;
    FolderEditing = false;
    show();
}

void Tfr_optionsOther::ShowMPCOnly() {
    lbl_mpconly->move(lbl_mpconly->x(), 19);
    SetFontColor(lbl_mpconly, clRed);
    lbl_mpconly->ShadowColor = clRed;
    // The label is also the lock of the resume switch: RunStop refuses to toggle while it is not
    // hidden.
    lbl_mpconly->setHidden(IsMPCProgram(TScreenHost::PlayerProgram(false)));
}

void Tfr_optionsOther::ShowPassword(const QString& password) {
    // Goes first, as the next line reads back the text it has put on the label. The plain password
    // itself is not handed to SetLabelText.
    ShowSettingLabelValue(setting_dbpass, password);
    SetLabelText(setting_dbpass, password.isEmpty() ? NotSet : setting_dbpass->text());
}

// After the keyboard: a row it left empty shows the placeholder again.
void Tfr_optionsOther::ShowRowValue(TJvLabel* label, const QString& value) {
    // The password needs its own way: the other branch would put it on the label in clear.
    if (label == setting_dbpass) {
        ShowPassword(value);
    } else {
        SetLabelText(label, value.isEmpty() ? NotSet : value);
    }
}

// Changes only what the page shows. typeIndex_ is the type on display, DatabaseKind the one in
// use; they differ while the user is choosing.
void Tfr_optionsOther::ShowDatabaseType(int kind) {
    typeIndex_ = kind;
    SetLabelText(option_dbtype, DatabaseKindName(kind));
    // The order matters: the sign is placed against the new width of the type name, and the
    // connection text against the moved sign.
    PlaceRightOf(lbl_dbtyperight, option_dbtype, 6);
    PlaceRightOf(lbl_dbconnected, lbl_dbtyperight, 10);
    ShowDatabaseGroup(kind);
}

void Tfr_optionsOther::ShowDatabaseGroup(int kind) {
    TGroupBox* shown = kind == 1 ? gb_dbsettings : gb_dblocation;
    TGroupBox* hidden = kind == 1 ? gb_dblocation : gb_dbsettings;
    // Both boxes are hidden after construction, so the first call always shows one. isHidden reads
    // the box's own flag and works while the page itself is not on screen.
    if (shown->isHidden()) {
        hidden->hide();
        shown->show();
    }
    // The boxes differ in height. With the constructor's sizes the lower settings start at 561 +
    // 104 + 5 = 670 for SQLite and at 561 + 339 + 5 = 905 for MySQL, where their 329 pixels end at
    // 1234, still inside the 1240 of the content.
    gb_lowersettings->move(0, shown->y() + shown->height() + 5);
}

void Tfr_optionsOther::ShowConnectionState() {
    SetLabelText(lbl_dbconnected, ConnectionStateText());
    SetFontColor(lbl_dbconnected, ConnectionStateColor());
    lbl_dbconnected->show();
}

void Tfr_optionsOther::Activate() {
    if (TJvLabel* stop = FocusedStop()) HighlightOptionLabel(stop);
}

void Tfr_optionsOther::SelectNewItem(int newsel) {
    if (newsel < 0 || newsel >= Stops.size()) return;
    // The old stop loses its highlight while CurrentStop still points at it.
    if (TJvLabel* old = FocusedStop()) ApplyThemeToControl(old);
    HighlightOptionLabel(Stops[newsel]);
    // Set before scrolling, because ScrollToStop looks up the value label of the focused stop.
    CurrentStop = newsel;
    ScrollToStop(Stops[newsel]);
}

// Takes -1 or 1 and does not wrap: with no visible stop left in that direction the focus stays.
// With MySQL shown, moving down from the database type passes "Database location" and lands on
// "Database host".
void Tfr_optionsOther::MoveStop(int step) {
    // The stops of the hidden database group are skipped.
    for (int index = CurrentStop + step; index >= 0 && index < Stops.size(); index += step) {
        // Asks for visibility only up to the content area, so the answer does not depend on the
        // page being on screen.
        if (Stops[index]->isVisibleTo(sb_content)) {
            SelectNewItem(index);
            return;
        }
    }
}

void Tfr_optionsOther::ScrollToStop(TJvLabel* stop) {
    // A stop inside a group box has a position relative to that box, so it is mapped to the
    // content: lbl_twitchuser at 0 in a box at 670 gives 670.
    const int top = stop->mapTo(sb_content, QPoint(0, 0)).y();
    // A stop above the view is brought in itself. In the other case its value label is, which lies
    // below the caption, so moving down does not leave the value cut off.
    if (top < sb_otheroptions->verticalScrollBar()->value()) {
        sb_otheroptions->ensureWidgetVisible(stop, 0, 0);
        return;
    }
    TJvLabel* value = GetSettingLabel("setting");
    if (!value) value = GetSettingLabel("option");
    if (value) sb_otheroptions->ensureWidgetVisible(value, 0, 0);
}

TJvLabel* Tfr_optionsOther::GetSettingLabel(const QString& lbltype) const {
    const TJvLabel* stop = FocusedStop();
    if (!stop) return nullptr;
    const auto matches = [&](QWidget* control) -> TJvLabel* {
        auto* label = qobject_cast<TJvLabel*>(control);
        // Both conditions are needed: the hint ties the label to the stop, the name tells its
        // kind. For lbl_dbhost and "setting" this gives setting_dbhost.
        return label && label->objectName().contains(lbltype) && label->Hint == stop->objectName() ? label : nullptr;
    };
    // Two levels are searched: the labels directly on the content and those inside its group
    // boxes. A label nested deeper would not be found.
    for (QWidget* child : sb_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (TJvLabel* label = matches(child)) return label;
        if (!qobject_cast<QGroupBox*>(child)) continue;
        for (QWidget* inner : child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (TJvLabel* label = matches(inner)) return label;
        }
    }
    return nullptr;
}

// Returns the caption, such as "Theme"; CurrentStopName returns the component name, "lbl_theme".
QString Tfr_optionsOther::GetActiveObjectName() {
    const TJvLabel* stop = FocusedStop();
    return stop ? stop->text() : QString();
}

void Tfr_optionsOther::OpenBrowser() {
    if (Tfr_options* options = Options()) options->OpenBrowser();
}

void Tfr_optionsOther::MediaKeyDown(TKey Key) {
    // Keys go to one receiver only: with the browser open the page ignores them, then an open
    // keyboard gets them, and only after that the page itself.
    if (Tfr_options* options = Options(); options && options->BrowserVisible()) return;
    if (Tfr_filesort* keyboard = Keyboard(); keyboard && !keyboard->isHidden()) {
        keyboard->SortKeyDown(Key, {});
        return;
    }
    TJvLabel* stop = FocusedStop();
    switch (Key) {
        case VK_RETURN:
            // Enter has no effect in a theme or layout edit, as those values are already applied.
            // For the database type it saves but leaves the edit open; 'B' closes it, and by then
            // DatabaseKind equals the type shown.
            if (editing_ == TValueEdit::DbType) {
                SaveDatabaseSettings();
            } else if (editing_ == TValueEdit::None && stop) {
                RunStop(stop);
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
            if (editing_ != TValueEdit::None) {
                ChangeValue(Key == VK_LEFT ? -1 : 1);
            } else if (Key == VK_LEFT) {
                // Left outside an edit leaves the page's rows: the stop loses its highlight but
                // CurrentStop is kept, so Activate can highlight the same row again.
                if (stop) ApplyThemeToControl(stop);
                InCategory = false;
            }
            break;
        case VK_UP:
        case VK_DOWN:
            // Ignored during an edit, so the focus stays on the row being edited; saving the
            // database type depends on that.
            if (editing_ == TValueEdit::None) MoveStop(Key == VK_UP ? -1 : 1);
            break;
        case 'B':
            if (editing_ != TValueEdit::None) EndValueEdit();
            break;
        default:
            // 'D' clears nothing here: the text rows are changed on the keyboard.
            break;
    }
}

// Stops with an action of their own are compared by pointer; the text and file rows are told apart
// by their hints.
void Tfr_optionsOther::RunStop(TJvLabel* stop) {
    if (stop == lbl_useresume) {
        if (!lbl_mpconly->isHidden()) return;
        // The new state of the switch is passed on, so the option and the player's web interface
        // change together.
        SetMPCSettings(Tfr_options::SetBoolOptionLabel(setting_useresume, "useresume"));
    } else if (stop == lbl_usesteam) {
        Tfr_options::SetBoolOptionLabel(setting_usesteam, "usesteam");
    } else if (stop == lbl_autorefresh) {
        Tfr_options::SetBoolOptionLabel(setting_autorefresh, "autorefresh");
    } else if (stop == lbl_useyoutube) {
        // A new token is asked for only when the switch has just been turned on and the stored
        // expiry is no longer valid; switching off asks for nothing.
        if (Tfr_options::SetBoolOptionLabel(setting_useyoutube, "useyoutube") &&
            !TYoutubeHandler::TokenIsValid(GetOption("ytexpires", "0")) && YoutubeHandlerInst) {
            YoutubeHandlerInst->RefreshAccessToken();
        }
    } else if (stop == lbl_option_dbtype) {
        StartValueEdit(TValueEdit::DbType);
    } else if (stop == lbl_theme) {
        StartValueEdit(TValueEdit::Theme);
    } else if (stop == lbl_layout) {
        StartValueEdit(TValueEdit::Layout);
    } else if (stop->Hint.contains("key")) {
        if (Tfr_filesort* keyboard = Keyboard()) keyboard->ShowFr(true);
    } else if (stop->Hint.contains("location")) {
        OpenBrowser();
    }
}

// Every kind other than Theme and Layout ends at the database type, so None must not be passed.
void Tfr_optionsOther::StartValueEdit(TValueEdit kind) {
    TJvLabel* value = kind == TValueEdit::Theme ? option_theme : kind == TValueEdit::Layout ? option_layout : option_dbtype;
    QLabel* left = kind == TValueEdit::Theme ? lbl_themeleft : kind == TValueEdit::Layout ? lbl_layoutleft : lbl_dbtypeleft;
    QLabel* right =
        kind == TValueEdit::Theme ? lbl_themeright : kind == TValueEdit::Layout ? lbl_layoutright : lbl_dbtyperight;
    HighlightOptionLabel(value);
    left->show();
    right->show();
    editing_ = kind;
}

void Tfr_optionsOther::ChangeValue(int step) {
    switch (editing_) {
        case TValueEdit::Theme:
            // The + 2 keeps the left side from going negative, since % keeps the sign in C++: from
            // 0 with step -1 this is (0 - 1 + 2) % 2 = 1.
            themeIndex_ = (themeIndex_ + step + 2) % 2;
            SetLabelText(option_theme, ThemeNames[themeIndex_]);
            PlaceRightOf(lbl_themeright, option_theme, 6);
            SetThemeColors(themeIndex_ == 1);
            RefreshThemeColors();  // recolours every screen and stores "theme"
            break;
        case TValueEdit::DbType:
            // Shown only: nothing is stored until Enter.
            ShowDatabaseType(1 - typeIndex_);
            break;
        case TValueEdit::Layout:
            layoutIndex_ = (layoutIndex_ + step + 2) % 2;
            SetLabelText(option_layout, LayoutNames[layoutIndex_]);
            PlaceRightOf(lbl_layoutright, option_layout, 6);
            SetLayoutKind(layoutIndex_ == 1 ? TKorluLayout::Modern : TKorluLayout::Classic);
            SaveLayout();
            // Both links are tested because calling an empty std::function throws. The pages are
            // built only while the home page reports no filled list, so further switches do not
            // build them again.
            if (Links.HomeHasFilledList && !Links.HomeHasFilledList() && Links.CreateModernPages) {
                Links.CreateModernPages();
            }
            break;
        case TValueEdit::None:
            break;
    }
}

// Theme and layout keep the value last shown, as it is already in force; only the database type
// goes back to the one in use.
void Tfr_optionsOther::EndValueEdit() {
    switch (editing_) {
        case TValueEdit::Theme:
            ApplyThemeToControl(option_theme);
            lbl_themeleft->hide();
            lbl_themeright->hide();
            SetLabelText(option_theme, ThemeNames[themeIndex_]);
            break;
        case TValueEdit::DbType:
            ApplyThemeToControl(option_dbtype);
            lbl_dbtypeleft->hide();
            lbl_dbtyperight->hide();
            ShowDatabaseType(DatabaseKind);  // a type not saved with Enter is dropped
            break;
        case TValueEdit::Layout:
            ApplyThemeToControl(option_layout);
            lbl_layoutleft->hide();
            lbl_layoutright->hide();
            SetLabelText(option_layout, LayoutNames[layoutIndex_]);
            break;
        case TValueEdit::None:
            break;
    }
    editing_ = TValueEdit::None;
}

void Tfr_optionsOther::SaveDatabaseSettings() {
    // The reconnection lets messages run: an Enter meanwhile must not start a second one.
    if (savingDatabase_) return;
    savingDatabase_ = true;
    struct TResetFlag {
        bool& flag;
        // Clears the flag on every way out, an exception included; a flag left set would block all
        // later saves.
        ~TResetFlag() { flag = false; }
    } reset{savingDatabase_};

    // Read before messages run: a key meanwhile may move the focus or change the type shown.
    const TDatabaseSetting setting = FocusedDatabaseSetting();
    myCon().Close();
    SetLabelText(lbl_dbconnected, "Checking connection...");
    // Gives the "Checking connection..." text a chance to be painted before the reconnection holds
    // up the window.
    LetMessagesRun();
    StoreDatabaseSetting(setting);
    if (ScreenHostInst) {
        // The connection is checked and its state shown before the content is replaced; lists,
        // counters and search modes follow. Messages run between the steps, which is why
        // savingDatabase_ is needed.
        ScreenHostInst->CheckDatabase();
        ShowConnectionState();
        LetMessagesRun();
        ScreenHostInst->ReplaceDatabaseContent();
        ScreenHostInst->LoadOptionsTVandMovie();
        LetMessagesRun();
        ScreenHostInst->SetCounters();
        LetMessagesRun();
        ScreenHostInst->SetSearchModes();
    }
    // Shows the final state, and replaces "Checking connection..." when there is no screen host.
    ShowConnectionState();
}

Tfr_optionsOther::TDatabaseSetting Tfr_optionsOther::FocusedDatabaseSetting() const {
    // A row that shows "<not set>" stores the empty value, never the placeholder.
    const TJvLabel* stop = FocusedStop();
    if (stop == lbl_dbhost) return {"dbhost", SettingLabelValue(setting_dbhost), setting_dbhost};
    if (stop == lbl_dbuser) return {"dblogin", SettingLabelValue(setting_dbuser), setting_dbuser};
    if (stop == lbl_dbpass) return {"dbpass", SettingLabelValue(setting_dbpass), setting_dbpass};
    // Has no row label to refresh: option_dbtype already shows this type.
    if (stop == lbl_option_dbtype) return {"dbdriver", QString::number(typeIndex_), nullptr};
    // For any other stop the option is empty, so a save stores nothing and only reconnects.
    // BrowserSelectFile relies on this, having stored the file itself.
    return {};
}

void Tfr_optionsOther::StoreDatabaseSetting(const TDatabaseSetting& setting) {
    // The password is kept apart from StoreOption so that it reaches the settings file only in its
    // protected form.
    if (setting.Option == "dbpass") {
        SaveDatabasePassword(setting.Value);
    } else if (!setting.Option.isEmpty()) {
        StoreOption(setting.Option, setting.Value);
    }
    // From here on the chosen type is the one in use, so EndValueEdit no longer drops it.
    if (setting.Option == "dbdriver") DatabaseKind = setting.Value.toInt();
    if (setting.Row) ShowRowValue(setting.Row, setting.Value);
}

void Tfr_optionsOther::BrowserSelectFile() {
    const TJvLabel* stop = FocusedStop();
    // Saving lets messages run, during which the browser may be destroyed; the QPointer is
    // therefore tested again before hiding it.
    const QPointer<TNFRListBox> browser = OptionsBrowser;
    const int row = browser ? browser->currentRow() : -1;
    // Only the database file is taken: a folder is no database.
    if (stop == lbl_dblocation && row >= 0 && Tfr_options::BrowserEntryIsFile(row)) {
        const QString file = Tfr_options::BrowserEntryPath(browser->item(row)->text());
        SetLabelText(setting_dblocation, file);
        // Stored before the save, which reconnects and would otherwise still find the former path.
        StoreOption("dblocation", file);
        SaveDatabaseSettings();
    }
    if (browser) browser->hide();
}

void Tfr_optionsOther::SetMPCSettings(bool enable) {
    const QString program = TScreenHost::PlayerProgram(false);
    switch (WriteMPCSettings(program, enable)) {
        case TMPCSettingsResult::NotMPC:
            // Besides telling the user, the visible label keeps RunStop from toggling resume
            // again.
            lbl_mpconly->show();
            break;
        case TMPCSettingsResult::WriteFailed:
            logging("Error writing " + MPCSettingsFile(program));
            break;
        // A missing program or missing settings pass without a message, just as a successful write
        // does.
        default:
            break;
    }
}

void Tfr_optionsOther::SetOptionColor() {
    // Recolours the whole tree, state texts and highlight included, so those are set again
    // afterwards.
    ApplyThemeToTree(sb_otheroptions);
    // The state texts keep their own colours.
    SetFontColor(lbl_mpconly, clRed);
    lbl_mpconly->ShadowColor = clRed;
    SetFontColor(lbl_dbconnected, ConnectionStateColor());
    if (CurrentStop > 0) {
        if (TJvLabel* stop = FocusedStop()) HighlightOptionLabel(stop);
        if (TJvLabel* value = GetSettingLabel("option")) HighlightOptionLabel(value);
    }
}
