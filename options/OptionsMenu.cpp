/*
 * Runs the options screen: a column of categories, each with one page beside it, and one browser
 * list that the pages share. A key enters at OptionKeyUp, which either moves through the column
 * or, while InCategory is set, passes the key on to the current page. The browser list gets its
 * own keys through eventFilter, which hands Enter, 'A' and 'B' to BrowserKeyDown; from there the
 * choice goes back to the page. Position, mode and browser folder are globals shared with the
 * pages, and the constructor resets them. CreateOptions has to run before keys do anything,
 * because it fills CategoryList. An option change is written to the file first and then to the
 * store in memory.
 */
#include "options/OptionsMenu.h"

#include "options/PageControls.h"
#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/ScreenHost.h"
#include "screens/SplashScreen.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "library/AppTypes.h"
#include "library/Database.h"
#include "library/MoviesDatabase.h"
#include "library/SeriesDatabase.h"
#include "options/OptionsTvIds.h"
#include "options/OptionsGamepad.h"
#include "options/OptionsMedia.h"
#include "options/OptionsMovieIds.h"
#include "options/OptionsMovieCollections.h"
#include "options/OptionsOther.h"
#include "platform/AppFolder.h"
#include "platform/Drives.h"
#include "platform/Secrets.h"
#include "screens/MovieHandler.h"
#include "screens/YoutubeHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStyledItemDelegate>
#include <SimpleIni.h>

// Starts on the folder row's key, so FolderListKey gives a usable key for "Media" even before the
// media page has set one.
QString Tfr_options::MediaRowKey = "mediaFolders";

// The order must match the rows in CreateOptions, because CurrentCategory indexes both lists. The
// texts are compared exactly: the column shows "Tv Show", but routing tests for "TV Show".
const QStringList CategoryNames{"Media", "TV Show", "Movie", "Gamepad", "Other"};
int CurrentCategory = 0;
int CurrentStop = 0;
bool InCategory = false;
bool FolderEditing = false;
QPointer<TNFRListBox> OptionsBrowser;
QString BrowserPath;
int SerieIdPage = 1;
int MovieIdPage = 1;
QString IdEditColumn;

namespace {
bool SplashVisible() { return frm_splash && !frm_splash->isHidden(); }

// The drive whose folders the browser lists: ".." there goes back to the drives.
QString BrowserDrive;

// Browser entries that are files to take rather than folders to open.
constexpr int BrowserFileRole = Qt::UserRole + 1;
constexpr TColor BrowserSelectedColor = 0x0001016B;
const QString DatabaseFileName = QStringLiteral("Korlumax.db");

// Draws the browser's entries through Tfr_options::BrowserDrawItem, one line
// of the font's height each.
class TBrowserDelegate : public QStyledItemDelegate {
public:
    TBrowserDelegate(Tfr_options* options, QObject* parent) : QStyledItemDelegate(parent), options_(options) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The pointer is guarded because the browser lives on a page and may be painted when the
        // options frame is already gone.
        if (!options_) return;
        painter->save();
        options_->BrowserDrawItem(*painter, index.row(), option.rect, option.state & QStyle::State_Selected);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), QFontMetrics(option.font).height()};
    }

private:
    QPointer<Tfr_options> options_;
};

// "/media/usb" gives "/media" and "/media" gives "/". A path without any slash also gives "/", so
// the result is never empty, which FillBrowser would take for the drive list.
QString ParentFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Entries of a folder by name, the way a user sees them: without hidden ones.
QStringList FolderEntries(const QString& path, QDir::Filters filters) {
    // QDir leaves hidden entries out unless QDir::Hidden is asked for, and returns an empty list
    // for a folder it cannot read.
    return QDir(path).entryList(filters | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}
}  // namespace

