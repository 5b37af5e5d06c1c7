// The episode view of the series handler: five rows of a still and a
// caption over the episodes of the current season (or of a series without
// season folders), one selected row, paging, and the player started on the
// selected episode.
#include "screens/SerieHandler.h"

#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/ScreenHost.h"
#include "library/ImageCache.h"
#include "platform/AppFolder.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>

namespace {
constexpr int RowCount = 5;
constexpr int RestTop = 20;        // row 0's banner top at rest
constexpr int ScrolledTop = -145;  // row 0's banner top when the rows are moved up
// No variable keeps the scroll state: it is read back from row 0's banner top. RowShift must
// therefore stay RestTop - ScrolledTop, 20 - (-145) = 165, or the comparisons with these two
// values fail.
constexpr int RowShift = 165;
constexpr int LastRowRestTop = 1000;
constexpr int CaptionFontSize = 32;
constexpr int MaxCaptionWidth = 1280;
constexpr TColor SelectedCaptionColor = 255;

// Tells a row in use from a spare one: a loaded row gets at least the default picture, and
// ToggleEpisodes clears the pictures when it hides the rows.
bool HasPicture(const TJvImage* image) { return image && !image->pixmap().isNull() && image->pixmap().width() != 0; }

// The caption colour is the selection itself, with no index beside it. Recolouring a caption
// therefore changes what is selected, and FontColor must differ from this colour.
bool IsSelectedCaption(const QLabel* label) {
    return label && FontColorOf(label) == ToQColor(SelectedCaptionColor);
}

// A static list, so that GetEpisodeList can return a reference even when no series is selected.
const TEpisodeList& NoEpisodes() {
    static const TEpisodeList empty;
    return empty;
}
}  // namespace

const TEpisodeList& TSerieHandler::GetEpisodeList() const {
    const TSeriePtr serie = serieSelected;
    if (!serie) return NoEpisodes();
    const TSeasonPtr season = GetCurrentSeason(*serie);
    return season ? season->Episodes : serie->Episodes;
}

int TSerieHandler::GetVisEpisodeSelected() const {
    for (int row = 0; row < static_cast<int>(VisEpisodes.size()); ++row) {
        if (IsSelectedCaption(VisEpisodes[static_cast<size_t>(row)]->Name)) return row;
    }
    return -1;
}

// Turns a row into a position in the episode list, matched by file name. A row out of range or
// without an episode gives 0, so "no row selected" (-1) counts as the first episode; an episode
// that is not in the list gives -1.
int TSerieHandler::GetVisEpisodeIndex(int vsIndex) const {
    if (vsIndex < 0 || vsIndex >= static_cast<int>(VisEpisodes.size())) return 0;
    const TEpisodePtr& episode = VisEpisodes[static_cast<size_t>(vsIndex)]->Episode;
    if (!episode) return 0;
    const TEpisodeList& list = GetEpisodeList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->Filename == episode->Filename) return static_cast<int>(i);
    }
    return -1;
}

int TSerieHandler::GetVisEpisodeSelectedIndex() const {
    int last = -1;
    for (int row = 0; row < static_cast<int>(VisEpisodes.size()); ++row) {
        if (IsSelectedCaption(VisEpisodes[static_cast<size_t>(row)]->Name)) last = row;
    }
    if (last < 0) return 0;
    return std::max(0, GetVisEpisodeIndex(last));
}

int TSerieHandler::GetVisEpIndexWithIndex(int serieindex) const {
    int found = 0;
    for (int row = 0; row < static_cast<int>(VisEpisodes.size()); ++row) {
        if (VisEpisodes[static_cast<size_t>(row)]->Index == serieindex) found = row;
    }
    return found;
}

// Asks whether the last episode is loaded into a row, whatever that row's place on the screen. Row
// 0 is not looked at, so a list of one episode gives false.
bool TSerieHandler::LastEpisodeVisible() const {
    const TEpisodeList& list = GetEpisodeList();
    if (list.empty()) return false;
    const QString last = list.back()->Filename;
    for (size_t row = 1; row < VisEpisodes.size(); ++row) {
        const TEpisodePtr& episode = VisEpisodes[row]->Episode;
        if (episode && episode->Filename == last) return true;
    }
    return false;
}

