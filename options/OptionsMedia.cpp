#include "options/OptionsMedia.h"

#include "screens/AppTheme.h"
#include "screens/ScreenHost.h"
#include "core/BundledPlayer.h"
#include "core/IniFile.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "options/PageControls.h"
#include "screens/MovieHandler.h"
#include "screens/SerieHandler.h"

namespace {
const QString NotSet = QStringLiteral("<not set>");

// What a program row shows while its option is empty: without a media
// program the bundled player plays.
QString EmptyProgramCaption(const QString& key) {
    return key == "mediaprogram" ? QString("Bundled player (%1)").arg(BundledPlayerName) : NotSet;
}

// The stop that `step` reaches from `from`, skipping hidden stops; -1 when
// none (without wrap, past either end).
int NextVisibleStop(const QList<TJvLabel*>& stops, int from, int step, bool wrap) {
    const int count = static_cast<int>(stops.size());
    if (count == 0) return -1;
    int index = from;
    for (int tries = 0; tries < count; ++tries) {
        index += step;
        if (wrap) {
            index = (index % count + count) % count;
        } else if (index < 0 || index >= count) {
            return -1;
        }
        if (!stops[index]->isHidden()) return index;
    }
    return -1;
}

TJvLabel* StopAt(const QList<TJvLabel*>& stops, int index) {
    return index >= 0 && index < stops.size() ? stops[index] : nullptr;
}

// A name that cannot be stored: the user is told why, and nothing changes.
void TellRefused(const QString& mark, const QString& shown) {
    logging("Not stored, the name holds a " + mark + ": " + shown);
    ShowMessage("This name holds a " + mark + " and cannot be stored:\n" + shown + "\nRename it without the " + mark +
                " to use it.");
}

// settings.ini holds one value per line, so a path whose name holds a line
// break cannot be stored (SaveIniOption refuses it).
bool RefusedForLineBreak(const QString& path) {
    if (IsSingleLineIniText(path)) return false;
    QString shown = path;
    shown.replace('\r', "\\r").replace('\n', "\\n").replace(QChar(0), "\\0");
    TellRefused("line break", shown);
    return true;
}

// A folder list is stored as one text of folders each ending with ";", as
// other installs read it: a ";" inside a name would split it in two.
bool RefusedForFolderList(const QString& folder) {
    if (RefusedForLineBreak(folder)) return true;
    if (!folder.contains(';')) return false;
    TellRefused("\";\"", folder);
    return true;
}

// An editor opened from a page: built afresh, then given the keys.
void OpenSubPageFrame(TOptionSubPage* sub) {
    if (!sub) return;
    sub->CreateFrame();
    sub->Activate();
}
}  // namespace

// ---------------------------------------------------------------- folder lists

TFolderListPage::TFolderListPage(const QString& name, const QString& category, QWidget* parent)
    : TOptionPage(parent), category_(category) {
    setObjectName(name);
    setGeometry(302, 0, 1618, 1080);
    setProperty("Hint", "nav");
    hide();
}

Tfr_options* TFolderListPage::Options() const {
    if (auto* options = qobject_cast<Tfr_options*>(parentWidget())) return options;
    return ScreenHostInst ? ScreenHostInst->fr_options : nullptr;
}

TGroupBox* TFolderListPage::MakeFolderBox(const QString& name, int left, int top) {
    folderBox_ = MakeOptionGroupBox(this, name, QRect(left, top, 876, 200), QString());
    folderBox_->setFont(DesignFont("Comic Sans MS", 36, true));
    return folderBox_;
}

QList<TJvLabel*> TFolderListPage::FolderLabels() const {
    return folderBox_ ? folderBox_->findChildren<TJvLabel*>(Qt::FindDirectChildrenOnly) : QList<TJvLabel*>{};
}

int TFolderListPage::FolderCount() const { return static_cast<int>(FolderLabels().size()); }

void TFolderListPage::FillFolderList(const QStringList& folders) {
    qDeleteAll(FolderLabels());
    for (const QString& folder : folders) AddFolderLabel(folder);
}

