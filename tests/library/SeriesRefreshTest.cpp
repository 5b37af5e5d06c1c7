// The series refresh on both back-ends against a fake TMDB on 127.0.0.1:
// what each series, season and episode asks for, the rows and pictures it
// leaves, notfound.ini, TMDB outages, and keys that arrive while it runs.
#include "core/MediaInfoDll.h"
#include "library/SeriesUpdate.h"
#include "tests/GridFixtures.h"
#include "tests/SeriesLibrary.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
using namespace series_library;
class SeriesRefresh : public ::testing::TestWithParam<TTestBackend>, public SeriesLibrary {
protected:
    void SetUp() override { Start(GetParam()); }
    void TearDown() override { Stop(); }
};

// --- The edge cases, each on a fresh library -----------------------------------------------------

struct TRefreshCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores, as GoogleTest demands.
    const char* Name;
    std::function<void(SeriesLibrary&)> Run;
};

// GoogleTest finds this by its signature and prints the case's name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const TRefreshCase& c, std::ostream* os) { *os << c.Name; }

// The parameter pairs a back-end with a case: the first element starts the library, the second is
// the function to run on it.
class SeriesRefreshCases : public ::testing::TestWithParam<std::tuple<TTestBackend, TRefreshCase>>,
                           public SeriesLibrary {
protected:
    void SetUp() override { Start(std::get<0>(GetParam())); }
    void TearDown() override { Stop(); }
};

// A failed ASSERT inside a case returns from that case's function only. Nothing follows the call
// here, so the test still ends at that point.
TEST_P(SeriesRefreshCases, Case) { std::get<1>(GetParam()).Run(*this); }

// A series known to TMDB and in the library with its banner, first season and
// first episode, each with a picture to fetch.
void AndorWithItsFirstEpisode(SeriesLibrary& lib) {
    // The lists hold season posters by season number, episode names by "season/episode", and last
    // the episodes that TMDB knows without a still. "1/1" is not in that last list, so its still
    // can be fetched.
    lib.tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}}, {{"1/1", "Kassa"}}, {}});
    lib.Serie(1, "Andor", 83867, "/andor.jpg");
    lib.Season(10, 1, "Season 01", "/s1.jpg");
    lib.Episode(100, 10, "01. Kassa");
    // S01E01 in the file name has to agree with the row "01. Kassa" of season 10; otherwise the
    // refresh would treat the file as a new episode.
    lib.tree->File("Andor/Season 01/Andor.S01E01.mkv");
}

