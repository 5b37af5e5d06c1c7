// The movie refresh against a fake TMDB: the update list, rows with cast,
// credits and media details, posters, backdrops and actor photos, the
// play-record takeover, bad replies that must change nothing, the poster
// repair, Ctrl+U on the grid and the whole-library refresh.
#include "screens/Progress.h"
#include "core/Logging.h"
#include "core/MediaInfoDll.h"
#include "core/Messages.h"
#include "library/JSONRequests.h"
#include "library/MoviesUpdate.h"
#include "screens/MovieLayout.h"
#include "tests/FakeTmdb.h"
#include "tests/MovieFixtures.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <optional>

namespace {


// The columns of a movie row as text, by name.
const QStringList RowColumns = {"Name",       "Imdb",    "Imdbname",    "Plotsummary", "Cast",      "Rating",
                                "Director",   "Genre",   "Runtime",     "Soundformats", "VideoInfo", "Subtitles",
                                "Picture",    "Comment", "LastPlayed",  "ReleaseDate", "Regioncode", "Bluray",
                                "PlayPosition", "PlayLength"};
using TRowText = QMap<QString, QString>;

// What TMDB's movies of these tests are.
TFakeMovie Matrix() {
    TFakeMovie movie;
    movie.Id = 603;
    movie.Title = "The Matrix";
    movie.ReleaseDate = "1999-03-30";
    movie.Imdb = "tt0133093";
    movie.Poster = "/matrix.jpg";
    movie.Backdrop = "/matrix-backdrop.jpg";
    movie.CastCount = 13;
    movie.Directors = {"Lana Wachowski", "Lilly Wachowski"};
    return movie;
}

TFakeMovie Simple(int id, const QString& title, const QString& date, const QString& imdb) {
    TFakeMovie movie;
    movie.Id = id;
    movie.Title = title;
    movie.ReleaseDate = date;
    movie.Imdb = imdb;
    movie.Poster = QString("/poster-%1.jpg").arg(id);
    movie.Backdrop = QString("/backdrop-%1.jpg").arg(id);
    movie.Directors = {"Director " + QString::number(id)};
    return movie;
}

// The refresh's world on one back-end: a program folder whose services point
// at the fake TMDB, the library database, a movie folder tree, the main
// window with its movie handler and grid, and the "Updating!" box.
class RefreshWorld : public MovieScreen {
protected:
    void OpenWorld(TTestBackend backend) {
        home = std::make_unique<TempAppFolder>();
        ResetLog();
        db = std::make_unique<TTestDatabase>(backend, home->Path());
        ASSERT_TRUE(db->Ready());
        tmdb.WriteServices(*home);
        tree = std::make_unique<MovieFolderTree>(home->Path() + "media");
        WriteSettings({});
        ASSERT_TRUE(ConnectDatabase()) << LogLines().join('\n').toStdString();
        MigratePlayColumns();
        LayoutKind = TKorluLayout::Classic;
        prog = new Tprog();
    }
    void CloseWorld() {
        PageMovie.reset();
        StopMain();
        delete prog;
        prog = nullptr;
        db.reset();
        home.reset();
    }
    void WriteSettings(const QMap<QString, QString>& extra) {
        QMap<QString, QString> values = db->Settings();
        for (auto it = extra.begin(); it != extra.end(); ++it) values.insert(it.key(), it.value());
        home->WriteSettings(values);
        Tfr_options::LoadOptions();
        DatabaseKind = GetOptionInt("dbdriver", 0) == 1 ? 1 : 0;
    }
    // The main window over the movie folder "a", the caches and the list.
    void Start(const QMap<QString, QString>& extra = {}) {
        QMap<QString, QString> settings = extra;
        settings.insert("moviespath", tree->Option({"a"}));
        WriteSettings(settings);
        StartMain();
        LoadMovieDtos();
        LoadPlayedDtos();
        handler->BuildMovieList();
    }
    // The whole-library refresh as the home list runs it, rebuilding the list after.
    void RefreshAll() {
        ASSERT_TRUE(RefreshLibrary([this] {
            ++rebuilds;
            handler->ClearMovieList();
            handler->BuildMovieList();
        }));
    }

    TRowText Row(const QString& name) const {
        TRowText row;
        // Qualified: a bare Cast starts SQLite's CAST expression.
        const TRows rows = db->Rows("SELECT movies." + RowColumns.join(", movies.") + " FROM movies WHERE Name = :name",
                                    {{"name", name}});
        if (rows.size() != 1) return row;
        for (int i = 0; i < RowColumns.size(); ++i) row.insert(RowColumns[i], rows[0][i].toString());
        return row;
    }
    int RowId(const QString& name) const {
        const TRows rows = db->Rows("SELECT Id FROM movies WHERE Name = :name", {{"name", name}});
        return rows.size() == 1 ? rows[0][0].toInt() : 0;
    }
    static QSize PictureSize(const QString& path) { return QImageReader(path).size(); }
    static QString Poster(int id) { return CachedImagePath(TImageKind::MoviePoster, QString::number(id)); }
    // Every file of the picture cache folder of a kind, sorted.
    static QStringList CacheFiles(TImageKind kind) {
        QStringList names = QDir(ImageCacheFolder(kind)).entryList(QDir::Files);
        names.sort();
        return names;
    }
    // The log lines of failed TMDB requests and of movies whose refresh ended.
    static QStringList RefreshErrors() {
        QStringList errors;
        for (const QString& line : LogLines()) {
            if (line.startsWith("Error getting movie") || line.startsWith("Error getting cast") ||
                line.startsWith("Error Downloading image") || line.startsWith("Error renaming")) {
                errors << line;
            }
        }
        return errors;
    }

    FakeTmdb tmdb;
    std::unique_ptr<TempAppFolder> home;
    std::unique_ptr<TTestDatabase> db;
    std::unique_ptr<MovieFolderTree> tree;
    int rebuilds = 0;
};

class MovieRefresh : public ::testing::TestWithParam<TTestBackend>, public RefreshWorld {
protected:
    void SetUp() override {
        if (GetParam() == TTestBackend::MariaDB) {
            const TMySqlServer server = TestMySqlServer();
            REQUIRE_MYSQL(server);
        }
        OpenWorld(GetParam());
    }
    void TearDown() override { CloseWorld(); }
};

// A movie file MediaInfo can read: 1920x1080 with English AC-3 5.1. Empty
// text on success.
QString MakeMediaFile(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "color=c=navy:s=1920x1080:d=1:r=2", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=1:sample_rate=48000", "-map", "0:v", "-map", "1:a", "-c:a",
                            "ac3", "-ac", "6", "-b:a", "96k", "-metadata:s:a:0", "language=eng", "-c:v", "libx264",
                            "-preset", "ultrafast", "-b:v", "20k", "-t", "1", path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        return "ffmpeg failed: " + QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    }
    return {};
}

// --- The whole library --------------------------------------------------------

