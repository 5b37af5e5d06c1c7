// The series TMDB-id editor: paging 15 rows at a time, the row focus and its
// moves through the options root, the filter, TMDB searches with their
// result list ("Load more results...", the words of an unknown folder, a
// failing TMDB), the ident and ended writes on both back-ends, and leaving.
#include "tests/IdEditorFixtures.h"

#include <QJsonArray>

namespace {

// Paging and focus on a library of numbered series, driven by keys.
struct PagingCase {
    const char* Name;
    int Series;
    QList<TKey> Keys;  // after opening the editor
    // Page shown and number of pages, with a slash between them. An empty library reads "0/0", not
    // "1/1".
    QString Counter;
    QString FirstCaption;  // of row 0; empty when no row is shown
    int RowsShown;
    // A row number counts from the top of the page shown, so after paging, row 0 can be Show 16.
    int FocusedRow;  // -1: the filter stop
    bool Previous;
    bool Next;
    // Titles on the last page, whichever page is on screen: 31 series leave 31 - 2 * 15 = 1. A
    // last page that is full counts as 15 and not 0, so 30 series give 15, and an empty library
    // gives 15 as well.
    int LeftOver;  // Tfr_options::GetLeftOverStartPos(true)
};

class SeriesIdPaging : public IdEditorTest, public ::testing::WithParamInterface<PagingCase> {};

// The keys run against a freshly opened editor, whose focus is on the filter stop. That is why the
// cases that work on the rows start with VK_DOWN; without it the paging keys do nothing, as the
// last case of the table shows.
TEST_P(SeriesIdPaging, KeysPageAndMoveTheFocus) {
    const PagingCase& c = GetParam();
    StartWithSeries(NumberedNames("Show", c.Series));
    OpenSeriesEditor();
    ASSERT_TRUE(Shown(tvIds));
    Press(c.Keys);
    EXPECT_EQ(tvIds->lbl_pgcount->text(), c.Counter);
    // value(0) gives an empty string for an empty list, so the case without series needs no branch
    // of its own.
    EXPECT_EQ(tvIds->RowCaptions().value(0), c.FirstCaption);
    EXPECT_EQ(tvIds->RowCaptions().size(), c.RowsShown);
    EXPECT_EQ(tvIds->FocusedRow(), c.FocusedRow);
    // The filter stop and row 0 both give CurrentStop 0. Only FocusedRow tells them apart, so the
    // two are checked together.
    EXPECT_EQ(CurrentStop, qMax(0, c.FocusedRow));
    EXPECT_EQ(Shown(tvIds->lbl_prev), c.Previous);
    EXPECT_EQ(Shown(tvIds->lbl_next), c.Next);
    EXPECT_EQ(Tfr_options::GetLeftOverStartPos(true), c.LeftOver);
    // The focus shows on exactly one cell, or on the filter stop.
    if (c.FocusedRow >= 0) {
        EXPECT_EQ(ColouredRows(tvIds), QList<int>{c.FocusedRow});
        EXPECT_FALSE(Highlighted(tvIds->lbl_seriefilter));
        // The Selected flag is kept beside the colours and has to agree with them: set on the
        // focused row, clear on the other rows of the page.
        for (int row = 0; row < TIdEditorFrame::RowCount; ++row) {
            EXPECT_EQ(tvIds->SerieIdRows[row]->Selected, row == c.FocusedRow) << row;
        }
    } else {
        EXPECT_TRUE(ColouredRows(tvIds).isEmpty());
        EXPECT_TRUE(Highlighted(tvIds->lbl_seriefilter));
    }
}

// Right goes from the id cell to the ended cell, and from there to the next page. With 20 series,
// VK_DOWN and VK_NEXT reach row 14, the first Right enters its ended cell and the second shows
// page 2 with Show 16 to Show 20. Row 14 is empty there, so the focus falls back to row 4, the
// last title. With 31 series, VK_END from row 14 shows page 3 with its single title, and the focus
// lands on row 0.
INSTANTIATE_TEST_SUITE_P(
    Table, SeriesIdPaging,
    ::testing::Values(
        PagingCase{"FifteenOnOnePage", 15, {}, "1/1", "Show 01", 15, -1, false, false, 15},
        PagingCase{"FewSeries", 5, {}, "1/1", "Show 01", 5, -1, false, false, 5},
        PagingCase{"NoSeries", 0, {VK_DOWN}, "0/0", "", 0, -1, false, false, 15},
        PagingCase{"DownEntersTheRows", 31, {VK_DOWN}, "1/3", "Show 01", 15, 0, false, true, 1},
        PagingCase{"RightFromTheEndedCellPagesForward", 31, {VK_DOWN, VK_RIGHT, VK_RIGHT}, "2/3", "Show 16", 15, 0,
                   true, true, 1},
        PagingCase{"LeftFromTheIdCellPagesBack", 31, {VK_DOWN, VK_RIGHT, VK_RIGHT, VK_LEFT, VK_LEFT}, "1/3", "Show 01",
                   15, 0, false, true, 1},
        PagingCase{"LeftOnTheFirstPageStays", 31, {VK_DOWN, VK_LEFT}, "1/3", "Show 01", 15, 0, false, true, 1},
        PagingCase{"EndShowsTheOneTitleOfPageThree", 31, {VK_DOWN, VK_NEXT, VK_END}, "3/3", "Show 31", 1, 0, true,
                   false, 1},
        PagingCase{"HomeGoesBackToPageOne", 31, {VK_DOWN, VK_END, VK_HOME}, "1/3", "Show 01", 15, 0, false, true, 1},
        PagingCase{"RightOnTheLastPageStays", 16, {VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RIGHT}, "2/2", "Show 16", 1, 0,
                   true, false, 1},
        PagingCase{"FocusOnAnEmptiedRowMovesToTheLastTitle", 20, {VK_DOWN, VK_NEXT, VK_RIGHT, VK_RIGHT}, "2/2",
                   "Show 16", 5, 4, true, false, 5},
        PagingCase{"ThirtySeriesFillTwoPages", 30, {VK_DOWN, VK_END}, "2/2", "Show 16", 15, 0, true, false, 15},
        PagingCase{"UpOnTheFirstRowGoesToTheFilter", 5, {VK_DOWN, VK_UP}, "1/1", "Show 01", 5, -1, false, false, 5},
        PagingCase{"PageDownGoesFourteenRows", 31, {VK_DOWN, VK_NEXT}, "1/3", "Show 01", 15, 14, false, true, 1},
        PagingCase{"PageUpStopsAtTheFirstRow", 31, {VK_DOWN, VK_DOWN, VK_DOWN, VK_PRIOR}, "1/3", "Show 01", 15, 0,
                   false, true, 1},
        PagingCase{"KeysOnTheFilterStopDoNotPage", 31, {VK_END, VK_NEXT, VK_UP}, "1/3", "Show 01", 15, -1, false,
                   true, 1}),
    CaseName());

// The root's moves of the row focus: count -1 the first row, -2 the last,
// otherwise that many rows up or down, held within the rows.
struct MoveCase {
    const char* Name;
    int StartRow;
    int Count;
    bool Decr;
    int Expected;
};

class SeriesIdFocusMoves : public IdEditorTest, public ::testing::WithParamInterface<MoveCase> {};

// The first move only brings the focus to the start row: from row 0, StartRow rows down is
// StartRow itself, and a count of 0 stays put. The second move is the one under test.
TEST_P(SeriesIdFocusMoves, MoveMediaOptionsSelectsTheTargetRow) {
    const MoveCase& c = GetParam();
    // With 31 series page one is full, so the targets 0 to 14 all hold a title and no move is
    // turned down for an empty row.
    StartWithSeries(NumberedNames("Show", 31));
    OpenSeriesEditor();
    Press(VK_DOWN);
    options->MoveMediaOptions(c.StartRow, false);
    ASSERT_EQ(tvIds->FocusedRow(), c.StartRow);
    options->MoveMediaOptions(c.Count, c.Decr);
    EXPECT_EQ(tvIds->FocusedRow(), c.Expected);
    EXPECT_EQ(CurrentStop, c.Expected);
    EXPECT_EQ(ColouredRows(tvIds), QList<int>{c.Expected});
    // VK_DOWN entered the rows at the id cell, and moves between rows leave the column as it is.
    EXPECT_EQ(IdEditColumn, "id");
}

// Counts that overshoot are held at the ends: from row 5, 14 down would be 19 and gives 14, 14 up
// would be -9 and gives 0. The counts -1 and -2 name a target, so the direction does not matter to
// them: -2 with Decr set still goes to the last row.
INSTANTIATE_TEST_SUITE_P(Table, SeriesIdFocusMoves,
                         ::testing::Values(MoveCase{"MinusOneIsTheFirstRow", 7, -1, false, 0},
                                           MoveCase{"MinusTwoIsTheLastRow", 3, -2, true, 14},
                                           MoveCase{"OneDown", 5, 1, false, 6}, MoveCase{"OneUp", 5, 1, true, 4},
                                           MoveCase{"FourteenDown", 0, 14, false, 14},
                                           MoveCase{"PastTheLastRowIsTheLastRow", 5, 14, false, 14},
                                           MoveCase{"BelowTheFirstRowIsTheFirstRow", 5, 14, true, 0}),
                         CaseName());

// Paging and moving treat empty rows differently. A page change pulls the focus up to the last
// title, while a move through the options root whose target row is empty is dropped and the focus
// stays where it was. Page 2 of 20 series has titles in rows 0 to 4 only, so both -2 (row 14) and
// five down from row 1 (row 6) are dropped.
TEST_F(IdEditorTest, EmptyRowsTakeNoFocusAndTheEndedCellKeepsItsColumn) {
    StartWithSeries(NumberedNames("Show", 20));
    OpenSeriesEditor();
    Press({VK_DOWN, VK_RIGHT});  // the ended cell of row 0
    EXPECT_EQ(IdEditColumn, "ended");
    EXPECT_TRUE(HasFocusColours(tvIds->SerieIdRows[0]->hasEnded));
    EXPECT_TRUE(HasPlainColours(tvIds->SerieIdRows[0]->Edit_ID));
    // Right on the ended cell pages forward and keeps both row 0 and the ended column, which the
    // moves below rely on.
    Press(VK_RIGHT);  // page 2: five series
    ASSERT_EQ(tvIds->lbl_pgcount->text(), "2/2");
    options->MoveMediaOptions(-2, false);  // row 14 is empty
    EXPECT_EQ(tvIds->FocusedRow(), 0);
    Press(VK_DOWN);  // the ended cell moves down with the row
    EXPECT_EQ(tvIds->FocusedRow(), 1);
    EXPECT_TRUE(HasFocusColours(tvIds->SerieIdRows[1]->hasEnded));
    EXPECT_TRUE(HasPlainColours(tvIds->SerieIdRows[0]->hasEnded));
    options->MoveMediaOptions(5, false);  // row 6 is empty
    EXPECT_EQ(tvIds->FocusedRow(), 1);
}

// Search results.

TEST_F(IdEditorTest, SearchListsTheResultsWithTheDetailsOfTheSelectedOne) {
    tmdb.AddSerieHits("Dark", SerieHits("Dark", 3, 70523));
    StartWithSeries({"Dark"});
    OpenSeriesEditor();
    Press({VK_DOWN, VK_RETURN});
    ASSERT_TRUE(Shown(tvIds->ResultsBox));
    EXPECT_EQ(tvIds->ResultNames(), (QStringList{"Dark (1)", "Dark (2)", "Dark (3)"}));
    // Searches are recorded as name and page. One entry means that opening the list cost a single
    // request, and that the details below come from that same reply.
    EXPECT_EQ(tmdb.SerieSearches(), QStringList{"Dark|1"});
    EXPECT_EQ(tvIds->ResultsBox->currentRow(), 0);
    EXPECT_EQ(tvIds->lbl_airdatelbl->text(), "First air date:");
    EXPECT_EQ(tvIds->lbl_airdate->text(), "2010-01-15");
    EXPECT_EQ(tvIds->lbl_lang->text(), "en");
    EXPECT_EQ(tvIds->lbl_overview->text(), "About Dark 1");
    EXPECT_TRUE(Shown(tvIds->lbl_overview));

    // While the list shows, the editor ignores the dispatcher's keys.
    Press(VK_UP);
    // Had the editor taken the key, Up on row 0 would have gone to the filter stop and FocusedRow
    // would be -1.
    EXPECT_EQ(tvIds->FocusedRow(), 0);
    BoxKey(tvIds, Qt::Key_Down);
    EXPECT_EQ(tvIds->ResultsBox->currentRow(), 1);
    EXPECT_EQ(tvIds->lbl_airdate->text(), "2011-01-15");
    EXPECT_EQ(tvIds->lbl_lang->text(), "de");
    BoxKey(tvIds, Qt::Key_Down);
    BoxKey(tvIds, Qt::Key_Down);  // the last entry: stays
    EXPECT_EQ(tvIds->ResultsBox->currentRow(), 2);
    EXPECT_EQ(tvIds->lbl_overview->text(), "About Dark 3");
    BoxKey(tvIds, Qt::Key_Up);
    EXPECT_EQ(tvIds->lbl_overview->text(), "About Dark 2");
    BoxKey(tvIds, Qt::Key_B);
    EXPECT_FALSE(Shown(tvIds->ResultsBox));
    EXPECT_FALSE(Shown(tvIds->lbl_overview));
    EXPECT_FALSE(Shown(tvIds->lbl_airdatelbl));
    EXPECT_TRUE(Shown(tvIds));  // 'B' closed the list only
    Press(VK_DOWN);  // the rows have the keys again
    EXPECT_EQ(tvIds->FocusedRow(), 0);  // one series: nowhere to go
    // Nothing on the way through opening, browsing and closing the list may have logged an error.
    EXPECT_TRUE(LogLines().filter("Error in").isEmpty()) << LogLines().join('\n').toStdString();
}

TEST_F(IdEditorTest, TheListDrawsItsSelectionInWhiteOnRedAndALongOverviewEndsInDots) {
    QList<TFakeSerieHit> hits = SerieHits("Dark", 2);
    // The sentence has 41 characters, so the overview is 1640 characters long, too much for the
    // label and certain to be shortened.
    hits[0].Overview = QString("A family saga with a supernatural twist. ").repeated(40);
    tmdb.AddSerieHits("Dark", hits);
    StartWithSeries({"Dark"});
    OpenSeriesEditor();
    Press({VK_DOWN, VK_RETURN});
    ASSERT_TRUE(Shown(tvIds->ResultsBox));
    const QImage list = tvIds->ResultsBox->grab().toImage();
    const int rowHeight = tvIds->ResultsBox->visualItemRect(tvIds->ResultsBox->item(0)).height();
    // Entries are exactly one text line high, without padding. The pixel positions below count on
    // this.
    EXPECT_EQ(rowHeight, QFontMetrics(tvIds->ResultsBox->font()).height());
    // The point lies near the corner of the first entry, which is selected when the list opens.
    // The point checked next has the same offset in the second entry, which is not selected and
    // shows the plain background.
    EXPECT_EQ(list.pixelColor(2, 2), QColor(107, 1, 1));
    EXPECT_EQ(list.pixelColor(2, rowHeight + 2), ToQColor(BackColor));
    const QString overview = tvIds->lbl_overview->text();
    EXPECT_TRUE(overview.endsWith("...")) << overview.toStdString();
    EXPECT_LT(overview.size(), hits[0].Overview.size());
    // Measures the shortened text again, wrapped at the label's width of 490 and with practically
    // unlimited height. The result has to fit the label's 375 pixels, so the dots are really
    // visible and not cut off below the edge.
    const QRect needed = QFontMetrics(tvIds->lbl_overview->font())
                             .boundingRect(QRect(0, 0, 490, 100000), Qt::TextWordWrap, overview);
    EXPECT_LE(needed.height(), 375);
    // The label keeps its fixed size; the text is fitted to it and not the other way round.
    EXPECT_EQ(tvIds->lbl_overview->size(), QSize(490, 375));
}

// The first two keys are real Qt key events on the main window, not VK codes given to Press. They
// have to be translated on the way to the editor: Down enters the rows and Return starts the
// search.
TEST_F(IdEditorTest, RealKeysReachTheRowsAndTheListThroughTheDispatcher) {
    tmdb.AddSerieHits("Dark", SerieHits("Dark", 2));
    StartWithSeries({"Dark"});
    OpenSeriesEditor();
    QTest::keyClick(frm_main, Qt::Key_Down);
    QTest::keyClick(frm_main, Qt::Key_Return);
    ASSERT_TRUE(Shown(tvIds->ResultsBox));
    EXPECT_EQ(tvIds->ResultsBox->currentRow(), 0);
    BoxKey(tvIds, Qt::Key_Down);
    EXPECT_EQ(tvIds->ResultsBox->currentRow(), 1);
    EXPECT_EQ(tvIds->FocusedRow(), 0);
    BoxKey(tvIds, Qt::Key_B);
    EXPECT_FALSE(Shown(tvIds->ResultsBox));
    EXPECT_TRUE(Shown(tvIds));
}

struct MoreCase {
    const char* Name;
    int Hits;
    bool Offered;
};

class SeriesIdLoadMore : public IdEditorTest, public ::testing::WithParamInterface<MoreCase> {};

// The list shows the first 20 hits, and the extra entry comes on top: 19 hits give 19 entries, 20
// give 21, and 45 give 21 too. Exactly 20 hits still get the offer, because it depends on the
// first page being full and not on further hits being there.
TEST_P(SeriesIdLoadMore, AFullPageOffersMoreResults) {
    tmdb.AddSerieHits("Lost", SerieHits("Lost", GetParam().Hits));
    StartWithSeries({"Lost"});
    OpenSeriesEditor();
    Press({VK_DOWN, VK_RETURN});
    const QStringList names = tvIds->ResultNames();
    ASSERT_EQ(names.size(), qMin(20, GetParam().Hits) + (GetParam().Offered ? 1 : 0));
    EXPECT_EQ(names.last() == "Load more results...", GetParam().Offered);
    // Results runs parallel to the visible list, index for index. The offer therefore has an entry
    // there as well, marked by the id -1, which no hit of these tests uses.
    EXPECT_EQ(tvIds->Results.size(), names.size());
    if (GetParam().Offered) EXPECT_EQ(tvIds->Results.last().Id, -1);
}

INSTANTIATE_TEST_SUITE_P(Table, SeriesIdLoadMore,
                         ::testing::Values(MoreCase{"Nineteen", 19, false}, MoreCase{"Twenty", 20, true},
                                           MoreCase{"FortyFive", 45, true}),
                         CaseName());

// 45 hits make pages of 20, 20 and 5. Loading replaces the offer with the 25 missing hits, so the
// list ends with 45 entries and not 46.
TEST_F(IdEditorTest, LoadMoreResultsAppendsTheFurtherPagesEntryForEntry) {
    tmdb.AddSerieHits("Lost", SerieHits("Lost", 45));
    StartWithSeries({"Lost"});
    OpenSeriesEditor();
    Press({VK_DOWN, VK_RETURN});
    // Row 20 is the offer, right after the hits 0 to 19.
    tvIds->ResultsBox->setCurrentRow(20);
    BoxKey(tvIds, Qt::Key_Return);
    ASSERT_EQ(tvIds->ResultNames().size(), 45);
    ASSERT_EQ(tvIds->Results.size(), 45);
    for (int i = 0; i < 45; ++i) {
        EXPECT_EQ(tvIds->ResultNames()[i], tvIds->Results[i].Name);
        // The fake numbers its hits upwards from 1000, so a page that was skipped, doubled or put
        // in the wrong order would show as a wrong id here.
        EXPECT_EQ(tvIds->Results[i].Id, 1000 + i);
    }
    // The entry that was chosen is gone, and the selection sits on the last hit that was there
    // before. One Down then leads to the first new hit.
    EXPECT_EQ(tvIds->ResultsBox->currentRow(), 19);
    EXPECT_TRUE(Shown(tvIds->ResultsBox));
    // The first request is the opening search. Loading more starts over at page 1 and goes on
    // through pages 2 and 3.
    EXPECT_EQ(tmdb.SerieSearches(), (QStringList{"Lost|1", "Lost|1", "Lost|2", "Lost|3"}));
}

// "Load more results..." walks through up to 499 further pages while keys
// run. 'B' hides the list: the walk stops after the page it waits for, the
// other pages are never asked for and nothing is added; a second 'B' leaves
// the editor although that page was still coming. Page 3 waits at a gate
// while the keys go.
TEST_F(IdEditorTest, LeavingWhileMoreResultsLoadStopsTheLoading) {
    TReplyGate thirdPage;
    // This route answers the searches itself, as it needs 500 pages and one reply that can be held
    // back. The gate's key is captured by value, so the handler keeps its own copy.
    tmdb.server.Route("/3/search/tv", [gate = thirdPage.Key()](const TRecordedRequest& request) {
        const int page = request.Params.value("page").toInt();
        QJsonArray results;
        for (int i = 0; i < 20; ++i) {
            // Ids and names carry the page, so hits of different pages cannot be mistaken for each
            // other: hit 3 of page 2 has id 203 and the name "Lost 2.3".
            results.append(QJsonObject{{"id", page * 100 + i}, {"name", QString("Lost %1.%2").arg(page).arg(i)}});
        }
        TFakeReply reply = JsonReply({{"page", page}, {"total_pages", 500}, {"results", results}});
        if (page == 3) reply.Gate = gate;
        return reply;
    });
    StartWithSeries({"Lost"});
    OpenSeriesEditor();
    Press({VK_DOWN, VK_RETURN});
    ASSERT_EQ(tvIds->ResultNames().size(), 21);
    tvIds->ResultsBox->setCurrentRow(20);
    // Both watchers must exist before Return is pressed below, because that call loads the pages
    // and comes back only when loading has ended. The first one acts once the request for page 3
    // has reached the server.
    const TWhen hideList([&] { return thirdPage.Reached() > 0; }, [&] { BoxKey(tvIds, Qt::Key_B); });
    // Waits until the first 'B' has really hidden the list, so that the second one goes to the
    // editor. The gate opens after that, which makes the reply for page 3 arrive when the editor
    // has already been left.
    const TWhen leave([&] { return hideList.Done() && !Shown(tvIds->ResultsBox); },
                      [&] {
                          Press('B');
                          thirdPage.Open();
                      });
    BoxKey(tvIds, Qt::Key_Return);  // "Load more results..."
    // If the keys had not gone out during the loading, the checks below would say nothing, so the
    // test stops here.
    ASSERT_TRUE(leave.Done());
    EXPECT_FALSE(Shown(tvIds->ResultsBox));
    EXPECT_FALSE(Shown(tvIds));
    // The offer has been taken out but nothing was put in its place: page 2 had already arrived,
    // and its hits are dropped too.
    EXPECT_EQ(tvIds->ResultNames().size(), 20);
    EXPECT_EQ(tmdb.SerieSearches(), (QStringList{"Lost|1", "Lost|1", "Lost|2", "Lost|3"}));
}

// The full folder name has no hits, so its words are offered as searches of their own. "Alpha"
// only fills row 0, so that the search runs from row 1 and a key that wrongly moved the rows would
// be noticed.
TEST_F(IdEditorTest, AnUnknownSeriesOffersTheWordsOfItsFolderName) {
    tmdb.AddSerieHits("Lights", SerieHits("Lights", 25));
    StartWithSeries({"Alpha", "Harbour Lights Mystery"});
    OpenSeriesEditor();
    Press({VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_FALSE(Shown(tvIds->ResultsBox));
    EXPECT_TRUE(Shown(tvIds->lbl_noresult));
    QStringList words;
    for (const TJvLabel* word : tvIds->NoResultWords) words << word->text();
    ASSERT_EQ(words, (QStringList{"Harbour", "Lights", "Mystery"}));
    EXPECT_TRUE(Highlighted(tvIds->NoResultWords[0]));
    // The second word has a fixed place on the design.
    EXPECT_EQ(tvIds->NoResultWords[1]->pos(), QPoint(1125, 147));

    // Up and Down move the highlight over the words, not the rows.
    Press(VK_UP);  // the first word: stays
    EXPECT_EQ(tvIds->SelectedWord, 0);
    Press({VK_DOWN, VK_DOWN, VK_DOWN});  // the last word: stays
    EXPECT_EQ(tvIds->SelectedWord, 2);
    EXPECT_TRUE(Highlighted(tvIds->NoResultWords[2]));
    EXPECT_FALSE(Highlighted(tvIds->NoResultWords[0]));
    Press(VK_UP);
    EXPECT_EQ(tvIds->SelectedWord, 1);
    // The three Downs and two Ups went to the words, and the row that started the search still has
    // the focus, ready to take the chosen id.
    EXPECT_EQ(tvIds->FocusedRow(), 1);

    Press(VK_RETURN);  // searches the word alone
    EXPECT_FALSE(Shown(tvIds->lbl_noresult));
    // The word labels are removed as soon as the new search has results, not just hidden.
    EXPECT_TRUE(tvIds->NoResultWords.isEmpty());
    ASSERT_TRUE(Shown(tvIds->ResultsBox));
    EXPECT_EQ(tvIds->ResultNames().value(0), "Lights (1)");
    // More results of the same search: the word's, not the folder's.
    tvIds->ResultsBox->setCurrentRow(20);
    BoxKey(tvIds, Qt::Key_Return);
    EXPECT_EQ(tvIds->ResultNames().size(), 25);
    // One request for the folder name, one for the chosen word, then pages 1 and 2 of that word
    // for the 25 hits. The folder name is not asked for again.
    EXPECT_EQ(tmdb.SerieSearches(),
              (QStringList{"Harbour Lights Mystery|1", "Lights|1", "Lights|1", "Lights|2"}));
}

// To the user a server error looks like a search without hits: no list, but the two words "Twin"
// and "Peaks". Only the log tells the difference, and it names the series exactly once.
TEST_F(IdEditorTest, AFailingTmdbShowsTheWordsAndLogsTheRequest) {
    tmdb.FailSerieSearches(TFakeReply{500, "oops", "text/plain"});
    StartWithSeries({"Twin Peaks"});
    OpenSeriesEditor();
    Press({VK_DOWN, VK_RETURN});
    EXPECT_FALSE(Shown(tvIds->ResultsBox));
    EXPECT_TRUE(Shown(tvIds->lbl_noresult));
    EXPECT_EQ(tvIds->NoResultWords.size(), 2);
    EXPECT_EQ(LogLines().filter("Error getting series ID: Twin Peaks").size(), 1);
}

// Leaving and coming back.

TEST_F(IdEditorTest, BackGivesTheSeriesPageItsEditorStopAndTheStateStays) {
    StartWithSeries(NumberedNames("Show", 31));
    OpenSeriesEditor();
    EXPECT_TRUE(Highlighted(tvIds->lbl_seriefilter));
    EXPECT_EQ(CurrentStop, 0);
    Press({VK_DOWN, VK_RIGHT, VK_RIGHT, VK_DOWN});  // page 2, ended cell of row 1
    Press('B');
    EXPECT_FALSE(Shown(tvIds));
    // CurrentStop is shared between the series page and the editor. After leaving it counts the
    // stops of the page again, where 2 is the one that opens the editor.
    EXPECT_EQ(CurrentStop, 2);
    EXPECT_TRUE(IdEditColumn.isEmpty());
    EXPECT_EQ(tvIds->FocusedRow(), -1);
    EXPECT_FALSE(tvIds->SerieIdRows[1]->Selected);
    EXPECT_TRUE(HasPlainColours(tvIds->SerieIdRows[1]->hasEnded));
    EXPECT_FALSE(Highlighted(tvIds->lbl_seriefilter));
    // 'B' goes back one level, from the editor to the series page, and does not leave the
    // category.
    EXPECT_TRUE(InCategory);
    Press(VK_UP);  // the page has the keys again
    EXPECT_EQ(CurrentStop, 1);
    EXPECT_TRUE(Highlighted(tvPage->lbl_search_option));

    // From stop 1, Down returns to the editor's stop and Return opens it.
    Press({VK_DOWN, VK_RETURN});  // open again: the same page, the focus on the filter
    EXPECT_TRUE(Shown(tvIds));
    EXPECT_EQ(tvIds->lbl_pgcount->text(), "2/3");
    EXPECT_EQ(tvIds->RowCaptions().value(0), "Show 16");
    EXPECT_TRUE(Highlighted(tvIds->lbl_seriefilter));
    EXPECT_EQ(CurrentStop, 0);
}

// Left and Right only choose a filter, 0 or 1, and show an arrow on the side where there is
// another choice. The rows change with Return.
TEST_F(IdEditorTest, FilterArrowsChangeTheCaptionAndEnterAppliesIt) {
    StartWithSeries(NumberedNames("Show", 3));
    OpenSeriesEditor();
    EXPECT_EQ(tvIds->lbl_seriefilter->text(), "Show All");
    EXPECT_FALSE(Shown(tvIds->lbl_filterleft));
    EXPECT_TRUE(Shown(tvIds->lbl_filterright));
    Press(VK_LEFT);  // not below the first
    EXPECT_EQ(tvIds->Filter, 0);
    Press({VK_RIGHT, VK_RIGHT});  // not past the last
    EXPECT_EQ(tvIds->Filter, 1);
    EXPECT_EQ(tvIds->lbl_seriefilter->text(), "Shows without an ID");
    EXPECT_TRUE(Shown(tvIds->lbl_filterleft));
    EXPECT_FALSE(Shown(tvIds->lbl_filterright));
    EXPECT_EQ(tvIds->RowCaptions().size(), 3);  // not applied yet
    Press(VK_RETURN);  // without a database no series has an id
    EXPECT_EQ(tvIds->RowCaptions().size(), 3);
    EXPECT_EQ(tvIds->lbl_pgcount->text(), "1/1");
}

// The focus is on row 1 while the theme changes, so focused and plain cells both have to be
// recoloured, each with the new colours of its own state.
TEST_F(IdEditorTest, ThemeChangeRecoloursTheRowsAndKeepsTheFocus) {
    StartWithSeries(NumberedNames("Show", 3));
    OpenSeriesEditor();
    Press({VK_DOWN, VK_DOWN});
    SetThemeColors(true);
    ApplyThemeToAll();
    EXPECT_TRUE(HasFocusColours(tvIds->SerieIdRows[1]->Edit_ID));
    EXPECT_TRUE(HasPlainColours(tvIds->SerieIdRows[0]->Edit_ID));
    EXPECT_EQ(tvIds->SerieIdRows[0]->Edit_ID->palette().color(QPalette::Base), ToQColor(clBlack));
    EXPECT_EQ(FontColorOf(tvIds->SerieIdRows[2]->Edit_ID->EditLabel), ToQColor(clWhite));
    // The ended cell draws its sign with a glyph of the icon font. Losing that family while the
    // theme is applied would leave it without the right sign.
    EXPECT_EQ(tvIds->SerieIdRows[2]->hasEnded->font().family(), "Font Awesome 5 Free Solid");
}

// Row 1 stands for the layout of the used rows and row 2, beyond the two series, for an unused
// one. The id field ends at 795 + 200 = 995, five pixels before the ended cell at 1000, and both
// are 53 high.
TEST_F(IdEditorTest, RowsAreLaidOutAsDesigned) {
    StartWithSeries(NumberedNames("Show", 2));
    OpenSeriesEditor();
    const TSerieOptPtr& row = tvIds->SerieIdRows[1];
    EXPECT_EQ(row->Edit_ID->geometry(), QRect(795, 68, 200, 53));
    EXPECT_EQ(row->hasEnded->geometry(), QRect(1000, 68, 53, 53));
    EXPECT_EQ(row->hasEnded->text(), Tfr_optionsTVIds::RunningGlyph);
    // The glyph constants must exist in the font in use; a missing one would be drawn as a
    // placeholder.
    EXPECT_TRUE(QFontMetrics(row->hasEnded->font()).inFont(Tfr_optionsTVIds::EndedGlyph[0]));
    EXPECT_TRUE(QFontMetrics(row->hasEnded->font()).inFont(Tfr_optionsTVIds::RunningGlyph[0]));
    EXPECT_EQ(row->Edit_ID->EditLabel->text(), "Show 02");
    // The label's Hint property holds the row's index as text, here 1 for the second row.
    EXPECT_EQ(row->Edit_ID->EditLabel->property("Hint").toString(), "1");
    // The caption has to end left of the id field, which starts at 795.
    EXPECT_LT(row->Edit_ID->EditLabel->geometry().right(), 795);
    EXPECT_FALSE(Shown(tvIds->SerieIdRows[2]->Edit_ID));
    EXPECT_FALSE(Shown(tvIds->SerieIdRows[2]->hasEnded));
    EXPECT_FALSE(Shown(tvIds->SerieIdRows[2]->Edit_ID->EditLabel));
    EXPECT_EQ(tvIds->ResultsBox->geometry(), QRect(1111, 142, 480, 350));
    EXPECT_FALSE(tvIds->SVGIconImage1->pixmap().isNull());
}

// Writes, on both back-ends.

class SeriesIdRows : public IdEditorRowsTest {
protected:
    // Adding 0 turns the flag into a plain number, so the same 0 or 1 can be expected from both
    // back-ends. The order by Id keeps the comparison with a fixed list of rows stable.
    TRows SeriesRows() const { return db->Rows("SELECT Id, Name, Ident, Ended + 0 FROM series ORDER BY Id"); }
};

// The hits are numbered from 70523, so one Down chooses 70524. The new id has to reach four
// places: the field on screen, the table, the cached DTO and the series object in memory. Row 5
// must come out unchanged.
TEST_P(SeriesIdRows, ChoosingAResultStoresItsIdAndUpdatesTheCaches) {
    tmdb.AddSerieHits("Dark", SerieHits("Dark", 3, 70523));
    Start({SerieRowSql(4, "Dark", "111"), SerieRowSql(5, "Lost", "4607")}, {"Dark", "Lost"});
    OpenSeriesEditor();
    ASSERT_EQ(tvIds->SerieIdRows[0]->Edit_ID->text(), "111");
    Press({VK_DOWN, VK_RETURN});
    BoxKey(tvIds, Qt::Key_Down);
    BoxKey(tvIds, Qt::Key_Return);
    EXPECT_FALSE(Shown(tvIds->ResultsBox));
    EXPECT_FALSE(Shown(tvIds->lbl_airdate));
    EXPECT_EQ(tvIds->SerieIdRows[0]->Edit_ID->text(), "70524");
    EXPECT_EQ(SeriesRows(), (TRows{{4, "Dark", "70524", 0}, {5, "Lost", "4607", 0}}));
    EXPECT_EQ(GetSerieDto(4)->Ident, "70524");
    EXPECT_EQ(Serie("Dark")->Id, 70524);
    // A refill shows the stored id.
    Press({VK_UP, VK_RETURN});
    EXPECT_EQ(tvIds->SerieIdRows[0]->Edit_ID->text(), "70524");
}

// The first choice inserts a row and the second has to find and update it. A count of one after
// both shows that no duplicate was made. The ids are 70523 for the first hit and 70525 for the
// third.
TEST_P(SeriesIdRows, ASeriesWithoutRowGetsOneAndLaterChoicesUpdateIt) {
    tmdb.AddSerieHits("Dark", SerieHits("Dark", 3, 70523));
    Start({}, {"Dark"});
    OpenSeriesEditor();
    EXPECT_EQ(tvIds->SerieIdRows[0]->Edit_ID->text(), "");
    Press({VK_DOWN, VK_RETURN});
    BoxKey(tvIds, Qt::Key_Return);
    TRows rows = SeriesRows();
    ASSERT_EQ(rows.size(), 1);
    // Column 2 is Ident. The row's own Id is left out of the check, as the test does not set it.
    EXPECT_EQ(rows[0].value(2), "70523");
    Press(VK_RETURN);
    BoxKey(tvIds, Qt::Key_Down);
    BoxKey(tvIds, Qt::Key_Down);
    BoxKey(tvIds, Qt::Key_Return);
    rows = SeriesRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(2), "70525");
    EXPECT_EQ(FindSerieDtoByName("Dark")->Ident, "70525");
}

// Row 20 changes its meaning during the test: first it is the offer, after loading it is the 21st
// hit. With ids from 500 that hit has 500 + 20 = 520, so an index off by one would store 519 or
// 521.
TEST_P(SeriesIdRows, TheTwentyFirstResultAfterLoadingMoreIsStored) {
    tmdb.AddSerieHits("Lost", SerieHits("Lost", 30, 500));
    Start({SerieRowSql(1, "Lost", "0")}, {"Lost"});
    OpenSeriesEditor();
    Press({VK_DOWN, VK_RETURN});
    tvIds->ResultsBox->setCurrentRow(20);
    BoxKey(tvIds, Qt::Key_Return);  // "Load more results..."
    BoxKey(tvIds, Qt::Key_Down);    // from entry 20 to the 21st
    ASSERT_EQ(tvIds->ResultsBox->currentRow(), 20);
    EXPECT_EQ(tvIds->lbl_overview->text(), "About Lost 21");
    BoxKey(tvIds, Qt::Key_Return);
    EXPECT_EQ(SeriesRows(), (TRows{{1, "Lost", "520", 0}}));
}

// The search writes nothing by itself. An id changes when a result is chosen, so a failure leaves
// field and table as they were.
TEST_P(SeriesIdRows, AFailedSearchKeepsTheStoredId) {
    tmdb.FailSerieSearches(TFakeReply{503, "busy", "text/plain"});
    Start({SerieRowSql(1, "Twin Peaks", "1920")}, {"Twin Peaks"});
    OpenSeriesEditor();
    Press({VK_DOWN, VK_RETURN});
    EXPECT_TRUE(Shown(tvIds->lbl_noresult));
    EXPECT_EQ(tvIds->SerieIdRows[0]->Edit_ID->text(), "1920");
    EXPECT_EQ(SeriesRows(), (TRows{{1, "Twin Peaks", "1920", 0}}));
}

// The second series has ended from the start and is not touched. Its flag staying 1 through both
// writes shows that the update is limited to the focused series.
TEST_P(SeriesIdRows, TogglingTheEndedCellTwiceWritesTrueThenFalse) {
    Start({SerieRowSql(1, "Dark", "70523"), SerieRowSql(2, "Lost", "4607", 1)}, {"Dark", "Lost"});
    OpenSeriesEditor();
    EXPECT_EQ(tvIds->SerieIdRows[0]->hasEnded->text(), Tfr_optionsTVIds::RunningGlyph);
    EXPECT_EQ(tvIds->SerieIdRows[1]->hasEnded->text(), Tfr_optionsTVIds::EndedGlyph);
    Press({VK_DOWN, VK_RIGHT, VK_RETURN});
    EXPECT_EQ(tvIds->SerieIdRows[0]->hasEnded->text(), Tfr_optionsTVIds::EndedGlyph);
    EXPECT_EQ(SeriesRows(), (TRows{{1, "Dark", "70523", 1}, {2, "Lost", "4607", 1}}));
    EXPECT_TRUE(GetSerieDto(1)->Ended);
    EXPECT_TRUE(Serie("Dark")->Ended);
    Press(VK_RETURN);
    EXPECT_EQ(tvIds->SerieIdRows[0]->hasEnded->text(), Tfr_optionsTVIds::RunningGlyph);
    EXPECT_EQ(SeriesRows(), (TRows{{1, "Dark", "70523", 0}, {2, "Lost", "4607", 1}}));
    EXPECT_FALSE(GetSerieDto(1)->Ended);
    // A refill shows what is stored.
    Press({VK_LEFT, VK_UP, VK_RETURN});
    EXPECT_EQ(tvIds->SerieIdRows[0]->hasEnded->text(), Tfr_optionsTVIds::RunningGlyph);
}

// Unlike choosing a search result, toggling does not create a missing row. The glyph must not
// change either, since it would show a state that was not stored; the log notes the series once.
TEST_P(SeriesIdRows, TheEndedCellOfASeriesWithoutRowStaysAsItIs) {
    Start({}, {"Dark"});
    OpenSeriesEditor();
    Press({VK_DOWN, VK_RIGHT, VK_RETURN});
    EXPECT_EQ(tvIds->SerieIdRows[0]->hasEnded->text(), Tfr_optionsTVIds::RunningGlyph);
    EXPECT_TRUE(SeriesRows().isEmpty());
    EXPECT_EQ(LogLines().filter("No database row for series: Dark").size(), 1);
}

TEST_P(SeriesIdRows, TheFilterListsOnlySeriesWithoutAnId) {
    QStringList rows;
    const QStringList names = NumberedNames("Show", 40);
    for (int i = 0; i < names.size(); ++i) {
        // Shows 05, 10, ..., 40 have no id: eight of them.
        rows << SerieRowSql(i + 1, names[i], (i + 1) % 5 == 0 ? "0" : QString::number(100 + i));
    }
    Start(rows, names);
    OpenSeriesEditor();
    EXPECT_EQ(tvIds->lbl_pgcount->text(), "1/3");
    // Right selects the second filter and Return applies it. The 40 series on three pages shrink
    // to eight on one, so the page count must follow the filtered list and not the library.
    Press({VK_RIGHT, VK_RETURN});
    EXPECT_EQ(tvIds->RowCaptions(),
              (QStringList{"Show 05", "Show 10", "Show 15", "Show 20", "Show 25", "Show 30", "Show 35", "Show 40"}));
    EXPECT_EQ(tvIds->SerieIdRows[0]->Edit_ID->text(), "0");
    EXPECT_EQ(tvIds->lbl_pgcount->text(), "1/1");
    EXPECT_FALSE(Shown(tvIds->lbl_next));
    Press({VK_DOWN, VK_RIGHT, VK_RIGHT});  // Right at the last page: nothing
    EXPECT_EQ(tvIds->lbl_pgcount->text(), "1/1");
    EXPECT_EQ(tvIds->RowCaptions().size(), 8);
    EXPECT_EQ(tvIds->FocusedRow(), 0);
    // The single page is already the last one, so End must neither empty the rows nor move the
    // focus.
    Press(VK_END);
    EXPECT_EQ(tvIds->RowCaptions().size(), 8);
    EXPECT_EQ(tvIds->FocusedRow(), 0);
}

// The editor is left on page 2 and refilled while it is hidden. Taking away one folder leaves 19
// series, still two pages, so "1/2" comes from the page being reset and not from page 2 having
// gone.
TEST_P(SeriesIdRows, ALibraryReloadShowsTheNewListFromPageOne) {
    const QStringList names = NumberedNames("Show", 20);
    Start({}, names);
    OpenSeriesEditor();
    Press({VK_DOWN, VK_RIGHT, VK_RIGHT});
    ASSERT_EQ(tvIds->lbl_pgcount->text(), "2/2");
    Press('B');
    QDir(series->Root + "/Show 20").removeRecursively();
    tvPage->Reload();
    EXPECT_EQ(SerieIdPage, 1);
    EXPECT_EQ(tvIds->lbl_pgcount->text(), "1/2");
    EXPECT_EQ(tvIds->RowCaptions().value(0), "Show 01");
    // The reload builds a new series list, and the rows hold references to its entries. A row that
    // still pointed to an entry of the old list would not be found here. Empty rows have no series
    // and are skipped.
    for (const TSerieOptPtr& row : tvIds->SerieIdRows) {
        if (!row->Serie) continue;
        EXPECT_NE(std::find(SerieHandlerInst->seriesList.begin(), SerieHandlerInst->seriesList.end(), row->Serie),
                  SerieHandlerInst->seriesList.end());
    }
}

INSTANTIATE_DATABASE_TEST(SeriesIdRows);

}  // namespace
