// The library's in-memory model: movie formats, episode labels, clones and
// the current-selection routines of the series screens.
#include "library/MovieClass.h"
#include "library/Picture.h"
#include "library/SerieClass.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// Makes a real compressed PNG in memory. Tests tell pictures apart by their decoded size, so
// callers choose a different width and height for each kind. A new QImage has undefined pixels,
// hence the fill.
QByteArray PngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Without a file name the episode gets its name plus ".mkv", so Episode("loose") has the file
// "loose.mkv".
TEpisodePtr Episode(const QString& name, const QString& filename = QString()) {
    auto episode = std::make_shared<TEpisode>();
    episode->Name = name;
    episode->Filename = filename.isEmpty() ? name + ".mkv" : filename;
    return episode;
}

// --- Movies -----------------------------------------------------------------

struct FormatCase {
    // Becomes the last part of the test name, so it must be unique within its table and use
    // letters and digits only.
    const char* label;
    // The key is the resolution tag and the value the file name; a file without a tag is stored
    // under "0".
    QMap<QString, QString> formats;
    QString expected;
};

class HighestFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(HighestFormat, PicksTheBestKnownResolution) {
    TMovie movie;
    // The name the routine falls back to when no known resolution is among the files. The fallback
    // is therefore not a file name, and callers have to expect that.
    movie.moviestr = "the matrix";
    movie.formats = GetParam().formats;
    EXPECT_EQ(movie.GetHighestFormatFilename(), GetParam().expected);
}

