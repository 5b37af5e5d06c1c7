// The Classic home screen over the rows of the library, on both back-ends:
// the played marks of the file list, the newest-episode query with its
// window and fallback, and the newest-movie tiles.
#include "tests/ClassicFixtures.h"
#include "tests/DatabaseFixture.h"
#include "tests/MovieFixtures.h"

#include <QFontMetricsF>

namespace {

// Ages in these tests count back from this day, so results don't depend on the date of the run:
// AiredDaysAgo(60) is 1 May 2024 and AiredDaysAgo(61) is 30 April.
const QDateTime FixedNow(QDate(2024, 6, 30), QTime(20, 15));

// A null string becomes the bare word NULL, while an empty one that is not null becomes '', so a
// test can store either. The value goes in as it is and must hold no single quote.
QString Quoted(const QString& value) { return value.isNull() ? QString("NULL") : "'" + value + "'"; }

// Joins the database fixture, which is run once per back-end, with the helpers that drive the
// Classic program. A test puts its files under media and its rows in through db, then calls Start,
// because the movie list and the newest tiles are built at start-up. What is written after Start
// shows whether the program looks again.
class ClassicRows : public DatabaseTest, public ClassicProgram {
protected:
    void SetUp() override {
        // When the library could not be set up the rest is left out, and media stays null.
        if (!SetUpLibrary()) return;
        media = std::make_unique<ClassicTree>(home->Path() + "media");
        // Set before any test calls Start, so that the newest-episode window is already reckoned
        // from the fixed day when the program first queries.
        SetFixedNow(FixedNow);
    }
    void TearDown() override {
        // The program goes first, while the library it works on is still there; the base class
        // takes that down after it.
        StopProgram();
        DatabaseTest::TearDown();
    }
    // Takes the map by value, so the caller's settings stay as they were. The insert replaces a
    // mediaFolders entry the caller gave. The settings are written before the program starts,
    // since that is when it needs them.
    void Start(QMap<QString, QString> settings = {}) {
        settings.insert("mediaFolders", media->Root + ";");
        WriteSettings(settings);
        StartProgram();
    }
    static QString AiredDaysAgo(int days) { return FormatTmdbDate(FixedNow.date().addDays(-days)); }
    // Adds an episode that hangs on a season row. The name is quoted in the statement itself, but
    // the two dates go through Quoted, so that a left-out lastPlayed is stored as NULL and an
    // airdate of "" as an empty string. The number at the front of the name, as in "01. Pilot", is
    // what the captions show as e01.
    void Episode(int id, int season, const QString& name, const QString& airdate, const QString& lastPlayed = {}) {
        db->Run({QString("INSERT INTO episodes (Id, Episodename, SeasonId, Airdate, LastPlayed) VALUES (%1, '%2', %3, %4, %5)")
                     .arg(id)
                     .arg(name)
                     .arg(season)
                     .arg(Quoted(airdate), Quoted(lastPlayed))});
    }
    // The ids in tile order, from the top of the screen down, so that one comparison checks both
    // the choice of episodes and their order.
    static QList<int> NewestIds() {
        QList<int> ids;
        for (const TVisEpisodePtr& tile : SerieHandlerInst->newestEpisodes) ids << tile->Episode->Id;
        return ids;
    }

