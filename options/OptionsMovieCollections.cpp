/*
 * Keeps the movie collections in memory and in two database tables, and runs the options page that
 * edits them. The free functions change CollectionList and the tables together; the page's widgets
 * are a view of that list, matched to it by SyncCollectionRows. Keys enter at FrameKeyDown, which
 * passes them to the on-screen keyboard, the confirm box, the open movie list or the collection
 * list. Typed text comes back through the links set in LinkKeyboard, and NamingState decides which
 * label it belongs to. When movies lack a release date, a request to fetch the dates takes the
 * place of the lists.
 */
#include "options/OptionsMovieCollections.h"

#include "screens/AppTheme.h"
#include "screens/Confirm.h"
#include "screens/FileSorting.h"
#include "screens/ScreenHost.h"
#include "screens/SplashScreen.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "library/Database.h"
#include "library/JSONRequests.h"
#include "library/MoviesDatabase.h"
#include "options/PageControls.h"
#include "options/OptionsMedia.h"
#include "screens/MovieHandler.h"
#include "screens/SerieHandler.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSqlError>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The order of this list is also the order of the rows on the page, and SelectedCollection is an
// index into it. Adding or removing an item therefore shifts what that index means.
TCollectionList CollectionList;

namespace {

// Messages run inside this call, so other code of the program may execute before it returns.
// Callers must not hold iterators into shared lists across it.
void SplashText(const QString& text) {
    if (!frm_splash || !frm_splash->isVisible()) return;
    frm_splash->SetText(text);
    LetMessagesRun();
}

// Runs the statements of `work` as one transaction on the program's
// connection: all of them or none.
template <typename Fn>
void InTransaction(Fn&& work) {
    // QSqlDatabase is a handle to a shared connection, so the statements of work take part in this
    // transaction only if they run on that same connection.
    QSqlDatabase db = myCon().Handle();
    if (!db.transaction()) throw EDatabaseError("Could not start a transaction: " + db.lastError().text());
    try {
        work();
    } catch (...) {
        // The rollback comes before the rethrow, so a caller that catches the error finds the
        // tables as they were. The bare throw keeps the type of the original exception.
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // The error text is read before the rollback, because a further call on the connection can
        // replace the last error.
        const QString error = db.lastError().text();
        db.rollback();
        throw EDatabaseError("Could not commit: " + error);
    }
}

void DropFromList(const TCollectionItemPtr& item) {
    // Compares pointers, not ids, so a new item that has no id yet is found too. The argument must
    // not be a reference to an element of CollectionList itself, since std::remove moves the
    // elements while it still compares against it.
    CollectionList.erase(std::remove(CollectionList.begin(), CollectionList.end(), item), CollectionList.end());
}

// The movie at a position of a collection; null when the position is outside
// the list or the library no longer has the movie.
TMoviePtr MovieAt(const TCollectionItem& collection, int index) {
    if (index < 0 || index >= collection.Movies.size()) return nullptr;
    return GetCollectionMovie(collection.Movies.at(index));
}

// Moves one place and stops at the ends: with three movies and index 2, a step of 1 leaves the
// index at 2 and returns that same last movie. MovieIndex is written only when a movie was found,
// so after a null result the caller still has its old position.
TMoviePtr StepCollection(int CollectionId, int& MovieIndex, int step) {
    const TCollectionItemPtr collection = FindCollection(CollectionId);
    if (!collection || collection->Movies.isEmpty()) return nullptr;
    int index = MovieIndex;
    const int last = static_cast<int>(collection->Movies.size()) - 1;
    if (step > 0 && index < last) ++index;
    if (step < 0 && index > 0) --index;
    TMoviePtr movie = MovieAt(*collection, index);
    if (movie) MovieIndex = index;
    return movie;
}

}  // namespace

// Works in two passes: first the ids and names, then the movies of each collection. If the first
// query fails, the items read up to then stay in the list with empty movie lists.
void LoadCollections() {
    CollectionList.clear();
    try {
        QSqlQuery query = OpenQuery("SELECT Id, Name FROM collections");
        while (query.next()) {
            const QString name = query.value("Name").toString();
            SplashText("Creating " + name);
            auto item = std::make_shared<TCollectionItem>();
            CollectionList.push_back(item);
            SplashText("Created " + name);
            item->Id = query.value("Id").toInt();
            item->Name = name;
        }
    } catch (const std::exception& e) {
        logging("Error loading collections: " + ExceptionMessage(e));
        return;
    }
    // A copy: messages run in between, and nothing may hold the list's iterators then.
    const TCollectionList collections = CollectionList;
    for (const TCollectionItemPtr& item : collections) {
        SplashText("Loading " + item->Name);
        try {
            // A failure here concerns one collection: it stays without movies, the error is logged
            // and the loop goes on with the next.
            item->Movies = LoadCollectionMovies(item->Id);
        } catch (const std::exception& e) {
            logging("Error loading collections: " + ExceptionMessage(e));
        }
        LetMessagesRun();
    }
}

// The left join keeps ids that have no row in the movies table, so the result can hold movies the
// library does not know. Errors pass to the caller; the two callers here log them.
QList<int> LoadCollectionMovies(int CollectionId) {
    QList<int> movies;
    QSqlQuery query = OpenQuery(
        "SELECT cm.MOVIE FROM collection_movie cm LEFT JOIN movies m ON cm.Movie = m.Id "
        "WHERE cm.collection = :collection ORDER BY m.ReleaseDate",
        {{"collection", CollectionId}});
    while (query.next()) movies.append(query.value(0).toInt());
    return movies;
}

const TCollectionList& GetCollections() { return CollectionList; }

// The returned pointer shares ownership, so the item stays valid for the caller even if it is
// dropped from the list meanwhile.
TCollectionItemPtr FindCollection(int CollectionId) {
    for (const TCollectionItemPtr& item : CollectionList) {
        if (item->Id == CollectionId) return item;
    }
    return nullptr;
}

TMoviePtr GetCollectionNextMovie(int CollectionId, int& MovieIndex) { return StepCollection(CollectionId, MovieIndex, 1); }

TMoviePtr GetCollectionPreviousMovie(int CollectionId, int& MovieIndex) {
    return StepCollection(CollectionId, MovieIndex, -1);
}

// The result is -1 for an unknown collection, for an empty one, and also when the last id belongs
// to a movie that the library no longer has.
int GetCollectionLastMovieId(int CollectionId) {
    const TCollectionItemPtr collection = FindCollection(CollectionId);
    if (!collection || collection->Movies.isEmpty()) return -1;
    const TMoviePtr movie = MovieAt(*collection, static_cast<int>(collection->Movies.size()) - 1);
    return movie ? movie->DBId : -1;
}

// Answers from memory, not from the tables, so it holds as of the last load or edit.
bool IsMoviePartOfCollection(int movieId) {
    return std::any_of(CollectionList.begin(), CollectionList.end(),
                       [movieId](const TCollectionItemPtr& item) { return item->Movies.contains(movieId); });
}

// The new item is listed at once but has no database row. It must end in SaveNewCollection, which
// either gives it an id or takes it off the list again.
TCollectionItemPtr AddCollectionItem() {
    auto item = std::make_shared<TCollectionItem>();
    CollectionList.push_back(item);
    return item;
}