Tfr_options::Tfr_options(QWidget* parent) : QFrame(parent) {
    setObjectName("fr_options");
    setGeometry(0, 0, 1920, 1080);
    hide();
    // A new screen starts a new run of the screen's state.
    CurrentCategory = 0;
    CurrentStop = 0;
    InCategory = false;
    FolderEditing = false;
    BrowserPath.clear();
    BrowserDrive.clear();
    SerieIdPage = 1;
    MovieIdPage = 1;
    IdEditColumn.clear();
}

// Pages already set (tests give their own) are kept.
void Tfr_options::CreatePages() {
    if (!fr_optionsMedia) fr_optionsMedia = new Tfr_optionsMedia(this);
    if (!fr_optionsTV) fr_optionsTV = new Tfr_optionsTV(this);
    if (!fr_optionsMovie) fr_optionsMovie = new Tfr_optionsMovie(this);
    if (!fr_optionsGamepad) fr_optionsGamepad = new Tfr_optionsGamepad(this);
    if (!fr_optionsOther) fr_optionsOther = new Tfr_optionsOther(this);
    if (!fr_optionsMovieCollections) fr_optionsMovieCollections = new Tfr_optionsMovieCollections(this);
    if (!fr_optionsTVIds) fr_optionsTVIds = new Tfr_optionsTVIds(this);
    if (!fr_optionsMovieIds) fr_optionsMovieIds = new Tfr_optionsMovieIds(this);
}

void Tfr_options::CreateOptions() {
    // A filled list marks the screen as built, so a second call neither adds labels nor loads the
    // store again.
    if (!CategoryList.isEmpty()) return;
    CreatePages();
    // Taken after CreatePages, since the array copies the page pointers as they are at this
    // moment.
    const std::pair<const char*, TOptionPage*> rows[] = {{"Media", fr_optionsMedia},
                                                         {"Tv Show", fr_optionsTV},
                                                         {"Movie", fr_optionsMovie},
                                                         {"Gamepad", fr_optionsGamepad},
                                                         {"Other", fr_optionsOther}};
    int top = 0;
    for (const auto& [caption, page] : rows) {
        CategoryList.append(GetOptionItem(caption, page, top, 40));
        // The labels stand 60 pixels apart, at tops 0, 60, 120, 180 and 240.
        top += 60;
    }
    fr_optionsGamepad->LoadImages();
    for (TOptionSubPage* sub : {static_cast<TOptionSubPage*>(fr_optionsTVIds),
                                static_cast<TOptionSubPage*>(fr_optionsMovieIds), fr_optionsMovieCollections}) {
        if (sub) sub->Init();
    }
    // The store is loaded before the Media page is built, so that the page's first CreateFrame
    // finds the options in place.
    LoadOptions();
    fr_optionsMedia->CreateFrame();
}

TOptionItem Tfr_options::GetOptionItem(const QString& lbl, TOptionPage* frame, int Top, int Left) {
    auto* label = new TJvLabel(lbl, this);
    // Lower case without spaces: "Tv Show" becomes "lbl_tvshow".
    label->setObjectName("lbl_" + lbl.toLower().remove(' '));
    label->setFont(DesignFont("Comic Sans MS", 48));
    SetFontColor(label, FontColor);
    // With the shadow in the font colour the label looks unselected; highlighting changes it, and
    // MoveCategory sets both colours back.
    label->ShadowColor = FontColor;
    label->adjustSize();
    label->move(Left, Top);
    label->show();
    return TOptionItem{label, frame};
}

void Tfr_options::CreateOptionItem(TOptionPage* frame) {
    if (frame) frame->CreateFrame();
}

TOptionPage* Tfr_options::CurrentPage() const {
    // Null for an index outside the list, which includes the time before CreateOptions has run;
    // callers check for it.
    if (CurrentCategory < 0 || CurrentCategory >= CategoryList.size()) return nullptr;
    return CategoryList[CurrentCategory].frame;
}