    std::unique_ptr<ClassicTree> media;
};

TEST_P(ClassicRows, FileListMarksComeFromThePlayRecordsWhateverTheirCase) {
    for (const char* name : {"Seen.MKV", "dated.mkv", "never.mkv", "Hand.mkv", "odd.mkv"})
        media->File(QString("Docs/") + name);
    // The case differs both ways: Seen.MKV on disk against seen.mkv in the table, dated.mkv
    // against DATED.MKV. A date in the two-digit form is shown as it is. The '1' and the
    // '5-3-2024', which lacks the leading zeros, give <*>. An empty value gives no mark, just like
    // never.mkv, which has no record.
    db->Run({"INSERT INTO played (Filename, LastPlayed) VALUES ('seen.mkv', '1')",
             "INSERT INTO played (Filename, LastPlayed) VALUES ('DATED.MKV', '05-03-2024')",
             "INSERT INTO played (Filename, LastPlayed) VALUES ('hand.mkv', '')",
             "INSERT INTO played (Filename, LastPlayed) VALUES ('odd.mkv', '5-3-2024')"});
    Start();
    SelectHome("Docs");
    Key(Qt::Key_Return);
    // Every mark is one the launch takes off again.
    EXPECT_EQ(Files(),
              (QStringList{"..", "dated.mkv <05-03-2024>", "Hand.mkv", "never.mkv", "odd.mkv <*>", "Seen.MKV <*>"}));
}

// The marks are read from the table when the folder opens: a file played on
// another machine sharing the database since start-up shows its mark.
TEST_P(ClassicRows, FileListMarksPlayedElsewhereSinceStartUp) {
    media->File("Docs/Elsewhere.mkv");
    media->File("Docs/Undated.MKV");
    Start();
    // These rows have to come after Start and before the folder opens. Written earlier, they would
    // also be found by a program that reads the marks just once at start-up.
    db->Run({"INSERT INTO played (Filename, LastPlayed) VALUES ('elsewhere.mkv', '21-06-2024')",
             "INSERT INTO played (Filename, LastPlayed) VALUES ('undated.mkv', '1')"});
    SelectHome("Docs");
    Key(Qt::Key_Return);
    EXPECT_EQ(Files(), (QStringList{"..", "Elsewhere.mkv <21-06-2024>", "Undated.MKV <*>"}));
}

TEST_P(ClassicRows, NewestEpisodesAiredInSixtyDaysComeFirstThenTheLatestRows) {
    db->Run({"INSERT INTO series (Id, Name, Ident, Ended) VALUES (1, 'Andor', '0', 0)",
             "INSERT INTO seasons (Id, Series, Name) VALUES (1, 1, 'Season 01')"});
    Episode(1, 1, "01. Pilot", AiredDaysAgo(10), "12-06-2024");
    Episode(2, 1, "02. Two", AiredDaysAgo(200));
    Episode(3, 1, "03. Three", AiredDaysAgo(60));  // the window's first day
    Episode(4, 1, "04. Four", AiredDaysAgo(61));
    Episode(5, 1, "05. Five", AiredDaysAgo(400));
    Episode(6, 1, "06. Six", AiredDaysAgo(30));
    Episode(7, 1, "07. Seven", "");
    Start();
    // Episodes 6, 3 and 1 lie in the window (30, 60 and 10 days) and come by falling id, not by
    // date. Two places are left, and the highest ids outside the window take them: 7, which has no
    // air date, and 5. Episodes 4 and 2 find no place among the five.
    EXPECT_EQ(NewestIds(), (QList<int>{6, 3, 1, 7, 5}));
    const auto& tiles = SerieHandlerInst->newestEpisodes;
    ASSERT_EQ(tiles.size(), 5u);
    EXPECT_EQ(tiles[2]->Name->text(), "Andor Season 01e01 Pilot <12-06-2024>");
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->Banner->parentWidget(), fr_layoutClassic);
        // The tiles stand in one column with a step of 104: 99 pixels of picture and a gap of 5.
        // The fifth starts at 5 + 4 * 104 = 421 and ends at 520.
        EXPECT_EQ(tiles[i]->Banner->geometry(), QRect(20, 5 + 104 * int(i), 176, 99));
        EXPECT_FALSE(tiles[i]->Name->isHidden());
    }
}

