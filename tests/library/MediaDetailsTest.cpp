// Media details read by the real MediaInfo library from small files that
// ffmpeg makes for the test, the sound pictures, and the language and
// resolution labels the texts are built from.
#include "app/Main.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "core/MediaInfoDll.h"
#include "library/AppTypes.h"
#include "library/MediaDetails.h"
#include "tests/Fixtures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// --- Label helpers -------------------------------------------------------------------

TEST(ResolutionLabel, Widths) {
    // The rows sit on the edges of the ranges: 3800 to 3840 reads as 2160p while 3799 and 3841
    // give no label, and 800 is still 480p while 801 is not. Moving such a limit by one fails
    // here.
    const std::pair<const char*, const char*> table[] = {
        {"3840", "2160p"}, {"3824", "2160p"}, {"3800", "2160p"}, {"3799", ""},   {"1920", "1080p"},
        {"1916", ""},      {"1440", ""},      {"1280", "720p"},  {"801", ""},    {"800", "480p"},
        {"720", "480p"},   {"640", "480p"},   {"3841", ""}};
    for (const auto& [width, label] : table) EXPECT_EQ(GetResolutionLabel(width), label) << width;
    // A number outside the ranges gives an empty label, but text that is no whole number throws.
    // "1920px" shows that trailing letters are not dropped.
    for (const char* bad : {"", "abc", "1920px"}) EXPECT_THROW(GetResolutionLabel(bad), EConvertError) << bad;
}

TEST(LanguageName, LocaleNames) {
    // Case and the region after the hyphen do not matter, so "EN" and "en-US" both give English.
    // An unknown code gives a fixed text, never an empty one.
    const std::pair<const char*, const char*> table[] = {
        {"en", "English"}, {"EN", "English"},    {"en-US", "English"}, {"de", "German"},
        {"fr-CA", "French"}, {"es", "Spanish"}, {"ja", "Japanese"},  {"xx", "Unknown Language"},
        {"qaa", "Unknown Language"}};
    for (const auto& [locale, name] : table) EXPECT_EQ(GetLanguageName(locale), name) << locale;
}

// --- Text rules for formats ffmpeg cannot make --------------------------------------

struct SoundCase {
    const char* Name;
    const char* Format;
    const char* Profile;
    const char* Channels;
    const char* Text;
};

class SoundStreamRule : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundStreamRule, Text) {
    EXPECT_EQ(SoundStreamText(GetParam().Format, GetParam().Profile, GetParam().Channels), GetParam().Text);
}

// The channel count becomes the speaker layout: 1 is 1.0, 2 is 2.0, 6 is 5.1 and 8 is 7.1. With
// two values, as in "8 / 6", the first counts, and a text without a number drops the channel part.
// The LC profile of AAC is left out, while the DTS-HD profiles are kept. The texts are compared
// whole, spaces included.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundStreamRule,
    ::testing::Values(SoundCase{"DolbyDigital51", "Dolby Digital", "", "6", "Dolby Digital 5.1"},
                      SoundCase{"Stereo", "Dolby Digital", "", "2", "Dolby Digital 2.0"},
                      SoundCase{"Mono", "AAC", "LC", "1", "AAC 1.0"},
                      SoundCase{"DtsHdMa", "DTS-HD Master Audio", "MA / Core", "6",
                                "DTS-HD Master Audio MA / Core5.1"},
                      SoundCase{"DtsStereoNoChannelPart", "DTS", "", "2", "DTS "},
                      SoundCase{"DtsX", "DTS-HD Master Audio", "X / MA / Core", "8", "DTS-HD Master Audio X / MA / Core7.1"},
                      SoundCase{"TrueHdAtmos", "Dolby TrueHD with Dolby Atmos", "", "8", "Dolby Atmos (TrueHD 7.1)"},
                      SoundCase{"DdpAtmos", "Dolby Digital Plus with Dolby Atmos", "", "6", "Dolby Atmos (DDP 5.1)"},
                      SoundCase{"AtmosOfOtherKindKeepsName", "Dolby Atmos", "", "6", "Dolby Atmos 5.1"},
                      SoundCase{"TwoChannelValuesTakeFirst", "Dolby TrueHD with Dolby Atmos", "", "8 / 6",
                                "Dolby Atmos (TrueHD 7.1)"},
                      SoundCase{"ChannelsNoNumber", "PCM", "", "Object Based", "PCM"}),
    CaseName());