// A label for one folder, appended to the list: entry n at top 40n + 3.
void TFolderListPage::AddFolderLabel(const QString& folder) {
    Tfr_options* options = Options();
    const int n = FolderCount();
    TJvLabel* label = options ? options->CreateGroupBoxLabel(folder) : new TJvLabel(folder);
    label->setParent(folderBox_);
    label->setFont(folderBox_->font());
    SetFontColor(label, FontColor);
    label->ShadowColor = FontColor;
    label->move(16, 40 * n + 3);
    label->adjustSize();
    label->show();
}

void TFolderListPage::LayOutFolderLabels() {
    int n = 0;
    for (TJvLabel* label : FolderLabels()) label->move(16, 40 * n++ + 3);
}

void TFolderListPage::SetListLabel(int index, bool selected) {
    const QList<TJvLabel*> labels = FolderLabels();
    if (index < 0 || index >= labels.size()) return;
    const TColor color = selected ? HighlightColor : FontColor;
    SetFontColor(labels[index], color);
    labels[index]->ShadowColor = color;
}

void TFolderListPage::ApplyPageTheme() {
    ApplyThemeToTree(this);
    if (folderEditing_) SetListLabel(selectedFolder_, true);
}

void TFolderListPage::SetFolderEditing(bool editing) {
    folderEditing_ = editing;
    FolderEditing = editing;
}

bool TFolderListPage::StartFolderEditing() {
    if (!FolderStopFocused() || FolderCount() == 0) return false;
    // 'E' again while editing starts over at the first entry: the entry
    // selected until now loses its highlight.
    if (folderEditing_) SetListLabel(selectedFolder_, false);
    SetFolderEditing(true);
    selectedFolder_ = 0;
    SetListLabel(0, true);
    return true;
}

void TFolderListPage::MoveFolderSelection(int step) {
    const int target = qBound(0, selectedFolder_ + step, FolderCount() - 1);
    if (target == selectedFolder_) return;
    SetListLabel(selectedFolder_, false);
    selectedFolder_ = target;
    SetListLabel(selectedFolder_, true);
}

void TFolderListPage::RemoveSelectedFolder() {
    QList<TJvLabel*> labels = FolderLabels();
    if (selectedFolder_ < 0 || selectedFolder_ >= labels.size()) return;
    delete labels.takeAt(selectedFolder_);
    if (selectedFolder_ >= labels.size()) selectedFolder_ = static_cast<int>(labels.size()) - 1;
    if (!labels.isEmpty()) {
        LayOutFolderLabels();
        SetListLabel(selectedFolder_, true);
        return;
    }
    // The last folder went: the empty list is stored at once.
    selectedFolder_ = 0;
    SetFolderEditing(false);
    StoreFoldersAndReload();
}

void TFolderListPage::EndFolderEditing() {
    StoreFoldersAndReload();
    SetListLabel(selectedFolder_, false);
    SetFolderEditing(false);
}

void TFolderListPage::StoreFoldersAndReload() {
    Tfr_options::SaveMediaFolders(category_, Tfr_options::GetGroupBoxLabels(folderBox_));
    ReloadFolderLists();
}

void TFolderListPage::OpenBrowser() {
    if (Tfr_options* options = Options()) options->OpenBrowser();
}

void TFolderListPage::BrowserAddItem() {
    if (!FolderStopFocused() || !OptionsBrowser) return;
    const int row = OptionsBrowser->currentRow();
    if (row < 0 || Tfr_options::BrowserEntryIsFile(row)) return;
    const QString entry = OptionsBrowser->item(row)->text();
    // ".." names no folder of its own: the way up is not a media folder.
    if (entry == "..") return;
    const QString folder = Tfr_options::BrowserEntryPath(entry);
    if (RefusedForFolderList(folder)) return;
    AddFolderLabel(folder);
    StoreFoldersAndReload();
}

// ---------------------------------------------------------------- media page

