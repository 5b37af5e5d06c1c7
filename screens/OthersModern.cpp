/*
 * Shows a list of files in the Modern layout and plays the chosen one. ShowFrame fills the list
 * and FocusList puts the selection on it; from then on otherlistKeyDown moves OtherIndex and the
 * selected row together, and gives the keys back to the menu on Left. ShownFiles keeps the files
 * behind the lines, for playing them and for WatchedFile, which writes a new play date into a file
 * and its line.
 */
#include "screens/OthersModern.h"

#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/Debug.h"
#include "screens/ScreenHost.h"
#include "core/Dates.h"
#include "core/Messages.h"
#include "library/Database.h"
#include "screens/HomeModern.h"
#include "screens/LayoutModern.h"
#include "screens/SerieHandler.h"

#include <cmath>

bool OtherListFocused = false;
Tfr_othersModern* fr_othersModern = nullptr;

namespace {
constexpr int ListPoints = 22;
constexpr int LongLine = 72;
constexpr int SmallestPoints = 8;
constexpr int Margin = 10;
constexpr int ItemHeight = 128;

QString LineText(const TKorluFile& file) {
    return file.LastPlayed.isEmpty() ? file.Name : file.Name + " <" + file.LastPlayed + ">";
}
}  // namespace

// The longest line sets the size for the whole list: one point less for each 5 characters over 72.
// A line of 87 gives 22 - 15 / 5 = 19, and very long lines stop at 8.
int OtherListFontPoints(const QStringList& lines) {
    int points = ListPoints;
    for (const QString& line : lines) {
        if (line.size() <= LongLine) continue;
        const int size = int(std::lround(ListPoints - double(line.size() - LongLine) / 5));
        points = std::min(points, size);
    }
    return std::max(points, SmallestPoints);
}

Tfr_othersModern::Tfr_othersModern(QWidget* parent) : QFrame(parent) {
    setObjectName("fr_othersModern");
    setGeometry(ModernRows::FrameLeft, 0, ModernRows::FrameWidth, ModernRows::FrameHeight);
    otherlist = new TKorluList(this);
    otherlist->setObjectName("otherlist");
    otherlist->setGeometry(Margin, Margin, ModernRows::FrameWidth - 2 * Margin, ModernRows::FrameHeight - 2 * Margin);
    otherlist->setFont(DesignFont("Tahoma", PointsToPixels(ListPoints), true));
    otherlist->setIconSize(QSize(ItemHeight, ItemHeight));
    otherlist->setUniformItemSizes(true);
    otherlist->SetItemHeight(ItemHeight);
    otherlist->TypeAhead = false;
    if (ScreenHostInst) otherlist->Images = &ScreenHostInst->img2;
    otherlist->OnKeyDown = [this](TKey& key, TShiftState shift) {
        Guarded("otherlistKeyDown", [&] { otherlistKeyDown(key, shift); });
    };
    SetTheme();
    hide();
    OtherListFocused = false;
    fr_othersModern = this;
}

Tfr_othersModern::~Tfr_othersModern() {
    // A newer frame may have taken the pointer already; then it must stay.
    if (fr_othersModern == this) fr_othersModern = nullptr;
}

void Tfr_othersModern::SetTheme() {
    SetBackColor(otherlist, BackColor);
    SetFontColor(otherlist, FontColor);
    QPalette palette = otherlist->palette();
    // The selection bar has the background's colour, so a selected line stands out by its text
    // colour alone. SetHighlightedTextColor can therefore make the selection vanish from sight
    // without clearing it.
    palette.setColor(QPalette::Highlight, ToQColor(BackColor));
    palette.setColor(QPalette::HighlightedText, ToQColor(HighlightColor));
    otherlist->setPalette(palette);
}

void Tfr_othersModern::SetHighlightedTextColor(TColor color) {
    QPalette palette = otherlist->palette();
    palette.setColor(QPalette::HighlightedText, ToQColor(color));
    otherlist->setPalette(palette);
}

void Tfr_othersModern::ShowFrame(const TKorluFileList& files) {
    otherlist->clear();
    QStringList lines;
    for (const TKorluFilePtr& file : files) {
        if (!file) continue;
        lines << LineText(*file);
        otherlist->AddItem(lines.last(), imgVideo);
    }
    ShownFiles = files;
    // Set after the loop, as the size depends on all the lines.
    otherlist->setFont(DesignFont("Tahoma", PointsToPixels(OtherListFontPoints(lines)), true));
    show();
    OtherIndex = 0;
}

// OtherListFocused is not set here, and otherlistKeyDown drops keys until it is true.
void Tfr_othersModern::FocusList() {
    otherlist->setFocus();
    otherlist->SelectRow(OtherIndex);
    SetHighlightedTextColor(HighlightColor);
}

void Tfr_othersModern::otherlistKeyDown(TKey& Key, TShiftState Shift) {
    // The list keeps the keyboard focus after it gave the keys back to the
    // menu; it acts only while it has them.
    if (!OtherListFocused) {
        Key = 0;
        return;
    }
    // This is -1 for an empty list, so Down leaves OtherIndex at 0 there.
    const int last = otherlist->count() - 1;
    switch (Key) {
    case VK_LEFT:
        OtherListFocused = false;
        otherlist->clearSelection();
        SetHighlightedTextColor(FontColor);
        if (fr_layoutModern) fr_layoutModern->HighlightSelected();
        if (ScreenHostInst) ScreenHostInst->setFocus();
        otherlist->hide();
        otherlist->show();
        break;
    case VK_UP:
        if (OtherIndex > 0) --OtherIndex;
        otherlist->SelectRow(OtherIndex);
        break;
    case VK_DOWN:
        if (OtherIndex < last) ++OtherIndex;
        otherlist->SelectRow(OtherIndex);
        break;
    case VK_RETURN:
        if (OtherIndex >= 0 && OtherIndex < int(ShownFiles.size()) && ScreenHostInst) {
            const TKorluFilePtr& file = ShownFiles[size_t(OtherIndex)];
            ScreenHostInst->PlayMediaFile(TScreenHost::PlayerProgram(Shift == TShiftState(ssCtrl)), file->Path, file->Name);
        }
        break;
    case 'A':
        if (Shift == TShiftState(ssCtrl)) ShowDebugWindow();
        break;
    default:
        break;
    }
    // The list moves its highlight with OtherIndex only.
    Key = 0;
}

void Tfr_othersModern::WatchedFile(const QString& folder, const QString& fileName) {
    // Does not stop at the first match, so a file listed twice gets the date on both lines. The
    // date goes into the file object that ShownFiles points to, so a later ShowFrame with the same
    // object shows it too.
    for (size_t row = 0; row < ShownFiles.size(); ++row) {
        const TKorluFilePtr& file = ShownFiles[row];
        if (file->Path != folder || file->Name != fileName) continue;
        file->LastPlayed = FormatPlayDate(Today());
        if (QListWidgetItem* line = otherlist->item(int(row))) line->setText(LineText(*file));
    }
}