TEST(VideoFormatRule, LabelDolbyVisionAndCompatibility) {
    EXPECT_EQ(VideoFormatText("1920", "", ""), "1080p \r\n");
    // With Dolby Vision in the HDR format, the compatibility text is cut at its slash, so "Blu-ray
    // / HDR10" leaves "Blu-ray " with the space. Without Dolby Vision, as in the next check, the
    // text stays whole.
    EXPECT_EQ(VideoFormatText("3840", "Dolby Vision / SMPTE ST 2086", "Blu-ray / HDR10"),
              "2160p \r\nDolby Vision\r\nBlu-ray ");
    EXPECT_EQ(VideoFormatText("3840", "SMPTE ST 2094 App 4", "HDR10+ Profile B / HDR10"),
              "2160p \r\nHDR10+ Profile B / HDR10");
    EXPECT_EQ(VideoFormatText("3840", "SMPTE ST 2086", "HDR10"), "2160p \r\nHDR10");
    // A width without a label still gives the space and line break. An empty width gives an empty
    // text and must not reach the number conversion, which throws on "".
    EXPECT_EQ(VideoFormatText("1440", "", ""), " \r\n");
    EXPECT_EQ(VideoFormatText("", "", ""), "");
}

// --- Sound pictures ---------------------------------------------------------------

TEST(SoundImage, FirstRuleThatApplies) {
    // The order of the rules decides, not the order of the lines in the text: the last row names
    // DTS first and still gets AAC. The DTSX and DTSHD texts also contain "DTS", so their rules
    // must win over the plain one. PCM matches alone but not inside "English - PCM 2.0".
    const std::pair<const char*, const char*> table[] = {
        {"English - AAC 2.0", "AAC"},
        {"PCM", "PCM"},
        {"English - PCM 2.0", ""},
        {"DD 2.0", "DD20"},
        {"DD 5.1", "DD51"},
        {"DD Plus", "DDP"},
        {"TrueHD", "TRUEHD"},
        {"English - Dolby Atmos (TrueHD 7.1)", "ATMOS"},
        {"English - Dolby Atmos (DDP 5.1)", "ATMOS"},
        {"English - Dolby Digital 5.1", ""},
        {"", ""},
        {"English - DTS XLL X 7.1", "DTSX"},
        {"English - DTS-HD Master Audio MA / Core5.1", "DTSHD"},
        {"English - DTS-HD High Resolution Audio 7.1", "DTSHD"},
        {"English - DTS 5.1", "DTS"},
        {"English - DTS 5.1\r\nGerman - AAC 2.0", "AAC"}};
    for (const auto& [sound, picture] : table) EXPECT_EQ(GetMovieSoundImageName(sound), picture) << sound;
}

TEST(SoundImage, SharedPicture) {
    const QImage dd51 = LoadResourcePicture("DD51");
    ASSERT_FALSE(dd51.isNull());
    // The picture cache is shared by the whole test program, so the entry is kept here and put
    // back at the end. The one ASSERT stands before the change, so a failed check below cannot
    // skip the restore.
    const QImage before = ResourceImages.value("DD51");
    ResourceImages.insert("DD51", dd51);
    EXPECT_EQ(GetMovieSoundImage("DD 5.1"), dd51);
    EXPECT_TRUE(GetMovieSoundImage("English - Dolby Digital 5.1").isNull());
    ResourceImages.insert("DD51", before);
}

// --- Files read by the real library ------------------------------------------------


// Small media files made by ffmpeg once per test program, by name.
class MediaFiles {
public:
    static QString Path(const QString& name) { return Instance().folder_.filePath(name); }