TEST_P(ClassicRows, NewestEpisodesOfSeriesWithoutSeasonsAndMoreThanFiveRecent) {
    db->Run({"INSERT INTO series (Id, Name, Ident, Ended) VALUES (1, 'Andor', '0', 0)"});
    for (int id = 1; id <= 7; ++id) {
        // These rows name the series and a season number directly and leave SeasonId out. The
        // marker %1 stands twice, and one arg call fills both places, so id 7 is named '07. E'.
        // That gives two-digit numbers just for ids below 10.
        db->Run({QString("INSERT INTO episodes (Id, Episodename, SeasonNr, Serie, Airdate) VALUES (%1, '0%1. E', '2', 1, '%2')")
                     .arg(id)
                     .arg(AiredDaysAgo(id))});
    }
    Start();
    // The seven episodes are all recent, so the five highest ids win. Episode 7 comes first
    // although it aired the longest ago.
    EXPECT_EQ(NewestIds(), (QList<int>{7, 6, 5, 4, 3}));
    // Without a season row the caption is made from the season number, filled up to two digits:
    // '2' becomes s02.
    EXPECT_EQ(SerieHandlerInst->newestEpisodes.front()->Name->text(), "Andor s02e07 E");
}

TEST_P(ClassicRows, AFailingNewestQueryIsLoggedAndTheHomeListStays) {
    media->Folder("Docs");
    Start();
    // The start-up load needs the table, so the program starts with it. The tiles are then taken
    // away, so that the empty list checked below can't be a leftover of that first load.
    fr_layoutClassic->DestroyNewest();
    db->Run({"DROP TABLE episodes"});
    fr_layoutClassic->LoadNewest();
    EXPECT_TRUE(LogLines().contains("Error loading newest TV Shows."));
    EXPECT_TRUE(SerieHandlerInst->newestEpisodes.empty());
    EXPECT_EQ(Home(), (QStringList{"Options", "Docs"}));
}

TEST_P(ClassicRows, NewestMovieTilesShowPosterNameAndPlayState) {
    const char* files[] = {"Alien.1979.1080p.mkv", "Heat.1995.1080p.mkv", "Ronin.1998.720p.mkv",
                           "Casino.1995.720p.mkv", "Brazil.1985.1080p.mkv", "Fargo.1996.1080p.mkv"};
    for (const char* file : files) media->File(QString("Films/") + file);
    // 18 characters five times and 6 more make 96, too wide for the caption's place at the usual
    // size.
    const QString longName = QString("A Very Long Title ").repeated(5) + "(1985)";
    // Six films for five tiles: the highest ids stay and Alien, id 1, drops out. Casino's own row
    // has no play date, so its mark has to come from the played table, where the file name is in
    // lower case.
    db->Run({MovieRowSql(1, "Alien (1979)", "Alien (1979)", "01-01-2024"),
             MovieRowSql(2, "Heat (1995)", "Heat (1995)", "Unknown"),
             MovieRowSql(3, "Ronin (1998)", "Ronin (1998)"),
             MovieRowSql(4, "Casino (1995)", "Casino (1995)"),
             MovieRowSql(5, "Brazil (1985)", longName),
             MovieRowSql(6, "Fargo (1996)", "Fargo (1996)", "1"),
             "INSERT INTO played (Filename, LastPlayed) VALUES ('casino.1995.720p.mkv', '20-06-2024')"});
    // The poster is stored under the film's id. Only film 6 gets one, so the first tile must be
    // red and the second must not be.
    WritePoster("6", Qt::red);
    Start({{"moviespath", media->Path("Films") + ";"}});
    const TMovieList& tiles = MovieHandlerInst->movieNewestList;
    ASSERT_EQ(tiles.size(), 5u);
    QStringList captions;
    for (size_t i = 0; i < tiles.size(); ++i) {
        captions << tiles[i]->MovieLbl->text();
        EXPECT_EQ(tiles[i]->img->geometry(), QRect(950, 5 + 104 * int(i), 66, 99)) << i;
        EXPECT_EQ(tiles[i]->MovieLbl->pos(), QPoint(1026, 35 + 104 * int(i))) << i;
        EXPECT_EQ(tiles[i]->img->parentWidget(), fr_layoutClassic);
    }
    EXPECT_EQ(captions, (QStringList{"Fargo (1996) <Watched>", longName, "Casino (1995) <20-06-2024>", "Ronin (1998)",
                                     "Heat (1995) <Unknown>"}));
    EXPECT_EQ(tiles[0]->DBId, 6);
    EXPECT_EQ(tiles[0]->listname, "Fargo.1996.1080p.mkv");
    EXPECT_EQ(tiles[0]->img->toolTip(), "Fargo.1996.1080p.mkv");
    EXPECT_TRUE(NearColor(tiles[0]->img->pixmap().toImage().pixelColor(30, 50), Qt::red));
    EXPECT_FALSE(NearColor(tiles[1]->img->pixmap().toImage().pixelColor(30, 50), Qt::red)) << "the placeholder";
    // The long name fits beside the tiles, to the screen's edge, with a smaller font.
    EXPECT_LE(QFontMetrics(tiles[1]->MovieLbl->font()).horizontalAdvance(longName), 1920 - 1026);
    // There are 1920 - 1026 = 894 pixels beside the pictures. The long caption gets there by a
    // smaller font, not by losing text, as its full name in the captions above shows.
    EXPECT_LT(FontPoints(tiles[1]->MovieLbl->font()), FontPoints(tiles[0]->MovieLbl->font()));
    EXPECT_LE(FontPoints(tiles[0]->MovieLbl->font()), 20);
}

