// The picture cache: folders and names, downloads into the temporary file from
// a fake image host, the scaling rule and the steps after the download.
#include "core/Errors.h"
#include "core/Logging.h"
#include "library/ImageCache.h"
#include "tests/Fixtures.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The size comes from the picture's header, without decoding the rest, so a file cut short can
// still report its full size. A missing or unreadable file gives an invalid QSize, which equals
// none of the expected sizes.
QSize PictureSize(const QString& path) {
    QImageReader reader(path);
    return reader.canRead() ? reader.size() : QSize();
}

// A file that cannot be opened and an empty one both give an empty array, so tests that need to
// tell them apart also ask QFile::exists or list the folder.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parent folder is made first, so a test can place a picture before the cache has created its
// own folders. Old content is dropped, not appended to.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// Every file below a folder, relative to it.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    // Hidden files are listed too, so a leftover whose name starts with a dot would not go
    // unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    // A directory is read in no fixed order; sorting lets tests compare against a plain list.
    files.sort();
    return files;
}

// --- FitSize -----------------------------------------------------------------------

struct FitCase {
    const char* Name;
    int SourceWidth, SourceHeight, BoxWidth, BoxHeight;
    int Width, Height;
};

class FitSizeRule : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitSizeRule, FitsTheBox) {
    const FitCase& c = GetParam();
    // The two variables go in as the box and come out as the fitted size, so they must be set
    // again before each call.
    int width = c.BoxWidth;
    int height = c.BoxHeight;
    FitSize(c.SourceWidth, c.SourceHeight, width, height);
    EXPECT_EQ(width, c.Width);
    EXPECT_EQ(height, c.Height);
}

INSTANTIATE_TEST_SUITE_P(Table, FitSizeRule,
                         ::testing::Values(FitCase{"TallPoster", 2000, 3000, 282, 393, 262, 393},
                                           FitCase{"WideStill", 1920, 1080, 640, 360, 640, 360},
                                           FitCase{"Square", 300, 300, 282, 393, 282, 282},
                                           FitCase{"NoBox", 1234, 567, 0, 0, 1234, 567},
                                           FitCase{"NoBoxHeight", 1234, 567, 282, 0, 1234, 567},
                                           FitCase{"Reduced", 1000, 1500, 282, 393, 262, 393},
                                           FitCase{"Enlarged", 185, 278, 282, 393, 262, 393},
                                           FitCase{"HalfToEvenDown", 2, 1, 5, 100, 5, 2},
                                           FitCase{"HalfToEvenUp", 2, 1, 7, 100, 7, 4},
                                           FitCase{"WideIntoPoster", 1920, 1080, 282, 393, 282, 159}),
                         CaseName());

// --- Names and folders ---------------------------------------------------------------

TEST(ImageCacheNames, FoldersPerKind) {
    TempAppFolder home;
    const std::pair<TImageKind, const char*> kinds[] = {
        {TImageKind::MoviePoster, "movies"},         {TImageKind::SeriesBanner, "banners"},
        {TImageKind::SeasonPoster, "seasons"},       {TImageKind::EpisodeStill, "episodes"},
        {TImageKind::MovieBackdrop, "moviebackdrops"}, {TImageKind::ActorPhoto, "actors"},
        {TImageKind::YoutubeChannel, "youtubechannels"}, {TImageKind::YoutubeVideo, "youtubevideos"}};
    // The table is in the order of the enum, and this counter ties each kind to its number:
    // MoviePoster is 0, ActorPhoto 5, YoutubeVideo 7. A kind inserted in the middle or moved fails
    // here.
    int value = 0;
    for (const auto& [kind, folder] : kinds) {
        EXPECT_EQ(static_cast<int>(kind), value++);
        // The folder name is appended without a separator, so this also relies on home.Path()
        // ending in a slash.
        EXPECT_EQ(CachedImagePath(kind, "12"), home.Path() + folder + "/12.jpg");
        EXPECT_EQ(CachedImageTempPath(kind, "12"), home.Path() + folder + "/12-tmp.jpg");
    }
}

TEST(ImageCacheNames, NamesCannotLeaveTheFolder) {
    // The names try to climb out of the folder, to name a subfolder or to be absolute. Without a
    // slash or a double dot in the result, the name can only denote an entry of the folder it is
    // appended to.
    for (const char* name : {"../../etc/passwd", "..", "a/b", "x/../y", "/abs"}) {
        const QString safe = CacheFileName(name);
        EXPECT_FALSE(safe.contains('/')) << name;
        EXPECT_FALSE(safe.contains("..")) << name;
    }
    // Ordinary names stay as they are, dots and blanks included.
    EXPECT_EQ(CacheFileName("Marvel's Agents of S.H.I.E.L.D.-Season 1"), "Marvel's Agents of S.H.I.E.L.D.-Season 1");
    EXPECT_EQ(CacheFileName("UCabc_-123"), "UCabc_-123");
}

// --- Downloads ------------------------------------------------------------------------

class ImageDownload : public ::testing::Test {
protected:
    void SetUp() override {
        // The image host is set to the local fake server, so no download leaves the machine. The
        // log is emptied afterwards, because the tests compare the whole log and not just its last
        // line.
        home.WriteServices({{"tmdb_images", server.BaseUrl()}});
        ResetLog();
    }
    TempAppFolder home;
    FakeWebServer server;
};

// The table covers two ways of building the address. Movie posters and both Youtube kinds pass a
// full address that is requested unchanged; the other kinds pass a path, which is put behind the
// image host and "/t/p/original".
struct DownloadCase {
    const char* Name;
    TImageKind Kind;
    const char* ItemName;
    const char* Path;          // "BASE" stands for the server's base URL
    const char* RequestPath;   // on the server
    const char* TempFile;      // below the program folder
};

