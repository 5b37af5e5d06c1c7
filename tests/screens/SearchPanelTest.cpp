// The search panel and its on-screen keyboard as real widgets on the main
// window, driven by key events through the key dispatcher: the highlight,
// the layers, typing into the grid's search text, the settings page and the
// collection editor, leaving the panel, and the searches behind it.
#include "screens/Controls.h"
#include "core/Logging.h"
#include "library/SeriesDatabase.h"
#include "screens/SerieHandler.h"
#include "tests/MovieFixtures.h"
#include "tests/SeriesFixtures.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLocale>

namespace {

// Key indices run from 0 to 38, so -1 cannot be mistaken for a key; a failed lookup in IndexOf
// uses -2 to stay apart from both.
constexpr int Space = -1;  // the space bar as a highlight

// The main window over a movie folder, with the panel's keys.
class SearchPanelTest : public MovieListTest {
protected:
    Tfr_filesort& Panel() const { return *frm_main->fr_filesort; }

    // The files go into the folder "a" before Start is given that folder. With an empty list no
    // file is made, which the settings tests use to get the main window and its panel without
    // movies.
    void StartMovies(const QStringList& files) {
        for (const QString& file : files) tree->File("a", file);
        Start({"a"});
    }
    // The movie grid, and the panel opened by Up on the first row.
    void OpenPanelOverMovies() {
        OpenGrid();
        SendKey(Qt::Key_Up);
        ASSERT_FALSE(Panel().isHidden());
    }
    // The highlighted key's index, or Space.
    int Highlight() const { return Panel().SpaceBarHighlighted() ? Space : Panel().SelectedKey; }
    // Counts the space bar's flag as one and adds each key frame that is not hidden. Highlight()
    // alone would miss a stale second frame, so tests compare this count with 1.
    int ShownHighlights() const {
        int shown = Panel().SpaceBarHighlighted();
        for (const TJvImage* frame : Panel().KeyBorders) shown += !frame->isHidden();
        return shown;
    }
    // Puts the highlight on a key without depending on where it was before. A key index goes
    // straight to ShowBorder, while the space bar is reached by real key presses.
    void HighlightKey(int index) {
        if (index == Space) {
            // The space bar is entered from the caps key by Right, so key 25 is the last plain key
            // highlighted before it. Up and Down from the space bar depend on that key. The
            // recursion ends after one step because CapsKey is not Space.
            HighlightKey(Tfr_filesort::CapsKey);
            SendKey(Qt::Key_Right);
            return;
        }
        // Home takes the highlight off the space bar to key 0 first, so that ShowBorder starts
        // from a plain key and two highlights cannot show at once.
        if (Panel().SpaceBarHighlighted()) SendKey(Qt::Key_Home);
        Panel().ShowBorder(index);
    }
    // Looks through the hints of the layer now in use, so the same key can be found under one name
    // before alt is pressed and under another after it.
    int IndexOf(const QString& hint) const {
        for (int i = 0; i < Tfr_filesort::KeyCount; ++i) {
            if (Panel().KeyHint(i) == hint) return i;
        }
        // Not -1, because HighlightKey would take that for the space bar and a misspelt hint would
        // type a space.
        return -2;
    }
    // Presses the key whose typed value is `hint` ("space": the space bar).
    void Type(const QString& hint) {
        // The space bar has no index among the keys, so it needs its own branch before the lookup.
        if (hint == "space") {
            HighlightKey(Space);
        } else {
            // Hints keep their capitals when caps is off, so a letter is asked for as "A" even
            // where the text then gets "a".
            const int index = IndexOf(hint);
            ASSERT_GE(index, 0) << hint.toStdString();
            HighlightKey(index);
        }
        // Return presses the highlighted key. If the hint was not found, the assertion has already
        // left this function and no key is pressed.
        SendKey(Qt::Key_Return);
    }
    // Order matters: "alt" changes the hints that later entries are looked up by, so a symbol must
    // come after it and a letter after a second "alt".
    void TypeAll(const QStringList& hints) {
        for (const QString& hint : hints) Type(hint);
    }
    // The movies of the list in use, in order.
    QStringList Shown() const {
        QStringList names;
        // GetMovieCount gives the last index, not the number of movies, hence the <=. With one
        // movie it is 0; with none it is -1 and the loop does not run.
        for (int i = 0; i <= handler->GetMovieCount(); ++i) names << handler->MovieAt(i)->moviestr;
        return names;
    }
    QStringList AllMovies() const { return Names(); }
};

// Chosen to tell the matching rules apart: two names begin with "al", one has it after "The", one
// has it inside a word, and one begins with a digit and lacks it.
const QStringList SearchFiles{"Alien.1979.720p.mkv", "Aliens.1986.720p.mkv", "the.alien.saga.2001.720p.mkv",
                              "Scalien.2000.720p.mkv", "2001.A.Space.Odyssey.1968.720p.mkv"};

// --- The highlight ----------------------------------------------------------------------------

struct MoveCase {
    const char* Name;
    // A key index, or Space to start on the space bar by way of the caps key.
    int Start;
    std::vector<Qt::Key> Keys;
    int Expected;  // key index, or Space
};
// GoogleTest finds this overload by the argument's type and prints the case's name in a failure
// message instead of the raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.Name; }
class KeyboardMoves : public SearchPanelTest, public ::testing::WithParamInterface<MoveCase> {};

// Sends the keys from the given start and checks both the position and that one highlight shows.
// The grid must keep slot 0 throughout, which shows that the arrows do not move the grid behind
// the panel as well.
TEST_P(KeyboardMoves, OneKeyOrTheSpaceBarIsHighlighted) {
    StartMovies(SearchFiles);
    OpenPanelOverMovies();
    HighlightKey(GetParam().Start);
    for (Qt::Key key : GetParam().Keys) SendKey(key);
    EXPECT_EQ(Highlight(), GetParam().Expected);
    EXPECT_EQ(ShownHighlights(), 1);
    EXPECT_FALSE(Panel().isHidden());
    EXPECT_EQ(grid->GetVisItemSelected(), 0) << "the grid's frames stay hidden";
    EXPECT_TRUE(grid->Tile(0)->Border->isHidden());
}

// Three rows of 13 keys: 0 to 12, 13 to 25 and 26 to 38, with the space bar between 25 and 26 for
// Left and Right. Up and Down change the index by 13, so 30 goes to 17. From the space bar they
// count from the key highlighted before it, here 25: 25 - 13 = 12 and 25 + 13 = 38.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardMoves,
    ::testing::Values(
        MoveCase{"CapsRightIsTheSpaceBar", 25, {Qt::Key_Right}, Space},
        MoveCase{"SpaceBarRightIsZ", 25, {Qt::Key_Right, Qt::Key_Right}, 26},
        MoveCase{"ZLeftIsTheSpaceBar", 26, {Qt::Key_Left}, Space},
        MoveCase{"SpaceBarLeftIsCaps", 26, {Qt::Key_Left, Qt::Key_Left}, 25},
        MoveCase{"SpaceBarFromZRightIsZAgain", 26, {Qt::Key_Left, Qt::Key_Right}, 26},
        MoveCase{"LeftOnTheFirstKeyStays", 0, {Qt::Key_Left}, 0},
        MoveCase{"RightOnTheLastKeyStays", 38, {Qt::Key_Right}, 38},
        MoveCase{"RightOverTheRowEnd", 12, {Qt::Key_Right}, 13},
        MoveCase{"LeftOverTheRowStart", 13, {Qt::Key_Left}, 12},
        MoveCase{"UpOnBackStays", 12, {Qt::Key_Up}, 12},
        MoveCase{"UpOnTheFirstRowStays", 5, {Qt::Key_Up}, 5},
        MoveCase{"UpByARow", 30, {Qt::Key_Up}, 17},
        MoveCase{"DownByARow", 4, {Qt::Key_Down}, 17},
        MoveCase{"UpFromTheSpaceBar", Space, {Qt::Key_Up}, 12},
        MoveCase{"DownFromTheSpaceBar", Space, {Qt::Key_Down}, 38},
        MoveCase{"PageUpToTheRowStart", 30, {Qt::Key_PageUp}, 26},
        MoveCase{"PageDownToTheRowEnd", 14, {Qt::Key_PageDown}, 25},
        MoveCase{"PageDownOnTheLastRow", 27, {Qt::Key_PageDown}, 38},
        MoveCase{"HomeFromTheSpaceBar", Space, {Qt::Key_Home}, 0},
        MoveCase{"End", 3, {Qt::Key_End}, 38}),
    CaseName());