// The order of preference is 2160p, 1080p, 720p, 480p. Other keys do not count: a movie that has
// just a 360p or an untagged file gives its name, "the matrix", although a file exists. An
// untagged file beside a 1080p one loses to it.
INSTANTIATE_TEST_SUITE_P(
    Movies, HighestFormat,
    ::testing::Values(
        FormatCase{"UhdBeforeFullHd", {{"1080p", "m.1080p.mkv"}, {"2160p", "m.2160p.mkv"}}, "m.2160p.mkv"},
        FormatCase{"HdWhenOnly720And480", {{"480p", "m.480p.avi"}, {"720p", "m.720p.mkv"}}, "m.720p.mkv"},
        FormatCase{"Only480", {{"480p", "m.480p.avi"}}, "m.480p.avi"},
        FormatCase{"NoTagFallsBackToName", {{"0", "m.mkv"}}, "the matrix"},
        FormatCase{"Only360FallsBackToName", {{"360p", "m.360p.mp4"}}, "the matrix"},
        FormatCase{"UntaggedBesideTagged", {{"0", "m.mkv"}, {"1080p", "m.1080p.mkv"}}, "m.1080p.mkv"},
        FormatCase{"NoFiles", {}, "the matrix"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Movies, HasFilenameComparesWithCase) {
    TMovie movie;
    // The search runs over the values of this map. A name that differs in case does not match, so
    // "Movie.MKV" is not found.
    movie.formats = {{"1080p", "Movie.mkv"}, {"0", "Other.avi"}};
    EXPECT_TRUE(movie.HasFilename("Movie.mkv"));
    EXPECT_TRUE(movie.HasFilename("Other.avi"));
    EXPECT_FALSE(movie.HasFilename("Movie.MKV"));
    EXPECT_FALSE(movie.HasFilename("1080p"));  // a key is no file name
    EXPECT_FALSE(movie.HasFilename(""));
}

TEST(Movies, NewMovieHasEmptyPosterAndCast) {
    TMovie movie;
    // The poster and the cast exist from the start and are merely empty, so code may use them
    // without a nil check.
    ASSERT_TRUE(movie.banner);
    EXPECT_TRUE(movie.banner->IsEmpty());
    ASSERT_TRUE(movie.castlist);
    EXPECT_TRUE(movie.castlist->empty());
    EXPECT_FALSE(movie.ReleaseDate.isValid());
    EXPECT_EQ(movie.DBId, 0);
}

// --- Episode labels ----------------------------------------------------------

struct LabelCase {
    const char* label;
    QString name, filename, lastPlayed;
    QString episodeLabel, newestLabel;
};

class EpisodeLabels : public ::testing::TestWithParam<LabelCase> {};

// Both labels put the last-played text in angle brackets after the name and leave the brackets out
// when it is empty. They differ in long names: only the newest label is cut.
TEST_P(EpisodeLabels, BuildBothLabels) {
    TEpisode episode;
    episode.Name = GetParam().name;
    episode.Filename = GetParam().filename;
    episode.LastPlayed = GetParam().lastPlayed;
    EXPECT_EQ(episode.GetEpisodeLabel(), GetParam().episodeLabel);
    EXPECT_EQ(episode.GetNewestEpisodeLabel(), GetParam().newestLabel);
}

const QString Name30 = "123456789012345678901234567890";
// One character over the limit. The cut keeps the first 30 and adds "..", so the 31 characters
// turn into 32: the limit applies to the name and not to the finished label.
const QString Name31 = Name30 + "X";

// The episode's name goes before its file name, which serves only when the name is empty. The
// last-played text is used as it is, without being read as a date: "1" gives "02. Pilot <1>".
// Cutting comes before the date is added, so the date is kept whole.
INSTANTIATE_TEST_SUITE_P(
    Episodes, EpisodeLabels,
    ::testing::Values(
        LabelCase{"FileNameWithDate", "", "S01E02.mkv", "03-05-2024", "S01E02.mkv <03-05-2024>",
                  "S01E02.mkv <03-05-2024>"},
        LabelCase{"BareFileName", "", "S01E02.mkv", "", "S01E02.mkv", "S01E02.mkv"},
        LabelCase{"NameBeforeFileName", "02. Pilot", "S01E02.mkv", "1", "02. Pilot <1>", "02. Pilot <1>"},
        LabelCase{"ThirtyStaysWhole", Name30, "x.mkv", "", Name30, Name30},
        LabelCase{"ThirtyOneIsCut", Name31, "x.mkv", "", Name31, Name30 + ".."},
        LabelCase{"CutNameKeepsDate", Name31, "x.mkv", "03-05-2024", Name31 + " <03-05-2024>",
                  Name30 + ".. <03-05-2024>"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Episodes, CreateGivesEmptyStillAndFreshFlags) {
    TEpisode episode;
    ASSERT_TRUE(episode.Banner);
    EXPECT_TRUE(episode.Banner->IsEmpty());
    ASSERT_TRUE(episode.Update);
    EXPECT_FALSE(episode.Update->Banner || episode.Update->NewBanner || episode.Update->Name ||
                 episode.Update->Airdate || episode.Update->Sub || episode.Update->CheckedWideBanners);
    // Starts as nil while the flags object around it exists. Cloning a series treats this nil in
    // its own way.
    EXPECT_FALSE(episode.Update->SerieJSON);
    EXPECT_EQ(episode.Id, 0);
    EXPECT_TRUE(episode.Filename.isEmpty());
}

// --- Series -----------------------------------------------------------------

TEST(Series, LocationJoinsParentAndFolder) {
    TSerie serie;
    serie.Path = "/media/tv";
    serie.Folder = "The Expanse";
    EXPECT_EQ(serie.GetLocation(), "/media/tv/The Expanse");
    // A parent path that already ends in a slash must not get a second one, so both spellings give
    // the same location.
    serie.Path = "/media/tv/";
    EXPECT_EQ(serie.GetLocation(), "/media/tv/The Expanse");
}

TEST(Series, ContainsEpisodeSearchesOnlyItsOwnListWithCase) {
    TSerie serie;
    serie.Episodes = {Episode("a", "Show.S01E01.mkv")};
    auto season = std::make_shared<TSeason>();
    season->Episodes = {Episode("b", "Show.S02E01.mkv")};
    // The season's episode is deliberately absent from the series' own list. The series does not
    // look into its seasons, so a caller who wants to search everything has to ask each season
    // too.
    serie.Seasons = {season};

    EXPECT_TRUE(serie.ContainsEpisode("Show.S01E01.mkv"));
    EXPECT_FALSE(serie.ContainsEpisode("show.s01e01.mkv"));
    EXPECT_FALSE(serie.ContainsEpisode("Show.S02E01.mkv"));  // a season's episode
    EXPECT_TRUE(season->ContainsEpisode("Show.S02E01.mkv"));
    EXPECT_FALSE(season->ContainsEpisode("Show.S02E01.MKV"));
}

// A series of two seasons with episodes, pictures, flags and a TMDB answer.
class SerieClones : public ::testing::Test {
protected:
    // Gives the fields values that differ from their defaults, so that a field forgotten by Clone
    // shows up as a mismatch. The series, season and episode pictures measure 8x4, 4x6 and 2x2,
    // which tells them apart after decoding.
    void SetUp() override {
        source = std::make_shared<TSerie>();
        source->Id = 1399;
        source->Path = "/media/tv";
        source->Folder = "Show";
        source->Ended = true;
        source->UnwatchedEps = 4;
        source->BannerName = "banner.jpg";
        source->SeasonSelected = 1;
        source->SeasonIndex = 1;
        source->DbId = 7;
        source->LastWatchedEpi = 3;
        source->LastWatchedDate = QDateTime(QDate(2024, 5, 3), QTime(20, 15));
        source->Banner->SetBytes(PngBytes(8, 4));
        source->Update->Banner = true;
        source->Update->Latest = QDateTime(QDate(2024, 1, 1), QTime(1, 2));
        for (int s = 1; s <= 2; ++s) {
            auto season = std::make_shared<TSeason>();
            season->Name = QString("Season %1").arg(s);
            season->SeasonId = 10 + s;
            season->BannerName = QString("season%1.jpg").arg(s);
            season->EpisodeSelected = 1;
            season->Banner->SetBytes(PngBytes(4, 6));
            season->SeasonLabel = &labelStandIn;
            for (int e = 1; e <= 3; ++e) {
                auto episode = Episode(QString("%1. Episode").arg(e), QString("S0%1E0%2.mkv").arg(s).arg(e));
                // The ids run from 101 to 103 in the first season and from 201 to 203 in the
                // second. Episodes point back to the series through its DbId, 7, and not through
                // its Id, 1399.
                episode->Id = s * 100 + e;
                episode->SeasonID = season->SeasonId;
                episode->SerieID = source->DbId;
                episode->LastPlayed = "03-05-2024";
                episode->InfoLoaded = true;
                episode->Airdate = "2020-01-0" + QString::number(e);
                episode->Banner->SetBytes(PngBytes(2, 2));
                season->Episodes.push_back(episode);
            }
            source->Seasons.push_back(season);
        }
        // A series can hold episodes of its own beside its seasons, and Clone has to copy both
        // lists.
        source->Episodes = {Episode("loose")};
    }

    TSeriePtr source;
    // A QLabel is a widget, so a QApplication must exist before this fixture is built.
    QLabel labelStandIn;  // only its address is compared
};

TEST_F(SerieClones, CopyValuesAndBuildNewLists) {
    const TSeriePtr clone = source->Clone();
    EXPECT_EQ(clone->Id, 1399);
    EXPECT_EQ(clone->GetLocation(), source->GetLocation());
    EXPECT_TRUE(clone->Ended);
    EXPECT_EQ(clone->UnwatchedEps, 4);
    EXPECT_EQ(clone->BannerName, "banner.jpg");
    EXPECT_EQ(clone->SeasonSelected, 1);
    EXPECT_EQ(clone->SeasonIndex, 1);
    EXPECT_EQ(clone->DbId, 7);
    EXPECT_EQ(clone->LastWatchedEpi, 3);
    EXPECT_EQ(clone->LastWatchedDate, source->LastWatchedDate);
    EXPECT_TRUE(clone->Update->Banner);
    EXPECT_EQ(clone->Update->Latest, source->Update->Latest);

    ASSERT_EQ(clone->Seasons.size(), 2u);
    for (size_t s = 0; s < 2; ++s) {
        const auto& mine = clone->Seasons[s];
        const auto& theirs = source->Seasons[s];
        // Compares the pointers: the clone needs a season object of its own with equal values. The
        // same pattern is used for the episodes and for the Update flags below.
        EXPECT_NE(mine, theirs);
        EXPECT_EQ(mine->Name, theirs->Name);
        EXPECT_EQ(mine->SeasonId, theirs->SeasonId);
        EXPECT_EQ(mine->BannerName, theirs->BannerName);
        EXPECT_EQ(mine->EpisodeSelected, theirs->EpisodeSelected);
        EXPECT_NE(mine->Update, theirs->Update);
        // Stops the test if the lists differ in length, because the loop below uses the same index
        // for both.
        ASSERT_EQ(mine->Episodes.size(), theirs->Episodes.size());
        for (size_t e = 0; e < mine->Episodes.size(); ++e) {
            const auto& a = mine->Episodes[e];
            const auto& b = theirs->Episodes[e];
            EXPECT_NE(a, b);
            EXPECT_EQ(a->Id, b->Id);
            EXPECT_EQ(a->Name, b->Name);
            EXPECT_EQ(a->Filename, b->Filename);
            EXPECT_EQ(a->Airdate, b->Airdate);
            EXPECT_EQ(a->LastPlayed, b->LastPlayed);
            EXPECT_EQ(a->SeasonID, b->SeasonID);
            EXPECT_EQ(a->SerieID, b->SerieID);
            EXPECT_EQ(a->InfoLoaded, b->InfoLoaded);
            EXPECT_NE(a->Update, b->Update);
        }
    }
    ASSERT_EQ(clone->Episodes.size(), 1u);
    EXPECT_NE(clone->Episodes[0], source->Episodes[0]);
    EXPECT_EQ(clone->Episodes[0]->Filename, "loose.mkv");
}

// Changes the clone at each level: flags, an episode's text, the lists themselves and the
// selection. A pointer or list shared by mistake would carry one of these changes back to the
// source.
TEST_F(SerieClones, ChangesToTheCloneLeaveTheSourceAlone) {
    const TSeriePtr clone = source->Clone();
    clone->Update->Banner = false;
    clone->Update->Name = true;
    clone->Seasons[0]->Update->Sub = true;
    clone->Seasons[0]->Episodes[0]->Update->Airdate = true;
    clone->Seasons[0]->Episodes[0]->LastPlayed.clear();
    clone->Seasons[1]->Episodes.pop_back();
    clone->Seasons.pop_back();
    clone->Episodes.push_back(Episode("extra"));
    clone->SeasonSelected = 0;

    EXPECT_TRUE(source->Update->Banner);
    EXPECT_FALSE(source->Update->Name);
    EXPECT_FALSE(source->Seasons[0]->Update->Sub);
    EXPECT_FALSE(source->Seasons[0]->Episodes[0]->Update->Airdate);
    EXPECT_EQ(source->Seasons[0]->Episodes[0]->LastPlayed, "03-05-2024");
    EXPECT_EQ(source->Seasons.size(), 2u);
    EXPECT_EQ(source->Seasons[1]->Episodes.size(), 3u);
    EXPECT_EQ(source->Episodes.size(), 1u);
    EXPECT_EQ(source->SeasonSelected, 1);
}

TEST_F(SerieClones, PicturesAndLabelsAreShared) {
    const TSeriePtr clone = source->Clone();
    // Compares pointers again, this time for equality. Pictures are the exception to the deep
    // copy: the clone refers to the same picture objects, so their bytes are not held twice.
    EXPECT_EQ(clone->Banner, source->Banner);
    EXPECT_EQ(clone->Seasons[0]->Banner, source->Seasons[0]->Banner);
    EXPECT_EQ(clone->Seasons[0]->SeasonLabel, source->Seasons[0]->SeasonLabel);
    EXPECT_EQ(clone->Seasons[1]->Episodes[2]->Banner, source->Seasons[1]->Episodes[2]->Banner);
    EXPECT_EQ(clone->Episodes[0]->Banner, source->Episodes[0]->Banner);

    // A new picture on the source's banner shows on the clone too.
    source->Banner->SetBytes(PngBytes(16, 9));
    EXPECT_EQ(clone->Banner->ToImage().size(), QSize(16, 9));
}

TEST_F(SerieClones, SharedPicturesOutliveTheSource) {
    const TSeriePtr clone = source->Clone();
    const TSeasonPtr seasonClone = source->Seasons[0]->Clone();
    // The fixture holds the only reference to the series, so this destroys it together with its
    // seasons and episodes. The pictures live on because the clones hold references of their own.
    source.reset();
    EXPECT_EQ(clone->Banner->ToImage().size(), QSize(8, 4));
    EXPECT_EQ(seasonClone->Banner->ToImage().size(), QSize(4, 6));
    EXPECT_EQ(seasonClone->Episodes[0]->Banner->ToImage().size(), QSize(2, 2));
}

TEST_F(SerieClones, MissingTmdbAnswerBecomesTheClonesOwnEmptyObject) {
    ASSERT_FALSE(source->Update->SerieJSON);
    const TSeriePtr clone = source->Clone();
    ASSERT_TRUE(clone->Update->SerieJSON);
    EXPECT_TRUE(clone->Update->SerieJSON->isEmpty());
    // Clone must not fill in the missing object on the source, because nil there means that no
    // answer has been stored.
    EXPECT_FALSE(source->Update->SerieJSON);

    const TSeriePtr second = source->Clone();
    // Each clone gets a separate empty object. If they shared one, a value written through one
    // clone would appear in the other.
    EXPECT_NE(second->Update->SerieJSON, clone->Update->SerieJSON);
}

TEST_F(SerieClones, TmdbAnswerIsShared) {
    source->Update->SerieJSON = std::make_shared<QJsonObject>(QJsonObject{{"name", "Show"}});
    const TSeriePtr clone = source->Clone();
    // A stored answer is shared by pointer and not copied, unlike the flags next to it. Changing
    // its contents through the clone would change the source as well.
    EXPECT_EQ(clone->Update->SerieJSON, source->Update->SerieJSON);
    EXPECT_EQ(clone->Update->SerieJSON->value("name").toString(), "Show");
}

// --- Current selection ------------------------------------------------------

TSeriePtr SerieWithoutSeasons(int episodes, int selected) {
    auto serie = std::make_shared<TSerie>();
    for (int i = 1; i <= episodes; ++i) serie->Episodes.push_back(Episode(QString("E%1").arg(i)));
    // A series without seasons has no season to select, so this field serves as the index of the
    // selected episode instead. It counts from 0: 2 picks "E3".
    serie->SeasonSelected = selected;
    return serie;
}

TEST(CurrentSelection, SeriesWithoutSeasonsUsesItsOwnEpisodes) {
    const TSeriePtr serie = SerieWithoutSeasons(4, 2);
    EXPECT_EQ(GetCurrentSeason(*serie), nullptr);
    EXPECT_EQ(GetCurrentEpisodeIndex(*serie), 2);
    EXPECT_EQ(GetCurrentEpisodeCount(*serie), 4);
    ASSERT_TRUE(GetCurrentEpisode(*serie));
    EXPECT_EQ(GetCurrentEpisode(*serie)->Name, "E3");
}

TEST(CurrentSelection, SeasonWithoutEpisodesFallsBackToTheSeriesList) {
    const TSeriePtr serie = SerieWithoutSeasons(4, 0);
    auto empty = std::make_shared<TSeason>();
    empty->EpisodeSelected = 5;
    serie->Seasons = {empty};
    EXPECT_EQ(GetCurrentSeason(*serie), empty);
    // Count and index come from the season even though it is empty, while the episode comes from
    // the series' list. The three do not fit together here: the index is 5, the count 0, and the
    // episode is E1, chosen by SeasonSelected 0.
    EXPECT_EQ(GetCurrentEpisodeCount(*serie), 0);
    EXPECT_EQ(GetCurrentEpisodeIndex(*serie), 5);
    ASSERT_TRUE(GetCurrentEpisode(*serie));
    EXPECT_EQ(GetCurrentEpisode(*serie)->Name, "E1");
}

TEST(CurrentSelection, SelectedSeasonAndEpisode) {
    auto serie = std::make_shared<TSerie>();
    for (int s = 0; s < 3; ++s) {
        auto season = std::make_shared<TSeason>();
        // The seasons get 2, 3 and 4 episodes, so the count of 4 proves that the third one was
        // used. Names count from 0 here, which makes index 1 of season 2 "S2E1".
        for (int e = 0; e < s + 2; ++e) season->Episodes.push_back(Episode(QString("S%1E%2").arg(s).arg(e)));
        season->EpisodeSelected = 1;
        serie->Seasons.push_back(season);
    }
    serie->SeasonSelected = 2;
    EXPECT_EQ(GetCurrentSeason(*serie), serie->Seasons[2]);
    EXPECT_EQ(GetCurrentEpisodeCount(*serie), 4);
    EXPECT_EQ(GetCurrentEpisodeIndex(*serie), 1);
    EXPECT_EQ(GetCurrentEpisode(*serie)->Name, "S2E1");
}

TEST(CurrentSelection, NothingToShow) {
    const TSeriePtr serie = SerieWithoutSeasons(0, 0);
    EXPECT_EQ(GetCurrentSeason(*serie), nullptr);
    // With no episodes at all the result is nil, although index 0 already lies past the end. The
    // range error applies only when there is a list to choose from.
    EXPECT_EQ(GetCurrentEpisode(*serie), nullptr);
    EXPECT_EQ(GetCurrentEpisodeCount(*serie), 0);
}

struct RangeCase {
    const char* label;
    int seasons;         // -1: a series without seasons
    int seasonSelected;  // also the episode index of a series without seasons
    int episodeSelected;
};

class SelectionOutOfRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(SelectionOutOfRange, RaisesArgumentOutOfRange) {
    const RangeCase& c = GetParam();
    // The series has two episodes of its own in each case. A wrong season or episode index must
    // raise an error and not quietly fall back to that list.
    const TSeriePtr serie = SerieWithoutSeasons(2, c.seasonSelected);
    for (int s = 0; s < c.seasons; ++s) {
        auto season = std::make_shared<TSeason>();
        season->Episodes = {Episode("a"), Episode("b")};
        season->EpisodeSelected = c.episodeSelected;
        serie->Seasons.push_back(season);
    }
    EXPECT_THROW(GetCurrentEpisode(*serie), std::out_of_range);
}

// With two entries the valid indexes are 0 and 1, so 2 is the first one past the end and -1 the
// first one before the start. The last two entries have no seasons, so their seasonSelected picks
// among the series' own two episodes.
INSTANTIATE_TEST_SUITE_P(CurrentSelection, SelectionOutOfRange,
                         ::testing::Values(RangeCase{"NegativeSeason", 2, -1, 0},
                                           RangeCase{"SeasonPastTheEnd", 2, 2, 0},
                                           RangeCase{"EpisodePastTheEnd", 2, 1, 2},
                                           RangeCase{"NegativeEpisode", 1, 0, -1},
                                           RangeCase{"OwnEpisodePastTheEnd", 0, 2, 0},
                                           RangeCase{"OwnEpisodeNegative", 0, -1, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CurrentSelection, SeasonOutOfRangeAlsoFailsTheCountAndIndex) {
    const TSeriePtr serie = SerieWithoutSeasons(2, 3);
    // One season exists but index 3 is selected. All three routines have to find the season first,
    // so the error comes before its empty list could matter.
    serie->Seasons = {std::make_shared<TSeason>()};
    EXPECT_THROW(GetCurrentSeason(*serie), std::out_of_range);
    EXPECT_THROW(GetCurrentEpisodeCount(*serie), std::out_of_range);
    EXPECT_THROW(GetCurrentEpisodeIndex(*serie), std::out_of_range);
}

// Holds the selection in a static, so the lambda can read it without capturing anything. It
// returns a reference so that the test can assign a new series to it.
TSeriePtr& HandlerSelection() {
    static TSeriePtr serie;
    return serie;
}

TEST(CurrentSelection, ReadsTheSeriesHandlersSelection) {
    HandlerSelection() = SerieWithoutSeasons(3, 1);
    SetSelectedSerieSource([] { return HandlerSelection(); });
    EXPECT_EQ(GetCurrentEpisode()->Name, "E2");
    EXPECT_EQ(GetCurrentEpisodeIndex(), 1);
    EXPECT_EQ(GetCurrentEpisodeCount(), 3);
    EXPECT_EQ(GetCurrentSeason(), nullptr);
    // The source is not set again after this change, so the error below shows that it is asked on
    // each call and that no earlier series is remembered.
    HandlerSelection() = nullptr;
    EXPECT_ANY_THROW(GetCurrentEpisode());
    // The source is global state and would stay set after the test; clearing it keeps later tests
    // from reading this selection.
    SetSelectedSerieSource(nullptr);
}

// --- Pictures ---------------------------------------------------------------

TEST(Pictures, KeepCompressedBytesAndDecodeOnDemand) {
    TPicture picture;
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_TRUE(picture.ToImage().isNull());
    const QByteArray png = PngBytes(30, 20);
    picture.SetBytes(png);
    EXPECT_EQ(picture.Bytes(), png);
    EXPECT_EQ(picture.ToImage().size(), QSize(30, 20));
    // The 30x20 picture is stretched to exactly the size asked for. Its proportions are not kept,
    // so a caller who needs them must work out a fitting size first.
    EXPECT_EQ(picture.ToPixmap(QSize(60, 10)).size(), QSize(60, 10));
}
}  // namespace

namespace {
// A picture read from a file may let its bytes go and still shows: it reads
// its file again. Pictures given as bytes keep theirs.
TEST(Pictures, ReleasedBytesAreReadAgainFromTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("poster.png");
    const QByteArray png = PngBytes(30, 20);
    {
        // The inner scope closes the file at its end, which writes out buffered data. Without
        // that, the load below could find an incomplete picture.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }
    TPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(path));
    picture.ReleaseBytes();
    // Holding no bytes and being empty are two different things: after the release the picture
    // still knows its file, so it does not count as empty.
    EXPECT_FALSE(picture.HoldsBytes());
    EXPECT_FALSE(picture.IsEmpty());
    EXPECT_EQ(picture.Bytes(), png);
    EXPECT_EQ(picture.ToImage().size(), QSize(30, 20));
    QFile::remove(path);
    EXPECT_FALSE(picture.IsEmpty());
    // The bytes were read again for the two checks above, yet the image is gone once the file is.
    // Reading again therefore does not keep them in memory, and a picture can be non-empty and
    // still have nothing to show.
    EXPECT_TRUE(picture.ToImage().isNull()) << "the file is gone";
    // Clearing makes the picture forget its file as well, and only then does it count as empty.
    picture.Clear();
    EXPECT_TRUE(picture.IsEmpty());

    TPicture given;
    given.SetBytes(png);
    // This picture came from bytes and has no file to read again. The release must leave it
    // unchanged, or the picture would be lost.
    given.ReleaseBytes();
    EXPECT_TRUE(given.HoldsBytes());
    // A failed load reports false and leaves the cleared picture empty, so it does not remember a
    // path that cannot be read.
    EXPECT_FALSE(picture.LoadFromFile(dir.filePath("missing.png")));
    EXPECT_TRUE(picture.IsEmpty());
}
}  // namespace