// A folder of five movies: one with a real media file and 13 cast members,
// one in two formats, one with a play record, one whose row waits for
// information with its IMDb id, one whose file name starts with "the.".
TEST_P(MovieRefresh, RefreshFillsRowsPostersCastAndPicturesThenAsksForNothing) {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || !MediaInfoDLL_Load())
        SKIP_OUTSIDE_CI("ffmpeg or libmediainfo.so.0 missing (scripts/setup installs them)");
    QDir().mkpath(tree->Path("a"));
    const QString made = MakeMediaFile(tree->Path("a") + "/The.Matrix.1999.1080p.mkv");
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    tree->File("a", "Alien.1979.720p.mkv");
    tree->File("a", "Alien.1979.2160p.mkv");
    tree->File("a", "Heat.1995.480p.avi");
    tree->File("a", "Up.2009.1080p.mkv");
    tree->File("a", "the.thing.1982.1080p.mkv");
    const TFakeMovie matrix = Matrix();
    const TFakeMovie alien = Simple(348, "Alien", "1979-05-25", "tt0078748");
    const TFakeMovie heat = Simple(949, "Heat", "1995-12-15", "tt0113277");
    const TFakeMovie up = Simple(14160, "Up", "2009-05-28", "tt1049413");
    const TFakeMovie thing = Simple(1091, "The Thing", "1982-06-25", "tt0084787");
    for (const TFakeMovie& movie : {matrix, alien, heat, up, thing}) tmdb.Add(movie);
    db->Run({"INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre, Runtime,"
             " Picture, Comment, Bluray, LastPlayed) VALUES (7, 'Up (2009)', 'tt1049413', 'Update to get Info!', '',"
             " '', '', '', '', '', '', 'Family night', 1, '1')",
             "INSERT INTO played (Filename, Lastplayed, PlayPosition, PlayLength) VALUES"
             " ('heat.1995.480p.avi', '05-05-2023', 600000, 6000000), ('holiday.mkv', '01-01-2024', 0, 0)"});
    Start({{"useactorimgs", "1"}, {"usebackdrops", "1"}});

    RefreshAll();

    QStringList searches = tmdb.Searches();
    searches.sort();
    EXPECT_EQ(searches, QStringList({"Alien|1979", "Heat|1995", "The Matrix|1999", "The thing|1982"}))
        << "Up is found through its stored IMDb id";
    EXPECT_EQ(tmdb.CountPathsStartingWith("/3/find/tt1049413"), 1);

    const TRowText matrixRow = Row("The Matrix (1999)");
    EXPECT_EQ(matrixRow.value("Imdb"), "tt0133093");
    EXPECT_EQ(matrixRow.value("Imdbname"), "The Matrix (1999)");
    EXPECT_EQ(matrixRow.value("Plotsummary"), "About The Matrix.");
    EXPECT_EQ(matrixRow.value("Cast"), FakeTmdb::CastText(matrix, 12)) << "13 cast entries store 12";
    EXPECT_EQ(matrixRow.value("Director"), "Lana Wachowski / Lilly Wachowski");
    EXPECT_EQ(matrixRow.value("Genre"), "Drama |  | Science Fiction");
    EXPECT_EQ(matrixRow.value("Rating"), "7.6/10 from 18215 users");
    EXPECT_EQ(matrixRow.value("Runtime"), "116 min");
    EXPECT_EQ(matrixRow.value("Picture"), tmdb.ImageUrl("/matrix.jpg"));
    EXPECT_EQ(matrixRow.value("ReleaseDate"), "1999-03-30");
    EXPECT_EQ(matrixRow.value("Regioncode"), "Region free");
    EXPECT_EQ(matrixRow.value("Soundformats"), "English - Dolby Digital 5.1");
    EXPECT_EQ(matrixRow.value("VideoInfo"), "1080p \r\n");
    EXPECT_EQ(matrixRow.value("LastPlayed"), "");

    EXPECT_EQ(Row("Alien (1979)").value("Imdbname"), "Alien (1979)");
    EXPECT_EQ(Row("The thing (1982)").value("Imdbname"), "The Thing (1982)") << "the row keeps the list's key";

    // The new row of a played file takes its play record over.
    const TRowText heatRow = Row("Heat (1995)");
    EXPECT_EQ(heatRow.value("LastPlayed"), "05-05-2023");
    EXPECT_EQ(heatRow.value("PlayPosition"), "600000");
    EXPECT_EQ(heatRow.value("PlayLength"), "6000000");
    EXPECT_EQ(db->Rows("SELECT Filename FROM played"), (TRows{{"holiday.mkv"}}));

    // The waiting row is filled in place; what TMDB does not give stays.
    const TRowText upRow = Row("Up (2009)");
    EXPECT_EQ(RowId("Up (2009)"), 7);
    EXPECT_EQ(upRow.value("Imdbname"), "Up (2009)");
    EXPECT_EQ(upRow.value("Comment"), "Family night");
    EXPECT_EQ(upRow.value("LastPlayed"), "1");
    EXPECT_EQ(upRow.value("Bluray"), "1");
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM movies"), (TRows{{5}}));

    // Posters scaled into the box, by row id; nothing temporary or by id 0.
    for (const QString& name : {"The Matrix (1999)", "Alien (1979)", "Heat (1995)", "Up (2009)", "The thing (1982)"}) {
        EXPECT_EQ(PictureSize(Poster(RowId(name))), QSize(262, 393)) << name.toStdString();
    }
    for (const QString& file : CacheFiles(TImageKind::MoviePoster)) {
        EXPECT_FALSE(file.endsWith("-tmp.jpg") || file == "0.jpg") << file.toStdString();
    }
    // Backdrops moved unscaled; actor photos of the 12 members stored.
    EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::MovieBackdrop, QString::number(RowId("The Matrix (1999)")))),
              QSize(1280, 720));
    EXPECT_EQ(CacheFiles(TImageKind::MovieBackdrop).size(), 5);
    EXPECT_TRUE(QFile::exists(CachedImagePath(TImageKind::ActorPhoto, QString::number(FakeTmdb::PersonId(matrix, 12)))));
    EXPECT_FALSE(QFile::exists(CachedImagePath(TImageKind::ActorPhoto, QString::number(FakeTmdb::PersonId(matrix, 13)))));
    EXPECT_EQ(CacheFiles(TImageKind::ActorPhoto).size(), 12 + 4 * 3);

    // The caches were reloaded, the screens rebuilt, the box left as it rests.
    EXPECT_EQ(MovieDtos.size(), 5);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(handler->moviesUpdateList.empty());
    EXPECT_TRUE(prog->isHidden());
    EXPECT_EQ(prog->Label1->text(), "Updating Media!");
    EXPECT_EQ(Movie("Heat (1995)")->lastplayed, "05-05-2023");
    EXPECT_FALSE(RefreshRunning());
    EXPECT_TRUE(RefreshErrors().isEmpty()) << RefreshErrors().join('\n').toStdString();

    tmdb.server.ClearRequests();
    RefreshAll();
    EXPECT_EQ(tmdb.Paths(), QStringList()) << "a second refresh asks for nothing";
}

TEST_P(MovieRefresh, ActorPhotosAndBackdropsOnlyWhenTheOptionsSaySo) {
    tree->File("a", "The.Matrix.1999.1080p.mkv");
    tmdb.Add(Matrix());
    Start({{"useactorimgs", "0"}, {"usebackdrops", ""}});
    RefreshAll();
    EXPECT_EQ(Row("The Matrix (1999)").value("Imdbname"), "The Matrix (1999)");
    EXPECT_EQ(PictureSize(Poster(RowId("The Matrix (1999)"))), QSize(262, 393));
    EXPECT_EQ(tmdb.CountPathsStartingWith("/img/t/p/original/actor"), 0);
    EXPECT_EQ(tmdb.CountPathsStartingWith("/img/t/p/original/matrix-backdrop"), 0);
    EXPECT_TRUE(CacheFiles(TImageKind::ActorPhoto).isEmpty());
    EXPECT_TRUE(CacheFiles(TImageKind::MovieBackdrop).isEmpty());
}

