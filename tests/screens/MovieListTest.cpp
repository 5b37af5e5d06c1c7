// The movie list: movie names, the list built from the movie folders and the
// movie rows, look-ups, the start-up poster check and start-up itself.
#include "screens/Progress.h"
#include "screens/SplashScreen.h"
#include "library/MoviesUpdate.h"
#include "tests/MovieFixtures.h"

#include <QFileInfo>

namespace {

// --- Names ------------------------------------------------------------------

struct NameCase {
    const char* Name;
    const char* File;
    // The last four characters before the tag go into brackets, whatever they are: "Film 2012
    // 2160p" becomes "Film 2012 2(160p)", and the one-letter "X" becomes "(X)".
    const char* WithYear;
    // "0" is the answer when no name can be made, either because the file has no tag or because
    // nothing stands before it.
    const char* WithoutYear;
    // The first tag in the function's own order that occurs anywhere in the name, which need not
    // be the leftmost one; "0" if there is none.
    const char* Tag;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.Name; }
class MovieNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(MovieNames, CleanNameAndResolutionTag) {
    const NameCase& c = GetParam();
    // Name and tag belong together: the name is cut where the tag starts, so a change to the
    // choice of tag changes both.
    EXPECT_EQ(CleanMovieName(c.File, true), c.WithYear);
    EXPECT_EQ(CleanMovieName(c.File, false), c.WithoutYear);
    EXPECT_EQ(GetResolutionTag(c.File), c.Tag);
}

// In "Film.2012.2160p.720p.mkv" 720p is chosen although 2160p comes first, which leaves "2160p"
// inside the name. "720p.mkv" has a tag but no name, so only the tag differs from "0". The match
// is by case, so "1080P" counts as no tag.
INSTANTIATE_TEST_SUITE_P(
    Table, MovieNames,
    ::testing::Values(NameCase{"Usual", "The.Matrix.1999.1080p.BluRay.mkv", "The Matrix (1999)", "The Matrix 1999", "1080p"},
                      NameCase{"NoTag", "Home.Video.mkv", "0", "0", "0"},
                      NameCase{"TwoTags", "Film.2012.720p.from.2160p.mkv", "Film (2012)", "Film 2012", "720p"},
                      NameCase{"TagsInTheirOrderNotInTheName", "Film.2012.2160p.720p.mkv", "Film 2012 2(160p)",
                               "Film 2012 2160p", "720p"},
                      NameCase{"ShorterThanAYear", "X.720p.mkv", "(X)", "X", "720p"},
                      NameCase{"NothingBeforeTheTag", "720p.mkv", "0", "0", "720p"},
                      NameCase{"BlanksAndControlsTrimmed", " Heat 1995 .\t480p.avi", "Heat (1995)", "Heat 1995", "480p"},
                      NameCase{"LowResolution", "Old.1950.360p.avi", "Old (1950)", "Old 1950", "360p"},
                      NameCase{"TagCaseMatters", "Film.2012.1080P.mkv", "0", "0", "0"}),
    CaseName());

// --- Building the list from the folders -------------------------------------

struct FolderFile {
    const char* Folder;
    const char* Name;
};
struct BuildCase {
    const char* Name;
    std::vector<FolderFile> Files;
    std::vector<FolderFile> Folders;   // sub-folders
    QStringList MovieFolders;          // "moviespath" in order; "missing" never exists
    std::vector<std::string> Movies;   // listname|moviestr|tag=file,...|folder of filepath
};
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.Name; }

// Flattens a movie to one line, so a failed comparison of whole lists stays readable. Formats come
// in key order, which is text order: 1080p stands before 720p. The folder is cut to the part after
// the root and its slash, and stays empty for a movie without a path.
std::string Describe(const TMovie& movie, const QString& root) {
    QStringList formats;
    for (auto it = movie.formats.cbegin(); it != movie.formats.cend(); ++it) formats << it.key() + "=" + it.value();
    const QString folder = movie.filepath.isEmpty() ? QString() : movie.filepath.mid(root.size() + 1);
    return (movie.listname + "|" + movie.moviestr + "|" + formats.join(',') + "|" + folder).toStdString();
}

