// The series handler's model side: episode numbers in file names, the series
// list from folders made in the test, seasons and episode files with their
// rows on SQLite and MariaDB, the home lists, watched marks, the newest-
// episode tiles, the refresh of one series and the episode stills.
#include "screens/Progress.h"
#include "screens/SplashScreen.h"
#include "core/Dates.h"
#include "core/Logging.h"
#include "core/MediaInfoDll.h"
#include "library/Database.h"
#include "tests/DatabaseFixture.h"
#include "tests/SeriesFixtures.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// File names in list order, so one comparison checks both which episodes are listed and how they
// are sorted.
QStringList Names(const TEpisodeList& episodes) {
    QStringList names;
    for (const auto& episode : episodes) names << episode->Filename;
    return names;
}

QStringList Folders(const TSerieList& series) {
    QStringList names;
    for (const auto& serie : series) names << serie->Folder;
    return names;
}

// Counts whole lines equal to the text. A line that only contains it does not count, so callers
// give the complete message.
int CountLines(const QString& line) { return LogLines().count(line); }

// --- Episode numbers in file names -------------------------------------------------------

struct EpisodeStringCase {
    const char* Name;
    const char* File;
    // An empty season asks for the season as well, and Result is then "season,episode".
    const char* Season;
    // "null" is the literal text returned when no number is found, not a null pointer.
    const char* Result;
};

class EpisodeString : public ::testing::TestWithParam<EpisodeStringCase> {};

TEST_P(EpisodeString, Result) {
    EXPECT_EQ(TSerieHandler::GetEpisodeString(GetParam().File, GetParam().Season), GetParam().Result);
}

// With a season, a match gives the bare episode number without leading zeros: "S02E00" for season
// 2 gives "0", and "S01E05" for season 2 gives "null". Without one it gives a pair such as "1,5",
// where forms that carry no season count as season 1. The first field becomes part of the test
// name, so it must be unique and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Table, EpisodeString,
    ::testing::Values(
        // With a season number.
        EpisodeStringCase{"S0Form", "Show.S01E05.mkv", "1", "5"},
        EpisodeStringCase{"SFormTwoDigitSeason", "Show.S10E05.mkv", "10", "5"},
        EpisodeStringCase{"SFormOneDigitSeasonNumberCutAtTheDot", "Show.S1E15.mkv", "1", "5"},
        EpisodeStringCase{"S0FormEndingInADot", "Show.s01e5.mkv", "1", "5"},
        EpisodeStringCase{"XForm", "Show.1x05.mkv", "1", "5"},
        EpisodeStringCase{"XFormTwoDigitSeasonIsNull", "show.10x05.mkv", "10", "null"},
        EpisodeStringCase{"EpisodeWord", "Show Episode 07.mkv", "1", "7"},
        EpisodeStringCase{"EpisodeWordLeadingBlank", "Show Episode  7.mkv", "1", "7"},
        EpisodeStringCase{"EpDash", "Show.ep-12.mkv", "1", "1"},
        EpisodeStringCase{"EpDot", "Show.ep.12.mkv", "1", "12"},
        EpisodeStringCase{"NoForm", "Show.mkv", "1", "null"},
        EpisodeStringCase{"LeadingZerosGo", "Show.S02E00.mkv", "2", "0"},
        EpisodeStringCase{"SeasonOfOtherNameIsNull", "Show.S01E05.mkv", "2", "null"},
        EpisodeStringCase{"AnyCase", "SHOW.S03E11.MKV", "3", "11"},
        // Without a season number.
        EpisodeStringCase{"NoSeasonS0Form", "Show.S01E05.mkv", "", "1,5"},
        EpisodeStringCase{"NoSeasonSFormSecondSeason", "Show.S02E07.mkv", "", "2,7"},
        EpisodeStringCase{"NoSeasonXForm", "Show.1x05.mkv", "", "1,5"},
        EpisodeStringCase{"NoSeasonEpisodeWordTakesTheNextWord", "Show Episode 07.mkv", "", "1,7"},
        EpisodeStringCase{"NoSeasonLongEpisodeWord", "Show.episode_07x.mkv", "", "1,7"},
        EpisodeStringCase{"NoSeasonShortEpisodeWordTakesTheRest", "Show Episode5 3.mkv", "", "1,3"},
        EpisodeStringCase{"NoSeasonEpDash", "Show ep-4.mkv", "", "1,4"},
        EpisodeStringCase{"NoSeasonEpDot", "Show ep.4 x.mkv", "", "1,4"},
        EpisodeStringCase{"NoSeasonLaterTokenWins", "Show.s01x05.mkv", "", "null"},
        EpisodeStringCase{"NoSeasonFirstWordWithAnEpisodeWins", "Show.S02E07.S03E09.mkv", "", "2,7"},
        EpisodeStringCase{"NoSeasonNotAVideoFile", "Show.S01E05.txt", "", "null"},
        EpisodeStringCase{"NoSeasonNoNumber", "Pilot.mkv", "", "null"},
        EpisodeStringCase{"NoSeasonEmptyName", "", "", "null"}),
    CaseName());

// --- The series list ------------------------------------------------------------------------

class SerieList : public ::testing::Test {
protected:
    void SetUp() override {
        tree = std::make_unique<SeriesTree>(home.Path() + "tv");
        // The folder list is a global that BuildSeriesList reads. TearDown empties it again,
        // otherwise later tests would look into a folder that is gone.
        SeriesFolderList = {tree->Root()};
    }
    void TearDown() override { SeriesFolderList.clear(); }
    // Gives the first entry with the listed name, or null. Where the same name is listed twice,
    // the second entry is never returned.
    TSeriePtr Serie(const QString& folder) const {
        for (const auto& serie : handler.seriesList) {
            if (serie->Folder == folder) return serie;
        }
        return nullptr;
    }

    // Declared before the tree and the handler, so it is destroyed after them and the folders
    // outlive both.
    TempAppFolder home;
    std::unique_ptr<SeriesTree> tree;
    TSerieHandler handler;
};

// The sort key leaves the leading article out: Andor, Expanse, Theodosia, wire. "Theodosia" keeps
// its full name, because only "The" followed by a blank is an article. A lower-case "the" is
// listed as "The".
TEST_F(SerieList, TheArticleGoesForwardAndSortsUnderTheName) {
    tree->Folder("the wire");
    tree->Folder("Andor");
    tree->Folder("The Expanse");
    tree->Folder("Theodosia");
    handler.BuildSeriesList();
    EXPECT_EQ(Folders(handler.seriesList), (QStringList{"Andor", "The Expanse", "Theodosia", "The wire"}));
    // The listed name is not the name on disk: the folder is still found.
    const TSeriePtr wire = Serie("The wire");
    // Stops the test on a null result before the pointer is used below.
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->Path, tree->Root());
    EXPECT_EQ(wire->GetLocation(), tree->Path("the wire"));
    EXPECT_EQ(Serie("The Expanse")->GetLocation(), tree->Path("The Expanse"));
}

TEST_F(SerieList, EveryEntryButVideoFilesAndHiddenOnesIsASeries) {
    tree->Folder("Andor");
    tree->File("notes.txt");
    tree->File("Loose.Episode.mkv");
    tree->File("Thumbs.db");
    tree->File(".directory");
    tree->Folder(".Trash-1000");
    handler.BuildSeriesList();
    // Of the loose files only notes.txt stays: the .mkv is a video file, and Thumbs.db and names
    // with a leading dot are skipped.
    EXPECT_EQ(Folders(handler.seriesList), (QStringList{"Andor", "notes.txt"}));
    // A name that is no folder has no path.
    EXPECT_TRUE(Serie("notes.txt")->Path.isEmpty());
    const TSeriePtr andor = Serie("Andor");
    // No rows were loaded, so both ids stay 0. The -1 keeps "not counted" apart from a real count
    // of 0 unwatched episodes.
    EXPECT_EQ(andor->DbId, 0);
    EXPECT_EQ(andor->Id, 0);
    EXPECT_EQ(andor->UnwatchedEps, -1);
    EXPECT_TRUE(andor->Banner->IsEmpty());
    EXPECT_TRUE(andor->Seasons.empty());
}

