#pragma once
// The other-folder list of the Modern layout: the newest video files of a
// media folder that is neither a series nor a movie folder, each with its
// play mark. Up and Down move, Enter plays, Left gives the keys back to the
// menu.
#include "core/Colors.h"
#include "core/Keys.h"
#include "library/AppTypes.h"

#include <QFrame>
#include <QStringList>

class TKorluList;

// The list has the keys.
extern bool OtherListFocused;

// The list's font size in points for its lines: 22, smaller for lines
// longer than 72 characters (the smallest of Round(22 - (length - 72) / 5)),
// never below 8.
int OtherListFontPoints(const QStringList& lines);

class Tfr_othersModern : public QFrame {
    Q_OBJECT
public:
    explicit Tfr_othersModern(QWidget* parent = nullptr);
    ~Tfr_othersModern() override;

    // Lists the files (name and " <last played>") and shows the frame.
    void ShowFrame(const TKorluFileList& files);
    // Gives the list the keyboard focus on line OtherIndex.
    void FocusList();
    void otherlistKeyDown(TKey& Key, TShiftState Shift);
    // The 90-second mark of a file played from the list: the file of line
    // OtherIndex is marked played today.
    // A file marked played today: its line shows the mark when the list shows it.
    void WatchedFile(const QString& folder, const QString& fileName);
    void SetTheme();

    TKorluList* otherlist;
    TKorluFileList ShownFiles;
    int OtherIndex = 0;

private:
    void SetHighlightedTextColor(TColor color);
};

extern Tfr_othersModern* fr_othersModern;
