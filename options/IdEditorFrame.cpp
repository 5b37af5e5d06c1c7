/*
 * Shows a filtered list of titles fifteen rows at a time, with a separate list of search results
 * that can take over the keyboard. MediaKeyDown changes the filter, the row focus or the page;
 * FillFrom then has the derived editor build the filtered list and fill each row. The result list
 * gets its keys through eventFilter and SearchBoxKeyDown, and its indexes must match those of
 * Results. Fills and searches can let window messages run, so filling_, searching_ and searchRun_
 * decide which keys and answers still count. The derived editor must add its row edits before
 * CreateFrame, whose first fill touches every row.
 */
#include "options/IdEditorFrame.h"

#include "screens/AppTheme.h"
#include "screens/ScreenHost.h"
#include "screens/SplashScreen.h"
#include "core/Messages.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>

namespace {
// A TColor keeps red in its lowest byte, so this is red 107 with green and blue at 1.
constexpr TColor ResultSelectedColor = 0x0001016B;
const QString LoadMoreCaption = QStringLiteral("Load more results...");

// The label is sized to its caption once, here. Code that changes the text later has to call
// adjustSize again, as ShowDetails does, or give the label a size of its own.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top, int pixelSize) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setFont(DesignFont("Comic Sans MS", pixelSize));
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Draws the result list's entries: the selected one in white on dark red,
// the others in the theme's colours; one line each, vertically centred.
class TResultDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // The view paints its other entries with the same painter, so the pen and font set here
        // must be undone by the restore below.
        painter->save();
        painter->fillRect(option.rect, ToQColor(selected ? ResultSelectedColor : BackColor));
        painter->setPen(ToQColor(selected ? clWhite : FontColor));
        painter->setFont(option.font);
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
    // One text line high. The box asks for uniform item sizes, so a single hint can stand for
    // every entry, which holds because paint never draws a second line.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), QFontMetrics(option.font).height()};
    }
};

// The longest beginning of `text` that fits the box word-wrapped, with "..."
// at its end when the whole text does not fit.
QString ElideWrapped(const QString& text, const QFont& font, const QSize& box) {
    const QFontMetrics metrics(font);
    // The measuring rectangle is far taller than the box, so the height that comes back depends on
    // the wrapped text alone and can be compared with the box.
    const auto fits = [&](const QString& candidate) {
        return metrics.boundingRect(QRect(0, 0, box.width(), 100000), Qt::TextWordWrap, candidate).height() <=
               box.height();
    };
    if (fits(text)) return text;
    // Binary search over the number of characters kept. `low` is the longest beginning known to
    // fit, or 0 when none has yet; in that case the result is just "...".
    int low = 0;
    int high = static_cast<int>(text.size());
    while (low < high) {
        // Rounding up keeps the loop moving: with low 4 and high 5 it tries 5, and either outcome
        // ends the search. Rounding down would try 4 again and again.
        const int middle = (low + high + 1) / 2;
        if (fits(text.left(middle).trimmed() + "...")) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return text.left(low).trimmed() + "...";
}
}  // namespace

// The two member names are parameters because the kinds of title keep their name and release date
// under different members. An id that is not a whole number becomes 0, which stays distinct from
// the -1 of the "Load more results..." entry.
TJSONSearch SearchResultOf(const QJsonObject& object, const QString& nameMember, const QString& releasedMember) {
    TJSONSearch result;
    result.Id = JsonText(object, "id").toInt();
    result.Name = JsonText(object, nameMember);
    result.Language = JsonText(object, "original_language");
    result.Released = JsonText(object, releasedMember);
    result.Overview = JsonText(object, "overview");
    return result;
}