// NewTop is a distance, not a position: it is added to each top, and a second call moves the rows
// again. Callers check row 0's top first.
void TSerieHandler::MoveVisEpisodeList(int NewTop) {
    for (const TVisEpisodePtr& row : VisEpisodes) {
        row->Banner->move(row->Banner->x(), row->Banner->y() + NewTop);
        row->Name->move(row->Name->x(), row->Name->y() + NewTop);
    }
}

// The old row loses its colour before the new one gets it, so choosing the same row again keeps it
// selected. A row out of range leaves none selected. Nothing is stored here; that is
// StoreEpisodeSelection's part.
void TSerieHandler::SelectEpisodeRow(int row) {
    const int previous = GetVisEpisodeSelected();
    if (previous >= 0) SetFontColor(VisEpisodes[static_cast<size_t>(previous)]->Name, FontColor);
    if (row >= 0 && row < static_cast<int>(VisEpisodes.size())) {
        SetFontColor(VisEpisodes[static_cast<size_t>(row)]->Name, SelectedCaptionColor);
    }
}

void TSerieHandler::StoreEpisodeSelection() {
    const TSeriePtr serie = serieSelected;
    if (!serie) return;
    const int index = GetVisEpisodeSelectedIndex();
    if (const TSeasonPtr season = GetCurrentSeason(*serie)) {
        season->EpisodeSelected = index;
    } else {
        // Without season folders the series' SeasonSelected holds the episode index instead.
        serie->SeasonSelected = index;
    }
}

// The caption in the room of its row: as wide as the widest caption may be,
// as high as a line at the caption's size; a longer one is set smaller.
void TSerieHandler::ShrinkEpisodeCaption(QLabel* label) const {
    // This copy only measures the line height at full size; the label's own font is set back by
    // LoadTheEpisodeBanner before the call.
    QFont font = label->font();
    font.setPixelSize(PointsToPixels(CaptionFontSize));
    label->resize(MaxCaptionWidth, TextLineHeight(font));
    FitLabelText(label);
}

// Fills the rows from list position W on. An index of 0 or more is put in row 2 where the list
// allows: with 20 episodes, index 7 gives W = 5 and rows 5 to 9. Otherwise diff shifts the window
// from the episode now in row 0.
void TSerieHandler::LoadEpisodeBanners(int diff, int index) {
    const TEpisodeList& list = GetEpisodeList();
    const int N = static_cast<int>(list.size());
    int W = 0;
    if (index >= 0) {
        W = index - 2;
    } else {
        const int first = GetVisEpisodeIndex(0);
        if (diff == -4 || diff == -1) {
            W = first + diff;
        } else if (diff == 4 && first == 0) {
            // From the top of the list, a page down from episode 0 must bring episode 4 into row
            // 2, so the window starts at 2 and not at 4.
            W = 2;
        } else if (diff >= 1 && diff <= 4) {
            W = first + diff;
        } else if (diff == 0 || N <= 5) {
            W = 0;
        } else if (diff == N - 1) {
            W = N - 5;
        } else {
            W = 0;
        }
    }
    // The upper limit comes before the lower one: with 3 episodes W becomes -2 and then 0. Rows
    // past the end of the list are not touched and keep what they held.
    if (W >= N - 5) W = N - 5;
    if (W < 0) W = 0;
    for (int row = 0; row < RowCount && W + row < N; ++row) LoadTheEpisodeBanner(W + row, row);
}

void TSerieHandler::LoadTheEpisodeBanner(int EpisodeIndex, int VisIndex) {
    const TEpisodeList& list = GetEpisodeList();
    if (EpisodeIndex < 0 || EpisodeIndex >= static_cast<int>(list.size())) return;
    if (VisIndex < 0 || VisIndex >= static_cast<int>(VisEpisodes.size())) return;
    const TEpisodePtr episode = list[static_cast<size_t>(EpisodeIndex)];
    const TVisEpisodePtr& row = VisEpisodes[static_cast<size_t>(VisIndex)];
    QPixmap picture;
    if (!episode->Banner->IsEmpty()) {
        picture = episode->Banner->ToPixmap();
    } else {
        // Stills are named by the row id, or by the file name for a file without row.
        const QString name = episode->Id != 0 ? QString::number(episode->Id) : episode->Filename;
        const QString file = CachedImagePath(TImageKind::EpisodeStill, name);
        if (QFileInfo::exists(file)) {
            auto still = NewPicture();
            if (still->LoadFromFile(file)) {
                picture = still->ToPixmap();
                // Kept with the episode, so paging back needs no second read from disk. The
                // default picture below is not kept, so a still that reaches the cache later is
                // found at the next load.
                if (!picture.isNull()) episode->Banner = still;
            }
        }
    }
    if (picture.isNull()) picture = QPixmap::fromImage(ResourceImage("DEF_EPISODE"));
    row->Banner->SetPicture(picture);
    row->Episode = episode;
    // Rows are reused, and the caption before may have been set smaller; the full size comes back
    // before the new text is fitted.
    QFont font = row->Name->font();
    font.setPixelSize(PointsToPixels(CaptionFontSize));
    row->Name->setFont(font);
    row->Name->setText(episode->GetEpisodeLabel());
    ShrinkEpisodeCaption(row->Name);
    row->Index = EpisodeIndex;
}

