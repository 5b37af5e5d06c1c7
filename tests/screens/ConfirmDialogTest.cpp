// The confirm box: its modes, buttons and keys as a real widget under the
// offscreen platform, and what each answer does to the series' pictures and
// rows, notfound.ini, the series refresh and the movie collections, on both
// back-ends.
#include "screens/AppTheme.h"
#include "screens/Confirm.h"
#include "library/SeriesUpdate.h"
#include "options/OptionsMovieCollections.h"
#include "tests/SeriesLibrary.h"

#include <QFile>
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using namespace series_library;
using TButton = Tfrm_confirm::TButton;

// Which of the three buttons a mode offers, as one value, so that a single comparison catches both
// a missing button and one too many.
struct TButtons {
    bool Yes, No, Back;
    bool operator==(const TButtons& other) const {
        return Yes == other.Yes && No == other.No && Back == other.Back;
    }
};

// Asks isHidden and not isVisible, because a child widget is not visible while its window is
// closed. The answer is thus the mode's own choice, whether or not the box is on the screen.
TButtons ShownButtons(const Tfrm_confirm& box) {
    return {!box.btn_yes->isHidden(), !box.btn_no_ok->isHidden(), !box.btn_back->isHidden()};
}

// --- Modes, buttons and keys ----------------------------------------------------------------------------

struct KeyCase {
    // Used as the test's name through CaseName, so it has to be unique in the table and made of
    // characters GoogleTest takes in a name: letters and digits.
    const char* Name;
    std::vector<TConfirmMode> Modes;  // set in order before the box shows
    // Pressed one after another once the box shows; with none, the case checks the highlight the
    // mode starts with.
    std::vector<TKey> Keys;
    TButton Highlight;
    TButtons Shown;
};

// GoogleTest finds this function by its name and prints the case's name with a failure, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Name; }

// Each case gets a new box, so the highlight and the buttons come just from the case's own modes
// and keys. No program or database is needed here.
class ConfirmKeys : public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override { box = std::make_unique<Tfrm_confirm>(); }
    std::unique_ptr<Tfrm_confirm> box;
};

TEST_P(ConfirmKeys, HighlightMoves) {
    // More than one mode matters where the second builds on or undoes the first:
    // cmDeleteCollection keeps the two buttons of cmConfirm, while cmInfo after cmSerieImages has
    // to take Yes and Back away.
    for (TConfirmMode mode : GetParam().Modes) box->SetConfirmMode(mode);
    box->show();
    for (TKey key : GetParam().Keys) {
        TKey k = key;
        box->DoKeyDown(k, {});
    }
    EXPECT_EQ(box->Highlighted(), GetParam().Highlight);
    EXPECT_EQ(ShownButtons(*box), GetParam().Shown);
    // Moving the highlight must not close the box; that is left to Enter.
    EXPECT_FALSE(box->isHidden());
    // Exactly one border shows.
    const int borders = !box->brd_yes->isHidden() + !box->brd_no_ok->isHidden() + !box->brd_back->isHidden();
    EXPECT_EQ(borders, 1);
}

// The middle button serves as both No and Ok, so a box with a lone Ok shows that one and hides the
// other two.
const TButtons Three{true, true, true};
const TButtons Two{true, true, false};
const TButtons OkAlone{false, true, false};