// On failure the item is removed from the list, so the caller has only its own pointer and any row
// widgets left to clean up. The item's fields change only after the commit.
bool SaveNewCollection(const TCollectionItemPtr& item, const QString& name) {
    if (!item) return false;
    if (name.isEmpty()) {
        DropFromList(item);
        return false;
    }
    try {
        // The id is held outside the item until the commit has gone through; a rollback thus
        // cannot leave the item with the id of a row that does not exist.
        int newId = 0;
        InTransaction([&] {
            AddSql("INSERT INTO collections (Name) VALUES (:name)");
            AddQueryParam(TQueryParam("name", name));
            ExecutePending();
            newId = LastInsertId("collections");
            // Throwing inside the transaction is what undoes the insert above; a plain return
            // would let it be committed.
            if (newId <= 0) throw EDatabaseError("The new collection got no id");
            // Movie rows that a collection of this id left behind (a database
            // that did not cascade its deletes) must not pass to the new one.
            AddSql("DELETE FROM collection_movie WHERE Collection = :collection");
            AddQueryParam(TQueryParam("collection", newId));
            ExecutePending();
        });
        item->Id = newId;
        item->Name = name;
        item->Movies.clear();
        return true;
    } catch (const std::exception& e) {
        logging("Error saving collection " + name + ": " + ExceptionMessage(e));
        DropFromList(item);
        return false;
    }
}

// No cleanup is needed on failure, because SaveNewCollection has already taken the item off the
// list. The caller then gets null.
TCollectionItemPtr CreateCollection(const QString& name) {
    TCollectionItemPtr item = AddCollectionItem();
    return SaveNewCollection(item, name) ? item : nullptr;
}

// An empty name is refused before anything changes. The false result covers this case as well as a
// failed statement, and only the latter is logged.
bool RenameCollection(const TCollectionItemPtr& item, const QString& name) {
    if (!item || name.isEmpty()) return false;
    item->Name = name;
    try {
        AddSql("UPDATE collections SET Name = :name WHERE Id = :id");
        AddQueryParam(TQueryParam("name", name));
        AddQueryParam(TQueryParam("id", item->Id));
        ExecutePending();
        return true;
    } catch (const std::exception& e) {
        logging("Error renaming collection " + name + ": " + ExceptionMessage(e));
        return false;
    }
}

// The item leaves the list whether or not the transaction succeeded. Other holders of the pointer
// keep an object with an empty movie list.
void RemoveCollection(const TCollectionItemPtr& item) {
    if (!item) return;
    try {
        InTransaction([&] {
            // The movie links go first and the collection after them, so the delete does not
            // depend on the database cascading. One transaction holds both, so links cannot remain
            // without their collection.
            AddSql("DELETE FROM collection_movie WHERE Collection = :collection");
            AddQueryParam(TQueryParam("collection", item->Id));
            ExecutePending();
            AddSql("DELETE FROM collections WHERE Id = :id");
            AddQueryParam(TQueryParam("id", item->Id));
            ExecutePending();
        });
    } catch (const std::exception& e) {
        logging("Error deleting collection " + item->Name + ": " + ExceptionMessage(e));
    }
    item->Movies.clear();
    DropFromList(item);
}

void IncludeCollectionMovie(const TCollectionItemPtr& item, int movieId) {
    if (!item) return;
    // The movie is appended at the end first, so memory has it even if the reload below fails.
    item->Movies.append(movieId);
    try {
        AddSql("INSERT INTO collection_movie (Collection, Movie) VALUES (:collection, :movie)");
        AddQueryParam(TQueryParam("collection", item->Id));
        AddQueryParam(TQueryParam("movie", movieId));
        ExecutePending();
    } catch (const std::exception& e) {
        logging("Error adding movie to collection " + item->Name + ": " + ExceptionMessage(e));
    }
    try {
        // Reading the list back puts the new movie in its place by release date. If the insert
        // failed but this query works, the movie appended above disappears again, and memory
        // matches the table.
        item->Movies = LoadCollectionMovies(item->Id);
    } catch (const std::exception& e) {
        logging("Error loading collections: " + ExceptionMessage(e));
    }
}

// Both halves remove each occurrence of the movie: removeAll in memory, and the statement without
// a limit in the table. The order of the remaining movies is unchanged, so no reload is needed.
void ExcludeCollectionMovie(const TCollectionItemPtr& item, int movieId) {
    if (!item) return;
    item->Movies.removeAll(movieId);
    try {
        AddSql("DELETE FROM collection_movie WHERE Collection = :collection AND Movie = :movie");
        AddQueryParam(TQueryParam("collection", item->Id));
        AddQueryParam(TQueryParam("movie", movieId));
        ExecutePending();
    } catch (const std::exception& e) {
        logging("Error removing movie from collection " + item->Name + ": " + ExceptionMessage(e));
    }
}

// Gives null while there is no movie handler, so code that walks a collection has to cope with
// null for any id.
TMoviePtr GetCollectionMovie(int movieId) {
    return MovieHandlerInst ? MovieHandlerInst->GetMovieById(movieId) : nullptr;
}

// ---------------------------------------------------------------- the editor

TCollectionEditorLinks CollectionEditorLinks;

namespace {

const QString SolidIcons = QStringLiteral("Font Awesome 5 Free Solid");
// CheckGlyph and PlusGlyph are more than decoration: MovieListKeyDown reads them back from the row
// to decide between removing and adding the movie. Changing how a row shows its state means
// changing that test as well.
const QChar CheckGlyph(0xF00C);
const QChar PlusGlyph(0xF067);
const QChar EditGlyph(0xF044);
const QChar DeleteGlyph(0xF2ED);
const QChar SearchGlyph(0xF002);
// Size 24 of the design, in pixels at 96 DPI.
constexpr int RowFontPx = 32;
constexpr int MovieRowHeight = 51;
const char* const RequirementText =
    "This functionality requires all movies to contain a release date. At least 1 of your movies does not contain "
    "the date. Hit enter on de update button below to update the movies and retrieve it. If this message does not "
    "go away, fix your movie ID's, one of them will be missing or incorrect.";

QFont IconFontOf(int pixelSize) { return IconFont(SolidIcons, pixelSize); }

// A cell of a collection or movie row.
TJvLabel* MakeRowLabel(QWidget* parent, const QString& name, const QString& family, const QString& caption) {
    // The label belongs to its parent panel and is deleted with it. Icon cells need the icon font,
    // since their caption is a single glyph of that font.
    auto* label = new TJvLabel(caption, parent);
    label->setObjectName(name);
    label->setFont(family == SolidIcons ? IconFontOf(RowFontPx) : DesignFont(family, RowFontPx));
    SetFontColor(label, FontColor);
    label->ShadowColor = FontColor;
    return label;
}

// Builds a scroll area without visible bars, which is moved from code instead. The content widget
// and its layout are handed back through the last two parameters so that rows can be added later.
QScrollArea* MakeScrollBox(QWidget* parent, const QString& name, QWidget*& content, QVBoxLayout*& layout) {
    auto* box = new QScrollArea(parent);
    box->setObjectName(name);
    box->setFrameShape(QFrame::NoFrame);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setWidgetResizable(true);
    box->setGeometry(40, 136, 1065, 933);
    // Created without a parent because setWidget below makes the scroll area its owner. The layout
    // is installed before that call, as QScrollArea needs it to size the content.
    content = new QWidget;
    content->setObjectName(name + "_content");
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch keeps a few rows together at the top instead of spread over the height. It has
    // to stay the last layout item, which is why rows are inserted at count() - 1.
    layout->addStretch(1);
    box->setWidget(content);
    return box;
}

// The edit box shows its focus by the colours it has while disabled.
void SetDisabledColors(TJvEdit* edit, TColor back, TColor text) {
    edit->DisabledColor = back;
    edit->DisabledTextColor = text;
    QPalette palette = edit->palette();
    for (QPalette::ColorGroup group : {QPalette::Disabled, QPalette::Inactive, QPalette::Active}) {
        palette.setColor(group, QPalette::Base, ToQColor(back));
        palette.setColor(group, QPalette::Window, ToQColor(back));
        palette.setColor(group, QPalette::Text, ToQColor(text));
    }
    edit->setPalette(palette);
    edit->setAutoFillBackground(true);
}

}  // namespace