class ImageDownloadKinds : public ImageDownload, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(ImageDownloadKinds, RequestsAndWritesTemporaryFile) {
    const DownloadCase& c = GetParam();
    // Every path gets a picture, so a wrongly built address shows up in the recorded request
    // instead of as a failed download.
    server.RoutePrefix("/", [](const TRecordedRequest&) { return JpegReply(40, 60); });
    // The server's port is known only once the fixture exists, later than the table of cases, so
    // the address is filled in here.
    DownloadImage(QString(c.Path).replace("BASE", server.BaseUrl()), c.ItemName, c.Kind);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests().front().Path, c.RequestPath);
    // The download stops at the temporary name. The final name is given later, by
    // ResizeCachedImage for scaled pictures or MoveCachedImage for the others.
    EXPECT_EQ(FilesBelow(home.Path()).filter(".jpg"), QStringList{c.TempFile});
    EXPECT_EQ(PictureSize(home.File(c.TempFile)), QSize(40, 60));
    EXPECT_TRUE(LogLines().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageDownloadKinds,
    ::testing::Values(
        DownloadCase{"MoviePosterFullUrl", TImageKind::MoviePoster, "12", "BASE/t/p/original/matrix.jpg",
                     "/t/p/original/matrix.jpg", "movies/12-tmp.jpg"},
        DownloadCase{"MoviePosterUnchangedPath", TImageKind::MoviePoster, "13", "BASE/some/where.jpg",
                     "/some/where.jpg", "movies/13-tmp.jpg"},
        DownloadCase{"SeriesBanner", TImageKind::SeriesBanner, "Lost", "/abc.jpg", "/t/p/original/abc.jpg",
                     "banners/Lost-tmp.jpg"},
        DownloadCase{"SeasonPoster", TImageKind::SeasonPoster, "Lost-Season 1", "/s1.jpg", "/t/p/original/s1.jpg",
                     "seasons/Lost-Season 1-tmp.jpg"},
        DownloadCase{"EpisodeStill", TImageKind::EpisodeStill, "77", "/e.jpg", "/t/p/original/e.jpg",
                     "episodes/77-tmp.jpg"},
        DownloadCase{"Backdrop", TImageKind::MovieBackdrop, "12", "/bd.jpg", "/t/p/original/bd.jpg",
                     "moviebackdrops/12-tmp.jpg"},
        DownloadCase{"Actor", TImageKind::ActorPhoto, "6384", "/keanu.jpg", "/t/p/original/keanu.jpg",
                     "actors/6384-tmp.jpg"},
        DownloadCase{"ActorNameFromReplyMadeSafe", TImageKind::ActorPhoto, "../../escape", "/k.jpg",
                     "/t/p/original/k.jpg", "actors/____escape-tmp.jpg"},
        DownloadCase{"YoutubeChannel", TImageKind::YoutubeChannel, "UC1", "BASE/yt/ch.jpg", "/yt/ch.jpg",
                     "youtubechannels/UC1-tmp.jpg"},
        DownloadCase{"YoutubeVideo", TImageKind::YoutubeVideo, "v1", "BASE/vi/v1/hq.jpg", "/vi/v1/hq.jpg",
                     "youtubevideos/v1-tmp.jpg"}),
    CaseName());