TIdEditorFrame::TIdEditorFrame(const TIdEditorNames& names, QWidget* parent) : TIdEditorPage(parent), names_(names) {
    setObjectName(names.Frame);
    setGeometry(302, 0, 1618, 1080);
    SetBackColor(this, BackColor);
    hide();

    Label1 = MakeLabel(this, "Label1", names.Title, 20, 0, 48);
    lbl_filterleft = MakeLabel(this, "lbl_filterleft", "<", 20, 62, 48);
    FilterStop = new TJvLabel(names.FilterCaptions.value(0), this);
    FilterStop->setObjectName(names.Filter);
    FilterStop->Hint = "nav";
    FilterStop->setFont(DesignFont("Comic Sans MS", 48));
    FilterStop->setAlignment(Qt::AlignCenter);
    FilterStop->setGeometry(45, 62, 627, 67);
    lbl_filterright = MakeLabel(this, "lbl_filterright", ">", 680, 62, 48);
    lbl_prev = MakeLabel(this, "lbl_prev", "< Previous", 700, 0, 36);
    lbl_pgcount = MakeLabel(this, "lbl_pgcount", "0/0", 900, 0, 36);
    // The counter's text changes with each fill but its label is not resized then; the minimum
    // width leaves room for texts longer than the "0/0" it was measured with.
    lbl_pgcount->setMinimumWidth(90);
    lbl_pgcount->setAlignment(Qt::AlignCenter);
    lbl_next = MakeLabel(this, "lbl_next", "Next >", 1000, 0, 36);
    lbl_prev->hide();
    lbl_next->hide();

    SVGIconImage1 = new TJvImage(this);
    SVGIconImage1->setObjectName("SVGIconImage1");
    SVGIconImage1->setGeometry(1111, 975, 160, 64);
    SVGIconImage1->SetPicture(LoadResourcePicture("tmdblogo", SVGIconImage1->size()));
    lbl_imagesource = MakeLabel(this, "lbl_imagesource", "Images source", 1111, 1040, 27);

    lbl_airdatelbl = MakeLabel(this, "lbl_airdatelbl", "First air date:", 1111, 505, 32);
    lbl_airdate = MakeLabel(this, "lbl_airdate", QString(), 1330, 505, 32);
    lbl_langlbl = MakeLabel(this, "lbl_langlbl", "Language:", 1111, 550, 32);
    lbl_lang = MakeLabel(this, "lbl_lang", QString(), 1330, 550, 32);
    lbl_overview = MakeLabel(this, "lbl_overview", QString(), 1111, 595, 27);
    lbl_overview->setWordWrap(true);
    lbl_overview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A fixed size, unlike the other details: ShowDetails passes it to ElideWrapped as the box
    // that the overview has to fit.
    lbl_overview->resize(490, 375);
    for (QLabel* label : {lbl_airdatelbl, lbl_airdate, lbl_langlbl, lbl_lang, lbl_overview}) label->hide();

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(names.ScrollBox);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    ScrollBox->setGeometry(0, 135, 1100, 940);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget below hands it to the scroll box, which then owns
    // it. With 15 rows its height is 62 * 15 + 6 = 936, just within the box's 940, so a full page
    // needs no scrolling.
    rows_ = new QWidget();
    rows_->setObjectName(names.ScrollBox + "Rows");
    rows_->resize(1090, 62 * RowCount + 6);
    ScrollBox->setWidget(rows_);
}

QWidget* TIdEditorFrame::RowsParent() const { return rows_; }

// The order of these calls sets the row numbers: the first edit added is row 0, and RowEdit looks
// the others up the same way.
void TIdEditorFrame::AddRowEdit(TLabeledEdit* edit) { rowEdits_.append(edit); }

QString TIdEditorFrame::ReleasedCaption() const { return "First air date:"; }

// Opening.

void TIdEditorFrame::CreateFrame() {
    // A later opening keeps the rows, the filter and the page as they were left.
    if (PageBuilt) {
        show();
        raise();
        return;
    }
    Stops.clear();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        ApplyThemeToControl(child);
        if (auto* label = qobject_cast<TJvLabel*>(child); label && label->Hint == "nav") Stops.append(label);
    }
    CreateResultsBox();
    SetFilter(0);
    // Set before the fill, which can let messages run: a second call arriving meanwhile only shows
    // the page and does not build it twice.
    PageBuilt = true;
    show();
    raise();
    FillFrom(0);
}

void TIdEditorFrame::Activate() {
    HighlightOptionLabel(FilterStop);
    CurrentStop = 0;
}