const QStringList Tfr_optionsMedia::MediaRowKeys{"mediaprogram", "blurayprogram", "Exceptionprogram",
                                                 "mediaFolders"};

Tfr_optionsMedia::Tfr_optionsMedia(QWidget* parent) : TFolderListPage("fr_optionsMedia", "Media", parent) {
    setProperty("Hint", QString());
    setting_prg_media = MakeOptionLabel(this, "setting_prg_media", NotSet, {43, 64, 320, 51}, "lbl_prg_media", 36, false);
    lbl_prg_media = MakeOptionLabel(this, "lbl_prg_media", "Media Program", {3, 0, 346, 67}, "nav", 48, true);
    lbl_prg_bluray = MakeOptionLabel(this, "lbl_prg_bluray", "Bluray Program", {3, 121, 354, 67}, "nav", 48, true);
    setting_prg_bluray =
        MakeOptionLabel(this, "setting_prg_bluray", NotSet, {43, 186, 327, 51}, "lbl_prg_bluray", 36, false);
    lbl_prg_alt = MakeOptionLabel(this, "lbl_prg_alt", "Alternative Program", {3, 243, 468, 67}, "nav", 48, true);
    setting_prg_alt = MakeOptionLabel(this, "setting_prg_alt", NotSet, {43, 308, 268, 51}, "lbl_prg_alt", 36, false);
    setting_mediafolders =
        MakeOptionLabel(this, "setting_mediafolders", "Media Folders", {3, 365, 328, 67}, "nav", 48, true);
    gb_mediafolders = MakeFolderBox("gb_mediafolders", 27, 429);
}

void Tfr_optionsMedia::CreateFrame() {
    if (!built_) {
        Rows.clear();
        const auto children = findChildren<TJvLabel*>(Qt::FindDirectChildrenOnly);
        for (TJvLabel* label : children) {
            if (label->Hint != "nav") continue;
            TKorluSetting row;
            row.SettingLabel = label;
            for (TJvLabel* value : children) {
                if (value->Hint == label->objectName()) row.Setting = value;
            }
            Rows.append(row);
        }
        ApplyThemeToTree(this);
        for (int i = 0; i < Rows.size(); ++i) {
            if (!Rows[i].Setting) continue;
            const QString key = MediaRowKeys.value(i);
            const QString program = GetOption(key);
            SetLabelText(Rows[i].Setting, program.isEmpty() ? EmptyProgramCaption(key) : program);
        }
        FillFolderList(MediaFolderList);
        built_ = true;
    }
    if (Tfr_options* options = Options()) options->CreateBrowser(1072, 70, 480, this);
    FolderEditing = folderEditing_;
    show();
}

void Tfr_optionsMedia::Activate() {
    for (int i = 0; i < Rows.size(); ++i) SetRowHighlight(i, i == CurrentStop);
    if (CurrentStop >= 0 && CurrentStop < MediaRowKeys.size()) Tfr_options::MediaRowKey = MediaRowKeys[CurrentStop];
}

void Tfr_optionsMedia::SetRowHighlight(int row, bool highlighted) {
    if (row < 0 || row >= Rows.size()) return;
    const TColor color = highlighted ? HighlightColor : FontColor;
    SetFontColor(Rows[row].SettingLabel, color);
    Rows[row].SettingLabel->ShadowColor = color;
}

void Tfr_optionsMedia::SelectRow(int row) {
    if (row < 0 || row >= Rows.size()) return;
    SetRowHighlight(CurrentStop, false);
    CurrentStop = row;
    SetRowHighlight(row, true);
    Tfr_options::MediaRowKey = MediaRowKeys.value(row);
}

bool Tfr_optionsMedia::FolderStopFocused() const { return CurrentStop == 3; }

void Tfr_optionsMedia::ReloadFolderLists() {
    if (ScreenHostInst) ScreenHostInst->ReloadMediaList();
}