// Left and right are not mirror images with two buttons. Right from Yes goes to No and a second
// right stays there, while left from Yes wraps round to No. With three buttons both directions go
// round: right three times is back on Yes, and left once from Yes is Back.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfirmKeys,
    ::testing::Values(
        KeyCase{"InfoShowsOkHighlighted", {cmInfo}, {}, TButton::NoOk, OkAlone},
        KeyCase{"InfoLeftAndRightMoveNothing", {cmInfo}, {VK_LEFT, VK_RIGHT, VK_RIGHT, VK_LEFT}, TButton::NoOk,
                OkAlone},
        KeyCase{"ErrorShowsOk", {cmError}, {VK_RIGHT}, TButton::NoOk, OkAlone},
        KeyCase{"ThreeButtonsStartOnYes", {cmSerieImages}, {}, TButton::Yes, Three},
        KeyCase{"RightOnceIsNo", {cmSerieImages}, {VK_RIGHT}, TButton::NoOk, Three},
        KeyCase{"RightTwiceIsBack", {cmUpdateBanner}, {VK_RIGHT, VK_RIGHT}, TButton::Back, Three},
        KeyCase{"RightThreeTimesComesBackToYes", {cmSerieImages}, {VK_RIGHT, VK_RIGHT, VK_RIGHT}, TButton::Yes,
                Three},
        KeyCase{"LeftFromYesWrapsToBack", {cmSerieImages}, {VK_LEFT}, TButton::Back, Three},
        KeyCase{"LeftTwiceIsNo", {cmUpdateBanner}, {VK_LEFT, VK_LEFT}, TButton::NoOk, Three},
        KeyCase{"TwoButtonsRightIsNo", {cmConfirm}, {VK_RIGHT}, TButton::NoOk, Two},
        KeyCase{"TwoButtonsRightStopsAtNo", {cmConfirm}, {VK_RIGHT, VK_RIGHT}, TButton::NoOk, Two},
        KeyCase{"TwoButtonsLeftWraps", {cmConfirm}, {VK_LEFT}, TButton::NoOk, Two},
        KeyCase{"TwoButtonsLeftFromNoIsYes", {cmConfirm}, {VK_RIGHT, VK_LEFT}, TButton::Yes, Two},
        KeyCase{"DeleteCollectionKeepsTheQuestionsButtons", {cmConfirm, cmDeleteCollection}, {}, TButton::Yes, Two},
        KeyCase{"OkAloneAfterThreeButtons", {cmSerieImages, cmInfo}, {VK_LEFT}, TButton::NoOk, OkAlone},
        KeyCase{"OtherKeysMoveNothing", {cmSerieImages}, {VK_UP, VK_DOWN, VK_HOME, 'U'}, TButton::Yes, Three}),
    CaseName());

TEST(ConfirmBox, ButtonsTakeTheirPlacesByCount) {
    Tfrm_confirm box;
    EXPECT_EQ(box.size(), QSize(623, 354));
    EXPECT_EQ(box.windowTitle(), "Confirm");
    box.SetConfirmMode(cmSerieImages);
    // The button lies 11 pixels inside its border, 47 + 11 = 58 across and 251 + 11 = 262 down,
    // and the label covers the button exactly. The same 11 pixels separate the x values of the
    // other pairs.
    EXPECT_EQ(box.brd_yes->geometry(), QRect(47, 251, 159, 80));
    EXPECT_EQ(box.btn_yes->geometry(), QRect(58, 262, 137, 59));
    EXPECT_EQ(box.lbl_yes->geometry(), QRect(58, 262, 137, 59));
    EXPECT_EQ(box.brd_no_ok->geometry(), QRect(232, 251, 158, 80));
    EXPECT_EQ(box.btn_no_ok->x(), 243);
    EXPECT_EQ(box.brd_back->x(), 416);
    EXPECT_EQ(box.btn_back->x(), 427);
    // The same box changes mode, so the buttons really have to move. With Back gone the other two
    // go to the middle: the borders run from 143 to 320 + 158 = 478, which leaves 143 pixels on
    // the left and 145 on the right of a box 623 wide.
    box.SetConfirmMode(cmConfirm);
    EXPECT_EQ(box.brd_yes->x(), 143);
    EXPECT_EQ(box.btn_yes->x(), 154);
    EXPECT_EQ(box.lbl_yes->x(), 154);
    EXPECT_EQ(box.brd_no_ok->x(), 320);
    EXPECT_EQ(box.btn_no_ok->x(), 331);
    EXPECT_TRUE(box.lbl_back->isHidden());
    box.SetConfirmMode(cmInfo);
    // Ok alone takes the middle place of three again, not the one it had with two buttons.
    EXPECT_EQ(box.btn_no_ok->x(), 243);
    EXPECT_EQ(box.lbl_no_ok->text(), "Ok");
    EXPECT_TRUE(box.lbl_yes->isHidden());
    EXPECT_TRUE(box.brd_yes->isHidden());
}