void TIdEditorFrame::CreateResultsBox() {
    if (ResultsBox) return;
    ResultsBox = new TNFRListBox(this);
    ResultsBox->setObjectName(names_.ResultsBox);
    ResultsBox->setFont(DesignFont("Comic Sans MS", 36));
    SetFontColor(ResultsBox, FontColor);
    SetBackColor(ResultsBox, BackColor);
    ResultsBox->setGeometry(1111, 142, 480, 350);
    // The view does not take ownership of a delegate, so the box is made its parent and deletes
    // it.
    ResultsBox->setItemDelegate(new TResultDelegate(ResultsBox));
    ResultsBox->setUniformItemSizes(true);
    ResultsBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ResultsBox->hide();
    // The filter sees each key press before the list does, which lets eventFilter act on Enter and
    // 'B' and hold back keys the list must not get.
    ResultsBox->installEventFilter(this);
}

void TIdEditorFrame::ClearPageCount() { lbl_pgcount->setText("0/0"); }

// The filter.

void TIdEditorFrame::SetFilter(int filter) {
    // Only the caption and the arrows change here. The rows keep the old selection of titles until
    // FillFrom runs, which Enter on the filter stop does.
    Filter = qBound(0, filter, static_cast<int>(names_.FilterCaptions.size()) - 1);
    FilterStop->setText(names_.FilterCaptions.value(Filter));
    lbl_filterleft->setHidden(Filter == 0);
    lbl_filterright->setHidden(Filter == names_.FilterCaptions.size() - 1);
}

// Rows.

int TIdEditorFrame::RowPosition(int row) const {
    // The position is read back from the Hint property of the row's label, so FillRow must store
    // it there as a decimal number. A hidden edit, a missing one or a Hint that is no number all
    // give -1.
    const TLabeledEdit* edit = RowEdit(row);
    if (!edit || edit->isHidden()) return -1;
    bool ok = false;
    const int position = edit->EditLabel->property("Hint").toString().toInt(&ok);
    return ok ? position : -1;
}

bool TIdEditorFrame::RowFilled(int row) const {
    const TLabeledEdit* edit = RowEdit(row);
    return edit && !edit->isHidden();
}

QStringList TIdEditorFrame::RowCaptions() const {
    QStringList captions;
    // Stops at the first empty row, which is enough because FillFrom fills from the top and leaves
    // no gaps.
    for (int row = 0; row < RowCount && RowFilled(row); ++row) captions << FullLabelText(RowEdit(row)->EditLabel);
    return captions;
}

QStringList TIdEditorFrame::ResultNames() const {
    QStringList names;
    for (int i = 0; ResultsBox && i < ResultsBox->count(); ++i) names << ResultsBox->item(i)->text();
    return names;
}

// Hiding the edit is what makes the row count as empty for RowFilled and RowPosition; clearing the
// texts and Hints keeps the previous title from lingering. The row's edit must exist, as it is
// used unchecked.
void TIdEditorFrame::EmptyRow(int row) {
    TLabeledEdit* edit = RowEdit(row);
    edit->EditLabel->setText(QString());
    edit->EditLabel->setProperty("Hint", QString());
    edit->setProperty("Hint", QString());
    edit->setText(QString());
    edit->hide();
    edit->EditLabel->hide();
}

void TIdEditorFrame::ShowRowEdit(TLabeledEdit* edit) {
    SetFontColor(edit->EditLabel, FontColor);
    edit->show();
    edit->EditLabel->show();
    edit->PlaceLabel();
}

int TIdEditorFrame::LastShownPosition() const {
    int last = -1;
    for (int row = 0; row < RowCount; ++row) last = qMax(last, RowPosition(row));
    return last;
}

// The division rounds up: 31 titles give (31 + 14) / 15 = 3 pages. With no titles the counter
// reads "0/0" and both captions are hidden, since 0 <= 1 and 0 >= 0.
void TIdEditorFrame::ApplyPageCounter(int page, int filteredCount) {
    const int pages = (filteredCount + RowCount - 1) / RowCount;
    lbl_pgcount->setText(QString("%1/%2").arg(page).arg(pages));
    lbl_prev->setHidden(page <= 1);
    lbl_next->setHidden(page >= pages);
}

