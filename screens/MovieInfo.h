#pragma once
// The movie pop-up of the Classic layout: a small window beside the
// highlighted grid banner with the movie's title, runtime, last-played date,
// Blu-ray badge, sound picture, a format chooser and the buttons Play and
// Back. It lives for the whole run and is hidden while not in use.
#include "screens/Controls.h"
#include "core/Keys.h"
#include "library/MovieClass.h"

#include <QLabel>
#include <QWidget>

class Tfrm_movieInfo : public QWidget {
    Q_OBJECT
public:
    Tfrm_movieInfo();
    ~Tfrm_movieInfo() override;

    void FormCreate();
    // The pop-up's keys (called by the key dispatcher while it is visible);
    // the key is consumed.
    void FormKeyDown(TKey& Key, TShiftState Shift);
    void PressedUpDown();
    void PressedLeftRight(TKey Pressed);
    void PressedEnter(bool alt);

    // Fills the pop-up for a movie and shows it beside the banner (geometry
    // in the main window's coordinates).
    void ShowMovie(const TMoviePtr& movie, const QRect& banner);
    TMoviePtr Movie() const { return movie_; }

    // Designed controls.
    QLabel* lbl_mn;
    QLabel* Label2;
    QLabel* lbl_runtime;
    QLabel* Label1;
    QLabel* lbl_played;
    TJvImage* blurayavailImg;
    TJvImage* bluraynopeImg;
    TJvImage* soundimg;
    TJvImage* img_format;
    QLabel* formatlbl;
    QLabel* lbl_lf;
    QLabel* lbl_hf;
    TJvImage* playBtnImg;
    TJvImage* backBtnImg;
    TJvImage* playBtnBorder;
    TJvImage* backBtnBorder;
    TJvImage* formatborder;

private:
    void ConnectScreens();
    QLabel* MakeLabel(const char* name, const QString& caption, int left, int top, int points);
    TJvImage* MakeImage(const char* name, int left, int top, int width, int height);
    void SetTitle(const QString& title);
    void ShowSound();
    void ShowFormats();
    QStringList MovieFormats() const;  // the movie's known formats, ascending
    void StepFormat(int step);
    void PlayMovie(bool alt);
    void GoBack();

    TMoviePtr movie_;
};

extern Tfrm_movieInfo* frm_movieInfo;