class MovieListBuild : public MovieListTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(MovieListBuild, OneMoviePerNameInSortedOrder) {
    const BuildCase& c = GetParam();
    for (const FolderFile& file : c.Files) tree->File(file.Folder, file.Name);
    for (const FolderFile& folder : c.Folders) tree->Folder(folder.Folder, folder.Name);
    // The files and folders have to exist by now, since starting reads them into the list.
    Start(c.MovieFolders);
    std::vector<std::string> movies;
    for (const TMoviePtr& movie : handler->movieList) {
        movies.push_back(Describe(*movie, tree->Root));
        EXPECT_EQ(movie->lastplayed, "Never") << "no row";
        EXPECT_EQ(movie->DBId, 0);
        // A movie without a poster still has a picture object, an empty one, so users of the list
        // can reach it without a null check.
        EXPECT_TRUE(movie->banner && movie->banner->IsEmpty());
    }
    // Compares the vectors as a whole, so a wrong order, a missing movie and an extra one all
    // fail.
    EXPECT_EQ(movies, c.Movies);
}

// Files with the same clean name become one movie, and the first of them in sorted order gives the
// listname: Film.2010.1080p.mkv comes before Film.2010.720p.mkv because '1' sorts before '7'. Only
// "the." with its dot is stripped, so "Theatre" keeps its first letters. A comparison by case
// would put Delta before beta.
INSTANTIATE_TEST_SUITE_P(
    Table, MovieListBuild,
    ::testing::Values(
        // A leading "the." sorts by what follows; the movie's name says "The", its
        // file keeps the name it has on disk.
        BuildCase{"TheSortsByTheRest",
                  {{"a", "the.matrix.1999.1080p.mkv"}, {"a", "Alien.1979.720p.mkv"}},
                  {},
                  {"a"},
                  {"Alien.1979.720p.mkv|Alien (1979)|720p=Alien.1979.720p.mkv|a",
                   "matrix.1999.1080p.mkv|The matrix (1999)|1080p=the.matrix.1999.1080p.mkv|a"}},
        BuildCase{"TheInAnyCase",
                  {{"a", "THE.THING.1982.720p.mkv"}, {"a", "Theatre.2001.720p.mkv"}},
                  {},
                  {"a"},
                  {"Theatre.2001.720p.mkv|Theatre (2001)|720p=Theatre.2001.720p.mkv|a",
                   "THING.1982.720p.mkv|The THING (1982)|720p=THE.THING.1982.720p.mkv|a"}},
        BuildCase{"FormatsOfOneMovie",
                  {{"a", "Film.2010.720p.mkv"}, {"a", "Film.2010.1080p.mkv"}},
                  {},
                  {"a"},
                  {"Film.2010.1080p.mkv|Film (2010)|1080p=Film.2010.1080p.mkv,720p=Film.2010.720p.mkv|a"}},
        BuildCase{"OnlyVideoFiles",
                  {{"a", "Thumbs.db"}, {"a", "notes.txt"}, {"a", "cover.jpg"}, {"a", "mkv.txt"}},
                  {{"a", "Extras"}, {"a", "Season 1"}},
                  {"a"},
                  {}},
        BuildCase{"OrderWithoutRegardToCase",
                  {{"a", "beta.2001.720p.mkv"}, {"a", "Alpha.2000.720p.mkv"}, {"a", "gamma.2002.720p.mkv"},
                   {"a", "Delta.2003.720p.mkv"}},
                  {},
                  {"a"},
                  {"Alpha.2000.720p.mkv|Alpha (2000)|720p=Alpha.2000.720p.mkv|a",
                   "beta.2001.720p.mkv|beta (2001)|720p=beta.2001.720p.mkv|a",
                   "Delta.2003.720p.mkv|Delta (2003)|720p=Delta.2003.720p.mkv|a",
                   "gamma.2002.720p.mkv|gamma (2002)|720p=gamma.2002.720p.mkv|a"}},
        // The folder of a movie is the last listed folder holding its first file;
        // a folder that does not exist is passed over.
        BuildCase{"SeveralFolders",
                  {{"a", "Alien.1979.720p.mkv"}, {"a", "Heat.1995.1080p.mkv"}, {"b", "Alien.1979.720p.mkv"},
                   {"b", "Alien.1979.2160p.mkv"}},
                  {},
                  {"a", "missing", "b"},
                  {"Alien.1979.2160p.mkv|Alien (1979)|2160p=Alien.1979.2160p.mkv,720p=Alien.1979.720p.mkv|b",
                   "Heat.1995.1080p.mkv|Heat (1995)|1080p=Heat.1995.1080p.mkv|a"}},
        // Folders are listed alike: one named like a video counts, but holds no file.
        BuildCase{"FolderNamedLikeAVideo",
                  {},
                  {{"a", "Clip.2001.720p.mkv"}},
                  {"a"},
                  {"Clip.2001.720p.mkv|Clip (2001)|720p=Clip.2001.720p.mkv|"}},
        BuildCase{"NoFolderAtAll", {}, {}, {"missing"}, {}}),
    CaseName());