TEST(ConfirmBox, TextsGlyphsAndColoursByModeAndTheme) {
    Tfrm_confirm box;
    box.SetConfirmMode(cmInfo);
    EXPECT_EQ(box.lbl_alerticon->text(), QString(QChar(0xF05A)));
    box.SetConfirmMode(cmSerieImages);
    EXPECT_EQ(box.lbl_alerticon->text(), QString(QChar(0xF071)));
    // The middle button's text has to change back from the "Ok" that cmInfo gave it.
    EXPECT_EQ(box.lbl_no_ok->text(), "No");
    EXPECT_EQ(box.lbl_question->text(), "Do you want to delete the\r\nepisodes from the database?");
    box.SetConfirmMode(cmUpdateBanner);
    EXPECT_EQ(box.lbl_question->text(), "Do you want to only update the banner?\r\n(Choosing no will update the\r\n"
                                        "episodes of this show.)");
    // cmConfirm brings no question of its own. A text set before it has to survive, though the two
    // modes above each put in theirs.
    box.lbl_question->setText("Do you want to delete the\r\ncollection from the database?");
    box.SetConfirmMode(cmConfirm);
    EXPECT_EQ(box.lbl_question->text(), "Do you want to delete the\r\ncollection from the database?");
    EXPECT_EQ(box.lbl_alerticon->font().family(), "Font Awesome 5 Free Solid");

    SetThemeColors(false);
    ThemeKind = TTheme::Default;
    // The colours are taken from ThemeKind when the box shows. A change of theme while it is open
    // would not be seen by this test, hence the hide and the second show below.
    box.show();
    EXPECT_EQ(box.palette().color(QPalette::Window), ToQColor(0x030303));
    EXPECT_EQ(FontColorOf(box.lbl_question), QColor(Qt::white));
    EXPECT_EQ(FontColorOf(box.lbl_yes), ToQColor(0x01016B));
    box.hide();
    ThemeKind = TTheme::Dark;
    box.show();
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(FontColorOf(box.lbl_question), ToQColor(0x030303));
    // ThemeKind is shared by the whole test program, so it is put back for the tests that follow.
    ThemeKind = TTheme::Default;
}

TEST(ConfirmBox, EnterOnOkClosesAndTheHiddenBoxTakesNoKey) {
    Tfrm_confirm box;
    box.SetConfirmMode(cmSerieImages);
    // Shown once and hidden again, so the key meets a box that has been in use and not just one
    // that was never opened.
    box.show();
    box.hide();
    TKey key = VK_RIGHT;
    box.DoKeyDown(key, {});
    EXPECT_EQ(box.Highlighted(), TButton::Yes);  // hidden: nothing moved
    box.SetConfirmMode(cmInfo);
    box.show();
    key = VK_RETURN;
    box.DoKeyDown(key, {});
    EXPECT_TRUE(box.isHidden());
}

