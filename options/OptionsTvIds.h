#pragma once
// The series TMDB-id editor of the options screen, opened from the series
// page: the series folders 15 at a time with the TMDB id each has in the
// database and whether the series has ended. Enter on a row's id searches
// TMDB for the folder name and stores the result the user picks; Enter on its
// ended cell toggles the ended flag. A search that finds nothing offers the
// words of the folder name to search for one of them alone.
#include "library/SerieClass.h"
#include "options/IdEditorFrame.h"

#include <QLineEdit>
#include <memory>

// One row of the editor.
class TSerieOpt {
public:
    TSeriePtr Serie;                   // the series shown (an entry of the series list)
    TLabeledEdit* Edit_ID = nullptr;   // label: the folder name; text: the TMDB id
    QLineEdit* hasEnded = nullptr;     // a check mark (ended) or a rotating arrow (running)
    bool Selected = false;             // the row has the focus
};
using TSerieOptPtr = std::shared_ptr<TSerieOpt>;

class Tfr_optionsTVIds : public TIdEditorFrame {
    Q_OBJECT
public:
    explicit Tfr_optionsTVIds(QWidget* parent);

    // Makes the 15 rows, empty (once, at start).
    void Init() override;
    // The series list was rebuilt: page 1 again, and an editor that has been
    // opened shows the new list from its first series.
    void FillScrollBox() override;
    void SetOptionColor() override;

    static const QString EndedGlyph;    // check mark
    static const QString RunningGlyph;  // rotating arrow

    TJvLabel* lbl_seriefilter;  // the filter stop
    QLabel* lbl_noresult;       // shown with the words when a search found nothing
    QList<TSerieOptPtr> SerieIdRows;
    QList<TJvLabel*> NoResultWords;
    int SelectedWord = 0;

protected:
    int& PageNumber() override { return SerieIdPage; }
    int BuildFilteredList() override;
    void FillRow(int row, int position) override;
    void EmptyRow(int row) override;
    void PaintRowFocus(int row, bool focused) override;
    void RowFocusChanged(int row, bool focused) override;
    void RowsLeft() override;
    void RowsRight() override;
    void RowsEnter() override;
    bool RowsUpDown(int step) override;
    void EnteringRows() override { IdEditColumn = "id"; }
    void LeavingRows() override { IdEditColumn.clear(); }
    void ReturnToPage() override;
    void ChooseResult(const TJSONSearch& result) override;
    void LoadMoreResults(const TSearchRun& search) override;

private:
    void SearchSerie(const TSerieOptPtr& row);
    void AppendSerieResults(const QList<QJsonObject>& results, bool offerMore);
    void ToggleEnded(const TSerieOptPtr& row);
    void MoveCellFocus(const QString& column);
    void ShowNoResultWords(const QString& folder);
    void FreeNoResultWords();
    void SelectWord(int index);
    bool WordsShown() const;

    TSerieList filtered_;
    // What the result list was searched for: "Load more results..." asks for
    // the further pages of the same search.
    QString resultsQuery_;
};