const TRefreshCase RefreshCases[] = {
    {"FullyCachedSeriesMakesNoRequest",
     [](SeriesLibrary& lib) {
         lib.Serie(1, "Andor", 83867, "/andor.jpg");
         lib.Season(10, 1, "Season 01", "/s1.jpg");
         lib.Episode(100, 10, "01. Kassa");
         lib.tree->File("Andor/Season 01/Andor.S01E01.mkv");
         // The cache names differ by kind: a series by its folder name, a season by
         // "series-season", an episode by its row id, here 100.
         CachePicture(TImageKind::SeriesBanner, "Andor", 262, 393);
         CachePicture(TImageKind::SeasonPoster, "Andor-Season 01", 262, 393);
         CachePicture(TImageKind::EpisodeStill, "100", 640, 360);
         // Taken before the refresh, so that a row rewritten with other values shows even though
         // no request was made.
         const TRows before = lib.EpisodeRows();
         ASSERT_TRUE(lib.RefreshAll());
         EXPECT_TRUE(lib.server.Requests().empty());
         EXPECT_EQ(lib.EpisodeRows(), before);
         // A cached still is enough: no frame grabber is started for the episode either.
         EXPECT_TRUE(lib.launches.empty());
         EXPECT_TRUE(lib.NotFoundIni().isEmpty());
     }},
    // Pictures a full disk left empty, or broken, count as missing.
    {"EmptyOrBrokenPicturesAreFetchedAgain",
     [](SeriesLibrary& lib) {
         AndorWithItsFirstEpisode(lib);
         // The three files exist under the right names, so a refresh that only looked for a file
         // would leave them. The HTML page is the harder one, as it is not even empty.
         lib.home->WriteFile("banners/Andor.jpg", "");
         lib.home->WriteFile("seasons/Andor-Season 01.jpg", "<html>busy</html>");
         lib.home->WriteFile("episodes/100.jpg", "");
         ASSERT_TRUE(lib.RefreshAll());
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/t/p/original/andor.jpg"), 1);
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/t/p/original/s1.jpg"), 1);
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/t/p/original/still-1-1"), 1);
         EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::SeriesBanner, "Andor")), QSize(262, 393));
         EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::SeasonPoster, "Andor-Season 01")), QSize(262, 393));
         EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::EpisodeStill, "100")), QSize(640, 360));
         // TMDB has a still for the episode, so the fallback that takes a frame from the file is
         // not used.
         EXPECT_TRUE(lib.launches.empty());
     }},
    // Pictures cut to half their length (a power cut before they reached the
    // disk) count as missing and are fetched whole.
    {"PicturesCutShortAreFetchedWhole",
     [](SeriesLibrary& lib) {
         AndorWithItsFirstEpisode(lib);
         const std::pair<TImageKind, QString> pictures[] = {{TImageKind::SeriesBanner, "Andor"},
                                                            {TImageKind::SeasonPoster, "Andor-Season 01"},
                                                            {TImageKind::EpisodeStill, "100"}};
         for (const auto& [kind, name] : pictures) {
             // The still is cached as 262x393 too, a size that no fetched still has. The 640x360
             // found below therefore proves that a new picture replaced it.
             CachePicture(kind, name, 262, 393);
             QFile picture(CachedImagePath(kind, name));
             // Half a picture can still have a readable header, so a check of its size alone may
             // accept it. Only reading the whole picture shows the cut.
             ASSERT_TRUE(picture.resize(picture.size() / 2));
         }
         ASSERT_TRUE(lib.RefreshAll());
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/t/p/original/andor.jpg"), 1);
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/t/p/original/s1.jpg"), 1);
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/t/p/original/still-1-1"), 1);
         for (const auto& [kind, name] : pictures) EXPECT_TRUE(IsCachedPicture(CachedImagePath(kind, name))) << name.toStdString();
         EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::SeriesBanner, "Andor")), QSize(262, 393));
         EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::EpisodeStill, "100")), QSize(640, 360));
         // The three downloads above would otherwise be counted against the second refresh.
         lib.server.ClearRequests();
         ASSERT_TRUE(lib.RefreshAll());
         EXPECT_TRUE(lib.server.Requests().empty()) << "whole again: nothing more to fetch";
     }},
    {"NumberlessFileIsMarkedAndNeverAsked",
     [](SeriesLibrary& lib) {
         lib.tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}}, {{"1/1", "Kassa"}}, {}});
         lib.tree->File("Andor/Season 01/Andor.S01E01.mkv");
         // The name holds no season or episode number, so there is nothing to ask TMDB for, and
         // the file is marked without a request.
         lib.tree->File("Andor/Season 01/Behind the scenes.mkv");
         ASSERT_TRUE(lib.RefreshAll());
         EXPECT_EQ(IsNotFound("Behind the scenes.mkv"), true);
         EXPECT_FALSE(IsNotFound("Andor.S01E01.mkv"));
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/3/tv/83867/season/"), 1);  // Kassa alone
         lib.server.ClearRequests();
         ASSERT_TRUE(lib.RefreshAll());
         // Zero for both files: one is marked in notfound.ini, the other has its name and its
         // still by now.
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/3/tv/83867/season/"), 0);
         EXPECT_EQ(lib.db->Rows("SELECT COUNT(*) FROM episodes"), (TRows{{1}}));
     }},
    {"UnknownEpisodeIsMarkedSkippedAndAskedAgainAtZero",
     [](SeriesLibrary& lib) {
         lib.tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}}, {{"1/1", "Kassa"}}, {}});
         lib.tree->File("Andor/Season 01/Andor.S01E01.mkv");
         // TMDB knows the series but has no episode 9. That is a real answer, so the file is
         // marked, unlike in the outage tests, where no usable answer comes and nothing is
         // written.
         lib.tree->File("Andor/Season 01/Andor.S01E09.mkv");
         ASSERT_TRUE(lib.RefreshAll());
         EXPECT_EQ(lib.tmdb->EpisodeRequests(83867, 1, 9), 1);
         EXPECT_TRUE(IsNotFound("Andor.S01E09.mkv"));
         EXPECT_TRUE(lib.NotFoundIni().contains("[notfound]"));
         // Marked: no name request, although its still is still missing.
         lib.server.ClearRequests();
         ASSERT_TRUE(lib.RefreshAll());
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/3/tv/83867/season/"), 1);  // the missing still asks once more
         // Eligible again at "0": asked for its name.
         ResetNotFound({"Andor.S01E09.mkv"});
         EXPECT_FALSE(IsNotFound("Andor.S01E09.mkv"));
         // The same series with episode 9 added: from here on TMDB knows the name that it lacked
         // before.
         lib.tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}},
                                 {{"1/1", "Kassa"}, {"1/9", "One Way Out"}}, {}});
         lib.server.ClearRequests();
         ASSERT_TRUE(lib.RefreshAll());
         // One request serves both needs, because the reply that brings the name also brings the
         // path of the still.
         EXPECT_EQ(lib.tmdb->EpisodeRequests(83867, 1, 9), 1);
         EXPECT_EQ(lib.db->Rows("SELECT Episodename FROM episodes WHERE Episodename LIKE '09%'"),
                   (TRows{{"09. One Way Out"}}));
     }},
    {"OneDigitNumbersGetALeadingZero",
     [](SeriesLibrary& lib) {
         lib.tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}}, {{"1/5", "Pilot"}, {"1/12", "Rix Road"}}, {}});
         lib.tree->File("Andor/Season 01/Andor.S01E05.mkv");
         lib.tree->File("Andor/Season 01/Andor.S01E12.mkv");
         ASSERT_TRUE(lib.RefreshAll());
         // The refresh creates the season row, so its id has to be read back. With no row,
         // value(0) gives an empty QVariant and the comparison below fails instead of the test
         // crashing.
         const QVariant season = lib.db->Rows("SELECT Id FROM seasons WHERE Name = 'Season 01'").value(0).value(0);
         // A row inside a season has its SeasonId set and leaves the season number and the series
         // empty. The fake dates an episode by its number: episode 5 gives 2020-01-05, episode 12
         // gives 2020-01-12.
         EXPECT_EQ(lib.EpisodeRows(),
                   (TRows{{"05. Pilot", season, QVariant(), QVariant(), "2020-01-05", TodayText, QVariant()},
                          {"12. Rix Road", season, QVariant(), QVariant(), "2020-01-12", TodayText, QVariant()}}));
         // The series row, its banner and the season poster.
         EXPECT_EQ(lib.db->Rows("SELECT Name, Ident, Banner FROM series"), (TRows{{"Andor", "83867", "/andor.jpg"}}));
         EXPECT_EQ(lib.db->Rows("SELECT Banner FROM seasons"), (TRows{{"/s1.jpg"}}));
         EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::SeriesBanner, "Andor")), QSize(262, 393));
         EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::SeasonPoster, "Andor-Season 01")), QSize(262, 393));
         // Stills by row id, scaled into 640x360.
         for (const QVariantList& row : lib.db->Rows("SELECT Id FROM episodes")) {
             EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::EpisodeStill, row.value(0).toString())), QSize(640, 360));
         }
         // The prefix matches still-1-5 and still-1-12, one download for each of the two files.
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/t/p/original/still-1-"), 2);
         // The lists were rebuilt: the episodes read their new rows.
         const TSeriePtr andor = lib.SerieNamed("Andor");
         ASSERT_TRUE(andor);
         EXPECT_EQ(andor->BannerName, "/andor.jpg");
     }},
    {"WideBannersAreReplacedOnceUpToTheSeasonAsked",
     [](SeriesLibrary& lib) {
         lib.tmdb->Add("Lost", {4607, "/lost.jpg", {{"1", "/l1.jpg"}, {"2", "/l2.jpg"}, {"3", "/l3.jpg"}}, {}, {}});
         lib.Serie(1, "Lost", 4607, "/lost.jpg");
         CachePicture(TImageKind::SeriesBanner, "Lost", 262, 393);
         // Season 01 has a stored banner and a whole picture, so nothing asks for it by itself. It
         // is replaced only because season 02 turns out to be wide.
         lib.Season(11, 1, "Season 01", "/old1.jpg");
         lib.Season(12, 1, "Season 02");
         lib.Season(13, 1, "Season 03");
         for (const QString& season : {"Season 01", "Season 02", "Season 03"}) {
             lib.tree->Folder("Lost/" + season);
             // 758x140 is the wide layout; the posters fetched from TMDB end up as 262x393, so the
             // size tells which of the two lies in the cache.
             CachePicture(TImageKind::SeasonPoster, "Lost-" + season, 758, 140);
         }
         ASSERT_TRUE(lib.RefreshAll());
         // Season 02 (no stored banner) finds the wide picture: seasons 01 and
         // 02 in one go; season 03 on its own, without a second test.
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/t/p/original/l1.jpg"), 1);
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/t/p/original/l2.jpg"), 1);
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/t/p/original/l3.jpg"), 1);
         // One series object names the posters of all its seasons, so three replaced seasons still
         // cost a single request.
         EXPECT_EQ(lib.tmdb->SerieObjectRequests(4607), 1);
         for (const QString& season : {"Season 01", "Season 02", "Season 03"}) {
             EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::SeasonPoster, "Lost-" + season)), QSize(262, 393))
                 << season.toStdString();
         }
         EXPECT_EQ(lib.db->Rows("SELECT Name, Banner FROM seasons ORDER BY Name"),
                   (TRows{{"Season 01", "/l1.jpg"}, {"Season 02", "/l2.jpg"}, {"Season 03", "/l3.jpg"}}));
     }},
    {"WideBannerOfALaterSeasonLeavesTheSeasonsAfterIt",
     [](SeriesLibrary& lib) {
         lib.tmdb->Add("Lost", {4607, "/lost.jpg", {{"1", "/l1.jpg"}, {"2", "/l2.jpg"}, {"3", "/l3.jpg"}}, {}, {}});
         lib.Serie(1, "Lost", 4607, "/lost.jpg");
         CachePicture(TImageKind::SeriesBanner, "Lost", 262, 393);
         lib.Season(11, 1, "Season 01", "/old1.jpg");
         lib.Season(12, 1, "Season 02");
         // The difference from the case before: season 03 has a stored banner here. Nothing flags
         // it, and the sweep set off by season 02 ends at season 02.
         lib.Season(13, 1, "Season 03", "/old3.jpg");
         for (const QString& season : {"Season 01", "Season 02", "Season 03"}) {
             lib.tree->Folder("Lost/" + season);
             CachePicture(TImageKind::SeasonPoster, "Lost-" + season, 758, 140);
         }
         ASSERT_TRUE(lib.RefreshAll());
         // The posters of seasons 01 and 02. The series banner is cached already, and season 03
         // keeps its wide picture and its stored path.
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/"), 2);
         EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::SeasonPoster, "Lost-Season 03")), QSize(758, 140));
         EXPECT_EQ(lib.db->Rows("SELECT Banner FROM seasons WHERE Id = 13"), (TRows{{"/old3.jpg"}}));
     }},
    {"BannerOnlyRefreshReplacesTheBanner",
     [](SeriesLibrary& lib) {
         lib.tmdb->Add("Andor", {83867, "/new-andor.jpg", {{"1", "/s1.jpg"}}, {{"1/1", "Kassa"}}, {}});
         lib.Serie(1, "Andor", 83867, "/old-andor.jpg");
         lib.tree->File("Andor/Season 01/Andor.S01E01.mkv");
         // 100x100 is a size that the refresh does not produce, so the 262x393 found later can
         // only come from the new download.
         CachePicture(TImageKind::SeriesBanner, "Andor", 100, 100);
         lib.OpenGrid();
         // UpdateSerie works on the selected series, so the selection has to be set before the
         // call.
         lib.handler->serieSelected = lib.SerieNamed("Andor");
         // With true the refresh stops at the banner: the file S01E01 has no row, yet no episode
         // is asked for and none is stored.
         lib.handler->UpdateSerie(true);
         EXPECT_EQ(lib.tmdb->SerieObjectRequests(83867), 1);
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/t/p/original/new-andor.jpg"), 1);
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/3/tv/83867/season/"), 0);
         EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::SeriesBanner, "Andor")), QSize(262, 393));
         EXPECT_EQ(lib.db->Rows("SELECT Banner FROM series"), (TRows{{"/new-andor.jpg"}}));
         EXPECT_EQ(lib.db->Rows("SELECT COUNT(*) FROM episodes"), (TRows{{0}}));
         // The picture held by the series in memory has changed as well, not just the file in the
         // cache and the row.
         EXPECT_EQ(lib.handler->serieSelected->Banner->ToImage().size(), QSize(262, 393));
         EXPECT_TRUE(prog->isHidden());
     }},
    {"BannerOnlyRefreshWithoutAnAnswerKeepsTheBanner",
     [](SeriesLibrary& lib) {
         lib.Serie(1, "Andor", 83867, "/old-andor.jpg");
         lib.tree->File("Andor/Season 01/Andor.S01E01.mkv");
         CachePicture(TImageKind::SeriesBanner, "Andor", 100, 100);
         lib.OpenGrid();
         lib.handler->serieSelected = lib.SerieNamed("Andor");
         // No series was added to the fake, so the lookup of 83867 brings no banner. The old
         // picture has to stay until a new one is there to replace it.
         lib.handler->UpdateSerie(true);  // TMDB does not know the series
         EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::SeriesBanner, "Andor")), QSize(100, 100));
         EXPECT_EQ(lib.db->Rows("SELECT Banner FROM series"), (TRows{{"/old-andor.jpg"}}));
     }},
    {"LongOrEmptySeasonNumbersNeverGetAPoster",
     [](SeriesLibrary& lib) {
         // TMDB offers posters for 2010 and 0, so their absence below is the refresh's own choice
         // and not a lack of answers.
         lib.tmdb->Add("Daily", {500, "/daily.jpg", {{"2010", "/y2010.jpg"}, {"0", "/specials.jpg"}}, {}, {}});
         lib.Serie(1, "Daily", 500, "/daily.jpg");
         CachePicture(TImageKind::SeriesBanner, "Daily", 262, 393);
         // Three folder names without a usable number: "Season 2010" has four digits, "Specials"
         // and "Season xy" have none.
         for (const QString& season : {"Season 2010", "Specials", "Season xy"}) lib.tree->Folder("Daily/" + season);
         ASSERT_TRUE(lib.RefreshAll());
         EXPECT_EQ(lib.tmdb->CountPathsStartingWith("/img/"), 0);
         // The numbers are ruled out before anything is sent, so not even the series object is
         // asked for.
         EXPECT_EQ(lib.tmdb->SerieObjectRequests(500), 0);
         for (const QString& season : {"Season 2010", "Specials", "Season xy"}) {
             EXPECT_FALSE(QFileInfo::exists(CachedImagePath(TImageKind::SeasonPoster, "Daily-" + season)));
         }
         // The rows stay without a banner, so every refresh flags them again.
         EXPECT_EQ(lib.db->Rows("SELECT COUNT(*) FROM seasons WHERE Banner IS NULL OR Banner = ''"), (TRows{{3}}));
         lib.OpenGrid();
         const TSeriePtr daily = lib.SerieNamed("Daily");
         // Sets the flags without running a refresh, so they can be read here as they stand before
         // any request.
         PrepareSerieUpdate(daily);
         // The loop below would pass on an empty list, so the count is settled first.
         ASSERT_EQ(daily->Seasons.size(), 3u);
         for (const TSeasonPtr& season : daily->Seasons) EXPECT_TRUE(season->Update->Banner) << season->Name.toStdString();
         // Flags in the seasons show on the series as well, through Sub.
         EXPECT_TRUE(daily->Update->Sub);
     }},
    {"SeasonlessRowsMoveIntoTheirSeasons",
     [](SeriesLibrary& lib) {
         lib.tmdb->Add("Flat", {77, "/flat.jpg", {{"1", "/f1.jpg"}, {"2", "/f2.jpg"}},
                                {{"1/1", "A"}, {"1/2", "B"}, {"2/1", "C"}}, {}});
         lib.Serie(7, "Flat", 77, "/flat.jpg");
         CachePicture(TImageKind::SeriesBanner, "Flat", 262, 393);
         // Read while the files lay in the series folder; season 2 first by name.
         lib.OwnEpisode(201, 7, "2", "01. C", "03-03-2030");
         lib.OwnEpisode(202, 7, "1", "01. A", "01-03-2030");
         lib.OwnEpisode(203, 7, "1", "02. B");
         lib.tree->File("Flat/Season 1/Flat.S01E01.mkv");
         lib.tree->File("Flat/Season 1/Flat.S01E02.mkv");
         lib.tree->File("Flat/Season 2/Flat.S02E01.mkv");
         ASSERT_TRUE(lib.RefreshAll());
         const TRows seasons = lib.db->Rows("SELECT Id, Name FROM seasons ORDER BY Name");
         ASSERT_EQ(seasons.size(), 2);
         const QVariant one = seasons[0][0];
         const QVariant two = seasons[1][0];
         // The rows are moved, not made anew: ids and LastPlayed survive, SeasonId is filled, and
         // SeasonNr and Serie are emptied. Row 201 goes to season 2, rows 202 and 203 go to season
         // 1.
         EXPECT_EQ(lib.db->Rows("SELECT Id, Episodename, SeasonId, SeasonNr, Serie, LastPlayed FROM episodes ORDER BY Id"),
                   (TRows{{201, "01. C", two, QVariant(), QVariant(), "03-03-2030"},
                          {202, "01. A", one, QVariant(), QVariant(), "01-03-2030"},
                          {203, "02. B", one, QVariant(), QVariant(), QVariant()}}));
         // Named already: no name request, only the stills; by their rows' ids.
         for (const char* id : {"201", "202", "203"}) EXPECT_TRUE(lib.StillExists(id)) << id;
         // A still named "0" would mean that it was stored before the episode's row id was known.
         EXPECT_FALSE(lib.StillExists("0"));
         // The rebuilt list finds them in their seasons.
         const TSeriePtr flat = lib.SerieNamed("Flat");
         // LoadSeasons comes first, because the next line takes the season from the list that it
         // fills.
         lib.handler->LoadSeasons(flat);
         lib.handler->LoadEpisodesFromDB(flat->Seasons[0], flat);
         ASSERT_EQ(flat->Seasons[0]->Episodes.size(), 2u);
         // Season 1 comes first in the list and holds rows 202 and 203, in the order of their
         // names.
         EXPECT_EQ(flat->Seasons[0]->Episodes[0]->Id, 202);
     }},
    {"SeriesWithoutSeasonsGetsRowsWithItsSeasonNumber",
     [](SeriesLibrary& lib) {
         lib.tmdb->Add("Flat", {77, "/flat.jpg", {}, {{"2/7", "Seven"}}, {}});
         // The file lies directly in the series folder, so no season row is made and the season
         // number can come only from S02 in the name.
         lib.tree->File("Flat/Flat.S02E07.mkv");
         ASSERT_TRUE(lib.RefreshAll());
         const QVariant serie = lib.db->Rows("SELECT Id FROM series WHERE Name = 'Flat'").value(0).value(0);
         // The reverse of a row inside a season: SeasonId is empty, and the season number "2" and
         // the series id place the episode instead.
         EXPECT_EQ(lib.EpisodeRows(),
                   (TRows{{"07. Seven", QVariant(), "2", serie, "2020-01-07", TodayText, QVariant()}}));
         const QVariant id = lib.db->Rows("SELECT Id FROM episodes").value(0).value(0);
         EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::EpisodeStill, id.toString())), QSize(640, 360));
         // A second refresh finds everything in place.
         lib.server.ClearRequests();
         ASSERT_TRUE(lib.RefreshAll());
         // No request at all means that the row was found again through its series and season
         // number, although it has no SeasonId.
         EXPECT_TRUE(lib.server.Requests().empty());
     }},
    {"TwoFilesOfOneEpisodeShareOneRow",
     [](SeriesLibrary& lib) {
         lib.tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}}, {{"1/1", "Kassa"}}, {}});
         // Both names hold S01E01 and differ only in what follows, so the second file has to find
         // the row made for the first instead of adding another.
         lib.tree->File("Andor/Season 01/Andor.S01E01.720p.mkv");
         lib.tree->File("Andor/Season 01/Andor.S01E01.1080p.mkv");
         ASSERT_TRUE(lib.RefreshAll());
         EXPECT_EQ(lib.db->Rows("SELECT Episodename FROM episodes"), (TRows{{"01. Kassa"}}));
     }},
};

