// Season numbers, video file names, language and resolution labels, file times.
#include "core/Errors.h"
#include "library/AppTypes.h"
#include "platform/FolderReader.h"

#include <QTemporaryDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <ctime>
#include <limits>

namespace {
// The label becomes part of the test name, so it may hold only letters, digits and underscores and
// must be unique within its suite.
struct TextCase {
    const char* label;
    QString input;
    QString expected;
};

std::string CaseName(const ::testing::TestParamInfo<TextCase>& info) { return info.param.label; }

// --- Season numbers ---------------------------------------------------------

class SeasonNumbers : public ::testing::TestWithParam<TextCase> {};

// Text up to the first blank is dropped, then a leading S or a ".s0" goes, and a short rest is
// read as a number, which removes leading zeros. A longer rest comes back as it is.
TEST_P(SeasonNumbers, FromFolderName) { EXPECT_EQ(GetSeasonNumber(GetParam().input), GetParam().expected); }

// "My Show.s05" becomes "Show.s05" and then "5". "Season 007" leaves "007", of which the first two
// digits count, so the result is "0". "The Show 3" loses only "The ", and "Show 3" is too long to
// be read as a number. The ".s0" must be lower case, so "Show.S02" stays whole.
INSTANTIATE_TEST_SUITE_P(
    Names, SeasonNumbers,
    ::testing::Values(TextCase{"SeasonTwoDigits", "Season 01", "1"},
                      TextCase{"DotS0", "Show.s02", "2"},
                      TextCase{"UpperS", "S03", "3"},
                      TextCase{"TwoDigits", "10", "10"},
                      TextCase{"ThreeDigitsKeepFirstTwo", "100", "10"},
                      TextCase{"Specials", "Specials", "Specials"},
                      TextCase{"OneCharacterRestUnchanged", "Season 1", "1"},
                      TextCase{"S1", "S1", "1"},
                      TextCase{"LowerS10", "s10", "10"},
                      TextCase{"SingleDigit", "1", "1"},
                      TextCase{"Staffel", "Staffel 2", "2"},
                      TextCase{"LongNameWithoutBlank", "Extras2019", "Extras2019"},
                      TextCase{"OnlyFirstBlankCounts", "The Show 3", "Show 3"},
                      TextCase{"UpperDotS0NotCut", "Show.S02", "Show.S02"},
                      TextCase{"BlankThenDotS0", "My Show.s05", "5"},
                      TextCase{"SOnlyIsShort", "Season S", "S"},
                      TextCase{"LeadingZeros", "Season 007", "0"}),
    CaseName);

class SeasonNumberErrors : public ::testing::TestWithParam<TextCase> {};

// A short rest that is not a number raises an error, while a long name such as "Specials" is
// returned unchanged. Callers that pass any folder name must be ready for both.
TEST_P(SeasonNumberErrors, RaiseConvertError) {
    EXPECT_THROW(GetSeasonNumber(GetParam().input), EConvertError);
}

// The expected text stays empty because these cases end in an exception and have no result to
// compare.
INSTANTIATE_TEST_SUITE_P(Names, SeasonNumberErrors,
                         ::testing::Values(TextCase{"DigitAndLetter", "Season 1a", ""},
                                           TextCase{"TwoLetters", "ab", ""},
                                           TextCase{"SAfterTheDigit", "1s", ""},
                                           TextCase{"SWithLetters", "Sxy", ""}),
                         CaseName);

// --- Video files ------------------------------------------------------------

struct VideoCase {
    const char* label;
    QString name;
    bool video;
};

class VideoFiles : public ::testing::TestWithParam<VideoCase> {};

// Case is ignored. Since three characters are compared, "clip.ts" matches with its dot and
// "clip.m2ts" matches by "2ts", while the bare name "ts" is too short. "mkv" alone passes because
// no dot is required, and "a.webm" fails as it ends in "ebm".
TEST_P(VideoFiles, ByTheLastThreeCharacters) { EXPECT_EQ(IsVideoFile(GetParam().name), GetParam().video); }

INSTANTIATE_TEST_SUITE_P(
    Names, VideoFiles,
    ::testing::Values(VideoCase{"UpperMkv", "Movie.MKV", true}, VideoCase{"M2ts", "clip.m2ts", true},
                      VideoCase{"Ts", "clip.ts", true}, VideoCase{"UpperM2ts", "00001.M2TS", true},
                      VideoCase{"Avi", "a.avi", true}, VideoCase{"Mp4", "a.mp4", true},
                      VideoCase{"Mov", "a.MoV", true}, VideoCase{"Wmv", "a.wmv", true},
                      VideoCase{"M4v", "a.m4v", true}, VideoCase{"NoDotNeeded", "mkv", true},
                      VideoCase{"PartialDownload", "Movie.mkv.part", false},
                      VideoCase{"ThumbsDb", "thumbs.db", false}, VideoCase{"TwoLetterTs", "ts", false},
                      VideoCase{"Subtitles", "Movie.srt", false}, VideoCase{"Mpeg", "a.mpg", false},
                      VideoCase{"Empty", "", false}, VideoCase{"Webm", "a.webm", false}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Languages --------------------------------------------------------------

class LanguageNames : public ::testing::TestWithParam<TextCase> {};

// Only the language part counts, whether a hyphen, an underscore or nothing follows it. Input that
// names no known language, the empty text and "C" included, gives the text "Unknown Language" and
// not an error.
TEST_P(LanguageNames, FromLocaleName) { EXPECT_EQ(GetLanguageName(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Names, LanguageNames,
                         ::testing::Values(TextCase{"EnUs", "en-US", "English"},
                                           TextCase{"DeDe", "de-DE", "German"},
                                           TextCase{"PtBr", "pt-BR", "Portuguese"},
                                           TextCase{"Underscore", "fr_CA", "French"},
                                           TextCase{"NoCountryNoBracket", "fr", "French"},
                                           TextCase{"Japanese", "ja", "Japanese"},
                                           TextCase{"UnknownLanguage", "xx-YY", "Unknown Language"},
                                           TextCase{"NotALocale", "english", "Unknown Language"},
                                           TextCase{"Empty", "", "Unknown Language"},
                                           TextCase{"CLocale", "C", "Unknown Language"}),
                         CaseName);

// --- Resolutions ------------------------------------------------------------

class ResolutionLabels : public ::testing::TestWithParam<TextCase> {};

// An empty label means that the width is a valid number without a label. The cases mark the edges:
// 3800 is still 2160p but 3799 is not, and 800 is still 480p but 801 is not. For 1080p there is no
// such margin at 1916.
TEST_P(ResolutionLabels, FromVideoWidth) { EXPECT_EQ(GetResolutionLabel(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Widths, ResolutionLabels,
                         ::testing::Values(TextCase{"Uhd", "3840", "2160p"},
                                           TextCase{"CroppedUhd", "3824", "2160p"},
                                           TextCase{"UhdLowerBound", "3800", "2160p"},
                                           TextCase{"BelowUhdRange", "3799", ""},
                                           TextCase{"Dci4k", "4096", ""},
                                           TextCase{"FullHd", "1920", "1080p"},
                                           TextCase{"CroppedFullHd", "1916", ""},
                                           TextCase{"Hd1440", "1440", ""},
                                           TextCase{"Hd", "1280", "720p"},
                                           TextCase{"Sd720", "720", "480p"},
                                           TextCase{"Sd800", "800", "480p"},
                                           TextCase{"Above800", "801", ""},
                                           TextCase{"Sd640", "640", "480p"}),
                         CaseName);

// Text that is no whole number raises an error, unlike an unlisted width. This suite can share its
// name with the class above because the cases there run as Widths/ResolutionLabels.
TEST(ResolutionLabels, WidthThatIsNoNumberRaisesConvertError) {
    for (const char* bad : {"", "1920px", "wide", "19.2"}) {
        EXPECT_THROW(GetResolutionLabel(bad), EConvertError) << bad;
    }
}

// --- File times -------------------------------------------------------------

TEST(FileTimes, ConvertToLocalDateTime) {
    // A file time counts steps of 100 nanoseconds from the start of 1601 in UTC, and this is its
    // value at the start of 1970.
    EXPECT_EQ(UnixTimeToFileTime(0, 0), 116444736000000000LL);
    for (const qint64 ms : {0LL, 1700000000250LL, 1719835200000LL, -86400000LL}) {
        // Splits milliseconds into seconds and nanoseconds: 1700000000250 gives 1700000000 and
        // 250000000. The negative value is a whole day, so its nanosecond part is 0 and not
        // negative.
        const QDateTime converted = FileTimeToLocalDateTime(UnixTimeToFileTime(ms / 1000, ms % 1000 * 1000000));
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        // The instant alone is not enough: a result left in UTC would pass this line and fail the
        // next two in any zone with an offset.
        EXPECT_EQ(converted.toMSecsSinceEpoch(), ms);
        EXPECT_EQ(converted.date(), local.date()) << ms;  // the wall clock of this zone
        EXPECT_EQ(converted.time(), local.time()) << ms;
    }
}

// Times before 1970 round down to the millisecond before, also within the last
// ticks of the range a file time can hold.
TEST(FileTimes, TimesBefore1970RoundDown) {
    const qint64 epoch = UnixTimeToFileTime(0, 0);
    // One millisecond is 10000 ticks. Plain integer division cuts towards zero and would turn -1
    // into 0 and -10001 into -1, where rounding down gives -1 and -2.
    const std::pair<qint64, qint64> cases[] = {{-1, -1}, {-9999, -1}, {-10000, -1}, {-10001, -2}};
    for (const auto& [ticks, ms] : cases) {
        EXPECT_EQ(FileTimeToLocalDateTime(epoch + ticks).toMSecsSinceEpoch(), ms) << ticks;
    }
    // Taking the 1970 offset from the smallest value would overflow. The second value is the first
    // one where that subtraction still fits, but its result is the smallest number again, so any
    // further subtraction for rounding would overflow.
    for (const qint64 lowest : {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min() + epoch,
                                std::numeric_limits<qint64>::min() + epoch + 1}) {
        const QDateTime converted = FileTimeToLocalDateTime(lowest);
        // Either an invalid time or a date before 1601 is accepted. What must not happen is a wrap
        // to a later date.
        EXPECT_TRUE(!converted.isValid() || converted.date().year() < 1601) << lowest;
    }
}

// The local time of a file is the zone's time on that date, summer or winter,
// whatever the season is today.
TEST(FileTimes, UseTheZoneRulesOfTheFilesDate) {
    // The zone belongs to the whole process, so the old value is kept and put back at the end. The
    // checks in between use EXPECT, since a failing ASSERT would return early and leave Berlin set
    // for later tests.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the changed TZ variable.
    tzset();
    // Both times are noon in UTC. Berlin is two hours ahead in July, giving 14:00 and 7200
    // seconds, and one hour ahead in January, giving 13:00 and 3600.
    const QDateTime summer = FileTimeToLocalDateTime(UnixTimeToFileTime(1719835200, 0));  // 2024-07-01 12:00 UTC
    const QDateTime winter = FileTimeToLocalDateTime(UnixTimeToFileTime(1704110400, 0));  // 2024-01-01 12:00 UTC
    EXPECT_EQ(summer.time(), QTime(14, 0));
    EXPECT_EQ(summer.offsetFromUtc(), 7200);
    EXPECT_EQ(winter.time(), QTime(13, 0));
    EXPECT_EQ(winter.offsetFromUtc(), 3600);
    // A null value means that TZ was not set at all, which is different from being set to an empty
    // text, so it is removed again.
    if (oldTz.isNull()) qunsetenv("TZ");
    else qputenv("TZ", oldTz);
    tzset();
}

TEST(FileTimes, ReadTheLastWriteTimeOfAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.mkv");
    // The temporary QFile closes at the end of this statement, before the times are set, so no
    // later write can change them.
    QFile(path).open(QIODevice::WriteOnly);
    // The first entry is the access time and the second the write time. They differ, so reading
    // the wrong one would show. 123456700 nanoseconds is exactly 1234567 ticks, so nothing is lost
    // to rounding.
    const timespec times[2] = {{1600000000, 0}, {1600000000, 123456700}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    TFileTimes read;
    ASSERT_TRUE(ReadFileTimes(path, read));
    EXPECT_EQ(read.LastWrite, UnixTimeToFileTime(1600000000, 123456700));
    // utimensat cannot set a creation time, so the test only asks that some value was filled in.
    EXPECT_NE(read.Creation, 0);
    EXPECT_FALSE(ReadFileTimes(dir.filePath("missing.mkv"), read));
    EXPECT_FALSE(ReadFileTimes(dir.path(), read));  // a folder has no file times
}

// Blanks around the number and leading zeros are fine, and " 07 " is read as decimal 7.
// Hexadecimal and fractions are refused, and 99999999999, which is beyond the 32-bit limit of
// 2147483647, raises the error instead of wrapping to another number.
TEST(StrToInt, WholeNumbersOnly) {
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt(" 07 "), 7);
    EXPECT_EQ(StrToInt("-3"), -3);
    for (const char* bad : {"", " ", "1a", "0x10", "1.0", "99999999999"}) {
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
    }
}
}  // namespace