// --- Typing into the grid's search text ---------------------------------------------------------

struct TypeCase {
    const char* Name;
    // Hints pressed in order, with "space" for the space bar; "caps" and "alt" change the state
    // for the entries after them.
    QStringList Keys;
    const char* Text;      // lbl_search afterwards
    QStringList Results;   // the movies the grid pages through; empty: the whole list
    // Set where the whole list is expected. Without it an empty Results means that no movie is
    // found, as for "ZZ".
    bool WholeList = false;
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.Name; }
class KeyboardTyping : public SearchPanelTest, public ::testing::WithParamInterface<TypeCase> {};

// Types through the keyboard and checks the same outcome in four places: the caption, the
// handler's query, the list in use and the first tile of the grid.
TEST_P(KeyboardTyping, TheTextAndTheMoviesFound) {
    const TypeCase& c = GetParam();
    StartMovies(SearchFiles);
    OpenPanelOverMovies();
    TypeAll(c.Keys);
    EXPECT_EQ(Panel().lbl_search->text(), c.Text);
    EXPECT_EQ(handler->SearchQuery, c.Text) << "the handler's text follows the caption";
    EXPECT_EQ(Shown(), c.WholeList ? AllMovies() : c.Results);
    // Guarded because first() must not be called on an empty list.
    if (!Shown().isEmpty()) EXPECT_EQ(TileAt(0).Movie->moviestr, Shown().first()) << "the grid shows the results";
    EXPECT_FALSE(Panel().isHidden());
}

// The two names beginning with "al" come first, then the two that have it further in. "The alien
// saga" belongs to the second group although its second word begins with the text.
const QStringList AlResults{"Alien (1979)", "Aliens (1986)", "The alien saga (2001)", "Scalien (2000)"};

// A trailing "<" drops itself and the character before it from what is searched for: "ALIEX<"
// looks for "ALIE", which all four names contain, while the caption keeps the full text. After "#"
// other characters are ignored, but a space is still accepted and "# " finds nothing. A "#" is
// ignored after two letters, yet is added after one.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardTyping,
    ::testing::Values(
        TypeCase{"PrefixesThenTheOthers", {"A", "L"}, "AL", AlResults},
        TypeCase{"OneLetterFindsPrefixesOnly", {"A"}, "A", {"Alien (1979)", "Aliens (1986)"}},
        TypeCase{"HashFindsNamesBeginningWithADigit", {"alt", "#"}, "#", {"2001 A Space Odyssey (1968)"}},
        TypeCase{"HashStandsAlone", {"alt", "#", "1", "@", "alt", "A"}, "#", {"2001 A Space Odyssey (1968)"}},
        TypeCase{"HashThenBack", {"alt", "#", "back"}, "", {}, true},
        TypeCase{"HashThenSpace", {"alt", "#", "space"}, "# ", {}},
        TypeCase{"HashAfterTwoLettersIgnored", {"A", "L", "alt", "#"}, "AL", AlResults},
        TypeCase{"HashAfterOneLetter", {"A", "alt", "#"}, "A#", {}},
        TypeCase{"CapsOffTypesLowerCase", {"caps", "A", "L"}, "al", AlResults},
        TypeCase{"SymbolsTypedUnchanged", {"caps", "alt", "!", "&"}, "!&", {}},
        TypeCase{"TrailingLessThanDropsTwo", {"A", "L", "I", "E", "X", "alt", "<"}, "ALIEX<", AlResults},
        TypeCase{"BackOnEmptyText", {"back"}, "", {}, true},
        TypeCase{"SpaceBar", {"A", "L", "I", "E", "N", "S", "space"}, "ALIENS ", {"Aliens (1986)"}},
        TypeCase{"NothingFound", {"Z", "Z"}, "ZZ", {}}),
    CaseName());