// Combine pairs each case with both back-ends, so a case added to the table is run twice without
// further work.
INSTANTIATE_TEST_SUITE_P(Cases, SeriesRefreshCases,
                         ::testing::Combine(::testing::Values(TTestBackend::SQLite, TTestBackend::MariaDB),
                                            ::testing::ValuesIn(RefreshCases)),
                         [](const auto& info) {
                             // Back-end, underscore, case name. The back-end has to be part of it,
                             // because the same case name occurs once for each back-end and
                             // GoogleTest refuses duplicate names.
                             return std::string(BackendName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).Name;
                         });

// --- TMDB without an answer: notfound.ini stays as it was -----------------------------------------

struct TOutageCase {
    // Used in the test's name, under the same rules as the names of the refresh cases.
    const char* Name;
    TFakeReply Reply;  // every episode request's answer; status 0: the host is gone
};

void PrintTo(const TOutageCase& c, std::ostream* os) { *os << c.Name; }

// Takes the back-end from the first half of the parameter; the outage itself is set up in the
// test, since the kind of failure decides how.
class SeriesRefreshOutage : public ::testing::TestWithParam<std::tuple<TTestBackend, TOutageCase>>,
                            public SeriesLibrary {
protected:
    void SetUp() override { Start(std::get<0>(GetParam())); }
    void TearDown() override { Stop(); }
};