    // Makes the file (once) from ffmpeg's arguments; empty text on success.
    static QString Make(const QString& name, const QStringList& arguments) {
        MediaFiles& files = Instance();
        // The name alone is the key: a second call with other arguments gets the first file. A
        // failure is remembered too, so ffmpeg is not run again for it.
        if (files.made_.contains(name)) return files.made_.value(name);
        QProcess ffmpeg;
        // The output path comes last because ffmpeg applies options to the file that follows them.
        ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments +
                                   QStringList{Path(name)});
        QString error;
        // The wait also fails when ffmpeg cannot start or needs more than 60 seconds. The fixed
        // words in the error keep it from being empty, which would read as success, even when
        // ffmpeg printed nothing.
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
            error = "ffmpeg failed for " + name + ": " + QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        }
        files.made_.insert(name, error);
        return error;
    }

private:
    static MediaFiles& Instance() {
        // Created at first use and destroyed when the program ends, which also removes the
        // temporary folder with the files in it.
        static MediaFiles files;
        return files;
    }
    QTemporaryDir folder_;
    QMap<QString, QString> made_;
};

QStringList Video(int width, int height) {
    // One second at two frames per second in a single colour keeps even the 3840x2160 file quick
    // to encode.
    return {"-f", "lavfi", "-i", QString("color=c=navy:s=%1x%2:d=1:r=2").arg(width).arg(height)};
}

QStringList Tone() { return {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=48000"}; }

const QStringList SmallVideoCodec = {"-c:v", "libx264", "-preset", "ultrafast", "-b:v", "20k", "-t", "1"};

// A subtitle file for ffmpeg to mux.
QString SubtitleFile() {
    // The file is written once into the shared folder. Its one line ends at 0.9 seconds, inside
    // the one second of picture.
    const QString path = MediaFiles::Path("lines.srt");
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("1\n00:00:00,000 --> 00:00:00,900\nHello\n\n");
    }
    return path;
}

// One 1080p movie: English AC-3 5.1, German AC-3 stereo, French subtitles.
QString MakeMovie() {
    // The inputs count from 0: picture, first tone, second tone, subtitles. The maps and the
    // per-stream options rely on that order, so "-ac:a:0 6" makes the first tone 5.1 and "-ac:a:1
    // 2" the second stereo.
    return MediaFiles::Make(
        "movie.mkv", Video(1920, 1080) + Tone() + Tone() + QStringList{"-i", SubtitleFile()} +
                         QStringList{"-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s", "-c:a", "ac3",
                                     "-ac:a:0", "6", "-ac:a:1", "2", "-b:a", "96k", "-c:s", "srt",
                                     "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=ger",
                                     "-metadata:s:s:0", "language=fre"} +
                         SmallVideoCodec);
}

// A 4K picture with a mono AAC stream without a language; no subtitles.
QString MakeUhd() {
    return MediaFiles::Make("uhd.mkv", Video(3840, 2160) + Tone() +
                                           QStringList{"-map", "0:v", "-map", "1:a", "-c:a", "aac", "-ac", "1",
                                                       "-b:a", "32k"} +
                                           SmallVideoCodec);
}

// A 720p picture with a Spanish DTS 5.1 stream.
QString MakeDts() {
    // ffmpeg marks its DTS encoder as experimental and refuses it without "-strict -2".
    return MediaFiles::Make("dts.mkv", Video(1280, 720) + Tone() +
                                           QStringList{"-map", "0:v", "-map", "1:a", "-c:a", "dca", "-strict", "-2",
                                                       "-ac", "6", "-metadata:s:a:0", "language=spa"} +
                                           SmallVideoCodec);
}

// count streams of one kind ("a" audio, "s" subtitles) in a small file.
QString MakeStreams(const QString& name, const QString& kind, int count) {
    // One language per stream, so count must not exceed 6, or the loop reads past the end of this
    // array.
    static const char* const languages[] = {"eng", "ger", "fre", "spa", "ita", "jpn"};
    QStringList arguments = Video(320, 240) + Tone();
    if (kind == "s") arguments << "-i" << SubtitleFile();
    arguments << "-map" << "0:v";
    for (int i = 0; i < count; ++i) {
        // Mapping the same input again makes another output stream each time. For "s" and 4 the
        // subtitles are mapped four times and tagged eng, ger, fre and spa.
        arguments << "-map" << (kind == "s" ? "2:s" : "1:a");
        arguments << QString("-metadata:s:%1:%2").arg(kind).arg(i) << QString("language=") + languages[i];
    }
    // Subtitle files get one sound track as well. The language tags count within their own kind,
    // so it does not shift them.
    if (kind == "s") arguments << "-map" << "1:a";
    arguments << "-c:a" << "ac3" << "-ac" << "2" << "-b:a" << "64k" << "-c:s" << "srt";
    return MediaFiles::Make(name, arguments + SmallVideoCodec);
}

class MediaDetails : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            SKIP_OUTSIDE_CI("ffmpeg is not installed: the media detail tests need it to make their files");
        // Loaded before each test because some tests unload the library. The log is cleared
        // afterwards, so a test sees just its own lines.
        if (!MediaInfoDLL_Load()) SKIP_OUTSIDE_CI("libmediainfo.so.0 cannot be loaded: install libmediainfo0v5");
        ResetLog();
    }

    struct TDetails {
        QString Sound, Video, Subtitles;
    };
    static TDetails Read(const QString& path) {
        TDetails details;
        GetMovieInfoFromFile(path, details.Sound, details.Video, details.Subtitles);
        return details;
    }

    TempAppFolder home;
};