void TIdEditorFrame::FillFrom(int start) {
    // A fill can let messages run, and one of them may ask for another fill. That second request
    // is dropped, so the rows are not rewritten halfway through.
    if (filling_) return;
    filling_ = true;
    const int focused = focusRow_;
    BeginFill();
    const int count = BuildFilteredList();
    int position = qMax(0, start);
    for (int row = 0; row < RowCount; ++row) {
        if (position >= count) {
            EmptyRow(row);
            continue;
        }
        FillRow(row, position);
        ++position;
        if (frm_splash) frm_splash->StepProgress();
    }
    // `position` is now one past the last title shown. Starting at 30 in a list of 32 it ends at
    // 32, and (32 + 14) / 15 = 3 is the page number.
    PageNumber() = (position + RowCount - 1) / RowCount;
    ApplyPageCounter(PageNumber(), count);
    EndFill();
    filling_ = false;

    // A shorter page can leave the focused row empty. The focus then goes to the last filled row,
    // or back to the filter stop if there is none, so keys never act on a row without a title.
    if (focused >= 0 && !RowFilled(focused)) {
        int last = RowCount - 1;
        while (last >= 0 && !RowFilled(last)) --last;
        if (last >= 0) {
            MoveRowFocus(focused, last);
        } else {
            LeaveRows();
        }
    }
}

int TIdEditorFrame::FilteredCount() {
    // Building the list may let window messages run: keys wait meanwhile.
    filling_ = true;
    const int count = BuildFilteredList();
    filling_ = false;
    return count;
}

void TIdEditorFrame::PreviousPage() {
    // A last position of 15 or more means there is a page before this one. From rows showing 30
    // and 31 the fill starts at 30 - 15 = 15.
    if (LastShownPosition() >= RowCount) FillFrom(RowPosition(0) - RowCount);
}

// The list is built afresh for its length before paging. With 32 titles and 29 shown last, 29 < 31
// holds and the fill starts at 30; with 31 shown last nothing happens.
void TIdEditorFrame::NextPage() {
    const int last = LastShownPosition();
    if (last >= 0 && last < FilteredCount() - 1) FillFrom(last + 1);
}

void TIdEditorFrame::LastPage() {
    const int count = FilteredCount();
    // The last page holds the remainder, or a full 15 when the count divides evenly: 32 titles
    // leave 2 and start at 30, while 30 titles start at 15. An empty list would give -15, which
    // qMax raises to 0.
    const int leftOver = count % RowCount == 0 ? RowCount : count % RowCount;
    FillFrom(qMax(0, count - leftOver));
}

// Focus.

void TIdEditorFrame::SetCellFocus(QWidget* cell, bool focused) {
    if (!cell) return;
    SetBackColor(cell, focused ? SelBackColor : BackColor);
    SetFontColor(cell, focused ? SelFontColor : FontColor);
}

void TIdEditorFrame::PaintRowFocus(int row, bool focused) { SetCellFocus(RowEdit(row), focused); }

// The old row is unpainted and told first, while focusRow_ still names it; the new row is told
// after the change. Pass -1 as `from` when the focus comes from the filter stop. `to` must be a
// real row.
void TIdEditorFrame::MoveRowFocus(int from, int to) {
    if (from >= 0) {
        PaintRowFocus(from, false);
        RowFocusChanged(from, false);
    }
    focusRow_ = to;
    PaintRowFocus(to, true);
    RowFocusChanged(to, true);
    CurrentStop = to;
}

// Works only inside the rows; EnterRows is the way in from the filter stop. A target past either
// end is clamped to 0 or 14 before the check for an empty row.
void TIdEditorFrame::SelectNewItem(int newsel) {
    if (!InRows()) return;
    const int target = qBound(0, newsel, RowCount - 1);
    if (target == focusRow_ || !RowFilled(target)) return;
    MoveRowFocus(focusRow_, target);
}

void TIdEditorFrame::EnterRows() {
    // Row 0 is empty only when the whole page is, so the focus stays on the filter stop.
    if (!RowFilled(0)) return;
    SetFontColor(FilterStop, FontColor);
    FilterStop->ShadowColor = FontColor;
    EnteringRows();
    MoveRowFocus(-1, 0);
}

void TIdEditorFrame::LeaveRows() {
    if (focusRow_ >= 0) {
        PaintRowFocus(focusRow_, false);
        RowFocusChanged(focusRow_, false);
    }
    focusRow_ = -1;
    LeavingRows();
    HighlightOptionLabel(FilterStop);
    CurrentStop = 0;
}

void TIdEditorFrame::Leave() {
    // Makes a running search stale, so its answer is dropped when it arrives after the editor was
    // closed.
    ++searchRun_;
    SetFontColor(FilterStop, FontColor);
    FilterStop->ShadowColor = FontColor;
    if (focusRow_ >= 0) {
        PaintRowFocus(focusRow_, false);
        RowFocusChanged(focusRow_, false);
        focusRow_ = -1;
    }
    IdEditColumn.clear();
    hide();
    ReturnToPage();
}

