/*
 * Runs the on-screen keyboard and the movie and series searches behind it. A remote key enters at
 * SortKeyDown, which moves the highlight or, on Enter, has PressKey read the active target's text,
 * change it and hand it to ApplyText; for a grid of movies or series that starts a search. A
 * search writes positions into a global result list and then has the grid reload its banners. Init
 * has to run before keys arrive, as it fills the key frames and links the panel to the handlers.
 * While a search runs, a counter makes SortKeyDown drop keys.
 */
#include "screens/FileSorting.h"

#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/ScreenHost.h"
#include "screens/NavigationHandler.h"
#include "options/OptionsMenu.h"
#include "screens/SplashScreen.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "screens/MovieHandler.h"
#include "screens/SerieHandler.h"

#include <QLocale>
#include <QPainter>

// The movie and series results are positions in movieList and seriesList, so they hold only as
// long as those lists keep their order. Each search replaces its list whole.
QList<int> MovieSearchResults;
QList<int> SerieSearchResults;
QList<int> ChannelSearchResults;
QList<int> VideoSearchResults;

const QString NotSetCaption = QStringLiteral("<not set>");

namespace {
// A search lets messages run (the mode pass after every item, the grid while
// it frees its tiles); keys typed meanwhile are dropped.
int searchesRunning = 0;

// Counts a search for as long as the object lives, so each way out of a search lowers the count
// again. It is a count and not a flag because a query ending in "<" starts a search inside a
// search: the count goes to 2 and back. A copy would lower it twice, hence no copying.
struct TSearchRun {
    TSearchRun() { ++searchesRunning; }
    ~TSearchRun() { --searchesRunning; }
    TSearchRun(const TSearchRun&) = delete;
    TSearchRun& operator=(const TSearchRun&) = delete;
};

bool SearchPanelVisible() { return NavigationHandlerInst && NavigationHandlerInst->SearchPanel.IsVisible(); }

bool StartsWithDigit(const QString& name) { return !name.isEmpty() && name.at(0) >= '0' && name.at(0) <= '9'; }

void ShowSplashProgress(int position) {
    if (frm_splash && !frm_splash->isHidden()) frm_splash->progress->setValue(position);
}

// The text passes over a list of names: names beginning with the text first
// (leaving out those that begin with "the"), then, for two or more
// characters, the other names holding it. An empty text lists every item
// that `passes`.
QList<int> MatchingText(int count, const std::function<QString(int)>& nameOf, const std::function<bool(int)>& passes,
                        const QString& query) {
    QList<int> results;
    if (query.isEmpty()) {
        for (int i = 0; i < count; ++i) {
            if (passes(i)) results << i;
        }
        return results;
    }
    const QLocale locale;
    const QString q = locale.toLower(query);
    // Marks what the first pass took, so that the second does not list it again. For "th", "Thor"
    // comes first, then "The Matrix" and "Python" in list order. For "t", "The Matrix" is not
    // listed at all: the first pass leaves it out and there is no second one. The test is on
    // letters, not words, so "Thelma" is treated like "The Matrix".
    std::vector<bool> added(count, false);
    for (int i = 0; i < count; ++i) {
        if (!passes(i)) continue;
        const QString name = locale.toLower(nameOf(i));
        if (name.startsWith(q) && !name.startsWith("the")) {
            results << i;
            added[i] = true;
        }
    }
    if (query.size() > 1) {
        for (int i = 0; i < count; ++i) {
            if (added[i] || !passes(i)) continue;
            if (locale.toLower(nameOf(i)).contains(q)) results << i;
        }
    }
    return results;
}

QList<int> StartingWithDigit(int count, const std::function<QString(int)>& nameOf) {
    QList<int> results;
    for (int i = 0; i < count; ++i) {
        if (StartsWithDigit(nameOf(i))) results << i;
    }
    return results;
}

// The movie mode pass: every movie of the list, its details loaded first when
// some are missing. Window messages run after each movie, so the list may
// change underneath: positions are read afresh each time.
QList<int> MoviesByMode(TMovieHandler& handler) {
    QList<int> results;
    for (int i = 0; i < int(handler.movieList.size()); ++i) {
        ShowSplashProgress(i);
        LetMessagesRun();
        // The list may have become shorter while messages ran, and the position was checked before
        // that.
        if (i >= int(handler.movieList.size())) break;
        const TMoviePtr movie = handler.movieList[i];
        // Empty details would fail the modes other than All: Unplayed wants the word "Never", and
        // the rest look for words in formats or sound.
        if (movie->lastplayed.isEmpty() || movie->formats.isEmpty() || movie->sound.isEmpty()) {
            handler.LoadMovieInfo(movie);
        }
        if (MoviePassesSearchMode(*movie, handler.SearchMode)) results << i;
    }
    return results;
}

// The series mode pass: the series with unwatched episodes, their count
// worked out first where it is not known yet.
QList<int> SeriesByMode(TSerieHandler& handler) {
    QList<int> results;
    for (int i = 0; i < int(handler.seriesList.size()); ++i) {
        ShowSplashProgress(i);
        LetMessagesRun();
        if (i >= int(handler.seriesList.size())) break;
        const TSeriePtr serie = handler.seriesList[i];
        // -1 stands for a count not worked out yet. The count is read again after the call, and a
        // series still at -1 is left out, as only 1 or more passes.
        if (serie->UnwatchedEps == -1) handler.SetUnwatchedEps(i);
        if (serie->UnwatchedEps >= 1) results << i;
    }
    return results;
}

// In the text passes the mode Unplayed drops only the series known to have
// nothing left to watch.
bool SeriePassesTextFilter(const TSerie& serie, TSerieSearchMode mode) {
    // In the mode Unplayed a count of 3 passes, and so does -1, which is still unknown; only 0 is
    // dropped. No counting is started here, which keeps typing quick on series whose count is not
    // known.
    return mode != TSerieSearchMode::Unplayed || serie.UnwatchedEps != 0;
}

// After a mode change the grid is made anew; the highlight goes back to the
// slot it had, or to the last tile with a picture when the results end
// before it, and the handler hears of it.
void HighlightSlot(int slot, const std::function<void(const TNavigationItemPtr&)>& select) {
    TNavigationHandler* grid = NavigationHandlerInst;
    if (!grid) return;
    // A negative slot counts as 0. With tiles filled in slots 0 to 4, slot 9 walks down to 4. The
    // walk ends at 0 without testing that tile, so `select` may be handed an empty tile or none.
    int target = qMax(0, slot);
    while (target > 0 && grid->IsTileEmpty(target)) --target;
    // Goes over the whole grid rather than just the old and the new slot, so one border at most is
    // left showing whatever was highlighted before.
    for (int i = 0; i < TNavigationHandler::SlotCount; ++i) {
        const TNavigationItemPtr tile = grid->Tile(i);
        if (tile && tile->Border) tile->Border->setVisible(i == target);
    }
    select(grid->Tile(target));
}

// The grid after a search: the banners from the first result on; after a
// mode change also the tiles anew, with the highlight back on the slot the
// grid had while it still shows `mode`.
void ShowSearchResults(TNavigationHandler* grid, int count, bool modeChange, const TNavigationItemListPtr& tiles,
                       TNavigationMode mode, int rememberedSlot,
                       const std::function<void(const TNavigationItemPtr&)>& select) {
    // A typed search ends after this step: the tiles and the highlight stay, as the keyboard still
    // has the keys.
    if (grid) grid->LoadItemBanners(TNavigation::First, count);
    if (!modeChange) return;
    if (ScreenHostInst) ScreenHostInst->LoadGif->hide();
    if (grid) grid->Load(tiles);
    // A slot of -1 means that the keyboard was open when the search began and the highlight
    // belongs there. The mode is compared because messages ran during the pass and the grid may
    // have gone to another kind of item since.
    if (rememberedSlot >= 0 && grid && grid->NavigationMode == mode) HighlightSlot(rememberedSlot, select);
}

// The captions of the two layers, columns 1 to 12 of each row; column 13
// holds the glyphs of back, caps (or ">" among the symbols) and alt.
const QString BackGlyph = QString(QChar(0xF12D));
const QString CapsGlyph = QString(QChar(0xF35B));
const QString AltGlyph = QString(QChar(0xF120));

const std::array<QStringList, Tfr_filesort::Rows> LetterCaptions{
    QStringList{"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "7", "8", "9", BackGlyph},
    QStringList{"A", "S", "D", "F", "G", "H", "J", "K", "L", "4", "5", "6", CapsGlyph},
    QStringList{"Z", "X", "C", "V", "B", "N", "M", "P", "0", "1", "2", "3", AltGlyph}};
const std::array<QStringList, Tfr_filesort::Rows> SymbolCaptions{
    QStringList{"`", "~", "!", "@", "#", "$", "%", "^", "&", "*", "(", ")", BackGlyph},
    QStringList{"_", "=", "-", "+", "[", "]", "{", "}", ";", ":", ",", "<", ">"},
    QStringList{".", "/", "?", "\\", "|", QString(QChar(0x20AC)), QString(QChar(0xA3)), QString(QChar(0xA5)), "'",
                "1", "2", "3", AltGlyph}};

// The rows are 87 apart and a frame is 97 high (77 and twice the margin of 10), so frames of
// neighbouring rows overlap by 10 pixels. Across, a frame is 87 wide at a pitch of 89 and leaves 2
// free.
const int RowTops[Tfr_filesort::Rows] = {13, 100, 187};
constexpr int KeyLeft = 330;
constexpr int KeyPitch = 89;
constexpr int KeyWidth = 67;
constexpr int KeyHeight = 77;
constexpr int FrameMargin = 10;
constexpr int KeyRim = 4;  // the edge drawn round a key's face
// The place of a fourteenth column: 330 + 13 * 89 = 1487. A change of KeyLeft or KeyPitch has to
// be carried over here by hand.
constexpr int SpaceBarLeft = 1487;
constexpr int ModeGap = 10;
constexpr int KeyFontHeight = 74;
constexpr TColor KeyCaptionColor = 0x0001016B;
const QString IconFontFamily = QStringLiteral("Font Awesome 5 Free Solid");
constexpr int DesignScreenHeight = 1080;

// The two captions whose size changes with the layer: the most they get in
// the letter layer and in the symbol layer.
constexpr int SevenLetterSize = 74, SevenSymbolSize = 58;
constexpr int CapsLetterSize = 64, CapsSymbolSize = 100;

// Rows and columns count from 1 in the names: the last key of the first row has the caption
// "letter_r1_13". SetKeyBoardCaps finds the captions by "letter_", so that kind has to keep its
// name.
QString KeyName(const char* kind, int row, int column) {
    return QString("%1_r%2_%3").arg(kind).arg(row + 1).arg(column + 1);
}

// The space-bar glyph drawn in one colour.
QPixmap TintedPicture(const QImage& picture, TColor color) {
    if (picture.isNull()) return {};
    // The tint needs an alpha channel: SourceIn keeps the picture's transparency and takes only
    // the colour from the fill, so the glyph's shape and its soft edges survive.
    QImage tinted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), ToQColor(color));
    // The painter has to let go of the image before the image is turned into a pixmap.
    painter.end();
    return QPixmap::fromImage(tinted);
}
}  // namespace