TJvLabel* Tfr_options::CurrentCategoryLabel() const {
    if (CurrentCategory < 0 || CurrentCategory >= CategoryList.size()) return nullptr;
    return CategoryList[CurrentCategory].lbl;
}

void Tfr_options::OptionKeyUp(TKey& Key, TShiftState) {
    // Must be noted before the key is passed on, because the page may open the browser while
    // handling it. If Enter opens the browser, the flag stays true and eventFilter swallows that
    // same Enter when it reaches the list. The next key finds the browser visible, the flag turns
    // false and the list's keys work.
    browserHiddenAtKey_ = !BrowserVisible();
    if (InCategory) {
        MediaKeyDown(Key);
        return;
    }
    if (CategoryList.isEmpty()) return;
    switch (Key) {
        case VK_UP:
            MoveCategory(-1);
            break;
        case VK_DOWN:
            MoveCategory(1);
            break;
        case VK_RIGHT:
            // Both values are set before Activate, because the page highlights the stop that
            // CurrentStop names. CurrentStop is shared, so it may still hold another page's stop.
            InCategory = true;
            CurrentStop = 0;
            if (TOptionPage* page = CurrentPage()) page->Activate();
            break;
        case 'B':
            CloseOptions();
            break;
        default:  // Enter, Left and the rest: nothing
            break;
    }
}

// Needs a filled CategoryList and a valid CurrentCategory; OptionKeyUp returns early on an empty
// list.
void Tfr_options::MoveCategory(int step) {
    const int count = static_cast<int>(CategoryList.size());
    const TOptionItem current = CategoryList[CurrentCategory];
    current.frame->hide();
    SetFontColor(current.lbl, FontColor);
    current.lbl->ShadowColor = FontColor;
    // Adding count keeps the value from going negative, so the column wraps both ways: with five
    // categories, up from 0 gives (0 - 1 + 5) % 5 = 4, and down from 4 gives 10 % 5 = 0.
    CurrentCategory = (CurrentCategory + step + count) % count;
    // CreateFrame also makes the browser anew on pages that have one, so OptionsBrowser then
    // belongs to the page being shown.
    CreateOptionItem(CategoryList[CurrentCategory].frame);
    HighlightOptionLabel(CategoryList[CurrentCategory].lbl);
}

// The category, the page and InCategory stay for the next opening.
void Tfr_options::CloseOptions() {
    hide();
    // Stands in when there is no screen host. It is a named local because links is a reference and
    // must not outlive what it refers to.
    const TOptionsLinks none;
    const TOptionsLinks& links = ScreenHostInst ? ScreenHostInst->OptionsLinks : none;
    // The classic layout empties its lists and their targets before ClassicInit fills the home
    // screen again; the modern layout needs only its own start call. Each link is optional and is
    // tested before the call.
    if (LayoutKind == TKorluLayout::Classic) {
        if (links.ClearClassicHomeList) links.ClearClassicHomeList();
        if (links.ClearFileList) links.ClearFileList();
        ListEntryTargets.clear();
        if (links.ClassicInit) links.ClassicInit();
    } else if (links.ModernInit) {
        links.ModernInit();
    }
}

void Tfr_options::MediaKeyDown(TKey Key) {
    if (TOptionPage* page = CurrentPage()) page->MediaKeyDown(Key);
}

void Tfr_options::SetOptionColor() {
    // Reaches direct children only, such as the category labels. What lies inside a page is
    // coloured by that page, through SetPagesOptionColor.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) ApplyThemeToControl(child);
}

void Tfr_options::SetPagesOptionColor() {
    // The collections editor follows too: its rows made after a theme change
    // take the new colours, and would vanish on a background left in the old one.
    const QList<QWidget*> pages{fr_optionsMedia,   fr_optionsTV,      fr_optionsTVIds,  fr_optionsMovie,
                                fr_optionsMovieIds, fr_optionsGamepad, fr_optionsOther, fr_optionsMovieCollections};
    // TOptionPage and TOptionSubPage are separate branches of QFrame, so at most one of the two
    // casts succeeds for an entry. A null page fails both and is skipped.
    for (QWidget* page : pages) {
        if (auto* option = qobject_cast<TOptionPage*>(page)) option->SetOptionColor();
        if (auto* sub = qobject_cast<TOptionSubPage*>(page)) sub->SetOptionColor();
    }
}