// A missing answer is not an answer of "no such episode". If the refresh marked files during an
// outage, they would stay without a name after TMDB had come back.
TEST_P(SeriesRefreshOutage, NotFoundStaysAsItWasAndTheNextRefreshAsksAgain) {
    const TOutageCase& outage = std::get<1>(GetParam());
    tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}}, {{"1/1", "Kassa"}, {"1/2", "That Would Be Me"}}, {}});
    // The series and its season are complete: only the episodes ask TMDB.
    Serie(1, "Andor", 83867, "/andor.jpg");
    Season(10, 1, "Season 01", "/s1.jpg");
    CachePicture(TImageKind::SeriesBanner, "Andor", 262, 393);
    CachePicture(TImageKind::SeasonPoster, "Andor-Season 01", 262, 393);
    tree->File("Andor/Season 01/Andor.S01E01.mkv");
    tree->File("Andor/Season 01/Andor.S01E02.mkv");
    // An entry for some other file, so the comparison is between real contents: a file rewritten,
    // emptied or added to would differ from it.
    home->WriteFile("notfound.ini", "[notfound]\nOther.S01E01.mkv=1\n");
    const QByteArray before = NotFoundIni();
    // A host that is gone cannot be played by the running fake server, so the address of the API
    // is changed instead. Pictures keep their working address.
    if (outage.Reply.Status == 0) {
        // Nothing listens there.
        home->WriteServices({{"tmdb_api", "http://127.0.0.1:1"}, {"tmdb_images", server.BaseUrl() + "/img"},
                             {"tmdb_key", FakeTmdb::ApiKey}});
    } else {
        tmdb->FailEpisodes(outage.Reply);
    }
    ASSERT_TRUE(RefreshAll());
    EXPECT_EQ(NotFoundIni(), before);
    // Without a name from TMDB no half-filled row may be left behind, or the next refresh could
    // take the episode as known.
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM episodes"), (TRows{{0}}));
    // The line for episode 1 is expected when the request itself fails. The HTML page arrives with
    // status 200, so that case is let off.
    EXPECT_TRUE(LogLines().join('\n').contains("Error getting epi info for 83867 season: 1 episode:1") ||
                outage.Reply.Status == 200)
        << LogLines().join('\n').toStdString();

    // TMDB answers again: both episodes are asked for and stored.
    tmdb->AnswerEpisodes();
    fake.WriteServices(*home);
    server.ClearRequests();
    ASSERT_TRUE(RefreshAll());
    // One request for each file: neither was marked during the outage, so both are still open.
    EXPECT_EQ(tmdb->CountPathsStartingWith("/3/tv/83867/season/1/episode/"), 2);
    EXPECT_EQ(db->Rows("SELECT Episodename FROM episodes ORDER BY Episodename"),
              (TRows{{"01. Kassa"}, {"02. That Would Be Me"}}));
    EXPECT_EQ(NotFoundIni(), before);
}