// A row with its information whose poster is missing gets the poster alone:
// its URL through the IMDb id, stored, downloaded and scaled.
TEST_P(MovieRefresh, RowWithoutPosterGetsThePosterAlone) {
    tree->File("a", "Alien.1979.720p.mkv");
    tmdb.Add(Simple(348, "Alien", "1979-05-25", "tt0078748"));
    db->Run({"INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre, Runtime,"
             " Picture, Bluray) VALUES (3, 'Alien (1979)', 'tt0078748', 'Alien (1979)', 'Kept', '', '', '', '', '',"
             " '', 0)"});
    Start();
    RefreshAll();
    EXPECT_EQ(tmdb.Paths(), QStringList({"/3/find/tt0078748", "/img/t/p/original/poster-348.jpg"}));
    EXPECT_EQ(Row("Alien (1979)").value("Picture"), tmdb.ImageUrl("/poster-348.jpg"));
    EXPECT_EQ(Row("Alien (1979)").value("Plotsummary"), "Kept");
    EXPECT_EQ(PictureSize(Poster(3)), QSize(262, 393));
}

// A poster cut to half its length (a power cut before it reached the disk)
// counts as missing: the next refresh fetches it whole, and the one after
// that asks for nothing.
TEST_P(MovieRefresh, PosterCutShortIsFetchedWhole) {
    tree->File("a", "Alien.1979.720p.mkv");
    tmdb.Add(Simple(348, "Alien", "1979-05-25", "tt0078748"));
    Start();
    RefreshAll();
    const QString poster = Poster(RowId("Alien (1979)"));
    ASSERT_TRUE(IsCachedPicture(poster));
    const qint64 whole = QFileInfo(poster).size();
    ASSERT_TRUE(QFile(poster).resize(whole / 2));

    tmdb.server.ClearRequests();
    RefreshAll();
    EXPECT_EQ(tmdb.Paths(), QStringList{"/img/t/p/original/poster-348.jpg"});
    EXPECT_TRUE(IsCachedPicture(poster));
    EXPECT_EQ(QFileInfo(poster).size(), whole);
    EXPECT_EQ(PictureSize(poster), QSize(262, 393));
    EXPECT_EQ(CacheFiles(TImageKind::MoviePoster), QStringList{QFileInfo(poster).fileName()});

    tmdb.server.ClearRequests();
    RefreshAll();
    EXPECT_EQ(tmdb.Paths(), QStringList());
}

// Pictures a host serves with bytes after their end (a newline, an
// encoder's trailer) are whole: the poster is scaled into the cache, the
// actor photo moved there as it came, and the next refresh asks for nothing.
TEST_P(MovieRefresh, PicturesWithBytesAfterTheirEndAreKept) {
    tree->File("a", "Alien.1979.720p.mkv");
    TFakeMovie alien = Simple(348, "Alien", "1979-05-25", "tt0078748");
    alien.CastCount = 1;
    tmdb.Add(alien);
    tmdb.Picture("/poster-348.jpg", TFakeReply{200, MakeJpeg(500, 750) + "\n", "image/jpeg"});
    const QByteArray photo = MakeJpeg(185, 278) + "\r\n";
    tmdb.Picture("/actor348-1.jpg", TFakeReply{200, photo, "image/jpeg"});
    Start({{"useactorimgs", "1"}});
    RefreshAll();
    EXPECT_EQ(LogLines().filter("picture"), QStringList());
    EXPECT_EQ(RefreshErrors(), QStringList());
    const QString poster = Poster(RowId("Alien (1979)"));
    EXPECT_EQ(PictureSize(poster), QSize(262, 393));
    EXPECT_TRUE(IsCachedPicture(poster));
    const QString actor = "actors/" + QString::number(FakeTmdb::PersonId(alien, 1)) + ".jpg";
    EXPECT_EQ(home->ReadFile(actor), photo);
    EXPECT_TRUE(IsCachedPicture(home->File(actor)));

    tmdb.server.ClearRequests();
    RefreshAll();
    EXPECT_EQ(tmdb.Paths(), QStringList());
}

// A movie whose only file has no tag the name cleans by (360p is no best
// format, a name without tag has none) has nothing to search TMDB for.
TEST_P(MovieRefresh, NamesWithoutTitleAskTmdbNothing) {
    tree->File("a", "Alien.1979.360p.mkv");
    tree->File("a", "Home.Video.mkv");
    tmdb.Add(Simple(348, "Alien", "1979-05-25", "tt0078748"));
    Start();
    RefreshAll();
    EXPECT_EQ(tmdb.Searches(), QStringList());
    EXPECT_EQ(tmdb.Paths(), QStringList());
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM movies"), (TRows{{0}}));
}

TEST_P(MovieRefresh, NothingToDoWithoutFolders) {
    qputenv("KORLUMAX_NOTHING_TO_DO_MS", "150");
    Start();
    WriteSettings({});
    Tfr_options::LoadMediaLists();
    ASSERT_TRUE(MovieFolderList.isEmpty());
    ASSERT_TRUE(SeriesFolderList.isEmpty());
    // The message shows while the refresh waits with it.
    bool shown = false;
    const TWhen told([&] { return prog->lbl_show->text() == "Nothing to do..."; },
                     [&] { shown = !prog->isHidden(); });
    RefreshAll();
    qunsetenv("KORLUMAX_NOTHING_TO_DO_MS");
    EXPECT_TRUE(told.Done());
    EXPECT_TRUE(shown);
    EXPECT_EQ(tmdb.RequestCount(), 0);
    EXPECT_TRUE(prog->isHidden());
}

// A title outside latin1 (the default of a MariaDB server without a
// configuration file, as scripts/test starts it) is stored and read back.
TEST_P(MovieRefresh, AJapaneseTitleIsStoredAndReadBack) {
    const QString title = QString::fromUtf8("千と千尋の神隠し");
    tree->File("a", title + ".2001.1080p.mkv");
    tmdb.Add(Simple(129, title, "2001-07-20", "tt0245429"));
    Start();
    RefreshAll();
    EXPECT_TRUE(RefreshErrors().isEmpty()) << RefreshErrors().join('\n').toStdString();
    EXPECT_EQ(Row(title + " (2001)").value("Imdbname"), title + " (2001)");
    const TMoviePtr movie = Movie(title + " (2001)");
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->imdbName, title + " (2001)");
    EXPECT_EQ(PictureSize(Poster(movie->DBId)), QSize(262, 393));
}

INSTANTIATE_DATABASE_TEST(MovieRefresh);

// A library made earlier on a latin1 server keeps its tables as they are; a
// title they cannot hold is named in the log with the server's own words.
class MovieRefreshOnLatin1Table : public MovieRefresh {};

