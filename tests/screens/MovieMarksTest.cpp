// Watched and played marks of the movie list, and Ctrl+D, on SQLite and
// MariaDB: what the rows, the play records and the caches hold afterwards.
#include "tests/MovieFixtures.h"

#include <QLabel>

namespace {

const QString Today = "17-05-2024";

class MovieMarks : public MovieDatabaseTest {
protected:
    void SetUp() override {
        MovieDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SetFixedNow(QDateTime(QDate(2024, 5, 17), QTime(12, 0)));
    }
    // The grid open on the movie, which becomes the selected one.
    void Highlight(const QString& moviestr) {
        OpenGrid();
        for (int i = 0; i < 18 && SelectedName() != moviestr; ++i) SendKey(Qt::Key_Right);
        ASSERT_EQ(SelectedName(), moviestr);
    }
    TRows Played() const { return db->Rows("SELECT Filename, Lastplayed FROM played ORDER BY Id"); }
};

TEST_P(MovieMarks, WatchedMovieWithRowGetsTodayInItsRow) {
    tree->File("a", "Alien.1979.720p.mkv");
    db->Run({MovieRowSql(1, "Alien (1979)", "Alien (1979)")});
    Start({"a"});
    QStringList popup, page;
    handler->Screens.ShowPopupPlayed = [&](const QString& text) { popup << text; };
    handler->Screens.ShowPageLastPlayed = [&](const QString& text) { page << text; };
    // A Classic newest-movie tile of the same movie.
    auto newest = std::make_shared<TMovie>();
    newest->listname = "Alien.1979.720p.mkv";
    newest->imdbName = "Alien (1979)";
    QLabel caption(frm_main);
    newest->MovieLbl = &caption;
    handler->movieNewestList.push_back(newest);

    handler->SetMovieWatched(Movie("Alien (1979)"));
    EXPECT_EQ(db->Rows("SELECT LastPlayed FROM movies WHERE Id = 1"), (TRows{{Today}}));
    EXPECT_EQ(GetMovieDtoById(1)->LastPlayed, Today);
    EXPECT_EQ(Movie("Alien (1979)")->lastplayed, Today);
    EXPECT_TRUE(Played().isEmpty());
    EXPECT_EQ(popup, QStringList{Today});
    EXPECT_TRUE(page.isEmpty());
    EXPECT_EQ(caption.text(), "Alien (1979) <" + Today + ">");
    EXPECT_EQ(newest->lastplayed, Today);

    // With the movie page showing, the page says it; in the Modern layout the
    // movie rows are made again.
    handler->Screens.MoviePageVisible = [] { return true; };
    int reloads = 0;
    handler->Screens.ReloadModernMovieLists = [&] { ++reloads; };
    LayoutKind = TKorluLayout::Modern;
    handler->SetMovieWatched(Movie("Alien (1979)"));
    EXPECT_EQ(page, QStringList{"Last Played: " + Today});
    EXPECT_EQ(popup.size(), 1);
    EXPECT_EQ(reloads, 1);
}

// A movie without row is marked in its file's play record: one record per
// file, under the name GetPlayedDto finds it by.
TEST_P(MovieMarks, WatchedMovieWithoutRowKeepsOnePlayRecordPerFile) {
    for (const char* file : {"Ronin.1998.720p.mkv", "Heat.1995.720p.mkv", "Casino.1995.720p.mkv",
                             "Film.2010.720p.mkv", "Film.2010.1080p.mkv"}) {
        tree->File("a", file);
    }
    db->Run({"INSERT INTO played (Filename, Lastplayed) VALUES ('heat.1995.720p.mkv', '01-01-2020')",
             "INSERT INTO played (Filename, Lastplayed) VALUES ('Casino.1995.720p.mkv', '02-02-2020')"});
    Start({"a"});
    QString popupFormat;
    handler->Screens.PopupFormat = [&] { return popupFormat; };

    handler->SetMovieWatched(Movie("Ronin (1998)"));
    handler->SetMovieWatched(Movie("Heat (1995)"));
    handler->SetMovieWatched(Movie("Casino (1995)"));
    handler->SetMovieWatched(Movie("Film (2010)"));  // no format chosen: the best one
    popupFormat = "720P";
    handler->SetMovieWatched(Movie("Film (2010)"));
    EXPECT_EQ(Played(), (TRows{{"heat.1995.720p.mkv", Today},
                               {"Casino.1995.720p.mkv", Today},
                               {"ronin.1998.720p.mkv", Today},
                               {"film.2010.1080p.mkv", Today},
                               {"film.2010.720p.mkv", Today}}));
    for (const char* file : {"Ronin.1998.720p.mkv", "Heat.1995.720p.mkv", "Casino.1995.720p.mkv",
                             "Film.2010.1080p.mkv", "Film.2010.720p.mkv"}) {
        const TPlayed_DtoPtr record = GetPlayedDto(file);
        ASSERT_TRUE(record) << file;
        EXPECT_EQ(record->LastPlayed, Today) << file;
        EXPECT_GT(record->Id, 0) << file;
    }
    EXPECT_EQ(PlayedDtos.size(), 5);
    EXPECT_EQ(Movie("Ronin (1998)")->lastplayed, Today);
}

TEST_P(MovieMarks, CtrlPMarksAMovieWithRowPlayedOnNoKnownDate) {
    tree->File("a", "Alien.1979.720p.mkv");
    tree->File("a", "Brazil.1985.720p.mkv");
    db->Run({MovieRowSql(1, "Alien (1979)", "Alien (1979)"), MovieRowSql(2, "Brazil (1985)", "Brazil", "03-03-2023")});
    Start({"a"});
    Highlight("Alien (1979)");
    handler->visible = true;
    SendKey(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(db->Rows("SELECT LastPlayed FROM movies ORDER BY Id"), (TRows{{"Unknown"}, {"03-03-2023"}}));
    EXPECT_EQ(GetMovieDtoById(1)->LastPlayed, "Unknown");
    EXPECT_EQ(Movie("Alien (1979)")->lastplayed, "Unknown");
    // Only a movie never played is marked.
    handler->movieSelected = Movie("Brazil (1985)");
    SendKey(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(db->Rows("SELECT LastPlayed FROM movies WHERE Id = 2"), (TRows{{"03-03-2023"}}));
    EXPECT_EQ(Movie("Brazil (1985)")->lastplayed, "03-03-2023");
    EXPECT_TRUE(Played().isEmpty());
}

// Without row the file's play record holds "1" (its record says "Unknown"):
// a new record, or the one the file has.
TEST_P(MovieMarks, CtrlPMarksAMovieWithoutRowInOnePlayRecord) {
    tree->File("a", "Heat.1995.720p.mkv");
    tree->File("a", "Ronin.1998.720p.mkv");
    db->Run({"INSERT INTO played (Filename, Lastplayed) VALUES ('heat.1995.720p.mkv', '01-01-2020')"});
    Start({"a"});
    // An old record of a file whose movie reads as never played.
    ASSERT_EQ(Movie("Heat (1995)")->lastplayed, "Never");
    Highlight("Heat (1995)");
    handler->visible = true;
    SendKey(Qt::Key_P, Qt::ControlModifier);
    handler->movieSelected = Movie("Ronin (1998)");
    SendKey(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Played(), (TRows{{"heat.1995.720p.mkv", "1"}, {"ronin.1998.720p.mkv", "1"}}));
    for (const char* file : {"Heat.1995.720p.mkv", "Ronin.1998.720p.mkv"}) {
        const TPlayed_DtoPtr record = GetPlayedDto(file);
        ASSERT_TRUE(record) << file;
        EXPECT_EQ(record->LastPlayed, "Unknown") << file;
        EXPECT_GT(record->Id, 0) << file;
    }
    EXPECT_EQ(Movie("Ronin (1998)")->lastplayed, "Unknown");
    // Read again, the mark means watched on no known date.
    LoadPlayedDtos();
    EXPECT_EQ(GetPlayedDto("Ronin.1998.720p.mkv")->LastPlayed, "1");
}

TEST_P(MovieMarks, CtrlPMarksARecordAddedSinceTheLoadInItsOwnRow) {
    tree->File("a", "Heat.1995.720p.mkv");
    Start({"a"});
    db->Run({"INSERT INTO played (Filename, Lastplayed) VALUES ('Heat.1995.720p.MKV', '')"});
    Highlight("Heat (1995)");
    handler->visible = true;
    SendKey(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Played(), (TRows{{"Heat.1995.720p.MKV", "1"}}));
    const TPlayed_DtoPtr record = GetPlayedDto("heat.1995.720p.mkv");
    ASSERT_TRUE(record);
    EXPECT_EQ(db->Rows("SELECT Id FROM played"), (TRows{{qlonglong(record->Id)}}));
}

TEST_P(MovieMarks, CtrlPDoesNothingWithoutAConnection) {
    tree->File("a", "Alien.1979.720p.mkv");
    db->Run({MovieRowSql(1, "Alien (1979)", "Alien (1979)")});
    Start({"a"});
    Highlight("Alien (1979)");
    handler->visible = true;
    myCon().Close();
    SendKey(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Movie("Alien (1979)")->lastplayed, "Never");
    EXPECT_EQ(GetMovieDtoById(1)->LastPlayed, "");
}

// Ctrl+D deletes the highlighted movie's row and posters, but not while the
// movie pop-up shows.
TEST_P(MovieMarks, CtrlDDeletesTheRowUnlessThePopUpShows) {
    tree->File("a", "Alien.1979.720p.mkv");
    tree->File("a", "Brazil.1985.720p.mkv");
    db->Run({MovieRowSql(1, "Alien (1979)", "Alien (1979)"), MovieRowSql(2, "Brazil (1985)", "Brazil (1985)")});
    WritePoster("1", Qt::red);
    WritePoster("2", Qt::blue);
    WritePoster("Alien.1979.720p.mkv", Qt::green);  // an old poster of the same movie
    QDir().mkpath(QFileInfo(CachedImagePath(TImageKind::MovieBackdrop, "1")).path());
    QFile::copy(CachedImagePath(TImageKind::MoviePoster, "2"), CachedImagePath(TImageKind::MovieBackdrop, "1"));
    Start({"a"});
    Highlight("Alien (1979)");
    // The pop-up shows and hands the movie keys on, as the Classic pop-up does.
    bool popupShows = true;
    frm_main->MovieInfoScreen.Visible = [&] { return popupShows; };
    frm_main->MovieInfoScreen.KeyDown = [&](TKey& key, TShiftState shift) { handler->MovieKeyDown(key, shift); };
    handler->visible = true;
    SendKey(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(db->Rows("SELECT Id FROM movies ORDER BY Id"), (TRows{{1}, {2}}));
    EXPECT_TRUE(QFile::exists(CachedImagePath(TImageKind::MoviePoster, "1")));

    popupShows = false;
    SendKey(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(db->Rows("SELECT Id FROM movies ORDER BY Id"), (TRows{{2}}));
    EXPECT_FALSE(GetMovieDtoById(1));
    EXPECT_FALSE(QFile::exists(CachedImagePath(TImageKind::MoviePoster, "1")));
    EXPECT_FALSE(QFile::exists(CachedImagePath(TImageKind::MoviePoster, "Alien.1979.720p.mkv")));
    EXPECT_FALSE(QFile::exists(CachedImagePath(TImageKind::MovieBackdrop, "1"))) << "a reused id must not show it";
    EXPECT_TRUE(QFile::exists(CachedImagePath(TImageKind::MoviePoster, "2")));
    const TMoviePtr alien = Movie("Alien (1979)");
    ASSERT_TRUE(alien) << "the movie stays in the list: its files stay";
    EXPECT_EQ(alien->DBId, 0);
    EXPECT_TRUE(alien->banner->IsEmpty());
    const QImage placeholder = ResourceImage("DEFAULT_SERIE");
    EXPECT_TRUE(NearColor(TileAt(0).Banner->pixmap().toImage().pixelColor(141, 60), placeholder.pixelColor(141, 60)));
    EXPECT_FALSE(TileAt(0).Name->isHidden());
    EXPECT_TRUE(NearColor(TileAt(1).Banner->pixmap().toImage().pixelColor(141, 60), Qt::blue));
    // A movie marked later goes to its file's play record, not to the deleted row.
    handler->SetMovieWatched(alien);
    EXPECT_EQ(Played(), (TRows{{"alien.1979.720p.mkv", Today}}));
}

TEST_P(MovieMarks, CtrlDOnAnEmptyListDoesNothing) {
    Start({"a"});
    OpenGrid();
    handler->visible = true;
    SendKey(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(handler->movieList.empty());
}

INSTANTIATE_DATABASE_TEST(MovieMarks);

}  // namespace