TEST_F(ImageDownload, NullOrEmptyPathSendsNothing) {
    // Both texts mean that there is no picture, which is an ordinary case and not an error. One
    // kind that adds the host and one that takes the address as given are tried, so neither may
    // build a request from them.
    for (const char* path : {"", "null"}) {
        DownloadImage(path, "Lost", TImageKind::SeriesBanner);
        DownloadImage(path, "12", TImageKind::MoviePoster);
    }
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(FilesBelow(home.Path()).filter(".jpg").isEmpty());
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(ImageDownload, FailureLogsAndKeepsOldPicture) {
    const QString old = CachedImagePath(TImageKind::SeriesBanner, "Lost");
    WriteBytes(old, MakeJpeg(10, 10));
    // A temporary file left by an earlier run must go when the download fails. Otherwise the
    // scaling step that follows would take it for the new picture and put it in place of the good
    // one.
    WriteBytes(CachedImageTempPath(TImageKind::SeriesBanner, "Lost"), "stale");
    DownloadImage("/missing.jpg", "Lost", TImageKind::SeriesBanner);
    EXPECT_EQ(LogLines(), QStringList{"Error Downloading image, path: /missing.jpg filename: Lost location: " +
                                      server.BaseUrl() + "/t/p/original/missing.jpg, failed: HTTP 404 Not Found"});
    EXPECT_FALSE(QFile::exists(CachedImageTempPath(TImageKind::SeriesBanner, "Lost")));
    EXPECT_EQ(FileBytes(old), MakeJpeg(10, 10));
    // This is the order a refresh uses: scaling is called even though the download failed, finds
    // no temporary file and leaves the old picture alone.
    ResizeCachedImage("Lost", TImageKind::SeriesBanner);
    EXPECT_EQ(FileBytes(old), MakeJpeg(10, 10));
}

TEST_F(ImageDownload, ImageHostDownLeavesNothing) {
    int closedPort;
    {
        // The server lives only inside this block. Its port is free once it is gone, so a
        // connection to it is refused at once instead of waiting for a timeout.
        FakeWebServer closed;
        closedPort = closed.Port();
    }
    home.WriteServices({{"tmdb_images", QString("http://127.0.0.1:%1").arg(closedPort)}});
    DownloadImage("/a.jpg", "6384", TImageKind::ActorPhoto);
    EXPECT_FALSE(QFile::exists(CachedImageTempPath(TImageKind::ActorPhoto, "6384")));
    EXPECT_EQ(LogLines().size(), 1);
}

// A download that fails says why at the end of its line, in the words of a
// failed TMDB request, and leaves no temporary file; the old picture stays.
struct TDownloadFailureCase {
    const char* Name;
    TImageKind Kind;
    const char* Path;  // "BASE" stands for the image host's base URL
    std::optional<TFakeReply> Reply;  // the image host's answer; none: it takes no connection
    const char* Reason;
};

// GoogleTest finds this by argument type and uses it to describe a failing case. Without it the
// message would show the raw bytes of the struct.
void PrintTo(const TDownloadFailureCase& c, std::ostream* os) { *os << c.Name; }

class DownloadFailure : public ImageDownload, public ::testing::WithParamInterface<TDownloadFailureCase> {};

TEST_P(DownloadFailure, TheLineSaysWhy) {
    const TDownloadFailureCase& c = GetParam();
    QString base = server.BaseUrl();
    if (c.Reply) {
        // The reply is copied into the handler, so the handler does not depend on the case object.
        server.RoutePrefix("/", [reply = *c.Reply](const TRecordedRequest&) { return reply; });
    } else {
        // With no reply in the case, the host is moved to a port where nothing listens. The ftp
        // case comes this way too, but its address is turned down for its form, which is why its
        // reason differs from "connection refused".
        base = QString("http://127.0.0.1:%1").arg(FreePort());
        home.WriteServices({{"tmdb_images", base}});
    }
    const QString path = QString(c.Path).replace("BASE", base);
    // This repeats the address rule for the expected log line: a case path that starts with a
    // slash gets the host and "/t/p/original", a full address stays as it is.
    const QString url = QString(c.Path).startsWith("/") ? base + "/t/p/original" + path : path;
    const QString picture = CachedImagePath(c.Kind, "12");
    WriteBytes(picture, MakeJpeg(10, 10));
    DownloadImage(path, "12", c.Kind);
    EXPECT_EQ(LogLines(), QStringList{"Error Downloading image, path: " + path + " filename: 12 location: " + url +
                                      ", failed: " + c.Reason});
    EXPECT_FALSE(QFile::exists(CachedImageTempPath(c.Kind, "12")));
    EXPECT_EQ(FileBytes(picture), MakeJpeg(10, 10));
}

TFakeReply CutOffMidTransfer() {
    TFakeReply reply{200, MakeJpeg(400, 600), "image/jpeg"};
    // The header promises the whole length while half the bytes follow, so the client can tell
    // that the transfer broke off and the download itself fails. AReplyCutShortIsNotStored covers
    // the other situation, where no length gives the loss away and only the look at the picture
    // finds it.
    reply.AnnouncedLength = reply.Body.size();
    reply.Body = reply.Body.left(reply.Body.size() / 2);
    return reply;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFailure,
    ::testing::Values(
        TDownloadFailureCase{"PosterNotFound", TImageKind::MoviePoster, "BASE/t/p/original/gone.jpg",
                             TFakeReply{404, "<h1>404</h1>", "text/html"}, "HTTP 404 Not Found"},
        TDownloadFailureCase{"HostBusy", TImageKind::SeriesBanner, "/busy.jpg",
                             TFakeReply{503, "busy", "text/plain"}, "HTTP 503 Service Unavailable"},
        TDownloadFailureCase{"HostRefuses", TImageKind::EpisodeStill, "/still.jpg", std::nullopt,
                             "connection refused"},
        TDownloadFailureCase{"CutOffMidTransfer", TImageKind::ActorPhoto, "/actor.jpg", CutOffMidTransfer(),
                             "connection closed before the reply was complete"},
        TDownloadFailureCase{"NoWebAddress", TImageKind::YoutubeVideo, "ftp://127.0.0.1/v.jpg", std::nullopt,
                             "not a web address"}),
    CaseName());

// A picture may be larger than a JSON reply, but not without end.
TEST_F(ImageDownload, PictureLargerThanAJsonReplyIsKeptAnEndlessOneIsNot) {
    // A small JPEG with 6 MiB of zeros behind it is a large reply that is cheap to make. It must
    // be stored byte for byte, padding included, as downloading does not alter the content.
    const QByteArray large = MakeJpeg(40, 60) + QByteArray(6 * 1024 * 1024, '\0');
    server.Route("/t/p/original/large.jpg", TFakeReply{200, large, "image/jpeg"});
    // The limit in the expected line is 33554432 bytes, or 128 bodies of 256 KiB. The reply goes
    // on past that, so the download has to stop on its own count instead of waiting for an end.
    TFakeReply endless{200, QByteArray(256 * 1024, '\xff'), "image/jpeg"};
    endless.RepeatEveryMs = 0;
    server.Route("/t/p/original/endless.jpg", endless);
    DownloadImage("/large.jpg", "Lost", TImageKind::SeriesBanner);
    EXPECT_EQ(FileBytes(CachedImageTempPath(TImageKind::SeriesBanner, "Lost")), large);
    DownloadImage("/endless.jpg", "6384", TImageKind::ActorPhoto);
    EXPECT_FALSE(QFile::exists(CachedImageTempPath(TImageKind::ActorPhoto, "6384")));
    EXPECT_EQ(LogLines(), QStringList{"Error Downloading image, path: /endless.jpg filename: 6384 location: " +
                                      server.BaseUrl() +
                                      "/t/p/original/endless.jpg, failed: reply larger than 33554432 bytes"});
}

TEST_F(ImageDownload, EmptyReplyLeavesNoFile) {
    // A successful reply without content counts neither as a picture nor as a logged failure. No
    // empty temporary file may remain, since the next step would have to reject it.
    server.Route("/t/p/original/empty.jpg", TFakeReply{200, "", "image/jpeg"});
    DownloadImage("/empty.jpg", "Lost", TImageKind::SeriesBanner);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(QFile::exists(CachedImageTempPath(TImageKind::SeriesBanner, "Lost")));
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(ImageDownload, OnlyWebUrlsAreFetched) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x.jpg", "/relative/x.jpg", "javascript:x",
                            "http://"}) {
        DownloadImage(url, "12", TImageKind::MoviePoster);
        DownloadImage(url, "UC1", TImageKind::YoutubeChannel);
    }
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(FilesBelow(home.Path()).filter(".jpg").isEmpty());
    EXPECT_EQ(LogLines().size(), 10);
    EXPECT_TRUE(LogLines().first().startsWith("Error Downloading image, path: file:///etc/passwd filename: 12"));
}

TEST_F(ImageDownload, LetsMessagesRunWhileDownloading) {
    server.Route("/t/p/original/a.jpg", JpegReply(20, 20));
    bool ran = false;
    // A zero timer fires when events are next processed. DownloadImage returns only after the
    // transfer, so the flag can be set by then only if the call runs the event loop while it
    // waits.
    QTimer::singleShot(0, [&ran] { ran = true; });
    DownloadImage("/a.jpg", "Lost", TImageKind::SeriesBanner);
    EXPECT_TRUE(ran);
}

// --- Scaling into the cache -------------------------------------------------------

struct ResizeCase {
    const char* Name;
    TImageKind Kind;
    int SourceWidth, SourceHeight;
    const char* Folder;
    int Width, Height;
};

class ResizeCached : public ImageDownload, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeCached, ScalesIntoBoxAndRemovesTemporaryFile) {
    const ResizeCase& c = GetParam();
    // The temporary file is placed in the folder the case names, not in the one
    // CachedImageTempPath would give. For ActorPhoto that is "movies": ResizeCachedImage treats a
    // kind without a rule of its own like a movie poster.
    const QString temp = home.File(QString(c.Folder) + "/item-tmp.jpg");
    WriteBytes(temp, MakeJpeg(c.SourceWidth, c.SourceHeight));
    ResizeCachedImage("item", c.Kind);
    const QString target = home.File(QString(c.Folder) + "/item.jpg");
    EXPECT_EQ(PictureSize(target), QSize(c.Width, c.Height));
    QImageReader reader(target);
    // The format is detected from the content, so this shows that the file was really encoded as
    // JPEG and does not just carry the name.
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_TRUE(LogLines().isEmpty());
}