// The order words form the outer loop, so the stops come out in the order of ControlOrder, and in
// child order within one word. Words match as substrings: a hint that holds two of them puts its
// label in the list twice. Labels are appended, so the caller passes an empty list to get only
// this page's stops.
void Tfr_options::CreateFrameNavList(QWidget* control, QList<TJvLabel*>& LabelList, const QStringList& ControlOrder) {
    const auto children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QString& word : ControlOrder) {
        for (QWidget* child : children) {
            const QString hint = ControlHint(child);
            if (!hint.contains("nav")) continue;
            if (auto* label = qobject_cast<TJvLabel*>(child)) {
                if (!hint.contains(word)) continue;
                LabelList.append(label);
                QFont font = label->font();
                font.setPixelSize(48);  // 36 points
                label->setFont(font);
                ApplyThemeToControl(label);
            } else if (qobject_cast<QGroupBox*>(child)) {
                for (QWidget* inner : child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    const QString innerHint = ControlHint(inner);
                    if (!innerHint.contains("nav") || !innerHint.contains(word)) continue;
                    ApplyThemeToControl(inner);
                    if (auto* label = qobject_cast<TJvLabel*>(inner)) LabelList.append(label);
                }
            }
        }
    }
}

bool Tfr_options::SetBoolOptionLabel(TJvLabel* lbl, const QString& OptionName) {
    // Only "1" counts as on. A missing option reads "0", so the first toggle turns it on.
    const QString value = GetOption(OptionName, "0") == "1" ? "0" : "1";
    SaveIniOption("settings", OptionName, value);
    setOption(OptionName, value);
    if (lbl) SetLabelText(lbl, value == "1" ? "Yes" : "No");
    return value == "1";
}

TJvLabel* Tfr_options::CreateGroupBoxLabel(const QString& Caption) {
    auto* label = new TJvLabel(Caption, this);
    label->hide();
    // Sets the left edge only; the top stays as it is until the caller places the label in its
    // list.
    label->move(16, label->y());
    label->ShadowColor = FontColor;
    return label;
}

QStringList Tfr_options::GetGroupBoxLabels(QGroupBox* gb) {
    QStringList texts;
    if (!gb) return texts;
    // The child order is the stored folder order, so the labels' place among the children matters
    // and not their position on the screen. Every direct QLabel counts, so a box used as a folder
    // list must hold no other labels.
    for (QLabel* label : gb->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) texts.append(label->text());
    return texts;
}

// The browser.

void Tfr_options::CreateBrowser(int Left, int Top, int Width, QWidget* parent) {
    // There is one browser at a time. Deleting it clears the QPointer, and deleting null on the
    // first call does nothing. Pointers to the old list held elsewhere dangle unless they are
    // guarded too.
    delete OptionsBrowser.data();
    auto* box = new TNFRListBox(parent);
    box->setObjectName("OptionsBrowser");
    box->setFont(DesignFont("Comic Sans MS", 36));
    SetFontColor(box, FontColor);
    SetBackColor(box, BackColor);
    box->setGeometry(Left, Top, Width, 900);
    // A view does not own its delegate, so the list is made its parent and both go together.
    box->setItemDelegate(new TBrowserDelegate(this, box));
    box->setUniformItemSizes(true);
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    box->hide();
    // Routes the list's key presses through eventFilter; without it Enter, 'A' and 'B' would never
    // reach BrowserKeyDown.
    box->installEventFilter(this);
    OptionsBrowser = box;
}