bool SearchRunning() { return searchesRunning > 0; }

// --- The search -----------------------------------------------------------------------------

bool MoviePassesSearchMode(const TMovie& movie, TMovieSearchMode mode) {
    switch (mode) {
    case TMovieSearchMode::All: return true;
    case TMovieSearchMode::Unplayed: return movie.lastplayed == "Never";
    case TMovieSearchMode::UHD: return movie.formats.contains("2160p");
    // The two parts may stand anywhere in the text, in capitals: "DTS:X" passes, "DTS-HD" does
    // not.
    case TMovieSearchMode::SDTSX: return movie.sound.contains("DTS") && movie.sound.contains("X");
    case TMovieSearchMode::SAtmos: return movie.sound.contains("Atmos");
    }
    return false;
}

namespace {
// The query decides the pass: "mc" asks for the mode pass, "#" for names beginning with a digit, a
// final "<" takes a character back, and the rest is text. `typed` tells a user's "mc" from the
// program's, so that typing those two letters looks for titles. A lone "<" leaves the last results
// as they are.
void RunMovieSearch(const QString& query, bool typed) {
    TMovieHandler* handler = MovieHandlerInst;
    if (!handler || query == "<") return;
    const TSearchRun running;
    TNavigationHandler* grid = NavigationHandlerInst;
    const bool modeChange = !typed && handler->SearchMode != TMovieSearchMode::All && query == "mc";
    int rememberedSlot = -1;
    QList<int> results;
    const auto nameOf = [handler](int i) { return handler->movieList[i]->moviestr; };
    if (modeChange) {
        // Read before RemoveVisItems takes the tiles away. No selection counts as slot 0 here,
        // since -1 would mean that no highlight is to be put back.
        if (!SearchPanelVisible()) rememberedSlot = qMax(0, handler->GetSelectedVisMovie());
        if (grid) grid->RemoveVisItems();
        if (ScreenHostInst) ScreenHostInst->LoadGif->show();
        results = MoviesByMode(*handler);
    } else if (query == "#") {
        // The digit pass looks at listname, the text passes at moviestr.
        results = StartingWithDigit(int(handler->movieList.size()),
                                    [handler](int i) { return handler->movieList[i]->listname; });
    } else if (query.endsWith('<')) {
        // The "<" goes together with the character before it: "ab<" searches for "a", and "a<" for
        // an empty text, which lists each movie that passes the mode. The inner call stores and
        // shows the results, so this one returns at once.
        RunMovieSearch(query.chopped(qMin<qsizetype>(2, query.size())), typed);
        return;
    } else {
        const auto passes = [handler](int i) {
            return MoviePassesSearchMode(*handler->movieList[i], handler->SearchMode);
        };
        results = MatchingText(int(handler->movieList.size()), nameOf, passes, query);
    }
    // Replaced only now, after the pass: code that runs from the messages in between still sees
    // the results of the search before, never half a list.
    MovieSearchResults = results;
    ShowSearchResults(grid, handler->GetMovieCount(), modeChange, handler->VisMovies, TNavigationMode::Movies,
                      rememberedSlot, [handler](const TNavigationItemPtr& tile) { handler->SelectMovieItem(tile); });
}

void RunSerieSearch(const QString& query, bool typed) {
    // The steps are those of RunMovieSearch. Here the folder name serves both the digit pass and
    // the text passes, and the mode pass is stricter than the text filter: it wants at least one
    // unwatched episode.
    TSerieHandler* handler = SerieHandlerInst;
    if (!handler || query == "<") return;
    const TSearchRun running;
    TNavigationHandler* grid = NavigationHandlerInst;
    const bool modeChange = !typed && handler->SearchMode != TSerieSearchMode::All && query == "mc";
    int rememberedSlot = -1;
    QList<int> results;
    const auto nameOf = [handler](int i) { return handler->seriesList[i]->Folder; };
    if (modeChange) {
        if (!SearchPanelVisible()) rememberedSlot = grid ? grid->GetVisItemSelected() : 0;
        if (grid) grid->RemoveVisItems();
        if (ScreenHostInst) ScreenHostInst->LoadGif->show();
        results = SeriesByMode(*handler);
    } else if (query == "#") {
        results = StartingWithDigit(int(handler->seriesList.size()), nameOf);
    } else if (query.endsWith('<')) {
        RunSerieSearch(query.chopped(qMin<qsizetype>(2, query.size())), typed);
        return;
    } else {
        const auto passes = [handler](int i) {
            return SeriePassesTextFilter(*handler->seriesList[i], handler->SearchMode);
        };
        results = MatchingText(int(handler->seriesList.size()), nameOf, passes, query);
    }
    SerieSearchResults = results;
    ShowSearchResults(grid, handler->GetSerieCount(), modeChange, handler->VisSeries, TNavigationMode::Series,
                      rememberedSlot, [handler](const TNavigationItemPtr& tile) { handler->SelectSerie(tile); });
}
}  // namespace