TEST_F(SerieList, TwoSeriesFoldersTheLastOneHoldingTheNameIsThePath) {
    SeriesTree second(home.Path() + "tv2");
    tree->Folder("Shared");
    tree->Folder("Only First");
    second.Folder("Shared");
    // The third folder does not exist. It must add nothing and must not stop the other two from
    // being listed.
    SeriesFolderList = {tree->Root(), second.Root(), home.Path() + "missing"};
    handler.BuildSeriesList();
    EXPECT_EQ(Folders(handler.seriesList), (QStringList{"Only First", "Shared", "Shared"}));
    // Serie() returns the first of the two "Shared" entries, and even that one points to the
    // second folder: the path comes from a search through all folders, not from the folder that
    // gave the entry.
    EXPECT_EQ(Serie("Shared")->Path, second.Root());
    EXPECT_EQ(Serie("Only First")->Path, tree->Root());
}

TEST_F(SerieList, ProgressOnTheSplashOrTheUpdatingBox) {
    for (const char* name : {"A", "B", "C"}) tree->Folder(name);
    frm_splash = new Tfrm_splash();
    frm_splash->show();
    handler.BuildSeriesList();
    EXPECT_EQ(frm_splash->lbl_splash->text(), "Loading TV Shows");
    // The maximum is the last zero-based position, not the count: three series give 2, and the bar
    // ends at that value.
    EXPECT_EQ(frm_splash->progress->maximum(), 2);
    EXPECT_EQ(frm_splash->progress->value(), 2);
    delete frm_splash;
    // Null again before the next build, which would otherwise meet a pointer to a deleted window.
    // With no splash the progress goes to the updating box.
    frm_splash = nullptr;

    handler.ClearSeriesList();
    EXPECT_TRUE(handler.seriesList.empty());
    prog = new Tprog();
    prog->show();
    handler.BuildSeriesList();
    EXPECT_EQ(prog->Label1->text(), "Reloading TV Shows!");
    EXPECT_EQ(prog->bar->maximum(), 2);
    delete prog;
    prog = nullptr;
    // Three and not six: clearing and building again does not double the entries.
    EXPECT_EQ(handler.seriesList.size(), 3u);
}

TEST_F(SerieList, SeasonsAndEpisodesInNameOrderHiddenEntriesLeftOut) {
    // Folders and files are made in reverse name order, so the expected order can't come from the
    // order of creation.
    tree->Folder("Show/Season 02");
    tree->Folder("Show/Season 01");
    tree->Folder("Show/.hidden");
    tree->File("Show/.directory");
    tree->File("Show/Thumbs.db");
    tree->File("Show/Season 01/Show.S01E02.mkv");
    tree->File("Show/Season 01/Show.S01E01.mkv");
    tree->File("Show/Season 01/._Show.S01E01.mkv");
    tree->File("Show/Season 01/Show.S01E01.srt");
    handler.BuildSeriesList();
    const TSeriePtr show = handler.seriesList.at(0);
    handler.LoadSeasons(show);
    ASSERT_EQ(show->Seasons.size(), 2u);
    EXPECT_EQ(show->Seasons[0]->Name, "Season 01");
    EXPECT_EQ(show->Seasons[1]->Name, "Season 02");
    handler.LoadEpisodesFromDB(show->Seasons[0], show);
    // The .srt has a valid episode number but is no video file, and the "._" copy counts as
    // hidden, so only two of the four files are listed.
    EXPECT_EQ(Names(show->Seasons[0]->Episodes), (QStringList{"Show.S01E01.mkv", "Show.S01E02.mkv"}));
    // Loading again adds only new files, at the end.
    tree->File("Show/Season 01/Show.S01E00.mkv");
    handler.LoadSeasons(show);
    handler.LoadEpisodesFromDB(show->Seasons[0], show);
    EXPECT_EQ(show->Seasons.size(), 2u);
    // By name S01E00 would come first. Its last place shows that a repeated load keeps the
    // existing items and their order, and sorts nothing again.
    EXPECT_EQ(Names(show->Seasons[0]->Episodes),
              (QStringList{"Show.S01E01.mkv", "Show.S01E02.mkv", "Show.S01E00.mkv"}));
    const TEpisodePtr first = show->Seasons[0]->Episodes[0];
    // A file without a database row is still a full list entry: its id is 0 and InfoLoaded stays
    // false.
    EXPECT_EQ(first->Id, 0);
    EXPECT_FALSE(first->InfoLoaded);
    EXPECT_TRUE(first->LastPlayed.isEmpty());
}

TEST_F(SerieList, BadSeasonAndEpisodeNamesAreLoggedOnceAndTheRestIsListed) {
    tree->File("Show/Season 1a/Show.S01E01.mkv");
    tree->File("Show/Season 1a/Show.S01E02.mkv");
    tree->File("Show/Season 02/Show.S02E01.mkv");
    tree->File("Show/Season 02/Making of.mkv");
    handler.BuildSeriesList();
    const TSeriePtr show = handler.seriesList.at(0);
    handler.LoadSeasons(show);
    ASSERT_EQ(show->Seasons.size(), 2u);
    // The episode lists are emptied and loaded twice to provoke repeated messages: the two files
    // in "Season 1a" give four chances to log the folder and "Making of.mkv" gives two, yet each
    // line may appear once.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& season : show->Seasons) {
            season->Episodes.clear();
            handler.LoadEpisodesFromDB(season, show);
        }
    }
    // "Season 02" sorts before "Season 1a", as the digit 0 comes before 1. So index 1 is the
    // folder with the bad name.
    ASSERT_EQ(show->Seasons[1]->Name, "Season 1a");
    EXPECT_EQ(Names(show->Seasons[1]->Episodes), (QStringList{"Show.S01E01.mkv", "Show.S01E02.mkv"}));
    EXPECT_EQ(Names(show->Seasons[0]->Episodes), (QStringList{"Making of.mkv", "Show.S02E01.mkv"}));
    EXPECT_EQ(CountLines("No season number in the folder name: Season 1a"), 1);
    EXPECT_EQ(CountLines("No episode number in the file name: Making of.mkv"), 1);
    // A season folder without a number must not be blamed on its files, whose own names are well
    // formed.
    EXPECT_EQ(CountLines("No episode number in the file name: Show.S01E01.mkv"), 0);
}

TEST_F(SerieList, ASeriesWhoseFolderIsGoneListsNothing) {
    auto serie = std::make_shared<TSerie>();
    serie->Folder = "tv";  // a folder of that name lies in the working folder's parent, never read
    handler.LoadSeasons(serie);
    // A null season asks for the episodes that lie directly in the series folder. Path was left
    // empty here, so neither load may fall back to a folder relative to the working folder.
    handler.LoadEpisodesFromDB(nullptr, serie);
    EXPECT_TRUE(serie->Seasons.empty());
    EXPECT_TRUE(serie->Episodes.empty());
}

TEST_F(SerieList, ClearingGivesEveryItemANewPictureAndFreesSeasonCaptions) {
    tree->File("Show/Season 01/Show.S01E01.mkv");
    handler.BuildSeriesList();
    // This shared pointer keeps the series alive after the list is cleared, so its fields can
    // still be checked.
    const TSeriePtr show = handler.seriesList.at(0);
    handler.LoadSeasons(show);
    handler.LoadEpisodesFromDB(show->Seasons[0], show);
    // Holding the old picture also keeps its address in use, so the new one can't land there and
    // make the comparison below fail by chance.
    const TPicturePtr banner = show->Banner;
    banner->SetBytes("x");
    const TSeriePtr clone = show->Clone();
    // The label has no parent that would delete it. ClearSeriesList has to free it, and the
    // original and the clone both point to it, as they would with a copied series on screen.
    QLabel* caption = new QLabel;
    show->Seasons[0]->SeasonLabel = caption;
    clone->Seasons[0]->SeasonLabel = caption;
    handler.ClearSeriesList();
    EXPECT_TRUE(handler.seriesList.empty());
    EXPECT_NE(show->Banner, banner);
    // A clone keeps its picture; the freed caption reads as none.
    EXPECT_EQ(clone->Banner, banner);
    EXPECT_FALSE(clone->Seasons[0]->SeasonLabel);
}