void Tfr_optionsMedia::StoreFoldersAndReload() {
    // The folders are stored under their own key whatever row the shared
    // stop names (edit mode outlives leaving the page and coming back).
    Tfr_options::MediaRowKey = "mediaFolders";
    TFolderListPage::StoreFoldersAndReload();
}

void Tfr_optionsMedia::MediaKeyDown(TKey Key) {
    if (Tfr_options* options = Options(); options && options->BrowserVisible()) return;
    switch (Key) {
        case VK_RETURN:
            OpenBrowser();
            break;
        case VK_UP:
        case VK_DOWN: {
            const int step = Key == VK_UP ? -1 : 1;
            if (folderEditing_) {
                MoveFolderSelection(step);
            } else {
                SelectRow(CurrentStop + step);
            }
            break;
        }
        case VK_LEFT:
            SetRowHighlight(CurrentStop, false);
            InCategory = false;
            break;
        case 'E':
            StartFolderEditing();
            break;
        case 'D':
            if (folderEditing_) {
                RemoveSelectedFolder();
            } else if (IsProgramRow(CurrentStop)) {
                const QString key = MediaRowKeys[CurrentStop];
                SetLabelText(Rows[CurrentStop].Setting, EmptyProgramCaption(key));
                Tfr_options::SaveIniOption("settings", key, QString());
                Tfr_options::setOption(key, QString());
            }
            break;
        case 'B':
            if (folderEditing_) EndFolderEditing();
            break;
        default:
            break;
    }
}

QString Tfr_optionsMedia::GetActiveObjectName() {
    return CurrentStop >= 0 && CurrentStop < Rows.size() ? Rows[CurrentStop].SettingLabel->text() : QString();
}

void Tfr_optionsMedia::BrowserSelectItem() {
    if (!IsProgramRow(CurrentStop) || CurrentStop >= Rows.size() || !OptionsBrowser) return;
    const int row = OptionsBrowser->currentRow();
    if (row < 0 || !Tfr_options::BrowserEntryIsFile(row)) return;
    const QString program = Tfr_options::BrowserEntryPath(OptionsBrowser->item(row)->text());
    if (RefusedForLineBreak(program)) return;
    const QString key = MediaRowKeys[CurrentStop];
    SetLabelText(Rows[CurrentStop].Setting, program);
    Tfr_options::SaveIniOption("settings", key, program);
    Tfr_options::setOption(key, program);
}

void Tfr_optionsMedia::SetOptionColor() { ApplyPageTheme(); }

// ---------------------------------------------------------------- series and movie pages

TSearchModePage::TSearchModePage(const QString& name, const QString& category, bool wrapStops,
                                 const QString& modeKey, int modeCount, QWidget* parent)
    : TFolderListPage(name, category, parent), wrapStops_(wrapStops), modeKey_(modeKey), modeCount_(modeCount) {}

void TSearchModePage::BuildAndShow(const QStringList& navOrder, int browserLeft, int browserWidth,
                                   const QStringList& folders, const std::function<void()>& showValues) {
    if (!built_) {
        Stops.clear();
        ApplyThemeToTree(this);
        ShowSearchMode(qBound(0, GetOptionInt(modeKey_, 0), modeCount_ - 1));
        if (showValues) showValues();
        Tfr_options::CreateFrameNavList(this, Stops, navOrder);
    }
    if (Tfr_options* options = Options()) options->CreateBrowser(browserLeft, 20, browserWidth, this);
    if (!built_) {
        FillFolderList(folders);
        built_ = true;
    }
    FolderEditing = folderEditing_;
    show();
}

void TSearchModePage::ShowSearchMode(int mode) {
    QLabel* label = SearchModeLabel();
    label->setProperty("Mode", mode);
    SetLabelText(label, SearchModeName(mode));
    PlaceRightOf(lbl_rightsign, label, 6);
}

void TSearchModePage::ChangeSearchMode(int step) {
    ShowSearchMode(StepSearchMode(modeKey_, SearchModeLabel()->property("Mode").toInt(), step, modeCount_));
}