void SearchMovie(const QString& query) { RunMovieSearch(query, false); }
void SearchSerie(const QString& query) { RunSerieSearch(query, false); }
void SearchMovieText(const QString& query) { RunMovieSearch(query, true); }
void SearchSerieText(const QString& query) { RunSerieSearch(query, true); }

// --- Setting values -------------------------------------------------------------------------

namespace {
// The real text of a password label is kept in this property, as the label itself shows only dots.
const char* const ClearTextProperty = "ClearText";
bool IsPasswordLabel(const QLabel* label) { return label->objectName().contains("pass"); }
}  // namespace

QString SettingLabelValue(const QLabel* label) {
    if (!label) return QString();
    // A password label that was never given a value has no such property and reads as empty, just
    // as a label showing NotSetCaption does.
    if (IsPasswordLabel(label)) return label->property(ClearTextProperty).toString();
    const QString caption = label->text();
    return caption == NotSetCaption ? QString() : caption;
}

void ShowSettingLabelValue(QLabel* label, const QString& text) {
    if (!label) return;
    if (IsPasswordLabel(label)) {
        // One dot for each character: "abc" shows "...". The label's text is therefore of no use
        // as a value; SettingLabelValue is the way to read it back.
        label->setText(QString(text.size(), '.'));
        label->setProperty(ClearTextProperty, text);
    } else {
        label->setText(text);
    }
}