// A failed play is told with a notice that names the file; it goes by
// itself, or with Enter on "Ok".
TEST(ConfirmBox, NoticeNamesTheFileAndGoesByItself) {
    Tfrm_confirm box;
    // Short enough for the test to wait for. The wait below runs the event loop, which the box
    // needs to close by itself, and gives up after five seconds.
    box.NoticeMs = 200;
    box.ShowNotice("Cannot play", "Holiday 2023.mkv");
    EXPECT_FALSE(box.isHidden());
    EXPECT_EQ(box.lbl_question->text(), "Cannot play\r\nHoliday 2023.mkv");
    EXPECT_EQ(box.Highlighted(), TButton::NoOk);
    EXPECT_EQ(box.lbl_no_ok->text(), "Ok");
    EXPECT_EQ(ShownButtons(box), (TButtons{false, true, false}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isHidden(); }, 5000));

    // A name wider than the box keeps its start and its end.
    const QString name = QString("A Very Long Holiday Film ").repeated(6) + "Part 2.mkv";
    // A whole minute, so that the notice can't go by itself before Enter is tried: when it is
    // hidden at the end, the key did it.
    box.NoticeMs = 60000;
    box.ShowNotice("Cannot play", name);
    // The part after the first line break, which is the file name. The name has 160 characters and
    // is shortened in the middle, so its beginning and its ending with the number both stay
    // readable.
    const QString shown = box.lbl_question->text().section("\r\n", 1);
    EXPECT_TRUE(shown.startsWith("A Very Long")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("Part 2.mkv")) << shown.toStdString();
    EXPECT_LE(QFontMetrics(box.lbl_question->font()).horizontalAdvance(shown), box.lbl_question->width());
    TKey key = VK_RETURN;
    box.DoKeyDown(key, {});
    EXPECT_TRUE(box.isHidden());
}

// --- The answers --------------------------------------------------------------------------------------------

class ConfirmActions : public ::testing::TestWithParam<TTestBackend>, public SeriesLibrary {
protected:
    void SetUp() override {
        Start(GetParam());
        // A skip or a fatal failure inside Start leaves just that function, not SetUp. Without
        // this check Arrange would go on with a library that isn't there.
        if (IsSkipped() || HasFatalFailure()) return;
        Arrange();
    }
    void TearDown() override { Stop(); }

    // Andor: a season with two named episodes and a third file without row
    // (its still grabbed under its file name, listed in notfound.ini), every
    // picture in the cache, a newest-episode tile of the first episode.
    void Arrange() {
        tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}},
                            {{"1/1", "Kassa"}, {"1/2", "That Would Be Me"}, {"1/3", "Reckoning"}}, {}});
        Serie(1, "Andor", 83867, "/andor.jpg");
        Season(10, 1, "Season 01", "/s1.jpg");
        // The play date is there to be lost or kept: it goes with the row on Yes and must still be
        // there after No and a refresh.
        Episode(100, 10, "01. Kassa", "2020-01-01", "01-01-2031");
        Episode(101, 10, "02. That Would Be Me");
        tree->File("Andor/Season 01/Andor.S01E01.mkv");
        tree->File("Andor/Season 01/Andor.S01E02.mkv");
        tree->File("Andor/Season 01/Andor.S01E03.mkv");
        CachePicture(TImageKind::SeriesBanner, "Andor", 262, 393);
        CachePicture(TImageKind::SeasonPoster, "Andor-Season 01", 262, 393);
        // A still is stored under its episode's row id, or under the file name as long as there is
        // no row. Both kinds have to be found when the pictures are removed.
        for (const char* still : {"100", "101", "Andor.S01E03.mkv"}) CachePicture(TImageKind::EpisodeStill, still, 640, 360);
        // The second entry belongs to no file of Andor and shows whether a removal touches other
        // marks.
        home->WriteFile("notfound.ini", "[notfound]\nAndor.S01E03.mkv=1\nOther.S01E01.mkv=1\n");
        // The grid is opened after the rows, files and pictures are in place, as it is built from
        // them.
        OpenGrid();
        handler->addEpisodeNewest(QString(), "Andor Season 01e01 Kassa", QString(), 100);
        // Selects the first tile, which sets serieSelected; Ctrl+D and Ctrl+U act on that series.
        // The check guards against null, so a failed selection is reported and doesn't crash.
        Press(VK_HOME);
        ASSERT_EQ(handler->serieSelected ? handler->serieSelected->Folder : QString(), "Andor");
        // Held by the test itself, so that the series' seasons and episodes can still be looked at
        // after the answer.
        serie = handler->serieSelected;
    }
    bool Cached(TImageKind kind, const QString& name) const { return QFileInfo::exists(CachedImagePath(kind, name)); }
    // The cast gives null when the selected tile is not a series, so callers learn of a wrong
    // selection instead of reading the wrong type.
    TVisSeriePtr SelectedTile() const {
        return std::dynamic_pointer_cast<TVisSerie>(grid->Tile(grid->GetVisItemSelected()));
    }
    // Ctrl+D on the series tile, then the answer by keys.
    void RemovePictures(const std::vector<TKey>& answer) {
        // The box opens on Yes, so the answer is the way from there: no key is Yes, right is No,
        // left wraps round to Back. Enter then gives the answer, and the box has to close
        // whichever it was.
        Press('D', ssCtrl);
        ASSERT_FALSE(frm_confirm->isHidden());
        ASSERT_EQ(ConfirmMode, cmSerieImages);
        for (TKey key : answer) Press(key);
        Press(VK_RETURN);
        EXPECT_TRUE(frm_confirm->isHidden());
    }
    int Count(const QString& table) const { return db->Rows("SELECT COUNT(*) FROM " + table).value(0).value(0).toInt(); }

    TSeriePtr serie;
};