TEST_P(MovieRefreshOnLatin1Table, TheServersRefusalIsLogged) {
    db->Run({"ALTER TABLE movies CONVERT TO CHARACTER SET latin1 COLLATE latin1_swedish_ci"});
    const QString file = QString::fromUtf8("千と千尋の神隠し.2001.1080p.mkv");
    tree->File("a", file);
    tree->File("a", "Alien.1979.720p.mkv");
    tmdb.Add(Simple(129, QString::fromUtf8("千と千尋の神隠し"), "2001-07-20", "tt0245429"));
    tmdb.Add(Simple(348, "Alien", "1979-05-25", "tt0078748"));
    Start();
    RefreshAll();
    const QString prefix = "Error getting moviedata for: " + file + ": Incorrect string value: ";
    ASSERT_EQ(RefreshErrors().size(), 1) << RefreshErrors().join('\n').toStdString();
    EXPECT_TRUE(RefreshErrors()[0].startsWith(prefix)) << RefreshErrors()[0].toStdString();
    EXPECT_EQ(Row("Alien (1979)").value("Imdbname"), "Alien (1979)") << "the next title is stored";
}

INSTANTIATE_TEST_SUITE_P(Backends, MovieRefreshOnLatin1Table, ::testing::Values(TTestBackend::MariaDB),
                         DatabaseBackendName);

// --- Ctrl+U on the grid ------------------------------------------------------------

TEST_P(MovieRefresh, CtrlURefreshesTheHighlightedTitle) {
    tree->File("a", "Alien.1979.720p.mkv");
    tree->File("a", "Blade.Runner.1982.1080p.mkv");
    tmdb.Add(Simple(348, "Alien", "1979-05-25", "tt0078748"));
    tmdb.Add(Simple(78, "Blade Runner", "1982-06-25", "tt0083658"));
    Start();
    OpenGrid();
    SendKey(Qt::Key_Right);
    ASSERT_EQ(SelectedName(), "Blade Runner (1982)");
    SendKey(Qt::Key_U, Qt::ControlModifier);

    EXPECT_EQ(tmdb.Searches(), QStringList{"Blade Runner|1982"});
    const int id = RowId("Blade Runner (1982)");
    ASSERT_GT(id, 0);
    EXPECT_EQ(Row("Blade Runner (1982)").value("Imdb"), "tt0083658");
    EXPECT_EQ(RowId("Alien (1979)"), 0);
    // A movie without row before gets its poster by the new row's id.
    EXPECT_EQ(PictureSize(Poster(id)), QSize(262, 393));
    EXPECT_FALSE(QFile::exists(Poster(0)));
    const TMoviePtr blade = Movie("Blade Runner (1982)");
    EXPECT_EQ(blade->DBId, id);
    EXPECT_EQ(blade->imdbName, "Blade Runner (1982)");
    // The tile shows the poster (its top-left quarter is yellow).
    EXPECT_TRUE(NearColor(TileAt(1).Banner->pixmap().toImage().pixelColor(40, 40), QColor(220, 180, 40)));
    EXPECT_TRUE(TileAt(1).Name->isHidden());
    EXPECT_EQ(Slot(), 1);
    EXPECT_TRUE(prog->isHidden());
    EXPECT_FALSE(RefreshRunning());
}

TEST_P(MovieRefresh, UpdateInfoOnTheMoviePageOfAMovieWithoutRowStoresItsPosterByTheNewRow) {
    tree->File("a", "Blade.Runner.1982.1080p.mkv");
    tmdb.Add(Simple(78, "Blade Runner", "1982-06-25", "tt0083658"));
    Start();
    const TMoviePtr blade = Movie("Blade Runner (1982)");
    ASSERT_EQ(blade->DBId, 0);
    fr_movieLayout->Show(blade, TMovieSourceOpen::SourceHandler);
    for (int i = 0; i < 8 && PageButtons[PageButtonIndex]->Hint != "update"; ++i) Press(VK_RIGHT);
    ASSERT_EQ(PageButtons[PageButtonIndex]->Hint, "update");
    Press(VK_RETURN);

    EXPECT_EQ(tmdb.Searches(), QStringList{"Blade Runner|1982"});
    const int id = RowId("Blade Runner (1982)");
    ASSERT_GT(id, 0);
    EXPECT_EQ(PageMovie->DBId, id);
    // The poster goes by the new row's id, never by 0, which every movie
    // without a row would show.
    EXPECT_EQ(CacheFiles(TImageKind::MoviePoster), QStringList{QString("%1.jpg").arg(id)});
    EXPECT_EQ(PictureSize(Poster(id)), QSize(262, 393));
    EXPECT_FALSE(blade->banner->IsEmpty());
}