// --- The panel ------------------------------------------------------------------------------

Tfr_filesort::Tfr_filesort(QWidget* parent) : QFrame(parent) {
    setObjectName("fr_filesort");
    setGeometry(0, 0, 1920, PanelHeight);
    SetBackColor(this, clWindow);
    setAutoFillBackground(true);

    const auto makeLabel = [this](const char* name, const QString& caption, int fontHeight, bool bold = false) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setFont(DesignFont("Tahoma", fontHeight, bold));
        return label;
    };
    lbl_search = makeLabel("lbl_search", QString(), 74);
    // Ends at 320, where the frame of the first key begins (330 less the margin of 10).
    lbl_search->setGeometry(10, 5, 310, PanelHeight - 5 - 107);
    lbl_search->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label1 = makeLabel("Label1", "Search mode:", 74);
    Label1->setGeometry(1527, 3, 373, 74);
    lbl_mode = makeLabel("lbl_mode", QString(), 74);
    // Right of the space bar, at most 430 wide.
    const int modeLeft = std::max(1920 - 20 - 430, SpaceBarLeft + KeyWidth + FrameMargin + ModeGap);
    // The space bar decides the place: its frame ends at 1564, with the gap that is 1574, which
    // lies right of the 1470 a label 430 wide would start at. That leaves 326 pixels up to 1900.
    lbl_mode->setGeometry(modeLeft, 92, 1920 - 20 - modeLeft, PanelHeight - 92 - 20);
    lbl_mode->setAlignment(Qt::AlignRight | Qt::AlignTop);

    const auto makeImage = [this](const QString& name, int left, int top, int width, int height) {
        auto* image = new TJvImage(this);
        image->setObjectName(name);
        image->setGeometry(left, top, width, height);
        return image;
    };
    // Widgets made later lie above their siblings: each frame above its own key face, and the
    // captions, made in a second round, above all frames. The space bar's picture, frame and glyph
    // follow the same order.
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            const int left = KeyLeft + KeyPitch * column;
            const int top = RowTops[row];
            keyImages_[row][column] = makeImage(KeyName("img", row, column), left, top, KeyWidth, KeyHeight);
            TJvImage* border = makeImage(KeyName("border", row, column), left - FrameMargin, top - FrameMargin,
                                         KeyWidth + 2 * FrameMargin, KeyHeight + 2 * FrameMargin);
            // The hint, not the caption, is what PressKey acts on: a character to type, or in the
            // last column a command word, as the glyph shown there means nothing as text.
            border->setProperty("Hint", column == Columns - 1 ? QStringList{"back", "caps", "alt"}[row]
                                                               : LetterCaptions[row][column]);
            keyBorders_[row][column] = border;
        }
    }
    img_space = makeImage("img_space", SpaceBarLeft, 100, KeyWidth, KeyHeight);
    border_spacebar = makeImage("border_spacebar", SpaceBarLeft - FrameMargin, 90, KeyWidth + 2 * FrameMargin,
                                KeyHeight + 2 * FrameMargin);
    icon_spacebar = makeImage("icon_spacebar", SpaceBarLeft, 100, KeyWidth, KeyHeight);
    // Each caption lies on its key, centred inside the key's rim.
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            // The bytes of the name live until makeLabel returns, and it has copied them into the
            // object name by then.
            QLabel* label = makeLabel(KeyName("letter", row, column).toLatin1().constData(), QString(),
                                      KeyFontHeight, true);
            label->setAlignment(Qt::AlignCenter);
            // Leaves 59 x 69 pixels inside the rim, so KeyFontHeight is the most a caption gets
            // and the fitting may set it smaller.
            label->setGeometry(keyImages_[row][column]->geometry().adjusted(KeyRim, KeyRim, -KeyRim, -KeyRim));
            SetFittedText(label, LetterCaptions[row][column]);
            keyLabels_[row][column] = label;
        }
    }
    FitLabelText(Label1);
    hide();
}

