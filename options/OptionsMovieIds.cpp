/*
 * Shows library movies with their ids in a fixed set of rows and lets the user find and store an
 * IMDb id for one of them. BuildFilteredList decides which movies are listed, and FillRow puts one
 * entry of filtered_ into a row and keeps its movie in rowMovies_. RowsEnter and ChooseResult read
 * the movie back from there, so rowMovies_ must stay parallel to MovieIdRows. A search offers hits
 * by title and year; choosing one fetches its details and stores their IMDb id.
 */
#include "options/OptionsMovieIds.h"

#include "screens/AppTheme.h"
#include "screens/ScreenHost.h"
#include "screens/SplashScreen.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "library/MoviesDatabase.h"
#include "options/OptionsMedia.h"
#include "screens/MovieHandler.h"

#include <QRegularExpression>

Tfr_optionsMovieIds::Tfr_optionsMovieIds(QWidget* parent)
    : TIdEditorFrame({"fr_optionsMovieIds", "Filter movies", "lbl_moviefilter", "sb_optMovie", "MovieIdResultsBox",
                      {"Show All", "Movies without an ID"}},
                     parent) {
    // A second name for the base frame's filter stop, not another control.
    lbl_moviefilter = FilterStop;
    gif_loading = new TLoadingAnimation(this);
    gif_loading->setObjectName("gif_loading");
    gif_loading->move(450, 480);
    gif_loading->hide();
}

// The rows are made once; a later call finds MovieIdRows filled and returns.
void Tfr_optionsMovieIds::Init() {
    if (!MovieIdRows.isEmpty()) return;
    for (int i = 0; i < RowCount; ++i) {
        auto* edit = new TLabeledEdit(RowsParent());
        edit->setObjectName(QString("MovieId%1").arg(i));
        edit->setFont(DesignFont("Comic Sans MS", 32));
        edit->EditLabel->setFont(DesignFont("Comic Sans MS", 32));
        edit->LabelPosition = TLabeledEdit::TLabelPosition::Left;
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        // Rows are 62 apart and 53 high: row 0 starts at 6, row 1 at 68, leaving a gap of 9.
        edit->setGeometry(850, 62 * i + 6, 200, 53);
        SetCellFocus(edit, false);
        AddRowEdit(edit);
        MovieIdRows.append(edit);
        rowMovies_.append(nullptr);
        EmptyRow(i);
    }
}

void Tfr_optionsMovieIds::FillScrollBox() {
    if (frm_splash) frm_splash->SetupProgress("Loading Movie Options", RowCount);
    MovieIdPage = 1;
    FillFrom(0);
}

// Only a four-digit year in brackets at the very end counts. "Heat (1995)" has 11 characters, so
// the year is the 4 from position 6 and the name is the first 5, trimmed to "Heat". Without such
// an ending the year comes back empty.
void Tfr_optionsMovieIds::MovieSearchTerms(const QString& moviestr, QString& name, QString& year) {
    static const QRegularExpression endsWithYear(" \\(\\d{4}\\)$");
    if (endsWithYear.match(moviestr).hasMatch()) {
        year = moviestr.mid(moviestr.size() - 5, 4);
        name = moviestr.left(moviestr.size() - 6).trimmed();
    } else {
        year.clear();
        name = moviestr.trimmed();
    }
}

// Filling.

void Tfr_optionsMovieIds::BeginFill() {
    // Emptying also drops the row's movie, so RowsEnter and ChooseResult do nothing on a row until
    // it is filled again.
    for (int row = 0; row < RowCount; ++row) EmptyRow(row);
    gif_loading->show();
    gif_loading->raise();
}

void Tfr_optionsMovieIds::EndFill() { gif_loading->hide(); }

