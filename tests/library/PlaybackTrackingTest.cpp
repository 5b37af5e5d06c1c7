// The playback tracking's rules without a window: statuses and the
// countdown go in, rows and marks come out, on SQLite and MariaDB.
#include "core/Dates.h"
#include "core/OptionsStore.h"
#include "library/Database.h"
#include "library/MoviesDatabase.h"
#include "library/PlaybackTracking.h"
#include "tests/DatabaseFixture.h"

#include <gtest/gtest.h>

namespace {
constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;
constexpr qint64 TwoHours = 120 * Minute;

TMPCStatus Status(const QString& file, qint64 position, qint64 duration) {
    TMPCStatus status;
    status.FileName = file;
    status.State = TMPCState::mpcPlaying;
    status.PositionMS = position;
    status.DurationMS = duration;
    return status;
}

// --- The played-through rule ---------------------------------------------------------------

struct TThroughCase {
    const char* Name;
    qint64 Position;
    qint64 Length;
    bool PlayedThrough;
    bool ResumeOffered;
};
class PlayedThrough : public ::testing::TestWithParam<TThroughCase> {};

TEST_P(PlayedThrough, IsTheLastTenthBetweenTenSecondsAndTenMinutes) {
    EXPECT_EQ(IsPlayedThrough(GetParam().Position, GetParam().Length), GetParam().PlayedThrough);
    EXPECT_EQ(IsResumeOffered(GetParam().Position, GetParam().Length), GetParam().ResumeOffered);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, PlayedThrough,
    ::testing::Values(
        // A one-minute clip: the last ten seconds.
        TThroughCase{"ClipTenSecondsLeft", 50 * Second, Minute, false, true},
        TThroughCase{"ClipJustUnderTenSecondsLeft", 50 * Second + 1, Minute, true, false},
        TThroughCase{"ClipAtItsEnd", Minute, Minute, true, false},
        TThroughCase{"ClipPastItsEnd", Minute + 500, Minute, true, false},
        // A twenty-minute episode or file: its last tenth, two minutes.
        TThroughCase{"ShortTitleTwoMinutesLeft", 18 * Minute, 20 * Minute, false, true},
        TThroughCase{"ShortTitleJustUnderTwoMinutesLeft", 18 * Minute + 1, 20 * Minute, true, false},
        // A two-hour film: its credits, the last ten minutes (not its last tenth, 12 minutes).
        TThroughCase{"FilmElevenMinutesLeft", TwoHours - 11 * Minute, TwoHours, false, true},
        TThroughCase{"FilmTenMinutesLeft", TwoHours - 10 * Minute, TwoHours, false, true},
        TThroughCase{"FilmJustUnderTenMinutesLeft", TwoHours - 10 * Minute + 1, TwoHours, true, false},
        // Titles under a minute: the last ten seconds are all or most of
        // them, yet a title is never played through before it has played.
        TThroughCase{"FiveSecondClipAtItsStart", 0, 5 * Second, false, false},
        TThroughCase{"EightSecondClipAtItsStart", 0, 8 * Second, false, false},
        TThroughCase{"TenSecondClipAtItsStart", 0, 10 * Second, false, false},
        TThroughCase{"FiveSecondClipPlaying", 2 * Second, 5 * Second, true, false},
        TThroughCase{"HalfMinuteClipAtItsStart", 0, 30 * Second, false, false},
        TThroughCase{"HalfMinuteClipTenSecondsLeft", 20 * Second, 30 * Second, false, true},
        TThroughCase{"HalfMinuteClipJustUnderTenSecondsLeft", 20 * Second + 1, 30 * Second, true, false},
        TThroughCase{"AtTheStart", 0, TwoHours, false, false},
        TThroughCase{"PlayedThroughMark", -1, TwoHours, false, false},
        TThroughCase{"LengthUnknown", 5 * Minute, 0, false, false}),
    CaseName());

// --- One player at a time ------------------------------------------------------------------

// What a second launch does while the player of the first runs.
struct TLaunchStepCase {
    const char* Name;
    bool SameTitle;
    bool PlayerShown;     // its window came up
    bool StatusSeen;      // its status named the title
    bool StartingOver;    // the start time has passed
    bool PlayerEnded;
    bool TakesCommands;
    TLaunchStep Step;
};
class LaunchStep : public ::testing::TestWithParam<TLaunchStepCase> {};

TEST_P(LaunchStep, FollowsTheRunningPlayer) {
    const TLaunchStepCase& c = GetParam();
    TPlaybackTracker tracker;
    const TPlayedTitle alien = TPlayedTitle::OfFile("/media/films", "Alien.mkv");
    EXPECT_EQ(tracker.StepForLaunch(alien, c.TakesCommands), TLaunchStep::Start);  // nothing launched yet
    const quint64 playback = tracker.BeginPlayback(alien);
    if (c.PlayerShown) tracker.PlayerShown(playback);
    if (c.StatusSeen) tracker.StatusRead(playback, Status("Alien.mkv", 0, Minute), true);
    if (c.StartingOver) tracker.StartingMs = 0;
    if (c.PlayerEnded) tracker.PlayerEnded(playback);
    // The folder as another launcher writes it.
    const TPlayedTitle next = c.SameTitle ? TPlayedTitle::OfFile("/media/films/", "Alien.mkv")
                                          : TPlayedTitle::OfFile("/media/films", "Heat.mkv");
    EXPECT_EQ(tracker.StepForLaunch(next, c.TakesCommands), c.Step);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, LaunchStep,
    ::testing::Values(
        TLaunchStepCase{"SameTitleStarting", true, false, false, false, false, true, TLaunchStep::Ignore},
        TLaunchStepCase{"SameTitleStartingInAnotherPlayer", true, false, false, false, false, false,
                        TLaunchStep::Ignore},
        TLaunchStepCase{"SameTitleWindowUp", true, true, false, false, false, true, TLaunchStep::EndPlayerFirst},
        TLaunchStepCase{"SameTitleStatusSeen", true, false, true, false, false, true, TLaunchStep::EndPlayerFirst},
        TLaunchStepCase{"SameTitleLongAfterItsLaunch", true, false, false, true, false, false,
                        TLaunchStep::StartAndFollow},
        TLaunchStepCase{"OtherTitleStarting", false, false, false, false, false, true, TLaunchStep::EndPlayerFirst},
        TLaunchStepCase{"OtherTitlePlaying", false, true, true, false, false, true, TLaunchStep::EndPlayerFirst},
        TLaunchStepCase{"OtherTitleInAPlayerWithoutCommands", false, true, false, false, false, false,
                        TLaunchStep::StartAndFollow},
        TLaunchStepCase{"PlayerEnded", true, false, false, false, true, true, TLaunchStep::Start}),
    CaseName());

// Ctrl+Enter right after Enter asks for the other program on purpose: that is
// a launch of its own, not a second press of the same one.
TEST(LaunchStep, TheOtherProgramForTheSameTitleIsALaunchOfItsOwn) {
    TPlaybackTracker tracker;
    TPlayedTitle alien = TPlayedTitle::OfFile("/media/films", "Alien.mkv");
    alien.Program = "/usr/bin/korlumax-player";
    tracker.BeginPlayback(alien);
    TPlayedTitle again = alien;
    EXPECT_EQ(tracker.StepForLaunch(again, true), TLaunchStep::Ignore);
    again.Program = "/usr/bin/vlc";
    EXPECT_EQ(tracker.StepForLaunch(again, true), TLaunchStep::EndPlayerFirst);
    EXPECT_EQ(tracker.StepForLaunch(again, false), TLaunchStep::StartAndFollow);
}

// --- With the library database -------------------------------------------------------------

// The marks the tracker hands to the screens, by name.
struct TMarkLog {
    QStringList Calls;
    void Install(TPlaybackMarks& marks) {
        marks.FilmWatched = [this](const TMoviePtr& movie) { Calls << "film watched " + movie->imdbName; };
        marks.EpisodeWatched = [this](const TEpisodePtr& episode) { Calls << "episode watched " + episode->Filename; };
        marks.FilePlayed = [this](const QString& folder, const QString& file) {
            Calls << "file played " + folder + "/" + file;
        };
        marks.FilmPositionRead = [this](const TMoviePtr& movie) {
            Calls << QString("film at %1 of %2").arg(movie->PlayPosition).arg(movie->PlayLength);
        };
        marks.FilmPlayedThrough = [this](const TMoviePtr& movie) { Calls << "film played through " + movie->imdbName; };
    }
};

class PlaybackTracking : public DatabaseTest {
protected:
    void SetUp() override {
        if (!SetUpLibrary()) return;
        db->Run({"INSERT INTO movies (Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre, Runtime,"
                 " Picture, Bluray, PlayPosition, PlayLength)"
                 " VALUES ('Alien (1979)', 'tt1', 'Alien (1979)', '', '', '', '', '', '', '', 0, 600000, 7200000)",
                 "INSERT INTO played (Filename, Lastplayed, PlayPosition, PlayLength)"
                 " VALUES ('clip.mkv', '01-01-2024', 5000, 60000)"});
        LoadMovieDtos();
        LoadPlayedDtos();
        SetFixedNow(QDateTime(QDate(2024, 3, 9), QTime(21, 0)));
        log.Install(tracker.Marks);
        film = std::make_shared<TMovie>();
        film->imdbName = "Alien (1979)";
        film->DBId = 1;
        film->PlayPosition = 10 * Minute;
        film->PlayLength = TwoHours;
        episode = std::make_shared<TEpisode>();
        episode->Id = 401;
        episode->Filename = "Show.S01E01.mkv";
    }
    void TearDown() override {
        SetFixedNow(QDateTime());
        MovieDtos.clear();
        PlayedDtos.clear();
        DatabaseTest::TearDown();
    }
    quint64 PlayFilm() { return tracker.BeginPlayback(TPlayedTitle::OfFilm(film, "/media/films", "Alien.mkv")); }
    quint64 PlayClip() { return tracker.BeginPlayback(TPlayedTitle::OfFile("/media/clips", "Clip.mkv")); }
    TRows MovieRow() const { return db->Rows("SELECT PlayPosition, PlayLength FROM movies WHERE Id = 1"); }
    TRows PlayedRows() const {
        return db->Rows("SELECT Filename, Lastplayed, PlayPosition, PlayLength FROM played ORDER BY Id");
    }