TEST_F(MovieListTest, SecondBuildAddsOnlyWhatTheListLacks) {
    tree->File("a", "Heat.1995.1080p.mkv");
    tree->File("a", "Alien.1979.720p.mkv");
    Start({"a"});
    const TMoviePtr heat = Movie("Heat (1995)");
    ASSERT_TRUE(heat);
    // Added after the first build, so the second one meets a new resolution of a known movie and a
    // movie that is new altogether.
    tree->File("a", "Heat.1995.2160p.mkv");
    tree->File("a", "Brazil.1985.720p.mkv");
    handler->BuildMovieList();
    // The second build appends what it finds and does not sort the old entries again, which leaves
    // Brazil after Heat. Only a build on a cleared list gives the full order, as the last check
    // shows.
    EXPECT_EQ(Names(), (QStringList{"Alien (1979)", "Heat (1995)", "Brazil (1985)"}));
    // Compares pointers: code that holds the movie from before the build goes on seeing its
    // current formats.
    EXPECT_EQ(Movie("Heat (1995)"), heat) << "the movie object stays";
    EXPECT_EQ(heat->formats.keys(), (QStringList{"1080p", "2160p"}));
    handler->ClearMovieList();
    handler->BuildMovieList();
    EXPECT_EQ(Names(), (QStringList{"Alien (1979)", "Brazil (1985)", "Heat (1995)"}));
}

// A movie keeps the folder it was first found in; a file of another
// resolution in another movie folder is still found where it lies.
TEST_F(MovieListTest, EachFileOfAMovieIsFoundInItsOwnFolder) {
    // Alien's 2160p file sorts before its 720p file, so the movie takes folder a from it, although
    // b holds the other file. Heat has the same file name in b and c, where the later folder
    // counts.
    tree->File("a", "Alien.1979.2160p.mkv");
    tree->File("b", "Alien.1979.720p.mkv");
    tree->File("b", "Heat.1995.1080p.mkv");
    tree->File("c", "Heat.1995.1080p.mkv");
    Start({"a", "b", "c"});
    const TMoviePtr alien = Movie("Alien (1979)");
    ASSERT_TRUE(alien);
    EXPECT_EQ(alien->filepath, tree->Path("a"));
    EXPECT_EQ(MovieFileFolder(*alien, "Alien.1979.2160p.mkv"), tree->Path("a"));
    // The folder is looked up per file, so code that opens a file has to ask here and not join its
    // name to filepath.
    EXPECT_EQ(MovieFileFolder(*alien, "Alien.1979.720p.mkv"), tree->Path("b"));
    EXPECT_EQ(MovieFileFolder(*alien, "Alien.1979.480p.mkv"), tree->Path("a")) << "a file nowhere: the movie's folder";
    const TMoviePtr heat = Movie("Heat (1995)");
    ASSERT_TRUE(heat);
    EXPECT_EQ(MovieFileFolder(*heat, "Heat.1995.1080p.mkv"), tree->Path("c"));
}

