// The movie TMDB-id editor: the movie names with their IMDb ids, the filter
// of movies without an id, paging with Left and Right, the TMDB search by
// name and year, storing the IMDb id of the chosen TMDB movie on both
// back-ends (and nothing when TMDB fails or the movie has no row), leaving.
#include "tests/IdEditorFixtures.h"
#include "tests/MovieFixtures.h"

namespace {

// The name and year a movie's search sends.
struct TermsCase {
    const char* Name;
    const char* Movie;
    // What remains of the name once a closing year in brackets and the blank before it are cut
    // off.
    const char* Query;
    // Empty when the name does not end with a year in brackets.
    const char* Year;
};

class MovieSearchTerms : public ::testing::TestWithParam<TermsCase> {};

TEST_P(MovieSearchTerms, NameAndYearOfTheMovieName) {
    QString name;
    QString year;
    // Both results come back through the reference parameters. In "2001 A Space Odyssey (1968)"
    // the leading number has to stay in the name and only 1968 may become the year.
    Tfr_optionsMovieIds::MovieSearchTerms(GetParam().Movie, name, year);
    EXPECT_EQ(name.toStdString(), GetParam().Query);
    EXPECT_EQ(year.toStdString(), GetParam().Year);
}

INSTANTIATE_TEST_SUITE_P(Table, MovieSearchTerms,
                         ::testing::Values(TermsCase{"NameAndYear", "Alien (1979)", "Alien", "1979"},
                                           TermsCase{"BlanksStayBlanks", "The Matrix Reloaded (2003)",
                                                     "The Matrix Reloaded", "2003"},
                                           TermsCase{"YearInTheName", "2001 A Space Odyssey (1968)",
                                                     "2001 A Space Odyssey", "1968"},
                                           TermsCase{"NoYear", "Koyaanisqatsi", "Koyaanisqatsi", ""},
                                           TermsCase{"BracketsThatAreNoYear", "Heat (Director's Cut)",
                                                     "Heat (Director's Cut)", ""}),
                         CaseName());

// Paging: Left and Right page whatever the row, the focus follows.
struct MoviePagingCase {
    const char* Name;
    int Movies;
    // Pressed after the editor has opened, when the filter above the rows has the focus; the first
    // Down therefore leads to row 0.
    QList<TKey> Keys;
    QString Counter;
    QString FirstCaption;
    // Counted from zero within the page shown; -1 while the filter has the focus.
    int FocusedRow;
    // The number of titles on the last page: 31 titles at 15 a page leave 1 and 20 leave 5, but 15
    // give 15 and not 0.
    int LeftOver;
};

class MovieIdPaging : public IdEditorTest, public ::testing::WithParamInterface<MoviePagingCase> {};

// "Movie 01 (2001)" ...: names that sort in their number's order.
QStringList NumberedMovieFiles(int count) {
    QStringList files;
    // The number is padded to two digits because names sort as text: without the zero, "Movie 10"
    // would come before "Movie 2". File 16 is Movie.16.2016.1080p.mkv.
    for (int i = 1; i <= count; ++i) files << QString("Movie.%1.%2.1080p.mkv").arg(i, 2, 10, QChar('0')).arg(2000 + i);
    return files;
}

TEST_P(MovieIdPaging, LeftAndRightPage) {
    const MoviePagingCase& c = GetParam();
    StartWithMovies(NumberedMovieFiles(c.Movies));
    OpenMovieEditor();
    ASSERT_TRUE(Shown(movieIds));
    Press(c.Keys);
    EXPECT_EQ(movieIds->lbl_pgcount->text(), c.Counter);
    EXPECT_EQ(movieIds->RowCaptions().value(0), c.FirstCaption);
    EXPECT_EQ(movieIds->FocusedRow(), c.FocusedRow);
    // The colour has to agree with the focus: one coloured row when a row is focused, none when
    // the focus is on the filter, and none left over from the page before.
    EXPECT_EQ(ColouredRows(movieIds), c.FocusedRow >= 0 ? QList<int>{c.FocusedRow} : QList<int>{});
    EXPECT_TRUE(IdEditColumn.isEmpty());
    EXPECT_FALSE(Shown(movieIds->gif_loading));
    EXPECT_EQ(Tfr_options::GetLeftOverStartPos(false), c.LeftOver);
}

// Pages start at titles 1, 16 and 31, which is what the first caption checks. With 20 titles the
// second page holds five, so a focus from further down the first page ends on row 4, Movie 20.
// Left on the first page and Right on the last one change neither page nor row.
INSTANTIATE_TEST_SUITE_P(
    Table, MovieIdPaging,
    ::testing::Values(
        MoviePagingCase{"Opened", 31, {}, "1/3", "Movie 01 (2001)", -1, 1},
        MoviePagingCase{"RightPagesForward", 31, {VK_DOWN, VK_RIGHT}, "2/3", "Movie 16 (2016)", 0, 1},
        MoviePagingCase{"LeftPagesBack", 31, {VK_DOWN, VK_RIGHT, VK_RIGHT, VK_LEFT}, "2/3", "Movie 16 (2016)", 0, 1},
        MoviePagingCase{"RightOnTheLastPageStays", 31, {VK_DOWN, VK_END, VK_RIGHT}, "3/3", "Movie 31 (2031)", 0, 1},
        MoviePagingCase{"FocusFollowsToTheLastTitle", 20, {VK_DOWN, VK_NEXT, VK_RIGHT}, "2/2", "Movie 16 (2016)", 4,
                        5},
        MoviePagingCase{"LeftOnTheFirstPageStays", 15, {VK_DOWN, VK_DOWN, VK_LEFT}, "1/1", "Movie 01 (2001)", 1, 15},
        MoviePagingCase{"UpOnTheFirstRowGoesToTheFilter", 15, {VK_DOWN, VK_UP}, "1/1", "Movie 01 (2001)", -1, 15}),
    CaseName());

// CurrentStop is shared by the movie page and the editor opened from it. Leaving must set it back
// to 4, the stop of the editor on that page, or the next arrow key would start from the editor's
// last position.
TEST_F(IdEditorTest, BackGivesTheMoviePageItsEditorStop) {
    StartWithMovies(NumberedMovieFiles(3));
    OpenMovieEditor();
    EXPECT_TRUE(Highlighted(movieIds->lbl_moviefilter));
    // Moves into the rows first, so that leaving has a coloured row and a focus to clear.
    Press({VK_DOWN, VK_DOWN});
    Press('B');
    EXPECT_FALSE(Shown(movieIds));
    EXPECT_EQ(CurrentStop, 4);
    EXPECT_TRUE(Highlighted(moviePage->setting_moviedbid));
    EXPECT_TRUE(ColouredRows(movieIds).isEmpty());
    EXPECT_EQ(movieIds->FocusedRow(), -1);
    Press(VK_DOWN);  // the page has the keys again
    EXPECT_EQ(CurrentStop, 5);
    EXPECT_TRUE(Highlighted(moviePage->setting_moviecollections));
    // Up returns to stop 4 and Enter opens the editor a second time, which has to begin at its own
    // stop 0 and not at the 4 of the page.
    Press({VK_UP, VK_RETURN});
    EXPECT_TRUE(Shown(movieIds));
    EXPECT_EQ(CurrentStop, 0);
}

// Rows, search and writes on both back-ends.

class MovieIdRows : public IdEditorRowsTest {
protected:
    // Ordered by id, so value(0) is movie 1 and value(2) is movie 3, whatever the order on screen.
    TRows ImdbRows() const { return db->Rows("SELECT Id, Name, Imdb FROM movies ORDER BY Id"); }
    // The movie held in memory, which has its own copy of the IMDb id beside the table.
    TMoviePtr MovieNamed(const QString& moviestr) const { return MovieHandlerInst->GetMovieByStr(moviestr); }
    void StartLibrary() {
        // Gives both ways to be without an id: Brazil has a file but no row, and Clue has a row
        // whose id is emptied after the insert. Alien and Heat keep tt1 and tt2 from their row
        // ids.
        Start({MovieRowSql(1, "Alien (1979)", "Alien"), MovieRowSql(2, "Heat (1995)", "Heat"),
               MovieRowSql(3, "Clue (1985)", "Clue"), "UPDATE movies SET Imdb = '' WHERE Id = 3"},
              {}, {"Alien.1979.1080p.mkv", "Heat.1995.480p.mkv", "Brazil.1985.720p.mkv", "Clue.1985.2160p.mkv"});
    }
    // Chooses the first result for the movie of `row`: nothing may change.
    void ExpectNoChange(int row) {
        // Taken before the choice and compared after it, so that a change to any row counts, not
        // only one to the chosen row.
        const TRows before = ImdbRows();
        const QStringList textsBefore = IdTexts();
        // Down goes from the filter to row 0, and the move after it goes on to `row`.
        Press(VK_DOWN);
        options->MoveMediaOptions(row, false);
        Press(VK_RETURN);
        // The search has to succeed; the cases differ only in what happens once a result is
        // chosen.
        ASSERT_TRUE(Shown(movieIds->ResultsBox));
        BoxKey(movieIds, Qt::Key_Return);
        EXPECT_FALSE(Shown(movieIds->ResultsBox));
        EXPECT_EQ(ImdbRows(), before);
        EXPECT_EQ(IdTexts(), textsBefore);
        // Alien is checked whichever row was chosen, since an id stored for the wrong movie would
        // be just as bad.
        EXPECT_EQ(MovieNamed("Alien (1979)")->imdbId, "tt1");
        EXPECT_EQ(GetMovieDtoById(1)->Imdb, "tt1");
    }
    QStringList IdTexts() const {
        QStringList texts;
        for (int row = 0; row < movieIds->RowCaptions().size(); ++row) texts << movieIds->RowEdit(row)->text();
        return texts;
    }
};

TEST_P(MovieIdRows, RowsShowTheMovieNamesWithTheirImdbIds) {
    StartLibrary();
    OpenMovieEditor();
    // Sorted by name, which is neither the order of the files nor that of the row ids.
    EXPECT_EQ(movieIds->RowCaptions(), (QStringList{"Alien (1979)", "Brazil (1985)", "Clue (1985)", "Heat (1995)"}));
    EXPECT_EQ(IdTexts(), (QStringList{"tt1", "", "", "tt2"}));
    // Holds the position of the row. Heat has the database id 2, so the 3 cannot come from there.
    EXPECT_EQ(movieIds->RowEdit(3)->property("Hint").toString(), "3");
    EXPECT_EQ(movieIds->RowEdit(3)->geometry(), QRect(850, 192, 200, 53));
    EXPECT_EQ(movieIds->lbl_pgcount->text(), "1/1");

    // The filter has the focus when the editor opens. Right selects the other choice and Enter
    // applies it.
    Press({VK_RIGHT, VK_RETURN});
    EXPECT_EQ(movieIds->lbl_moviefilter->text(), "Movies without an ID");
    EXPECT_EQ(movieIds->RowCaptions(), (QStringList{"Brazil (1985)", "Clue (1985)"}));
    Press({VK_LEFT, VK_RETURN});
    EXPECT_EQ(movieIds->RowCaptions().size(), 4);
}

TEST_P(MovieIdRows, ChoosingAResultStoresTheImdbIdOfTheTmdbMovie) {
    // Two movies share the name and the year, and the second is chosen below; storing the id of
    // the first result would give tt0078748 and fail.
    tmdb.Add(TFakeMovie{348, "Alien", "1979-05-25", "tt0078748"});
    tmdb.Add(TFakeMovie{349, "Alien", "1979-11-02", "tt9999999"});
    StartLibrary();
    OpenMovieEditor();
    Press({VK_DOWN, VK_RETURN});
    EXPECT_EQ(tmdb.Searches(), QStringList{"Alien|1979"});
    ASSERT_TRUE(Shown(movieIds->ResultsBox));
    EXPECT_EQ(movieIds->ResultNames(), (QStringList{"Alien", "Alien"}));
    EXPECT_EQ(movieIds->lbl_airdatelbl->text(), "Release date:");
    EXPECT_EQ(movieIds->lbl_airdate->text(), "1979-05-25");
    BoxKey(movieIds, Qt::Key_Down);
    EXPECT_EQ(movieIds->lbl_airdate->text(), "1979-11-02");
    BoxKey(movieIds, Qt::Key_Return);
    EXPECT_FALSE(Shown(movieIds->ResultsBox));
    EXPECT_FALSE(Shown(movieIds->lbl_airdate));
    // The IMDb id comes from the movie itself, asked for once after the choice, and not from the
    // search results.
    EXPECT_EQ(tmdb.server.RequestCount("/3/movie/349"), 1);
    EXPECT_EQ(movieIds->RowEdit(0)->text(), "tt9999999");
    // The new id has to reach the edit, the table, the record read by id and the movie in memory;
    // one left behind would show the old id elsewhere.
    EXPECT_EQ(ImdbRows().value(0), (QVariantList{1, "Alien (1979)", "tt9999999"}));
    EXPECT_EQ(GetMovieDtoById(1)->Imdb, "tt9999999");
    EXPECT_EQ(MovieNamed("Alien (1979)")->imdbId, "tt9999999");
    // The movie leaves the filter of movies without an id for good.
    Press({VK_UP, VK_RIGHT, VK_RETURN});
    EXPECT_EQ(movieIds->RowCaptions(), (QStringList{"Brazil (1985)", "Clue (1985)"}));
}

TEST_P(MovieIdRows, AnIdIsStoredForAMovieWithoutOne) {
    tmdb.Add(TFakeMovie{10, "Clue", "1985-12-13", "tt0088930"});
    StartLibrary();
    OpenMovieEditor();
    // The first Down leaves the filter, and the next two pass Alien and Brazil to reach Clue on
    // row 2.
    Press({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    BoxKey(movieIds, Qt::Key_Return);
    EXPECT_EQ(ImdbRows().value(2), (QVariantList{3, "Clue (1985)", "tt0088930"}));
    EXPECT_EQ(movieIds->RowEdit(2)->text(), "tt0088930");
}

TEST_P(MovieIdRows, NothingChangesWhenTheTmdbMovieRequestFails) {
    TFakeMovie alien{348, "Alien", "1979-05-25", "tt0078748"};
    // Only the request for the movie fails. The search still lists Alien, so the error comes after
    // the result was chosen.
    alien.MovieReply = TFakeReply{500, "oops", "text/plain"};
    tmdb.Add(alien);
    StartLibrary();
    OpenMovieEditor();
    ExpectNoChange(0);
    EXPECT_EQ(LogLines().filter("Error getting movie object: 348").size(), 1);
}

TEST_P(MovieIdRows, NothingChangesForAMovieWithoutDatabaseRow) {
    // TMDB does have an IMDb id for it, so the missing row is the only reason that nothing is
    // stored.
    tmdb.Add(TFakeMovie{68, "Brazil", "1985-02-20", "tt0088846"});
    StartLibrary();
    OpenMovieEditor();
    ExpectNoChange(1);
    EXPECT_EQ(MovieNamed("Brazil (1985)")->DBId, 0);
    EXPECT_TRUE(MovieNamed("Brazil (1985)")->imdbId.isEmpty());
}

TEST_P(MovieIdRows, NothingChangesWhenTmdbKnowsNoImdbId) {
    // The request succeeds but brings no IMDb id. The tt1 already stored must not be overwritten
    // with an empty one.
    tmdb.Add(TFakeMovie{348, "Alien", "1979-05-25", QString()});
    StartLibrary();
    OpenMovieEditor();
    ExpectNoChange(0);
    EXPECT_EQ(LogLines().filter("No IMDb id for movie: Alien").size(), 1);
}

TEST_P(MovieIdRows, AFullPageOfResultsOffersNoMoreAndNoResultShowsNothing) {
    // Twenty results are one full page of a TMDB search. The month runs from 01 to 12 and then
    // from 01 to 08, so every date is valid.
    for (int i = 0; i < 20; ++i) tmdb.Add(TFakeMovie{100 + i, "Alien", QString("1979-%1-01").arg(i % 12 + 1, 2, 10, QChar('0'))});
    Start({MovieRowSql(1, "Alien (1979)", "Alien")}, {}, {"Alien.1979.1080p.mkv", "Zardoz.1974.1080p.mkv"});
    OpenMovieEditor();
    Press({VK_DOWN, VK_RETURN});
    EXPECT_EQ(movieIds->ResultNames().size(), 20);
    EXPECT_FALSE(movieIds->ResultNames().contains("Load more results..."));
    // Closes the box and gives the keys back to the rows, so that Down goes from Alien on row 0 to
    // Zardoz on row 1.
    BoxKey(movieIds, Qt::Key_B);
    Press({VK_DOWN, VK_RETURN});  // TMDB knows no Zardoz
    EXPECT_EQ(tmdb.Searches().last(), "Zardoz|1974");
    EXPECT_FALSE(Shown(movieIds->ResultsBox));
    EXPECT_FALSE(Shown(movieIds->lbl_airdate));
    EXPECT_EQ(movieIds->findChild<QLabel*>("lbl_noresult"), nullptr);
    Press(VK_UP);  // the rows still have the keys
    EXPECT_EQ(movieIds->FocusedRow(), 0);
}

TEST_P(MovieIdRows, TheMediaLinkOfAMovieFileOrASeriesFolder) {
    // The last value of the series row, 1, is what makes its link come back as ended.
    Start({MovieRowSql(1, "Alien (1979)", "Alien"), SerieRowSql(7, "Dark", "70523", 1)}, {"Dark"},
          {"Alien.1979.1080p.mkv", "Brazil.1985.720p.mkv"});
    // An unknown name also gets a link, with id 0 and an empty ident, so its fields can be read
    // without a check for null. A movie's ident is its IMDb id, and its link is not ended.
    const auto expectLink = [](const QString& name, int id, const QString& ident, bool ended) {
        SCOPED_TRACE(name.toStdString());
        const TMediaLinkPtr link = Tfr_options::GetMediaLink(name);
        EXPECT_EQ(link->Filename, name);
        EXPECT_EQ(link->Id, id);
        EXPECT_EQ(link->Ident, ident);
        EXPECT_EQ(link->Ended, ended);
    };
    expectLink("Alien.1979.1080p.mkv", 1, "tt1", false);
    expectLink("Dark", 7, "70523", true);
    expectLink("DARK", 7, "70523", true);  // a folder name compares without case
    expectLink("Brazil.1985.720p.mkv", 0, "", false);  // a movie without row
    expectLink("Zardoz.1974.720p.mkv", 0, "", false);  // no movie holds this file
    expectLink("Lost", 0, "", false);
}

INSTANTIATE_DATABASE_TEST(MovieIdRows);

}  // namespace