TEST_P(ConfirmActions, YesRemovesThePicturesAndTheEpisodeRows) {
    RemovePictures({});
    for (const auto& [kind, name] : std::vector<std::pair<TImageKind, QString>>{
             {TImageKind::SeriesBanner, "Andor"},
             {TImageKind::SeasonPoster, "Andor-Season 01"},
             {TImageKind::EpisodeStill, "100"},
             {TImageKind::EpisodeStill, "101"},
             {TImageKind::EpisodeStill, "Andor.S01E03.mkv"}}) {
        EXPECT_FALSE(Cached(kind, name)) << name.toStdString();
    }
    // Only the episode rows go. The rows of the season and the series stay, and the refresh
    // further down has to find them and not add second ones.
    EXPECT_EQ(Count("episodes"), 0);
    EXPECT_EQ(Count("seasons"), 1);
    EXPECT_EQ(Count("series"), 1);
    // The seasons and episodes were read for it although never shown.
    ASSERT_EQ(serie->Seasons.size(), 1u);
    // Three and not two: the file without a row counts as an episode as well. After the removal
    // all three look like it, with the file name for a name and 0 for an id.
    EXPECT_EQ(serie->Seasons[0]->Episodes.size(), 3u);
    for (const TEpisodePtr& episode : serie->Seasons[0]->Episodes) {
        EXPECT_EQ(episode->Name, episode->Filename);
        EXPECT_EQ(episode->Id, 0);
        EXPECT_TRUE(episode->Banner->IsEmpty());
    }
    EXPECT_TRUE(serie->Banner->IsEmpty());
    // The file TMDB did not know is asked for again; another file's mark stays.
    EXPECT_FALSE(IsNotFound("Andor.S01E03.mkv"));
    // The mark is set to 0, not taken out of the file. A file that had no entry, such as
    // Andor.S01E01.mkv, must not gain one.
    EXPECT_TRUE(NotFoundIni().contains("Andor.S01E03.mkv=0"));
    EXPECT_TRUE(IsNotFound("Other.S01E01.mkv"));
    EXPECT_FALSE(NotFoundIni().contains("Andor.S01E01.mkv"));
    // The tile shows the placeholder with the name; the newest tile too, without its caption.
    const TVisSeriePtr tile = SelectedTile();
    ASSERT_TRUE(tile);
    // The series in memory forgets its row's id although the row is still in the table, as the
    // count above shows. A refresh therefore has to look the row up again.
    EXPECT_EQ(tile->Serie->DbId, 0);
    EXPECT_EQ(tile->Banner->pixmap().size(), ResourceImage("DEF_SEASON").size());
    EXPECT_FALSE(tile->Name->isHidden());
    EXPECT_EQ(tile->Name->text(), "Andor");
    ASSERT_EQ(handler->newestEpisodes.size(), 1u);
    EXPECT_TRUE(handler->newestEpisodes[0]->Name->text().isEmpty());

    // The refresh of the series makes the rows anew, once each.
    Press(VK_HOME);
    Press('U', ssCtrl);
    ASSERT_EQ(ConfirmMode, cmUpdateBanner);
    Press(VK_RIGHT);  // No: the episodes too
    Press(VK_RETURN);
    // The third episode now has a row too: its mark in notfound.ini was taken off, so TMDB was
    // asked for it.
    EXPECT_EQ(db->Rows("SELECT Episodename FROM episodes ORDER BY Episodename"),
              (TRows{{"01. Kassa"}, {"02. That Would Be Me"}, {"03. Reckoning"}}));
    EXPECT_EQ(Count("series"), 1);
    EXPECT_EQ(Count("seasons"), 1);
    // The rows are new, so the ids are read from the table and not taken to be 100 and 101. Each
    // still has to be stored under the new id.
    for (const QVariantList& row : db->Rows("SELECT Id FROM episodes")) {
        EXPECT_TRUE(StillExists(row.value(0).toString())) << row.value(0).toInt();
    }
    EXPECT_TRUE(Cached(TImageKind::SeriesBanner, "Andor"));
    EXPECT_TRUE(Cached(TImageKind::SeasonPoster, "Andor-Season 01"));
}