    TPlaybackTracker tracker;
    TMarkLog log;
    TMoviePtr film;
    TEpisodePtr episode;
};

TEST_P(PlaybackTracking, FilmKeepsItsPositionUntilItIsPlayedThrough) {
    const quint64 playback = PlayFilm();
    EXPECT_FALSE(tracker.SeenPlaying(playback));
    tracker.StatusRead(playback, Status("Alien.mkv", 30 * Minute, TwoHours), true);
    EXPECT_TRUE(tracker.SeenPlaying(playback));
    EXPECT_EQ(MovieRow(), (TRows{{30 * Minute, TwoHours}}));
    EXPECT_EQ(film->PlayPosition, 30 * Minute);
    EXPECT_EQ(GetMovieDtoById(1)->PlayPosition, 30 * Minute);  // a list built again resumes there

    tracker.StatusRead(playback, Status("Alien.mkv", TwoHours - 30 * Second, TwoHours), true);
    EXPECT_EQ(MovieRow(), (TRows{{-1LL, TwoHours}}));
    EXPECT_EQ(film->PlayPosition, -1);
    EXPECT_EQ(GetMovieDtoById(1)->PlayPosition, -1);
    // Seeking back after the end changes nothing more.
    tracker.StatusRead(playback, Status("Alien.mkv", 40 * Minute, TwoHours), true);
    EXPECT_EQ(MovieRow(), (TRows{{-1LL, TwoHours}}));
    EXPECT_EQ(log.Calls, (QStringList{QString("film at %1 of %2").arg(30 * Minute).arg(TwoHours),
                                      QString("film at %1 of %2").arg(TwoHours - 30 * Second).arg(TwoHours),
                                      "film played through Alien (1979)"}));
    EXPECT_EQ(PlayedRows().size(), 1);
}

// A file played to its end can be played again: it starts from the beginning.
TEST_P(PlaybackTracking, FilePlayedToItsEndStartsFromTheBeginningNextTime) {
    setOption("useresume", "1");
    EXPECT_EQ(FileStartPosition("Clip.mkv"), 5000);
    const quint64 playback = PlayClip();
    tracker.StatusRead(playback, Status("Clip.mkv", 20 * Second, Minute), true);
    EXPECT_EQ(PlayedRows(), (TRows{{"clip.mkv", "01-01-2024", 20 * Second, Minute}}));
    EXPECT_EQ(FileStartPosition("Clip.mkv"), 20 * Second);
    // The player's last poll comes a second before it quits.
    tracker.StatusRead(playback, Status("Clip.mkv", Minute - Second, Minute), true);
    EXPECT_EQ(PlayedRows(), (TRows{{"clip.mkv", "01-01-2024", -1LL, Minute}}));
    EXPECT_EQ(GetPlayedDto("clip.mkv")->PlayPosition, -1);
    EXPECT_EQ(FileStartPosition("Clip.mkv"), 0);
    // Played again, it keeps its positions as before.
    const quint64 again = PlayClip();
    tracker.StatusRead(again, Status("Clip.mkv", 12 * Second, Minute), true);
    EXPECT_EQ(PlayedRows(), (TRows{{"clip.mkv", "01-01-2024", 12 * Second, Minute}}));
    EXPECT_TRUE(log.Calls.isEmpty());
}

struct TStartCase {
    const char* Name;
    const char* Resume;
    qint64 Position;  // of the play record; -2: no record
    qint64 Length;
    std::optional<qint64> Start;
};
// Where a file of the lists starts (a record written by an older version may
// hold a position in the last seconds).
TEST_P(PlaybackTracking, FileStartsWhereItsRecordSays) {
    const TStartCase cases[] = {
        {"ResumeOff", "0", 5000, Minute, std::nullopt},
        {"NoRecord", "1", -2, 0, std::nullopt},
        {"AtItsPosition", "1", 20 * Second, Minute, 20 * Second},
        {"AtZero", "1", 0, Minute, 0},
        {"PlayedThrough", "1", -1, Minute, 0},
        {"StoredInTheLastSeconds", "1", Minute - 2 * Second, Minute, 0},
    };
    for (const TStartCase& c : cases) {
        SCOPED_TRACE(c.Name);
        setOption("useresume", c.Resume);
        PlayedDtos.clear();
        if (c.Position != -2) {
            auto record = std::make_shared<TPlayed_Dto>();
            record->Id = 1;
            record->Filename = "clip.mkv";
            record->PlayPosition = c.Position;
            record->PlayLength = c.Length;
            PlayedDtos.insert("clip.mkv", record);
        }
        EXPECT_EQ(FileStartPosition("CLIP.mkv"), c.Start);
    }
}

TEST_P(PlaybackTracking, FileWithoutRecordOrAtZeroStoresNoPosition) {
    tracker.StatusRead(tracker.BeginPlayback(TPlayedTitle::OfFile("/media/clips", "new.mkv")),
                       Status("new.mkv", 20 * Second, Minute), true);
    const quint64 playback = PlayClip();
    tracker.StatusRead(playback, Status("Clip.mkv", 0, Minute), true);
    EXPECT_EQ(PlayedRows(), (TRows{{"clip.mkv", "01-01-2024", 5000LL, 60000LL}}));
    EXPECT_EQ(GetPlayedDto("clip.mkv")->PlayPosition, 0);  // the record follows the player
}

TEST_P(PlaybackTracking, EpisodeKeepsNoPosition) {
    const quint64 playback = tracker.BeginPlayback(TPlayedTitle::OfEpisode(episode, "/media/tv/Show/Season 01"));
    EXPECT_EQ(tracker.Title().FileName, "Show.S01E01.mkv");
    tracker.StatusRead(playback, Status("Show.S01E01.mkv", 20 * Minute, 45 * Minute), true);
    tracker.StatusRead(playback, Status("Show.S01E01.mkv", 45 * Minute, 45 * Minute), true);
    EXPECT_TRUE(tracker.SeenPlaying(playback));
    EXPECT_EQ(MovieRow(), (TRows{{600000LL, 7200000LL}}));
    EXPECT_EQ(PlayedRows().size(), 1);
    EXPECT_TRUE(log.Calls.isEmpty());
}

// Only the launched file's status counts: not another file, not a page
// without a position, not a poll of an earlier playback, nothing once the
// player has ended.
TEST_P(PlaybackTracking, StatusOfAnythingButTheLaunchedFileStoresNothing) {
    const quint64 earlier = PlayClip();
    const quint64 playback = PlayFilm();
    const struct {
        const char* Name;
        quint64 Playback;
        TMPCStatus Status;
        bool PositionRead;
    } cases[] = {
        {"AnotherFile", playback, Status("Other.mkv", 30 * Minute, TwoHours), true},
        {"SameNameOtherCase", playback, Status("alien.mkv", 30 * Minute, TwoHours), true},
        {"NoFile", playback, Status("", 30 * Minute, TwoHours), true},
        {"NoLength", playback, Status("Alien.mkv", 30 * Minute, 0), true},
        {"PositionNotANumber", playback, Status("Alien.mkv", 0, TwoHours), false},
        {"EarlierPlayback", earlier, Status("Alien.mkv", 30 * Minute, TwoHours), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        tracker.StatusRead(c.Playback, c.Status, c.PositionRead);
        EXPECT_EQ(MovieRow(), (TRows{{600000LL, 7200000LL}}));
        EXPECT_EQ(film->PlayPosition, 10 * Minute);
    }
    EXPECT_FALSE(tracker.SeenPlaying(playback));
    tracker.PlayerEnded(playback);
    EXPECT_FALSE(tracker.Playing());
    tracker.StatusRead(playback, Status("Alien.mkv", 30 * Minute, TwoHours), true);
    EXPECT_EQ(MovieRow(), (TRows{{600000LL, 7200000LL}}));
    EXPECT_TRUE(log.Calls.isEmpty());
}

// A key during playback does not end it: the positions go on being stored
// under the launched film. The poll then waits its ticks again.
TEST_P(PlaybackTracking, AKeyDuringPlaybackKeepsStoring) {
    const quint64 playback = PlayFilm();
    for (int tick = 1; tick <= 6; ++tick) EXPECT_FALSE(tracker.PollDue()) << tick;
    EXPECT_TRUE(tracker.PollDue());
    tracker.KeyPressed();
    for (int tick = 1; tick <= 7; ++tick) EXPECT_FALSE(tracker.PollDue()) << tick;
    EXPECT_TRUE(tracker.PollDue());
    tracker.StatusRead(playback, Status("Alien.mkv", 45 * Minute, TwoHours), true);
    EXPECT_EQ(MovieRow(), (TRows{{45 * Minute, TwoHours}}));
    // An ended playback polls no more.
    tracker.PlayerEnded(playback);
    EXPECT_FALSE(tracker.PollDue());
}

// The countdown marks the title of the latest launch, once, while its player runs.
TEST_P(PlaybackTracking, CountdownMarksTheLaunchedTitle) {
    const quint64 first = PlayClip();
    tracker.PlayerEnded(first);
    PlayFilm();
    tracker.CountdownEnded(true);
    tracker.CountdownEnded(true);
    EXPECT_EQ(log.Calls, QStringList{"film watched Alien (1979)"});

    log.Calls.clear();
    tracker.BeginPlayback(TPlayedTitle::OfEpisode(episode, "/media/tv/Show/Season 01"));
    tracker.CountdownEnded(true);
    EXPECT_EQ(log.Calls, QStringList{"episode watched Show.S01E01.mkv"});

    log.Calls.clear();
    tracker.BeginPlayback(TPlayedTitle::OfFile("/media/clips", "New Clip.MKV"));
    tracker.CountdownEnded(true);
    EXPECT_EQ(log.Calls, QStringList{"file played /media/clips/New Clip.MKV"});
    EXPECT_EQ(PlayedRows(), (TRows{{"clip.mkv", "01-01-2024", 5000LL, 60000LL}, {"new clip.mkv", "09-03-2024", {}, {}}}));
}

TEST_P(PlaybackTracking, CountdownMarksNothingOnceThePlayerIsGone) {
    PlayFilm();
    tracker.CountdownEnded(false);  // the program no longer runs
    const quint64 playback = PlayClip();
    tracker.PlayerEnded(playback);  // it ended (with an error, or stopped early)
    tracker.CountdownEnded(true);
    tracker.CountdownEnded(true);  // no launch since
    EXPECT_TRUE(log.Calls.isEmpty());
    EXPECT_EQ(PlayedRows(), (TRows{{"clip.mkv", "01-01-2024", 5000LL, 60000LL}}));
}

INSTANTIATE_DATABASE_TEST(PlaybackTracking);

// Without a database a file keeps nothing: no position, no mark.
TEST(PlaybackTrackingWithoutDatabase, FileKeepsNothing) {
    TempAppFolder home;
    home.WriteSettings({{"useresume", "1"}});
    LoadOptionStore([](const QString&, const QString& stored) { return stored; });
    myCon().Close();  // an earlier test of the same run may have left one open
    TPlaybackTracker tracker;
    TMarkLog log;
    log.Install(tracker.Marks);
    EXPECT_EQ(FileStartPosition("clip.mkv"), std::nullopt);
    const quint64 playback = tracker.BeginPlayback(TPlayedTitle::OfFile("/media/clips", "clip.mkv"));
    tracker.StatusRead(playback, Status("clip.mkv", 20 * Second, Minute), true);
    tracker.CountdownEnded(true);
    EXPECT_TRUE(log.Calls.isEmpty());
}
}  // namespace