TEST_F(MovieListTest, LookUpsByNameAndFileName) {
    tree->File("a", "Heat.1995.1080p.mkv");
    tree->File("a", "Heat.1995.720p.mkv");
    tree->File("a", "the.matrix.1999.1080p.mkv");
    Start({"a"});
    ASSERT_TRUE(Movie("Heat (1995)"));
    EXPECT_FALSE(Movie("heat (1995)")) << "names compare with case";
    // Any of a movie's files leads to it, not just the one that gave the listname.
    EXPECT_EQ(handler->GetMovieByFileName("Heat.1995.720p.mkv"), Movie("Heat (1995)"));
    // The look-up takes the name on disk, with the "the." that the listname has lost.
    EXPECT_EQ(handler->GetMovieByFileName("the.matrix.1999.1080p.mkv"), Movie("The matrix (1999)"));
    EXPECT_FALSE(handler->GetMovieByFileName("HEAT.1995.720p.mkv"));
    // A list changed from outside is still searched right.
    handler->movieList.erase(handler->movieList.begin());
    // Heat sorts before matrix, so it was the first entry and the one just erased. Its name must
    // no longer be found, and the movie that moved up to its place must be.
    EXPECT_FALSE(Movie("Heat (1995)"));
    EXPECT_TRUE(Movie("The matrix (1999)"));
}

TEST_F(MovieListTest, ClearingOnTheSplashSaysSoAndReleasesThePosters) {
    tree->File("a", "Heat.1995.1080p.mkv");
    Start({"a"});
    // A weak pointer watches the picture without keeping it alive; a shared one would itself stop
    // the poster from being released.
    std::weak_ptr<TPicture> poster = handler->movieList.front()->banner;
    frm_splash = new Tfrm_splash();
    QStringList texts;
    // Connected after the first build, so only the texts of the clearing and the rebuild are
    // collected.
    QObject::connect(frm_splash, &Tfrm_splash::StepShown, [&](const QString& text) { texts << text; });
    frm_splash->show();
    handler->ClearMovieList();
    handler->BuildMovieList();
    EXPECT_EQ(texts, (QStringList{"Clearing Movies", "Loading Movies", "Loading Movies"}));
    // The bar counts from zero, so its maximum is the number of movies less one.
    EXPECT_EQ(frm_splash->progress->maximum(), 0) << "one movie";
    // Still checked after the rebuild: Heat is back in the list, but as a new movie with a new
    // picture.
    EXPECT_TRUE(poster.expired());
    // The splash goes before the list of texts that its connected lambda refers to, and the global
    // is cleared so that later tests do not report to a deleted window.
    delete frm_splash;
    frm_splash = nullptr;
}

TEST_F(MovieListTest, RebuildShownOnTheUpdatingBox) {
    for (const char* name : {"A.2001.720p.mkv", "B.2002.720p.mkv", "C.2003.720p.mkv"}) tree->File("a", name);
    Start({"a"});
    // Created after the first build, so the box shows the reload alone.
    prog = new Tprog();
    prog->show();
    handler->ClearMovieList();
    handler->BuildMovieList();
    EXPECT_EQ(prog->Label1->text(), "Reloading Movies");
    // Three movies are steps 0, 1 and 2; a value equal to the maximum means the last one was
    // reached.
    EXPECT_EQ(prog->bar->maximum(), 2);
    EXPECT_EQ(prog->bar->value(), 2);
    delete prog;
    prog = nullptr;
}

// --- Rows --------------------------------------------------------------------

class MovieListRows : public MovieDatabaseTest {};