TEST_P(ConfirmActions, NoKeepsTheRowsAndALaterRefreshAddsNone) {
    // Taken before the answer, so the comparison covers whatever EpisodeRows reads and not just
    // the number of rows.
    const TRows rows = EpisodeRows();
    RemovePictures({VK_RIGHT});
    EXPECT_EQ(EpisodeRows(), rows);
    EXPECT_FALSE(Cached(TImageKind::SeriesBanner, "Andor"));
    EXPECT_FALSE(Cached(TImageKind::EpisodeStill, "100"));
    // No spares the rows, but it does take the pictures and the mark in notfound.ini, just as Yes
    // does.
    EXPECT_FALSE(IsNotFound("Andor.S01E03.mkv"));
    EXPECT_EQ(SelectedTile()->Serie->DbId, 0);
    ASSERT_EQ(handler->newestEpisodes.size(), 1u);
    // The caption stays here because episode 100 still has its row; after Yes it is empty.
    EXPECT_FALSE(handler->newestEpisodes[0]->Name->text().isEmpty());

    // The refresh of the series finds its row again and its episodes' rows.
    Press(VK_HOME);
    Press('U', ssCtrl);
    Press(VK_RIGHT);
    Press(VK_RETURN);
    EXPECT_EQ(Count("series"), 1);
    EXPECT_EQ(Count("seasons"), 1);
    // Ids 100 and 101 and the play date are the old ones, so the rows were found and not made
    // anew. Only the third episode is added, with the next free id, 102.
    EXPECT_EQ(db->Rows("SELECT Id, Episodename, LastPlayed FROM episodes ORDER BY Episodename"),
              (TRows{{100, "01. Kassa", "01-01-2031"}, {101, "02. That Would Be Me", QVariant()},
                     {102, "03. Reckoning", QVariant()}}));
    EXPECT_TRUE(StillExists("100"));
    EXPECT_TRUE(StillExists("101"));
    // And the whole-library refresh after it changes no row.
    const TRows after = EpisodeRows();
    // A second refresh over a complete library must find every row it needs; a row added or
    // changed here would mean that it failed to recognise its own work.
    ASSERT_TRUE(RefreshAll());
    EXPECT_EQ(EpisodeRows(), after);
    EXPECT_EQ(Count("series"), 1);
}

