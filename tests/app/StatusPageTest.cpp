// The player's status page reader: on the page the bundled player writes,
// and on pages made to be slow to read: nested and repeated ids, deep trees,
// and the size a page may have.
#include "app/StatusPage.h"
#include "player/StatusPage.h"
#include "tests/Fixtures.h"

#include <QElapsedTimer>
#include <QLocale>
#include <functional>
#include <gtest/gtest.h>

namespace {
// A page of about `bytes`: `open` repeated, then `middle`, then `close` as often.
QByteArray Nested(const QByteArray& open, const QByteArray& middle, const QByteArray& close, qsizetype bytes) {
    const qsizetype count = (bytes - middle.size()) / (open.size() + close.size());
    return open.repeated(count) + middle + close.repeated(count);
}

struct TPageCase {
    const char* Name;
    std::function<QByteArray()> Page;
    std::function<QString(const TMPCStatus&)> Field;
    QString Expected;
};
class HostilePage : public ::testing::TestWithParam<TPageCase> {};

const qsizetype NearTheLimit = MaxStatusPageBytes - 100;

TEST_P(HostilePage, ReadsInBoundedWork) {
    const QByteArray page = GetParam().Page();
    ASSERT_LE(page.size(), MaxStatusPageBytes);
    TMPCStatus status;
    bool positionRead = false;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(ReadStatusPage(page, status, positionRead));
    EXPECT_EQ(GetParam().Field(status), GetParam().Expected);
    // Reading the text under every element with an id took seconds here.
    EXPECT_LT(timer.elapsed(), 20000);
}

QString FileOf(const TMPCStatus& s) { return s.FileName; }
QString PathOf(const TMPCStatus& s) { return s.FilePath; }
QString PositionOf(const TMPCStatus& s) { return QString::number(s.PositionMS); }

INSTANTIATE_TEST_SUITE_P(
    Pages, HostilePage,
    ::testing::Values(
        // Each element holds the rest: the innermost is the last in page order.
        TPageCase{"NestedSameId", [] { return Nested("<span id=\"file\">", "deep.mkv", "</span>", NearTheLimit); },
                  FileOf, "deep.mkv"},
        TPageCase{"NestedUnclosed", [] { return QByteArray("<span id=\"file\">").repeated(4000) + "x.mkv"; }, FileOf,
                  "x.mkv"},
        TPageCase{"NestedOtherIds",
                  [] { return Nested("<div id=\"a\">", "<p id=\"position\">5</p>", "</div>", NearTheLimit); },
                  PositionOf, "5"},
        TPageCase{"DeepTreeWithoutIds",
                  [] { return Nested("<div>", "<p id=\"position\">7</p>", "</div>", NearTheLimit); }, PositionOf,
                  "7"},
        TPageCase{"AlternatingIds",
                  [] { return Nested("<b id=\"file\"><i id=\"filepath\">", "end", "</i></b>", NearTheLimit); },
                  PathOf, "end"},
        TPageCase{"ManySiblings",
                  [] { return QByteArray("<p id=\"file\">x</p>").repeated(3000) + "<p id=\"file\">last.mkv</p>"; },
                  FileOf, "last.mkv"}),
    CaseName());

// What the bundled player writes, the program reads: every field of the
// player's page comes back with its value, whatever the user's locale.
class PlayerPageRead : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

TEST_P(PlayerPageRead, EveryFieldThePlayerWritesIsRead) {
    TPlayerStatus written;
    written.FilePath = "/media/Films/Amélie & <Nino>.mkv";
    written.State = TPlayState::Paused;
    written.PositionMs = 754321;
    written.DurationMs = 6000000;
    written.Volume = 37;
    written.Muted = true;
    written.PlaybackRate = 1.25;
    written.FileSize = 5 * 1024 * 1024;

    TMPCStatus read;
    bool positionRead = false;
    ASSERT_TRUE(ReadStatusPage(QByteArray::fromStdString(StatusPage(written, "4.4")), read, positionRead));
    EXPECT_EQ(read.FileName, "Amélie & <Nino>.mkv");
    EXPECT_EQ(read.FilePath, written.FilePath);
    EXPECT_EQ(read.FileDir, "/media/Films");
    EXPECT_EQ(read.State, TMPCState::mpcPaused);
    EXPECT_EQ(read.StateStr, "Paused");
    EXPECT_EQ(read.PositionMS, 754321);
    EXPECT_TRUE(positionRead);
    EXPECT_EQ(read.PositionStr, "00:12:34");
    EXPECT_EQ(read.DurationMS, 6000000);
    EXPECT_EQ(read.DurationStr, "01:40:00");
    EXPECT_EQ(read.Volume, 37);
    EXPECT_TRUE(read.Muted);
    EXPECT_DOUBLE_EQ(read.PlaybackRate, 1.25);
    EXPECT_EQ(read.FileSize, "5120KB");
}

INSTANTIATE_TEST_SUITE_P(Locales, PlayerPageRead, ::testing::Values("C", "en_US", "de_DE", "fr_FR"),
                         [](const auto& info) { return std::string(info.param); });

TEST(StatusPageSize, PageUpToTheLimitIsReadLargerIsNot) {
    const QByteArray head = "<p id=\"position\">42</p><!--";
    const QByteArray tail = "-->";
    const QByteArray page = head + QByteArray(MaxStatusPageBytes - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(page.size(), MaxStatusPageBytes);
    TMPCStatus status;
    bool positionRead = false;
    EXPECT_TRUE(ReadStatusPage(page, status, positionRead));
    EXPECT_EQ(status.PositionMS, 42);
    EXPECT_TRUE(positionRead);

    TMPCStatus larger;
    positionRead = false;
    EXPECT_FALSE(ReadStatusPage(page + ' ', larger, positionRead));
    EXPECT_EQ(larger.PositionMS, 0);
    EXPECT_FALSE(positionRead);
}
}  // namespace