// Creates the fixed parts of the page; movie rows are added by Init and collection rows by
// SyncCollectionRows. Both scroll boxes, and the date request with the controls it replaces, use
// the same area, so one set must be hidden before the other is shown.
Tfr_optionsMovieCollections::Tfr_optionsMovieCollections(QWidget* parent) : TOptionSubPage(parent) {
    setObjectName("fr_optionsMovieCollections");
    setGeometry(302, 0, 1618, 1080);
    hide();

    option_newcollection =
        MakeOptionLabel(this, "option_newcollection", "Create new collection", {40, 3, 0, 67}, "nav", 48, false);
    lbl_prev = MakeOptionLabel(this, "lbl_prev", "< Previous", {40, 76, 0, 67}, "", 48, false);
    lbl_pgcount = MakeOptionLabel(this, "lbl_pgcount", "", {540, 76, 0, 67}, "", 48, false);
    lbl_next = MakeOptionLabel(this, "lbl_next", "Next >", {938, 76, 0, 67}, "", 48, false);

    lbl_requirement_text = MakeOptionLabel(this, "lbl_requirement_text", RequirementText, {40, 3, 0, 0}, "", 48, false);
    lbl_requirement_text->setWordWrap(true);
    lbl_requirement_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_requirement_text->setGeometry(40, 3, 1200, 410);
    lbl_requirement_text->hide();
    lbl_requirement_btn = MakeOptionLabel(this, "lbl_requirement_btn", "Update", {538, 442, 0, 67}, "nav", 48, false);
    lbl_requirement_btn->setAlignment(Qt::AlignCenter);
    // The frame is drawn in the label's font colour, so it shows the focus with the text.
    lbl_requirement_btn->setFrameShape(QFrame::Box);
    lbl_requirement_btn->setLineWidth(3);
    lbl_requirement_btn->resize(lbl_requirement_btn->sizeHint() + QSize(40, 10));
    lbl_requirement_btn->hide();
    progr_requirement = new QProgressBar(this);
    progr_requirement->setObjectName("progr_requirement");
    progr_requirement->setGeometry(40, 536, 1200, 65);
    progr_requirement->setTextVisible(false);
    progr_requirement->hide();

    sb_optCollections = MakeScrollBox(this, "sb_optCollections", collectionsContent_, collectionsLayout_);
    // Local variables are enough for the movie list, since CreateMovieRow reaches the content and
    // its layout through the scroll box. The collection list keeps both as members because its
    // rows come and go.
    QWidget* movieContent = nullptr;
    QVBoxLayout* movieLayout = nullptr;
    sb_optMovielist = MakeScrollBox(this, "sb_optMovielist", movieContent, movieLayout);
    sb_optMovielist->hide();

    pnl_search = new QFrame(this);
    pnl_search->setObjectName("pnl_search");
    pnl_search->setGeometry(40, 8, 1065, 77);
    pnl_search->hide();
    edit_search = new TJvEdit(pnl_search);
    edit_search->setObjectName("edit_search");
    edit_search->setProperty("Hint", "nav");
    edit_search->setFont(DesignFont("Comic Sans MS", 48));
    edit_search->setFrame(false);
    edit_search->setGeometry(0, 0, 985, 77);
    // The box stays disabled, so Qt never gives it the input focus and keys keep arriving at
    // FrameKeyDown. Its text is written by the on-screen keyboard through SetSearchText.
    edit_search->setEnabled(false);
    lbl_searchIcon = new TJvLabel(SearchGlyph, pnl_search);
    lbl_searchIcon->setObjectName("lbl_searchIcon");
    lbl_searchIcon->setFont(IconFontOf(48));
    lbl_searchIcon->setAlignment(Qt::AlignCenter);
    lbl_searchIcon->setGeometry(995, 0, 70, 77);
    SetDisabledColors(edit_search, BackColor, FontColor);

    LinkKeyboard();
}

Tfr_filesort* Tfr_optionsMovieCollections::Keyboard() const { return ScreenHostInst ? ScreenHostInst->fr_filesort : nullptr; }

// Has no effect while the keyboard does not exist; the links are then missing until this runs
// again with one. The lambdas live in the keyboard and can outlast the page, so they hold a
// QPointer and answer with false or an empty text once the page is gone.
void Tfr_optionsMovieCollections::LinkKeyboard() {
    Tfr_filesort* keyboard = Keyboard();
    if (!keyboard) return;
    const QPointer<Tfr_optionsMovieCollections> page = this;
    TKeyboardCollectionEditor& link = keyboard->CollectionEditor;
    link.Visible = [page] {
        // isHidden looks at a widget's own flag only, so the parent is tested separately.
        // isVisible would also turn false when some window further up is not shown.
        return page && !page->isHidden() && page->parentWidget() && !page->parentWidget()->isHidden();
    };
    link.MovieListVisible = [page] { return page && !page->sb_optMovielist->isHidden(); };
    link.SearchText = [page] { return page ? page->edit_search->text() : QString(); };
    link.SetSearchText = [page](const QString& text) {
        if (page) page->edit_search->setText(text);
    };
    link.ShowMovies = [page] {
        if (page) page->ShowMovies();
    };
    link.GetCollectionName = [page] { return page ? page->GetCollectionName() : QString(); };
    link.SetCollectionName = [page](const QString& name) {
        if (page) page->SetCollectionName(name);
    };
    link.FinalizeCollectionName = [page] {
        if (page) page->FinalizeCollectionName();
    };
}

// Runs its work once; the filled MovieRows stops a second call. It has to come before a collection
// is opened, because FillMovieRow indexes MovieRows without a check.
void Tfr_optionsMovieCollections::Init() {
    if (!MovieRows.isEmpty()) return;
    for (int i = 0; i < MovieRowCount; ++i) CreateMovieRow(i);
    lbl_prev->hide();
    lbl_pgcount->hide();
    lbl_next->hide();
}

// These rows are made once and reused for each page and each search result; only their texts and
// movies change.
void Tfr_optionsMovieCollections::CreateMovieRow(int index) {
    QWidget* content = sb_optMovielist->widget();
    // The cast relies on MakeScrollBox having installed a QVBoxLayout on the content.
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    auto* panel = new QFrame(content);
    panel->setObjectName(QString("pnl_movie%1").arg(index));
    panel->setFixedHeight(MovieRowHeight);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    TCollectionMovie movie;
    movie.Panel = panel;
    movie.Name = MakeRowLabel(panel, QString("lbl_moviename%1").arg(index), "Comic Sans MS", QString());
    movie.Include = MakeRowLabel(panel, QString("lbl_include%1").arg(index), SolidIcons, QString());
    movie.Include->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    movie.Include->setMinimumWidth(60);
    row->addWidget(movie.Name, 1);
    row->addWidget(movie.Include);
    // Inserts before the trailing stretch: with only the stretch present the count is 1 and the
    // row goes to position 0, the next one goes to position 1, and so on.
    layout->insertWidget(layout->count() - 1, panel);
    MovieRows.append(movie);
}