bool Tfr_options::BrowserVisible() const { return OptionsBrowser && !OptionsBrowser->isHidden(); }

void Tfr_options::ListDrivesOfType(QStringList& Drives) { Drives.append(UserDrives()); }

QString Tfr_options::BrowserEntryPath(const QString& entry) {
    return BrowserPath.isEmpty() ? entry : PathJoin(BrowserPath, entry);
}

bool Tfr_options::BrowserEntryIsFile(int Index) {
    if (!OptionsBrowser || Index < 0 || Index >= OptionsBrowser->count()) return false;
    // Only file entries carry the role. For folders, drives and ".." the data is empty and reads
    // as false.
    return OptionsBrowser->item(Index)->data(BrowserFileRole).toBool();
}

QString Tfr_options::ActiveObjectName() const {
    const QString category = CategoryNames.value(CurrentCategory);
    // Only these two pages pick files. For the others the name is empty, so FillBrowser lists
    // folders alone.
    if (category != "Media" && category != "Other") return {};
    TOptionPage* page = CurrentPage();
    return page ? page->GetActiveObjectName() : QString();
}

void Tfr_options::OpenBrowser() {
    if (!OptionsBrowser) return;
    FillBrowser(QString());
    OptionsBrowser->setCurrentRow(0);
    OptionsBrowser->show();
    OptionsBrowser->setFocus();
}

// Example: choosing the drive "/media/usb" sets BrowserPath and BrowserDrive to it. "Films" then
// leads to "/media/usb/Films", ".." leads back to "/media/usb", and a second ".." equals
// BrowserDrive and so shows the drives. BrowserDrive is what stops the climb; without it ".."
// would go on to "/media" and "/".
void Tfr_options::FillBrowser(const QString& folder) {
    if (!OptionsBrowser) return;
    TNFRListBox* box = OptionsBrowser;
    if (folder.isEmpty()) {
        box->clear();
        BrowserPath.clear();
        // Cleared together with BrowserPath: both are empty while the drives are listed, and the
        // next entry chosen is then taken as a drive.
        BrowserDrive.clear();
        QStringList drives;
        ListDrivesOfType(drives);
        box->addItems(drives);
        box->setCurrentRow(0);
        return;
    }
    if (folder == "..") {
        if (BrowserPath.isEmpty() || BrowserPath == BrowserDrive) {
            FillBrowser(QString());
            return;
        }
        BrowserPath = ParentFolder(BrowserPath);
    } else if (BrowserPath.isEmpty()) {
        BrowserPath = folder;
        BrowserDrive = folder;
    } else {
        BrowserPath = PathJoin(BrowserPath, folder);
    }

    box->clear();
    // A folder that cannot be listed shows no entries but still offers "..".
    box->addItems(FolderEntries(BrowserPath, QDir::Dirs));
    QStringList files;
    // The focused row decides which files are offered: executable files for a program row, and for
    // a database row the one known file name, if it exists in this folder.
    const QString rowName = ActiveObjectName();
    if (rowName.contains("Program")) {
        files = FolderEntries(BrowserPath, QDir::Files | QDir::Executable);
    } else if (rowName.contains("Database") && QFileInfo(PathJoin(BrowserPath, DatabaseFileName)).isFile()) {
        files = {DatabaseFileName};
    }
    for (const QString& file : files) {
        // Giving the list as parent appends the item, so files follow the folders.
        auto* item = new QListWidgetItem(file, box);
        item->setData(BrowserFileRole, true);
    }
    // Inserted after everything else so that it stands at row 0, which is also the row selected
    // next.
    box->insertItem(0, "..");
    box->setCurrentRow(0);
}