// A size set on the label counts as the new most for its text, also when an earlier fitting had
// shrunk it, so the size has to be set before the fitting.
void Tfr_filesort::SetKeyCaptionSize(QLabel* label, int fontHeight) {
    QFont font = label->font();
    font.setPixelSize(fontHeight);
    label->setFont(font);
    FitLabelText(label);
}

void Tfr_filesort::AssignKeyPictures(const QImage& background, const QImage& frame) {
    const QPixmap key = QPixmap::fromImage(background);
    const QPixmap border = QPixmap::fromImage(frame);
    const auto give = [](TJvImage* image, const QPixmap& picture) {
        // A missing resource arrives as a null picture; the key is then cleared instead of keeping
        // a picture from before.
        if (picture.isNull()) {
            image->Clear();
        } else {
            image->SetPicture(picture);
        }
    };
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            give(keyBorders_[row][column], border);
            give(keyImages_[row][column], key);
        }
    }
    give(img_space, key);
    give(border_spacebar, border);
}

// Until this has run KeyBorders is empty, and ShowBorder and MoveHighlight return without doing
// anything. It links only to handlers that exist by now; one made later gets no links from here.
void Tfr_filesort::Init() {
    // 1. Pictures; every frame hidden, in key order.
    AssignKeyPictures(LoadResourcePicture("SORT_TEMP"), LoadResourcePicture("SORT_LETBOR"));
    // Emptied first, or a second Init would list each key twice. The index is row * Columns +
    // column, so the third key of the second row is 15; the moves in SortKeyDown count on this
    // order.
    KeyBorders.clear();
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            keyBorders_[row][column]->hide();
            KeyBorders.append(keyBorders_[row][column]);
        }
    }
    border_spacebar->hide();
    // 2. Captions in dark red; the glyphs of column 13 in the icon font.
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            QLabel* label = keyLabels_[row][column];
            SetFontColor(label, KeyCaptionColor);
            label->setFont(column == Columns - 1 ? IconFont(IconFontFamily, KeyFontHeight)
                                                 : DesignFont("Tahoma", KeyFontHeight, true));
            SetFittedText(label, LetterCaptions[row][column]);
        }
    }
    // This key reads "U" among the letters and the wide "%" among the symbols, which gets the
    // lower size limit. The last key of the second row changes between the caps glyph and ">".
    SetKeyCaptionSize(keyLabels_[0][6], SevenLetterSize);
    SetKeyCaptionSize(keyLabels_[1][12], CapsLetterSize);
    // 3. The space-bar glyph in the captions' colour: the frame alone shows
    // which key is highlighted. The state.
    icon_spacebar->SetPicture(TintedPicture(LoadResourcePicture("KEYBOARD_SPACE"), KeyCaptionColor));
    // No frame is shown yet, only the position is set; ShowFr shows the frame.
    SelectedKey = 0;
    AltLayer = false;
    CapsOn = true;
    MovieSearchResults.clear();
    SerieSearchResults.clear();
    ChannelSearchResults.clear();
    VideoSearchResults.clear();

    if (NavigationHandlerInst) {
        // The links hold this panel's pointer, so the panel has to live for as long as the
        // handlers may call them.
        TSearchPanelLink& link = NavigationHandlerInst->SearchPanel;
        // isHidden asks for the panel's own state; isVisible would also say no while a parent
        // window is not shown.
        link.Visible = [this] { return !isHidden(); };
        link.SortKeyDown = [this](TKey key, TShiftState shift) { SortKeyDown(key, shift); };
        link.ShowFr = [this](bool top) { ShowFr(top); };
        link.Hide = [this] { hide(); };
        link.SetSearchCaption = [this](const QString& text) { ShowSearchText(text); };
        link.SetModeCaption = [this](const QString& text) { SetFittedText(lbl_mode, text); };
    }
    if (SerieHandlerInst) {
        TSerieSearchLink& link = SerieHandlerInst->Search;
        link.Results = []() -> const QList<int>& { return SerieSearchResults; };
        link.SearchCaption = [this] { return SearchText(); };
        link.SearchSerie = [](const QString& query) { SearchSerie(query); };
        link.SetModeCaption = [this](const QString& text) { SetFittedText(lbl_mode, text); };
    }
}