TEST_P(MovieListRows, RowsCompleteTheMoviesByName) {
    struct RowCase {
        const char* File;
        int Id;          // 0: no row
        QString LastPlayed;  // null: NULL in the row
        // The text the movie ends up with: a date passes unchanged, "1" and "Unknown" become
        // "Unknown", and an empty text, NULL or no row at all gives "Never".
        const char* Shown;
    };
    // Dune and Heat differ only in an empty text against a null QString, which is written as NULL.
    // Ronin has a file but no row.
    const std::vector<RowCase> cases{{"Alien.1979.720p.mkv", 1, "24-12-2023", "24-12-2023"},
                                     {"Brazil.1985.720p.mkv", 2, "1", "Unknown"},
                                     {"Casino.1995.720p.mkv", 3, "Unknown", "Unknown"},
                                     {"Dune.1984.720p.mkv", 4, "", "Never"},
                                     {"Heat.1995.720p.mkv", 5, QString(), "Never"},
                                     {"Ronin.1998.720p.mkv", 0, QString(), "Never"}};
    QStringList rows;
    for (const RowCase& c : cases) {
        tree->File("a", c.File);
        // The row carries the clean name with the year, since that name is what ties a row to its
        // file. The title is deliberately different, so a match by title would fail.
        if (c.Id) rows << MovieRowSql(c.Id, CleanMovieName(c.File, true), "Title " + QString::number(c.Id), c.LastPlayed,
                                      "DTS-HD MA");
    }
    // A row of the lower-case "the." file keeps its name with "The".
    tree->File("a", "the.matrix.1999.1080p.mkv");
    rows << MovieRowSql(9, "The matrix (1999)", "The Matrix (1999)");
    // Rows go in before the start, because the list takes its ids, dates and titles from them
    // while it is built.
    db->Run(rows);
    Start({"a"});
    for (const RowCase& c : cases) {
        const TMoviePtr movie = Movie(CleanMovieName(c.File, true));
        // Stops at the first missing movie, as the checks below follow the pointer.
        ASSERT_TRUE(movie) << c.File;
        EXPECT_EQ(movie->DBId, c.Id) << c.File;
        EXPECT_EQ(movie->lastplayed, c.Shown) << c.File;
        // Without a row the fields that come from the database stay empty.
        EXPECT_EQ(movie->imdbName, c.Id ? "Title " + QString::number(c.Id) : QString()) << c.File;
        EXPECT_EQ(movie->sound, c.Id ? "DTS-HD MA" : "") << c.File;
    }
    EXPECT_EQ(Movie("Alien (1979)")->imdbId, "tt1");
    EXPECT_EQ(Movie("Alien (1979)")->runtime, "90 min");
    EXPECT_EQ(Movie("The matrix (1999)")->DBId, 9);
    EXPECT_EQ(handler->GetMovieById(3), Movie("Casino (1995)"));
}

TEST_P(MovieListRows, StartUpBuildsTheListChecksPostersAndCounts) {
    tree->File("a", "Alien.1979.720p.mkv");
    tree->File("a", "Heat.1995.1080p.mkv");
    tree->File("a", "Ronin.1998.720p.mkv");
    db->Run({MovieRowSql(5, "Alien (1979)", "Alien (1979)"), MovieRowSql(6, "Heat (1995)", "Heat (1995)")});
    WritePoster("Alien.1979.720p.mkv", Qt::red);   // named after its file
    WritePoster("Ronin.1998.720p.mkv", Qt::blue);  // no row yet: stays for later
    // Written before the main window is made, which reads the movie folders and the search mode
    // from these settings.
    WriteSettings({{"moviespath", tree->Option({"a"})}, {"moviedefsearch", "2"}});
    frm_splash = new Tfrm_splash();
    QStringList texts;
    // Connected before the main window is made, so the texts from the whole start-up are recorded
    // in order.
    QObject::connect(frm_splash, &Tfrm_splash::StepShown, [&](const QString& text) { texts << text; });
    frm_splash->show();
    StartMain();
    frm_main->show();
    frm_main->FormShow();
    EXPECT_EQ(Names(), (QStringList{"Alien (1979)", "Heat (1995)", "Ronin (1998)"}));
    EXPECT_EQ(frm_main->lbl_moviecount->text(), "3");
    const qsizetype loading = texts.indexOf("Loading Movies");
    // The options have to be loaded first, since "moviespath" tells the list where to look; the
    // layout comes after the list.
    EXPECT_GT(loading, texts.indexOf("Loading Options"));
    EXPECT_LT(loading, texts.indexOf("Creating Layout"));
    EXPECT_GT(texts.indexOf("Setting Movie Search"), texts.indexOf("Setting Searches"));
    // moviedefsearch 2: the mode is set one lower and switched once.
    EXPECT_EQ(handler->SearchMode, TMovieSearchMode::UHD);
    EXPECT_TRUE(GridTileImages() == 0) << "the grid's tiles are freed";
    // Alien has row 5, so its poster now bears that id and the file named after the video is gone.
    // Ronin has no row and keeps its old name.
    EXPECT_TRUE(QFile::exists(CachedImagePath(TImageKind::MoviePoster, "5")));
    EXPECT_FALSE(QFile::exists(CachedImagePath(TImageKind::MoviePoster, "Alien.1979.720p.mkv")));
    EXPECT_TRUE(QFile::exists(CachedImagePath(TImageKind::MoviePoster, "Ronin.1998.720p.mkv")));
    // Id 0 is shared by all movies without a row, so a poster moved there would belong to none of
    // them in particular.
    EXPECT_FALSE(QFile::exists(CachedImagePath(TImageKind::MoviePoster, "0")));
    delete frm_splash;
    frm_splash = nullptr;
}