void Tfr_options::BrowserDrawItem(QPainter& painter, int Index, const QRect& Rect, bool selected) {
    if (!OptionsBrowser || Index < 0 || Index >= OptionsBrowser->count()) return;
    TColor text = selected ? clWhite : FontColor;
    // Comes after the selection colour and overrides it, so a file stays red when selected and
    // only its background shows the selection.
    if (BrowserEntryIsFile(Index)) text = clRed;
    painter.fillRect(Rect, ToQColor(selected ? BrowserSelectedColor : BackColor));
    painter.setPen(ToQColor(text));
    painter.setFont(OptionsBrowser->font());
    painter.drawText(Rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     OptionsBrowser->item(Index)->text());
}

void Tfr_options::BrowserKeyDown(TKey& Key, TShiftState) {
    if (!OptionsBrowser) return;
    // A guarded copy, because the page called below may replace or destroy the browser. The lambda
    // then hides the list that took the key, if it still exists, and not a new one.
    const QPointer<TNFRListBox> box = OptionsBrowser;
    const QString category = CategoryNames.value(CurrentCategory);
    TOptionPage* page = CurrentPage();
    const auto hideBrowser = [&box] {
        if (box) box->hide();
    };
    switch (Key) {
        case VK_RETURN: {
            const int row = box->currentRow();
            // Nothing is selected, so there is nothing to open or take.
            if (row < 0) return;
            if (BrowserEntryIsFile(row)) {
                if (category == "Media" && page) page->BrowserSelectItem();
                if (category == "Other" && page) page->BrowserSelectFile();
                hideBrowser();
            } else {
                // Copied out of the item, because FillBrowser clears the list while it still needs
                // the text.
                const QString entry = box->item(row)->text();
                FillBrowser(entry == ".." && BrowserPath == BrowserDrive ? QString() : entry);
            }
            break;
        }
        case 'A':
            if (category == "Other") {
                if (page) page->BrowserSelectFile();  // hides the browser itself
            } else {
                // The gamepad page takes no folders, so there 'A' only closes the browser.
                if (category != "Gamepad" && page) page->BrowserAddItem();
                hideBrowser();
            }
            break;
        case 'B':
            hideBrowser();
            break;
        default:
            break;
    }
}

bool Tfr_options::eventFilter(QObject* watched, QEvent* event) {
    // Other events and other objects keep their normal handling. OptionsBrowser is compared at the
    // time of the event, so a replaced list no longer counts.
    if (event->type() != QEvent::KeyPress || watched != OptionsBrowser.data()) {
        return QFrame::eventFilter(watched, event);
    }
    TKeyPress press = KeyPressOf(*static_cast<QKeyEvent*>(event));
    // Returning false lets the list handle the key itself, which keeps the arrow keys moving the
    // selection. Returning true further down ends the event here.
    if (press.Key != VK_RETURN && press.Key != 'A' && press.Key != 'B') return false;  // the list's own keys
    // The key that opened the browser went to the page already.
    if (browserHiddenAtKey_) return true;
    Guarded("BrowserKeyDown", [&] { BrowserKeyDown(press.Key, press.Shift); });
    return true;
}

// Helpers of the TMDB-id editors.

void Tfr_options::MoveMediaOptions(int count, bool decr) {
    const QString category = CategoryNames.value(CurrentCategory);
    TIdEditorPage* editor = category == "TV Show" ? fr_optionsTVIds
                            : category == "Movie" ? fr_optionsMovieIds
                                                  : nullptr;
    // Categories without an id editor, and editors that were not set, ignore the call.
    if (!editor) return;
    int target;
    if (count == -1) {
        target = 0;
    } else if (count == -2) {
        // GetOptionCount is the number of rows less one, which is the index of the last row.
        target = editor->GetOptionCount();
    } else {
        target = decr ? CurrentStop - count : CurrentStop + count;
    }
    // The lower end is clamped here: from stop 3, five rows up gives -2 and so row 0. A target
    // past the last row is left to the editor's SelectNewItem.
    editor->SelectNewItem(qMax(0, target));
}