TEST_F(MediaDetails, MovieWithTwoSoundTracksAndSubtitles) {
    ASSERT_EQ(MakeMovie(), "");
    const TDetails details = Read(MediaFiles::Path("movie.mkv"));
    EXPECT_EQ(details.Sound, "English - Dolby Digital 5.1\r\nGerman - Dolby Digital 2.0");
    EXPECT_EQ(details.Video, "1080p \r\n");
    EXPECT_EQ(details.Subtitles, "French (SRT)");
    // The global handle must be null again after a read, also after a failed one, as the
    // unreadable files below check.
    EXPECT_EQ(MediaInfoHandle, nullptr);
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_EQ(GetMovieSoundImageName(details.Sound), "");
}

TEST_F(MediaDetails, UhdMonoWithoutLanguageOrSubtitles) {
    ASSERT_EQ(MakeUhd(), "");
    const QString path = MediaFiles::Path("uhd.mkv");
    const TDetails details = Read(path);
    // The stream carries no language tag, and a missing language is shown as English.
    EXPECT_EQ(details.Sound, "English - AAC 1.0");
    EXPECT_EQ(details.Video, "2160p \r\n");
    EXPECT_EQ(details.Subtitles, "");
    // The subtitle stream count of a file without subtitles is no number.
    EXPECT_EQ(LogLines(), QStringList{"Error getting subtitles for " + path});
    EXPECT_EQ(GetMovieSoundImageName(details.Sound), "AAC");
}

TEST_F(MediaDetails, DtsGetsItsProfileAndChannels) {
    ASSERT_EQ(MakeDts(), "");
    const TDetails details = Read(MediaFiles::Path("dts.mkv"));
    EXPECT_EQ(details.Sound, "Spanish - DTS 5.1");
    EXPECT_EQ(details.Video, "720p \r\n");
    EXPECT_EQ(GetMovieSoundImageName(details.Sound), "DTS");
}