TEST_P(ConfirmActions, BackRemovesNothing) {
    const TRows rows = EpisodeRows();
    // The whole file is compared, so even a rewrite with the same meaning but other text would
    // show.
    const QByteArray notFound = NotFoundIni();
    RemovePictures({VK_LEFT});
    EXPECT_EQ(EpisodeRows(), rows);
    EXPECT_EQ(NotFoundIni(), notFound);
    EXPECT_TRUE(Cached(TImageKind::SeriesBanner, "Andor"));
    EXPECT_TRUE(Cached(TImageKind::EpisodeStill, "Andor.S01E03.mkv"));
    EXPECT_EQ(SelectedTile()->Serie->DbId, 1);
}

TEST_P(ConfirmActions, ASeriesWithoutSeasonsLosesItsOwnRows) {
    Serie(2, "Flat", 77, "/flat.jpg");
    // These episodes hang on the series itself, with a season number and no season row, so a
    // removal that goes by the seasons alone would miss them.
    OwnEpisode(200, 2, "1", "01. One");
    OwnEpisode(201, 2, "1", "02. Two");
    tree->SerieWithoutSeasons("Flat", 2);
    CachePicture(TImageKind::EpisodeStill, "200", 640, 360);
    // The grid from Arrange was built before Flat existed, so it is opened again. Andor comes
    // first and one step right is Flat.
    OpenGrid();
    Press(VK_HOME);
    Press(VK_RIGHT);
    ASSERT_EQ(handler->serieSelected->Folder, "Flat");
    RemovePictures({});
    EXPECT_EQ(Count("episodes"), 2);  // Andor's stay
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM episodes WHERE Serie = 2"), (TRows{{0}}));
    EXPECT_FALSE(StillExists("200"));
    // The episode rows kept in memory for series 2 have to go as well, or the deleted ones could
    // be used again from there.
    EXPECT_TRUE(SerieEpisodeDtos.value(2) == nullptr);
}