TEST(SerieSearch, ModeNamesAndSwitching) {
    EXPECT_EQ(TSerieHandler::GetSearchModeName(TSerieSearchMode::All), "All TV-Shows");
    EXPECT_EQ(TSerieHandler::GetSearchModeName(TSerieSearchMode::Unplayed), "Unplayed Only");
    TSerieHandler handler;
    QStringList seen;
    handler.Search.SetModeCaption = [&](const QString& text) { seen << "mode " + text; };
    handler.Search.SearchSerie = [&](const QString& query) { seen << "search " + query; };
    handler.SwitchSearchMode();
    EXPECT_EQ(handler.SearchMode, TSerieSearchMode::Unplayed);
    handler.SwitchSearchMode();
    EXPECT_EQ(handler.SearchMode, TSerieSearchMode::All);
    // The recorded order is part of the check: each switch sets the mode caption first and then
    // starts the search with that mode's text.
    EXPECT_EQ(seen, (QStringList{"mode Unplayed Only", "search mc", "mode All TV-Shows", "search "}));
}

TEST(SerieSearch, TheGridPagesThroughTheSearchResults) {
    TSerieHandler handler;
    for (const char* name : {"A", "B", "C", "D"}) {
        auto serie = std::make_shared<TSerie>();
        serie->Folder = name;
        // The character code serves as a row id, which makes the four ids distinct and non-zero.
        serie->DbId = name[0];
        handler.seriesList.push_back(serie);
    }
    // Positions in seriesList, not row ids: 1 is B and 3 is D.
    const QList<int> results{1, 3};
    QString caption;
    // The return type is spelled out because a plain lambda would return a copy, and the reference
    // handed on would then point to a destroyed temporary.
    handler.Search.Results = [&]() -> const QList<int>& { return results; };
    // Captures the variable by reference, so the assignments to caption below take effect without
    // setting the hook again.
    handler.Search.SearchCaption = [&] { return caption; };
    // GetSerieCount gives the last zero-based position: 3 for the four series and 1 for the two
    // search results. Code that needs the number of items must add one.
    EXPECT_EQ(handler.GetSerieCount(), 3);
    handler.SearchQuery = "x";
    caption = "x";
    EXPECT_EQ(handler.GetSerieCount(), 1);
    auto tile = std::make_shared<TVisSerie>();
    tile->Serie = handler.seriesList[3];
    // D is number 3 in the list but number 1 among the results. While a search is active, tile
    // positions count in the results.
    EXPECT_EQ(handler.GetVisSerieIndex(tile), 1);
    EXPECT_TRUE(handler.IsSerieEqual(tile, TItemPosition::Last, -1));
    EXPECT_FALSE(handler.IsSerieEqual(tile, TItemPosition::First, -1));
    EXPECT_TRUE(handler.IsSerieEqual(tile, TItemPosition::Position, 1));
    EXPECT_FALSE(handler.IsSerieEqual(tile, TItemPosition::Position, 2));
    tile->Serie = handler.seriesList[2];
    // C is not among the results and gives -1, whereas a tile that holds no series at all gives 0.
    // The two cases must stay apart.
    EXPECT_EQ(handler.GetVisSerieIndex(tile), -1);
    EXPECT_EQ(handler.GetVisSerieIndex(std::make_shared<TVisSerie>()), 0);
    // The Unplayed mode filters without a search text.
    handler.SearchQuery.clear();
    caption.clear();
    handler.SearchMode = TSerieSearchMode::Unplayed;
    EXPECT_EQ(handler.GetSerieCount(), 1);
}

// --- Continue watching from the row caches ------------------------------------------------------

struct ContinueCase {
    const char* Name;
    std::vector<std::vector<const char*>> Seasons;  // marks per season ("" unwatched)
    // When false, the series must be missing from ContinueWatching.
    bool Qualifies;
    // Only compared when Qualifies is true; the other rows carry 0.
    int LastWatched;  // 1-based position of R in the series' rows, seasons joined
};

class ContinueWatchingTest : public ::testing::TestWithParam<ContinueCase> {
protected:
    // The row caches are globals. Rows left over from one case would be found by the next one that
    // uses the same ids.
    void TearDown() override {
        SeasonDtos.clear();
        SeasonEpisodeDtos.clear();
        SerieEpisodeDtos.clear();
    }
};

// Puts a series with row id `dbId` and its episode marks into the caches;
// episode row ids count from dbId * 100 + 1 in list order.
TSeriePtr AddCachedSerie(TSerieHandler& handler, int dbId, const std::vector<std::vector<const char*>>& seasons,
                         bool withSeasons = true) {
    auto serie = std::make_shared<TSerie>();
    serie->DbId = dbId;
    serie->Folder = QString("Serie %1").arg(dbId);
    handler.seriesList.push_back(serie);
    // Runs on across the seasons, which is what lets a case name its episode by one joined
    // position: for series 7 with two seasons of two, the third mark is row 703.
    int id = dbId * 100;
    auto seasonRows = std::make_shared<TSeason_DtoList>();
    for (size_t s = 0; s < seasons.size(); ++s) {
        auto rows = std::make_shared<TEpisode_DtoList>();
        for (const char* mark : seasons[s]) {
            auto row = std::make_shared<TEpisode_Dto>();
            row->Id = ++id;
            // The row is not in the list yet, so size() + 1 is its 1-based number, padded to two
            // digits: "01. Episode".
            row->EpisodeName = QString("%1. Episode").arg(rows->size() + 1, 2, 10, QChar('0'));
            // An empty mark means unwatched. "1" means watched without a known date.
            row->LastPlayed = mark;
            rows->push_back(row);
        }
        // With seasons the episode rows are stored under the season id, otherwise directly under
        // the series id. The second form holds one group per series, so callers pass a single
        // season there.
        if (withSeasons) {
            auto season = std::make_shared<TSeason_Dto>();
            // Series 7 gets seasons 70, 71 and so on. The ids stay unique as long as a series has
            // no more than ten seasons.
            season->Id = dbId * 10 + static_cast<int>(s);
            season->SerieID = dbId;
            seasonRows->push_back(season);
            SeasonEpisodeDtos.insert(season->Id, rows);
        } else {
            SerieEpisodeDtos.insert(dbId, rows);
        }
    }
    if (withSeasons) SeasonDtos.insert(dbId, seasonRows);
    return serie;
}

TEST_P(ContinueWatchingTest, ReferenceEpisodeAndCount) {
    TSerieHandler handler;
    const TSeriePtr serie = AddCachedSerie(handler, 7, GetParam().Seasons);
    handler.CreateContinueWatching();
    // Asserted, not only expected, because the reference episode checked next is meaningful only
    // when the series was taken.
    ASSERT_EQ(handler.ContinueWatching.size(), GetParam().Qualifies ? 1u : 0u);
    // The row ids of series 7 start at 701, so position 3 is episode 703.
    if (GetParam().Qualifies) EXPECT_EQ(serie->LastWatchedEpi, 700 + GetParam().LastWatched);
    // Without season rows the series' own rows are scanned the same way.
    if (GetParam().Seasons.size() == 1) {
        // A second handler with series 8 shares the global caches with the first. The expected
        // size of 1 holds because each handler goes through its own seriesList and not through
        // everything in the caches.
        TSerieHandler flat;
        const TSeriePtr own = AddCachedSerie(flat, 8, GetParam().Seasons, false);
        flat.CreateContinueWatching();
        EXPECT_EQ(flat.ContinueWatching.size(), GetParam().Qualifies ? 1u : 0u);
        if (GetParam().Qualifies) EXPECT_EQ(own->LastWatchedEpi, 800 + GetParam().LastWatched);
    }
}

