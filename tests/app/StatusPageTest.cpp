// The player's status page reader on pages made to be slow to read: nested
// and repeated ids, deep trees, and the size a page may have.
#include "app/StatusPage.h"
#include "tests/Fixtures.h"

#include <QElapsedTimer>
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