// Keys.

void TIdEditorFrame::MediaKeyDown(TKey Key) {
    // Records whether the list was hidden when this key arrived. If the key goes on to open the
    // list, eventFilter finds the flag set and swallows the same press; with the list already
    // showing, the flag is false and the list handles the key.
    boxHiddenAtKey_ = !ResultsVisible();
    if (!boxHiddenAtKey_ || filling_) return;
    if (searching_) {
        if (Key == 'B') Leave();
        return;
    }
    // Null when the parent is some other widget; the keys that move the focus through the options
    // page then do nothing.
    Tfr_options* options = qobject_cast<Tfr_options*>(parentWidget());
    if (!InRows()) {
        switch (Key) {
            case VK_LEFT:
                if (Filter > 0) SetFilter(Filter - 1);
                break;
            case VK_RIGHT:
                if (Filter < names_.FilterCaptions.size() - 1) SetFilter(Filter + 1);
                break;
            case VK_DOWN:
                EnterRows();
                break;
            case VK_RETURN:
                FillFrom(0);
                break;
            case 'B':
                Leave();
                break;
            default:  // Up, the page keys, Home and End: nothing on the filter stop
                break;
        }
        return;
    }
    switch (Key) {
        case VK_LEFT:
            RowsLeft();
            break;
        case VK_RIGHT:
            RowsRight();
            break;
        case VK_UP:
            // The first row is checked before RowsUpDown, so Up always leaves the rows there, even
            // in an editor that handles Up itself.
            if (CurrentStop == 0) {
                LeaveRows();
            } else if (!RowsUpDown(-1) && options) {
                options->MoveMediaOptions(1, true);
            }
            break;
        case VK_DOWN:
            if (!RowsUpDown(1) && options) options->MoveMediaOptions(1, false);
            break;
        case VK_PRIOR:
        case VK_NEXT:
            // Moves by 14 rows, enough to get from the first row to the last; the second argument
            // is true for upwards, as with Up.
            if (options) options->MoveMediaOptions(RowCount - 1, Key == VK_PRIOR);
            break;
        case VK_HOME:
            FirstPage();
            break;
        case VK_END:
            LastPage();
            break;
        case VK_RETURN:
            RowsEnter();
            break;
        case 'B':
            Leave();
            break;
        default:
            break;
    }
}

// The result list.

TIdEditorFrame::TSearchRun::TSearchRun(TIdEditorFrame& editor)
    : editor_(editor), searching_(editor.searching_), run_(++editor.searchRun_) {}

// A newer search, HideResults and Leave each raise searchRun_, so a number that no longer matches
// means that the user moved on. Check this after anything that lets messages run and before using
// an answer.
bool TIdEditorFrame::TSearchRun::StillWanted() const { return run_ == editor_.searchRun_ && !editor_.isHidden(); }

bool TIdEditorFrame::ResultsVisible() const { return ResultsBox && !ResultsBox->isHidden(); }

void TIdEditorFrame::ClearResults() {
    Results.clear();
    if (ResultsBox) ResultsBox->clear();
}

// Each entry goes into Results and the list box together, which keeps their indexes equal. The box
// must exist, so CreateFrame has to come first.
void TIdEditorFrame::AppendResults(const QList<TJSONSearch>& results, bool offerMore) {
    for (const TJSONSearch& result : results) {
        Results.append(result);
        ResultsBox->addItem(result.Name);
    }
    if (offerMore) {
        // The offer needs its own element in Results too; only its Id of -1 sets it apart, and its
        // details stay blank.
        TJSONSearch more;
        more.Id = -1;
        Results.append(more);
        ResultsBox->addItem(LoadMoreCaption);
    }
}

void TIdEditorFrame::ShowResultsBox() {
    if (!ResultsBox || ResultsBox->count() == 0) return;
    ResultsBox->setCurrentRow(0);
    ResultsBox->show();
    ResultsBox->raise();
    ResultsBox->setFocus();
    ShowDetails(0);
}