// Taken together, the cases say that the reference is the watched episode with the newest date,
// and that the series qualifies when something unwatched or dated earlier follows it. In 01-02,
// 05-02, 03-02 the second is the reference and the older third qualifies the series. With four
// unwatched and then 09-02 the last one is the reference, nothing follows, and the series is left
// out.
INSTANTIATE_TEST_SUITE_P(
    Table, ContinueWatchingTest,
    ::testing::Values(
        ContinueCase{"ThirdWatchedOfEightCountsFiveAtTheEighth",
                     {{"", "", "01-02-2024", "", "", "", "", ""}}, true, 3},
        ContinueCase{"OnlyTheLastUnwatched", {{"01-02-2024", "02-02-2024", ""}}, true, 2},
        ContinueCase{"AllWatchedInOrderNever", {{"01-02-2024", "02-02-2024", "03-02-2024"}}, false, 0},
        ContinueCase{"AnEarlierDateAsTheLastCounts", {{"01-02-2024", "05-02-2024", "03-02-2024"}}, true, 2},
        ContinueCase{"NothingWatched", {{"", "", "", "", "", ""}}, false, 0},
        ContinueCase{"WatchedWithoutDateThenUnwatched", {{"1", ""}}, true, 1},
        ContinueCase{"FourUnwatchedThenAWatchedResets",
                     {{"01-02-2024", "", "", "", "", "09-02-2024"}}, false, 0},
        ContinueCase{"ALaterWatchedEpisodeResetsTheCount",
                     {{"01-02-2024", "", "05-02-2024", "02-02-2024", "09-02-2024"}}, false, 0},
        ContinueCase{"TheReferenceCarriesIntoTheNextSeason",
                     {{"01-02-2024", "02-02-2024"}, {"", "", ""}}, true, 2},
        ContinueCase{"AFinishedSeasonThenANewOne", {{"01-02-2024", "02-02-2024"}, {"03-02-2024", ""}}, true, 3},
        ContinueCase{"UnwatchedSeasonsOnly", {{"", ""}, {"", ""}}, false, 0}),
    CaseName());

TEST_F(ContinueWatchingTest, LatestFirstAndAtMostFifteen) {
    TSerieHandler handler;
    // 20 series, each watched once on a day of its own, then unwatched.
    for (int i = 1; i <= 20; ++i) {
        // The bytes need a name of their own: the row below is built from a raw pointer into them,
        // which must stay valid until AddCachedSerie has copied the text.
        const QByteArray date = FormatPlayDate(QDate(2024, 3, i)).toLatin1();
        AddCachedSerie(handler, i, {{date.constData(), ""}});
    }
    // Dates are read as dates, not as text.
    handler.seriesList[0]->Folder = "first";
    handler.CreateContinueWatching();
    ASSERT_EQ(handler.ContinueWatching.size(), 15u);
    // Series i was watched on March i, so the newest fifteen of twenty run from 20 down to 6, and
    // 1 to 5 are cut off.
    EXPECT_EQ(handler.ContinueWatching.front()->DbId, 20);
    EXPECT_EQ(handler.ContinueWatching.back()->DbId, 6);
    EXPECT_EQ(handler.ContinueWatching.front()->LastWatchedDate.date(), QDate(2024, 3, 20));
    for (size_t i = 1; i < handler.ContinueWatching.size(); ++i) {
        EXPECT_GT(handler.ContinueWatching[i - 1]->LastWatchedDate, handler.ContinueWatching[i]->LastWatchedDate);
    }
}

TEST_F(ContinueWatchingTest, EpisodeCountsAndTheNextEpisode) {
    TSerieHandler handler;
    // Episode rows 301 to 303 in the first season, 304 and 305 in the second.
    const TSeriePtr serie = AddCachedSerie(handler, 3, {{"", "", ""}, {"", ""}});
    EXPECT_EQ(handler.GetTotalEpisodeCount(serie), 5);
    // Counts what comes after the given episode, across the season border: 303, 304 and 305.
    EXPECT_EQ(handler.GetRemainingEpisodeCount(serie, 302), 3);
    EXPECT_EQ(handler.GetRemainingEpisodeCount(serie, 305), 0);  // the last
    EXPECT_EQ(handler.GetRemainingEpisodeCount(serie, 999), 0);  // unknown
    const TSeriePtr flat = AddCachedSerie(handler, 4, {{"", "", "", ""}}, false);
    EXPECT_EQ(handler.GetTotalEpisodeCount(flat), 4);
    EXPECT_EQ(handler.GetRemainingEpisodeCount(flat, 401), 3);

    auto season = std::make_shared<TSeason>();
    for (int id : {11, 12, 13}) {
        auto episode = std::make_shared<TEpisode>();
        episode->Id = id;
        season->Episodes.push_back(episode);
    }
    // Gives the zero-based position of the episode after the given id: 11 is at 0, so the answer
    // is 1. The last episode and an unknown id both give 0, which a caller can't tell apart.
    EXPECT_EQ(handler.GetWatchNextEpisode(season, 11), 1);
    EXPECT_EQ(handler.GetWatchNextEpisode(season, 12), 2);
    EXPECT_EQ(handler.GetWatchNextEpisode(season, 13), 0);
    EXPECT_EQ(handler.GetWatchNextEpisode(season, 99), 0);

    // With false the caller gets the list's own object and changes to it show up everywhere. With
    // true it gets a separate copy. An unknown id gives null in place of a copy.
    EXPECT_EQ(handler.GetSerieById(3, false), serie);
    const TSeriePtr copy = handler.GetSerieById(3, true);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, serie);
    EXPECT_EQ(copy->Folder, serie->Folder);
    EXPECT_FALSE(handler.GetSerieById(42, true));
}

// --- Rows on both back-ends ------------------------------------------------------------------------

QString Quoted(const QString& value) { return value.isNull() ? QString("NULL") : "'" + value + "'"; }

class SerieRowsTest : public DatabaseTest {
protected:
    void SetUp() override {
        // When the library can't be set up, the clock and the folders are left alone.
        if (!SetUpLibrary()) return;
        // Stops the clock on the day that DaysAgo counts from, so marks written by the handler and
        // dates inserted by the test can be compared as exact text.
        SetFixedNow(QDateTime(Today0, QTime(20, 0)));
        tree = std::make_unique<SeriesTree>(home->Path() + "tv");
    }
    void TearDown() override {
        // Comes first because the hook captures local variables of the test body, which no longer
        // exist at this point. Nothing done during the rest of the teardown may call it.
        SetLauncherHook(nullptr);
        // Tests that only use their own TSerieHandler open no window, and deleting a null pointer
        // does nothing.
        delete frm_main;
        SetFixedNow(QDateTime());
        SeriesFolderList.clear();
        // Series, season, episode and play record caches are global and would otherwise carry one
        // back-end's rows into the next run.
        ClearSeriesCaches();
        PlayedDtos.clear();
        DatabaseTest::TearDown();
    }
    // The main window with its series handler, over the test's folders.
    TSerieHandler* OpenMainWindow() {
        frm_main = new Tfrm_main();
        SeriesFolderList = {tree->Root()};
        // The handler belongs to the window just made. A test uses the pointer but does not delete
        // it.
        return SerieHandlerInst;
    }
    // Copies the tables into the caches that the handler reads. Call it after the inserts and
    // before BuildSeriesList: rows added later by plain SQL are not seen.
    static void LoadRows() {
        LoadSerieDtos();
        LoadSeasonDtos();
        LoadEpisodeDtos();
        LoadPlayedDtos();
    }
    void Serie(int id, const QString& name, const QString& ident = "0", const QString& banner = {}) {
        // The three-argument arg() fills its places in one pass, so a percent sign in a name is
        // not taken for another placeholder.
        db->Run({QString("INSERT INTO series (Id, Name, Ident, Ended, Banner) VALUES (%1, '%2', '%3', 0, %4)")
                     .arg(id)
                     .arg(name, ident, Quoted(banner))});
    }
    void Season(int id, int serie, const QString& name) {
        db->Run({QString("INSERT INTO seasons (Id, Series, Name) VALUES (%1, %2, '%3')").arg(id).arg(serie).arg(name)});
    }
    void Episode(int id, int season, const QString& name, const QString& lastPlayed = {},
                 const QString& addDate = "01-01-2024") {
        db->Run({QString("INSERT INTO episodes (Id, Episodename, SeasonId, Airdate, LastPlayed, AddDate)"
                         " VALUES (%1, '%2', %3, '2020-01-01', %4, %5)")
                     .arg(id)
                     .arg(name)
                     .arg(season)
                     .arg(Quoted(lastPlayed), Quoted(addDate))});
    }
    // An episode that hangs on the series directly: Serie and SeasonNr are set and SeasonId is
    // left out. This is the row for files that lie in the series folder without a season folder.
    void OwnEpisode(int id, int serie, const QString& name, const QString& lastPlayed = {}) {
        db->Run({QString("INSERT INTO episodes (Id, Episodename, SeasonNr, Serie, Airdate, LastPlayed, AddDate)"
                         " VALUES (%1, '%2', '1', %3, '2020-01-01', %4, '01-01-2024')")
                     .arg(id)
                     .arg(name)
                     .arg(serie)
                     .arg(Quoted(lastPlayed))});
    }
    static QString DaysAgo(int days) { return FormatPlayDate(Today0.addDays(-days)); }