// The ways to get no usable answer: error statuses with and without a JSON body, a successful
// status whose body is not JSON, and no connection.
const TOutageCase OutageCases[] = {
    {"Unauthorized", TFakeReply{401, R"({"status_code":7,"status_message":"Invalid API key"})"}},
    {"ServerError", TFakeReply{500, R"({"status_code":11})"}},
    {"Unavailable", TFakeReply{503, "Service Unavailable", "text/plain"}},
    {"HtmlInsteadOfJson", TFakeReply{200, "<html><body>Maintenance</body></html>", "text/html"}},
    {"HostGone", TFakeReply{0}},
};

// The same pairing and naming as for the refresh cases, since this suite's parameter is a tuple as
// well.
INSTANTIATE_TEST_SUITE_P(Cases, SeriesRefreshOutage,
                         ::testing::Combine(::testing::Values(TTestBackend::SQLite, TTestBackend::MariaDB),
                                            ::testing::ValuesIn(OutageCases)),
                         [](const auto& info) {
                             return std::string(BackendName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).Name;
                         });

// --- Keys and a second refresh while one runs ---------------------------------------------------------

TEST_P(SeriesRefresh, ASecondRefreshCannotStartWhileOneRuns) {
    tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}}, {{"1/1", "Kassa"}, {"1/2", "That Would Be Me"}}, {}});
    tree->File("Andor/Season 01/Andor.S01E01.mkv");
    tree->File("Andor/Season 01/Andor.S01E02.mkv");
    OpenGrid();
    // Counts the attempts made while the refresh was running, to prove later that the timer had
    // its chance.
    int tries = 0;
    bool secondStarted = false;
    // Keys and timers run whenever the refresh lets messages run.
    QTimer poke;
    // With an interval of 0 the timer fires whenever events are processed, and so also from inside
    // the refresh. Ticks before or after it are not counted.
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (!RefreshRunning()) return;
        ++tries;
        // The operator |= always evaluates its right side, so a refresh is attempted on each tick,
        // and one success at any time is remembered.
        secondStarted |= RefreshLibrary(nullptr);
        // Looked up afresh on each tick, because the series list can be rebuilt in between. It may
        // find nothing yet, hence the test for null.
        handler->serieSelected = SerieNamed("Andor");
        if (handler->serieSelected) handler->UpdateSerie(false);
    });
    poke.start(0);
    ASSERT_TRUE(RefreshAll());
    poke.stop();
    // Without this the checks below would also pass if no message had ever run during the refresh.
    EXPECT_GT(tries, 0);
    EXPECT_FALSE(secondStarted);
    EXPECT_FALSE(RefreshRunning());
    // One request per episode: the refused refreshes asked nothing.
    EXPECT_EQ(tmdb->EpisodeRequests(83867, 1, 1), 1);
    EXPECT_EQ(tmdb->EpisodeRequests(83867, 1, 2), 1);
    EXPECT_EQ(db->Rows("SELECT Episodename FROM episodes ORDER BY Episodename"),
              (TRows{{"01. Kassa"}, {"02. That Would Be Me"}}));
    EXPECT_TRUE(prog->isHidden());
}

TEST_P(SeriesRefresh, KeysDuringTheRefreshLeaveTheRowsConsistent) {
    // Two kinds of series at once: Andor has season folders, while Flat keeps its files in the
    // series folder and its rows carry the series id.
    tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}, {"2", "/s2.jpg"}},
                        {{"1/1", "Kassa"}, {"1/2", "That Would Be Me"}, {"2/1", "Unfinished"}}, {}});
    tmdb->Add("Flat", {77, "/flat.jpg", {}, {{"1/1", "One"}, {"1/2", "Two"}}, {}});
    tree->File("Andor/Season 01/Andor.S01E01.mkv");
    tree->File("Andor/Season 01/Andor.S01E02.mkv");
    tree->File("Andor/Season 02/Andor.S02E01.mkv");
    tree->SerieWithoutSeasons("Flat", 2);
    OpenGrid();
    // Keys arrive between the requests: the grid moves, a series opens and
    // closes again, the series list is rebuilt by the folder settings.
    const std::vector<std::pair<TKey, TShiftState>> keys = {
        {VK_RIGHT, {}}, {VK_RETURN, {}}, {VK_DOWN, {}}, {VK_LEFT, {}}, {'U', ssCtrl}, {VK_RETURN, {}}, {VK_LEFT, {}}};
    size_t next = 0;
    int rebuilds = 0;
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (!RefreshRunning()) return;
        // One action on each tick, so the refresh goes on between two of them. The rebuilds start
        // only when the keys are used up.
        if (next < keys.size()) {
            Press(keys[next].first, keys[next].second);
            ++next;
        } else if (rebuilds < 2) {
            frm_main->ReloadTVList();
            ++rebuilds;
        }
    });
    poke.start(0);
    ASSERT_TRUE(RefreshAll());
    poke.stop();
    // Shows that all the keys were pressed and both rebuilds done while the refresh was running;
    // otherwise the rows below would prove nothing.
    EXPECT_EQ(next, keys.size());
    EXPECT_EQ(rebuilds, 2);
    const QVariant flat = db->Rows("SELECT Id FROM series WHERE Name = 'Flat'").value(0).value(0);
    EXPECT_EQ(db->Rows("SELECT Name FROM series ORDER BY Name"), (TRows{{"Andor"}, {"Flat"}}));
    EXPECT_EQ(db->Rows("SELECT Name FROM seasons ORDER BY Name"), (TRows{{"Season 01"}, {"Season 02"}}));
    // Flat's rows have no SeasonId, and both databases sort NULL first, so they come before
    // Andor's. The five names also show that no episode was stored twice.
    EXPECT_EQ(db->Rows("SELECT Episodename FROM episodes ORDER BY SeasonId, Episodename"),
              (TRows{{"01. One"}, {"02. Two"}, {"01. Kassa"}, {"02. That Would Be Me"}, {"01. Unfinished"}}));
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM episodes WHERE Serie = :serie AND SeasonNr = '1'", {{"serie", flat}}),
              (TRows{{2}}));
    // A refresh after it finds nothing to do.
    server.ClearRequests();
    // Ctrl+U is among the keys and can leave the question box open, so it is hidden before the
    // next refresh.
    frm_confirm->hide();
    ASSERT_TRUE(RefreshAll());
    EXPECT_TRUE(server.Requests().empty());
}