// ---------------------------------------------------------------- collection rows

void Tfr_optionsMovieCollections::CreateCollectionRow(const TCollectionItemPtr& item) {
    auto* panel = new QFrame(collectionsContent_);
    // The mark tells SyncCollectionRows which frames are collection rows and may be deleted when
    // no item refers to them.
    panel->setProperty("CollectionRow", true);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    TCollectionComponents& cells = item->Components;
    cells.Panel = panel;
    cells.Name = MakeRowLabel(panel, "lbl_collectionname", "Comic Sans MS", item->Name);
    cells.Name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cells.Name->setContentsMargins(0, 0, 20, 0);
    cells.Edit = MakeRowLabel(panel, "lbl_collectionedit", SolidIcons, EditGlyph);
    cells.Delete = MakeRowLabel(panel, "lbl_collectiondelete", SolidIcons, DeleteGlyph);
    int height = 0;
    // The margins are set before the cells are measured below, because they are part of the size
    // hint that decides the row height.
    for (TJvLabel* icon : {cells.Edit.data(), cells.Delete.data()}) icon->setContentsMargins(20, 8, 20, 0);
    for (TJvLabel* cell : {cells.Name.data(), cells.Edit.data(), cells.Delete.data()}) {
        height = qMax(height, cell->sizeHint().height());
    }
    panel->setFixedHeight(height);
    row->addWidget(cells.Name, 1);
    row->addWidget(cells.Edit);
    row->addWidget(cells.Delete);
    collectionsLayout_->insertWidget(collectionsLayout_->count() - 1, panel);
    // A child added to a parent that is already on screen starts hidden. Showing it here lets the
    // caller scroll to it right away.
    panel->show();
}

// Deleting the panel deletes its three labels too, as they are its children. The handles are reset
// so that SyncCollectionRows sees an item without a row and makes a new one. An item that has no
// panel is fine, since deleting null does nothing.
void Tfr_optionsMovieCollections::FreeCollectionRow(TCollectionItem& item) {
    delete item.Components.Panel.data();
    item.Components = TCollectionComponents();
}

void Tfr_optionsMovieCollections::SyncCollectionRows() {
    // First step: remove the panels that no listed item owns any more. findChildren returns a list
    // of its own, so deleting a panel does not upset this loop.
    for (QFrame* panel : collectionsContent_->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
        if (!panel->property("CollectionRow").toBool()) continue;
        const bool used = std::any_of(CollectionList.begin(), CollectionList.end(), [panel](const TCollectionItemPtr& item) {
            return item->Components.Panel == panel;
        });
        if (!used) delete panel;
    }
    // Second step: give a row to items that have none, for example collections added elsewhere.
    for (const TCollectionItemPtr& item : CollectionList) {
        if (!item->Components.Panel) CreateCollectionRow(item);
    }
    // Third step: put the panels in list order. Placing panel i at position i for the whole list
    // leaves the stretch behind the last one, where the inserts in CreateCollectionRow expect it.
    for (int i = 0; i < int(CollectionList.size()); ++i) {
        QFrame* panel = CollectionList[i]->Components.Panel;
        collectionsLayout_->removeWidget(panel);
        collectionsLayout_->insertWidget(i, panel);
    }
}

void Tfr_optionsMovieCollections::LoadCollections() {
    // The rows are freed first because the reload empties the list, and with it the items through
    // which the panels are reached. The global function is called with a leading :: since the
    // plain name would call this method again.
    for (const TCollectionItemPtr& item : CollectionList) FreeCollectionRow(*item);
    ::LoadCollections();
    SyncCollectionRows();
}

// SelectedCollection can be -1 after moving up or deleting past the first row, and that gives null
// here.
TCollectionItemPtr Tfr_optionsMovieCollections::SelectedItem() const {
    if (SelectedCollection < 0 || SelectedCollection >= int(CollectionList.size())) return nullptr;
    return CollectionList[SelectedCollection];
}

// Null for a row outside the list or an item whose row was never made. SetCellColor passes that
// null on to SetLabelColor, which ignores it, so callers may colour a row without checking the
// index.
TJvLabel* Tfr_optionsMovieCollections::Cell(int row, TCollectionColumn column) const {
    if (row < 0 || row >= int(CollectionList.size())) return nullptr;
    const TCollectionComponents& cells = CollectionList[row]->Components;
    switch (column) {
        case ccName: return cells.Name;
        case ccEdit: return cells.Edit;
        case ccDelete: return cells.Delete;
    }
    return nullptr;
}

void Tfr_optionsMovieCollections::SetCellColor(int row, TCollectionColumn column, TColor color) {
    SetLabelColor(Cell(row, column), color);
}

void Tfr_optionsMovieCollections::ScrollToCollection(int row) {
    TJvLabel* name = Cell(row, ccName);
    if (!name || !name->parentWidget()) return;
    // A row inserted a moment ago has no position yet. Activating the layout places it now, so
    // that the scroll below goes to the right spot.
    collectionsLayout_->activate();
    sb_optCollections->ensureWidgetVisible(name->parentWidget(), 0, 0);
}

// The colour of a label is used as state: the key handling asks it to learn whether the
// new-collection label or the update button has the focus. Colouring one of them therefore also
// changes what Enter and Down do.
bool Tfr_optionsMovieCollections::IsHighlighted(const QWidget* label) {
    return label && FontColorOf(label) == ToQColor(HighlightColor);
}

void Tfr_optionsMovieCollections::SetLabelColor(QWidget* label, TColor color) {
    if (!label) return;
    SetFontColor(label, color);
    if (auto* jv = qobject_cast<TJvLabel*>(label)) jv->ShadowColor = color;
}

TJvLabel* Tfr_optionsMovieCollections::FocusedStop() const {
    return CurrentStop >= 0 && CurrentStop < CollectionStops.size() ? CollectionStops[CurrentStop] : nullptr;
}

// The visibility of the text is the only record that the date request is on show; no separate flag
// exists.
bool Tfr_optionsMovieCollections::RequirementShown() const { return !lbl_requirement_text->isHidden(); }

// ---------------------------------------------------------------- opening

void Tfr_optionsMovieCollections::CreateFrame() {
    // Asked at each opening, before the page is shown, so that the lists do not appear first when
    // dates are missing.
    CheckReleaseDates();
    if (!CollectionPageBuilt) {
        NamingState = TNamingState::None;
        SelectedColumn = ccName;
        CollectionStops.clear();
        // Gathers the labels marked "nav" among the direct children only; those inside rows and
        // panels are left out. FocusedStop indexes the resulting list.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            auto* label = qobject_cast<TJvLabel*>(child);
            if (label && label->Hint == "nav") CollectionStops.append(label);
        }
        SetBackColor(this, BackColor);
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) ApplyThemeToControl(child);
        for (QScrollArea* box : {sb_optCollections, sb_optMovielist}) {
            for (QFrame* panel : box->widget()->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
                for (QWidget* control : panel->findChildren<QWidget*>()) ApplyThemeToControl(control);
            }
        }
        // Set after the theme has been applied, so that the icon font is the one that remains on
        // this label; otherwise its glyph might not be drawn.
        lbl_searchIcon->setFont(IconFontOf(lbl_searchIcon->font().pixelSize()));
        CollectionPageBuilt = true;
    }
    // Done at each opening, not only the first, because the global list can change while the page
    // is hidden.
    SyncCollectionRows();
    show();
    raise();
}