    // The one date the whole fixture is built on; the stopped clock and DaysAgo must both use it.
    static inline const QDate Today0{2031, 5, 15};
    std::unique_ptr<SeriesTree> tree;
};

TEST_P(SerieRowsTest, SeriesTakeTheirRowSeasonsGetRowsEpisodesTheirNames) {
    Serie(4, "the wire", "1438", "/wire.jpg");
    Serie(5, "Odd", "tt123");
    Season(40, 4, "Season 01");
    // Ids and names run in opposite order here, so the expected sequence 402, 401 can only come
    // from sorting by the stored name.
    Episode(401, 40, "02. The Detail", DaysAgo(3));
    Episode(402, 40, "01. The Target");
    tree->File("the wire/Season 01/The.Wire.S01E01.mkv");
    tree->File("the wire/Season 01/The.Wire.S01E02.mkv");
    // Has no episode number and therefore no row. By file name it would come first, yet it ends up
    // last.
    tree->File("the wire/Season 01/A.Bonus.mkv");
    tree->File("the wire/Season 02/The.Wire.S02E01.mkv");
    tree->Folder("Odd");
    LoadRows();
    SeriesFolderList = {tree->Root()};
    TSerieHandler handler;
    handler.BuildSeriesList();
    // The row is found although it is stored as "the wire" and the list shows "The wire".
    ASSERT_EQ(Folders(handler.seriesList), (QStringList{"Odd", "The wire"}));
    const TSeriePtr wire = handler.seriesList[1];
    EXPECT_EQ(wire->DbId, 4);
    EXPECT_EQ(wire->Id, 1438);
    EXPECT_EQ(wire->BannerName, "/wire.jpg");
    // A row whose TMDB id is no decimal text reads as not found on TMDB.
    EXPECT_EQ(handler.seriesList[0]->DbId, 5);
    EXPECT_EQ(handler.seriesList[0]->Id, 0);

    handler.LoadSeasons(wire);
    ASSERT_EQ(wire->Seasons.size(), 2u);
    EXPECT_EQ(wire->Seasons[0]->SeasonId, 40);
    // A new season folder gets its row.
    const int newSeason = wire->Seasons[1]->SeasonId;
    // LoadSeasons writes to the database: the folder "Season 02" had no row, so one is inserted
    // and its id is already in the season object.
    EXPECT_GT(newSeason, 0);
    EXPECT_EQ(db->Rows("SELECT Series, Name FROM seasons WHERE Id = :id", {{"id", newSeason}}),
              (TRows{{4, "Season 02"}}));

    handler.LoadEpisodesFromDB(wire->Seasons[0], wire);
    const TEpisodeList& episodes = wire->Seasons[0]->Episodes;
    // Stored names first ("01. ..", "02. .."), a file without row by its name.
    ASSERT_EQ(Names(episodes), (QStringList{"The.Wire.S01E01.mkv", "The.Wire.S01E02.mkv", "A.Bonus.mkv"}));
    EXPECT_EQ(episodes[0]->Id, 402);
    EXPECT_EQ(episodes[0]->Name, "01. The Target");
    EXPECT_EQ(episodes[0]->Airdate, "2020-01-01");
    EXPECT_TRUE(episodes[0]->InfoLoaded);
    EXPECT_EQ(episodes[0]->SeasonID, 40);
    EXPECT_EQ(episodes[0]->SerieID, 4);
    EXPECT_EQ(episodes[1]->LastPlayed, DaysAgo(3));
    EXPECT_EQ(episodes[2]->Id, 0);
    EXPECT_FALSE(episodes[2]->InfoLoaded);
}

TEST_P(SerieRowsTest, AFileWithoutRowTakesItsMarkFromThePlayRecord) {
    Serie(6, "Flat");
    OwnEpisode(601, 6, "03. Three");
    // The play record holds the file name in lower case, while the file on disk is
    // "Flat.S01E01.mkv". The lookup has to bridge the difference.
    db->Run({"INSERT INTO played (Filename, LastPlayed) VALUES ('flat.s01e01.mkv', '02-02-2030')"});
    tree->File("Flat/Flat.S01E03.mkv");
    tree->File("Flat/Flat.S01E01.mkv");
    LoadRows();
    SeriesFolderList = {tree->Root()};
    TSerieHandler handler;
    handler.BuildSeriesList();
    const TSeriePtr flat = handler.seriesList.at(0);
    handler.LoadEpisodesFromDB(nullptr, flat);
    // The episode with a row sorts by its stored name ("03. Three").
    ASSERT_EQ(Names(flat->Episodes), (QStringList{"Flat.S01E03.mkv", "Flat.S01E01.mkv"}));
    EXPECT_EQ(flat->Episodes[0]->Id, 601);
    EXPECT_EQ(flat->Episodes[1]->Id, 0);
    EXPECT_EQ(flat->Episodes[1]->LastPlayed, "02-02-2030");
}