// Moves the selection by diff episodes, where 0 means the first and N - 1 the last. Depending on
// v, the selected row, and e, its list position, it moves the highlight, loads other episodes into
// the rows, or both. The rows must exist already, since front() and back() are used unchecked.
void TSerieHandler::SelectNewEpisode(int diff) {
    const TEpisodeList& list = GetEpisodeList();
    const int N = static_cast<int>(list.size());
    if (N == 0) return;
    const int v = GetVisEpisodeSelected();
    const int e = GetVisEpisodeIndex(v);
    const auto t0 = [this] { return VisEpisodes.front()->Banner->y(); };

    // 1., 2.
    if ((diff < 0 && e == 0) || (diff > 0 && e == N - 1)) return;
    // A step past either end becomes a jump to that end: from e = 2 a step of -4 turns into 0, and
    // with 20 episodes e = 17 and a step of 4 turn into 19.
    if (diff < 0 && e + diff < 0) {
        diff = 0;
    } else if (diff > 0 && diff != N - 1 && e + diff >= N - 1) {
        diff = N - 1;
    }

    if (diff == 0) {  // 3. the first episode
        if (t0() == ScrolledTop) MoveVisEpisodeList(RowShift);
        if (e >= 2) LoadEpisodeBanners(0, -1);
        SelectNewVisEpisode(0);
    } else if (diff == N - 1) {  // 4. the last episode
        // The load must come first: SelectNewVisEpisode refuses a step beyond the rows while the
        // last episode is in none of them.
        if (!LastEpisodeVisible()) LoadEpisodeBanners(N - 1, -1);
        SelectNewVisEpisode(N - 1);
        if (t0() == RestTop && N >= 5) MoveVisEpisodeList(-RowShift);
    } else if ((diff > 0 && v < 2 && v + diff <= 2) || (diff > -4 && diff < 0 && v > 2 && v + diff <= 4)) {  // 5.
        if (t0() == ScrolledTop && e + diff <= 3) MoveVisEpisodeList(RowShift);
        SelectNewVisEpisode(diff);
    } else if (diff < 0 && (v <= 1 || (v >= 2 && GetVisEpisodeIndex(0) == 0))) {  // 6.
        if (e >= 1) LoadEpisodeBanners(diff, -1);
        SelectNewVisEpisode(diff);
        if (t0() == ScrolledTop) MoveVisEpisodeList(RowShift);
    } else if (LastEpisodeVisible() && diff > 0 && v >= 2) {  // 7.
        SelectNewVisEpisode(diff);
        const TVisEpisodePtr& lastRow = VisEpisodes.back();
        if (lastRow->Banner->y() == LastRowRestTop && HasPicture(lastRow->Banner)) MoveVisEpisodeList(-RowShift);
    } else {  // 8.
        // Read before the load, which overwrites Index. In mid-list the highlight stays on row 2
        // while the episodes pass under it. At the end the window is cut short: with 20 episodes,
        // b = 14 and a step of 4, rows 15 to 19 are loaded and episode 18 is found in row 3.
        const int b = v >= 0 ? VisEpisodes[static_cast<size_t>(v)]->Index : 0;
        LoadEpisodeBanners(diff, -1);
        if (v != 2 && (diff > 1 || diff < -1)) SelectEpisodeRow(2);
        if (LastEpisodeVisible() && v == 2) {
            if (t0() == RestTop) MoveVisEpisodeList(-RowShift);
            SelectEpisodeRow(GetVisEpIndexWithIndex(b + diff));
        }
        // SelectEpisodeRow does not store, so this branch does it; the others store through
        // SelectNewVisEpisode.
        StoreEpisodeSelection();
    }
}