// Stills are fitted into 640 x 360, the other kinds here into 282 x 393. The source may be larger
// or smaller: 185 x 278 grows by 393/278, about 1.414, to 262 x 393, the same size 1000 x 1500
// shrinks to.
INSTANTIATE_TEST_SUITE_P(
    Table, ResizeCached,
    ::testing::Values(ResizeCase{"BannerReduced", TImageKind::SeriesBanner, 1000, 1500, "banners", 262, 393},
                      ResizeCase{"BannerEnlarged", TImageKind::SeriesBanner, 185, 278, "banners", 262, 393},
                      ResizeCase{"Season", TImageKind::SeasonPoster, 300, 300, "seasons", 282, 282},
                      ResizeCase{"EpisodeStill", TImageKind::EpisodeStill, 1920, 1080, "episodes", 640, 360},
                      ResizeCase{"ChannelThumbnail", TImageKind::YoutubeChannel, 800, 800, "youtubechannels", 282,
                                 282},
                      ResizeCase{"MoviePoster", TImageKind::MoviePoster, 2000, 3000, "movies", 262, 393},
                      ResizeCase{"OtherKindsUseMovies", TImageKind::ActorPhoto, 2000, 3000, "movies", 262, 393}),
    CaseName());

TEST_F(ImageDownload, ResizeWithoutTemporaryFileChangesNothing) {
    const QString old = CachedImagePath(TImageKind::SeriesBanner, "Lost");
    // These bytes are no picture on purpose. They survive because without a temporary file the
    // existing one is not even judged, and a missing temporary file writes no log line.
    WriteBytes(old, "old picture bytes");
    ResizeCachedImage("Lost", TImageKind::SeriesBanner);
    ResizeCachedImage("Nothing", TImageKind::EpisodeStill);
    EXPECT_EQ(FileBytes(old), "old picture bytes");
    EXPECT_EQ(FilesBelow(home.Path()).filter(".jpg"), QStringList{"banners/Lost.jpg"});
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(ImageDownload, ReplyThatIsNoPictureLeavesNoBrokenFile) {
    // The first two replies do not begin like any picture. The third is the first 20 bytes of a
    // JPEG, so it is recognized as one and reported as cut short instead.
    const QByteArray replies[] = {"<h1>File not found</h1>", "<html><body>Error</body></html>",
                                  MakeJpeg(100, 150).left(20)};
    const QString old = CachedImagePath(TImageKind::EpisodeStill, "77");
    WriteBytes(old, MakeJpeg(64, 36));
    for (const QByteArray& body : replies) {
        // Setting the same route again replaces the reply of the round before. The status is 200
        // each time, so the download succeeds and it is the scaling step that has to reject the
        // content.
        server.Route("/t/p/original/e.jpg", TFakeReply{200, body, "text/html"});
        DownloadImage("/e.jpg", "77", TImageKind::EpisodeStill);
        ResizeCachedImage("77", TImageKind::EpisodeStill);
        EXPECT_EQ(FileBytes(old), MakeJpeg(64, 36));
        EXPECT_EQ(FilesBelow(home.Path()).filter(".jpg"), QStringList{"episodes/77.jpg"});
    }
    EXPECT_EQ(LogLines(), QStringList({"Error resizing picture for 77, failed: not a picture",
                                       "Error resizing picture for 77, failed: not a picture",
                                       "Error resizing picture for 77, failed: cut short before its end"}));
}

TEST_F(ImageDownload, DownloadThenScaleEndToEnd) {
    server.Route("/t/p/original/lost.jpg", JpegReply(1000, 1500));
    DownloadImage("/lost.jpg", "Lost", TImageKind::SeriesBanner);
    ResizeCachedImage("Lost", TImageKind::SeriesBanner);
    EXPECT_EQ(FilesBelow(home.Path()).filter(".jpg"), QStringList{"banners/Lost.jpg"});
    EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::SeriesBanner, "Lost")), QSize(262, 393));
}

TEST(ResizeJpegFile, RaisesOnUnreadableSourceAndKeepsTarget) {
    TempAppFolder home;
    home.WriteFile("src.jpg", "not a picture");
    home.WriteFile("dst.jpg", "existing");
    // ResizeJpeg raises where ResizeCachedImage writes a log line. Both an undecodable source and
    // an absent one must fail before the target is touched.
    EXPECT_THROW(ResizeJpeg(282, 393, home.File("src.jpg"), home.File("dst.jpg")), EKorlumaxError);
    EXPECT_THROW(ResizeJpeg(282, 393, home.File("absent.jpg"), home.File("dst.jpg")), EKorlumaxError);
    EXPECT_EQ(home.ReadFile("dst.jpg"), "existing");
    home.WriteFile("src.jpg", MakeJpeg(500, 500));
    // The source is good by now, so this failure comes from the target: its folder does not exist,
    // and ResizeJpeg does not create it.
    EXPECT_THROW(ResizeJpeg(282, 393, home.File("src.jpg"), home.File("no/such/folder/dst.jpg")), EKorlumaxError);
    ResizeJpeg(282, 393, home.File("src.jpg"), home.File("dst.jpg"));
    EXPECT_EQ(PictureSize(home.File("dst.jpg")), QSize(282, 282));
}

// --- Writing onto a full disk ----------------------------------------------------------
//
// A "-tmp.jpg" that is a link to /dev/full is a file on a disk with no room:
// every write to it fails with the system's "No space left on device".

// A picture with detail in it, so that its compressed data is most of the
// file, as in a real poster.
QImage DetailedImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // The channel values can exceed 255; qRgb keeps the low eight bits of each, which adds to
        // the detail. The pattern depends only on the position, so two calls with the same size
        // give the same picture and tests may encode it again to compare.
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 7) ^ (y * 3), (x * y) % 251, (x + y * 5) % 256));
    }
    return image;
}

QByteArray EncodedPicture(const char* format, int width, int height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the encoder gets it. The format is named
    // explicitly because there is no file name to take it from.
    buffer.open(QIODevice::WriteOnly);
    DetailedImage(width, height).save(&buffer, format);
    return bytes;
}

// A JPEG written progressively: scan after scan, tables between them.
QByteArray ProgressiveJpeg(int width, int height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // QImage::save has no switch for progressive scans, so the writer is used directly.
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(DetailedImage(width, height));
    return bytes;
}

// 262 x 393 already touches the height of the poster box, so the factor is 1 and scaling keeps
// this size. APictureWithBytesAfterItsEndIsStored relies on that.
QByteArray WholeJpeg() { return EncodedPicture("JPEG", 262, 393); }
QByteArray WholePng() { return EncodedPicture("PNG", 185, 278); }
QByteArray WholeBmp() { return EncodedPicture("BMP", 64, 36); }
QByteArray FirstHalf(const QByteArray& file) { return file.left(file.size() / 2); }