TEST_P(SerieRowsTest, WatchedMarksGoToTheEpisodeRowOrThePlayRecord) {
    Serie(4, "Show");
    Season(40, 4, "Season 01");
    Episode(401, 40, "01. Pilot");
    tree->File("Show/Season 01/Show.S01E01.mkv");
    tree->File("Show/Season 01/Show.S01E02.mkv");
    LoadRows();
    // Opened only after the rows are loaded, since the list built next takes its ids from the
    // caches.
    TSerieHandler* handler = OpenMainWindow();
    handler->BuildSeriesList();
    // The key presses below go through the window to the active navigation, so the mode, the tiles
    // and the visible state must be set before the first one.
    NavigationHandlerInst->NavigationMode = TNavigationMode::Series;
    NavigationHandlerInst->Load(handler->VisSeries);
    NavigationHandlerInst->Visible = true;
    std::vector<QStringList> launches;
    // Takes the place of starting a real player: it notes the command line and reports success.
    SetLauncherHook([&](const QString& program, const QStringList& arguments) {
        launches.push_back(QStringList{program} + arguments);
        return TLaunchResult{true, 4242, {}, {}};
    });
    frm_main->ApplicationMessage(VK_RETURN, {});  // seasons
    frm_main->ApplicationMessage(VK_RETURN, {});  // episodes
    ASSERT_EQ(handler->DisplayMode, TDisplayMode::Episodes);
    const QString today = FormatPlayDate(Today0);

    // An episode with a row: its row and the cache.
    frm_main->ApplicationMessage(VK_RETURN, {});
    // The tracker must know the title before a mark is set. A null episode here would make the
    // next lines read through a null pointer.
    ASSERT_TRUE(frm_main->Tracker.Title().Episode);
    EXPECT_EQ(frm_main->Tracker.Title().Episode->Id, 401);
    handler->SetEpisodeWatched();
    EXPECT_EQ(db->Rows("SELECT LastPlayed FROM episodes WHERE Id = 401"), (TRows{{today}}));
    // The cache has to follow the database at once, because the lists are built from the cache and
    // not from a new query.
    EXPECT_EQ(FindEpisodeDto(40, "1", false)->LastPlayed, today);
    EXPECT_EQ(handler->VisEpisodes[0]->Name->text(), "01. Pilot <" + today + ">");

    // A file without row: a play record under its lower-case name. The
    // player (here: this program) still runs when the 90 seconds are up.
    frm_main->ApplicationMessage(VK_DOWN, {});
    frm_main->ApplicationMessage(VK_RETURN, {});
    ASSERT_TRUE(frm_main->Tracker.Title().Episode);
    // Id 0 is what sends the mark to the played table instead of the episodes table.
    EXPECT_EQ(frm_main->Tracker.Title().Episode->Id, 0);
    // The timer marks an episode only while the player runs. With the test program's own name as
    // the player, that process is certain to be found.
    PlayerExeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Called directly, so the test does not wait for the real interval to pass.
    frm_main->TimerTimer();
    EXPECT_EQ(db->Rows("SELECT Filename, LastPlayed FROM played"), (TRows{{"show.s01e02.mkv", today}}));
    // Asked with the original spelling and still found, although the record is stored in lower
    // case.
    const TPlayed_DtoPtr record = GetPlayedDto("Show.S01E02.mkv");
    ASSERT_TRUE(record);
    // The cached record already carries the id of its new row; without it the second mark below
    // could not update the same row.
    EXPECT_GT(record->Id, 0);
    EXPECT_EQ(handler->VisEpisodes[1]->Name->text(), "Show.S01E02.mkv <" + today + ">");
    // Marked again on a later day: the same record and row.
    SetFixedNow(QDateTime(Today0.addDays(1), QTime(20, 0)));
    handler->SetEpisodeWatched();
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM played"), (TRows{{1}}));
    EXPECT_EQ(GetPlayedDto("show.s01e02.mkv")->LastPlayed, FormatPlayDate(Today0.addDays(1)));
    // One launch for each Return on an episode. Marking as watched starts nothing.
    EXPECT_EQ(launches.size(), 2u);

    // Outside the episode view nothing is marked.
    frm_main->ApplicationMessage(VK_LEFT, {});
    SetFixedNow(QDateTime(Today0.addDays(2), QTime(20, 0)));
    handler->SetEpisodeWatched();
    // The clock is two days on, but the record still shows day one: with the season view open, the
    // call changed nothing.
    EXPECT_EQ(GetPlayedDto("show.s01e02.mkv")->LastPlayed, FormatPlayDate(Today0.addDays(1)));

    // Opened from a Modern page: the Modern rows are rebuilt after the mark.
    QStringList modern;
    handler->Modern.SeriesWatchedEpisode = [&](int id) { modern << QString("watched %1").arg(id); };
    handler->Modern.SeriesDestroyFrame = [&] { modern << "series rows"; };
    handler->Modern.HomeDestroySeries = [&] { modern << "home series"; };
    handler->SourceOpen = TSerieSourceOpen::SeriesHome;
    frm_main->ApplicationMessage(VK_RETURN, {});
    handler->SetEpisodeWatched();
    // Opening the season again starts at its first episode, so 401 is marked and not the file used
    // before. The watched call comes first, then the two rebuilds.
    EXPECT_EQ(modern, (QStringList{"watched 401", "series rows", "home series"}));
    EXPECT_EQ(db->Rows("SELECT LastPlayed FROM episodes WHERE Id = 401"), (TRows{{FormatPlayDate(Today0.addDays(2))}}));
}

TEST_P(SerieRowsTest, HomeListsFromTheQueriesAndTheCaches) {
    // Fresh: every episode added lately and none watched.
    Serie(1, "Fresh");
    Season(10, 1, "Season 01");
    // Added two days ago and unwatched, so Fresh belongs in both LatestUnwatched and
    // LatestUpdates. With nothing watched it has no reference episode and is not in
    // ContinueWatching.
    Episode(101, 10, "01. A", {}, DaysAgo(2));
    Episode(102, 10, "02. B", {}, DaysAgo(2));
    // Started: one watched, the others not.
    Serie(2, "Started");
    Season(20, 2, "Season 01");
    // One watched episode keeps Started out of LatestUnwatched, but being added ten days ago still
    // puts it into LatestUpdates.
    Episode(201, 20, "01. A", DaysAgo(5), DaysAgo(10));
    Episode(202, 20, "02. B", {}, DaysAgo(10));
    // Old: added long ago, all watched.
    Serie(3, "Old");
    Season(30, 3, "Season 01");
    // 400 days is too old for LatestUpdates, and with its only episode watched there is nothing
    // left to continue, so Old is in none of the lists.
    Episode(301, 30, "01. A", DaysAgo(100), DaysAgo(400));
    for (const char* name : {"Fresh", "Started", "Old"}) tree->Folder(name);
    LoadRows();
    SeriesFolderList = {tree->Root()};
    TSerieHandler handler;
    handler.BuildSeriesList();
    handler.BuildHomeLists();
    ASSERT_EQ(Folders(handler.LatestUnwatched), (QStringList{"Fresh"}));
    EXPECT_EQ(handler.LatestUnwatched[0]->UnwatchedEps, 2);
    EXPECT_EQ(handler.LatestUnwatched[0]->Update->Latest.date(), Today0.addDays(-2));
    // The home lists hold copies.
    EXPECT_NE(handler.LatestUnwatched[0], handler.seriesList[0]);
    // Newest addition first: two days ago before ten days ago.
    EXPECT_EQ(Folders(handler.LatestUpdates), (QStringList{"Fresh", "Started"}));
    EXPECT_EQ(handler.LatestUpdates[1]->Update->Latest.date(), Today0.addDays(-10));
    EXPECT_EQ(Folders(handler.ContinueWatching), (QStringList{"Started"}));
    EXPECT_EQ(handler.ContinueWatching[0]->LastWatchedEpi, 201);
    EXPECT_EQ(handler.ContinueWatching[0]->LastWatchedDate.date(), Today0.addDays(-5));

    // The unplayed filter's count for one series.
    handler.SetUnwatchedEps(2);  // Started
    EXPECT_EQ(handler.seriesList[2]->Folder, "Started");
    EXPECT_EQ(handler.seriesList[2]->UnwatchedEps, 1);
    // Old has row id 3 but stands at position 1. Its only episode is watched, which gives a
    // counted 0 and no longer -1.
    handler.SetUnwatchedEps(1);  // Old
    EXPECT_EQ(handler.seriesList[1]->UnwatchedEps, 0);
}

INSTANTIATE_DATABASE_TEST(SerieRowsTest);

// --- Newest-episode tiles -------------------------------------------------------------------------