// Highlights whichever stop is visible, the new-collection label or the update button. Clearing
// changed_ here means LeavePage reports only edits made since this activation.
void Tfr_optionsMovieCollections::Activate() {
    for (TJvLabel* stop : CollectionStops) {
        if (!stop->isHidden()) HighlightOptionLabel(stop);
    }
    CurrentStop = 0;
    changed_ = false;
}

void Tfr_optionsMovieCollections::SetOptionColor() {
    SetBackColor(this, BackColor);
    // The theme pass recolours the whole tree and wipes out the highlight, so the focus has to be
    // worked out and coloured again afterwards.
    ApplyThemeToTree(this);
    // The focus keeps its colour.
    const bool movieList = !isHidden() && !sb_optMovielist->isHidden();
    SetSearchFocus(movieList && SelectedMovieRow < 0);
    if (isHidden()) return;
    if (movieList) {
        if (SelectedMovieRow >= 0) SetMovieRowColor(SelectedMovieRow, HighlightColor);
    } else if (InCollectionList) {
        SetCellColor(SelectedCollection, SelectedColumn, HighlightColor);
    } else if (NamingState == TNamingState::None) {
        for (TJvLabel* stop : CollectionStops) {
            if (!stop->isHidden()) HighlightOptionLabel(stop);
        }
    }
}

// ---------------------------------------------------------------- keys

void Tfr_optionsMovieCollections::FrameKeyDown(TKey Key) {
    // The order of these tests sets who gets the key. Nothing is accepted during the date update,
    // whose loop lets messages run; then the open keyboard comes first, then the confirm box, and
    // the page last.
    if (updating_) return;
    if (Tfr_filesort* keyboard = Keyboard(); keyboard && !keyboard->isHidden()) {
        keyboard->SortKeyDown(Key, {});
        return;
    }
    if (frm_confirm && !frm_confirm->isHidden()) {
        TKey key = Key;
        frm_confirm->DoKeyDown(key, {});
        return;
    }
    // Reached only with the keyboard hidden, so a naming state still set here means that the
    // keyboard closed without finishing it.
    EndUnfinishedNaming();
    if (!sb_optMovielist->isHidden()) {
        MovieListKeyDown(Key);
    } else {
        CollectionListKeyDown(Key);
    }
}

// The keyboard closed without its Up on the first row (its 'H' hides it
// too): the naming ends as that Up would have ended it, so that no collection
// without its own row stays in the list.
void Tfr_optionsMovieCollections::EndUnfinishedNaming() {
    if (NamingState == TNamingState::New || NamingState == TNamingState::Rename) FinalizeCollectionName();
}

