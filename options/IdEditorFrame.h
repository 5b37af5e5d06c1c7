#pragma once
// What the two TMDB-id editors of the options screen share: the designed
// controls (filter stop, page counter, result details, the TMDB picture), 15
// rows of titles on a scroll box, the filter and paging keys, the row focus,
// and the list of TMDB search results that has the keyboard while it shows.
//
// The editors list the library 15 titles at a time with the identifier each
// has in the database. The filter label is the one navigation stop; Down
// enters the rows, Up on the first row leaves them. CurrentStop is the
// focused row while a row has the focus, 0 on the filter stop. Every key
// reaches the editor from its page while it is visible; 'B' gives the focus
// back to the page.
#include "core/Messages.h"
#include "screens/Controls.h"
#include "options/OptionsMenu.h"
#include "library/JSONRequests.h"

#include <QList>
#include <QString>
#include <QStringList>

class QScrollArea;

// The names and captions that tell the two editors apart.
struct TIdEditorNames {
    QString Frame;      // the editor's component name
    QString Title;      // the caption over the filter
    QString Filter;     // the filter stop's name
    QString ScrollBox;  // the scroll box that holds the rows
    QString ResultsBox;
    QStringList FilterCaptions;
};

class TIdEditorFrame : public TIdEditorPage {
    Q_OBJECT
public:
    static constexpr int RowCount = 15;

    // The editor's keys (its page hands over every key while it shows).
    // Ignored while the result list shows: it has the keyboard then.
    void MediaKeyDown(TKey Key) override;
    // The key-down event of the result list; the list moves its own selection.
    void SearchBoxKeyDown(QObject* Sender, TKey& Key, TShiftState Shift);
    // Opening: the first call builds the editor and fills it from the first
    // title; later calls only show it. Activate puts the focus on the filter.
    void CreateFrame() override;
    void Activate() override;
    int GetOptionCount() override { return RowCount - 1; }
    // Moves the row focus to row `newsel` (past the last row: the last row);
    // nothing for the focused row or an empty row.
    void SelectNewItem(int newsel) override;
    void ClearPageCount() override;
    void SetOptionColor() override;

    // The row that has the focus; -1 while the filter stop has it.
    int FocusedRow() const { return focusRow_; }
    bool InRows() const { return focusRow_ >= 0; }
    // The position in the filtered list of the title a row shows; -1 for an empty row.
    int RowPosition(int row) const;
    bool RowFilled(int row) const;
    TLabeledEdit* RowEdit(int row) const { return rowEdits_.value(row); }
    // The captions of the shown rows, in row order.
    QStringList RowCaptions() const;
    QStringList ResultNames() const;

    // Designed controls.
    QLabel* Label1;             // "Filter series" / "Filter movies"
    QLabel* lbl_filterleft;     // "<", hidden on the first filter
    TJvLabel* FilterStop;       // the filter's caption: the one navigation stop
    QLabel* lbl_filterright;    // ">", hidden on the last filter
    QLabel* lbl_prev;           // "< Previous", shown after the first page
    QLabel* lbl_pgcount;        // page "/" pages
    QLabel* lbl_next;           // "Next >", shown before the last page
    TJvImage* SVGIconImage1;    // the TMDB picture over its caption
    QLabel* lbl_imagesource;    // "Images source"
    QLabel* lbl_airdatelbl;     // the details of the selected result, hidden
    QLabel* lbl_airdate;
    QLabel* lbl_langlbl;
    QLabel* lbl_lang;
    QLabel* lbl_overview;
    QScrollArea* ScrollBox;     // holds the rows

    QList<TJvLabel*> Stops;     // the direct children whose Hint is exactly "nav"
    int Filter = 0;             // 0 every title, 1 titles without an id
    // The search results and the list that shows them, entry for entry.
    TNFRListBox* ResultsBox = nullptr;
    QList<TJSONSearch> Results;
    bool PageBuilt = false;     // the first CreateFrame has run

protected:
    TIdEditorFrame(const TIdEditorNames& names, QWidget* parent);
    // Puts the row edits on the scroll box (done by the editors' Init).
    void AddRowEdit(TLabeledEdit* edit);
    QWidget* RowsParent() const;