void TSearchModePage::Activate() {
    if (TJvLabel* stop = StopAt(Stops, CurrentStop)) HighlightOptionLabel(stop);
}

void TSearchModePage::SelectNewItem(int newsel) {
    TJvLabel* target = StopAt(Stops, newsel);
    if (!target) return;
    if (TJvLabel* old = StopAt(Stops, CurrentStop)) ApplyThemeToControl(old);
    HighlightOptionLabel(target);
    CurrentStop = newsel;
}

void TSearchModePage::MoveStop(int step) {
    const int target = NextVisibleStop(Stops, CurrentStop, step, wrapStops_);
    if (target >= 0) SelectNewItem(target);
}

void TSearchModePage::StartModeEditing() {
    ColorSearchMode(true);
    lbl_leftsign->show();
    lbl_rightsign->show();
    modeEditing_ = true;
}

void TSearchModePage::EndModeEditing() {
    ColorSearchMode(false);
    lbl_leftsign->hide();
    lbl_rightsign->hide();
    modeEditing_ = false;
}

bool TSearchModePage::PageHasKeys(TKey Key) {
    if (TOptionSubPage* sub = OpenSubPage()) {
        sub->MediaKeyDown(Key);
        return false;
    }
    Tfr_options* options = Options();
    return !options || !options->BrowserVisible();
}

void TSearchModePage::FolderAndModeKeyDown(TKey Key, TJvLabel* stop) {
    switch (Key) {
        case VK_LEFT:
            if (modeEditing_) {
                ChangeSearchMode(-1);
            } else {
                if (stop) ApplyThemeToControl(stop);
                InCategory = false;
            }
            break;
        case VK_RIGHT:
            if (modeEditing_) ChangeSearchMode(1);
            break;
        case 'E':
            StartFolderEditing();
            break;
        case 'D':
            if (folderEditing_) RemoveSelectedFolder();
            break;
        case 'B':
            if (folderEditing_) {
                EndFolderEditing();
            } else if (modeEditing_) {
                EndModeEditing();
            }
            break;
        default:
            break;
    }
}

void TSearchModePage::SetOptionColor() {
    ApplyPageTheme();
    // The mode being edited keeps its colour.
    if (modeEditing_) ColorSearchMode(true);
}

// ---------------------------------------------------------------- series page

Tfr_optionsTV::Tfr_optionsTV(QWidget* parent) : TSearchModePage("fr_optionsTV", "TV Show", false, "tvdefsearch", 2, parent) {
    lbl_leftsign = MakeSignLabel(this, "lbl_leftsign", "<", 3, 354);
    lbl_rightsign = MakeSignLabel(this, "lbl_rightsign", ">", 241, 354);
    setting_series_folder =
        MakeOptionLabel(this, "setting_series_folder", "Series Folder", {3, 3, 314, 67}, "foldernav", 48, true);
    setting_search_option = MakeOptionLabel(this, "setting_search_option", QString(), {23, 354, 212, 51}, "", 36, false);
    setting_search_option->setAlignment(Qt::AlignCenter);
    lbl_editids = MakeOptionLabel(this, "lbl_editids", "Edit MovieDB id's", {3, 419, 418, 67}, "editidnav", 48, true);
    lbl_search_option =
        MakeOptionLabel(this, "lbl_search_option", "Search Option", {3, 296, 336, 67}, "searchnav", 48, true);
    gb_seriesFolders = MakeFolderBox("gb_seriesFolders", 43, 72);
}

int TFolderListPage::StepSearchMode(const QString& key, int current, int step, int count) {
    const int mode = ((current + step) % count + count) % count;
    const QString value = QString::number(mode);
    Tfr_options::SaveIniOption("settings", key, value);
    Tfr_options::setOption(key, value);
    return mode;
}

void Tfr_optionsTV::CreateFrame() { BuildAndShow({"folder", "search", "editid"}, 1122, 480, SeriesFolderList); }

QLabel* Tfr_optionsTV::SearchModeLabel() const { return setting_search_option; }