struct StreamListCase {
    const char* Name;
    const char* Kind;
    int Count;
    const char* Expected;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one of MediaDetails.
class MediaStreamLists : public MediaDetails, public ::testing::WithParamInterface<StreamListCase> {};

TEST_P(MediaStreamLists, AtMostFiveLinesThenAndMore) {
    const StreamListCase& c = GetParam();
    // Kind and count together name the file, such as "s4.mkv", so that Make does not hand one case
    // the file of another.
    const QString name = QString("%1%2.mkv").arg(c.Kind).arg(c.Count);
    ASSERT_EQ(MakeStreams(name, c.Kind, c.Count), "");
    const TDetails details = Read(MediaFiles::Path(name));
    EXPECT_EQ(QString(c.Kind) == "s" ? details.Subtitles : details.Sound, QString(c.Expected));
}

// The closing line starts with the fifth stream: four streams give four lines, five and six both
// give five lines and "and more...".
INSTANTIATE_TEST_SUITE_P(
    Table, MediaStreamLists,
    ::testing::Values(
        StreamListCase{"FourSubtitles", "s", 4,
                       "English (SRT)\r\nGerman (SRT)\r\nFrench (SRT)\r\nSpanish (SRT)"},
        StreamListCase{"FiveSubtitles", "s", 5,
                       "English (SRT)\r\nGerman (SRT)\r\nFrench (SRT)\r\nSpanish (SRT)\r\nItalian (SRT)\r\n"
                       "and more..."},
        StreamListCase{"SixSubtitles", "s", 6,
                       "English (SRT)\r\nGerman (SRT)\r\nFrench (SRT)\r\nSpanish (SRT)\r\nItalian (SRT)\r\n"
                       "and more..."},
        StreamListCase{"SixSoundTracks", "a", 6,
                       "English - Dolby Digital 2.0\r\nGerman - Dolby Digital 2.0\r\nFrench - Dolby Digital 2.0\r\n"
                       "Spanish - Dolby Digital 2.0\r\nItalian - Dolby Digital 2.0\r\nand more..."}),
    CaseName());

TEST_F(MediaDetails, NameWithNonAsciiLetters) {
    ASSERT_EQ(MakeMovie(), "");
    const QString copy = home.File("Amélie (2001) 1080p.mkv");
    ASSERT_TRUE(QFile::copy(MediaFiles::Path("movie.mkv"), copy));
    EXPECT_EQ(Read(copy).Video, "1080p \r\n");
}

TEST_F(MediaDetails, UnreadableFileGivesEmptyDetailsAndOneLine) {
    home.WriteFile("notes.mkv", "this is no movie at all");
    for (const QString& path : {home.File("notes.mkv"), home.File("absent.mkv")}) {
        // Cleared for each path, so the check below proves one line per file: the read ends at the
        // audio format and does not log the subtitles too.
        ResetLog();
        const TDetails details = Read(path);
        EXPECT_EQ(details.Sound, "");
        EXPECT_EQ(details.Video, "");
        EXPECT_EQ(details.Subtitles, "");
        EXPECT_EQ(LogLines(), QStringList{"Error getting audio format for " + path});
        EXPECT_EQ(MediaInfoHandle, nullptr);
    }
}

TEST_F(MediaDetails, MissingLibraryLogsAndDetailsStayEmpty) {
    ASSERT_EQ(MakeMovie(), "");
    // SetUp has loaded the real library, so it must go first, or the failed load would not leave
    // the program without one.
    MediaInfoDLL_Unload();
    EXPECT_FALSE(MediaInfoDLL_Load("libmediainfo-absent.so.0"));
    EXPECT_EQ(LogLines(), QStringList{"Error while loading MediaInfo.dll"});
    const TDetails details = Read(MediaFiles::Path("movie.mkv"));
    EXPECT_EQ(details.Sound + details.Video + details.Subtitles, "");
    // Still the one line from the failed load: reading without the library adds none.
    EXPECT_EQ(LogLines().size(), 1);
    // Loading again later works, once.
    EXPECT_TRUE(MediaInfoDLL_Load());
    EXPECT_TRUE(MediaInfoDLL_Load());
    EXPECT_EQ(Read(MediaFiles::Path("movie.mkv")).Subtitles, "French (SRT)");
}

TEST_F(MediaDetails, LibraryWithoutEntryPointsIsNotBound) {
    MediaInfoDLL_Unload();
    // A real library that lacks the entry points.
    EXPECT_FALSE(MediaInfoDLL_Load("libz.so.1"));
    EXPECT_FALSE(MediaInfoDLL_Loaded());
    EXPECT_EQ(LogLines(), QStringList{"Error while loading MediaInfo.dll"});
    // A refused library must not block a later load of the right one.
    EXPECT_TRUE(MediaInfoDLL_Load());
}
}  // namespace