int Tfr_optionsMovieIds::BuildFilteredList() {
    filtered_.clear();
    if (!MovieHandlerInst) return 0;
    // A copy: letting messages run may see the list rebuilt.
    const TMovieList movies = MovieHandlerInst->movieList;
    for (const TMoviePtr& movie : movies) {
        if (Filter == 0) {
            filtered_.push_back(movie);
            continue;
        }
        // A DBId of 0 marks a movie whose details are still to be loaded; this happens before its
        // file name is used for the link.
        if (movie->DBId == 0) MovieHandlerInst->LoadMovieInfo(movie);
        if (Tfr_options::GetMediaLink(movie->GetHighestFormatFilename())->Ident.isEmpty()) filtered_.push_back(movie);
        LetMessagesRun();
    }
    return static_cast<int>(filtered_.size());
}

// The position indexes filtered_ unchecked, so it must be below the count BuildFilteredList
// returned.
void Tfr_optionsMovieIds::FillRow(int row, int position) {
    const TMoviePtr movie = filtered_[position];
    if (movie->DBId == 0 && MovieHandlerInst) MovieHandlerInst->LoadMovieInfo(movie);
    const TMediaLinkPtr link = Tfr_options::GetMediaLink(movie->GetHighestFormatFilename());
    TLabeledEdit* edit = MovieIdRows[row];
    rowMovies_[row] = movie;
    edit->EditLabel->setText(movie->moviestr);
    // The hint holds the position in the filtered list, which can differ from the row number.
    edit->EditLabel->setProperty("Hint", QString::number(position));
    edit->setProperty("Hint", QString::number(position));
    edit->setText(link->Ident);
    ShowRowEdit(edit);
}

void Tfr_optionsMovieIds::EmptyRow(int row) {
    TIdEditorFrame::EmptyRow(row);
    if (row < rowMovies_.size()) rowMovies_[row].reset();
}

// A row outside the list, such as -1, gives null.
TMoviePtr Tfr_optionsMovieIds::RowMovie(int row) const { return rowMovies_.value(row); }

// Searching.

void Tfr_optionsMovieIds::RowsEnter() {
    const TMoviePtr movie = RowMovie(FocusedRow());
    if (!movie) return;
    ClearResults();
    QString name;
    QString year;
    MovieSearchTerms(movie->moviestr, name, year);
    const TSearchRun search(*this);
    const TJsonArrayPtr results = SearchMovies(name, year);
    // Hits are dropped when the search is no longer wanted by the time the reply is in.
    if (!results || !search.StillWanted()) return;
    QList<TJSONSearch> hits;
    for (const QJsonValue& result : *results) {
        if (result.isObject()) hits.append(SearchResultOf(result.toObject(), "original_title", "release_date"));
    }
    AppendResults(hits, false);
    ShowResultsBox();
}

void Tfr_optionsMovieIds::ChooseResult(const TJSONSearch& result) {
    // Row and movie are taken before the request, so a focus change during it cannot redirect the
    // id.
    const int row = FocusedRow();
    const TMoviePtr movie = RowMovie(row);
    if (!movie) return;
    // The user chose: the id is stored even when they leave meanwhile.
    TJsonObjectPtr reply;
    {
        const TSearchRun lookUp(*this);
        reply = GetMovieJSON(QString::number(result.Id));
    }
    if (!reply) return;
    const QString imdb = JsonText(*reply, "imdb_id");
    if (!IsGivenText(imdb)) {
        logging("No IMDb id for movie: " + result.Name);
        return;
    }
    const TMovie_DtoPtr record = GetMovieDtoById(movie->DBId);
    if (!record) return;
    // If the write throws, the record gets its old id back and the exception goes on; the movie
    // and the row change only after a successful write.
    const QString previous = record->Imdb;
    record->Imdb = imdb;
    try {
        record->UpdateMovieDto();
    } catch (...) {
        record->Imdb = previous;
        throw;
    }
    movie->imdbId = imdb;
    MovieIdRows[row]->setText(imdb);
}

void Tfr_optionsMovieIds::ReturnToPage() {
    IdEditColumn.clear();
    // The parent is tried first, then the screen host's options screen.
    auto* options = qobject_cast<Tfr_options*>(parentWidget());
    if (!options && ScreenHostInst) options = ScreenHostInst->fr_options;
    if (!options) return;
    if (auto* page = qobject_cast<Tfr_optionsMovie*>(options->fr_optionsMovie)) {
        page->SetOptionActive(TMovieSubOption::MovieIds);
    }
}