QString Tfr_optionsTV::SearchModeName(int mode) const {
    return TSerieHandler::GetSearchModeName(static_cast<TSerieSearchMode>(mode));
}

void Tfr_optionsTV::ColorSearchMode(bool editing) {
    if (editing) {
        HighlightOptionLabel(setting_search_option);
    } else {
        ApplyThemeToControl(setting_search_option);
    }
}

bool Tfr_optionsTV::FolderStopFocused() const { return StopAt(Stops, CurrentStop) == setting_series_folder; }

void Tfr_optionsTV::ReloadFolderLists() {
    if (ScreenHostInst) ScreenHostInst->ReloadTVList();
}

void Tfr_optionsTV::Reload() {
    if (SerieHandlerInst) SerieHandlerInst->ClearSeriesList();
    if (Tfr_options* options = Options(); options && options->fr_optionsTVIds) options->fr_optionsTVIds->ClearPageCount();
    if (ScreenHostInst) ScreenHostInst->ReloadTVList();
}

TOptionSubPage* Tfr_optionsTV::OpenSubPage() const {
    Tfr_options* options = Options();
    if (options && options->fr_optionsTVIds && !options->fr_optionsTVIds->isHidden()) return options->fr_optionsTVIds;
    return nullptr;
}

void Tfr_optionsTV::MediaKeyDown(TKey Key) {
    if (!PageHasKeys(Key)) return;
    Tfr_options* options = Options();
    TJvLabel* stop = StopAt(Stops, CurrentStop);
    switch (Key) {
        case VK_RETURN:
            if (stop == setting_series_folder) {
                OpenBrowser();
            } else if (stop == lbl_search_option) {
                StartModeEditing();
            } else if (stop == lbl_editids && options) {
                OpenSubPageFrame(options->fr_optionsTVIds);
            }
            break;
        case VK_UP:
        case VK_DOWN: {
            const int step = Key == VK_UP ? -1 : 1;
            if (folderEditing_) {
                MoveFolderSelection(step);
            } else {
                MoveStop(step);
            }
            break;
        }
        default:
            FolderAndModeKeyDown(Key, stop);
            break;
    }
}

// ---------------------------------------------------------------- movie page

Tfr_optionsMovie::Tfr_optionsMovie(QWidget* parent) : TSearchModePage("fr_optionsMovie", "Movie", true, "moviedefsearch", 5, parent) {
    lbl_leftsign = MakeSignLabel(this, "lbl_leftsign", "<", 3, 351, "search");
    lbl_rightsign = MakeSignLabel(this, "lbl_rightsign", ">", 239, 351, "search");
    setting_search_option = new QLabel(this);
    setting_search_option->setObjectName("setting_search_option");
    setting_search_option->setFont(DesignFont("Comic Sans MS", 36));
    setting_search_option->setAlignment(Qt::AlignCenter);
    setting_search_option->setGeometry(23, 351, 210, 51);
    setting_movies_folder =
        MakeOptionLabel(this, "setting_movies_folder", "Movies Folder", {3, 3, 321, 67}, "foldernav", 48, true);
    lbl_usebackdrops =
        MakeOptionLabel(this, "lbl_usebackdrops", "Use Backdrops", {3, 420, 341, 67}, "backdropnav", 48, true);
    setting_usebackdrop = MakeOptionLabel(this, "setting_usebackdrop", "No", {23, 477, 356, 51}, "setting", 36, false);
    lbl_useactorimgs =
        MakeOptionLabel(this, "lbl_useactorimgs", "Use Actor Images", {3, 541, 425, 67}, "actornav", 48, true);
    setting_moviedbid =
        MakeOptionLabel(this, "setting_moviedbid", "Edit Movie DB Id's", {3, 670, 452, 67}, "editidnav", 48, true);
    lbl_searchoption =
        MakeOptionLabel(this, "lbl_searchoption", "Search option", {3, 286, 323, 67}, "searchnav", 48, true);
    setting_useactorimg = MakeOptionLabel(this, "setting_useactorimg", "No", {23, 600, 349, 51}, "setting", 36, false);
    setting_moviecollections = MakeOptionLabel(this, "setting_moviecollections", "Edit Movie Collections",
                                               {3, 760, 510, 67}, "collectionsnav", 48, true);
    gb_moviefolders = MakeFolderBox("gb_moviefolders", 46, 64);
}