    // What each editor fills in.
    virtual int& PageNumber() = 0;  // SerieIdPage or MovieIdPage
    // Builds the filtered list of titles; returns its length.
    virtual int BuildFilteredList() = 0;
    virtual void FillRow(int row, int position) = 0;
    virtual void EmptyRow(int row);
    // Shows a filled row's edit with its label in the theme's font colour.
    static void ShowRowEdit(TLabeledEdit* edit);
    virtual void BeginFill() {}
    virtual void EndFill() {}
    // The focus colours of the focused cell of a row.
    virtual void PaintRowFocus(int row, bool focused);
    virtual void RowFocusChanged(int /*row*/, bool /*focused*/) {}
    // Keys in the rows that differ between the editors.
    virtual void RowsLeft() { PreviousPage(); }
    virtual void RowsRight() { NextPage(); }
    virtual void RowsEnter() = 0;
    // Up or Down while the rows have the focus; true when the editor took it.
    virtual bool RowsUpDown(int /*step*/) { return false; }
    virtual void EnteringRows() {}
    virtual void LeavingRows() {}
    // 'B' closed the editor: the page gets the focus back.
    virtual void ReturnToPage() = 0;
    // Enter on a result of the list.
    virtual void ChooseResult(const TJSONSearch& result) = 0;
    // A search of the result list (or a look-up of a chosen result) runs for
    // the scope of one of these; its request lets messages run. Meanwhile the
    // editor takes no key but 'B', which leaves the result list or the
    // editor; a search whose user left is no longer wanted, and its answer
    // is dropped.
    class TSearchRun {
    public:
        explicit TSearchRun(TIdEditorFrame& editor);
        bool StillWanted() const;

    private:
        const TIdEditorFrame& editor_;
        TBusyScope searching_;
        int run_;
    };

    // Enter on "Load more results..." (Id -1); the entry is gone already.
    virtual void LoadMoreResults(const TSearchRun& /*search*/) {}
    // The caption of the result's release date.
    virtual QString ReleasedCaption() const;

    // Filling: the rows from `start` of the filtered list. The focus stays on
    // its row; when that row is empty after the fill, it moves to the last
    // filled row (to the filter stop when none is filled).
    void FillFrom(int start);
    void PreviousPage();
    void NextPage();
    void LastPage();
    void FirstPage() { FillFrom(0); }
    int LastShownPosition() const;
    int FilteredCount();

    // The result list: a new search replaces it; `offerMore` adds "Load more
    // results..." behind the results. With entries it shows, takes the
    // keyboard and shows the details of the first.
    void ClearResults();
    void AppendResults(const QList<TJSONSearch>& results, bool offerMore);
    void ShowResultsBox();
    void ShowDetails(int index);
    void HideDetails();
    void HideResults();
    bool ResultsVisible() const;

    // The focus colours: a focused cell on the selection colours, an
    // unfocused one on the theme's.
    static void SetCellFocus(QWidget* cell, bool focused);
    void MoveRowFocus(int from, int to);
    void EnterRows();
    void LeaveRows();
    void Leave();
    void SetFilter(int filter);

    bool filling_ = false;   // a fill is running (it lets window messages run)
    bool searching_ = false; // a request of the result list is running
    int searchRun_ = 0;      // counts the searches and the user's leaving them

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateResultsBox();
    void ApplyPageCounter(int page, int filteredCount);
    TIdEditorNames names_;
    QList<TLabeledEdit*> rowEdits_;
    QWidget* rows_ = nullptr;
    int focusRow_ = -1;
    // The list was hidden when the dispatcher handed over the key that opened
    // it: that key must not act in the list as well.
    bool boxHiddenAtKey_ = false;
};

// The text of a reply member as the editors list it.
TJSONSearch SearchResultOf(const QJsonObject& object, const QString& nameMember, const QString& releasedMember);
