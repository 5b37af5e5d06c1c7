/*
 * Binds a fixed set of row widgets to a filtered copy of the series list and turns keys on them
 * into database writes or online searches. BuildFilteredList decides what is listed, FillRow and
 * EmptyRow attach rows to it or detach them, and the key overrides act on the focused row.
 * IdEditColumn names the active cell, "id" or "ended", and both painting and key handling branch
 * on it. Init has to make the rows before they can be filled. A search ends either in the result
 * box, whose pick arrives in ChooseResult, or in a column of words that the next Enter searches
 * with.
 */
#include "options/OptionsTvIds.h"

#include "screens/AppTheme.h"
#include "screens/SplashScreen.h"
#include "core/Logging.h"
#include "library/Database.h"
#include "library/SeriesDatabase.h"
#include "screens/SerieHandler.h"

// The glyph is also state: ToggleEnded compares the cell's text with EndedGlyph to learn what the
// row shows now.
const QString Tfr_optionsTVIds::EndedGlyph = QString(QChar(0xF00C));
const QString Tfr_optionsTVIds::RunningGlyph = QString(QChar(0xF01E));

namespace {
// A full page of TMDB search results: there may be more.
constexpr int TmdbPageSize = 20;
}  // namespace

Tfr_optionsTVIds::Tfr_optionsTVIds(QWidget* parent)
    : TIdEditorFrame({"fr_optionsTVIds", "Filter series", "lbl_seriefilter", "sb_optTV", "SerieIdResultsBox",
                      {"Show All", "Shows without an ID"}},
                     parent) {
    lbl_seriefilter = FilterStop;
    lbl_noresult = new QLabel("Couldn't find the series. Pick from the list below to search again.", this);
    lbl_noresult->setObjectName("lbl_noresult");
    lbl_noresult->setFont(DesignFont("Comic Sans MS", 24));
    lbl_noresult->setWordWrap(true);
    lbl_noresult->setGeometry(1111, 30, 490, 66);
    lbl_noresult->hide();
}

void Tfr_optionsTVIds::Init() {
    // A second call must not add another set of widgets on top of the first.
    if (!SerieIdRows.isEmpty()) return;
    for (int i = 0; i < RowCount; ++i) {
        auto row = std::make_shared<TSerieOpt>();
        row->Edit_ID = new TLabeledEdit(RowsParent());
        row->Edit_ID->setObjectName(QString("Edit_ID%1").arg(i));
        row->Edit_ID->setFont(DesignFont("Comic Sans MS", 32));
        row->Edit_ID->EditLabel->setFont(DesignFont("Comic Sans MS", 32));
        row->Edit_ID->LabelPosition = TLabeledEdit::TLabelPosition::Left;
        row->Edit_ID->setReadOnly(true);
        row->Edit_ID->setFocusPolicy(Qt::NoFocus);
        // Rows are 62 pixels apart and 53 high, so row 2 starts at 62 * 2 + 6 = 130. The ended
        // cell has the same top and begins 5 pixels after this one's right edge at 995.
        row->Edit_ID->setGeometry(795, 62 * i + 6, 200, 53);
        SetCellFocus(row->Edit_ID, false);
        row->hasEnded = new QLineEdit(RowsParent());
        row->hasEnded->setObjectName(QString("hasEnded%1").arg(i));
        row->hasEnded->setFont(IconFont("Font Awesome 5 Free Solid", 48));
        row->hasEnded->setAlignment(Qt::AlignCenter);
        // The glyph fills the cell: no frame or margins to clip it.
        row->hasEnded->setFrame(false);
        row->hasEnded->setTextMargins(0, 0, 0, 0);
        row->hasEnded->setReadOnly(true);
        row->hasEnded->setFocusPolicy(Qt::NoFocus);
        row->hasEnded->setGeometry(1000, 62 * i + 6, 53, 53);
        SetCellFocus(row->hasEnded, false);
        AddRowEdit(row->Edit_ID);
        SerieIdRows.append(row);
        // EmptyRow looks the row up in SerieIdRows, so the row has to be appended first.
        EmptyRow(i);
    }
}

void Tfr_optionsTVIds::FillScrollBox() {
    if (frm_splash) frm_splash->SetupProgress("Loading TV Show Options", RowCount);
    SerieIdPage = 1;
    // The rows hold series of the list: after a rebuild they show the new
    // list, so that none refers to a series the rebuild dropped.
    if (PageBuilt) FillFrom(0);
}

// Filling.