// Walks one panel through letters, symbols, letters again and caps off. The steps build on each
// other: the search text and CapsOn carry over from one block to the next.
TEST_F(SearchPanelTest, LayersChangeCaptionsAndTypedValues) {
    StartMovies(SearchFiles);
    OpenPanelOverMovies();
    Tfr_filesort& panel = Panel();
    // These two labels are kept for the whole test, because a layer change alters the text and
    // font size of the same label objects rather than replacing them.
    QLabel* seven = panel.KeyLabel(0, 6);
    QLabel* caps = panel.KeyLabel(1, 12);
    // Remembered so that the return to the letters can be checked for the very same size, not just
    // for one within the limit.
    const int sevenLetterSize = seven->font().pixelSize();
    EXPECT_LE(sevenLetterSize, 74);
    EXPECT_LE(caps->font().pixelSize(), 64);
    EXPECT_EQ(panel.KeyHint(Tfr_filesort::CapsKey), "caps");

    Type("alt");
    EXPECT_TRUE(panel.AltLayer);
    EXPECT_EQ(panel.KeyLabel(0, 0)->text(), "`");
    EXPECT_EQ(panel.KeyLabel(0, 8)->text(), "&") << "one ampersand shows";
    // U+20AC is the euro sign, given by its code point so that the source stays plain ASCII.
    EXPECT_EQ(panel.KeyLabel(2, 5)->text(), QString(QChar(0x20AC)));
    EXPECT_EQ(caps->text(), ">");
    // Index 25 types ">" in the symbol layer, while back and alt keep their meaning in both
    // layers; without the latter the symbols could not be left again.
    EXPECT_EQ(panel.KeyHint(Tfr_filesort::CapsKey), ">");
    EXPECT_EQ(panel.KeyHint(Tfr_filesort::BackKey), "back");
    EXPECT_EQ(panel.KeyHint(Tfr_filesort::AltKey), "alt");
    // Two captions change size with the layer; every caption stays on its key.
    EXPECT_LE(seven->font().pixelSize(), 58);
    EXPECT_LT(seven->font().pixelSize(), sevenLetterSize);
    EXPECT_LE(caps->font().pixelSize(), 100);
    EXPECT_TRUE(panel.KeyImage(0, 6)->geometry().contains(seven->geometry()));
    EXPECT_TRUE(panel.KeyImage(1, 12)->geometry().contains(caps->geometry()));
    EXPECT_EQ(IndexOf("caps"), -2) << "no caps key among the symbols";

    Type(">");
    EXPECT_EQ(panel.lbl_search->text(), ">");
    Type("alt");
    EXPECT_FALSE(panel.AltLayer);
    EXPECT_EQ(panel.KeyLabel(0, 0)->text(), "Q");
    EXPECT_EQ(panel.KeyHint(Tfr_filesort::CapsKey), "caps");
    // This code point lies in Unicode's private use area, so the caption shows a picture only with
    // a font that defines it.
    EXPECT_EQ(caps->text(), QString(QChar(0xF35B)));
    EXPECT_EQ(seven->font().pixelSize(), sevenLetterSize);
    EXPECT_LE(caps->font().pixelSize(), 64);

    // Caps: captions change case, the typed values follow CapsOn.
    Type("caps");
    EXPECT_FALSE(panel.CapsOn);
    EXPECT_EQ(panel.KeyLabel(0, 0)->text(), "q");
    EXPECT_EQ(panel.KeyHint(0), "Q") << "hints keep their case";
    // The hint is still "Q" although the caption reads "q" and a small letter is typed: caption,
    // hint and typed value are three separate things.
    Type("Q");
    EXPECT_EQ(panel.lbl_search->text(), ">q");
    // Switching layers sets the captions as listed, whatever the case.
    Type("alt");
    Type("alt");
    EXPECT_EQ(panel.KeyLabel(0, 0)->text(), "Q");
    EXPECT_FALSE(panel.CapsOn);
    // The layer change has put capitals back on the captions, but CapsOn is still off, so this key
    // adds a small "w".
    Type("W");
    EXPECT_EQ(panel.lbl_search->text(), ">qw");
}

// Wide letters (W, M), the symbols and the glyphs of back, caps and alt draw
// inside their keys, by their fonts' metrics, in every layer and case.
struct KeyLayerCase {
    const char* Name;
    QStringList Keys;  // pressed before looking
};

class KeyCaptions : public SearchPanelTest, public ::testing::WithParamInterface<KeyLayerCase> {};

// Measures the text of each key with the font its label really uses, so a caption that is clipped
// is caught even when the label itself lies inside the key.
TEST_P(KeyCaptions, StayInsideTheirKeys) {
    StartMovies(SearchFiles);
    OpenPanelOverMovies();
    TypeAll(GetParam().Keys);
    const Tfr_filesort& panel = Panel();
    for (int row = 0; row < Tfr_filesort::Rows; ++row) {
        for (int column = 0; column < Tfr_filesort::Columns; ++column) {
            const QLabel* caption = panel.KeyLabel(row, column);
            const QRect key = panel.KeyImage(row, column)->geometry();
            const QFontMetricsF metrics(caption->font());
            // The height is ascent plus descent, the font's full line, so the check holds for
            // whatever glyph the caption shows.
            const QSizeF text(metrics.horizontalAdvance(caption->text()), metrics.ascent() + metrics.descent());
            const QString where = QString("%1,%2 \"%3\"").arg(row + 1).arg(column + 1).arg(caption->text());
            EXPECT_TRUE(key.contains(caption->geometry())) << where.toStdString();
            EXPECT_EQ(caption->geometry().center(), key.center()) << where.toStdString();
            EXPECT_EQ(caption->alignment(), Qt::AlignCenter) << where.toStdString();
            EXPECT_LE(text.width(), caption->width()) << where.toStdString();
            EXPECT_LE(text.height(), caption->height()) << where.toStdString();
        }
    }
}

// Pressing alt twice ends on the letters again, which tests the sizes after they have been changed
// and set back, unlike the first case, where no key has been pressed.
INSTANTIATE_TEST_SUITE_P(Layers, KeyCaptions,
                         ::testing::Values(KeyLayerCase{"Letters", {}}, KeyLayerCase{"Symbols", {"alt"}},
                                           KeyLayerCase{"SmallLetters", {"caps"}},
                                           KeyLayerCase{"SymbolsAndBack", {"alt", "alt"}}),
                         CaseName());

// First checks pictures, glyphs and colours as loaded, then takes the key pictures away and
// repeats a search to show that typing does not depend on them.
TEST_F(SearchPanelTest, KeysHavePicturesAndGlyphsAndWorkWithoutPictures) {
    StartMovies(SearchFiles);
    Tfr_filesort& panel = Panel();
    EXPECT_TRUE(panel.KeyImage(0, 0)->HasPicture());
    EXPECT_TRUE(panel.KeyBorder(2, 12)->HasPicture());
    EXPECT_TRUE(panel.img_space->HasPicture());
    EXPECT_TRUE(panel.border_spacebar->HasPicture());
    ASSERT_TRUE(panel.icon_spacebar->HasPicture());
    // The space-bar glyph in the captions' colour, never in the highlight
    // colour: the frame alone shows which key is highlighted.
    ASSERT_NE(ToQColor(HighlightColor).rgb(), ToQColor(0x0001016B).rgb()) << "the Default theme";
    const QImage glyph = panel.icon_spacebar->pixmap().toImage();
    int captionColoured = 0, highlightColoured = 0;
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            const QColor c = glyph.pixelColor(x, y);
            // Half-transparent pixels at the glyph's edges are left out, since their stored colour
            // can be rounded and would not match exactly.
            if (c.alpha() != 255) continue;
            captionColoured += c.rgb() == ToQColor(0x0001016B).rgb();
            highlightColoured += c.rgb() == ToQColor(HighlightColor).rgb();
        }
    }
    EXPECT_GT(captionColoured, 0);
    EXPECT_EQ(highlightColoured, 0);
    // The glyphs of back, caps and alt are in the icon font.
    for (int row = 0; row < 3; ++row) {
        const QLabel* label = panel.KeyLabel(row, 12);
        // Column 12 holds back, caps and alt in the three rows. A glyph missing from the font
        // would be drawn as a box or taken from another font, which comparing the text alone would
        // not show.
        EXPECT_TRUE(QFontMetrics(label->font()).inFontUcs4(label->text().at(0).unicode())) << row;
    }
    EXPECT_EQ(FontColorOf(panel.KeyLabel(1, 3)), ToQColor(0x0001016B));

    // Null images leave the keys and the space bar's frame without a picture. From here on the
    // highlight has no visible frame picture, but opening the panel, moving and typing must work
    // as before.
    panel.AssignKeyPictures(QImage(), QImage());
    EXPECT_FALSE(panel.KeyImage(0, 0)->HasPicture());
    EXPECT_FALSE(panel.border_spacebar->HasPicture());
    OpenPanelOverMovies();
    TypeAll({"A", "L"});
    EXPECT_EQ(panel.lbl_search->text(), "AL");
    EXPECT_EQ(Shown(), AlResults);
}

// --- Opening and leaving ------------------------------------------------------------------------