void TIdEditorFrame::ShowDetails(int index) {
    if (index < 0 || index >= Results.size()) return;
    const TJSONSearch& result = Results[index];
    lbl_airdatelbl->setText(ReleasedCaption());
    lbl_airdatelbl->adjustSize();
    lbl_airdate->setText(result.Released);
    lbl_airdate->adjustSize();
    lbl_lang->setText(result.Language);
    lbl_lang->adjustSize();
    lbl_overview->setText(ElideWrapped(result.Overview, lbl_overview->font(), lbl_overview->size()));
    for (QLabel* label : {lbl_airdatelbl, lbl_airdate, lbl_langlbl, lbl_lang, lbl_overview}) label->show();
}

void TIdEditorFrame::HideDetails() {
    for (QLabel* label : {lbl_airdatelbl, lbl_airdate, lbl_langlbl, lbl_lang, lbl_overview}) label->hide();
}

// Also cancels a running search through searchRun_, even when no list exists yet.
void TIdEditorFrame::HideResults() {
    ++searchRun_;
    HideDetails();
    if (!ResultsBox) return;
    // Read before hiding, since a hidden widget loses the focus. The window takes it over only if
    // the list had it.
    const bool hadFocus = ResultsBox->hasFocus();
    ResultsBox->hide();
    if (hadFocus && window()) window()->setFocus();
}

void TIdEditorFrame::SearchBoxKeyDown(QObject*, TKey& Key, TShiftState) {
    if (!ResultsBox || (searching_ && Key != 'B')) return;
    const int index = ResultsBox->currentRow();
    switch (Key) {
        case VK_RETURN: {
            if (index < 0 || index >= Results.size()) return;
            if (Results[index].Id == -1) {
                // takeItem gives up ownership of the entry, hence the delete. Results loses the
                // same index, so that further results can be appended without a gap, and the
                // selection moves to the last real result.
                delete ResultsBox->takeItem(index);
                Results.removeAt(index);
                ResultsBox->setCurrentRow(index - 1);
                // The run starts before messages are processed, so a 'B' pressed at that moment
                // already counts as leaving and LoadMoreResults is not called.
                const TSearchRun search(*this);
                LetMessagesRun();
                if (search.StillWanted()) LoadMoreResults(search);
            } else {
                // A copy, because a reference into Results would dangle if choosing the result
                // cleared the list.
                const TJSONSearch chosen = Results[index];
                HideResults();
                ChooseResult(chosen);
            }
            break;
        }
        case VK_UP:
            // The list has not moved its selection yet when the filter runs, so the details are
            // those of the neighbouring entry: from index 3, Up shows 2 and Down shows 4.
            if (index > 0) ShowDetails(index - 1);
            break;
        case VK_DOWN:
            if (index >= 0 && index < ResultsBox->count() - 1) ShowDetails(index + 1);
            break;
        case 'B':
            HideResults();
            break;
        default:
            break;
    }
}

bool TIdEditorFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || watched != ResultsBox) return TIdEditorPage::eventFilter(watched, event);
    TKeyPress press = KeyPressOf(*static_cast<QKeyEvent*>(event));
    // The key that opened the list went to the editor already.
    if (boxHiddenAtKey_) {
        boxHiddenAtKey_ = false;
        return true;
    }
    switch (press.Key) {
        case VK_RETURN:
        case 'B':
            Guarded("SearchBoxKeyDown", [&] { SearchBoxKeyDown(ResultsBox, press.Key, press.Shift); });
            return true;
        case VK_UP:
        case VK_DOWN:
            Guarded("SearchBoxKeyDown", [&] { SearchBoxKeyDown(ResultsBox, press.Key, press.Shift); });
            // True during a search keeps the arrow from reaching the list, so the selection cannot
            // drift away from the details shown.
            return searching_;  // the list moves its selection itself
        default:
            return false;
    }
}

// Theme.

void TIdEditorFrame::SetOptionColor() {
    SetBackColor(this, BackColor);
    // Every control, the rows' cells on the scroll box among them.
    for (QWidget* child : findChildren<QWidget*>()) ApplyThemeToControl(child);
    // The theme pass above gives every control its plain colours, so whichever of the focused row
    // or the filter stop has the focus must be painted again.
    if (InRows()) {
        PaintRowFocus(focusRow_, true);
    } else if (!isHidden()) {
        HighlightOptionLabel(FilterStop);
    }
}