void Tfr_optionsMovieCollections::CollectionListKeyDown(TKey Key) {
    const bool arrow = Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT;
    // With the date request on show the lists are hidden, so arrows are ignored and only Enter and
    // 'B' still act.
    if (arrow && RequirementShown()) return;
    const int count = static_cast<int>(CollectionList.size());
    switch (Key) {
        case VK_DOWN:
            if (!InCollectionList) {
                // Down enters the list from the new-collection label at row 0, provided that label
                // has the focus and there is at least one collection.
                if (FocusedStop() == option_newcollection && count > 0 && IsHighlighted(option_newcollection)) {
                    SetLabelColor(option_newcollection, FontColor);
                    InCollectionList = true;
                    SelectedCollection = 0;
                    SetCellColor(0, SelectedColumn, HighlightColor);
                    ScrollToCollection(0);
                }
            } else if (SelectedCollection < count - 1) {
                SetCellColor(SelectedCollection, SelectedColumn, FontColor);
                ++SelectedCollection;
                SetCellColor(SelectedCollection, SelectedColumn, HighlightColor);
                ScrollToCollection(SelectedCollection);
            }
            break;
        case VK_UP:
            if (!InCollectionList) break;
            SetCellColor(SelectedCollection, SelectedColumn, FontColor);
            // Up from row 0 makes the index -1, which ends the list mode and gives the highlight
            // back to the focused stop.
            --SelectedCollection;
            if (SelectedCollection >= 0) {
                SetCellColor(SelectedCollection, SelectedColumn, HighlightColor);
                ScrollToCollection(SelectedCollection);
            } else {
                HighlightOptionLabel(FocusedStop());
                InCollectionList = false;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
            if (!InCollectionList) break;
            SetCellColor(SelectedCollection, SelectedColumn, FontColor);
            // Adding 2 modulo 3 is one step back, which avoids a negative remainder. Right goes
            // from 2 to 0, and Left goes from 0 to 2. This needs the column values to be 0, 1 and
            // 2.
            SelectedColumn = TCollectionColumn((SelectedColumn + (Key == VK_RIGHT ? 1 : 2)) % 3);
            SetCellColor(SelectedCollection, SelectedColumn, HighlightColor);
            break;
        case VK_RETURN:
            CollectionListEnter();
            break;
        case 'B':
            LeavePage();
            break;
        default:
            break;
    }
}

void Tfr_optionsMovieCollections::CollectionListEnter() {
    // Tested first because the update button takes Enter whenever it is lit, whatever the state of
    // the hidden list is.
    if (!lbl_requirement_btn->isHidden() && IsHighlighted(lbl_requirement_btn)) {
        UpdateReleaseDates();
        return;
    }
    if (!InCollectionList) {
        // Never behind the hidden list (the requirement text shows).
        if (FocusedStop() == option_newcollection && !option_newcollection->isHidden()) StartNewCollection();
        return;
    }
    if (!SelectedItem()) return;
    switch (SelectedColumn) {
        case ccName: OpenCollectionMovies(); break;
        case ccEdit: StartRename(); break;
        case ccDelete: AskDelete(); break;
    }
}

void Tfr_optionsMovieCollections::StartNewCollection() {
    Tfr_filesort* keyboard = Keyboard();
    // Without the keyboard the naming could not be typed or finished, so nothing is added to the
    // list.
    if (!keyboard) return;
    // The item and its row exist before a name does, so the typed text appears live in the row.
    // The database is not touched until FinalizeCollectionName.
    naming_ = AddCollectionItem();
    CreateCollectionRow(naming_);
    SetLabelColor(option_newcollection, FontColor);
    // Set before the keyboard opens, since GetCollectionName and SetCollectionName use it to pick
    // the label they work on.
    NamingState = TNamingState::New;
    keyboard->ShowFr(false);
    ScrollToCollection(static_cast<int>(CollectionList.size()) - 1);
}

void Tfr_optionsMovieCollections::StartRename() {
    Tfr_filesort* keyboard = Keyboard();
    TJvLabel* name = Cell(SelectedCollection, ccName);
    if (!keyboard || !name) return;
    NamingState = TNamingState::Rename;
    // Keeps the old name in the label's Hint, so that FinalizeCollectionName can restore it when
    // the text was emptied.
    name->Hint = name->text();
    keyboard->ShowFr(false);
}

void Tfr_optionsMovieCollections::AskDelete() {
    if (!frm_confirm) return;
    // The callback is stored in the confirm box, which may outlive this page, hence the QPointer.
    // The item and the callback are in place before the box is shown.
    const QPointer<Tfr_optionsMovieCollections> page = this;
    frm_confirm->CollectionToDelete = SelectedItem();
    frm_confirm->CollectionDeleted = [page](const TCollectionItemPtr& deleted) {
        if (page) page->DeleteCollection(deleted);
    };
    frm_confirm->SetConfirmMode(cmConfirm);
    frm_confirm->lbl_question->setText("Do you want to delete the" + CrLf + "collection from the database?");
    frm_confirm->SetConfirmMode(cmDeleteCollection);
    frm_confirm->show();
}

// NamingState picks the label: the pending item's row for a new collection, the selected row for a
// rename. In the other states the result is an empty text.
QString Tfr_optionsMovieCollections::GetCollectionName() const {
    TJvLabel* name = nullptr;
    if (NamingState == TNamingState::New && naming_) name = naming_->Components.Name;
    if (NamingState == TNamingState::Rename) name = Cell(SelectedCollection, ccName);
    return name ? name->text() : QString();
}

// Typing changes the label only; the item's own name and the table follow when the naming is
// finalized.
void Tfr_optionsMovieCollections::SetCollectionName(const QString& Name) {
    TJvLabel* name = nullptr;
    if (NamingState == TNamingState::New && naming_) name = naming_->Components.Name;
    if (NamingState == TNamingState::Rename) name = Cell(SelectedCollection, ccName);
    if (name) name->setText(Name);
}

void Tfr_optionsMovieCollections::FinalizeCollectionName() {
    // The state is taken and cleared in one step, so a second call finds None and does nothing.
    // That matters because both the keyboard link and EndUnfinishedNaming can end the same naming.
    const TNamingState state = std::exchange(NamingState, TNamingState::None);
    if (state == TNamingState::New) {
        const TCollectionItemPtr item = std::exchange(naming_, nullptr);
        if (!item) return;
        const QString name = item->Components.Name ? item->Components.Name->text() : QString();
        // An empty name, or a row the database refused, leaves no collection.
        if (SaveNewCollection(item, name)) {
            changed_ = true;
            InCollectionList = true;
            // The position is looked up by pointer instead of assumed to be the last, then made
            // the selection so that the focus lands on the new row.
            const auto found = std::find(CollectionList.begin(), CollectionList.end(), item);
            SelectedCollection = static_cast<int>(found - CollectionList.begin());
            SetCellColor(SelectedCollection, SelectedColumn, HighlightColor);
            ScrollToCollection(SelectedCollection);
        } else {
            // SaveNewCollection has already taken the item off the list, so just its widgets are
            // left. The local pointer keeps the item alive until they are gone.
            FreeCollectionRow(*item);
            HighlightOptionLabel(FocusedStop());
        }
    } else if (state == TNamingState::Rename) {
        const TCollectionItemPtr item = SelectedItem();
        TJvLabel* name = Cell(SelectedCollection, ccName);
        if (!item || !name) return;
        if (name->text().isEmpty()) {
            name->setText(name->Hint);
        } else if (RenameCollection(item, name->text())) {
            changed_ = true;
        }
        name->Hint.clear();
    }
}

void Tfr_optionsMovieCollections::DeleteCollection(const TCollectionItemPtr& deleted) {
    if (!deleted) return;
    changed_ = true;
    // The confirm box removed the collection from the list and the tables.
    if (std::find(CollectionList.begin(), CollectionList.end(), deleted) != CollectionList.end()) {
        RemoveCollection(deleted);
    }
    deleted->Movies.clear();
    FreeCollectionRow(*deleted);
    // The focus goes to the row above: after deleting row 2, row 1 is selected with its delete
    // cell lit, ready for another delete. Deleting row 0 gives -1, and the focus returns to the
    // new-collection label.
    --SelectedCollection;
    if (SelectedCollection >= 0) {
        SelectedColumn = ccDelete;
        SetCellColor(SelectedCollection, ccDelete, HighlightColor);
        ScrollToCollection(SelectedCollection);
    } else {
        HighlightOptionLabel(FocusedStop());
        InCollectionList = false;
    }
}

void Tfr_optionsMovieCollections::LeavePage() {
    if (!CollectionStops.isEmpty()) SetLabelColor(CollectionStops.first(), FontColor);
    if (InCollectionList) {
        // The three cells of the selected row are reset without asking which was lit; the next
        // visit then starts in the name column.
        for (TCollectionColumn column : {ccName, ccEdit, ccDelete}) SetCellColor(SelectedCollection, column, FontColor);
        SelectedColumn = ccName;
        InCollectionList = false;
    }
    if (auto* options = qobject_cast<Tfr_options*>(parentWidget())) {
        if (auto* moviePage = qobject_cast<Tfr_optionsMovie*>(options->fr_optionsMovie)) {
            moviePage->SetOptionActive(TMovieSubOption::MovieCollections);
        }
    }
    // The home rows are made again from the changed collections.
    if (std::exchange(changed_, false) && MovieHandlerInst) MovieHandlerInst->BuildHomeLists();
    if (ScreenHostInst && ScreenHostInst->Playback.HomeDestroy) ScreenHostInst->Playback.HomeDestroy();
    hide();
}

// ---------------------------------------------------------------- movie rows

TMovieList Tfr_optionsMovieCollections::ShownMovies() const {
    TMovieList movies;
    // With no collection open the list is empty; PageCount then gives 0 while CurrentPage gives 1.
    if (!opened_) return movies;
    // A movie that left the library (or lies outside the movie folders) has no
    // row: pages and counter count the movies that are shown.
    for (int id : opened_->Movies) {
        if (TMoviePtr movie = GetCollectionMovie(id)) movies.push_back(movie);
    }
    return movies;
}

// The page number is not stored but worked out from the movie in the first row. If a page had 10
// rows and that movie stood at position 20, the result would be 20 / 10 + 1 = 3. An empty first
// row, or a search result from outside the collection, counts as page 1.
int Tfr_optionsMovieCollections::CurrentPage() const {
    const TMoviePtr first = MovieRows.isEmpty() ? nullptr : MovieRows.first().Movie;
    if (!first) return 1;
    const TMovieList movies = ShownMovies();
    const auto found = std::find_if(movies.begin(), movies.end(),
                                    [&](const TMoviePtr& movie) { return movie->DBId == first->DBId; });
    if (found == movies.end()) return 1;
    return static_cast<int>(found - movies.begin()) / MovieRowCount + 1;
}

int Tfr_optionsMovieCollections::PageCount() const {
    const int count = static_cast<int>(ShownMovies().size());
    // Rounds up: with 10 rows to a page, 21 movies give (21 + 9) / 10 = 3 pages, and 20 give 2.
    return (count + MovieRowCount - 1) / MovieRowCount;
}

bool Tfr_optionsMovieCollections::RowShowsMovie(int index) const {
    return index >= 0 && index < MovieRows.size() && MovieRows[index].Movie != nullptr;
}

void Tfr_optionsMovieCollections::SetMovieRowColor(int index, TColor color) {
    // An index outside the rows is ignored, such as the -1 that stands for the search box.
    if (index < 0 || index >= MovieRows.size()) return;
    SetLabelColor(MovieRows[index].Name, color);
    SetLabelColor(MovieRows[index].Include, color);
}

void Tfr_optionsMovieCollections::SetSearchFocus(bool focused) {
    SetDisabledColors(edit_search, focused ? SelBackColor : BackColor, FontColor);
}

// Resetting Movie is what marks a row as empty for RowShowsMovie and CurrentPage; clearing the
// texts alone would not do. Colours are left as they are, so a focused row stays lit through a
// refill.
void Tfr_optionsMovieCollections::ClearMovieRows() {
    for (TCollectionMovie& row : MovieRows) {
        row.Name->clear();
        row.Include->clear();
        row.Movie.reset();
    }
}

// The index must lie within MovieRows and the movie must not be null. The row keeps the movie
// itself, so adding or removing it later does not depend on the displayed name.
void Tfr_optionsMovieCollections::FillMovieRow(int index, const TMoviePtr& movie, bool included) {
    TCollectionMovie& row = MovieRows[index];
    row.Name->setText(movie->imdbName);
    row.Movie = movie;
    row.Include->setText(included ? CheckGlyph : PlusGlyph);
}

void Tfr_optionsMovieCollections::ShowCollectionPage(int page) {
    ClearMovieRows();
    const TMovieList movies = ShownMovies();
    // Pages count from 1, so page 1 starts at position 0. On the last page the loop ends with the
    // movies, and the rows after them stay cleared.
    const int start = MovieRowCount * (page - 1);
    for (int i = 0; i < MovieRowCount && start + i < int(movies.size()); ++i) FillMovieRow(i, movies[start + i], true);
}

void Tfr_optionsMovieCollections::UpdatePageCounter() {
    const Tfr_filesort* keyboard = Keyboard();
    // While a search text is being typed the rows show matches from the whole library, so a page
    // number of the collection would not fit them.
    const bool typing = keyboard && !keyboard->isHidden() && !edit_search->text().isEmpty();
    if (typing || ShownMovies().size() <= size_t(MovieRowCount)) {
        lbl_prev->hide();
        lbl_pgcount->hide();
        lbl_next->hide();
        return;
    }
    // ShowMovies calls this right after clearing the rows; without a first movie there is no page
    // to work out, so the labels stay as they are until the next call.
    if (!RowShowsMovie(0)) return;
    const int pages = PageCount();
    const int page = CurrentPage();
    // On page 1 of 3, for example, the previous label is hidden, the counter reads 1/3 and the
    // next label is shown.
    lbl_prev->setVisible(pages > 1 && page > 1);
    lbl_pgcount->setVisible(pages > 1);
    SetLabelText(lbl_pgcount, QString("%1/%2").arg(page).arg(pages));
    lbl_next->setVisible(pages > 1 && page < pages);
}

void Tfr_optionsMovieCollections::MoveMovieFocus(int newRow) {
    SetMovieRowColor(SelectedMovieRow, FontColor);
    SelectedMovieRow = newRow;
    SetMovieRowColor(newRow, HighlightColor);
}

void Tfr_optionsMovieCollections::OpenCollectionMovies() {
    // Sharing ownership keeps the collection valid for as long as its movies are on show, whatever
    // happens to the list.
    opened_ = SelectedItem();
    if (!opened_) return;
    sb_optCollections->hide();
    option_newcollection->hide();
    sb_optMovielist->show();
    pnl_search->show();
    // The value -1 means that the search box has the focus; rows count from 0.
    SelectedMovieRow = -1;
    SetSearchFocus(true);
    SetLabelColor(lbl_searchIcon, FontColor);
    ClearMovieRows();
    if (!ShownMovies().empty()) {
        ShowCollectionPage(1);
        UpdatePageCounter();
    }
}

// Leaves InCollectionList and the selected row and column alone, so the focus is still on the
// collection that was opened. Resetting opened_ comes last and makes ShowMovies, IncludeMovie and
// ExcludeMovie do nothing until another one is opened.
void Tfr_optionsMovieCollections::CloseCollectionMovies() {
    if (SelectedMovieRow >= 0) SetMovieRowColor(SelectedMovieRow, FontColor);
    SetSearchFocus(false);
    pnl_search->hide();
    SelectedMovieRow = -1;
    ClearMovieRows();
    sb_optMovielist->hide();
    lbl_prev->hide();
    lbl_pgcount->hide();
    lbl_next->hide();
    sb_optCollections->show();
    option_newcollection->show();
    opened_.reset();
}

void Tfr_optionsMovieCollections::MovieListKeyDown(TKey Key) {
    switch (Key) {
        case VK_DOWN:
            if (SelectedMovieRow < 0) {
                SetSearchFocus(false);
                SelectedMovieRow = 0;
                SetMovieRowColor(0, HighlightColor);
            } else if (RowShowsMovie(SelectedMovieRow + 1)) {
                MoveMovieFocus(SelectedMovieRow + 1);
            }
            break;
        case VK_UP:
            if (SelectedMovieRow == 0) {
                SetMovieRowColor(0, FontColor);
                SelectedMovieRow = -1;
                SetSearchFocus(true);
            } else if (SelectedMovieRow > 0) {
                MoveMovieFocus(SelectedMovieRow - 1);
            }
            break;
        case VK_LEFT: {
            const int page = CurrentPage();
            if (!lbl_prev->isHidden() && page != 1) {
                ShowCollectionPage(page - 1);
                UpdatePageCounter();
            }
            break;
        }
        case VK_RIGHT: {
            const int page = CurrentPage();
            // A page whose last row is empty cannot have a successor. A full page can still be the
            // last one, which the comparison with PageCount catches.
            if (!RowShowsMovie(MovieRowCount - 1) || page == PageCount()) break;
            ShowCollectionPage(page + 1);
            UpdatePageCounter();
            // A focused row left empty gives the focus to the last movie of the page.
            if (SelectedMovieRow >= 0 && !RowShowsMovie(SelectedMovieRow)) {
                int last = SelectedMovieRow;
                while (last > 0 && !RowShowsMovie(last)) --last;
                MoveMovieFocus(last);
            }
            break;
        }
        case VK_RETURN:
            if (SelectedMovieRow < 0) {
                if (Tfr_filesort* keyboard = Keyboard()) keyboard->ShowFr(false);
            } else if (RowShowsMovie(SelectedMovieRow)) {
                // The mark is copied before either action. IncludeMovie turns the plus into a
                // check, so reading the label again for the second test would remove the movie
                // just added.
                const QString mark = MovieRows[SelectedMovieRow].Include->text();
                if (mark == PlusGlyph) IncludeMovie();
                if (mark == CheckGlyph) ExcludeMovie();
            }
            break;
        case 'B':
            CloseCollectionMovies();
            break;
        default:
            break;
    }
}

void Tfr_optionsMovieCollections::ShowMovies() {
    if (!opened_) return;
    // Has to be read before the rows are cleared, because CurrentPage finds the page through the
    // movie in the first row. Only ExcludeMovie asks to keep the page; other calls start at page
    // 1.
    const int page = NamingState == TNamingState::KeepPage ? CurrentPage() : 1;
    ClearMovieRows();
    UpdatePageCounter();
    const QString text = edit_search->text();
    if (text.isEmpty()) {
        if (!ShownMovies().empty()) {
            ShowCollectionPage(qBound(1, page, PageCount()));
            UpdatePageCounter();
        }
        return;
    }
    if (!MovieHandlerInst) return;
    const QLocale locale;
    // Both the text and the names are lowered with the same locale, so the search ignores case.
    const QString wanted = locale.toLower(text);
    int filled = 0;
    const auto take = [&](const TMoviePtr& movie) {
        // The mark tells whether the match already belongs to the open collection, and so whether
        // Enter will remove or add it.
        FillMovieRow(filled++, movie, opened_->Movies.contains(movie->DBId));
    };
    // Names that begin with the text first, then names that hold it.
    for (const TMoviePtr& movie : MovieHandlerInst->movieList) {
        // The search fills one page of rows at most; further matches are not shown until the text
        // is made longer.
        if (filled == MovieRowCount) break;
        if (movie->DBId != 0 && locale.toLower(movie->listname).startsWith(wanted)) take(movie);
    }
    for (const TMoviePtr& movie : MovieHandlerInst->movieList) {
        if (filled == MovieRowCount) break;
        if (movie->DBId == 0) continue;
        const QString name = locale.toLower(movie->listname);
        // Names that begin with the text were taken by the first loop and are left out here, so no
        // movie appears twice. For "star", "Star Wars" comes from the first loop and "Dark Star"
        // from this one.
        if (name.contains(wanted) && !name.startsWith(wanted)) take(movie);
    }
}

void Tfr_optionsMovieCollections::IncludeMovie() {
    // Without a database id there is no collection row to link the movie to, so nothing is added.
    if (!opened_ || opened_->Id <= 0 || !RowShowsMovie(SelectedMovieRow)) return;
    TCollectionMovie& row = MovieRows[SelectedMovieRow];
    IncludeCollectionMovie(opened_, row.Movie->DBId);
    row.Include->setText(CheckGlyph);
    changed_ = true;
}

void Tfr_optionsMovieCollections::ExcludeMovie() {
    if (!opened_ || !RowShowsMovie(SelectedMovieRow)) return;
    TCollectionMovie& row = MovieRows[SelectedMovieRow];
    ExcludeCollectionMovie(opened_, row.Movie->DBId);
    changed_ = true;
    // In a search result the movie still matches after its removal, so the row stays and only its
    // mark changes, ready to add it back.
    if (!edit_search->text().isEmpty()) {
        row.Include->setText(PlusGlyph);
        return;
    }
    // In the collection's own list the movie has to vanish, so the rows are filled again. The
    // state is needed only for this one ShowMovies call and is cleared at the end.
    NamingState = TNamingState::KeepPage;
    ShowMovies();
    // If the refill left the focused row empty, the focus moves up one. With four movies on a
    // single page, removing the one in row 3 leaves rows 0 to 2 and moves the focus to row 2;
    // removing the only movie moves it to the search box.
    if (!RowShowsMovie(SelectedMovieRow)) {
        SetMovieRowColor(SelectedMovieRow, FontColor);
        --SelectedMovieRow;
        if (SelectedMovieRow < 0) {
            SetSearchFocus(true);
        } else {
            SetMovieRowColor(SelectedMovieRow, HighlightColor);
        }
    }
    NamingState = TNamingState::None;
}

// ---------------------------------------------------------------- release dates

void Tfr_optionsMovieCollections::CheckReleaseDates() {
    if (!MovieHandlerInst) return;
    // A movie without a date has an invalid one (a row's day 0 reads as none).
    const bool missing = std::any_of(MovieHandlerInst->movieList.begin(), MovieHandlerInst->movieList.end(),
                                     [](const TMoviePtr& movie) { return movie->DBId != 0 && !movie->ReleaseDate.isValid(); });
    // Only switches the page over to the date request. Switching back is done by
    // UpdateReleaseDates, which then calls this method to test again.
    if (!missing) return;
    option_newcollection->hide();
    pnl_search->hide();
    sb_optCollections->hide();
    sb_optMovielist->hide();
    lbl_requirement_text->show();
    lbl_requirement_btn->show();
    for (TJvLabel* label : {lbl_requirement_text, lbl_requirement_btn}) {
        QFont font = label->font();
        font.setPixelSize(RowFontPx);
        label->setFont(font);
    }
    // The font size changed just above, and the size hint with it, so the frame around the button
    // has to be fitted anew.
    lbl_requirement_btn->resize(lbl_requirement_btn->sizeHint() + QSize(40, 10));
}

void Tfr_optionsMovieCollections::UpdateReleaseDates() {
    if (updating_) return;
    updating_ = true;
    // The guard clears the flag on every way out, including an exception; if it stayed set,
    // FrameKeyDown would drop all further keys.
    const auto done = qScopeGuard([this] { updating_ = false; });
    // A copy, because messages run inside the loop and could change the handler's list while it is
    // being walked.
    const TMovieList movies = MovieHandlerInst ? MovieHandlerInst->movieList : TMovieList();
    // The maximum is the index of the last movie: five movies give 0 to 4. The lower bound of 0
    // keeps an empty list from producing -1.
    progr_requirement->setRange(0, qMax(0, int(movies.size()) - 1));
    progr_requirement->setValue(0);
    progr_requirement->show();
    for (int i = 0; i < int(movies.size()); ++i) {
        const TMoviePtr& movie = movies[i];
        const TMovie_DtoPtr row = GetMovieDtoById(movie->DBId);
        // Movies without a database row and those that already have a date are skipped, so
        // pressing "Update" again fetches only what is still missing.
        if (!row || row->ReleaseDate.isValid()) continue;
        // TMDB gives an empty date for some titles: that movie stays without
        // one, the others are still fetched.
        try {
            row->ReleaseDate = GetReleaseDateByImdbId(movie->imdbId);
            // Only a valid date is written, so an empty answer leaves the stored row as it was.
            if (row->ReleaseDate.isValid()) row->UpdateMovieDto();
        } catch (const std::exception& e) {
            logging("Error getting the release date of " + movie->imdbName + ": " + ExceptionMessage(e));
        }
        progr_requirement->setValue(i);
        // Lets the progress bar repaint between two fetches. Keys that arrive meanwhile are
        // stopped by updating_ in FrameKeyDown.
        LetMessagesRun();
    }
    if (ScreenHostInst) ScreenHostInst->LoadDtos();
    LetMessagesRun();
    // The dates were written to the database rows, while CheckReleaseDates below looks at the
    // handler's movie list. The list has to be built again first, or the check would judge the old
    // dates.
    RebuildLibraryLists();

    progr_requirement->hide();
    lbl_requirement_text->hide();
    lbl_requirement_btn->hide();
    // The normal page is restored first without knowing the outcome; CheckReleaseDates then hides
    // it again if a date is still missing.
    option_newcollection->show();
    HighlightOptionLabel(option_newcollection);
    sb_optCollections->show();
    SetLabelColor(lbl_requirement_btn, FontColor);
    CheckReleaseDates();
    // Still a movie without a date: the focus stays on "Update" for another try.
    if (RequirementShown()) {
        SetLabelColor(option_newcollection, FontColor);
        HighlightOptionLabel(lbl_requirement_btn);
    }
}

void Tfr_optionsMovieCollections::RebuildLibraryLists() {
    // Both handlers are required before anything is touched, so one library list is never cleared
    // and rebuilt without the other.
    if (!MovieHandlerInst || !SerieHandlerInst) return;
    const bool classic = LayoutKind == TKorluLayout::Classic;
    // The two hooks are optional and used in the classic layout only. This one runs while the old
    // lists still exist, and LoadNewest runs between the clearing and the building.
    if (classic && CollectionEditorLinks.DestroyNewest) CollectionEditorLinks.DestroyNewest();
    MovieHandlerInst->ClearMovieList();
    SerieHandlerInst->ClearSeriesList();
    if (classic && CollectionEditorLinks.LoadNewest) CollectionEditorLinks.LoadNewest();
    MovieHandlerInst->BuildMovieList();
    SerieHandlerInst->BuildSeriesList();
    if (ScreenHostInst) ScreenHostInst->SetCounters();
    // Outside the classic layout the home lists are built last, once the movie and series lists
    // are both complete again.
    if (!classic) {
        MovieHandlerInst->BuildHomeLists();
        SerieHandlerInst->BuildHomeLists();
    }
}
