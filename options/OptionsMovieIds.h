#pragma once
// The movie TMDB-id editor of the options screen, opened from the movie page:
// the movies 15 at a time with the IMDb id each has in the database. Enter on
// a row searches TMDB for the movie's name and year; the TMDB movie the user
// picks gives the IMDb id that is stored in the movie's row.
#include "library/MovieClass.h"
#include "options/IdEditorFrame.h"

class TLoadingAnimation;

class Tfr_optionsMovieIds : public TIdEditorFrame {
    Q_OBJECT
public:
    explicit Tfr_optionsMovieIds(QWidget* parent);

    // Makes the 15 rows, empty (once, at start).
    void Init() override;
    // The movie list was rebuilt: page 1 again, filled from the first movie.
    void FillScrollBox() override;

    // The TMDB search of a movie: the name without the year that the movie's
    // name ends with (" (1979)"), and that year; the whole name and no year
    // when it ends with none.
    static void MovieSearchTerms(const QString& moviestr, QString& name, QString& year);

    TJvLabel* lbl_moviefilter;  // the filter stop
    QList<TLabeledEdit*> MovieIdRows;
    TLoadingAnimation* gif_loading;

protected:
    int& PageNumber() override { return MovieIdPage; }
    int BuildFilteredList() override;
    void FillRow(int row, int position) override;
    void EmptyRow(int row) override;
    void BeginFill() override;
    void EndFill() override;
    void RowsEnter() override;
    void ReturnToPage() override;
    void ChooseResult(const TJSONSearch& result) override;
    QString ReleasedCaption() const override { return "Release date:"; }

private:
    TMoviePtr RowMovie(int row) const;
    TMovieList filtered_;
    QList<TMoviePtr> rowMovies_;
};