void Tfr_filesort::ApplyTheme() {
    // The panel's own background follows the theme too: its texts take the
    // theme's font colour and would vanish on a white panel in the Dark theme.
    SetBackColor(this, BackColor);
    for (QLabel* label : findChildren<QLabel*>()) {
        // Pictures are labels too in Qt, but have no text to colour.
        if (qobject_cast<TJvImage*>(label)) continue;
        // Captions of one character, the glyphs among them, keep KeyCaptionColor, as they stand on
        // the picture of their key and not on the panel's background.
        if (label->text().size() != 1) SetFontColor(label, FontColor);
    }
}

// --- Showing and the highlight ----------------------------------------------------------------

void Tfr_filesort::ShowFr(bool top) {
    // The highlight is where it was left: a key, or the space bar.
    if (!SpaceBarHighlighted()) ShowBorder(SelectedKey);
    Label1->show();
    lbl_mode->show();
    const TSerieHandler* series = SerieHandlerInst;
    const TMovieHandler* movies = MovieHandlerInst;
    if (series && series->visible && series->SearchMode == TSerieSearchMode::All) {
        SetFittedText(lbl_mode, TSerieHandler::GetSearchModeName(TSerieSearchMode::All));
    } else if (movies && movies->visible && movies->SearchMode == TMovieSearchMode::All) {
        SetFittedText(lbl_mode, TMovieHandler::GetSearchModeName(TMovieSearchMode::All));
    } else {
        Label1->hide();
        lbl_mode->hide();
    }
    // The position is also a state: LeaveDownwards tells the panel at the top from the one at the
    // bottom by y() alone.
    move(0, top ? 0 : DesignScreenHeight - height());
    show();
    raise();
}

void Tfr_filesort::ShowBorder(int newsel) {
    // The moves to the left and right count on this check: Left on key 0 asks for -1 and the
    // highlight stays. Between rows they run on, so Left on key 13 goes to 12, the end of the row
    // above.
    if (newsel < 0 || newsel >= KeyBorders.size()) return;
    // Hidden first and shown after, so that choosing the same key again leaves its frame visible.
    if (SelectedKey >= 0 && SelectedKey < KeyBorders.size()) KeyBorders[SelectedKey]->hide();
    KeyBorders[newsel]->show();
    SelectedKey = newsel;
}

// The frame's visibility is the only record of this. SelectedKey keeps the key the space bar was
// reached from, and Up, Down, Page Up and Page Down go on from that key.
bool Tfr_filesort::SpaceBarHighlighted() const { return !border_spacebar->isHidden(); }

void Tfr_filesort::HighlightSpaceBar(bool on) { border_spacebar->setVisible(on); }

// A move to another key. The space-bar highlight goes only when the move
// happens, so that one key or the space bar is always highlighted.
void Tfr_filesort::MoveHighlight(int newsel) {
    if (newsel < 0 || newsel >= KeyBorders.size()) return;
    HighlightSpaceBar(false);
    ShowBorder(newsel);
}

// A long search text shows its end, as typing goes on there.
void Tfr_filesort::ShowSearchText(const QString& text) { SetFittedText(lbl_search, text, TTextFit::ShrinkThenShorten); }

// The whole text, also when the label shows it shortened; otherwise the next key typed would be
// added to a text with an ellipsis in it.
QString Tfr_filesort::SearchText() const { return FullLabelText(lbl_search); }

QString Tfr_filesort::KeyHint(int index) const {
    if (index < 0 || index >= KeyBorders.size()) return QString();
    return ControlHint(KeyBorders[index]);
}

// --- Keys -----------------------------------------------------------------------------------

