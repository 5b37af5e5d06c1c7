// Player launch and playback tracking of the main window: the launch
// arguments, the 90-second watched mark, the one-second focus keeper and the
// status poll that stores resume positions. The player's status page is a
// fake web server on 127.0.0.1 read by the real HTTP client; windows, running
// programs, the launcher and the clock are stand-ins.
#include "core/BundledPlayer.h"
#include "screens/Debug.h"
#include "app/Main.h"
#include "screens/Progress.h"
#include "core/Dates.h"
#include "core/Logging.h"
#include "library/Database.h"
#include "platform/Launcher.h"
#include "platform/Processes.h"
#include "platform/WindowSearch.h"
#include "tests/DatabaseFixture.h"
#include "tests/Fixtures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QLocale>
#include <gtest/gtest.h>
#include <httplib.h>
#include <utility>
#include <vector>

namespace {
// --- The player's status page ----------------------------------------------------

using TStatusFields = std::vector<std::pair<QString, QString>>;

// A page in the player's format: one element per value, known by its id.
QByteArray StatusPage(const TStatusFields& fields) {
    QByteArray html =
        "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>Status</title></head>\n<body>\n"
        "<h1>Now playing</h1>\n";
    for (const auto& [id, text] : fields) {
        html += "<p id=\"" + id.toUtf8() + "\">" + text.toHtmlEscaped().toUtf8() + "</p>\n";
    }
    return html + "</body>\n</html>\n";
}

QString Clock(qint64 ms) {
    const qint64 s = ms / 1000;
    return QString("%1:%2:%3").arg(s / 3600, 2, 10, QChar('0')).arg(s / 60 % 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'));
}

TStatusFields Playing(const QString& file, qint64 position, qint64 duration) {
    return {{"file", file},
            {"filepatharg", "%2Fmedia%2Ffilms%2F" + file},
            {"filepath", "/media/films/" + file},
            {"filedir", "/media/films"},
            {"state", "2"},
            {"statestring", "Playing"},
            {"position", QString::number(position)},
            {"positionstring", Clock(position)},
            {"duration", QString::number(duration)},
            {"durationstring", Clock(duration)},
            {"volumelevel", "80"},
            {"muted", "0"},
            {"playbackrate", "1"},
            {"size", "4.2 GB"},
            {"reloadtime", "0"}};
}

// The fields with one value changed (or added).
TStatusFields With(TStatusFields fields, const QString& id, const QString& text) {
    for (auto& field : fields) {
        if (field.first == id) {
            field.second = text;
            return fields;
        }
    }
    fields.emplace_back(id, text);
    return fields;
}

TStatusFields Without(TStatusFields fields, const QString& id) {
    std::erase_if(fields, [&](const auto& field) { return field.first == id; });
    return fields;
}

constexpr qint64 Minute = 60000;
constexpr qint64 TwoHours = 120 * Minute;

// --- Stand-ins ---------------------------------------------------------------------

// The desktop's windows: a list the test sets, the active one, and every
// request to change them.
class TFakeDesktop : public TWindowBackend {
public:
    std::vector<TWindowInfo> Windows;
    TWindowHandle Active = NoWindow;
    QStringList Requests;

    std::vector<TWindowInfo> TopLevelWindows() override { return Windows; }
    TWindowHandle ActiveWindow() override { return Active; }
    void Activate(TWindowHandle window) override {
        Requests << QString("activate %1").arg(window);
        Active = window;
    }
    void SetStayOnTop(TWindowHandle window, bool onTop) override {
        Requests << QString("%1 %2").arg(onTop ? "on top" : "normal").arg(window);
    }

    void Add(TWindowHandle handle, qint64 pid, const QString& className, const QString& title) {
        TWindowInfo info;
        info.Handle = handle;
        info.ProcessId = pid;
        info.ClassName = className;
        info.Title = title;
        info.Visible = true;
        Windows.push_back(info);
    }
    void Remove(TWindowHandle handle) {
        std::erase_if(Windows, [&](const TWindowInfo& w) { return w.Handle == handle; });
    }
};

constexpr TWindowHandle MainWindow = 100;
constexpr TWindowHandle PlayerWin = 200;
constexpr TWindowHandle BrowserWin = 300;
constexpr TWindowHandle OtherWin = 400;

// The screens of later units: visibility flags the test sets, and every call
// the tracking makes, by name.
struct TScreens {
    QStringList Calls;
    bool MovieInfo = false, MoviePage = false, MovieList = false, Series = false, Modern = false, Home = false,
         MoviesRows = false, Others = false;
    TMoviePtr PageMovie, SelectedMovie;
    TNewMoviePtr HomeTile, MoviesTile;
    QString MarkWrites = "09-03-2024";  // what marking a movie watched writes in its lastplayed

    void Install(TPlaybackScreens& p) {
        p.MovieInfoVisible = [this] { return MovieInfo; };
        p.MoviePageVisible = [this] { return MoviePage; };
        p.GetMovie = [this] { return PageMovie; };
        p.SetPlayTime = [this](qint64 position, qint64 length) {
            Calls << QString("SetPlayTime %1 %2").arg(position).arg(length);
            if (PageMovie->PlayPosition == -1) return;
            PageMovie->PlayPosition = position;
            PageMovie->PlayLength = length;
        };
        p.SetNextMovie = [this] { Calls << "SetNextMovie"; };
        p.SetLayoutButtons = [this] { Calls << "SetLayoutButtons"; };
        p.SelectPlayButton = [this] { Calls << "SelectPlayButton"; };
        p.MovieListVisible = [this] { return MovieList; };
        p.movieSelected = [this] { return SelectedMovie; };
        p.SetMovieWatched = [this](const TMoviePtr& movie) {
            Calls << "SetMovieWatched " + movie->imdbName;
            movie->lastplayed = MarkWrites;
        };
        p.SeriesScreenVisible = [this] { return Series; };
        p.SetEpisodeWatched = [this] { Calls << "SetEpisodeWatched"; };
        p.ModernMenuVisible = [this] { return Modern; };
        p.HomeModernVisible = [this] { return Home; };
        p.HomeSelectedMovie = [this] { return HomeTile; };
        p.HomeCreateMovieDateLabel = [this](const TNewMoviePtr& tile) {
            Calls << "HomeCreateMovieDateLabel " + tile->Movie->imdbName;
        };
        p.HomeDestroy = [this] { Calls << "HomeDestroy"; };
        p.MoviesModernVisible = [this] { return MoviesRows; };
        p.MoviesSelectedMovie = [this] { return MoviesTile; };
        p.MoviesCreateMovieDateLabel = [this](const TNewMoviePtr& tile) {
            Calls << "MoviesCreateMovieDateLabel " + tile->Movie->imdbName;
        };
        p.OthersModernVisible = [this] { return Others; };
        p.WatchedFile = [this] { Calls << "WatchedFile"; };
    }
};

TMoviePtr Movie(const QString& title, int dbId = 0, qint64 position = 0) {
    auto movie = std::make_shared<TMovie>();
    movie->imdbName = title;
    movie->DBId = dbId;
    movie->PlayPosition = position;
    movie->lastplayed = "Never";
    return movie;
}

TNewMoviePtr Tile(const TMoviePtr& movie) {
    auto tile = std::make_shared<TNewMovie>();
    tile->Movie = movie;
    return tile;
}

struct TLaunch {
    QString Program;
    QStringList Arguments;
};

// Everything around the main window that the tracking talks to, in place for
// the life of the object: the status page, the desktop, the running programs,
// the launcher and the clock; and a main window built on the program folder.
class TPlayerWorld {
public:
    explicit TPlayerWorld(const TempAppFolder& home) {
        home.WriteServices({{"player_status", Server.BaseUrl()}});
        SetWindowBackend(Desktop);
        SetProcessSearchHook([this](const QString& name) -> qint64 {
            for (auto it = Running.cbegin(); it != Running.cend(); ++it) {
                if (SameExecutableName(it.key(), name)) return it.value();
            }
            return 0;
        });
        SetLauncherHook([this](const QString& program, const QStringList& arguments) {
            Launches.push_back({program, arguments});
            return NextLaunch;
        });
        SetFixedNow(QDateTime(QDate(2024, 3, 9), QTime(21, 5, 30)));
        Main = std::make_unique<Tfrm_main>();
        // The tests drive the timers by calling their events.
        Main->TimerActive->stop();
        Main->TimerClock->stop();
        Screens.Install(Main->Playback);
        FileList = std::make_unique<QListWidget>();
        FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        FileList->hide();
        Main->Playback.fileList = FileList.get();
        Desktop->Add(MainWindow, 1, "Korlumax", "frm_main");
        Desktop->Add(OtherWin, 2, "Terminal", "a terminal");
        Desktop->Active = MainWindow;
        PlayingDbId = 0;
        StatusPollDelay = -1;
        PlayFolder.clear();
        PlayFileName.clear();
        PlayerExeName.clear();
    }
    ~TPlayerWorld() {
        Main.reset();
        FileList.reset();
        SetWindowBackend(nullptr);
        SetProcessSearchHook(nullptr);
        SetLauncherHook(nullptr);
        SetFixedNow(QDateTime());
        PlayingDbId = 0;
        StatusPollDelay = -1;
        PlayFolder.clear();
        PlayFileName.clear();
        PlayerExeName.clear();
    }

    void Serve(const TStatusFields& fields) { Serve(StatusPage(fields)); }
    void Serve(const QByteArray& page, const QByteArray& type = "text/html") {
        Server.Route("/variables.html", TFakeReply{200, page, type});
    }
    int Polls() const { return Server.RequestCount("/variables.html"); }

    // The player runs with its window, the one the resume option polls.
    void PlayerRuns() {
        Running.insert("mpc-hc64", 4000);
        Desktop->Add(PlayerWin, 4000, "MediaPlayerClassicW", "Alien (1979).mkv");
    }
    void PlayerEnds() {
        Running.remove("mpc-hc64");
        Desktop->Remove(PlayerWin);
        if (Desktop->Active == PlayerWin) Desktop->Active = NoWindow;
    }
    // Polling on: resume on and the poll delay passed.
    void Polling() {
        Tfr_options::setOption("useresume", "1");
        StatusPollDelay = 6;
    }

    FakeWebServer Server;
    std::shared_ptr<TFakeDesktop> Desktop = std::make_shared<TFakeDesktop>();
    QMap<QString, qint64> Running;
    std::vector<TLaunch> Launches;
    TLaunchResult NextLaunch{true, 4000, {}, {}};
    TScreens Screens;
    std::unique_ptr<QListWidget> FileList;
    std::unique_ptr<Tfrm_main> Main;
};

class Playback : public ::testing::Test {
protected:
    TempAppFolder home;
    TPlayerWorld world{home};
    Tfrm_main& main = *world.Main;
};

// --- Launch ----------------------------------------------------------------------

struct TProgramNameCase {
    const char* Name;
    QString Location;
    QString ExeName;
};
class ProgramName : public Playback, public ::testing::WithParamInterface<TProgramNameCase> {};

TEST_P(ProgramName, IsTheFileNameOfTheProgram) {
    main.SetProgramName(GetParam().Location);
    EXPECT_EQ(PlayerExeName, GetParam().ExeName);
}

INSTANTIATE_TEST_SUITE_P(
    Launch, ProgramName,
    ::testing::Values(TProgramNameCase{"LinuxPath", "/usr/bin/mpv", "mpv"},
                      TProgramNameCase{"WindowsPath", "C:\\Program Files\\MPC-HC\\mpc-hc64.exe", "mpc-hc64.exe"},
                      TProgramNameCase{"BareName", "vlc", "vlc"},
                      TProgramNameCase{"WineUnderLinux", "/opt/wine/drive_c/MPC-HC\\mpc-hc64.exe", "mpc-hc64.exe"},
                      TProgramNameCase{"Empty", "", ""}),
    CaseName());

// No media program chosen: the bundled player plays; the stored value stays empty.
TEST_F(Playback, AnEmptyMediaProgramIsTheBundledPlayer) {
    Tfr_options::setOption("mediaprogram", "");
    Tfr_options::setOption("Exceptionprogram", "");
    EXPECT_EQ(Tfrm_main::PlayerProgram(false), BundledPlayer());
    EXPECT_EQ(QFileInfo(Tfrm_main::PlayerProgram(false)).fileName(), "korlumax-player");
    EXPECT_EQ(Tfrm_main::PlayerProgram(true), "");  // the alternative program has no stand-in
    EXPECT_EQ(Tfrm_main::GetOption("mediaprogram", "x"), "");
    Tfr_options::setOption("mediaprogram", "/usr/bin/mpv");
    EXPECT_EQ(Tfrm_main::PlayerProgram(false), "/usr/bin/mpv");

    // The program's own: beside its executable.
    const TBundledPlayerFolder besideTheProgram{QString()};
    EXPECT_EQ(BundledPlayer(), QCoreApplication::applicationDirPath() + "/korlumax-player");
}

TEST_F(Playback, LaunchPassesTheFileAndSwitchesAsSeparateArguments) {
    const QString folder = "/media/films/Tom & Jerry; \"$(x)\"";
    main.LaunchPlayer("/opt/players/mpc-hc64.exe", folder, "Tom & Jerry <1>.mkv");
    main.LaunchPlayer("/usr/bin/mpv", "/media/films/", "Alien.mkv", 0);
    main.LaunchPlayer("/usr/bin/mpv", "/media/films", "Alien.mkv", 5400123);
    ASSERT_EQ(world.Launches.size(), 3u);
    EXPECT_EQ(world.Launches[0].Program, "/opt/players/mpc-hc64.exe");
    EXPECT_EQ(world.Launches[0].Arguments, QStringList({folder + "/Tom & Jerry <1>.mkv", "/fullscreen"}));
    // Resuming from the very start still says where.
    EXPECT_EQ(world.Launches[1].Arguments, QStringList({"/media/films/Alien.mkv", "/fullscreen", "/start", "0"}));
    EXPECT_EQ(world.Launches[2].Arguments,
              QStringList({"/media/films/Alien.mkv", "/fullscreen", "/start", "5400123"}));
    EXPECT_EQ(PlayerExeName, "mpv");
}

TEST_F(Playback, SecondLaunchKeepsTheRunningCountdown) {
    EXPECT_FALSE(main.Timer->isActive());
    main.LaunchPlayer("/usr/bin/mpv", "/media/films", "One.mkv");
    ASSERT_TRUE(main.Timer->isActive());
    EXPECT_EQ(main.Timer->interval(), 90000);
    EXPECT_TRUE(main.Timer->isSingleShot());
    // Restarting a timer gives it a new id; a countdown that goes on keeps its own.
    const int countdown = main.Timer->timerId();
    main.LaunchPlayer("/usr/bin/mpv", "/media/films", "Two.mkv");
    EXPECT_TRUE(main.Timer->isActive());
    EXPECT_EQ(main.Timer->timerId(), countdown);
    // Once the mark has run, the next launch arms it again.
    main.TimerTimer();
    EXPECT_FALSE(main.Timer->isActive());
    main.LaunchPlayer("/usr/bin/mpv", "/media/films", "Three.mkv");
    EXPECT_TRUE(main.Timer->isActive());
}

TEST_F(Playback, MovieLauncherKeepsTheMovieOnlyWhenThePlayerStarted) {
    PlayingDbId = 3;
    StatusPollDelay = -1;
    world.NextLaunch = TLaunchResult{false, 0, "file not found", "ENOENT"};
    const qsizetype before = LogLines().size();
    EXPECT_FALSE(main.NoteMovieStart(main.LaunchPlayer("/usr/bin/mpv", "/f", "a.mkv"), 12));
    EXPECT_EQ(LogLines().mid(before), QStringList{"Error opening file, code: ENOENT"});
    EXPECT_EQ(PlayingDbId, 3);
    EXPECT_EQ(StatusPollDelay, -1);

    world.NextLaunch = TLaunchResult{true, 4000, {}, {}};
    EXPECT_TRUE(main.NoteMovieStart(main.LaunchPlayer("/usr/bin/mpv", "/f", "a.mkv"), 12));
    EXPECT_EQ(PlayingDbId, 12);
    EXPECT_EQ(StatusPollDelay, 0);
    EXPECT_EQ(LogLines().size(), before + 1);

    // The episode launcher notes the episode whatever the start gave.
    StatusPollDelay = -1;
    main.NoteEpisodeStart(0);
    EXPECT_EQ(PlayingDbId, 0);
    EXPECT_EQ(StatusPollDelay, 0);
}

// A program that is not there: the real launcher fails with a code, and the
// 90-second mark finds no player and marks nothing.
TEST_F(Playback, MissingOrNotExecutableProgramIsLoggedAndMarksNothing) {
    SetLauncherHook(nullptr);
    SetProcessSearchHook(nullptr);
    home.WriteFile("player.sh", "#!/bin/sh\n");  // not executable
    struct {
        QString Program;
        const char* Code;
    } cases[] = {{home.File("no-such-player-7f3a"), "ENOENT"}, {home.File("player.sh"), "EACCES"}};
    for (const auto& c : cases) {
        const qsizetype before = LogLines().size();
        EXPECT_FALSE(main.NoteMovieStart(main.LaunchPlayer(c.Program, home.Path(), "a.mkv"), 7));
        EXPECT_EQ(LogLines().mid(before), QStringList{QString("Error opening file, code: ") + c.Code});
        EXPECT_NE(PlayingDbId, 7);
    }
    world.Screens.MovieList = true;
    world.Screens.SelectedMovie = Movie("Alien (1979)");
    main.TimerTimer();
    EXPECT_TRUE(world.Screens.Calls.isEmpty());
}

// --- The file lists -----------------------------------------------------------------

struct TCaptionCase {
    const char* Name;
    QString Caption;
    QString File;
};
class FileListCaption : public Playback, public ::testing::WithParamInterface<TCaptionCase> {};

TEST_P(FileListCaption, PlaysTheFileNameWithoutItsPlayedMark) {
    PlayFolder = "/media/other";
    world.FileList->addItems({"first.mkv", GetParam().Caption});
    main.PlayMediaFile("/usr/bin/mpv", 1);
    EXPECT_EQ(PlayFileName, GetParam().File);
    ASSERT_EQ(world.Launches.size(), 1u);
    EXPECT_EQ(world.Launches[0].Arguments, QStringList({"/media/other/" + GetParam().File, "/fullscreen"}));
    EXPECT_TRUE(main.Timer->isActive());
    // The file lists leave the played item and the poll alone.
    EXPECT_EQ(PlayingDbId, 0);
    EXPECT_EQ(StatusPollDelay, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Launch, FileListCaption,
    ::testing::Values(TCaptionCase{"PlainName", "Holiday.mkv", "Holiday.mkv"},
                      TCaptionCase{"DateMark", "Holiday.mkv <24-12-2023>", "Holiday.mkv"},
                      TCaptionCase{"MarkWithoutDate", "Holiday.mkv <*>", "Holiday.mkv"},
                      TCaptionCase{"AngleInTheName", "Best of <2023>.mkv", "Best of <2023>.mkv"},
                      TCaptionCase{"AngleInTheNameAndMark", "a <b> c.mkv <01-02-2024>", "a <b> c.mkv"},
                      TCaptionCase{"NameEndsLikeAMarkWithoutBlank", "clip<01-02-2024>", "clip<01-02-2024>"},
                      TCaptionCase{"OtherDateForm", "clip.mkv <2024-02-01>", "clip.mkv <2024-02-01>"},
                      TCaptionCase{"OnlyTheLastMarkGoes", "x <*> <05-05-2020>", "x <*>"}),
    CaseName());

TEST_F(Playback, FileListEntryThatIsNotThereStartsNothing) {
    world.FileList->addItems({"one.mkv"});
    main.PlayMediaFile("/usr/bin/mpv", 1);
    main.PlayMediaFile("/usr/bin/mpv", -1);
    EXPECT_TRUE(world.Launches.empty());
    main.Playback.fileList = nullptr;
    main.PlayMediaFile("/usr/bin/mpv", 0);
    EXPECT_TRUE(world.Launches.empty());
}

TEST_F(Playback, OtherFolderFileKeepsTheFileListsState) {
    PlayFolder = "/media/other";
    PlayFileName = "kept.mkv";
    main.PlayMediaFile("/usr/bin/vlc", "/media/clips", "Clip <1>.mkv");
    ASSERT_EQ(world.Launches.size(), 1u);
    EXPECT_EQ(world.Launches[0].Program, "/usr/bin/vlc");
    EXPECT_EQ(world.Launches[0].Arguments, QStringList({"/media/clips/Clip <1>.mkv", "/fullscreen"}));
    EXPECT_EQ(PlayFolder, "/media/other");
    EXPECT_EQ(PlayFileName, "kept.mkv");
    EXPECT_EQ(PlayerExeName, "vlc");
}

TEST_F(Playback, PlayerProgramComesFromTheOptions) {
    Tfr_options::setOption("mediaprogram", "/usr/bin/mpv");
    Tfr_options::setOption("Exceptionprogram", "/usr/bin/vlc");
    EXPECT_EQ(Tfrm_main::PlayerProgram(false), "/usr/bin/mpv");
    EXPECT_EQ(Tfrm_main::PlayerProgram(true), "/usr/bin/vlc");
}

// --- The status page -------------------------------------------------------------------

TEST_F(Playback, StatusPageFillsEveryField) {
    world.Serve(With(With(With(Playing("Amélie – 日本 & co.mkv", 5400000, TwoHours), "muted", "1"),
                          "playbackrate", "1.5"),
                     "state", "1"));
    bool positionRead = false;
    const TMPCStatus status = main.GetMPCStatus(&positionRead);
    EXPECT_TRUE(positionRead);
    EXPECT_EQ(status.FileName, "Amélie – 日本 & co.mkv");
    EXPECT_EQ(status.FilePath, "/media/films/Amélie – 日本 & co.mkv");
    EXPECT_EQ(status.FileDir, "/media/films");
    EXPECT_EQ(status.State, TMPCState::mpcPaused);
    EXPECT_EQ(status.StateStr, "Playing");
    EXPECT_EQ(status.PositionMS, 5400000);
    EXPECT_EQ(status.PositionStr, "01:30:00");
    EXPECT_EQ(status.DurationMS, TwoHours);
    EXPECT_EQ(status.DurationStr, "02:00:00");
    EXPECT_EQ(status.Volume, 80);
    EXPECT_TRUE(status.Muted);
    EXPECT_DOUBLE_EQ(status.PlaybackRate, 1.5);
    EXPECT_EQ(status.FileSize, "4.2 GB");
    const auto requests = world.Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "GET");
    EXPECT_EQ(requests[0].Path, "/variables.html");
}

// How one element's text reads into its field.
struct TFieldCase {
    const char* Name;
    QString Id;
    QString Text;  // "<missing>": the page lacks the element
    std::function<QString(const TMPCStatus&)> Field;
    QString Expected;
};
class StatusField : public Playback, public ::testing::WithParamInterface<TFieldCase> {};

TEST_P(StatusField, ReadsAsTheFieldSays) {
    const TStatusFields base = Playing("a.mkv", 1000, 2000);
    world.Serve(GetParam().Text == "<missing>" ? Without(base, GetParam().Id)
                                               : With(base, GetParam().Id, GetParam().Text));
    EXPECT_EQ(GetParam().Field(main.GetMPCStatus()), GetParam().Expected);
}

QString PositionOf(const TMPCStatus& s) { return QString::number(s.PositionMS); }
QString DurationOf(const TMPCStatus& s) { return QString::number(s.DurationMS); }
QString VolumeOf(const TMPCStatus& s) { return QString::number(s.Volume); }
QString MutedOf(const TMPCStatus& s) { return s.Muted ? "true" : "false"; }
QString RateOf(const TMPCStatus& s) { return QString::number(s.PlaybackRate); }
QString StateOf(const TMPCStatus& s) { return QString::number(int(s.State)); }
QString FileOf(const TMPCStatus& s) { return s.FileName; }

INSTANTIATE_TEST_SUITE_P(
    Status, StatusField,
    ::testing::Values(
        TFieldCase{"PositionBeyond32Bits", "position", "9000000000", PositionOf, "9000000000"},
        TFieldCase{"PositionWithBlanks", "position", " 1500 ", PositionOf, "1500"},
        TFieldCase{"PositionAsClockText", "position", "01:30:00", PositionOf, "0"},
        TFieldCase{"PositionEmpty", "position", "", PositionOf, "0"},
        TFieldCase{"PositionMissing", "position", "<missing>", PositionOf, "0"},
        TFieldCase{"DurationNotANumber", "duration", "long", DurationOf, "0"},
        TFieldCase{"DurationMissing", "duration", "<missing>", DurationOf, "0"},
        TFieldCase{"VolumeNotANumber", "volumelevel", "loud", VolumeOf, "0"},
        TFieldCase{"MutedOne", "muted", "1", MutedOf, "true"},
        TFieldCase{"MutedTrueIsNotOne", "muted", "true", MutedOf, "false"},
        TFieldCase{"MutedOneWithBlank", "muted", "1 ", MutedOf, "false"},
        TFieldCase{"RateNotANumber", "playbackrate", "fast", RateOf, "1"},
        TFieldCase{"RateMissingStaysZero", "playbackrate", "<missing>", RateOf, "0"},
        TFieldCase{"StateStopped", "state", "0", StateOf, "0"},
        TFieldCase{"StatePlaying", "state", "2", StateOf, "2"},
        TFieldCase{"StateOutOfRangeLeavesStopped", "state", "7", StateOf, "0"},
        TFieldCase{"StateText", "state", "playing", StateOf, "0"},
        TFieldCase{"FileWithEntities", "file", "Tom & Jerry <1>.mkv", FileOf, "Tom & Jerry <1>.mkv"},
        TFieldCase{"FileMissing", "file", "<missing>", FileOf, ""}),
    CaseName());

TEST_F(Playback, StatusPageElementsAreFoundByIdOnAnyTag) {
    world.Serve(QByteArray("<html><body><div id=\"file\"><b>Big</b> Film.mkv</div>"
                           "<span id=\"duration\">7200000</span><ul><li id=\"position\">60000</li></ul>"
                           "<p id=\"SIZE\">ignored: ids compare exactly</p></body></html>"));
    bool positionRead = false;
    const TMPCStatus status = main.GetMPCStatus(&positionRead);
    EXPECT_EQ(status.FileName, "Big Film.mkv");
    EXPECT_EQ(status.DurationMS, 7200000);
    EXPECT_EQ(status.PositionMS, 60000);
    EXPECT_TRUE(positionRead);
    EXPECT_EQ(status.FileSize, "");
}

// The player writes the rate in the C locale, whatever the user's number format.
TEST_F(Playback, RateIsReadInTheCLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    world.Serve(With(Playing("a.mkv", 1, 2), "playbackrate", "1.25"));
    const double rate = main.GetMPCStatus().PlaybackRate;
    QLocale::setDefault(before);
    EXPECT_DOUBLE_EQ(rate, 1.25);
}

// Pages that cannot be read give an empty record; a failed request is logged.
struct TBadPageCase {
    const char* Name;
    std::function<void(TPlayerWorld&, const TempAppFolder&)> Arrange;
    bool Logged;
};
class BadStatusPage : public Playback, public ::testing::WithParamInterface<TBadPageCase> {};

TEST_P(BadStatusPage, GivesAnEmptyRecord) {
    GetParam().Arrange(world, home);
    const qsizetype before = LogLines().size();
    bool positionRead = true;
    const TMPCStatus status = main.GetMPCStatus(&positionRead);
    EXPECT_FALSE(positionRead);
    EXPECT_EQ(status.FileName, "");
    EXPECT_EQ(status.PositionMS, 0);
    EXPECT_EQ(status.DurationMS, 0);
    EXPECT_EQ(status.State, TMPCState::mpcStopped);
    EXPECT_EQ(status.PlaybackRate, 0);
    const QStringList expected = GetParam().Logged ? QStringList{"Error connecting to MPC-HC!"} : QStringList{};
    EXPECT_EQ(LogLines().mid(before), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Status, BadStatusPage,
    ::testing::Values(
        TBadPageCase{"WebInterfaceOff",
                     [](TPlayerWorld& w, const TempAppFolder&) {
                         w.Server.Route("/variables.html", TFakeReply{404, "Not found", "text/plain"});
                     },
                     true},
        TBadPageCase{"Refused",
                     [](TPlayerWorld&, const TempAppFolder& home) {
                         home.WriteServices({{"player_status", "http://127.0.0.1:1"}});  // nothing listens there
                     },
                     true},
        TBadPageCase{"HangsLongerThanThePollMayWait",
                     [](TPlayerWorld& w, const TempAppFolder&) {
                         TFakeReply slow{200, StatusPage(Playing("a.mkv", 1000, 2000)), "text/html"};
                         slow.DelayMs = MPCStatusTimeoutMs + 1500;
                         w.Server.Route("/variables.html", slow);
                     },
                     true},
        TBadPageCase{"NotHtml",
                     [](TPlayerWorld& w, const TempAppFolder&) {
                         w.Serve("{\"file\": \"a.mkv\", \"position\": 5, \"duration\": 9}", "application/json");
                     },
                     false},
        TBadPageCase{"Binary",
                     [](TPlayerWorld& w, const TempAppFolder&) {
                         QByteArray page(3, '\0');
                         page[1] = '\xff';
                         page[2] = '\xfe';
                         page += "<p id=\"position\"\x01\x02>\xc3(</p";
                         w.Serve(page, "application/octet-stream");
                     },
                     false},
        TBadPageCase{"Empty", [](TPlayerWorld& w, const TempAppFolder&) { w.Serve(QByteArray()); }, false},
        // Half a megabyte of nested ids: no player's page; reading it would
        // hold the screen's timer for most of a minute.
        TBadPageCase{"LargerThanAPlayersPage",
                     [](TPlayerWorld& w, const TempAppFolder&) {
                         w.Serve(QByteArray("<span id=\"file\">").repeated(32000) + "a.mkv" +
                                 "<p id=\"duration\">9</p><p id=\"position\">5</p>");
                     },
                     true}),
    CaseName());

// --- TimerActive: keeping the right window in front -------------------------------------------

TEST_F(Playback, PlayerWindowIsBroughtForward) {
    world.PlayerRuns();
    world.Desktop->Active = OtherWin;
    main.TimerActiveTimer();
    EXPECT_EQ(world.Desktop->Requests, QStringList{"activate 200"});
    main.TimerActiveTimer();  // already in front
    EXPECT_EQ(world.Desktop->Requests, QStringList{"activate 200"});
    EXPECT_EQ(world.Polls(), 0);  // resume is off
}

TEST_F(Playback, BrowserWindowIsBroughtForwardAndNeverPolled) {
    world.Running.insert("firefox-esr", 5000);
    world.Desktop->Add(BrowserWin, 5000, "firefox-esr", "YouTube");
    world.Polling();
    main.TimerActiveTimer();
    EXPECT_EQ(world.Desktop->Requests, QStringList{"activate 300"});
    EXPECT_EQ(world.Polls(), 0);
    EXPECT_TRUE(LogLines().contains("Found firefox browser"));
}

struct TOwnWindowCase {
    const char* Name;
    bool MovieInfo, Debug, Updating;
    QString Title;
};
class OwnWindow : public Playback, public ::testing::WithParamInterface<TOwnWindowCase> {};

TEST_P(OwnWindow, ComesForwardWithTheMainWindowOnTopMeanwhile) {
    world.Desktop->Add(501, 1, "Korlumax", "MovieInfo");
    world.Desktop->Add(502, 1, "Korlumax", "Korlumax Debug Window");
    world.Desktop->Add(503, 1, "Korlumax", "Updating!");
    Tfrm_debug debug;
    Tprog box;
    world.Screens.MovieInfo = GetParam().MovieInfo;
    debug.setHidden(!GetParam().Debug);
    box.setHidden(!GetParam().Updating);
    auto* oldDebug = std::exchange(frm_debug, &debug);
    auto* oldProg = std::exchange(prog, &box);
    world.Desktop->Active = OtherWin;
    main.TimerActiveTimer();
    frm_debug = oldDebug;
    prog = oldProg;
    TWindowHandle target = NoWindow;
    for (const auto& w : world.Desktop->Windows) {
        if (w.Title == GetParam().Title) target = w.Handle;
    }
    EXPECT_EQ(world.Desktop->Requests,
              QStringList({"on top 100", QString("activate %1").arg(target), "normal 100"}));
}

INSTANTIATE_TEST_SUITE_P(Focus, OwnWindow,
                         ::testing::Values(TOwnWindowCase{"MainWindow", false, false, false, "frm_main"},
                                           TOwnWindowCase{"MoviePopUp", true, false, false, "MovieInfo"},
                                           TOwnWindowCase{"DebugOverPopUp", true, true, false, "Korlumax Debug Window"},
                                           TOwnWindowCase{"UpdatingWinsOverAll", true, true, true, "Updating!"}),
                         CaseName());

TEST_F(Playback, OwnWindowAlreadyInFrontIsLeftAlone) {
    world.Desktop->Active = MainWindow;
    main.TimerActiveTimer();
    EXPECT_TRUE(world.Desktop->Requests.isEmpty());
}

TEST_F(Playback, WithoutWindowsNothingHappens) {
    SetWindowBackend(MakeNullWindowBackend());
    world.Running.insert("mpc-hc64", 4000);
    world.Polling();
    main.TimerActiveTimer();
    EXPECT_EQ(world.Polls(), 0);
    EXPECT_EQ(GetForegroundWindow(), NoWindow);
    SetForegroundWindow(PlayerWin);  // no display: nothing to do, no failure
    SetWindowStayOnTop(PlayerWin, true);
}

TEST_F(Playback, CodeEditBringsNothingForwardAndPollsNothing) {
    Tfr_options::setOption("codeedit", "1");
    world.PlayerRuns();
    world.Desktop->Active = OtherWin;
    world.Polling();
    world.Serve(Playing("a.mkv", 1000, 2000));
    for (int tick = 0; tick < 10; ++tick) main.TimerActiveTimer();
    EXPECT_TRUE(world.Desktop->Requests.isEmpty());
    EXPECT_EQ(world.Polls(), 0);
    EXPECT_EQ(StatusPollDelay, 6);
    world.PlayerEnds();
    main.TimerActiveTimer();
    EXPECT_TRUE(world.Desktop->Requests.isEmpty());
}

// The first poll after a launch (delay 0) and after a key (delay -1).
struct TPollDelayCase {
    const char* Name;
    int StartDelay;
    int FirstPollTick;
};
class PollDelay : public Playback, public ::testing::WithParamInterface<TPollDelayCase> {};

TEST_P(PollDelay, FirstPollComesOnItsTick) {
    world.PlayerRuns();
    Tfr_options::setOption("useresume", "1");
    world.Serve(Playing("a.mkv", 1000, 2000));
    StatusPollDelay = GetParam().StartDelay;
    for (int tick = 1; tick < GetParam().FirstPollTick; ++tick) {
        main.TimerActiveTimer();
        ASSERT_EQ(world.Polls(), 0) << "tick " << tick;
    }
    main.TimerActiveTimer();
    EXPECT_EQ(world.Polls(), 1);
    EXPECT_EQ(StatusPollDelay, 6);
    main.TimerActiveTimer();
    EXPECT_EQ(world.Polls(), 2);  // then every tick
}

INSTANTIATE_TEST_SUITE_P(Poll, PollDelay,
                         ::testing::Values(TPollDelayCase{"AfterALaunch", 0, 7}, TPollDelayCase{"AfterAKey", -1, 8}),
                         CaseName());

TEST_F(Playback, ResumeOffNeverPolls) {
    world.PlayerRuns();
    Tfr_options::setOption("useresume", "0");
    StatusPollDelay = 6;
    main.TimerActiveTimer();
    EXPECT_EQ(world.Polls(), 0);
}

TEST_F(Playback, UnreachableStatusPageIsLoggedOncePerPoll) {
    world.PlayerRuns();
    world.Polling();
    world.Server.Route("/variables.html", TFakeReply{503, "", "text/plain"});
    const qsizetype before = LogLines().size();
    main.TimerActiveTimer();
    main.TimerActiveTimer();
    EXPECT_EQ(LogLines().mid(before), QStringList({"Error connecting to MPC-HC!", "Error connecting to MPC-HC!"}));
}

// --- The movie page: positions shown without a database ------------------------------------------

TEST_F(Playback, SeriesScreenStoresNothing) {
    world.PlayerRuns();
    world.Polling();
    world.Screens.Series = true;
    PlayingDbId = 4;
    world.Serve(Playing("Show.S01E01.mkv", 10 * Minute, 45 * Minute));
    main.TimerActiveTimer();
    EXPECT_EQ(world.Polls(), 1);
    EXPECT_TRUE(world.Screens.Calls.isEmpty());
    EXPECT_EQ(PlayingDbId, 4);
}

// --- TimerTimer: the 90-second mark on the screens ----------------------------------------------

struct TMarkCase {
    const char* Name;
    std::function<void(TScreens&)> Show;
    QStringList Calls;
};
class NinetySecondMark : public Playback, public ::testing::WithParamInterface<TMarkCase> {};

TEST_P(NinetySecondMark, MarksTheSelectionOfTheVisibleScreen) {
    world.Running.insert("mpc-hc64.exe", 4000);
    main.SetProgramName("C:\\Players\\mpc-hc64.exe");
    world.Screens.SelectedMovie = Movie("Alien (1979)");
    world.Screens.HomeTile = Tile(Movie("Heat (1995)"));
    world.Screens.MoviesTile = Tile(Movie("Ronin (1998)"));
    GetParam().Show(world.Screens);
    main.Timer->start();
    main.TimerTimer();
    EXPECT_FALSE(main.Timer->isActive());
    EXPECT_EQ(world.Screens.Calls, GetParam().Calls);
}

TEST_P(NinetySecondMark, PlayerGoneMarksNothing) {
    main.SetProgramName("C:\\Players\\mpc-hc64.exe");
    world.Screens.SelectedMovie = Movie("Alien (1979)");
    world.Screens.HomeTile = Tile(Movie("Heat (1995)"));
    world.Screens.MoviesTile = Tile(Movie("Ronin (1998)"));
    GetParam().Show(world.Screens);
    main.Timer->start();
    main.TimerTimer();
    EXPECT_FALSE(main.Timer->isActive());
    EXPECT_TRUE(world.Screens.Calls.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Mark, NinetySecondMark,
    ::testing::Values(
        TMarkCase{"SeriesScreen", [](TScreens& s) { s.Series = true; }, {"SetEpisodeWatched"}},
        TMarkCase{"MovieList", [](TScreens& s) { s.MovieList = true; }, {"SetMovieWatched Alien (1979)"}},
        TMarkCase{"SeriesBeforeMovies", [](TScreens& s) { s.Series = s.MovieList = true; }, {"SetEpisodeWatched"}},
        TMarkCase{"ModernHome",
                  [](TScreens& s) { s.Modern = s.Home = true; },
                  {"SetMovieWatched Heat (1995)", "HomeCreateMovieDateLabel Heat (1995)"}},
        TMarkCase{"ModernMovieRows",
                  [](TScreens& s) { s.Modern = s.MoviesRows = true; },
                  {"SetMovieWatched Ronin (1998)", "MoviesCreateMovieDateLabel Ronin (1998)"}},
        TMarkCase{"ModernHomeBeforeRows",
                  [](TScreens& s) { s.Modern = s.Home = s.MoviesRows = true; },
                  {"SetMovieWatched Heat (1995)", "HomeCreateMovieDateLabel Heat (1995)"}},
        TMarkCase{"ModernMarkWithoutDateGetsNoLabel",
                  [](TScreens& s) {
                      s.Modern = s.Home = true;
                      s.MarkWrites = "Never";
                  },
                  {"SetMovieWatched Heat (1995)"}},
        TMarkCase{"ModernStarMarkGetsNoLabel",
                  [](TScreens& s) {
                      s.Modern = s.MoviesRows = true;
                      s.MarkWrites = "*";
                  },
                  {"SetMovieWatched Ronin (1998)"}},
        TMarkCase{"ModernOtherFolderList", [](TScreens& s) { s.Modern = s.Others = true; }, {"WatchedFile"}},
        TMarkCase{"ModernSeriesOrYoutubePage", [](TScreens& s) { s.Modern = true; }, {}},
        TMarkCase{"PagesWithoutTheModernMenu", [](TScreens& s) { s.Home = s.Others = true; }, {}},
        TMarkCase{"NothingVisible", [](TScreens&) {}, {}}),
    CaseName());

TEST_F(Playback, ModernPageWithoutSelectionMarksNothing) {
    world.Running.insert("mpv", 4000);
    main.SetProgramName("/usr/bin/mpv");
    world.Screens.Modern = world.Screens.Home = true;
    world.Screens.HomeTile = nullptr;
    main.TimerTimer();
    EXPECT_TRUE(world.Screens.Calls.isEmpty());
}

// --- TimerClock and the server event -------------------------------------------------------------

TEST_F(Playback, ClockShowsHoursAndMinutes) {
    main.TimerClockTimer();
    EXPECT_EQ(main.lbl_clock->text(), "21:05");
    SetFixedNow(QDateTime(QDate(2024, 3, 10), QTime(7, 9, 59)));
    main.TimerClockTimer();
    EXPECT_EQ(main.lbl_clock->text(), "07:09");
}

TEST_F(Playback, ServerRequestsGoToTheYoutubeHandlerOnceItExists) {
    httplib::Request request;
    request.path = "/?code=abc";
    httplib::Response response;
    main.ServerCommandGet = nullptr;
    main.IdHTTPServerCommandGet(request, response);  // nothing to hand it to
    EXPECT_TRUE(response.body.empty());
    main.ServerCommandGet = [](const httplib::Request& req, httplib::Response& res) { res.body = "got " + req.path; };
    main.IdHTTPServerCommandGet(request, response);
    EXPECT_EQ(response.body, "got /?code=abc");
}

// --- With the library database: resume positions and file marks ---------------------------------

class PlaybackDatabase : public DatabaseTest {
protected:
    void SetUp() override {
        if (!SetUpLibrary()) return;
        world = std::make_unique<TPlayerWorld>(*home);
        for (const char* name : {"Alien (1979)", "Heat (1995)"}) {
            db->Run({QString("INSERT INTO movies (Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre,"
                             " Runtime, Picture, Bluray, PlayPosition, PlayLength)"
                             " VALUES ('%1', 'tt1', '%1', '', '', '', '', '', '', '', 0, 0, 0)")
                         .arg(name)});
        }
    }
    void TearDown() override {
        world.reset();
        PlayedDtos.clear();
        DatabaseTest::TearDown();
    }
    Tfrm_main& Main() { return *world->Main; }
    TRows MovieRows() const { return db->Rows("SELECT Id, PlayPosition, PlayLength FROM movies ORDER BY Id"); }
    TRows PlayedRows() const {
        return db->Rows("SELECT Id, Filename, Lastplayed, PlayPosition, PlayLength FROM played ORDER BY Id");
    }
    // The movie page shows `movie`, the player plays it and polling is on.
    void PageShows(const TMoviePtr& movie) {
        world->PlayerRuns();
        world->Polling();
        world->Screens.MoviePage = true;
        world->Screens.PageMovie = movie;
    }
    std::unique_ptr<TPlayerWorld> world;
};

TEST_P(PlaybackDatabase, FileListResumesAFileWithAPlayRecordFromItsPosition) {
    db->Run({"INSERT INTO played (Filename, Lastplayed, PlayPosition, PlayLength) VALUES ('clip.mkv', '01-01-2024', 0, 90000)",
             "INSERT INTO played (Filename, Lastplayed, PlayPosition, PlayLength) VALUES ('show.mkv', '01-01-2024', 65000, 90000)"});
    LoadPlayedDtos();
    PlayFolder = "/media/other";
    world->FileList->addItems({"Clip.MKV <01-01-2024>", "new.mkv"});

    Tfr_options::setOption("useresume", "1");
    Main().PlayMediaFile("/usr/bin/mpv", 0);
    Main().PlayMediaFile("/usr/bin/mpv", 1);
    Main().PlayMediaFile("/usr/bin/mpv", "/media/shows", "SHOW.mkv");
    Tfr_options::setOption("useresume", "0");
    Main().PlayMediaFile("/usr/bin/mpv", 0);

    ASSERT_EQ(world->Launches.size(), 4u);
    EXPECT_EQ(world->Launches[0].Arguments, QStringList({"/media/other/Clip.MKV", "/fullscreen", "/start", "0"}));
    EXPECT_EQ(world->Launches[1].Arguments, QStringList({"/media/other/new.mkv", "/fullscreen"}));
    EXPECT_EQ(world->Launches[2].Arguments, QStringList({"/media/shows/SHOW.mkv", "/fullscreen", "/start", "65000"}));
    EXPECT_EQ(world->Launches[3].Arguments, QStringList({"/media/other/Clip.MKV", "/fullscreen"}));
}

TEST_P(PlaybackDatabase, PlainFileStoresItsPositionUnderItsPlayRecord) {
    db->Run({"INSERT INTO played (Filename, Lastplayed) VALUES ('other.mkv', '01-01-2024')",
             "INSERT INTO played (Filename, Lastplayed) VALUES ('clip.mkv', '01-01-2024')"});
    LoadPlayedDtos();
    world->PlayerRuns();
    world->Polling();
    PlayingDbId = 9;
    world->Serve(Playing("Clip.mkv", 12 * Minute, 90 * Minute));
    Main().TimerActiveTimer();
    EXPECT_EQ(PlayingDbId, 2);
    EXPECT_EQ(GetPlayedDto("clip.mkv")->PlayPosition, 12 * Minute);
    EXPECT_EQ(GetPlayedDto("clip.mkv")->PlayLength, 90 * Minute);
    EXPECT_EQ(PlayedRows(), (TRows{{1LL, "other.mkv", "01-01-2024", {}, {}},
                                   {2LL, "clip.mkv", "01-01-2024", 12 * Minute, 90 * Minute}}));
    EXPECT_EQ(MovieRows(), (TRows{{1LL, 0LL, 0LL}, {2LL, 0LL, 0LL}}));

    // At position 0 the record follows but the row keeps its position.
    world->Serve(Playing("clip.mkv", 0, 90 * Minute));
    Main().TimerActiveTimer();
    EXPECT_EQ(GetPlayedDto("clip.mkv")->PlayPosition, 0);
    EXPECT_EQ(PlayedRows()[1], (QVariantList{2LL, "clip.mkv", "01-01-2024", 12 * Minute, 90 * Minute}));

    // A file without a record stores nothing and leaves no played id.
    world->Serve(Playing("unknown.mkv", 5 * Minute, 90 * Minute));
    Main().TimerActiveTimer();
    EXPECT_EQ(PlayingDbId, 0);
    EXPECT_EQ(PlayedRows().size(), 2);
}

TEST_P(PlaybackDatabase, MovieOnThePageStoresItsPositionUntilTenMinutesAreLeft) {
    struct {
        qint64 Position;
        bool Watched;
    } cases[] = {{TwoHours - 10 * Minute, false}, {TwoHours - 10 * Minute + 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Position);
        db->Run({"UPDATE movies SET PlayPosition = 0, PlayLength = 0"});
        world->Screens.Calls.clear();
        const TMoviePtr movie = Movie("Alien (1979)", 1, 0);
        PageShows(movie);
        PlayingDbId = 1;
        world->Serve(Playing("Alien (1979).mkv", c.Position, TwoHours));
        Main().TimerActiveTimer();
        if (!c.Watched) {
            EXPECT_EQ(movie->PlayPosition, c.Position);
            EXPECT_EQ(MovieRows(), (TRows{{1LL, c.Position, TwoHours}, {2LL, 0LL, 0LL}}));
            EXPECT_EQ(world->Screens.Calls,
                      QStringList{QString("SetPlayTime %1 %2").arg(c.Position).arg(TwoHours)});
        } else {
            EXPECT_EQ(movie->PlayPosition, -1);
            EXPECT_EQ(MovieRows(), (TRows{{1LL, -1LL, TwoHours}, {2LL, 0LL, 0LL}}));
            EXPECT_EQ(world->Screens.Calls,
                      QStringList({QString("SetPlayTime %1 %2").arg(c.Position).arg(TwoHours),
                                   "SetMovieWatched Alien (1979)", "HomeDestroy", "SetNextMovie", "SetLayoutButtons",
                                   "SelectPlayButton"}));
        }
        EXPECT_EQ(PlayedRows().size(), 0);
    }
}

TEST_P(PlaybackDatabase, WatchedMovieIsNotStoredOrMarkedAgain) {
    db->Run({"UPDATE movies SET PlayPosition = -1, PlayLength = 7200000 WHERE Id = 1"});
    const TMoviePtr movie = Movie("Alien (1979)", 1, -1);
    PageShows(movie);
    PlayingDbId = 1;
    world->Serve(Playing("Alien (1979).mkv", 30 * Minute, TwoHours));
    Main().TimerActiveTimer();
    EXPECT_EQ(movie->PlayPosition, -1);
    EXPECT_EQ(MovieRows(), (TRows{{1LL, -1LL, TwoHours}, {2LL, 0LL, 0LL}}));
    EXPECT_EQ(world->Screens.Calls, QStringList{QString("SetPlayTime %1 %2").arg(30 * Minute).arg(TwoHours)});
}

// After a key the played id is 0: the page still follows the player and the
// movie is still marked at its end, but no row changes.
TEST_P(PlaybackDatabase, AfterAKeyThePageFollowsButNoRowChanges) {
    const TMoviePtr movie = Movie("Alien (1979)", 1, 0);
    PageShows(movie);
    PlayingDbId = 0;
    world->Serve(Playing("Alien (1979).mkv", 30 * Minute, TwoHours));
    Main().TimerActiveTimer();
    EXPECT_EQ(movie->PlayPosition, 30 * Minute);
    world->Serve(Playing("Alien (1979).mkv", TwoHours - Minute, TwoHours));
    Main().TimerActiveTimer();
    EXPECT_EQ(movie->PlayPosition, -1);
    EXPECT_TRUE(world->Screens.Calls.contains("SetMovieWatched Alien (1979)"));
    EXPECT_TRUE(world->Screens.Calls.contains("SelectPlayButton"));
    EXPECT_EQ(MovieRows(), (TRows{{1LL, 0LL, 0LL}, {2LL, 0LL, 0LL}}));
}

// A page the poll could not read (or whose position is no number) changes
// neither the page's movie nor its stored resume position.
TEST_P(PlaybackDatabase, UnreadablePageWritesNoPosition) {
    db->Run({"UPDATE movies SET PlayPosition = 3000000, PlayLength = 7200000 WHERE Id = 1",
             "INSERT INTO played (Filename, Lastplayed, PlayPosition, PlayLength) VALUES ('clip.mkv', '1', 50000, 90000)"});
    LoadPlayedDtos();
    const TMoviePtr movie = Movie("Alien (1979)", 1, 3000000);
    PageShows(movie);
    PlayingDbId = 1;
    const QList<std::function<void()>> pages{
        [&] { world->Server.Route("/variables.html", TFakeReply{500, "", "text/plain"}); },
        [&] { world->Serve(With(Playing("Alien (1979).mkv", 0, TwoHours), "position", "01:10:00")); },
        [&] { world->Serve(Without(Playing("Alien (1979).mkv", 0, TwoHours), "position")); },
        [&] { world->Serve(Without(Playing("Alien (1979).mkv", 60000, TwoHours), "duration")); },
        [&] { world->Serve(Without(Playing("Alien (1979).mkv", 60000, TwoHours), "file")); },
        [&] { world->Serve("<<<not a page>>>", "text/plain"); },
    };
    for (qsizetype i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        pages[i]();
        Main().TimerActiveTimer();
        EXPECT_EQ(movie->PlayPosition, 3000000);
        EXPECT_TRUE(world->Screens.Calls.isEmpty());
        EXPECT_EQ(MovieRows(), (TRows{{1LL, 3000000LL, TwoHours}, {2LL, 0LL, 0LL}}));
    }
    world->Screens.MoviePage = false;
    world->Serve(With(Playing("clip.mkv", 0, 90000), "position", "later"));
    Main().TimerActiveTimer();
    EXPECT_EQ(GetPlayedDto("clip.mkv")->PlayPosition, 50000);
    EXPECT_EQ(PlayedRows(), (TRows{{1LL, "clip.mkv", "1", 50000LL, 90000LL}}));
}

TEST_P(PlaybackDatabase, NinetySecondsOnTheFileListMarkTheFilePlayedToday) {
    world->Running.insert("mpv", 4000);
    Main().SetProgramName("/usr/bin/mpv");
    PlayFileName = "Best of <2023>.mkv";
    world->FileList->addItems({"a.mkv", "Best of <2023>.mkv <01-01-2020>", "c.mkv"});
    world->FileList->item(0)->setSelected(true);
    world->FileList->item(1)->setSelected(true);
    world->FileList->show();
    Main().TimerTimer();
    EXPECT_EQ(world->FileList->item(1)->text(), "Best of <2023>.mkv <09-03-2024>");
    EXPECT_TRUE(world->FileList->item(1)->isSelected());
    EXPECT_EQ(world->FileList->item(0)->text(), "a.mkv");
    EXPECT_EQ(PlayedRows(), (TRows{{1LL, "best of <2023>.mkv", "09-03-2024", {}, {}}}));
    EXPECT_EQ(GetPlayedDto("BEST OF <2023>.MKV")->LastPlayed, "09-03-2024");
    EXPECT_TRUE(world->Screens.Calls.isEmpty());  // the file list comes first

    // No selection: the first item takes the mark.
    world->FileList->clearSelection();
    PlayFileName = "a.mkv";
    Main().TimerTimer();
    EXPECT_EQ(world->FileList->item(0)->text(), "a.mkv <09-03-2024>");
    EXPECT_EQ(PlayedRows().size(), 2);
}

TEST_P(PlaybackDatabase, NinetySecondsWithThePlayerGoneMarkNoFile) {
    Main().SetProgramName("/usr/bin/mpv");
    PlayFileName = "a.mkv";
    world->FileList->addItems({"a.mkv"});
    world->FileList->show();
    Main().TimerTimer();
    EXPECT_EQ(world->FileList->item(0)->text(), "a.mkv");
    EXPECT_TRUE(PlayedRows().isEmpty());
}

INSTANTIATE_DATABASE_TEST(PlaybackDatabase);
}  // namespace