// Moves the highlight among the loaded rows and stores the result; it loads nothing. With no row
// selected v is -1, so a step of 1 lands on row 0.
void TSerieHandler::SelectNewVisEpisode(int diff) {
    const int N = static_cast<int>(GetEpisodeList().size());
    const int v = GetVisEpisodeSelected();
    if (v == 0 && diff < 0) return;
    if (v + diff > RowCount && !LastEpisodeVisible()) return;
    if (diff == 0 || (diff < -1 && v + diff <= 0)) {
        SelectEpisodeRow(0);
    } else if (diff == N - 1) {
        // Walks up past spare rows to the last one with a picture: with 3 episodes in cleared
        // rows, r ends at 2.
        int r = RowCount - 1;
        while (r > 0 && !HasPicture(VisEpisodes[static_cast<size_t>(r)]->Banner)) --r;
        if (r != v) SelectEpisodeRow(r);
    } else {
        const int target = v + diff;
        // A step onto a spare row, or off the rows, changes and stores nothing.
        if (target < 0 || target >= RowCount || !HasPicture(VisEpisodes[static_cast<size_t>(target)]->Banner)) return;
        SelectEpisodeRow(target);
    }
    StoreEpisodeSelection();
}

void TSerieHandler::ToggleEpisodes(bool hiding) {
    for (const TVisEpisodePtr& row : VisEpisodes) {
        row->Banner->setVisible(!hiding);
        row->Name->setVisible(!hiding);
        if (hiding) {
            row->Banner->Clear();
            row->Name->clear();
            // The rows hold nothing of the list they showed.
            row->Episode = nullptr;
            row->Index = 0;
        }
        // Done for showing as well as hiding, so the highlight is gone after either;
        // SetEpisodeScreen sets it again from the current episode.
        SetFontColor(row->Name, FontColor);
    }
}

// Shows rows that are already loaded, highlights the current episode and sets the scroll position.
// It takes no highlight away, so an old one must be cleared beforehand.
void TSerieHandler::SetEpisodeScreen() {
    const TSeriePtr serie = serieSelected;
    if (!serie) return;
    const TSeasonPtr season = GetCurrentSeason(*serie);
    const TEpisodeList& list = GetEpisodeList();
    const int a = GetCurrentEpisodeIndex(*serie);
    const TEpisodePtr selected = GetCurrentEpisode(*serie);
    for (const TVisEpisodePtr& row : VisEpisodes) {
        row->Banner->show();
        row->Name->show();
        row->Name->raise();
        if (selected && row->Episode && row->Episode->Filename == selected->Filename) {
            SetFontColor(row->Name, SelectedCaptionColor);
        }
        // Read again for each row, because a move made for an earlier row changes it.
        const int t0 = VisEpisodes.front()->Banner->y();
        if ((row->Index == 0 || !LastEpisodeVisible()) && row->Banner->y() < 0) {
            // Brings this row's top to 20: from -145 the rows move down by 165.
            MoveVisEpisodeList(-row->Banner->y() + 20);
            continue;
        }
        const bool longList = season ? season->Episodes.size() > 4 : serie->Episodes.size() >= 5;
        if (LastEpisodeVisible() && t0 == RestTop && a >= 2 && longList) MoveVisEpisodeList(-RowShift);
    }
    if (season && static_cast<int>(list.size()) < RowCount) {
        // The loop above showed all five rows, so the spare ones are hidden again: a season of 3
        // hides rows 3 and 4.
        for (int row = static_cast<int>(list.size()); row < RowCount; ++row) {
            VisEpisodes[static_cast<size_t>(row)]->Banner->hide();
            VisEpisodes[static_cast<size_t>(row)]->Name->hide();
        }
    }
}

void TSerieHandler::PlayEpisode(const QString& option) {
    const TSeriePtr serie = serieSelected;
    if (!serie || !ScreenHostInst) return;
    const TEpisodePtr episode = GetCurrentEpisode(*serie);
    if (!episode) return;
    QString folder = serie->GetLocation();
    // An episode of a season lies in the sub-folder named after it; without a season the series
    // folder itself is used.
    if (const TSeasonPtr season = GetCurrentSeason(*serie)) folder = PathJoin(folder, season->Name);
    ScreenHostInst->PlayTitle(option, TPlayedTitle::OfEpisode(episode, folder));
}