TEST_P(MovieRefresh, CtrlUWithAStoredImdbIdMakesNoTitleSearch) {
    tree->File("a", "Alien.1979.720p.mkv");
    tmdb.Add(Simple(348, "Alien", "1979-05-25", "tt0078748"));
    db->Run({MovieRowSql(3, "Alien (1979)", "Old title")});
    db->Run({"UPDATE movies SET Imdb = 'tt0078748' WHERE Id = 3"});
    WritePoster("3", Qt::red);
    Start();
    OpenGrid();
    SendKey(Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(tmdb.Searches().isEmpty());
    EXPECT_EQ(Row("Alien (1979)").value("Imdbname"), "Alien (1979)");
    EXPECT_EQ(Movie("Alien (1979)")->imdbName, "Alien (1979)");
    // The poster is fetched anew and replaces the old one.
    EXPECT_TRUE(NearColor(TileAt(0).Banner->pixmap().toImage().pixelColor(40, 40), QColor(220, 180, 40)));
}

// Keys run during the refresh: one that moves the highlight moves it, and a
// second Ctrl+U starts no refresh inside the running one.
TEST_P(MovieRefresh, KeysDuringCtrlUDoNotBreakIt) {
    tree->File("a", "Alien.1979.720p.mkv");
    tree->File("a", "Blade.Runner.1982.1080p.mkv");
    tree->File("a", "Casablanca.1942.1080p.mkv");
    tmdb.Add(Simple(348, "Alien", "1979-05-25", "tt0078748"));
    tmdb.Add(Simple(78, "Blade Runner", "1982-06-25", "tt0083658"));
    tmdb.Add(Simple(289, "Casablanca", "1942-11-26", "tt0034583"));
    Start();
    OpenGrid();
    SendKey(Qt::Key_Right);
    QCoreApplication::postEvent(frm_main, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
    QCoreApplication::postEvent(frm_main, new QKeyEvent(QEvent::KeyPress, Qt::Key_U, Qt::ControlModifier));
    SendKey(Qt::Key_U, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(tmdb.Searches(), QStringList{"Blade Runner|1982"});
    EXPECT_GT(RowId("Blade Runner (1982)"), 0);
    EXPECT_EQ(RowId("Casablanca (1942)"), 0);
    EXPECT_EQ(SelectedName(), "Casablanca (1942)");
    EXPECT_EQ(Slot(), 2);
    EXPECT_TRUE(NearColor(TileAt(1).Banner->pixmap().toImage().pixelColor(40, 40), QColor(220, 180, 40)));
    EXPECT_TRUE(prog->isHidden());
    EXPECT_FALSE(RefreshRunning());
}

// --- Bad replies ------------------------------------------------------------------

// Arrival waits for information (its row has the placeholder title) and has
// a poster; Blade Runner, next in the list, has no row. A reply for Arrival
// goes wrong: the refresh logs the line for it (a failed request's line ends
// with why it failed), changes no more of its row than the reply gave, and
// goes on with Blade Runner.
struct BadCase {
    const char* Name;
    const char* StoredImdb;                       // Arrival's row
    std::function<void(TFakeMovie&)> Break;       // what goes wrong with Arrival's replies
    QStringList Log;                              // the lines logged for failed requests
    QStringList Updated;                          // Arrival's columns that take TMDB's values
    bool NextTitle = true;                        // Blade Runner gets its row
    const char* ServicesKey = nullptr;            // another API key
    bool ApiDown = false;                         // nothing answers on the API host
    bool ApiHangs = false;                        // the API host never completes a connection
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.Name; }

const QString ArrivalFile = "Arrival.2016.1080p.mkv";
const QStringList AllUpdated = {"Imdb", "Imdbname", "Plotsummary", "Cast", "Rating", "Director", "Genre", "Runtime",
                                "Picture", "ReleaseDate"};

QStringList AllBut(const QStringList& kept) {
    QStringList columns = AllUpdated;
    for (const QString& column : kept) columns.removeAll(column);
    return columns;
}

// A JSON reply that never ends, and one that drips two bytes a second.
TFakeReply EndlessReply() {
    TFakeReply reply{200, "[" + QByteArray(64 * 1024, ' ')};
    reply.RepeatEveryMs = 0;
    return reply;
}
TFakeReply DripReply() {
    TFakeReply reply{200, "{\""};
    reply.RepeatEveryMs = 1000;
    return reply;
}

TFakeReply Html() { return TFakeReply{200, "<html><body>Service Unavailable</body></html>", "text/html"}; }

class MovieRefreshBadInput : public ::testing::TestWithParam<BadCase>, public RefreshWorld {
protected:
    void SetUp() override { OpenWorld(TTestBackend::SQLite); }
    void TearDown() override { CloseWorld(); }
};

TEST_P(MovieRefreshBadInput, TheRefreshGoesOnAndTheRowLosesNothing) {
    const BadCase& c = GetParam();
    tree->File("a", ArrivalFile);
    tree->File("a", "Blade.Runner.1982.1080p.mkv");
    TFakeMovie arrival = Simple(329865, "Arrival", "2016-11-10", "tt2543164");
    arrival.CastCount = 2;
    if (c.Break) c.Break(arrival);
    tmdb.Add(arrival);
    tmdb.Add(Simple(78, "Blade Runner", "1982-06-25", "tt0083658"));
    db->Run({QString("INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre,"
                     " Runtime, Soundformats, VideoInfo, Subtitles, Picture, Comment, Bluray, LastPlayed, ReleaseDate,"
                     " Regioncode, PlayPosition, PlayLength) VALUES (1, 'Arrival (2016)', '%1', 'Update to get Info!',"
                     " 'Old plot', '1 - Old Actor - Old Role', '5/10 from 3 users', 'Old Director', 'Old genre',"
                     " '99 min', 'DTS 5.1', '1080p', 'English (SRT)', 'http://old.example/poster.jpg', 'Kept',"
                     " 1, '01-01-2020', NULL, 'Region free', 5000, 9000)")
                 .arg(c.StoredImdb)});
    WritePoster("1", Qt::red);
    if (c.ServicesKey) tmdb.WriteServices(*home, c.ServicesKey);
    std::unique_ptr<FakeWebServer> closed;
    if (c.ApiDown) {
        closed = std::make_unique<FakeWebServer>();
        const QString url = closed->BaseUrl();
        closed.reset();  // the port answers no more
        home->WriteServices({{"tmdb_api", url}, {"tmdb_images", url}, {"tmdb_key", FakeTmdb::ApiKey}});
    }
    std::optional<THangingHost> hanging;
    if (c.ApiHangs) {
        hanging.emplace();
        home->WriteServices({{"tmdb_api", hanging->BaseUrl()}, {"tmdb_images", hanging->BaseUrl()},
                             {"tmdb_key", FakeTmdb::ApiKey}});
    }
    Start();
    const TRowText before = Row("Arrival (2016)");
    ASSERT_EQ(before.value("Comment"), "Kept");

    QElapsedTimer timer;
    timer.start();
    RefreshAll();
    // No host holds the refresh for minutes, however it answers.
    EXPECT_LT(timer.elapsed(), 120000);

    const QMap<QString, QString> tmdbValues{
        {"Imdb", "tt2543164"},
        {"Imdbname", "Arrival (2016)"},
        {"Plotsummary", "About Arrival."},
        {"Cast", FakeTmdb::CastText(arrival, 2)},
        {"Rating", "7.6/10 from 18215 users"},
        {"Director", "Director 329865"},
        {"Genre", "Drama |  | Science Fiction"},
        {"Runtime", "116 min"},
        {"Picture", tmdb.ImageUrl("/poster-329865.jpg")},
        {"ReleaseDate", "2016-11-10"}};
    TRowText expected = before;
    for (const QString& column : c.Updated) expected.insert(column, tmdbValues.value(column));
    EXPECT_EQ(Row("Arrival (2016)"), expected);
    EXPECT_EQ(db->Rows("SELECT COUNT(*) FROM movies WHERE Name = 'Arrival (2016)'"), (TRows{{1}}));
    EXPECT_EQ(RowId("Blade Runner (1982)") > 0, c.NextTitle);
    EXPECT_EQ(RefreshErrors(), c.Log);
    // Nothing is asked for by a null id or path, and the key is never logged.
    for (const QString& path : tmdb.Paths()) EXPECT_FALSE(path.contains("null")) << path.toStdString();
    for (const QString& line : LogLines()) {
        EXPECT_FALSE(line.contains(FakeTmdb::ApiKey)) << line.toStdString();
        if (c.ServicesKey) EXPECT_FALSE(line.contains(c.ServicesKey)) << line.toStdString();
    }
    EXPECT_TRUE(prog->isHidden());
    EXPECT_FALSE(RefreshRunning());
}

// The lines of failed requests end with why the request failed.
QString SearchFailed(const QString& reason) { return "Error getting movie search: Arrival + 2016, failed: " + reason; }
QString NextSearchFailed(const QString& reason) {
    return "Error getting movie search: Blade+Runner + 1982, failed: " + reason;
}
const QString Unauthorized = "HTTP 401 Unauthorized";
const QString NotFound = "HTTP 404 Not Found";
const QString ServerError = "HTTP 500 Internal Server Error";
const QString TooLarge = QString("reply larger than %1 bytes").arg(THttpRequest::DefaultMaxReplyBytes);
// The line of a movie whose reply gives no release date that reads.
QString MovieData(const char* date) {
    return "Error getting moviedata for: " + ArrivalFile + ": '" + date + "' is not a valid date";
}

INSTANTIATE_TEST_SUITE_P(
    Table, MovieRefreshBadInput,
    ::testing::Values(
        BadCase{"SearchUnauthorized", "", [](TFakeMovie& m) { m.SearchReply = InvalidKeyReply(); },
                {SearchFailed(Unauthorized)}, {}},
        BadCase{"SearchNotFound", "", [](TFakeMovie& m) { m.SearchReply = TFakeReply{404, "{}"}; },
                {SearchFailed(NotFound)}, {}},
        BadCase{"SearchServerError", "", [](TFakeMovie& m) { m.SearchReply = TFakeReply{500, "oops", "text/plain"}; },
                {SearchFailed(ServerError)}, {}},
        BadCase{"SearchHtml", "", [](TFakeMovie& m) { m.SearchReply = Html(); }, {}, {}},
        BadCase{"SearchNoResults", "",
                [](TFakeMovie& m) { m.SearchReply = JsonReply({{"page", 1}, {"results", QJsonArray()}}); }, {}, {}},
        BadCase{"SearchNullResults", "",
                [](TFakeMovie& m) { m.SearchReply = JsonReply({{"page", 1}, {"results", QJsonValue::Null}}); }, {}, {}},
        BadCase{"SearchSlow", "", [](TFakeMovie& m) { m.DelayMs = 300; }, {}, AllUpdated},
        BadCase{"MovieNotFound", "", [](TFakeMovie& m) { m.MovieReply = TFakeReply{404, "{}"}; },
                {"Error getting movie object: 329865, failed: " + NotFound}, {}},
        BadCase{"MovieHtml", "", [](TFakeMovie& m) { m.MovieReply = Html(); }, {MovieData("")}, {}},
        BadCase{"MalformedReleaseDate", "", [](TFakeMovie& m) { m.MoviePatch.insert("release_date", "2016-13-45"); },
                {MovieData("2016-13-45")}, {}},
        BadCase{"EmptyReleaseDate", "", [](TFakeMovie& m) { m.MoviePatch.insert("release_date", ""); },
                {MovieData("")}, {}},
        BadCase{"NullReleaseDate", "",
                [](TFakeMovie& m) { m.MoviePatch.insert("release_date", QJsonValue::Null); }, {MovieData("null")}, {}},
        BadCase{"MissingReleaseDate", "", [](TFakeMovie& m) { m.MovieRemoved << "release_date"; }, {MovieData("")},
                {}},
        BadCase{"CreditsFail", "", [](TFakeMovie& m) { m.CreditsReply = TFakeReply{500, "oops", "text/plain"}; },
                {"Error getting cast of MDB: 329865, error: " + ServerError}, {}},
        BadCase{"CreditsHtml", "", [](TFakeMovie& m) { m.CreditsReply = Html(); }, {}, AllBut({"Cast", "Director"})},
        BadCase{"NullMembers", "",
                [](TFakeMovie& m) {
                    for (const char* name : {"imdb_id", "overview", "poster_path", "genres", "vote_count", "runtime"}) {
                        m.MoviePatch.insert(name, QJsonValue::Null);
                    }
                },
                {},
                {"Imdbname", "Cast", "Director", "ReleaseDate"}},
        BadCase{"MissingMembers", "",
                [](TFakeMovie& m) {
                    m.MovieRemoved << "title" << "imdb_id" << "overview" << "poster_path" << "genres" << "vote_average"
                                   << "runtime";
                },
                {},
                {"Cast", "Director", "ReleaseDate"}},
        BadCase{"StoredImdbFindsNothing", "tt2543164",
                [](TFakeMovie& m) { m.FindReply = JsonReply({{"movie_results", QJsonArray()}}); }, {}, {}},
        BadCase{"StoredImdbFindFails", "tt2543164", [](TFakeMovie& m) { m.FindReply = TFakeReply{500, "oops"}; },
                {"Error getting movieDB-ID for: tt2543164 failed: " + ServerError}, {}},
        BadCase{"StoredImdbNullSearchesTheTitle", "null", nullptr, {}, AllUpdated},
        BadCase{"WrongKey", "", nullptr,
                {SearchFailed(Unauthorized), NextSearchFailed(Unauthorized)}, {}, false,
                "ffffffffffffffffffffffffffffffff"},
        BadCase{"ApiDown", "", nullptr,
                {SearchFailed("connection refused"), NextSearchFailed("connection refused")}, {}, false, nullptr,
                true},
        BadCase{"ApiHangs", "", nullptr,
                {SearchFailed("no connection within 10 s"), NextSearchFailed("no connection within 10 s")}, {},
                false, nullptr, false, true},
        BadCase{"SearchEndless", "", [](TFakeMovie& m) { m.SearchReply = EndlessReply(); }, {SearchFailed(TooLarge)},
                {}},
        BadCase{"MovieEndless", "", [](TFakeMovie& m) { m.MovieReply = EndlessReply(); },
                {"Error getting movie object: 329865, failed: " + TooLarge}, {}},
        BadCase{"CreditsDrip", "", [](TFakeMovie& m) { m.CreditsReply = DripReply(); },
                {"Error getting cast of MDB: 329865, error: stalled below 64 bytes/s for 15 s"}, {}}),
    CaseName());

// --- Keys and quitting during the requests ------------------------------------------

// Keys run while the refresh waits for TMDB, not only between its requests;
// they change nothing of what the refresh asks for, nor of its order.
TEST_P(MovieRefresh, KeysDuringTheRequestsLeaveTheRequestsAsTheyWere) {
    tree->File("a", "Alien.1979.720p.mkv");
    tree->File("a", "Heat.1995.480p.avi");
    TFakeMovie alien = Simple(348, "Alien", "1979-05-25", "tt0078748");
    alien.CastCount = 2;
    alien.DelayMs = 60;
    TFakeMovie heat = Simple(949, "Heat", "1995-12-15", "tt0113277");
    heat.CastCount = 1;
    heat.DelayMs = 60;
    tmdb.Add(alien);
    tmdb.Add(heat);
    db->Run({"INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre, Runtime,"
             " Picture, Bluray, LastPlayed) VALUES (4, 'Heat (1995)', 'tt0113277', 'Update to get Info!', '', '', '',"
             " '', '', '', '', 0, '')"});
    Start({{"useactorimgs", "1"}, {"usebackdrops", "1"}});
    OpenGrid();
    {
        const TGridKeysDuringRefresh keys(5);
        RefreshAll();
        EXPECT_GT(keys.Presses(), 0);
    }
    QStringList requests;
    for (const TRecordedRequest& request : tmdb.server.Requests()) requests << request.Method + " " + request.Target;
    const QString key = "api_key=" + FakeTmdb::ApiKey;
    EXPECT_EQ(requests, (QStringList{"GET /3/search/movie?" + key + "&language=en-US&query=Alien&page=1"
                                     "&include_adult=false&year=1979",
                                     "GET /3/movie/348?" + key + "&language=en-US",
                                     "GET /3/movie/348/credits?" + key,
                                     "GET /img/t/p/original/actor348-1.jpg",
                                     "GET /img/t/p/original/actor348-2.jpg",
                                     "GET /img/t/p/original/backdrop-348.jpg",
                                     "GET /img/t/p/original/poster-348.jpg",
                                     "GET /3/find/tt0113277?external_source=imdb_id&" + key,
                                     "GET /3/movie/949?" + key + "&language=en-US",
                                     "GET /3/movie/949/credits?" + key,
                                     "GET /img/t/p/original/actor949-1.jpg",
                                     "GET /img/t/p/original/backdrop-949.jpg",
                                     "GET /img/t/p/original/poster-949.jpg"}))
        << requests.join('\n').toStdString();
    EXPECT_GT(RowId("Alien (1979)"), 0);
    EXPECT_EQ(Row("Heat (1995)").value("Imdbname"), "Heat (1995)");
    EXPECT_TRUE(RefreshErrors().isEmpty()) << RefreshErrors().join('\n').toStdString();
}

// Quitting the program (Alt+F4) while the refresh waits for TMDB ends the
// wait and the refresh at once. The rows written before stay; the movie whose
// request waited gets nothing, the next one is not asked for, and nothing is
// logged as failed. A key pressed before the quit was handled during the wait.
TEST_P(MovieRefresh, QuittingDuringARequestEndsTheRefreshWithTheRowsWrittenSoFar) {
    tree->File("a", "Alien.1979.720p.mkv");
    tree->File("a", "Blade.Runner.1982.1080p.mkv");
    tree->File("a", "Casablanca.1942.1080p.mkv");
    tmdb.Add(Simple(348, "Alien", "1979-05-25", "tt0078748"));
    TFakeMovie blade = Simple(78, "Blade Runner", "1982-06-25", "tt0083658");
    blade.SearchReply = DripReply();
    tmdb.Add(blade);
    tmdb.Add(Simple(289, "Casablanca", "1942-11-26", "tt0034583"));
    Start();
    OpenGrid();
    ASSERT_EQ(Slot(), 0);
    QElapsedTimer sinceQuit;
    const TWhen quit([&] { return tmdb.Searches().contains("Blade Runner|1982"); },
                     [&] {
                         SendKey(Qt::Key_Right);
                         QCoreApplication::postEvent(frm_main,
                                                     new QKeyEvent(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier));
                         sinceQuit.start();
                     });
    QObject context;
    QTimer::singleShot(0, &context, [&] { Guarded("refresh", [&] { RefreshAll(); }); });
    QCoreApplication::exec();
    ASSERT_TRUE(quit.Done());
    EXPECT_LT(sinceQuit.elapsed(), 10000) << "the drip holds the request for 15 s";
    EXPECT_EQ(Slot(), 1);
    EXPECT_TRUE(frm_main->isHidden());
    EXPECT_GT(RowId("Alien (1979)"), 0);
    EXPECT_EQ(PictureSize(Poster(RowId("Alien (1979)"))), QSize(262, 393));
    EXPECT_EQ(RowId("Blade Runner (1982)"), 0);
    EXPECT_EQ(RowId("Casablanca (1942)"), 0);
    EXPECT_EQ(tmdb.Searches(), (QStringList{"Alien|1979", "Blade Runner|1982"}));
    EXPECT_TRUE(RefreshErrors().isEmpty()) << RefreshErrors().join('\n').toStdString();
    EXPECT_TRUE(LogLines().filter("Error in").isEmpty()) << LogLines().join('\n').toStdString();
    EXPECT_FALSE(RefreshRunning());
    EXPECT_TRUE(prog->isHidden());
}

// --- The update list ----------------------------------------------------------------

class MovieUpdateList : public ::testing::Test, public RefreshWorld {
protected:
    void SetUp() override { OpenWorld(TTestBackend::SQLite); }
    void TearDown() override { CloseWorld(); }
    QString Entry(const QString& movieStr) const {
        for (const TMovieUpPtr& entry : handler->moviesUpdateList) {
            if (entry->MovieStr == movieStr) {
                return QString("%1|%2|info=%3|picture=%4")
                    .arg(entry->MovieName, entry->ImdbId)
                    .arg(entry->getInfo)
                    .arg(entry->getPicture);
            }
        }
        return "none";
    }
};

TEST_F(MovieUpdateList, QueuesWhatEachMovieLacks) {
    tree->File("a", "Waiting.2001.720p.mkv");    // placeholder title: information by its IMDb id
    tree->File("a", "Complete.2002.720p.mkv");   // title and poster: nothing
    tree->File("a", "Posterless.2003.720p.mkv"); // title, no poster: the poster
    tree->File("a", "New.2004.720p.mkv");         // no row
    tree->File("a", "New.2004.1080p.mkv");
    tree->File("a", "Home.Video.mkv");            // no tag: no information to look for
    db->Run({MovieRowSql(1, "Waiting (2001)", "Update to get Info!"), MovieRowSql(2, "Complete (2002)", "Complete"),
             MovieRowSql(3, "Posterless (2003)", "Posterless")});
    WritePoster("1", Qt::red);
    WritePoster("2", Qt::red);
    Start();
    CreateMoviesUpdateList();
    EXPECT_EQ(Entry("Waiting (2001)"), "Waiting.2001.720p.mkv|tt1|info=1|picture=0");
    EXPECT_EQ(Entry("Complete (2002)"), "none");
    EXPECT_EQ(Entry("Posterless (2003)"), "Posterless.2003.720p.mkv||info=0|picture=1");
    EXPECT_EQ(Entry("New (2004)"), "New.2004.1080p.mkv||info=1|picture=1");
    // Without a resolution tag the movie has no best-format file: its name stands in.
    EXPECT_EQ(Entry("0"), "0||info=0|picture=1");
    EXPECT_EQ(handler->moviesUpdateList.size(), 4u);
    EXPECT_TRUE(IsInMovieUpdateList("New (2004)"));
    EXPECT_FALSE(IsInMovieUpdateList("Complete (2002)"));
    CreateMoviesUpdateList();
    EXPECT_EQ(handler->moviesUpdateList.size(), 4u) << "an entry is never added twice";
}

TEST_F(MovieUpdateList, TheBoxShowsEachMovieCutTo34Characters) {
    Start();
    QStringList shown;
    for (const QString& name : {QString(34, 'a'), QString(35, 'b')}) {
        auto entry = std::make_shared<TMovieUp>();
        entry->MovieName = name;
        entry->MovieStr = name;
        handler->moviesUpdateList.push_back(entry);
        UpdateAllMovies();
        shown << prog->lbl_show->text();
    }
    EXPECT_EQ(shown, QStringList({QString(34, 'a'), QString(34, 'b') + ".."}));
    EXPECT_EQ(prog->Label1->text(), "Updating Movies");
    EXPECT_FALSE(prog->Label2->isHidden());
    EXPECT_TRUE(handler->moviesUpdateList.empty());
}

// Pictures that are no JPEG or empty: their log lines, no file left behind,
// and the row is written all the same.
TEST_F(MovieUpdateList, BrokenPicturesAreLoggedAndLeaveNoFile) {
    tree->File("a", "Arrival.2016.1080p.mkv");
    TFakeMovie arrival = Simple(329865, "Arrival", "2016-11-10", "tt2543164");
    arrival.CastCount = 2;
    arrival.Backdrop = "/broken-backdrop.jpg";
    tmdb.Add(arrival);
    tmdb.Picture("/actor329865-1.jpg", TFakeReply{200, "<h1>File not found</h1>", "text/html"});
    tmdb.Picture("/actor329865-2.jpg", TFakeReply{200, "", "image/jpeg"});
    tmdb.Picture("/broken-backdrop.jpg", TFakeReply{200, "<html>no picture</html>", "text/html"});
    Start({{"useactorimgs", "1"}, {"usebackdrops", "1"}});
    RefreshAll();
    EXPECT_EQ(RefreshErrors(), QStringList({"Error renaming actor img for [Actor 1], failed: not a picture",
                                            "Error renaming backdrop for Arrival (2016), failed: not a picture"}));
    EXPECT_EQ(Row("Arrival (2016)").value("Imdbname"), "Arrival (2016)");
    EXPECT_TRUE(CacheFiles(TImageKind::ActorPhoto).isEmpty());
    EXPECT_TRUE(CacheFiles(TImageKind::MovieBackdrop).isEmpty());
    EXPECT_EQ(CacheFiles(TImageKind::MoviePoster), QStringList{QString::number(RowId("Arrival (2016)")) + ".jpg"});
}

TEST(CountFolderFiles, CountsEveryFileButNoFolder) {
    TempAppFolder home;
    MovieFolderTree tree(home.Path() + "media");
    tree.File("a", "one.mkv");
    tree.File("a", "README");
    tree.File("a", ".hidden");
    tree.Folder("a", "sub.folder");
    tree.File("a/sub.folder", "deeper.mkv");
    EXPECT_EQ(CountFolderFiles(tree.Path("a") + "/*.*"), 3);
    EXPECT_EQ(CountFolderFiles(tree.Path("missing") + "/*.*"), 0);
}

// --- The poster repair ----------------------------------------------------------------

// Row 5 "Film (2001)" has a poster URL on the image host and the IMDb id tt5,
// whose TMDB movie has the poster "/fresh.jpg". The first download of the
// stored URL gives what the case says.
struct PosterCase {
    const char* Name;
    std::optional<TFakeReply> Stored;  // the stored poster's reply (none: a JPEG)
    std::optional<TFakeReply> Fresh;   // the fresh poster's reply (none: a JPEG)
    const char* StoredImdb;
    bool FreshPosterNull;
    bool TempFile;          // a temporary file is left for the scaling
    const char* Picture;    // the row's picture column afterwards: "stored", "fresh" or ""
    QStringList Log;
    QStringList Paths;      // the requests made
};
void PrintTo(const PosterCase& c, std::ostream* os) { *os << c.Name; }

TFakeReply NotFoundPage() { return TFakeReply{200, "<H1>File Not Found</H1>\n", "text/html"}; }

class MoviePosterRepair : public ::testing::TestWithParam<PosterCase>, public RefreshWorld {
protected:
    void SetUp() override { OpenWorld(TTestBackend::SQLite); }
    void TearDown() override { CloseWorld(); }
};

TEST_P(MoviePosterRepair, VerifyMoviePoster) {
    const PosterCase& c = GetParam();
    TFakeMovie film = Simple(55, "Film", "2001-01-01", "tt5");
    film.Poster = c.FreshPosterNull ? QString() : "/fresh.jpg";
    tmdb.Add(film);
    if (c.Stored) tmdb.Picture("/stored.jpg", *c.Stored);
    if (c.Fresh) tmdb.Picture("/fresh.jpg", *c.Fresh);
    const QString stored = tmdb.ImageUrl("/stored.jpg");
    db->Run({QString("INSERT INTO movies (Id, Name, Imdb, Imdbname, Plotsummary, Cast, Rating, Director, Genre,"
                     " Runtime, Picture, Bluray) VALUES (5, 'Film (2001)', '%1', 'Film (2001)', '', '', '', '', '', '',"
                     " '%2', 0)")
                 .arg(c.StoredImdb, stored)});
    Start();
    ResetLog();

    VerifyMoviePoster("5", "Film (2001)");

    const QString temp = CachedImageTempPath(TImageKind::MoviePoster, "5");
    EXPECT_EQ(QFile::exists(temp), c.TempFile);
    const QString picture = QString(c.Picture) == "stored" ? stored
                            : QString(c.Picture) == "fresh" ? tmdb.ImageUrl("/fresh.jpg")
                                                            : QString();
    EXPECT_EQ(GetMovieDtoById(5)->Picture, picture);
    // The table follows when the column is cleared; a fresh URL is stored by the caller.
    EXPECT_EQ(Row("Film (2001)").value("Picture"), picture.isEmpty() ? QString("") : stored);
    QStringList log = c.Log;
    log.replaceInStrings("$STORED", stored);
    EXPECT_EQ(LogLines(), log);
    EXPECT_EQ(tmdb.Paths(), c.Paths);
}

const QString Probably = "Probably an error downloading movie image: <H1>File Not Found</H1>. Will try to download new image";

INSTANTIATE_TEST_SUITE_P(
    Table, MoviePosterRepair,
    ::testing::Values(
        PosterCase{"Downloaded", std::nullopt, std::nullopt, "tt5", false, true, "stored", {},
                   {"/img/t/p/original/stored.jpg"}},
        PosterCase{"FailedDownloadClearsThePicture", TFakeReply{404, "gone", "text/plain"}, std::nullopt, "tt5", false,
                   false, "", {"Error Downloading image, path: $STORED filename: 5 location: $STORED, failed: HTTP 404 Not Found"},
                   {"/img/t/p/original/stored.jpg"}},
        PosterCase{"NotFoundPageFetchesTheFreshPoster", NotFoundPage(), std::nullopt, "tt5", false, true, "fresh",
                   {Probably}, {"/img/t/p/original/stored.jpg", "/3/movie/tt5", "/img/t/p/original/fresh.jpg"}},
        PosterCase{"FreshPosterAlsoNotFound", NotFoundPage(), NotFoundPage(), "tt5", false, false, "fresh",
                   {Probably, "Retry for download FAILED, temp file deleted, will try again on next update."},
                   {"/img/t/p/original/stored.jpg", "/3/movie/tt5", "/img/t/p/original/fresh.jpg"}},
        PosterCase{"FreshPosterNullClearsThePicture", NotFoundPage(), std::nullopt, "tt5", true, false, "", {Probably},
                   {"/img/t/p/original/stored.jpg", "/3/movie/tt5"}},
        PosterCase{"NoImdbIdStops", NotFoundPage(), std::nullopt, "", false, false, "stored", {Probably},
                   {"/img/t/p/original/stored.jpg"}},
        PosterCase{"OtherSmallReplyStaysForTheCaller", TFakeReply{200, "oops", "text/plain"}, std::nullopt, "tt5",
                   false, true, "stored",
                   {"Probably an error downloading movie image: oops. Will try to download new image"},
                   {"/img/t/p/original/stored.jpg"}}),
    CaseName());

TEST_F(MovieUpdateList, DownloadMoviePosterScalesAndAlwaysDeletesTheTemporaryFile) {
    Start();
    QDir().mkpath(ImageCacheFolder(TImageKind::MoviePoster));
    home->WriteFile("movies/8-tmp.jpg", MakeJpeg(185, 278));
    DownloadMoviePoster(8, "Film");
    EXPECT_EQ(PictureSize(Poster(8)), QSize(262, 393));
    EXPECT_FALSE(QFile::exists(CachedImageTempPath(TImageKind::MoviePoster, "8")));

    WritePoster("9", Qt::red);
    home->WriteFile("movies/9-tmp.jpg", "<html>not a picture</html>");
    ResetLog();
    DownloadMoviePoster(9, "Broken Film");
    EXPECT_EQ(LogLines(), QStringList{"Error downloading picture for Broken Film, failed: not a picture"});
    EXPECT_FALSE(QFile::exists(CachedImageTempPath(TImageKind::MoviePoster, "9")));
    EXPECT_EQ(PictureSize(Poster(9)), QSize(262, 393)) << "the old poster stays";

    // A poster of no row is never kept.
    home->WriteFile("movies/0-tmp.jpg", MakeJpeg(185, 278));
    DownloadMoviePoster(0, "Nobody");
    EXPECT_FALSE(QFile::exists(Poster(0)));
    EXPECT_FALSE(QFile::exists(CachedImageTempPath(TImageKind::MoviePoster, "0")));
}

}  // namespace