// Descenders ("Firefly", "Episode") and long captions stay inside the
// captions' boxes, by the metrics of the fonts the captions are set in.
TEST_P(ClassicRows, NewestCaptionsFitTheirBoxes) {
    media->File("Films/Firefly.2002.1080p.mkv");
    media->File("Films/Dr.Strangelove.1964.1080p.mkv");
    db->Run({MovieRowSql(1, "Firefly (2002)", "Firefly (2002)"),
             MovieRowSql(2, "Dr Strangelove (1964)",
                         "Dr Strangelove or How I Learned to Stop Worrying and Love the Bomb (1964)", "01-01-2024"),
             "INSERT INTO series (Id, Name, Ident, Ended) VALUES (1, 'Firefly', '0', 0)",
             "INSERT INTO seasons (Id, Series, Name) VALUES (1, 1, 'Season 01')"});
    Episode(1, 1, "01. Serenity", AiredDaysAgo(3), "12-06-2024");
    Episode(2, 1, "02. The Train Job and the Episode After", AiredDaysAgo(2));
    Start({{"moviespath", media->Path("Films") + ";"}});
    std::vector<const QLabel*> captions;
    // Episode captions go in first, so captions[0] and captions[1] below are episodes 2 and 1, the
    // higher id in front.
    for (const TVisEpisodePtr& tile : SerieHandlerInst->newestEpisodes) captions.push_back(tile->Name);
    for (const TMoviePtr& tile : MovieHandlerInst->movieNewestList) captions.push_back(tile->MovieLbl);
    ASSERT_EQ(captions.size(), 4u);
    for (const QLabel* caption : captions) {
        // The floating-point metrics keep fractions of a pixel, which whole-number metrics could
        // round away just where a caption barely fits.
        const QFontMetricsF metrics(caption->font());
        const QRect box = caption->geometry();
        EXPECT_LE(metrics.ascent() + metrics.descent(), box.height()) << caption->text().toStdString();
        EXPECT_LE(metrics.horizontalAdvance(caption->text()), box.width()) << caption->text().toStdString();
        EXPECT_LE(box.right(), fr_layoutClassic->width()) << caption->text().toStdString();
        EXPECT_LE(caption->font().pixelSize(), PointsToPixels(20)) << caption->text().toStdString();
    }
    // The cut falls after 30 characters: "Firefly Season 01e02 " takes 21 and "The Train" the
    // other 9, then come the two dots. The next caption has 29 before its mark and stays whole;
    // the mark isn't counted.
    EXPECT_EQ(captions[0]->text(), "Firefly Season 01e02 The Train..");
    EXPECT_EQ(captions[1]->text(), "Firefly Season 01e01 Serenity <12-06-2024>");
}