// Keys run while the refresh waits for TMDB; they change nothing of what the
// refresh asks for, nor of its order.
TEST_P(SeriesRefresh, KeysDuringTheRequestsLeaveTheRequestsAsTheyWere) {
    // "1/2" is in the last list: TMDB has its name but no still, so the expected requests hold its
    // name request and no picture after it.
    tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}}, {{"1/1", "Kassa"}, {"1/2", "That Would Be Me"}},
                        {"1/2"}});
    tmdb->Add("Flat", {77, "/flat.jpg", {}, {{"1/1", "One"}}, {}});
    tree->File("Andor/Season 01/Andor.S01E01.mkv");
    tree->File("Andor/Season 01/Andor.S01E02.mkv");
    tree->SerieWithoutSeasons("Flat", 1);
    OpenGrid();
    {
        // The object lives in this block alone, so the pressing is over before the requests are
        // read.
        const TGridKeysDuringRefresh keys(2);
        ASSERT_TRUE(RefreshAll());
        // The unchanged list of requests means something only if keys were pressed while it was
        // made.
        EXPECT_GT(keys.Presses(), 0);
    }
    QStringList requests;
    // Kept in order of arrival and compared as a whole, so an extra, a missing or a swapped
    // request fails the test.
    for (const TRecordedRequest& request : server.Requests()) requests << request.Method + " " + request.Target;
    const QString query = "?api_key=" + FakeTmdb::ApiKey + "&language=en-US";
    // Both searches come first, while the list of series is made. Then each series is finished
    // before the next: its object, banner, season poster, and each episode followed by its still.
    // Flat has no season folder and so no poster request.
    EXPECT_EQ(requests, (QStringList{"GET /3/search/tv" + query + "&page=1&include_adult=false&query=Andor",
                                     "GET /3/search/tv" + query + "&page=1&include_adult=false&query=Flat",
                                     "GET /3/tv/83867" + query,
                                     "GET /img/t/p/original/andor.jpg",
                                     "GET /img/t/p/original/s1.jpg",
                                     "GET /3/tv/83867/season/1/episode/1" + query,
                                     "GET /img/t/p/original/still-1-1.jpg",
                                     "GET /3/tv/83867/season/1/episode/2" + query,
                                     "GET /3/tv/77" + query,
                                     "GET /img/t/p/original/flat.jpg",
                                     "GET /3/tv/77/season/1/episode/1" + query,
                                     "GET /img/t/p/original/still-1-1.jpg"}))
        << requests.join('\n').toStdString();
    EXPECT_EQ(db->Rows("SELECT Episodename FROM episodes ORDER BY SeasonId, Episodename"),
              (TRows{{"01. One"}, {"01. Kassa"}, {"02. That Would Be Me"}}));
}

TEST_P(SeriesRefresh, ProgressShowsInTheUpdatingBox) {
    const QString longName = "A Series Whose Folder Name Runs Far Longer Than The Box Shows";
    // The box shows 47 characters and two dots, so the name needs at least 48 to be cut at all.
    ASSERT_GE(longName.size(), 48);
    tmdb->Add(longName, {31, "/long.jpg", {}, {{"1/1", "One"}}, {}});
    tmdb->Add("Ended", {32, "/ended.jpg", {}, {{"1/1", "Last"}}, {}});
    tree->SerieWithoutSeasons(longName, 1);
    tree->SerieWithoutSeasons("Ended", 1);
    // The row exists before the refresh and carries the ended mark, under id 5, which the count of
    // episodes further down relies on.
    db->Run({"INSERT INTO series (Id, Name, Ident, Ended, Banner) VALUES (5, 'Ended', '32', 1, NULL)"});
    QStringList titles;
    QStringList items;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The title is joined with the bar's maximum, so one string shows both the phase and its
        // length: "Creating Series List... /2" for the two folders.
        const QString title = QString("%1 /%2").arg(prog->Label1->text()).arg(prog->bar->maximum());
        // Only changes are kept, since the timer reads the same title many times over. The list
        // then shows the phases in their order.
        if (titles.isEmpty() || titles.last() != title) titles << title;
        // Texts in hidden labels are leftovers that nobody sees, so a name counts only while both
        // labels are shown.
        if (!prog->lbl_show->isHidden() && !prog->Label2->isHidden() && !items.contains(prog->lbl_show->text())) {
            items << prog->lbl_show->text();
        }
    });
    watch.start(0);
    ASSERT_TRUE(RefreshAll());
    watch.stop();
    EXPECT_TRUE(titles.contains("Creating Series List... /2")) << titles.join(" | ").toStdString();
    EXPECT_TRUE(titles.contains("Updating Series /1")) << titles.join(" | ").toStdString();
    // Relies on the two checks above: indexOf gives -1 for a title that never came, and that would
    // pass as "earlier".
    EXPECT_LT(titles.indexOf("Creating Series List... /2"), titles.indexOf("Updating Series /1"));
    EXPECT_TRUE(items.contains(longName.left(47) + "..")) << items.join(" | ").toStdString();
    EXPECT_TRUE(items.contains("Ended"));
    // An ended series is logged and refreshed like any other.
    EXPECT_TRUE(LogLines().contains("Series ended: Ended"));
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM episodes WHERE Serie = 5"), (TRows{{1}}));
    // The box is left at rest.
    EXPECT_TRUE(prog->isHidden());
    EXPECT_EQ(prog->Label1->text(), "Updating Media!");
}

TEST_P(SeriesRefresh, CtrlUOnAWideSeasonReplacesEverySeasonPoster) {
    tmdb->Add("Lost", {4607, "/lost.jpg", {{"1", "/l1.jpg"}, {"2", "/l2.jpg"}, {"3", "/l3.jpg"}}, {}, {}});
    Serie(1, "Lost", 4607, "/lost.jpg");
    // The number is padded to two digits, so 2 gives "Season 02", row id 12 and the file
    // Lost.S02E01.mkv.
    for (int s = 1; s <= 3; ++s) {
        const QString season = QString("Season %1").arg(s, 2, 10, QChar('0'));
        Season(10 + s, 1, season, "/old.jpg");
        tree->File("Lost/" + season + QString("/Lost.S%1E01.mkv").arg(s, 2, 10, QChar('0')));
        // Each season gets a wide picture and a stored banner, so nothing is missing and only the
        // key sets off the replacement.
        CachePicture(TImageKind::SeasonPoster, "Lost-" + season, 758, 140);
    }
    OpenGrid();
    // The tile is chosen by key before it is opened, so the selection does not depend on where the
    // grid starts.
    Press(VK_HOME);
    Press(VK_RETURN);
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    Press(VK_DOWN);  // Season 02
    Press('U', ssCtrl);
    // A new banner for a wide season: every season in one go, one series object.
    EXPECT_EQ(tmdb->SerieObjectRequests(4607), 1);
    // l3 is fetched as well, although the selection is on season 02. The refresh of the whole
    // library stops at the season asked for, as the table cases show.
    for (const char* poster : {"l1", "l2", "l3"}) {
        EXPECT_EQ(tmdb->CountPathsStartingWith(QString("/img/t/p/original/%1.jpg").arg(poster)), 1) << poster;
    }
    EXPECT_EQ(db->Rows("SELECT Banner FROM seasons ORDER BY Name"), (TRows{{"/l1.jpg"}, {"/l2.jpg"}, {"/l3.jpg"}}));
    // The key in the seasons view concerns the posters: the files have no episode rows, and still
    // none is asked for.
    EXPECT_EQ(tmdb->CountPathsStartingWith("/3/tv/4607/season/"), 0);
    // The view takes the posters' layout, framed on the same season.
    EXPECT_FALSE(handler->IsWideLayout());
    // The slots of the wide layout have to be hidden, or the old pictures would stay on the screen
    // beside the posters.
    for (const TVisSeasonPtr& slot : handler->VisWideSeasons) EXPECT_TRUE(slot->Banner->isHidden());
    // Slot 0 is the first one shown, and the next line finds season 02 in it: the view was moved
    // so that the selected season comes first.
    ASSERT_EQ(handler->GetVisSeasonSelected(), 0);
    EXPECT_EQ(handler->VisSeasons[0]->Season->Name, "Season 02");
    EXPECT_FALSE(handler->VisSeasons[0]->Banner->isHidden());
    // A second Ctrl+U is a refresh of its own: the season alone, no longer wide.
    server.ClearRequests();
    Press('U', ssCtrl);
    // The posters are 262x393 now, so nothing widens the refresh to the other seasons. One picture
    // is fetched, although the cached one is whole.
    EXPECT_EQ(tmdb->CountPathsStartingWith("/img/"), 1);
    EXPECT_EQ(tmdb->CountPathsStartingWith("/img/t/p/original/l2.jpg"), 1);
}