TEST_F(SearchPanelTest, UpOnTheFirstGridRowOpensThePanelAndDownLeavesIt) {
    StartMovies(SearchFiles);
    OpenGrid();
    // Starts from slot 1 so that the return to slot 0 after the search is a real change of
    // selection.
    SendKey(Qt::Key_Right);
    SendKey(Qt::Key_Up);
    Tfr_filesort& panel = Panel();
    ASSERT_FALSE(panel.isHidden());
    EXPECT_EQ(panel.y(), 0);
    EXPECT_EQ(Highlight(), 0);
    EXPECT_EQ(ShownHighlights(), 1);
    EXPECT_TRUE(grid->Tile(1)->Border->isHidden()) << "the grid's highlight goes";
    // Opened from the grid, not from a handler's screen: no mode shows.
    EXPECT_TRUE(panel.Label1->isHidden());
    EXPECT_TRUE(panel.lbl_mode->isHidden());

    // One letter finds only names that begin with it, so a single movie remains and slot 1 no
    // longer holds a result.
    Type("S");
    EXPECT_EQ(Shown(), QStringList{"Scalien (2000)"});
    // Key 30 is in the bottom row, where Down has no key to go to and leaves the panel instead.
    HighlightKey(30);
    SendKey(Qt::Key_Down);
    EXPECT_TRUE(panel.isHidden());
    EXPECT_FALSE(grid->Tile(0)->Border->isHidden()) << "the highlight returns to the first result";
    EXPECT_EQ(grid->GetVisItemSelected(), 0);
    // The grid has the keys again; the panel reopens as it was left.
    SendKey(Qt::Key_Up);
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(Highlight(), 30);
    EXPECT_EQ(panel.lbl_search->text(), "S");
}

// Down leaves the panel only when the grid has something to highlight; the same key is tried from
// the bottom row with no results and then with results.
TEST_F(SearchPanelTest, DownWithNoResultKeepsThePanelOpen) {
    StartMovies(SearchFiles);
    OpenPanelOverMovies();
    TypeAll({"Z", "Z"});
    EXPECT_TRUE(grid->IsTileEmpty(0));
    HighlightKey(27);
    SendKey(Qt::Key_Down);
    EXPECT_FALSE(Panel().isHidden());
    EXPECT_EQ(Highlight(), 27);
    // Two presses remove "ZZ" and bring back the whole list. They also move the highlight to the
    // back key, so it has to be set again below.
    Type("back");
    Type("back");
    // The space bar is reached from key 26 here, not from the caps key. Down then counts from 26,
    // which is in the bottom row, and leaves the panel; coming from 25 it would go to key 38.
    HighlightKey(26);
    SendKey(Qt::Key_Left);
    ASSERT_EQ(Highlight(), Space);
    SendKey(Qt::Key_Down);
    EXPECT_TRUE(Panel().isHidden()) << "results again: the panel can be left";
    EXPECT_FALSE(Panel().SpaceBarHighlighted());
    EXPECT_EQ(Panel().SelectedKey, 26);
}

// H on the real keyboard is a command and not text for the search: it closes the panel, clears the
// search text and the tiles, and reports the entry to go home to.
TEST_F(SearchPanelTest, HGoesHomeFromThePanel) {
    StartMovies(SearchFiles);
    OpenPanelOverMovies();
    Type("A");
    QStringList homes;
    grid->ClassicHome = [&](const QString& entry) { homes << entry; };
    SendKey(Qt::Key_H);
    EXPECT_TRUE(Panel().isHidden());
    EXPECT_EQ(Panel().lbl_search->text(), "");
    EXPECT_FALSE(grid->Visible);
    EXPECT_EQ(homes, QStringList{"Movies"});
    for (int slot = 0; slot < TNavigationHandler::SlotCount; ++slot) {
        EXPECT_TRUE(grid->IsTileEmpty(slot)) << slot;
        const TNavigationItemPtr tile = grid->Tile(slot);
        // A tile may have no name label at all, so the pointer is tested before it is asked
        // whether it is hidden.
        EXPECT_TRUE(!tile->Name || tile->Name->isHidden()) << "no name stays over the home screen: " << slot;
    }
}

// While the confirm screen reports itself visible it gets the key and the panel's highlight must
// not move. Once the hook returns false the same key reaches the panel.
TEST_F(SearchPanelTest, ScreensBeforeTheGridKeepTheirKeys) {
    StartMovies(SearchFiles);
    OpenPanelOverMovies();
    bool confirmVisible = true;
    std::vector<TKey> confirmKeys;
    frm_main->ConfirmScreen.Visible = [&] { return confirmVisible; };
    frm_main->ConfirmScreen.KeyDown = [&](TKey& key, TShiftState) { confirmKeys.push_back(key); };
    SendKey(Qt::Key_Right);
    EXPECT_EQ(Highlight(), 0);
    // Compares the whole list, so a key delivered twice would fail as well as one not delivered.
    EXPECT_EQ(confirmKeys, std::vector<TKey>{VK_RIGHT});
    confirmVisible = false;
    SendKey(Qt::Key_Right);
    EXPECT_EQ(Highlight(), 1);
}

