#pragma once
// The question box of the media centre, driven by keys only: Left and Right
// move the highlight among up to three buttons "Yes", "No" (or "Ok") and
// "Back", Enter closes the box and runs what the answer means for the current
// mode. It asks before removing a series' pictures (and its episode rows),
// before refreshing a series, and before deleting a movie collection, and it
// removes the series' pictures itself.
#include "screens/Controls.h"
#include "core/Keys.h"
#include "library/SerieClass.h"
#include "options/OptionsMovieCollections.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <functional>

enum TConfirmMode { cmInfo, cmError, cmSerieImages, cmUpdateBanner, cmConfirm, cmDeleteCollection };

// The current mode; it stays from one use of the box to the next.
extern TConfirmMode ConfirmMode;

class Tfrm_confirm : public QWidget {
    Q_OBJECT
public:
    Tfrm_confirm();
    ~Tfrm_confirm() override;

    // Mode, glyph, buttons and texts.
    void SetConfirmMode(TConfirmMode newmode);
    // Shows the requested buttons and places them.
    void SetButtons(bool Yes, bool No, bool Back);
    // Colours, the first highlight, the place in the middle of the screen.
    void FormShow();
    // A notice with "Ok" that also goes by itself after NoticeMs: the
    // headline and a name (cut in the middle when it is wider than the box).
    void ShowNotice(const QString& headline, const QString& name);
    int NoticeMs = 8000;
    // Keys while the box is visible (the key dispatcher's and the collections
    // page's); nothing while it is hidden.
    void DoKeyDown(TKey& Key, TShiftState Shift);

    // Removes the pictures of the series handler's selected series, its
    // seasons and episodes; fromDB also removes its episode rows.
    void DeleteSeriesImages(bool fromDB);
    void DeleteEpisodeImages(const TEpisodeList& episodes, bool fromdb);

    // The collection that "Yes" in cmDeleteCollection deletes, set by the
    // collections page before it shows the box, and what the page does with
    // its rows once the collection is gone.
    TCollectionItemPtr CollectionToDelete;
    std::function<void(const TCollectionItemPtr& deleted)> CollectionDeleted;

    // The highlighted button: the one whose border shows.
    enum class TButton { None, Yes, NoOk, Back };
    TButton Highlighted() const;

    // Designed controls.
    TJvLabel* lbl_alerticon;
    QLabel* lbl_question;
    TJvImage* btn_yes;
    TJvImage* btn_no_ok;
    TJvImage* btn_back;
    QLabel* lbl_yes;
    QLabel* lbl_no_ok;
    QLabel* lbl_back;
    TJvImage* brd_yes;
    TJvImage* brd_no_ok;
    TJvImage* brd_back;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ConnectScreens();
    QLabel* MakeCaption(const char* name, const QString& caption);
    TJvImage* MakeImage(const char* name, int width, int height);
    void PlaceButton(TJvImage* border, QLabel* label, TJvImage* picture, int borderLeft, int left);
    void Highlight(TButton button);
    void PressedEnter();
    int ButtonCount() const;

    bool yes_ = false;
    bool noOk_ = false;
    bool back_ = false;
    QTimer* noticeTimer_ = nullptr;
};

extern Tfrm_confirm* frm_confirm;

// Tells the user that a title cannot be played, on the confirm box (when
// the program has one): the headline and the file's name.
void ShowPlayNotice(const QString& headline, const QString& fileName);