// A season whose poster was refreshed in the seasons view still has its
// episodes refreshed by a later Ctrl+U "No" on the series tile: each refresh
// starts from cleared flags.
TEST_P(SeriesRefresh, ASeasonRefreshedBeforeDoesNotKeepTheSeriesRefreshFromItsEpisodes) {
    tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}}, {{"1/1", "Kassa"}, {"1/2", "That Would Be Me"}}, {}});
    Serie(1, "Andor", 83867, "/andor.jpg");
    // The season has a row and a stored banner but no picture in the cache, and its two files have
    // no episode rows yet.
    Season(10, 1, "Season 01", "/old.jpg");
    tree->File("Andor/Season 01/Andor.S01E01.mkv");
    tree->File("Andor/Season 01/Andor.S01E02.mkv");
    CachePicture(TImageKind::SeriesBanner, "Andor", 262, 393);
    OpenGrid();
    Press(VK_HOME);
    Press(VK_RETURN);
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    Press('U', ssCtrl);  // the season's poster alone
    EXPECT_EQ(db->Rows("SELECT Banner FROM seasons"), (TRows{{"/s1.jpg"}}));
    // The first refresh stopped at the poster, so both episodes are still open when the series is
    // refreshed.
    EXPECT_EQ(tmdb->CountPathsStartingWith("/3/tv/83867/season/"), 0);
    Press(VK_LEFT);
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Series);
    // Sets the count back, so the requests below belong to the second Ctrl+U alone.
    server.ClearRequests();
    Press('U', ssCtrl);
    ASSERT_FALSE(frm_confirm->isHidden());
    Press(VK_RIGHT);  // No: the episodes too
    Press(VK_RETURN);
    // Flags left over from the season's own refresh would make this 0: the season would count as
    // done and its episodes be passed over.
    EXPECT_EQ(tmdb->EpisodeRequests(83867, 1, 1), 1);
    EXPECT_EQ(tmdb->EpisodeRequests(83867, 1, 2), 1);
    EXPECT_EQ(db->Rows("SELECT Episodename FROM episodes ORDER BY Episodename"),
              (TRows{{"01. Kassa"}, {"02. That Would Be Me"}}));
    // The poster in the cache is asked for no more.
    EXPECT_EQ(tmdb->CountPathsStartingWith("/img/t/p/original/s1.jpg"), 0);
}

// A series new to the library that was opened before its first refresh: its
// seasons were read when it had no row. Ctrl+U with "No" finds it on TMDB and
// stores its season and episode rows all the same.
TEST_P(SeriesRefresh, ANewSeriesOpenedBeforeItsFirstRefreshGetsItsRows) {
    tmdb->Add("Andor", {83867, "/andor.jpg", {{"1", "/s1.jpg"}}, {{"1/1", "Kassa"}, {"1/2", "That Would Be Me"}}, {}});
    tree->File("Andor/Season 01/Andor.S01E01.mkv");
    tree->File("Andor/Season 01/Andor.S01E02.mkv");
    OpenGrid();
    // Opening the series and then the season loads both while the database has no row for them, so
    // the objects in memory hold no row ids.
    Press(VK_RETURN);
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Seasons);
    Press(VK_RETURN);
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Episodes);
    // Back to the seasons and then to the series, because Ctrl+U asks its question on a series
    // tile.
    Press(VK_LEFT);
    Press(VK_LEFT);
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Series);
    Press('U', ssCtrl);
    ASSERT_FALSE(frm_confirm->isHidden());
    Press(VK_RIGHT);  // No: the episodes too
    Press(VK_RETURN);
    EXPECT_EQ(db->Rows("SELECT Name, Ident FROM series"), (TRows{{"Andor", "83867"}}));
    // The join keeps only a season that points to the new series row. One stored under an id read
    // before that row existed would be absent from the result.
    EXPECT_EQ(db->Rows("SELECT s.Name, s.Banner FROM seasons s JOIN series r ON s.Series = r.Id"),
              (TRows{{"Season 01", "/s1.jpg"}}));
    // The same check one level down: an episode with a wrong or empty SeasonId would drop out of
    // the join.
    EXPECT_EQ(db->Rows("SELECT e.Episodename FROM episodes e JOIN seasons s ON e.SeasonId = s.Id"
                       " ORDER BY e.Episodename"),
              (TRows{{"01. Kassa"}, {"02. That Would Be Me"}}));
    EXPECT_TRUE(QFileInfo::exists(CachedImagePath(TImageKind::SeasonPoster, "Andor-Season 01")));
    // A whole refresh afterwards finds everything in place.
    server.ClearRequests();
    ASSERT_TRUE(RefreshAll());
    // The rows written from the opened view are found again, so neither name is asked for a second
    // time.
    EXPECT_EQ(tmdb->EpisodeRequests(83867, 1, 1), 0);
    EXPECT_EQ(tmdb->EpisodeRequests(83867, 1, 2), 0);
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM episodes"), (TRows{{2}}));
}

// --- The ffmpeg fallback -----------------------------------------------------------------------------------