TEST_F(SeriesScreenTest, NewestEpisodeTilesTitlesPicturesAndPlaces) {
    // Only episode 77 gets a cached still. Episode 78 has none and must show the default picture.
    CachePicture(TImageKind::EpisodeStill, "77", 640, 360);
    TNewestEpisodeRow withSeason;
    withSeason.EpisodeId = 77;
    withSeason.EpisodeName = "05. Pilot. Part 1";
    withSeason.LastPlayed = "03-05-2024";
    withSeason.SeasonName = "Season 1";
    withSeason.SerieNameBySeason = "Andor";
    handler->GetNewestEpData(withSeason);
    TNewestEpisodeRow withoutSeason;
    withoutSeason.EpisodeId = 78;
    withoutSeason.EpisodeName = "03. A Title Long Enough To Be Cut Short";
    withoutSeason.SerieNameByEpisode = "Flat";
    withoutSeason.SeasonNr = "2";
    handler->GetNewestEpData(withoutSeason);
    ASSERT_EQ(handler->newestEpisodes.size(), 2u);
    const TVisEpisodePtr first = handler->newestEpisodes[0];
    // The stored name is split at the first ". " only: "05" goes behind the season as "e05", and
    // "Pilot. Part 1" keeps its own dot.
    EXPECT_EQ(first->Episode->Name, "Andor Season 1e05 Pilot. Part 1");
    EXPECT_EQ(first->Episode->Id, 77);
    EXPECT_TRUE(first->Episode->Filename.isEmpty());
    // The caption is cut while Episode->Name stays whole. The name has 31 characters; the caption
    // keeps the text up to "Part " and adds two dots before the date.
    EXPECT_EQ(first->Name->text(), "Andor Season 1e05 Pilot. Part .. <03-05-2024>");
    EXPECT_EQ(first->Banner->geometry(), QRect(20, 5, 176, 99));
    // The text starts at 216: the left margin of 20, the picture width of 176 and another 20.
    EXPECT_EQ(first->Name->geometry(), QRect(216, 35, 600, 25));
    // The 640x360 still is scaled to the tile with its proportions kept: 176 * 360 / 640 = 99.
    EXPECT_EQ(first->Banner->pixmap().size(), QSize(176, 99));
    const TVisEpisodePtr second = handler->newestEpisodes[1];
    // Without a season row the season comes from SeasonNr, padded to two digits: "2" becomes
    // "s02".
    EXPECT_EQ(second->Episode->Name, "Flat s02e03 A Title Long Enough To Be Cut Short");
    EXPECT_EQ(second->Banner->y(), 5 + 99 + 5);
    // The default picture keeps its own size and is not scaled to 176x99.
    EXPECT_EQ(second->Banner->pixmap().size(), ResourceImage("DEF_EPISODE").size());
    EXPECT_TRUE(handler->NewestContainsId(78));
    EXPECT_FALSE(handler->NewestContainsId(79));
}

// --- Refresh of one series ---------------------------------------------------------------------------

TEST_F(SeriesScreenTest, RefreshOfOneSeriesThroughTheRefreshSteps) {
    prog = new Tprog();
    const QString longName = QString(60, 'n');
    tree->SerieWithSeasons(longName, 2);
    OpenGrid();
    // UpdateSerie works on the selected series, so it has to be chosen before the calls below. The
    // seasons are loaded so that their later removal can be seen.
    handler->serieSelected = handler->seriesList.at(0);
    handler->LoadSeasons(handler->serieSelected);
    handler->serieSelected->SeasonSelected = 1;
    QStringList steps;
    handler->Refresh.PrepareSerieUpdate = [&](const TSeriePtr& serie) { steps << "prepare " + serie->Folder.left(3); };
    handler->Refresh.UpdateSerieFromTmdb = [&](const TSeriePtr& serie) {
        steps << "update " + QString(serie->Update->Banner ? "banner" : "all");
        // These checks sit inside the hook because the box is visible only while the refresh runs;
        // after it, the test expects it hidden.
        EXPECT_FALSE(prog->isHidden());
        // A long name is cut to 47 characters plus two dots, here from 60.
        EXPECT_EQ(prog->lbl_show->text(), longName.left(47) + "..");
        // Plays the part of the download: the banner file appears during the update step, and the
        // refresh must then load it.
        CachePicture(TImageKind::SeriesBanner, serie->Folder, 282, 393);
    };
    // Points into the series that is about to be refreshed. Afterwards it has to be back at the
    // series root.
    PlayFolder = tree->Path(longName + "/Season 02");
    handler->UpdateSerie(true);
    // Cleared by hand because the hook words its step from this flag. The expected steps show that
    // only the full refresh calls PrepareSerieUpdate.
    handler->serieSelected->Update->Banner = false;
    handler->UpdateSerie(false);
    EXPECT_EQ(steps, (QStringList{"update banner", "prepare nnn", "update all"}));
    EXPECT_TRUE(prog->isHidden());
    EXPECT_FALSE(handler->serieSelected->Banner->IsEmpty());
    // The season list is dropped and must be loaded again before use, while the selected position
    // survives for that reload.
    EXPECT_TRUE(handler->serieSelected->Seasons.empty());
    EXPECT_EQ(handler->serieSelected->SeasonSelected, 1);
    EXPECT_EQ(PlayFolder, tree->Root());
    // The grid shows the new banner.
    EXPECT_TRUE(std::dynamic_pointer_cast<TVisSerie>(grid->Tile(0))->Name->isHidden());
    delete prog;
    prog = nullptr;
}

// --- Episode stills -----------------------------------------------------------------------------------

TEST(EpisodeStill, SeekTimeByDuration) {
    // The rows sit on both sides of the limits: up to 00:02:59 the seek is 30 seconds, from 3
    // minutes 60, from 6 minutes 120, from 11 minutes 300 and from 16 minutes 600. Fractions of a
    // second are ignored, so 00:02:59.999 still gives 30. Text that is no time gives -1, which
    // means no still.
    const std::pair<const char*, int> table[] = {
        {"00:45:00.000", 600}, {"00:05:00.000", 60},  {"01:10:00.000", 1200}, {"00:00:05.000", 30},
        {"00:02:59.999", 30},  {"00:03:00.000", 60},  {"00:06:00.000", 120},  {"00:10:59.000", 120},
        {"00:11:00.000", 300}, {"00:15:59.000", 300}, {"00:16:00.000", 600},  {"02:00:00.000", 1200},
        {"", -1},              {"unknown", -1},       {"aa:bb:cc", -1}};
    for (const auto& [duration, seek] : table) EXPECT_EQ(EpisodeStillSeekTime(duration), seek) << duration;
    // The order matters to ffmpeg: -ss before -i seeks in the input instead of decoding everything
    // up to that point. The picture goes to pipe:1, standard output, so ffmpeg itself never opens
    // the target file.
    EXPECT_EQ(EpisodeStillArguments(600, "/tv/Show/S01E01.mkv"),
              (QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-ss", "600", "-i", "/tv/Show/S01E01.mkv",
                           "-t", "1", "-vframes", "1", "-s", "400x225", "-f", "image2pipe", "-c:v", "mjpeg",
                           "pipe:1"}));
}

// Video files of a given length made by ffmpeg, one frame a second.
class EpisodeStillFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            SKIP_OUTSIDE_CI("ffmpeg is not installed (scripts/setup installs it)");
        if (!MediaInfoDLL_Load()) SKIP_OUTSIDE_CI("libmediainfo is not installed (scripts/setup installs it)");
    }
    void TearDown() override { SetLauncherHook(nullptr); }

    QString MakeVideo(const QString& name, int seconds) {
        const QString path = home.File(name);
        QProcess ffmpeg;
        // One small frame a second keeps long videos cheap: 70 minutes are only 4200 frames of
        // 160x90.
        ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                QString("testsrc=size=160x90:rate=1:duration=%1").arg(seconds), "-c:v", "mpeg4",
                                "-g", "600", path});
        // Ends ffmpeg's standard input, so it can't sit waiting for a key press.
        ffmpeg.closeWriteChannel();
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
            // ASSERT macros can't be used in a function that returns a value, so the failure is
            // recorded and the path is returned all the same.
            ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
        }
        return path;
    }

    TempAppFolder home;
    TSerieHandler handler;
};