int Tfr_optionsTVIds::BuildFilteredList() {
    // Filter 0 takes every series, any other value only those with Id 0: ids 0, 12, 0 give two
    // entries. The positions handed to FillRow index this list.
    filtered_.clear();
    if (!SerieHandlerInst) return 0;
    for (const TSeriePtr& serie : SerieHandlerInst->seriesList) {
        if (Filter == 0 || serie->Id == 0) filtered_.push_back(serie);
    }
    return static_cast<int>(filtered_.size());
}

// Expects a row within SerieIdRows and a position within filtered_. The id and the ended state
// come from the folder's media link, not from the series object.
void Tfr_optionsTVIds::FillRow(int row, int position) {
    const TSerieOptPtr& opt = SerieIdRows[row];
    const TSeriePtr serie = filtered_[position];
    const TMediaLinkPtr link = Tfr_options::GetMediaLink(serie->Folder);
    opt->Serie = serie;
    opt->Edit_ID->EditLabel->setText(serie->Folder);
    opt->Edit_ID->EditLabel->setProperty("Hint", QString::number(position));
    opt->Edit_ID->setText(link->Ident);
    opt->hasEnded->setText(link->Ended ? EndedGlyph : RunningGlyph);
    ShowRowEdit(opt->Edit_ID);
    opt->hasEnded->show();
}

void Tfr_optionsTVIds::EmptyRow(int row) {
    TIdEditorFrame::EmptyRow(row);
    const TSerieOptPtr& opt = SerieIdRows[row];
    // RowsEnter and ChooseResult test this pointer, so a row without a series ignores both.
    opt->Serie.reset();
    opt->hasEnded->setText(QString());
    opt->hasEnded->hide();
}

// Focus: the cell that IdEditColumn names.

void Tfr_optionsTVIds::PaintRowFocus(int row, bool focused) {
    if (row < 0 || row >= SerieIdRows.size()) return;
    const TSerieOptPtr& opt = SerieIdRows[row];
    // With an empty IdEditColumn, as LeavingRows sets it, no cell is painted.
    if (IdEditColumn == "ended") {
        SetCellFocus(opt->hasEnded, focused);
    } else if (IdEditColumn == "id") {
        SetCellFocus(opt->Edit_ID, focused);
    }
}

void Tfr_optionsTVIds::RowFocusChanged(int row, bool focused) {
    if (row >= 0 && row < SerieIdRows.size()) SerieIdRows[row]->Selected = focused;
}

void Tfr_optionsTVIds::MoveCellFocus(const QString& column) {
    // The old cell is unpainted while IdEditColumn still names it; after the change the call would
    // reach the new cell and leave the old one highlighted.
    PaintRowFocus(FocusedRow(), false);
    IdEditColumn = column;
    PaintRowFocus(FocusedRow(), true);
}

// Keys in the rows.

void Tfr_optionsTVIds::RowsLeft() {
    if (IdEditColumn == "ended") {
        MoveCellFocus("id");
    } else {
        PreviousPage();
    }
}

void Tfr_optionsTVIds::RowsRight() {
    if (IdEditColumn == "ended") {
        NextPage();
    } else {
        MoveCellFocus("ended");
    }
}

// Moves through the offered words while they are shown; false tells the caller that the step was
// not used here. The index is clamped: with three words, 2 + 1 stays at 2.
bool Tfr_optionsTVIds::RowsUpDown(int step) {
    if (!WordsShown()) return false;
    SelectWord(qBound(0, SelectedWord + step, static_cast<int>(NoResultWords.size()) - 1));
    return true;
}

void Tfr_optionsTVIds::RowsEnter() {
    const int row = FocusedRow();
    if (row < 0 || !SerieIdRows[row]->Serie) return;
    if (IdEditColumn == "ended") {
        ToggleEnded(SerieIdRows[row]);
    } else {
        SearchSerie(SerieIdRows[row]);
    }
}

void Tfr_optionsTVIds::ReturnToPage() { CurrentStop = 2; }

// The ended flag. Only a series that has a row can end: the statement would
// change nothing for the others.
void Tfr_optionsTVIds::ToggleEnded(const TSerieOptPtr& row) {
    const TSerie_DtoPtr record = FindSerieDtoByName(row->Serie->Folder);
    if (!record) {
        logging("No database row for series: " + row->Serie->Folder);
        return;
    }
    // The new value is the opposite of what the cell shows, not of what the record holds.
    const bool ended = row->hasEnded->text() != EndedGlyph;
    AddSql("UPDATE series SET Ended = :ended WHERE Name = :name");
    AddQueryParam(TQueryParam("ended", ended));
    AddQueryParam(TQueryParam("name", record->Name));
    ExecutePending();
    // The record, the series and the cell follow only after the statement has run, and they change
    // together so that they agree.
    record->Ended = ended;
    row->Serie->Ended = ended;
    row->hasEnded->setText(ended ? EndedGlyph : RunningGlyph);
}