void Tfr_filesort::SortKeyDown(TKey key, TShiftState shift) {
    // A key handled now would come from the messages a search lets run, and would start another
    // search in the middle of it.
    if (SearchRunning()) return;
    const bool spaceBar = SpaceBarHighlighted();
    const bool spaceBarShown = !icon_spacebar->isHidden();
    const int row = SelectedKey / Columns;
    switch (key) {
    case VK_LEFT:
        if (spaceBar) {
            HighlightSpaceBar(false);
            ShowBorder(CapsKey);
        } else if (SelectedKey == CapsKey + 1 && spaceBarShown) {
            // SelectedKey stays as it is, so the key's frame has to be hidden by hand; ShowBorder
            // would only trade it for another key's.
            KeyBorders[SelectedKey]->hide();
            HighlightSpaceBar(true);
        } else {
            ShowBorder(SelectedKey - 1);
        }
        return;
    case VK_RIGHT:
        if (spaceBar) {
            // The key after the space bar, whichever side it was reached from.
            MoveHighlight(CapsKey + 1);
        } else if (SelectedKey == CapsKey && spaceBarShown) {
            KeyBorders[SelectedKey]->hide();
            HighlightSpaceBar(true);
        } else {
            ShowBorder(SelectedKey + 1);
        }
        return;
    case VK_UP:
        // From the first row there is nowhere to go: only with the collection editor open does Up
        // do something there, which is to finish the name and close the keyboard.
        if (SelectedKey >= BackKey) {
            MoveHighlight(SelectedKey - Columns);
        } else if (CollectionEditor.IsVisible()) {
            if (CollectionEditor.FinalizeCollectionName) CollectionEditor.FinalizeCollectionName();
            hide();
        }
        return;
    case VK_DOWN:
        if (SelectedKey <= CapsKey) {
            MoveHighlight(SelectedKey + Columns);
        } else {
            LeaveDownwards();
        }
        return;
    // Both stay in the row: from key 17, in the second row, Page Up goes to 13 and Page Down to
    // 25.
    case VK_PRIOR: MoveHighlight(row * Columns); return;
    case VK_NEXT: MoveHighlight(row * Columns + Columns - 1); return;
    case VK_HOME: MoveHighlight(0); return;
    case VK_END: MoveHighlight(KeyCount - 1); return;
    case VK_RETURN: PressKey(); return;
    case 'H':
        if (NavigationHandlerInst) NavigationHandlerInst->GoHome();
        return;
    case 'M':
        // The whole shift state is compared, so a chord with Shift or Alt held as well does not
        // switch the mode.
        if (shift != TShiftState(ssCtrl)) return;
        if (MovieHandlerInst && MovieHandlerInst->visible) {
            MovieHandlerInst->SwitchSearchMode();
        } else if (SerieHandlerInst && SerieHandlerInst->visible) {
            SerieHandlerInst->SwitchSearchMode();
        }
        return;
    default: return;
    }
}

void Tfr_filesort::LeaveDownwards() {
    TNavigationHandler* grid = NavigationHandlerInst;
    const bool gridVisible = grid && grid->Visible;
    // Nothing found: the keyboard stays.
    if (gridVisible && (!grid->Tile(0) || grid->IsTileEmpty(0))) return;
    // Docked at the bottom (collection editor): left upwards only.
    if (y() != 0) return;
    hide();
    // The highlight goes with the panel and comes back where it was.
    if (SpaceBarHighlighted()) {
        HighlightSpaceBar(false);
        ShowBorder(SelectedKey);
    }
    if (gridVisible) {
        // The check at the top has made sure that tile 0 exists and is not empty, so the highlight
        // can pass to it.
        if (grid->Tile(0)->Border) grid->Tile(0)->Border->show();
    } else if (SettingsPage.IsVisible()) {
        // Typing changes only the label; the value is stored here, when the keyboard is left.
        // Stops with "_db" in their name save the database settings, and the Twitch name goes both
        // to the running options and to the ini file.
        const QString stop = SettingsPage.CurrentStopName ? SettingsPage.CurrentStopName() : QString();
        const QLabel* label = SettingsPage.GetSettingLabel ? SettingsPage.GetSettingLabel() : nullptr;
        if (stop.contains("_db")) {
            if (SettingsPage.SaveDatabaseSettings) SettingsPage.SaveDatabaseSettings();
        } else if (label && label->objectName().contains("twitchuser")) {
            // A placeholder left untouched stores no name.
            const QString value = SettingLabelValue(label);
            Tfr_options::setOption("twitchuser", value);
            Tfr_options::SaveIniOption("settings", "twitchuser", value);
        }
    }
}

// --- Typing ---------------------------------------------------------------------------------

Tfr_filesort::TTarget Tfr_filesort::ActiveTarget() const {
    // The order matters when more than one is visible: the grid goes before the settings page, and
    // that before the collection editor.
    if (NavigationHandlerInst && NavigationHandlerInst->Visible) return TTarget::Grid;
    if (SettingsPage.IsVisible()) return TTarget::Settings;
    if (CollectionEditor.IsVisible()) return TTarget::Collection;
    return TTarget::None;
}