TEST_F(EpisodeStillFiles, TheDurationChoosesTheSeekTime) {
    std::vector<QStringList> launches;
    // Only the command line matters here, so the hook notes it and starts nothing.
    SetLauncherHook([&](const QString& program, const QStringList& arguments) {
        launches.push_back(QStringList{program} + arguments);
        return TLaunchResult{};
    });
    // Five minutes seek to 60 seconds, 45 minutes to 600 and 70 minutes to 1200, this time with
    // the duration read from a real file.
    const std::pair<int, const char*> table[] = {{5 * 60, "60"}, {45 * 60, "600"}, {70 * 60, "1200"}};
    for (const auto& [seconds, seek] : table) {
        const QString video = MakeVideo(QString("episode-%1.mkv").arg(seconds), seconds);
        const QString still = home.File(QString("episodes/%1.jpg").arg(seconds));
        handler.GetCustomEpisodeImage(video, still);
        // back() on an empty vector is undefined, so the test stops here when nothing was
        // launched.
        ASSERT_FALSE(launches.empty());
        EXPECT_EQ(launches.back(), QStringList{"ffmpeg"} + EpisodeStillArguments(QString(seek).toInt(), video))
            << seconds;
    }
    EXPECT_EQ(launches.size(), 3u);
    // A file that MediaInfo cannot read gives no duration and no still.
    home.WriteFile("broken.mkv", "no video here");
    handler.GetCustomEpisodeImage(home.File("broken.mkv"), home.File("episodes/broken.jpg"));
    handler.GetCustomEpisodeImage(home.File("missing.mkv"), home.File("episodes/missing.jpg"));
    // Still three: neither the unreadable file nor the missing one got as far as a launch.
    EXPECT_EQ(launches.size(), 3u);
    // The MediaInfo handle is given back on every path, also after the two failed files.
    EXPECT_EQ(MediaInfoHandle, nullptr);
}

TEST_F(EpisodeStillFiles, FfmpegWritesOneFrameOfThePictureSize) {
    const QString video = MakeVideo("Show.S01E01.mkv", 40);
    // The folder has to exist already. GetCustomEpisodeImage does not create it, as the case
    // NoFolderForTheStill below shows.
    QDir().mkpath(home.File("episodes"));
    const QString still = home.File("episodes/Show.S01E01.mkv.jpg");
    handler.GetCustomEpisodeImage(video, still);
    // The grabber runs on its own; the still is stored once it has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QImageReader(still).canRead(); }, 60000)) << "no still";
    QImageReader reader(still);
    EXPECT_EQ(reader.size(), QSize(400, 225));
    EXPECT_EQ(reader.format(), "jpeg");
}

// What the program itself writes on its standard output and error output
// while the object lives goes to a file.
class TCapturedOutput {
public:
    TCapturedOutput() {
        // Text still in the buffers belongs to the time before the capture. Without the flush it
        // would be written later and land in the file.
        fflush(stdout);
        fflush(stderr);
        file_ = std::tmpfile();
        for (int fd : {1, 2}) {
            saved_[fd - 1] = dup(fd);
            // Works on the descriptors and not on the stdio streams, so child processes that
            // inherit outputs 1 and 2 are captured too.
            dup2(fileno(file_), fd);
        }
    }
    ~TCapturedOutput() {
        Restore();
        std::fclose(file_);
    }
    // Puts the outputs back and gives what was written.
    QByteArray Restore() {
        // A second call, such as the one from the destructor, finds -1 and leaves the outputs
        // alone but can still read the file.
        if (saved_[0] >= 0) {
            // Empties the buffers while they still lead to the file; after dup2 the rest would go
            // to the real output.
            fflush(stdout);
            fflush(stderr);
            for (int fd : {1, 2}) {
                dup2(saved_[fd - 1], fd);
                close(saved_[fd - 1]);
                saved_[fd - 1] = -1;
            }
        }
        QFile written;
        // A QFile opened on a descriptor does not close it, so the destructor's fclose remains the
        // one that does.
        written.open(fileno(file_), QIODevice::ReadOnly);
        // The copied descriptors share one file position, which stands at the end after the
        // writing.
        written.seek(0);
        return written.readAll();
    }

private:
    FILE* file_ = nullptr;
    // Index 0 holds the real standard output and index 1 the error output; -1 means nothing is
    // saved.
    int saved_[2] = {-1, -1};
};

TEST_F(EpisodeStillFiles, FfmpegWritesNothingOnTheProgramsOutput) {
    const QString video = MakeVideo("Show.S01E01.mkv", 40);
    QDir().mkpath(home.File("episodes"));
    const QString still = home.File("episodes/1.jpg");
    // After MakeVideo, so only what the grab itself logs is counted.
    ResetLog();
    TCapturedOutput output;
    handler.GetCustomEpisodeImage(video, still);
    // The still is stored once ffmpeg has ended: all it says is said by then.
    const bool made = QTest::qWaitFor([&] { return QImageReader(still).canRead(); }, 60000);
    // The outputs go back before any check, otherwise a failure message from the test framework
    // would vanish into the file.
    const QByteArray written = output.Restore();
    EXPECT_TRUE(made);
    EXPECT_TRUE(written.isEmpty()) << written.toStdString();
    EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join('\n').toStdString();
}

// A grab that fails, or a still that cannot be stored, is one log line with
// the file and the reason, and leaves no file behind.
TEST_F(EpisodeStillFiles, AFailedGrabIsOneLogLine) {
    const QString video = MakeVideo("Show.S01E02.mkv", 40);
    QDir().mkpath(home.File("episodes"));
    // The handler writes to a "-tmp" name first. This link leads that name to /dev/full, which can
    // be opened but refuses each write as if the disk were full.
    ASSERT_TRUE(QFile::link("/dev/full", home.File("episodes/3-tmp.jpg")));
    struct TFailCase {
        const char* Name;
        const char* Still;
        const char* SearchPath;  // nullptr: as it is
        QString Line;            // the start of the line
        const char* Reason;      // nullptr: ffmpeg's own last error line, worded by its version
    };
    // Two kinds of message: a grab that fails names the video, and a file that can't be written
    // names the "-tmp" file.
    const QString grab = "Error making a still of " + video + ": ";
    const TFailCase cases[] = {
        {"NoFfmpeg", "episodes/2.jpg", "/nonexistent", grab, "file not found"},
        {"NoFolderForTheStill", "nowhere/2.jpg", nullptr, "Cannot write " + home.File("nowhere/2-tmp.jpg") + ": ",
         "No such file or directory"},
        {"FullDisk", "episodes/3.jpg", nullptr, "Cannot write " + home.File("episodes/3-tmp.jpg") + ": ",
         "No space left on device"},
    };
    const QByteArray path = qgetenv("PATH");
    for (const TFailCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetLog();
        // With no usable search path ffmpeg can't be found. The real value is put back straight
        // after the call, so the change does not reach the next case.
        if (c.SearchPath) qputenv("PATH", c.SearchPath);
        TCapturedOutput output;
        handler.GetCustomEpisodeImage(video, home.File(c.Still));
        qputenv("PATH", path);
        // The grabber may report its failure only later, so the wait lets events run until a line
        // is there. A timeout shows up in the line count below.
        static_cast<void>(QTest::qWaitFor([] { return !LogLines().isEmpty(); }, 60000));  // checked below
        const QByteArray written = output.Restore();
        EXPECT_TRUE(written.isEmpty()) << written.toStdString();
        // Exactly one line, checked before LogLines()[0] is read.
        ASSERT_EQ(LogLines().size(), 1) << LogLines().join('\n').toStdString();
        EXPECT_EQ(LogLines()[0], c.Line + c.Reason);
        EXPECT_FALSE(QFile::exists(home.File(c.Still)));
    }
    // QDir::System is needed to see the link to the device, which is no plain file. The empty list
    // shows that "3-tmp.jpg" was removed as well.
    EXPECT_EQ(QDir(home.File("episodes")).entryList(QDir::Files | QDir::System), QStringList{});
}

TEST(EpisodeStillWithoutLibrary, NoMediaInfoNoStill) {
    // Without the library no duration can be read, so there is no seek time and nothing may be
    // launched.
    MediaInfoDLL_Unload();
    int launched = 0;
    SetLauncherHook([&](const QString&, const QStringList&) {
        ++launched;
        return TLaunchResult{};
    });
    TSerieHandler handler;
    handler.GetCustomEpisodeImage("/nowhere/episode.mkv", "/nowhere/still.jpg");
    // The hook refers to the local counter and must be gone before the test returns.
    SetLauncherHook(nullptr);
    EXPECT_EQ(launched, 0);
}

}  // namespace