int Tfr_options::GetLeftOverStartPos(bool TV) {
    int items = 0;
    if (ScreenHostInst) {
        const std::function<int()>& count = TV ? ScreenHostInst->OptionsLinks.SeriesCount : ScreenHostInst->OptionsLinks.MovieCount;
        if (count) items = count();
    }
    // 47 items leave 47 % 15 = 2 rows on the last page. 45 items leave 0, which means a full last
    // page and gives 15. An empty list, or no screen host, gives 15 as well.
    const int leftOver = items % 15;
    return leftOver == 0 ? 15 : leftOver;
}

// The file name's type picks the path. A video file goes through the movie handler to the movie's
// database id and then to its row; any other name is looked up as a series. If a step finds
// nothing, the link keeps Id 0 and an empty Ident, but it is never null, so callers need only test
// the Id.
TMediaLinkPtr Tfr_options::GetMediaLink(const QString& filename) {
    auto link = std::make_unique<TMediaLink>();
    link->Filename = filename;
    if (IsVideoFile(filename)) {
        const TMoviePtr movie = MovieHandlerInst ? MovieHandlerInst->GetMovieByFileName(filename) : nullptr;
        const TMovie_DtoPtr row = movie ? GetMovieDtoById(movie->DBId) : nullptr;
        if (row) {
            link->Id = row->Id;
            link->Ident = row->Imdb;
        }
    } else if (const TSerie_DtoPtr row = FindSerieDtoByName(filename)) {
        link->Id = row->Id;
        link->Ident = row->Ident;
        link->Ended = row->Ended;
    }
    return link;
}

void Tfr_options::LoadOptions() {
    LoadOptionStore([](const QString& key, const QString& stored) {
        // A token from another user or machine reads empty: sign in again.
        if (key != "dbpass") return TYoutubeHandler::DecryptData(stored);
        // A "dbpass" that does not unprotect is a plain password of an older
        // file and is used as it stands.
        const auto plain = UnprotectData(stored);
        return plain ? *plain : stored;
    });
    LoadMediaLists();
}

// The leading "::" picks the free function of the same name. Without it the member would call
// itself without end; the same holds for the other forwarding members below.
QStringList Tfr_options::SplitFolderList(const QString& value) { return ::SplitFolderList(value); }

QString Tfr_options::JoinFolderList(const QStringList& items) { return ::JoinFolderList(items); }

void Tfr_options::LoadMediaLists() {
    // Emptied first, so that loading again does not keep folders from the run before.
    MediaFolderList.clear();
    SeriesFolderList.clear();
    MovieFolderList.clear();
    if (SplashVisible()) frm_splash->SetText("Loading folders");
    LoadFolderLists();
}

void Tfr_options::setOption(const QString& option, const QString& value) { ::setOption(option, value); }

void Tfr_options::SaveIniOption(const QString& section, const QString& option, const QString& value) {
    ::SaveIniOption(section, option, value);
}


QString Tfr_options::FolderListKey(const QString& category) {
    // Follows the media page's current row, so the row key must be that of the folder row when
    // folders are stored. Otherwise the list would go under the option of another row.
    if (category == "Media") return MediaRowKey;
    if (category == "TV Show") return "seriespath";
    if (category == "Movie") return "moviespath";
    return QString();
}

void Tfr_options::SaveMediaFolders(const QString& option, const QStringList& items) {
    // The parameter is a category name such as "Movie", not an option key. A category without a
    // folder list gives an empty key, and nothing is stored.
    const QString key = FolderListKey(option);
    if (key.isEmpty()) return;
    // Two folders "/a" and "/b" become "/a;/b;". The same text goes to the file and to memory, so
    // both hold one form.
    const QString value = JoinFolderList(items);
    SaveIniOption("settings", key, value);
    setOption(key, value);
}

void Tfr_options::SaveSQLOption(const QString& Table, const QString& Field, const QString& Value, const QString& Id,
                                const QString& IdValue) {
    ::SaveSQLOption(Table, Field, Value, Id, IdValue);
}