// A JPEG up to the start of its compressed data: the marker that starts the
// scan and the scan header.
QByteArray JpegHeaderOnly(const QByteArray& jpeg) {
    // FF DA starts a scan, and the two bytes after it hold the length of the scan header, high
    // byte first, counting themselves. With 00 0C the length is 12, so everything up to scan + 14
    // is kept. The casts stop bytes from 0x80 up from being read as negative. The search takes the
    // first match, so the JPEG must not contain a thumbnail yet.
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    const int length = (uchar(jpeg[scan + 2]) << 8) | uchar(jpeg[scan + 3]);
    return jpeg.left(scan + 2 + length);
}

// A JPEG cut inside its compressed data, a little after their start.
QByteArray CutInItsScan(const QByteArray& jpeg) { return jpeg.left(JpegHeaderOnly(jpeg).size() + 100); }

// A JPEG with a thumbnail in its metadata, as cameras write them: a JPEG of
// its own, end mark included, before the picture's first scan.
QByteArray WithThumbnail(const QByteArray& jpeg) {
    // The length 6 is given because the text contains zero bytes, at which a plain conversion
    // would stop.
    const QByteArray metadata = QByteArray("Exif\0\0", 6) + EncodedPicture("JPEG", 16, 16);
    // The segment's length field counts its own two bytes but not the marker. It is written high
    // byte first: 700 bytes of metadata give 702, stored as 02 BE. It has to fit 16 bits, which
    // the tiny 16 x 16 thumbnail ensures.
    const int length = int(metadata.size()) + 2;
    // The segment goes directly behind the two-byte start mark, so a search for the first end mark
    // or scan finds the thumbnail's. To cut the main picture in its scan, it must be cut before
    // the thumbnail is added, as the table below does.
    return jpeg.left(2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + metadata + jpeg.mid(2);
}

// Bytes an encoder may put after a picture's end: binary data that holds
// 0xFF bytes and even an end mark of a JPEG.
QByteArray EncodersTrailer() {
    QByteArray trailer("TRAILER\0");
    // Each byte value occurs once, then come an end mark and an FF that is the last byte of all,
    // with nothing behind it to complete a marker.
    for (int i = 0; i < 256; ++i) trailer += char(i);
    return trailer + QByteArray("\xFF\xD9\xFF\x12\xFF", 5);
}

// A whole JPEG whose frame says 20000 x 20000 pixels: more than the
// decoder may take into memory.
QByteArray OversizedJpeg() {
    QByteArray jpeg = EncodedPicture("JPEG", 64, 64);
    // FF C0 starts the frame header: two bytes of marker, two of length, one of sample precision,
    // then height and width with two bytes each, hence the offset of 5. 0x4E20 is 20000. At four
    // bytes a pixel that takes 1.6 billion bytes, while the file stays small and complete from
    // start to end mark.
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    jpeg.replace(frame + 5, 4, QByteArray("\x4E\x20\x4E\x20", 4));
    return jpeg;
}

// The file with its last part overwritten by zero bytes, its length kept:
// what a power cut can leave of blocks that never reached the disk.
QByteArray ZeroedTail(const QByteArray& file, qsizetype zeros) {
    // Zeros replace the real tail instead of following it, so the end mark is lost while the file
    // size looks right. That is the difference from the case with trailing zeros, where the whole
    // picture comes first.
    return file.left(file.size() - zeros) + QByteArray(zeros, '\0');
}

struct TCachedFileCase {
    const char* Name;
    QByteArray Content;
    bool Cached;
};

void PrintTo(const TCachedFileCase& c, std::ostream* os) { *os << c.Name; }

class CachedPictureFile : public ::testing::TestWithParam<TCachedFileCase> {};

TEST_P(CachedPictureFile, CountsAsCachedOnlyWhenWhole) {
    TempAppFolder home;
    // The name ends in .jpg whatever the content is, so the answer has to come from the bytes; PNG
    // and BMP data count as pictures here.
    home.WriteFile("movies/12.jpg", GetParam().Content);
    EXPECT_EQ(IsCachedPicture(home.File("movies/12.jpg")), GetParam().Cached);
}

// Whole means that the picture's own end is there, with at most a limited number of bytes behind
// it: 512 zeros pass, 4097 bytes do not. An end mark alone proves nothing. It may belong to a
// thumbnail, follow a cut, or stand behind a header without a scan. The thumbnail and progressive
// cases also come in small sizes, where the thumbnail or the tables between the scans make up much
// more of the file.
INSTANTIATE_TEST_SUITE_P(
    Table, CachedPictureFile,
    ::testing::Values(TCachedFileCase{"WholeJpeg", WholeJpeg(), true},
                      TCachedFileCase{"JpegCutToHalf", FirstHalf(WholeJpeg()), false},
                      TCachedFileCase{"JpegWithoutItsLastByte", WholeJpeg().chopped(1), false},
                      TCachedFileCase{"JpegHeaderOnly", JpegHeaderOnly(WholeJpeg()), false},
                      TCachedFileCase{"JpegZeroedAtTheEnd", ZeroedTail(WholeJpeg(), 1024), false},
                      TCachedFileCase{"JpegWithTrailingZeros", WholeJpeg() + QByteArray(512, '\0'), true},
                      TCachedFileCase{"JpegWithTrailingNewline", WholeJpeg() + "\n", true},
                      TCachedFileCase{"JpegWithTrailingText", WholeJpeg() + "\r\n", true},
                      TCachedFileCase{"JpegWithAnEncodersTrailer", WholeJpeg() + EncodersTrailer(), true},
                      TCachedFileCase{"JpegWithATrailerLongerThanItsRoom", WholeJpeg() + QByteArray(4097, 'x'), false},
                      TCachedFileCase{"JpegCutAndFollowedByAnEndMark",
                                      FirstHalf(WholeJpeg()) + QByteArray("\xFF\x17 padding \xFF\xD9", 13), false},
                      TCachedFileCase{"JpegStartAndEndMarkerOnly", WholeJpeg().left(20) + "\xFF\xD9", false},
                      TCachedFileCase{"SmallJpegWithAThumbnail", WithThumbnail(EncodedPicture("JPEG", 40, 60)), true},
                      TCachedFileCase{"SmallJpegWithAThumbnailCutInItsScan",
                                      WithThumbnail(CutInItsScan(EncodedPicture("JPEG", 40, 60))), false},
                      TCachedFileCase{"ProgressiveJpegWithTrailingNewline", ProgressiveJpeg(262, 393) + "\n", true},
                      TCachedFileCase{"SmallProgressiveJpegWithTrailingNewline", ProgressiveJpeg(40, 60) + "\n", true},
                      TCachedFileCase{"ProgressiveJpegCutToHalf", FirstHalf(ProgressiveJpeg(262, 393)), false},
                      TCachedFileCase{"WholePngUnderJpgName", WholePng(), true},
                      TCachedFileCase{"PngCutToHalf", FirstHalf(WholePng()), false},
                      TCachedFileCase{"PngCutToHalfFollowedByANewline", FirstHalf(WholePng()) + "\n", false},
                      TCachedFileCase{"PngWithTrailingZeros", WholePng() + QByteArray(16, '\0'), true},
                      TCachedFileCase{"PngWithTrailingNewline", WholePng() + "\r\n", true},
                      TCachedFileCase{"PngWithATrailerLongerThanItsRoom", WholePng() + QByteArray(4097, 'x'), false},
                      TCachedFileCase{"WholeBmp", WholeBmp(), true},
                      TCachedFileCase{"Empty", QByteArray(), false},
                      TCachedFileCase{"HtmlPage", "<h1>File not found</h1>", false},
                      TCachedFileCase{"Zeros", QByteArray(4096, '\0'), false}),
    CaseName());

TEST(PictureFiles, AMissingFileOrAFolderIsNoPicture) {
    TempAppFolder home;
    home.WriteFile("movies/12.jpg", WholeJpeg());
    EXPECT_FALSE(IsCachedPicture(home.File("movies/missing.jpg")));
    // A folder exists under this path but is no file, so a check for existence alone would give
    // the wrong answer. The last line shows that the path itself was right.
    EXPECT_FALSE(IsCachedPicture(home.File("movies")));
    EXPECT_TRUE(IsCachedPicture(home.File("movies/12.jpg")));
}

// A picture that cannot be stored says why: the scaling's log line and the
// move's error end with the reason (Reason: a regular expression).
struct TUnreadableCase {
    const char* Name;
    QByteArray Content;
    const char* Reason;
};

void PrintTo(const TUnreadableCase& c, std::ostream* os) { *os << c.Name; }

class UnreadablePicture : public ImageDownload, public ::testing::WithParamInterface<TUnreadableCase> {};

TEST_P(UnreadablePicture, TheLineSaysWhy) {
    const TUnreadableCase& c = GetParam();
    // The anchors make the pattern cover the whole reason, so extra words before or after it fail.
    // Most cases are plain text; the oversized one uses a leading wildcard for the words before
    // the limit.
    const QRegularExpression reason(QString("^%1$").arg(c.Reason));
    home.WriteFile("banners/Lost-tmp.jpg", c.Content);
    ResizeCachedImage("Lost", TImageKind::SeriesBanner);
    // This stops the test when it fails, because first() on an empty list is not allowed.
    ASSERT_EQ(LogLines().size(), 1);
    const QString line = LogLines().first();
    const QString start = "Error resizing picture for Lost, failed: ";
    EXPECT_TRUE(line.startsWith(start) && reason.match(line.mid(start.size())).hasMatch()) << line.toStdString();

    home.WriteFile("actors/6384-tmp.jpg", c.Content);
    // A try block instead of EXPECT_THROW, because the message has to be read. ADD_FAILURE is
    // reached only if the move raised nothing.
    try {
        MoveCachedImage("6384", TImageKind::ActorPhoto);
        ADD_FAILURE() << "no error";
    } catch (const EKorlumaxError& e) {
        EXPECT_TRUE(reason.match(e.Message).hasMatch()) << e.Message.toStdString();
    }
    // Both ways of failing clear up after themselves: neither the temporary files nor any final
    // picture may remain.
    EXPECT_EQ(FilesBelow(home.Path()).filter(".jpg"), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadablePicture,
    ::testing::Values(TUnreadableCase{"ErrorPage", "<h1>File not found</h1>", "not a picture"},
                      TUnreadableCase{"Empty", QByteArray(), "empty file"},
                      TUnreadableCase{"JpegCutToHalf", FirstHalf(WholeJpeg()), "cut short before its end"},
                      TUnreadableCase{"PngCutToHalf", FirstHalf(WholePng()), "cut short before its end"},
                      // Qt's reader says it as a warning only, and "Unable to read image data" when asked.
                      TUnreadableCase{"TooLargeToDecode", OversizedJpeg(),
                                      ".*exceeds the current allocation limit of 128 megabytes"}),
    CaseName());

// A picture with bytes after its end is whole: scaled, or moved as it came.
TEST_F(ImageDownload, APictureWithBytesAfterItsEndIsStored) {
    server.Route("/t/p/original/lost.jpg", TFakeReply{200, WholeJpeg() + "\n", "image/jpeg"});
    server.Route("/t/p/original/k.jpg", TFakeReply{200, WholePng() + "\r\n", "image/png"});
    DownloadImage("/lost.jpg", "Lost", TImageKind::SeriesBanner);
    ResizeCachedImage("Lost", TImageKind::SeriesBanner);
    DownloadImage("/k.jpg", "6384", TImageKind::ActorPhoto);
    EXPECT_TRUE(MoveCachedImage("6384", TImageKind::ActorPhoto));
    EXPECT_EQ(FilesBelow(home.Path()).filter(".jpg"), (QStringList{"actors/6384.jpg", "banners/Lost.jpg"}));
    EXPECT_EQ(PictureSize(CachedImagePath(TImageKind::SeriesBanner, "Lost")), QSize(262, 393));
    // Moving keeps the file as it came, with the two extra bytes. The scaled banner is encoded
    // anew, so there only the size is compared.
    EXPECT_EQ(FileBytes(CachedImagePath(TImageKind::ActorPhoto, "6384")), WholePng() + "\r\n");
    EXPECT_TRUE(IsCachedPicture(CachedImagePath(TImageKind::ActorPhoto, "6384")));
    EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join('\n').toStdString();
}

TEST(PictureFiles, AWriteThatFailsKeepsTheOldPictureAndLeavesNothingBehind) {
    TempAppFolder home;
    ResetLog();
    const QString picture = home.File("episodes/12.jpg");
    home.WriteFile("episodes/12.jpg", MakeJpeg(64, 36));
    // WritePictureFile derives the temporary name from the picture's, 12.jpg to 12-tmp.jpg, and
    // writes there first. The link under that name sends the bytes to the full device while the
    // old picture is not yet touched.
    ASSERT_TRUE(QFile::link("/dev/full", home.File("episodes/12-tmp.jpg")));
    try {
        WritePictureFile(picture, MakeJpeg(640, 360));
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
        // The error names the temporary file, where the write failed, and not the picture that was
        // asked for.
        EXPECT_EQ(e.File, home.File("episodes/12-tmp.jpg"));
        EXPECT_EQ(e.Reason, "No space left on device");
    }
    EXPECT_EQ(FileBytes(picture), MakeJpeg(64, 36));
    EXPECT_EQ(FilesBelow(home.Path()).filter(".jpg"), QStringList{"episodes/12.jpg"});

    // Scaling into the cache fails the same way, and so does the second time.
    home.WriteFile("src.jpg", MakeJpeg(1920, 1080));
    for (int i = 0; i < 2; ++i) {
        // QFile::link does not replace an existing entry, so its success also shows that the
        // failed write before it removed the link.
        ASSERT_TRUE(QFile::link("/dev/full", home.File("episodes/12-tmp.jpg")));
        EXPECT_THROW(ResizeJpeg(640, 360, home.File("src.jpg"), picture), EWriteError);
    }
    EXPECT_EQ(FileBytes(picture), MakeJpeg(64, 36));
    EXPECT_EQ(FilesBelow(home.Path()).filter(".jpg"), (QStringList{"episodes/12.jpg", "src.jpg"}));

    // With room, the new picture replaces the old one whole.
    WritePictureFile(picture, MakeJpeg(640, 360));
    // The temporary name must be free again for this to work: had the link from the last failure
    // remained, this write would run into the full device too.
    EXPECT_EQ(FileBytes(picture), MakeJpeg(640, 360));
    // Writing and scaling a file report by exception alone; the log lines come from the cache
    // functions built on them.
    EXPECT_TRUE(LogLines().isEmpty());
}

// The flush that puts a written picture on the disk, failing with one
// error; it notes the files it was asked to flush.
class TFailingFlush {
public:
    explicit TFailingFlush(int error) {
        SetPictureFlush([this, error](int handle) {
            // The handle's entry in /proc/self/fd points to the path of the open file. This
            // records which name the picture had when the flush was asked for.
            Flushed << QFileInfo(QString("/proc/self/fd/%1").arg(handle)).symLinkTarget();
            // The flush answers like fsync(): -1 with the reason in errno. errno is set last,
            // because the file lookup above may change it.
            errno = error;
            return -1;
        });
    }
    // The hook is global and holds a pointer to this object, so it must be taken out before the
    // object is gone, also when a test ends early. An empty function puts the normal flush back.
    ~TFailingFlush() { SetPictureFlush({}); }
    // No copies: the hook would go on noting files in the first object, and the destructor of
    // either one would remove it for both.
    TFailingFlush(const TFailingFlush&) = delete;
    TFailingFlush& operator=(const TFailingFlush&) = delete;
    QStringList Flushed;
};

// A flush that fails is a failed write, unless the file system has no flush
// to give ("not supported"): then the written picture stands.
struct TFlushCase {
    const char* Name;
    int Error;
    bool Stored;
};

void PrintTo(const TFlushCase& c, std::ostream* os) { *os << c.Name; }

class PictureFlush : public ImageDownload, public ::testing::WithParamInterface<TFlushCase> {};

TEST_P(PictureFlush, OnlyAFileSystemWithoutFlushStoresWithoutIt) {
    const TFlushCase& c = GetParam();
    const QString picture = home.File("episodes/12.jpg");
    const QString temp = home.File("episodes/12-tmp.jpg");
    home.WriteFile("episodes/12.jpg", MakeJpeg(64, 36));
    // The failing flush stays in place to the end of the test, so the download and the scaling
    // further down meet it too.
    TFailingFlush flush(c.Error);
    try {
        WritePictureFile(picture, MakeJpeg(640, 360));
        // Reached only if nothing was raised, which is right for the cases where the picture is to
        // be stored. The handler below checks the opposite.
        EXPECT_TRUE(c.Stored) << "no error";
    } catch (const EWriteError& e) {
        EXPECT_FALSE(c.Stored) << e.Message.toStdString();
        EXPECT_EQ(e.File, temp);
        EXPECT_EQ(e.Reason, QString::fromLocal8Bit(std::strerror(c.Error)));
    }
    // One flush, and the file still had its temporary name at that time. The order matters: a
    // picture renamed before its flush could lose its content in a power cut after it had replaced
    // the old one.
    EXPECT_EQ(flush.Flushed, QStringList{temp});
    EXPECT_EQ(FileBytes(picture), c.Stored ? MakeJpeg(640, 360) : MakeJpeg(64, 36));
    EXPECT_EQ(FilesBelow(home.Path()).filter(".jpg"), QStringList{"episodes/12.jpg"});

    // A refresh's download and scaling fare the same.
    server.Route("/t/p/original/lost.jpg", JpegReply(1000, 1500));
    DownloadImage("/lost.jpg", "Lost", TImageKind::SeriesBanner);
    ResizeCachedImage("Lost", TImageKind::SeriesBanner);
    EXPECT_EQ(IsCachedPicture(CachedImagePath(TImageKind::SeriesBanner, "Lost")), c.Stored);
    EXPECT_FALSE(QFile::exists(CachedImageTempPath(TImageKind::SeriesBanner, "Lost")));
    // With a failing flush the download and the scaling together leave one line, about the
    // temporary file. It is a "Cannot write" line, not a download error, since the host did
    // answer.
    const QStringList told = c.Stored ? QStringList()
                                      : QStringList{"Cannot write " + CachedImageTempPath(TImageKind::SeriesBanner, "Lost") +
                                                    ": " + std::strerror(c.Error)};
    EXPECT_EQ(LogLines(), told);
}

// The first three errors mean that the data may not have reached the disk, so the old picture
// stays. The last two are how a file system says that it cannot flush this file, and rejecting
// those would leave such a disk without any pictures.
INSTANTIATE_TEST_SUITE_P(Errors, PictureFlush,
                         ::testing::Values(TFlushCase{"DiskError", EIO, false},
                                           TFlushCase{"DiskFull", ENOSPC, false},
                                           TFlushCase{"QuotaUsedUp", EDQUOT, false},
                                           TFlushCase{"NotSupported", ENOTSUP, true},
                                           TFlushCase{"InvalidForThisFile", EINVAL, true}),
                         CaseName());

// The real flush of a pipe in the temporary file's place says EINVAL, as a
// file system without flush does; but no picture was written, and the pipe
// must not take the picture's place.
TEST(PictureFiles, AFlushThatFailsIsAFailedWrite) {
    TempAppFolder home;
    ResetLog();
    const QString picture = home.File("episodes/12.jpg");
    const QString temp = home.File("episodes/12-tmp.jpg");
    home.WriteFile("episodes/12.jpg", MakeJpeg(64, 36));
    // The pipe has the temporary file's name, so the write opens it in place of a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(temp).constData(), 0600), 0);
    // A reader of the pipe: the write's open does not wait for one.
    const int reader = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    try {
        WritePictureFile(picture, MakeJpeg(640, 360));
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.File, temp);
        EXPECT_EQ(e.Reason, "Invalid argument");
        // A write error gets its own line with file and reason; the text passed here is not used
        // for it, as the log check at the end shows.
        LogPictureFailure(e, "not this line");
    }
    ::close(reader);
    // This has to stop the test when it fails: opening a pipe for reading waits for a writer, so
    // FileBytes below would hang.
    ASSERT_TRUE(QFileInfo(picture).isFile()) << "the pipe took the picture's place";
    EXPECT_EQ(FileBytes(picture), MakeJpeg(64, 36));
    EXPECT_EQ(FilesBelow(home.Path()).filter(".jpg"), QStringList{"episodes/12.jpg"});
    EXPECT_EQ(LogLines(), QStringList{"Cannot write " + temp + ": Invalid argument"});
}

// The download worked; storing it did not: the log says what failed, once.
TEST_F(ImageDownload, APictureThatCannotBeStoredIsToldOnce) {
    server.RoutePrefix("/", [](const TRecordedRequest&) { return JpegReply(40, 60); });
    // A plain file has the folder's name, so no folder can be made there and opening anything
    // below it fails with "Not a directory".
    home.WriteFile("banners", "a file where the folder should be");
    DownloadImage("/a.jpg", "Lost", TImageKind::SeriesBanner);
    DownloadImage("/b.jpg", "Heroes", TImageKind::SeriesBanner);
    ResizeCachedImage("Lost", TImageKind::SeriesBanner);
    EXPECT_EQ(server.Requests().size(), 2u);
    // Two different pictures failed for the same reason, yet only the first is named. The scaling
    // adds nothing, as there is no temporary file for it.
    EXPECT_EQ(LogLines(), QStringList{"Cannot write " + home.File("banners/Lost-tmp.jpg") + ": Not a directory"});
}

// --- Moving pictures that are not scaled ----------------------------------------------

TEST_F(ImageDownload, MoveKeepsAnExistingPictureAndRemovesTemporaryFile) {
    const QString temp = CachedImageTempPath(TImageKind::MovieBackdrop, "12");
    const QString target = CachedImagePath(TImageKind::MovieBackdrop, "12");
    // With no temporary file there is nothing to move, which is answered with false and not with
    // an exception.
    EXPECT_FALSE(MoveCachedImage("12", TImageKind::MovieBackdrop));

    WriteBytes(temp, MakeJpeg(1280, 720));
    EXPECT_TRUE(MoveCachedImage("12", TImageKind::MovieBackdrop));
    EXPECT_EQ(PictureSize(target), QSize(1280, 720));
    EXPECT_FALSE(QFile::exists(temp));

    WriteBytes(temp, MakeJpeg(640, 360));
    // True means that the new picture was stored. A whole picture already in place wins over the
    // new one, so the answer is false and the 1280 x 720 picture stays, but the temporary file is
    // removed all the same.
    EXPECT_FALSE(MoveCachedImage("12", TImageKind::MovieBackdrop));
    EXPECT_EQ(PictureSize(target), QSize(1280, 720));
    EXPECT_FALSE(QFile::exists(temp));

    // An empty picture (a disk that was full) is no picture to keep.
    QFile(target).resize(0);
    // The file exists but has no content. A test for existence alone would keep it for good, and
    // each later download would be thrown away in its favour.
    WriteBytes(temp, MakeJpeg(640, 360));
    EXPECT_TRUE(MoveCachedImage("12", TImageKind::MovieBackdrop));
    EXPECT_EQ(PictureSize(target), QSize(640, 360));
    EXPECT_FALSE(QFile::exists(temp));

    // Nor is one cut short (a power cut before it reached the disk).
    QFile(target).resize(QFileInfo(target).size() / 2);
    WriteBytes(temp, MakeJpeg(320, 180));
    EXPECT_TRUE(MoveCachedImage("12", TImageKind::MovieBackdrop));
    // The bytes are compared because a move does not encode again: the stored file is exactly the
    // one that was downloaded.
    EXPECT_EQ(FileBytes(target), MakeJpeg(320, 180));
    EXPECT_FALSE(QFile::exists(temp));
}

// A reply that ended early (a connection that closed without telling its
// length) is no picture: neither scaled nor moved into the cache, and the
// picture there stays.
TEST_F(ImageDownload, AReplyCutShortIsNotStored) {
    const QByteArray half = FirstHalf(EncodedPicture("JPEG", 1000, 1500));
    // The half picture comes with status 200 and no announced length, so nothing in the transfer
    // looks wrong and both downloads leave a temporary file.
    server.RoutePrefix("/", [half](const TRecordedRequest&) { return TFakeReply{200, half, "image/jpeg"}; });
    home.WriteFile("banners/Lost.jpg", MakeJpeg(262, 393));
    DownloadImage("/lost.jpg", "Lost", TImageKind::SeriesBanner);
    ResizeCachedImage("Lost", TImageKind::SeriesBanner);
    DownloadImage("/k.jpg", "6384", TImageKind::ActorPhoto);
    // MoveCachedImage raises and writes no log line, so the single line expected below comes from
    // the scaling of the other picture.
    EXPECT_THROW(MoveCachedImage("6384", TImageKind::ActorPhoto), EKorlumaxError);
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(FileBytes(CachedImagePath(TImageKind::SeriesBanner, "Lost")), MakeJpeg(262, 393));
    EXPECT_EQ(FilesBelow(home.Path()).filter(".jpg"), QStringList{"banners/Lost.jpg"});
    EXPECT_EQ(LogLines(), QStringList{"Error resizing picture for Lost, failed: cut short before its end"});
}

TEST_F(ImageDownload, MoveRefusesReplyThatIsNoPicture) {
    // The content type says HTML, but that does not fail the download; the content is judged when
    // the picture is moved.
    server.Route("/t/p/original/k.jpg", TFakeReply{200, "<h1>File not found</h1>", "text/html"});
    DownloadImage("/k.jpg", "6384", TImageKind::ActorPhoto);
    EXPECT_THROW(MoveCachedImage("6384", TImageKind::ActorPhoto), EKorlumaxError);
    // The refused reply is deleted with the refusal, so a later move cannot meet it again.
    EXPECT_TRUE(FilesBelow(home.Path()).filter(".jpg").isEmpty());
}
}  // namespace