TEST_P(MovieListRows, NoMovieListWithoutAConnection) {
    tree->File("a", "Alien.1979.720p.mkv");
    WriteSettings({{"moviespath", tree->Option({"a"})}});
    StartMain();
    // Closed behind the main window's back, so the next load meets a lost connection while folder
    // and file are still in place.
    myCon().Close();
    frm_main->LoadOptionsTVandMovie();
    EXPECT_TRUE(handler->movieList.empty());
    Connect();
    // The same call fills the list once the connection is back, with no restart needed.
    frm_main->LoadOptionsTVandMovie();
    EXPECT_EQ(Names(), QStringList{"Alien (1979)"});
}

// The start-up check moves posters named after a file to the row id.
TEST_P(MovieListRows, OldPostersMoveToTheRowId) {
    // Each movie stands for one situation: Alien has two old posters, Heat already has a new one,
    // the matrix poster is spelled with a capital "The", Ronin lacks a row and Up has an empty
    // file under its id.
    tree->File("a", "Alien.1979.720p.mkv");
    tree->File("a", "Alien.1979.1080p.mkv");
    tree->File("a", "Heat.1995.1080p.mkv");
    tree->File("a", "the.matrix.1999.1080p.mkv");
    tree->File("a", "Ronin.1998.720p.mkv");
    tree->File("a", "Up.2009.1080p.mkv");
    db->Run({MovieRowSql(5, "Alien (1979)", "Alien"), MovieRowSql(6, "Heat (1995)", "Heat"),
             MovieRowSql(7, "The matrix (1999)", "Matrix"), MovieRowSql(8, "Up (2009)", "Up")});
    WritePoster("Alien.1979.720p.mkv", Qt::red);
    WritePoster("Alien.1979.1080p.mkv", Qt::green);  // a second old poster of the same movie
    WritePoster("6", Qt::blue);                      // the new poster is there already
    WritePoster("Heat.1995.1080p.mkv", Qt::green);
    WritePoster("The.matrix.1999.1080p.mkv", Qt::yellow);  // named by the list's form
    WritePoster("Ronin.1998.720p.mkv", Qt::cyan);
    WritePoster("Up.2009.1080p.mkv", Qt::magenta);
    QFile(CachedImagePath(TImageKind::MoviePoster, "8")).open(QIODevice::WriteOnly);  // empty: a disk that was full
    // The movies need their row ids before the check, because the id is the new file name.
    Start({"a"});
    handler->CheckMovieImages();
    // One pixel tells which poster a file holds, as each was written in a colour of its own. For a
    // missing or empty file QImage is null and the colour invalid, so the colour checks also fail
    // when there is no poster.
    const auto color = [](const QString& name) {
        return QImage(CachedImagePath(TImageKind::MoviePoster, name)).pixelColor(10, 10);
    };
    const auto exists = [](const QString& name) { return QFile::exists(CachedImagePath(TImageKind::MoviePoster, name)); };
    EXPECT_TRUE(exists("5"));
    EXPECT_FALSE(exists("Alien.1979.720p.mkv"));
    // One of Alien's old posters is enough for id 5; the other is removed as well and does not
    // stay behind under the video's name.
    EXPECT_FALSE(exists("Alien.1979.1080p.mkv"));
    EXPECT_TRUE(NearColor(color("6"), Qt::blue)) << "an existing poster is not replaced";
    // The old file goes even though it was not used, since the poster under id 6 takes precedence.
    EXPECT_FALSE(exists("Heat.1995.1080p.mkv"));
    EXPECT_TRUE(NearColor(color("7"), Qt::yellow));
    EXPECT_TRUE(exists("Ronin.1998.720p.mkv")) << "kept until the movie has a row";
    EXPECT_TRUE(NearColor(color("8"), Qt::magenta)) << "an empty poster is none";
    EXPECT_FALSE(exists("Up.2009.1080p.mkv"));
    EXPECT_FALSE(exists("0"));
}

// Supplies the parameter the TEST_P bodies above run with; without an instantiation GoogleTest has
// no case of them to run.
INSTANTIATE_DATABASE_TEST(MovieListRows);

}  // namespace