TEST_F(SearchPanelTest, CtrlMOnThePanelSwitchesTheModeOfTheHandlerScreen) {
    StartMovies(SearchFiles);
    OpenPanelOverMovies();
    SendKey(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(handler->SearchMode, TMovieSearchMode::All) << "no handler screen is active";
    handler->visible = true;
    // The mode caption was left hidden when the panel was opened without an active handler screen,
    // so the panel is hidden and shown again to pick up the new state.
    Panel().hide();
    Panel().ShowFr(true);
    EXPECT_FALSE(Panel().lbl_mode->isHidden());
    EXPECT_EQ(Panel().lbl_mode->text(), "All Movies");
    SendKey(Qt::Key_M);
    EXPECT_EQ(handler->SearchMode, TMovieSearchMode::All) << "M without Ctrl does nothing";
    // A key typed while the mode pass lets messages run is dropped.
    QCoreApplication::postEvent(frm_main, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    // The posted Return waits in the queue until this call handles messages. If it got through,
    // the highlighted key 0 would type "Q".
    SendKey(Qt::Key_M, Qt::ControlModifier);
    // Delivers whatever is still queued, so a Return that was merely late would also show up in
    // the empty-text check below.
    QCoreApplication::processEvents();
    EXPECT_EQ(handler->SearchMode, TMovieSearchMode::Unplayed);
    EXPECT_EQ(Panel().lbl_mode->text(), "Unplayed Only");
    EXPECT_EQ(Panel().lbl_search->text(), "");
    EXPECT_FALSE(Panel().isHidden());
    // The same key sent after the mode change does type, which shows that keys are dropped during
    // the pass and not from then on.
    SendKey(Qt::Key_Return);
    EXPECT_EQ(Panel().lbl_search->text(), "Q");
}

// The caption takes the letter, but the movie handler's query stays empty, so typing here does not
// start a movie search.
TEST_F(SearchPanelTest, ChannelsModeOnlyLogsTheText) {
    StartMovies(SearchFiles);
    OpenPanelOverMovies();
    grid->NavigationMode = TNavigationMode::Channels;
    Type("A");
    EXPECT_EQ(Panel().lbl_search->text(), "A");
    EXPECT_TRUE(LogLines().contains("TODO: channel searching."));
    EXPECT_EQ(handler->SearchQuery, "");
}

// --- The settings page and the collection editor -------------------------------------------------

class KeyboardTargets : public SearchPanelTest {
protected:
    // The hooks capture the fixture and read its members when called, so Focus can change the
    // stop, label and visibility later without setting them again.
    void SetUp() override {
        SearchPanelTest::SetUp();
        StartMovies({});
        // The main window is the parent and deletes the page, and with it the labels that Focus
        // creates.
        page = new QWidget(frm_main);
        Panel().SettingsPage.Visible = [this] { return settingsVisible; };
        Panel().SettingsPage.GetSettingLabel = [this] { return valueLabel; };
        Panel().SettingsPage.CurrentStopName = [this] { return stopName; };
        // Records the value behind the label, not its caption, so a password is compared as text
        // and not as dots.
        Panel().SettingsPage.SaveDatabaseSettings = [this] { saves << SettingLabelValue(valueLabel); };
        // The options screen with the page: while the keyboard shows, every
        // key goes to it with an empty shift state.
        frm_main->OptionsScreen.Visible = [] { return true; };
        frm_main->OptionsScreen.KeyDown = [this](TKey& key, TShiftState) {
            if (!Panel().isHidden()) Panel().SortKeyDown(key, {});
        };
    }
    // A stop of the page and its value label, showing `caption`.
    void Focus(const QString& stop, const QString& label, const QString& value) {
        stopName = stop;
        valueLabel = new TJvLabel(page);
        // The name must be set before the value is shown, because a label named "setting_dbpass"
        // shows dots while other labels show the text itself.
        valueLabel->setObjectName(label);
        if (value.isEmpty()) {
            valueLabel->setText(NotSetCaption);
        } else {
            ShowSettingLabelValue(valueLabel, value);
        }
        // Set before ShowFr so that the panel already finds the settings page visible when it
        // opens.
        settingsVisible = true;
        Panel().ShowFr(true);
    }
    void LeaveDown() {
        // Key 26 is in the bottom row, so one Down closes the keyboard, which is when the value is
        // stored.
        HighlightKey(26);
        SendKey(Qt::Key_Down);
    }
    // Reads the file itself, so tests can see what was written and not just what the options hold
    // in memory.
    QString SettingsText() const { return QString::fromUtf8(home.ReadFile("settings.ini")); }

    QWidget* page = nullptr;
    bool settingsVisible = false;
    QLabel* valueLabel = nullptr;
    QString stopName;
    QStringList saves;
};

TEST_F(KeyboardTargets, TwitchUserLeftUntouchedStoresNoPlaceholder) {
    // An earlier value makes the outcome clear: leaving with the placeholder must overwrite it
    // with an empty text, neither keeping "old" nor storing the caption.
    Tfr_options::setOption("twitchuser", "old");
    Focus("lbl_twitchuser", "setting_twitchuser", QString());
    LeaveDown();
    EXPECT_TRUE(Panel().isHidden());
    EXPECT_EQ(valueLabel->text(), NotSetCaption);
    EXPECT_EQ(GetOption("twitchuser", "?"), "");
    EXPECT_FALSE(SettingsText().contains("<not set>"));
    // The Twitch user is stored as an option, so the hook for database settings must stay unused.
    EXPECT_TRUE(saves.isEmpty());
}

TEST_F(KeyboardTargets, TwitchUserTypedOverThePlaceholderIsStored) {
    Focus("lbl_twitchuser", "setting_twitchuser", QString());
    // Caps is pressed first, so the keys B, O, B give "bob". The first letter replaces the
    // placeholder instead of being added to it.
    TypeAll({"caps", "B", "O", "B"});
    EXPECT_EQ(valueLabel->text(), "bob");
    LeaveDown();
    EXPECT_EQ(GetOption("twitchuser", "?"), "bob");
    EXPECT_TRUE(SettingsText().contains("twitchuser=bob"));
    EXPECT_EQ(Panel().lbl_search->text(), "") << "the grid's text is not touched";
}

// Starting from "ab", C and a space give four characters and so four dots. Back removes the space,
// so "abC" is saved; the capital shows that caps is on to begin with.
TEST_F(KeyboardTargets, PasswordShowsDotsKeepsTheTextAndSavesTheDatabaseSetting) {
    Focus("lbl_dbpass", "setting_dbpass", "ab");
    EXPECT_EQ(valueLabel->text(), "..");
    TypeAll({"C", "space"});
    EXPECT_EQ(valueLabel->text(), "....");
    EXPECT_EQ(SettingLabelValue(valueLabel), "abC ");
    Type("back");
    LeaveDown();
    EXPECT_TRUE(Panel().isHidden());
    EXPECT_EQ(saves, QStringList{"abC"});
}

// The save hook runs once even though nothing was typed, and it gets an empty text in place of the
// caption.
TEST_F(KeyboardTargets, DatabaseHostLeftUntouchedReadsEmpty) {
    Focus("lbl_dbhost", "setting_dbhost", QString());
    LeaveDown();
    EXPECT_EQ(saves, QStringList{""}) << "the placeholder is no host";
}

// The hooks work on local variables that stand for the editor's state. Text goes to the
// collection's name, or to the movie search while the movie list is visible, and what is typed is
// added to the text already there.
TEST_F(KeyboardTargets, BottomPanelNamesACollectionAndClosesUpwards) {
    QString name = "Old";
    QString search = "he";
    bool movieList = false;
    QStringList calls;
    TKeyboardCollectionEditor& editor = Panel().CollectionEditor;
    editor.Visible = [] { return true; };
    editor.MovieListVisible = [&] { return movieList; };
    editor.GetCollectionName = [&] { return name; };
    editor.SetCollectionName = [&](const QString& text) { name = text; };
    editor.SearchText = [&] { return search; };
    editor.SetSearchText = [&](const QString& text) { search = text; };
    // Notes the search text at the moment of the call, so "show heA" proves that the text is set
    // before the movies are shown.
    editor.ShowMovies = [&] { calls << "show " + search; };
    editor.FinalizeCollectionName = [&] { calls << "finalize " + name; };

    // With false the panel docks at the bottom of the 1080 pixel high window, which also turns
    // round the key that closes it.
    Panel().ShowFr(false);
    EXPECT_EQ(Panel().y(), 1080 - Tfr_filesort::PanelHeight);
    Type("S");
    EXPECT_EQ(name, "OldS");
    HighlightKey(30);
    SendKey(Qt::Key_Down);
    EXPECT_FALSE(Panel().isHidden()) << "docked at the bottom: Down does not close";

    movieList = true;
    Type("A");
    EXPECT_EQ(search, "heA");
    EXPECT_EQ(name, "OldS");
    EXPECT_EQ(calls, QStringList{"show heA"});

    movieList = false;
    HighlightKey(3);
    // Key 3 is in the top row, where Up closes a panel docked at the bottom and finalizes the
    // name. Docked at the top, Up on the first row just stays.
    SendKey(Qt::Key_Up);
    EXPECT_TRUE(Panel().isHidden());
    EXPECT_EQ(calls.last(), "finalize OldS");
}

// Checks the pair of functions the settings tests rely on: one shows a value, the other reads it
// back. The placeholder reads as empty on both kinds of label, a password of six characters shows
// six dots yet reads back in full, and a null label reads as empty.
TEST(SettingLabelValues, PlaceholderPasswordAndCaption) {
    QLabel plain;
    plain.setObjectName("setting_dbuser");
    plain.setText(NotSetCaption);
    EXPECT_EQ(SettingLabelValue(&plain), "");
    ShowSettingLabelValue(&plain, "root");
    EXPECT_EQ(plain.text(), "root");
    EXPECT_EQ(SettingLabelValue(&plain), "root");
    QLabel pass;
    pass.setObjectName("setting_dbpass");
    pass.setText(NotSetCaption);
    EXPECT_EQ(SettingLabelValue(&pass), "");
    ShowSettingLabelValue(&pass, "s3cret");
    EXPECT_EQ(pass.text(), "......");
    EXPECT_EQ(SettingLabelValue(&pass), "s3cret");
    EXPECT_EQ(SettingLabelValue(nullptr), "");
}

// --- Theme ------------------------------------------------------------------------------------

TEST_F(SearchPanelTest, ThemeLeavesTheOneLetterKeyCapsTheirColour) {
    StartMovies(SearchFiles);
    Tfr_filesort& panel = Panel();
    const QColor keyColour = ToQColor(0x0001016B);
    // The colours are globals, so each must be set before ApplyThemeToAll. The round with false
    // comes last and leaves that theme in force for what follows.
    for (bool dark : {true, false}) {
        SetThemeColors(dark);
        ApplyThemeToAll();
        EXPECT_EQ(FontColorOf(panel.lbl_search), ToQColor(FontColor)) << dark;
        EXPECT_EQ(FontColorOf(panel.Label1), ToQColor(FontColor)) << dark;
        EXPECT_EQ(FontColorOf(panel.lbl_mode), ToQColor(FontColor)) << dark;
        EXPECT_EQ(panel.palette().color(QPalette::Window), ToQColor(BackColor)) << "the search text stays readable";
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 13; ++column) {
                EXPECT_EQ(FontColorOf(panel.KeyLabel(row, column)), keyColour) << row << "," << column;
            }
        }
    }
    // The symbol layer's keys are one character each too.
    OpenPanelOverMovies();
    Type("alt");
    SetThemeColors(true);
    ApplyThemeToAll();
    EXPECT_EQ(FontColorOf(panel.KeyLabel(0, 8)), keyColour);
    // Puts the global colours back so that tests run after this one do not start in the dark
    // theme.
    SetThemeColors(false);
}