TEST_P(SeriesRefresh, WithoutATmdbStillAFrameOfTheFileIsTaken) {
    // The fallback needs both: ffmpeg makes the videos and takes the frame, and MediaInfo has to
    // load as well.
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || !MediaInfoDLL_Load())
        SKIP_OUTSIDE_CI("ffmpeg or libmediainfo is missing (scripts/setup installs them)");
    // A real video of 45 minutes' length would take long to make; 5 minutes
    // choose the 60-second mark.
    tree->Folder("It's \"Ours\"/Season 01");
    const auto makeVideo = [&](const QString& relative) {
        // One picture per second for 300 seconds keeps the file small. The key frame interval of
        // 600 is longer than the whole video, so none is forced after the first.
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=160x90:rate=1:duration=300", "-c:v", "mpeg4", "-g", "600",
                                tree->Path(relative)});
        // ffmpeg reads its standard input for commands while it works; closing the channel keeps
        // it from waiting there.
        ffmpeg.closeWriteChannel();
        // Waits up to two minutes. A failure here returns from the lambda only and not from the
        // test.
        ASSERT_TRUE(ffmpeg.waitForFinished(120000));
    };
    // The name is known, but "1/1" is listed as having no still, which is what leads the refresh
    // to the file itself.
    tmdb->Add("It's \"Ours\"", {9, "/ours.jpg", {{"1", "/o1.jpg"}}, {{"1/1", "Opening"}}, {"1/1"}});
    makeVideo("It's \"Ours\"/Season 01/It's \"Ours\" S01E01.mkv");
    makeVideo("It's \"Ours\"/Season 01/It's \"Ours\" Extras.mkv");
    // The real grabber: the still arrives under the episode's row id.
    SetLauncherHook(nullptr);
    ASSERT_TRUE(RefreshAll());
    // The still is named after the row, so the id has to be read once the refresh has stored the
    // episode.
    const QString id = db->Rows("SELECT Id FROM episodes").value(0).value(0).toString();
    ASSERT_FALSE(id.isEmpty());
    const QString still = CachedImagePath(TImageKind::EpisodeStill, id);
    // The grabber may still be at work when the refresh returns, so the picture is awaited for up
    // to a minute. The check asks for a whole picture, not just for a file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return IsCachedPicture(still); }, 60000));
    // The frame of 160x90 is enlarged by 2.5 to 400x225 and keeps its shape.
    EXPECT_EQ(PictureSize(still), QSize(400, 225));
    // The number-less file is marked and left alone; nothing is left half-made.
    EXPECT_EQ(QDir(ImageCacheFolder(TImageKind::EpisodeStill)).entryList(QDir::Files), QStringList{id + ".jpg"});
    // A still that is there stays: no second grab.
    SetLauncherHook([this](const QString& program, const QStringList& arguments) {
        launches.push_back(QStringList{program} + arguments);
        return TLaunchResult{true, 1, {}, {}};
    });
    ASSERT_TRUE(RefreshAll());
    EXPECT_TRUE(launches.empty());
    // An empty still (a disk that was full) is none: it is grabbed again.
    QFile(still).resize(0);
    ASSERT_TRUE(RefreshAll());
    // One launch and not two: the numberless Extras file is in notfound.ini and gets no still.
    ASSERT_EQ(launches.size(), 1u);
    // The 300-second video gives the mark at 60 seconds, and the path arrives as a single argument
    // with its quotes as they are.
    EXPECT_EQ(launches[0], QStringList{FrameGrabberProgram} +
                               EpisodeStillArguments(60, PathJoin(tree->Path("It's \"Ours\"/Season 01"),
                                                                  "It's \"Ours\" S01E01.mkv")));
}

// --- notfound.ini ----------------------------------------------------------------------------------------------

TEST(NotFoundFile, OnlyTheChangedKeysChange) {
    TempAppFolder home;
    // There is no notfound.ini yet, and a missing file simply means that nothing is marked.
    EXPECT_FALSE(IsNotFound("Show.S01E01.mkv"));
    // The other section has a value with a semicolon and backslashes, characters that a rewrite of
    // the file could easily cut off or escape.
    home.WriteFile("notfound.ini",
                   "[other]\nkeep=this;value\\with\\slashes\n\n[notfound]\nOld Show S01E01.mkv=1\nZero.mkv=0\n");
    MarkNotFound("Café S01E09.mkv");
    EXPECT_TRUE(IsNotFound("Café S01E09.mkv"));
    EXPECT_TRUE(IsNotFound("Old Show S01E01.mkv"));
    // Listed with 0 counts the same as not listed: only 1 marks a file.
    EXPECT_FALSE(IsNotFound("Zero.mkv"));
    EXPECT_FALSE(IsNotFound("Unknown.mkv"));
    const QByteArray text = home.ReadFile("notfound.ini");
    EXPECT_TRUE(text.contains("keep=this;value\\with\\slashes")) << text.toStdString();
    // The two bytes are the é in UTF-8, so the name is stored as it is and not in an escaped or
    // local form.
    EXPECT_TRUE(text.contains("Caf\xc3\xa9 S01E09.mkv=1")) << text.toStdString();
    // Reset: listed "1" becomes "0"; "0" and unlisted names stay as they are.
    ResetNotFound({"Old Show S01E01.mkv", "Zero.mkv", "Unknown.mkv"});
    const QByteArray after = home.ReadFile("notfound.ini");
    EXPECT_TRUE(after.contains("Old Show S01E01.mkv=0")) << after.toStdString();
    EXPECT_TRUE(after.contains("Zero.mkv=0"));
    // Resetting a name that is not listed must not add it, or the file would grow with entries
    // that say nothing.
    EXPECT_FALSE(after.contains("Unknown.mkv"));
    EXPECT_TRUE(IsNotFound("Café S01E09.mkv"));
    EXPECT_TRUE(after.contains("keep=this;value\\with\\slashes"));
}

// Names that SimpleIni would not read back as they were written are stored in
// a key form of their own; the plain entries of the file still read.
struct NotFoundNameCase {
    const char* Name;
    QString FileName;
};

// Needs no database: the functions work on notfound.ini in the temporary folder alone.
class NotFoundNames : public ::testing::TestWithParam<NotFoundNameCase> {};

TEST_P(NotFoundNames, AreRememberedAndReset) {
    TempAppFolder home;
    // A plain entry from before, to show that writing a special name leaves the ordinary ones
    // readable.
    home.WriteFile("notfound.ini", "[notfound]\nOld Show S01E01.mkv=1\n");
    const QString name = GetParam().FileName;
    EXPECT_FALSE(IsNotFound(name));
    MarkNotFound(name);
    EXPECT_TRUE(IsNotFound(name)) << home.ReadFile("notfound.ini").toStdString();
    EXPECT_TRUE(IsNotFound("Old Show S01E01.mkv"));
    ResetNotFound({name});
    // The reset has to find the entry under the same key form that the marking wrote; otherwise
    // the name would stay marked.
    EXPECT_FALSE(IsNotFound(name));
    EXPECT_TRUE(IsNotFound("Old Show S01E01.mkv"));
    const QByteArray text = home.ReadFile("notfound.ini");
    // Two lines at the start and one for the name make three. A reset that added a second entry,
    // or a line break written into the key as it is, would make four.
    EXPECT_EQ(text.count('\n'), 3) << text.toStdString();  // the header and two keys
}

// Each name has something with a meaning of its own in an ini file: = ends the key, ; and # open a
// comment, [ opens a section, blanks at the ends are trimmed, and a line break ends the entry.
INSTANTIATE_TEST_SUITE_P(Table, NotFoundNames,
                         ::testing::Values(NotFoundNameCase{"Equals", "Show = Pilot.mkv"},
                                           NotFoundNameCase{"Semicolon", ";Show.S01E01.mkv"},
                                           NotFoundNameCase{"Hash", "#1 Show.mkv"},
                                           NotFoundNameCase{"Bracket", "[Group] Show 01.mkv"},
                                           NotFoundNameCase{"LeadingBlank", " Show.S01E01.mkv"},
                                           NotFoundNameCase{"TrailingBlank", "Show.S01E01.mkv "},
                                           NotFoundNameCase{"LineBreak", "Show\nS01E01.mkv"}),
                         CaseName());

// This suite's parameter is the back-end alone. The two suites with cases take pairs and are set
// up beside their tables.
INSTANTIATE_DATABASE_TEST(SeriesRefresh);
}  // namespace