TEST_P(ConfirmActions, UpdateBannerYesRefreshesTheBannerOnlyAndNoTheEpisodesToo) {
    // One still is taken away, so the two answers can be told apart: updating the banner must
    // leave it missing, updating the episodes must bring it back.
    QFile::remove(CachedImagePath(TImageKind::EpisodeStill, "101"));
    Press('U', ssCtrl);
    ASSERT_FALSE(frm_confirm->isHidden());
    ASSERT_EQ(ConfirmMode, cmUpdateBanner);
    EXPECT_EQ(frm_confirm->Highlighted(), TButton::Yes);
    Press(VK_RETURN);
    // Yes costs one request for the series and one for its banner. No path under a season is asked
    // for, which shows that the episodes were left alone.
    EXPECT_EQ(tmdb->SerieObjectRequests(83867), 1);
    EXPECT_EQ(tmdb->CountPathsStartingWith("/img/t/p/original/andor.jpg"), 1);
    EXPECT_EQ(tmdb->CountPathsStartingWith("/3/tv/83867/season/"), 0);
    EXPECT_FALSE(StillExists("101"));
    // The counts are over all requests recorded so far, so the record is emptied before each
    // further answer.
    server.ClearRequests();
    Press(VK_HOME);
    Press('U', ssCtrl);
    Press(VK_RIGHT);
    Press(VK_RETURN);
    // Episode 2 has its name but lacks the still, so it is asked for. Episode 1 has both and costs
    // no request.
    EXPECT_EQ(tmdb->EpisodeRequests(83867, 1, 2), 1);
    EXPECT_EQ(tmdb->EpisodeRequests(83867, 1, 1), 0);  // named and pictured
    EXPECT_TRUE(StillExists("101"));
    // Back: nothing.
    server.ClearRequests();
    Press('U', ssCtrl);
    Press(VK_LEFT);
    Press(VK_RETURN);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_P(ConfirmActions, NothingIsRemovedWhileARefreshRuns) {
    {
        // The scope stands for a running refresh and lasts to the end of the inner block. Yes is
        // answered inside it: the box closes as usual, but pictures, rows and marks have to stay.
        TRefreshScope refresh;
        ASSERT_TRUE(refresh.Started());
        RemovePictures({});
    }
    EXPECT_TRUE(Cached(TImageKind::SeriesBanner, "Andor"));
    EXPECT_EQ(Count("episodes"), 2);
    EXPECT_TRUE(IsNotFound("Andor.S01E03.mkv"));
}

TEST_P(ConfirmActions, DeleteCollectionAsksFirst) {
    MigrateCollectionTables();
    const TCollectionItemPtr alien = CreateCollection("Alien");
    const TCollectionItemPtr kept = CreateCollection("Kept");
    ASSERT_TRUE(alien && kept);
    TCollectionItemPtr deleted;
    // Catches the item the box reports as deleted. It stays null after No, which shows that the
    // callback isn't called for that answer.
    frm_confirm->CollectionDeleted = [&](const TCollectionItemPtr& item) { deleted = item; };
    // The order matters. cmConfirm lays out Yes and No, the caller then puts in its question, and
    // cmDeleteCollection comes last: it keeps the buttons and the text and settles what Yes will
    // do.
    const auto ask = [&](const TCollectionItemPtr& item) {
        frm_confirm->CollectionToDelete = item;
        frm_confirm->SetConfirmMode(cmConfirm);
        frm_confirm->lbl_question->setText("Do you want to delete the" + CrLf + "collection from the database?");
        frm_confirm->SetConfirmMode(cmDeleteCollection);
        frm_confirm->show();
    };
    ask(kept);
    EXPECT_EQ(ShownButtons(*frm_confirm), (TButtons{true, true, false}));
    Press(VK_RIGHT);
    Press(VK_RETURN);  // No
    EXPECT_FALSE(deleted);
    // The item changes from kept to alien, so the deletion has to go by the latest question and
    // not by the one that was answered with No.
    ask(alien);
    Press(VK_RETURN);  // Yes
    EXPECT_EQ(deleted, alien);
    EXPECT_EQ(db->Rows("SELECT Name FROM collections"), (TRows{{"Kept"}}));
    ASSERT_EQ(CollectionList.size(), 1u);
    EXPECT_EQ(CollectionList[0], kept);
    // The box lets go of the item once it is deleted, so a later question can't act on it again.
    EXPECT_FALSE(frm_confirm->CollectionToDelete);
    // The list is shared by the whole test program, so the next back-end must not find this one's
    // collections in it.
    CollectionList.clear();
}

INSTANTIATE_DATABASE_TEST(ConfirmActions);

// --- The program block ---------------------------------------------------------------------------------------

TEST(ConfirmBox, TheProgramBlockMakesItAndTheDispatcherHandsItTheKeys) {
    TempAppFolder home;
    qputenv("KORLUMAX_NODB_MESSAGE_MS", "0");
    RunProgramBlock();
    ASSERT_TRUE(frm_confirm);
    EXPECT_TRUE(frm_confirm->isHidden());
    EXPECT_FALSE(frm_main->ConfirmScreen.IsVisible());
    frm_confirm->SetConfirmMode(cmSerieImages);
    frm_confirm->show();
    // The main window's view of the box follows its showing and hiding. The keys below go in
    // through the main window and not straight to the box, so they arrive just if the dispatcher
    // sees it as open.
    EXPECT_TRUE(frm_main->ConfirmScreen.IsVisible());
    frm_main->ApplicationMessage(VK_RIGHT, {});
    EXPECT_EQ(frm_confirm->Highlighted(), TButton::NoOk);
    // From No, left goes to Yes and a second left wraps round to Back, where Enter closes the box
    // without removing anything.
    frm_main->ApplicationMessage(VK_LEFT, {});
    frm_main->ApplicationMessage(VK_LEFT, {});
    frm_main->ApplicationMessage(VK_RETURN, {});  // Back
    EXPECT_TRUE(frm_confirm->isHidden());
    DestroyProgramForms();
    EXPECT_FALSE(frm_confirm);
    // Closed while home still exists, since the folder object goes at the end of the test and the
    // open library lies inside it.
    myCon().Close();  // the program block connected to the folder's library
}
}  // namespace