// --- Mode searches -----------------------------------------------------------------------------

TEST_F(SearchPanelTest, UhdListsOnlyItsMoviesWhateverTheTextAndAllComesBack) {
    // The two Alien files are one movie in the list, and it counts as UHD through its 2160p file.
    // Aliens matches the text but not the mode, Heat the mode but not the text, so the two kinds
    // of search give different results.
    StartMovies({"Alien.1979.2160p.mkv", "Alien.1979.720p.mkv", "Aliens.1986.1080p.mkv", "Heat.1995.2160p.mkv",
                 "Ronin.1998.720p.mkv"});
    OpenPanelOverMovies();
    TypeAll({"A", "L"});
    EXPECT_EQ(Shown(), (QStringList{"Alien (1979)", "Aliens (1986)"}));
    handler->visible = true;
    // From All the first press gives Unplayed and the second UHD.
    for (int i = 0; i < 2; ++i) SendKey(Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(handler->SearchMode, TMovieSearchMode::UHD);
    EXPECT_EQ(Shown(), (QStringList{"Alien (1979)", "Heat (1995)"})) << "the mode alone, not the text shown";
    EXPECT_EQ(Panel().lbl_search->text(), "AL");
    // Without search text, back to All: the whole list.
    Type("back");
    Type("back");
    EXPECT_EQ(Shown(), (QStringList{"Alien (1979)", "Heat (1995)"})) << "an empty text lists every movie of the mode";
    // Three more presses finish the round: the next mode after UHD is DTS-X, and the fifth press
    // since the start is back at All.
    for (int i = 0; i < 3; ++i) SendKey(Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(handler->SearchMode, TMovieSearchMode::All);
    EXPECT_FALSE(handler->SearchActive());
    EXPECT_EQ(Shown(), AllMovies());
    EXPECT_EQ(TileAt(0).Movie->moviestr, "Alien (1979)");
    // Index 2 is Heat because Aliens is between the two again, which shows that the grid pages
    // through the whole list and not the mode's results.
    EXPECT_EQ(TileAt(2).Movie->moviestr, "Heat (1995)");
    EXPECT_TRUE(frm_main->LoadGif->isHidden());
}

// Typing "mc" must narrow the mode's movies to McQueen. Were it taken for a mode change, Alien
// would still be listed, as it is right after the switch.
TEST_F(SearchPanelTest, ATypedMcIsSearchedForInAModeNotTakenForTheModeChange) {
    StartMovies({"McQueen.2018.2160p.mkv", "Alien.1979.2160p.mkv", "Heat.1995.720p.mkv"});
    OpenPanelOverMovies();
    handler->visible = true;
    for (int i = 0; i < 2; ++i) SendKey(Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(handler->SearchMode, TMovieSearchMode::UHD);
    EXPECT_EQ(Shown(), (QStringList{"Alien (1979)", "McQueen (2018)"}));
    TypeAll({"caps", "M", "C"});
    EXPECT_EQ(Panel().lbl_search->text(), "mc");
    EXPECT_EQ(Shown(), QStringList{"McQueen (2018)"});
    // Leaves "m", a one-letter search that matches beginnings only, and McQueen still fits.
    Type("back");
    EXPECT_EQ(Shown(), QStringList{"McQueen (2018)"});
}

// Two of the names begin with "The", one as an article and one as part of a word. Going back to an
// empty text must give the same list as before typing, in the same order.
TEST_F(SearchPanelTest, EmptyTextInAModeKeepsNamesBeginningWithThe) {
    StartMovies({"the.matrix.1999.720p.mkv", "Alien.1979.720p.mkv", "Theory.2000.720p.mkv"});
    OpenPanelOverMovies();
    handler->visible = true;
    SendKey(Qt::Key_M, Qt::ControlModifier);  // Unplayed: no rows, nothing played
    const QStringList all = Shown();
    EXPECT_EQ(all, AllMovies());
    Type("A");
    EXPECT_EQ(Shown(), QStringList{"Alien (1979)"});
    Type("back");
    EXPECT_EQ(Shown(), all);
}

TEST_F(SearchPanelTest, RememberedSlotBeyondTheResults) {
    QStringList files;
    // Only film 1 gets 2160p, so the UHD mode has exactly one result out of eight.
    for (int i = 0; i < 8; ++i) files << QString("Film.%1.2001.%2.mkv").arg(i).arg(i == 1 ? "2160p" : "720p");
    StartMovies(files);
    OpenGrid();
    // Seven steps from slot 0 reach slot 7, the last of the eight movies.
    for (int i = 0; i < 7; ++i) SendKey(Qt::Key_Right);
    ASSERT_EQ(Slot(), 7);
    handler->visible = true;
    // Set directly without running a search, so that the next Ctrl+M moves on to UHD while slot 7
    // is still selected. One result leaves slot 7 empty, and the selection falls back to 0.
    handler->SearchMode = TMovieSearchMode::Unplayed;
    SendKey(Qt::Key_M, Qt::ControlModifier);  // UHD: one movie
    EXPECT_EQ(Shown(), QStringList{"Film 1 (2001)"});
    EXPECT_EQ(Slot(), 0);
    EXPECT_EQ(SelectedName(), "Film 1 (2001)");
    // DTS-X: nothing at all.
    SendKey(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(handler->GetMovieCount(), -1);
    EXPECT_TRUE(grid->IsTileEmpty(0));
    EXPECT_FALSE(handler->movieSelected);
    handler->visible = false;
    grid->Visible = true;
    // Movement keys over a grid without tiles to select: the count must still be -1 afterwards.
    SendKey(Qt::Key_Right);
    SendKey(Qt::Key_Down);
    SendKey(Qt::Key_End);
    EXPECT_EQ(handler->GetMovieCount(), -1);
}

// --- Series --------------------------------------------------------------------------------------

// The series list from folders, without rows.
class SeriesSearch : public SeriesScreenTest {
protected:
    // The folders are made before OpenGrid so that the list can be built from them. They include a
    // digit name, one with "the", and pairs that share a beginning or a part.
    void SetUp() override {
        SeriesScreenTest::SetUp();
        for (const char* folder : {"Andor", "the wire", "Bad Sisters", "24", "Breaking Bad", "Wireless"}) {
            tree->Folder(folder);
        }
        OpenGrid();
    }
    QStringList Shown() const {
        QStringList names;
        // The results count only while there is a text or a mode other than All; otherwise the
        // whole list is in use. SerieSearchResults holds indices into seriesList, not series.
        const bool searching = !handler->SearchQuery.isEmpty() || handler->SearchMode != TSerieSearchMode::All;
        const int count = searching ? int(SerieSearchResults.size()) : int(handler->seriesList.size());
        for (int i = 0; i < count; ++i) names << handler->seriesList[searching ? SerieSearchResults[i] : i]->Folder;
        return names;
    }
    // Reads what the grid's tiles hold and skips slots without a series. Tests compare it with
    // Shown() to catch results that were found but not loaded into the grid.
    QStringList TileNames() const {
        QStringList names;
        for (const TNavigationItemPtr& item : *handler->VisSeries) {
            const auto tile = std::static_pointer_cast<TVisSerie>(item);
            if (tile->Serie) names << tile->Serie->Folder;
        }
        return names;
    }
    // Runs a search without the keyboard. The query and the caption are set first, since the two
    // are kept equal when text is typed.
    void Search(const QString& text) {
        handler->SearchQuery = text;
        frm_main->fr_filesort->lbl_search->setText(text);
        SearchSerie(text);
    }
    // A count of -1 means not worked out yet, 0 that nothing is left to watch. The folder must be
    // spelt as in the list, for instance "The wire" with a capital; an unknown name changes
    // nothing.
    void SetUnwatched(const QString& folder, int count) {
        for (const TSeriePtr& serie : handler->seriesList) {
            if (serie->Folder == folder) serie->UnwatchedEps = count;
        }
    }
};

struct SerieTextCase {
    const char* Name;
    const char* Query;
    QStringList Results;
};
void PrintTo(const SerieTextCase& c, std::ostream* os) { *os << c.Name; }
class SeriesTextSearch : public SeriesSearch, public ::testing::WithParamInterface<SerieTextCase> {};

TEST_P(SeriesTextSearch, PrefixMatchesFirstThenTheOthers) {
    Search(GetParam().Query);
    EXPECT_EQ(Shown(), GetParam().Results);
    EXPECT_EQ(TileNames(), GetParam().Results) << "the grid shows the results";
}

// "wi" begins Wireless and is inside "The wire", so Wireless comes first. "wix<" drops two
// characters and searches for the same "wi". A single "i" finds nothing, although several names
// contain it.
INSTANTIATE_TEST_SUITE_P(
    Table, SeriesTextSearch,
    ::testing::Values(SerieTextCase{"PrefixBeforeContains", "wi", {"Wireless", "The wire"}},
                      SerieTextCase{"OneLetterPrefixesOnly", "b", {"Bad Sisters", "Breaking Bad"}},
                      SerieTextCase{"OneLetterFindsNoContains", "i", {}},
                      SerieTextCase{"ContainsForTwoLetters", "in", {"Breaking Bad"}},
                      SerieTextCase{"TheOnlyInTheSecondPass", "th", {"The wire"}},
                      SerieTextCase{"Digits", "#", {"24"}},
                      SerieTextCase{"TrailingLessThan", "wix<", {"Wireless", "The wire"}},
                      SerieTextCase{"EmptyText", "", {"24", "Andor", "Bad Sisters", "Breaking Bad", "The wire", "Wireless"}},
                      SerieTextCase{"Nothing", "zz", {}}),
    CaseName());

TEST_F(SeriesSearch, UnplayedModeAndBackToAll) {
    // Known counts; the others are worked out by the mode pass (no rows: nothing unwatched).
    SetUnwatched("Andor", 2);
    SetUnwatched("Breaking Bad", 0);
    SetUnwatched("Wireless", 1);
    handler->visible = true;
    frm_main->fr_filesort->ShowFr(true);
    EXPECT_EQ(frm_main->fr_filesort->lbl_mode->text(), "All TV-Shows");
    frm_main->ApplicationMessage('M', TShiftState(ssCtrl));
    ASSERT_EQ(handler->SearchMode, TSerieSearchMode::Unplayed);
    EXPECT_EQ(frm_main->fr_filesort->lbl_mode->text(), "Unplayed Only");
    EXPECT_EQ(Shown(), (QStringList{"Andor", "Wireless"}));
    EXPECT_EQ(TileNames(), (QStringList{"Andor", "Wireless"}));
    // The mode pass has replaced each -1 by a real count, including those of series that it then
    // left out.
    for (const TSeriePtr& serie : handler->seriesList) EXPECT_NE(serie->UnwatchedEps, -1) << serie->Folder.toStdString();

    // The text passes drop only the series known to have nothing left.
    SetUnwatched("The wire", -1);
    // "The wire" is unknown again and is kept next to Wireless with its count of 1; a series with
    // a count of 0 would be dropped.
    Search("wi");
    EXPECT_EQ(Shown(), (QStringList{"Wireless", "The wire"}));
    // The text is cleared before the switch back, because the whole list comes back only with an
    // empty query in the mode All.
    Search("");
    frm_main->ApplicationMessage('M', TShiftState(ssCtrl));
    EXPECT_EQ(handler->SearchMode, TSerieSearchMode::All);
    EXPECT_EQ(Shown(), (QStringList{"24", "Andor", "Bad Sisters", "Breaking Bad", "The wire", "Wireless"}));
    EXPECT_EQ(TileNames(), Shown());
}

TEST_F(SeriesSearch, ATypedMcIsSearchedForInAModeNotTakenForTheModeChange) {
    SetUnwatched("Andor", 1);
    handler->SwitchSearchMode();
    ASSERT_EQ(handler->SearchMode, TSerieSearchMode::Unplayed);
    ASSERT_EQ(Shown(), QStringList{"Andor"});
    Press(VK_UP);
    Tfr_filesort& panel = *frm_main->fr_filesort;
    ASSERT_FALSE(panel.isHidden());
    // The bottom row starts at 26 with Z, so C is 26 + 2 and M is 26 + 6.
    for (int key : {Tfr_filesort::CapsKey, 32, 28}) {  // caps, M, C
        panel.ShowBorder(key);
        Press(VK_RETURN);
    }
    EXPECT_EQ(handler->SearchQuery, "mc");
    // Andor is the one series in the mode and does not contain "mc". A mode change in place of the
    // search would have left it listed.
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(SeriesSearch, TypingAndTheRememberedSlotAfterAModeChange) {
    // Typing over the series grid.
    Press(VK_UP);
    Tfr_filesort& panel = *frm_main->fr_filesort;
    ASSERT_FALSE(panel.isHidden());
    panel.ShowBorder(1);  // W
    Press(VK_RETURN);
    EXPECT_EQ(handler->SearchQuery, "W");
    EXPECT_EQ(TileNames(), QStringList{"Wireless"});
    panel.ShowBorder(Tfr_filesort::BackKey);
    Press(VK_RETURN);
    // Back has emptied the text, so there are results to return to, and from the bottom row Down
    // closes the panel.
    panel.ShowBorder(30);
    Press(VK_DOWN);
    ASSERT_TRUE(panel.isHidden());

    // With the panel hidden the mode change keeps the slot where it can.
    for (int i = 0; i < 4; ++i) Press(VK_RIGHT);
    ASSERT_EQ(grid->GetVisItemSelected(), 4);
    SetUnwatched("Andor", 1);
    SetUnwatched("Bad Sisters", 1);
    handler->SwitchSearchMode();
    EXPECT_EQ(TileNames(), (QStringList{"Andor", "Bad Sisters"}));
    EXPECT_EQ(grid->GetVisItemSelected(), 1) << "beyond the results: the last tile with a picture";
    EXPECT_EQ(Selected(), "Bad Sisters");
    // Nothing to show at all.
    handler->SwitchSearchMode();
    // The counts are set between two switches: the first returns to All, and the second finds each
    // count known to be 0 and leaves nothing to list.
    for (const TSeriePtr& serie : handler->seriesList) serie->UnwatchedEps = 0;
    handler->SwitchSearchMode();
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(handler->GetSerieCount(), -1);
    Press(VK_RIGHT);
    Press(VK_END);
    EXPECT_TRUE(grid->IsTileEmpty(0));
}

// The mode Unplayed over series rows: the mode pass works the counts out
// from the episode rows.
class SeriesUnplayedRows : public DatabaseTest {
protected:
    void SetUp() override { SetUpLibrary(); }
    // The window goes first and then the shared folder list and caches, which would otherwise
    // reach the next test. The base class ends last, so the database is still there while the
    // window is deleted.
    void TearDown() override {
        delete frm_main;
        SeriesFolderList.clear();
        ClearSeriesCaches();
        DatabaseTest::TearDown();
    }
};

TEST_P(SeriesUnplayedRows, ModePassKeepsTheSeriesWithUnwatchedEpisodes) {
    // Andor has one episode played and one with no LastPlayed, Barry's single episode is played,
    // and Chernobyl has neither seasons nor episodes: one series for each outcome of the count.
    db->Run({"INSERT INTO series (Id, Name, Ident, Ended) VALUES (1, 'Andor', '0', 0)",
             "INSERT INTO series (Id, Name, Ident, Ended) VALUES (2, 'Barry', '0', 0)",
             "INSERT INTO series (Id, Name, Ident, Ended) VALUES (3, 'Chernobyl', '0', 0)",
             "INSERT INTO seasons (Id, Series, Name) VALUES (10, 1, 'Season 01')",
             "INSERT INTO seasons (Id, Series, Name) VALUES (20, 2, 'Season 01')",
             "INSERT INTO episodes (Id, Episodename, SeasonId, Airdate, LastPlayed, AddDate)"
             " VALUES (101, '01. A', 10, '2020-01-01', '01-02-2024', '01-01-2024')",
             "INSERT INTO episodes (Id, Episodename, SeasonId, Airdate, LastPlayed, AddDate)"
             " VALUES (102, '02. B', 10, '2020-01-01', NULL, '01-01-2024')",
             "INSERT INTO episodes (Id, Episodename, SeasonId, Airdate, LastPlayed, AddDate)"
             " VALUES (201, '01. A', 20, '2020-01-01', '01-02-2024', '01-01-2024')"});
    // Loaded after the inserts, from series down to episodes, so that the mode pass has the rows
    // to count from.
    LoadSerieDtos();
    LoadSeasonDtos();
    LoadEpisodeDtos();
    SeriesTree tree(home->Path() + "tv");
    // The folder names equal the names in the series rows, so that folders and rows can be brought
    // together.
    for (const char* folder : {"Andor", "Barry", "Chernobyl"}) tree.Folder(folder);
    frm_main = new Tfrm_main();
    // The folders must be known before BuildSeriesList reads them, and the list must be built
    // before the grid loads its tiles.
    SeriesFolderList = {tree.Root()};
    TSerieHandler* handler = SerieHandlerInst;
    TNavigationHandler* grid = NavigationHandlerInst;
    handler->BuildSeriesList();
    grid->NavigationMode = TNavigationMode::Series;
    grid->Load(handler->VisSeries);
    grid->Visible = true;

    handler->SwitchSearchMode();
    ASSERT_EQ(handler->SearchMode, TSerieSearchMode::Unplayed);
    // The results hold the index in seriesList, so 0 stands for Andor and not for a count.
    EXPECT_EQ(SerieSearchResults, QList<int>{0}) << "Andor has an unwatched episode";
    EXPECT_EQ(handler->seriesList[1]->UnwatchedEps, 0);
    EXPECT_EQ(handler->seriesList[2]->UnwatchedEps, 0) << "no episode rows: nothing to watch";
    // Again the last index and not the number: 0 for one series here, and 2 for all three below.
    EXPECT_EQ(handler->GetSerieCount(), 0);
    const auto first = std::static_pointer_cast<TVisSerie>(grid->Tile(0));
    ASSERT_TRUE(first->Serie);
    EXPECT_EQ(first->Serie->Folder, "Andor");
    EXPECT_FALSE(std::static_pointer_cast<TVisSerie>(grid->Tile(1))->Serie);

    handler->SwitchSearchMode();
    EXPECT_EQ(handler->SearchMode, TSerieSearchMode::All);
    EXPECT_EQ(handler->GetSerieCount(), 2);
    EXPECT_EQ(std::static_pointer_cast<TVisSerie>(grid->Tile(2))->Serie->Folder, "Chernobyl");
}

INSTANTIATE_DATABASE_TEST(SeriesUnplayedRows);

}  // namespace