QString Tfr_filesort::TextOfTarget(TTarget target) const {
    switch (target) {
    case TTarget::Grid: return SearchText();
    case TTarget::Settings:
        return SettingLabelValue(SettingsPage.GetSettingLabel ? SettingsPage.GetSettingLabel() : nullptr);
    case TTarget::Collection: {
        // The editor has two texts: the search text while its movie list is shown, else the
        // collection's name. ApplyText makes the same choice, and the two have to agree, or one
        // text would be written over the other.
        const bool movieList = CollectionEditor.MovieListVisible && CollectionEditor.MovieListVisible();
        const auto& read = movieList ? CollectionEditor.SearchText : CollectionEditor.GetCollectionName;
        return read ? read() : QString();
    }
    case TTarget::None: break;
    }
    return QString();
}

void Tfr_filesort::ApplyText(TTarget target, const QString& text) {
    switch (target) {
    case TTarget::Grid: {
        ShowSearchText(text);
        // Read back from the label as the whole text, so a shortened display does not change the
        // query.
        const QString caption = SearchText();
        // The handler is not tested here: the target is Grid only when ActiveTarget found it.
        switch (NavigationHandlerInst->NavigationMode) {
        case TNavigationMode::Series:
            if (!SerieHandlerInst) return;
            SerieHandlerInst->SearchQuery = caption;
            SearchSerieText(SerieHandlerInst->SearchQuery);
            return;
        case TNavigationMode::Movies:
            if (!MovieHandlerInst) return;
            MovieHandlerInst->SearchQuery = caption;
            SearchMovieText(MovieHandlerInst->SearchQuery);
            return;
        case TNavigationMode::Channels: logging("TODO: channel searching."); return;
        default: return;
        }
    }
    case TTarget::Collection:
        if (CollectionEditor.MovieListVisible && CollectionEditor.MovieListVisible()) {
            if (CollectionEditor.SetSearchText) CollectionEditor.SetSearchText(text);
            if (CollectionEditor.ShowMovies) CollectionEditor.ShowMovies();
        } else if (CollectionEditor.SetCollectionName) {
            CollectionEditor.SetCollectionName(text);
        }
        return;
    case TTarget::Settings:
        ShowSettingLabelValue(SettingsPage.GetSettingLabel ? SettingsPage.GetSettingLabel() : nullptr, text);
        return;
    case TTarget::None: return;
    }
}

// The target is asked for once and used for reading and writing alike. The layer keys leave the
// text unchanged, yet it is applied again at the end, which repeats the search in the grid.
void Tfr_filesort::PressKey() {
    const TTarget target = ActiveTarget();
    QString text = TextOfTarget(target);
    if (SpaceBarHighlighted()) {
        text += ' ';
    } else {
        const QString hint = KeyHint(SelectedKey);
        if (hint == "back") {
            // On an empty text this does nothing.
            text.chop(1);
        } else if (hint == "alt") {
            SetKeyBoard();
        } else if (hint == "caps") {
            SetKeyBoardCaps();
        } else {
            // "#" stands alone as a search.
            if (hint == "#" && text.size() >= 2) return;
            // Once the text is "#", character keys are ignored; the back key takes it away again.
            if (text == "#") return;
            // Hints hold capitals, so the case is settled here: "Q" is typed as "q" while CapsOn
            // is false. Digits and signs come out the same either way.
            text += CapsOn ? hint : QLocale().toLower(hint);
        }
    }
    ApplyText(target, text);
}

// --- Layers ---------------------------------------------------------------------------------

void Tfr_filesort::SetKeyBoard() {
    const bool toSymbols = !AltLayer;
    const auto& captions = toSymbols ? SymbolCaptions : LetterCaptions;
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            SetFittedText(keyLabels_[row][column], captions[row][column]);
            // The hint has to change with the caption, or a key would type the other layer's
            // character. In the last column "back" and "alt" mean the same in both layers; only
            // the middle key turns from "caps" into the character ">".
            if (column < Columns - 1) {
                keyBorders_[row][column]->setProperty("Hint", captions[row][column]);
            } else if (row == 1) {
                keyBorders_[row][column]->setProperty("Hint", toSymbols ? ">" : "caps");
            }
        }
    }
    // Done after the loop, which fits these two captions at the limit of the layer being left.
    SetKeyCaptionSize(keyLabels_[0][6], toSymbols ? SevenSymbolSize : SevenLetterSize);
    SetKeyCaptionSize(keyLabels_[1][12], toSymbols ? CapsSymbolSize : CapsLetterSize);
    AltLayer = toSymbols;
}

void Tfr_filesort::SetKeyBoardCaps() {
    const QLocale locale;
    for (QLabel* label : findChildren<QLabel*>()) {
        // Passes over the search text, the mode texts and the pictures, which are labels as well.
        if (!label->objectName().contains("letter_")) continue;
        const QString caption = FullLabelText(label);
        // CapsOn still has its old value here, so true means that the captions turn small. The
        // glyphs have no case and stay as they are. The hints are not touched, as PressKey applies
        // the case when a key is typed.
        SetFittedText(label, CapsOn ? locale.toLower(caption) : locale.toUpper(caption));
    }
    CapsOn = !CapsOn;
}