TEST_P(ClassicRows, NewestTilesLeaveWithTheHomeListAndComeBackWithIt) {
    media->File("Docs/clip.mkv");
    media->File("Films/Alien.1979.1080p.mkv");
    db->Run({MovieRowSql(1, "Alien (1979)", "Alien (1979)"),
             "INSERT INTO series (Id, Name, Ident, Ended) VALUES (1, 'Andor', '0', 0)",
             "INSERT INTO seasons (Id, Series, Name) VALUES (1, 1, 'Season 01')"});
    Episode(1, 1, "01. Pilot", AiredDaysAgo(1));
    Start({{"moviespath", media->Path("Films") + ";"}});
    ASSERT_EQ(MovieHandlerInst->movieNewestList.size(), 1u);
    ASSERT_EQ(SerieHandlerInst->newestEpisodes.size(), 1u);
    // The label pointers are kept to tell the same tiles from new ones with equal text. They may
    // be used up to LoadMain, which frees the tiles.
    QLabel* movieLabel = MovieHandlerInst->movieNewestList.front()->MovieLbl;
    QLabel* episodeLabel = SerieHandlerInst->newestEpisodes.front()->Name;
    SelectHome("Docs");
    Key(Qt::Key_Return);
    EXPECT_TRUE(movieLabel->isHidden());
    EXPECT_TRUE(episodeLabel->isHidden());
    Key(Qt::Key_Return);  // ".."
    ASSERT_FALSE(fr_layoutClassic->isHidden());
    EXPECT_EQ(MovieHandlerInst->movieNewestList.front()->MovieLbl, movieLabel) << "the same tiles";
    EXPECT_FALSE(movieLabel->isHidden());
    EXPECT_FALSE(episodeLabel->isHidden());

    // The options screen's reset frees them and builds the lists and tiles anew.
    frm_main->LoadMain();
    // After the reset the film list is already filled again, but the newest tiles and the home
    // list stay empty until the options screen is left.
    EXPECT_TRUE(MovieHandlerInst->movieNewestList.empty());
    EXPECT_EQ(MovieHandlerInst->movieList.size(), 1u);
    EXPECT_TRUE(Home().isEmpty());
    // The options screen is shown by hand, since the test called the reset directly. The B key
    // then has a screen to go back from, and that way back builds the home list and the tiles.
    frm_main->fr_options->show();
    Key(Qt::Key_B);
    EXPECT_EQ(Home(), (QStringList{"Options", "Docs", "Movies"}));
    EXPECT_EQ(MovieHandlerInst->movieNewestList.size(), 1u);
    EXPECT_EQ(SerieHandlerInst->newestEpisodes.size(), 1u);
}

// Without newest-movie tiles the way home looks at the movie folders again:
// a film whose file came after start-up gets its tile.
TEST_P(ClassicRows, NewestMoviesPickUpFilmsAddedSinceStartUp) {
    media->File("Docs/clip.mkv");
    media->File("Films/Brazil.1985.1080p.mkv");  // no row: no tile
    db->Run({MovieRowSql(1, "Alien (1979)", "Alien (1979)")});
    Start({{"moviespath", media->Path("Films") + ";"}});
    ASSERT_EQ(MovieHandlerInst->movieList.size(), 1u);
    // This is the condition for the second look: Alien has a row but no file, Brazil a file but no
    // row, so there is no tile. With a tile present the old ones would just be shown again, as in
    // the test above.
    ASSERT_TRUE(MovieHandlerInst->movieNewestList.empty());
    media->File("Films/Alien.1979.1080p.mkv");
    SelectHome("Docs");
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);  // ".."
    ASSERT_FALSE(fr_layoutClassic->isHidden());
    ASSERT_EQ(MovieHandlerInst->movieNewestList.size(), 1u);
    EXPECT_EQ(MovieHandlerInst->movieNewestList.front()->DBId, 1);
    // Two films and not three: Brazil, found at start-up, isn't listed a second time when the
    // folders are read again.
    EXPECT_EQ(MovieHandlerInst->movieList.size(), 2u);
}

INSTANTIATE_DATABASE_TEST(ClassicRows);

}  // namespace