// Searching.

void Tfr_optionsTVIds::SearchSerie(const TSerieOptPtr& row) {
    ClearResults();
    QString query = row->Serie->Folder;
    if (!lbl_noresult->isHidden()) {
        // value() gives null for an index outside the list, so the folder name stays the query
        // then. The text is copied before FreeNoResultWords deletes the label.
        if (TJvLabel* word = NoResultWords.value(SelectedWord)) query = word->text();
        lbl_noresult->hide();
        FreeNoResultWords();
        SelectedWord = 0;
    }
    resultsQuery_ = query;
    const TSearchRun search(*this);
    const TJsonObjectListPtr results = SearchSeries(query, "1");
    // The user may have left during the search; its outcome is then dropped, whether or not it
    // found something.
    if (!search.StillWanted()) return;
    if (!results || results->isEmpty()) {
        ShowNoResultWords(row->Serie->Folder);
        return;
    }
    // A full page of 20 hits offers to load more, 19 do not.
    AppendSerieResults(*results, results->size() == TmdbPageSize);
    ShowResultsBox();
}

void Tfr_optionsTVIds::AppendSerieResults(const QList<QJsonObject>& results, bool offerMore) {
    QList<TJSONSearch> hits;
    for (const QJsonObject& result : results) hits.append(SearchResultOf(result, "name", "first_air_date"));
    AppendResults(hits, offerMore);
}

void Tfr_optionsTVIds::LoadMoreResults(const TSearchRun& search) {
    // Up to 499 pages: the walk stops when the user leaves the list.
    const TJsonObjectListPtr results =
        SearchSeries(resultsQuery_, "2", [&search] { return search.StillWanted(); });
    // The remaining pages are added in one go, so no further offer follows. A walk that was broken
    // off adds nothing.
    if (results && search.StillWanted()) AppendSerieResults(*results, false);
}

void Tfr_optionsTVIds::ChooseResult(const TJSONSearch& result) {
    const int row = FocusedRow();
    if (row < 0 || !SerieIdRows[row]->Serie) return;
    const TSerieOptPtr& opt = SerieIdRows[row];
    TSerie& serie = *opt->Serie;
    opt->Edit_ID->setText(QString::number(result.Id));
    serie.Id = result.Id;
    SaveSerieIdent(serie);
    // A series stored for the first time has its row now: a later choice
    // updates that row.
    if (serie.DbId == 0) {
        // DbId stays 0 if no record is found, and the next choice looks again.
        if (const TSerie_DtoPtr record = FindSerieDtoByName(serie.Folder)) serie.DbId = record->Id;
    }
}

// The words of a folder name that TMDB did not know.

bool Tfr_optionsTVIds::WordsShown() const { return !lbl_noresult->isHidden() && !NoResultWords.isEmpty(); }

void Tfr_optionsTVIds::ShowNoResultWords(const QString& folder) {
    FreeNoResultWords();
    lbl_noresult->show();
    int k = 0;
    // Repeated spaces give no empty words. The labels stand 47 pixels apart, the first at 100, the
    // second at 147.
    for (const QString& text : folder.split(' ', Qt::SkipEmptyParts)) {
        auto* word = new TJvLabel(text, this);
        word->setObjectName(QString("NoResultWord%1").arg(k));
        word->setFont(DesignFont("Comic Sans MS", 27));
        SetBackColor(word, BackColor);
        word->move(1125, 100 + 47 * k);
        word->adjustSize();
        // A child made after its parent was shown stays hidden until it is shown itself.
        word->show();
        NoResultWords.append(word);
        ++k;
    }
    SelectWord(0);
}

void Tfr_optionsTVIds::FreeNoResultWords() {
    // The labels are deleted at once, so no pointer to a word may be used after this call.
    qDeleteAll(NoResultWords);
    NoResultWords.clear();
}

void Tfr_optionsTVIds::SelectWord(int index) {
    SelectedWord = index;
    for (int k = 0; k < NoResultWords.size(); ++k) {
        TJvLabel* word = NoResultWords[k];
        SetFontColor(word, k == index ? HighlightColor : FontColor);
        word->ShadowColor = k == index ? HighlightColor : FontColor;
    }
}

void Tfr_optionsTVIds::SetOptionColor() {
    TIdEditorFrame::SetOptionColor();
    for (TJvLabel* word : NoResultWords) SetBackColor(word, BackColor);
    // Selecting the same word again repaints all of them in the current font and highlight
    // colours.
    if (!NoResultWords.isEmpty()) SelectWord(SelectedWord);
}