void Tfr_optionsMovie::CreateFrame() {
    BuildAndShow({"folder", "search", "backdrop", "actor", "editid", "collections"}, 1168, 400, MovieFolderList, [this] {
        SetLabelText(setting_usebackdrop, GetOption("usebackdrops") == "1" ? "Yes" : "No");
        SetLabelText(setting_useactorimg, GetOption("useactorimgs") == "1" ? "Yes" : "No");
    });
}

QLabel* Tfr_optionsMovie::SearchModeLabel() const { return setting_search_option; }

QString Tfr_optionsMovie::SearchModeName(int mode) const {
    return TMovieHandler::GetSearchModeName(static_cast<TMovieSearchMode>(mode));
}

void Tfr_optionsMovie::ColorSearchMode(bool editing) {
    SetFontColor(setting_search_option, editing ? SelBackColor : FontColor);
}

void Tfr_optionsMovie::SetOptionActive(TMovieSubOption Option) {
    const int count = static_cast<int>(Stops.size());
    SelectNewItem(Option == TMovieSubOption::MovieIds ? count - 2 : count - 1);
}

bool Tfr_optionsMovie::FolderStopFocused() const { return StopAt(Stops, CurrentStop) == setting_movies_folder; }

void Tfr_optionsMovie::ReloadFolderLists() {
    if (ScreenHostInst) ScreenHostInst->ReloadMovieList();
}

void Tfr_optionsMovie::Reload() {
    if (MovieHandlerInst) MovieHandlerInst->ClearMovieList();
    if (Tfr_options* options = Options(); options && options->fr_optionsMovieIds) {
        options->fr_optionsMovieIds->ClearPageCount();
    }
    if (ScreenHostInst) ScreenHostInst->ReloadMovieList();
}

// The sub-page that takes the keys while it is shown.
TOptionSubPage* Tfr_optionsMovie::OpenSubPage() const {
    Tfr_options* options = Options();
    if (!options) return nullptr;
    if (options->fr_optionsMovieIds && !options->fr_optionsMovieIds->isHidden()) return options->fr_optionsMovieIds;
    if (options->fr_optionsMovieCollections && !options->fr_optionsMovieCollections->isHidden()) {
        return options->fr_optionsMovieCollections;
    }
    return nullptr;
}

void Tfr_optionsMovie::MediaKeyDown(TKey Key) {
    if (!PageHasKeys(Key)) return;
    Tfr_options* options = Options();
    TJvLabel* stop = StopAt(Stops, CurrentStop);
    switch (Key) {
        case VK_RETURN:
            if (stop == setting_movies_folder) {
                OpenBrowser();
            } else if (stop == lbl_searchoption) {
                StartModeEditing();
            } else if (stop == lbl_usebackdrops) {
                Tfr_options::SetBoolOptionLabel(setting_usebackdrop, "usebackdrops");
            } else if (stop == lbl_useactorimgs) {
                Tfr_options::SetBoolOptionLabel(setting_useactorimg, "useactorimgs");
            } else if (stop == setting_moviedbid && options) {
                OpenSubPageFrame(options->fr_optionsMovieIds);
            } else if (stop == setting_moviecollections && options) {
                OpenSubPageFrame(options->fr_optionsMovieCollections);
            }
            break;
        case VK_UP:
        case VK_DOWN: {
            const int step = Key == VK_UP ? -1 : 1;
            if (folderEditing_) {
                MoveFolderSelection(step);
            } else if (!modeEditing_) {
                MoveStop(step);
            }
            break;
        }
        default:
            FolderAndModeKeyDown(Key, stop);
            break;
    }
}
