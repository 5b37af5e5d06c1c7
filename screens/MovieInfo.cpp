/*
 * Drives the movie pop-up. ShowMovie keeps the movie in movie_, fills the labels and pictures from
 * it and only then shows the window, so it has to run before keys have anything to act on. Keys
 * arrive through the links that ConnectScreens sets and the destructor takes back. The selection
 * has no variable of its own: it is whichever of the three border pictures is not hidden. The
 * chosen format likewise lives in the text of formatlbl, which the arrow keys change and which
 * both PlayMovie and the movie list read.
 */
#include "screens/MovieInfo.h"

#include "screens/AppTheme.h"
#include "screens/DesignStage.h"
#include "screens/ScreenHost.h"
#include "screens/NavigationHandler.h"
#include "options/OptionsMenu.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "library/MediaDetails.h"
#include "platform/AppFolder.h"
#include "screens/MovieHandler.h"


Tfrm_movieInfo* frm_movieInfo = nullptr;

namespace {

// The title starts at 12, so it ends at 529 at most, inside the window's width of 540.
constexpr int TitleMaxWidth = 517;
constexpr int TitlePoints = 25;
const char* const TextFont = "Comic Sans MS";
// The formats the chooser knows, in ascending resolution.
const char* const ChooserFormats[] = {"360p", "480p", "720p", "1080p", "2160p"};

// A point is 1/72 inch and the design counts 96 pixels to the inch: 25 points give 33.3, rounded
// to 33 pixels.
int PointsToPixels(int points) { return qRound(points * 96.0 / 72.0); }

// The movie list's side of the pop-up.
void HandMovieKeysBack() {
    if (MovieHandlerInst) MovieHandlerInst->visible = false;
}

}  // namespace

Tfrm_movieInfo::Tfrm_movieInfo() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("frm_movieInfo");
    setWindowTitle("MovieInfo");
    resize(540, 362);
    setAutoFillBackground(true);

    lbl_mn = MakeLabel("lbl_mn", QString(), 12, 6, TitlePoints);
    Label2 = MakeLabel("Label2", "Runtime:", 12, 64, 16);
    lbl_runtime = MakeLabel("lbl_runtime", QString(), 170, 64, 16);
    Label1 = MakeLabel("Label1", "Last played:", 12, 100, 16);
    lbl_played = MakeLabel("lbl_played", QString(), 200, 100, 16);
    blurayavailImg = MakeImage("blurayavailImg", 12, 150, 150, 75);
    bluraynopeImg = MakeImage("bluraynopeImg", 12, 150, 150, 75);
    soundimg = MakeImage("soundimg", 176, 140, 200, 100);
    // ShowSound sizes this picture to the image it loads, so the image must not be stretched to
    // the control.
    soundimg->setScaledContents(false);
    // The frame is 6 pixels larger on each side than img_format and is made before it, so it lies
    // underneath and only its edge shows. The frames of the two buttons do the same with 8 pixels.
    formatborder = MakeImage("formatborder", 402, 146, 112, 66);
    img_format = MakeImage("img_format", 408, 152, 100, 54);
    formatlbl = MakeLabel("formatlbl", "2160P", 408, 152, 16);
    formatlbl->setGeometry(408, 152, 100, 54);
    formatlbl->setAlignment(Qt::AlignCenter);
    lbl_lf = MakeLabel("lbl_lf", "<", 384, 160, 20);
    lbl_hf = MakeLabel("lbl_hf", ">", 518, 160, 20);
    playBtnBorder = MakeImage("playBtnBorder", 52, 254, 196, 76);
    backBtnBorder = MakeImage("backBtnBorder", 292, 254, 196, 76);
    playBtnImg = MakeImage("playBtnImg", 60, 262, 180, 60);
    backBtnImg = MakeImage("backBtnImg", 300, 262, 180, 60);
    // The format text shares its place with img_format and has to stay above it.
    formatlbl->raise();
    FormCreate();

    // Comes last, because the links read controls that must exist by then.
    ConnectScreens();
}

// The pop-up takes its places: the key dispatcher's, the focus keeper's and
// the movie list's.
void Tfrm_movieInfo::ConnectScreens() {
    if (ScreenHostInst) {
        // These functions hold a bare pointer to the pop-up, so they may not outlive it; the
        // destructor resets them.
        ScreenHostInst->MovieInfoScreen.Visible = [this] { return !isHidden(); };
        ScreenHostInst->MovieInfoScreen.KeyDown = [this](TKey& key, TShiftState shift) { FormKeyDown(key, shift); };
        ScreenHostInst->Playback.MovieInfoVisible = [this] { return !isHidden(); };
    }
    if (MovieHandlerInst) {
        TMovieScreenLinks& links = MovieHandlerInst->Screens;
        links.ShowMoviePopup = [this](const TVisMoviePtr& tile) {
            if (tile && tile->Movie && tile->Banner) ShowMovie(tile->Movie, tile->Banner->geometry());
        };
        links.PopupFormat = [this] { return formatlbl->text(); };
        links.ShowPopupPlayed = [this](const QString& date) {
            lbl_played->setText(date);
            // The label is only as wide as its last text, so a longer one would be cut off without
            // this.
            lbl_played->adjustSize();
        };
    }
}

Tfrm_movieInfo::~Tfrm_movieInfo() {
    if (frm_movieInfo == this) frm_movieInfo = nullptr;
    // The links call into this object, so they are emptied before it is gone.
    if (ScreenHostInst) {
        ScreenHostInst->MovieInfoScreen = TKeyScreen();
        ScreenHostInst->Playback.MovieInfoVisible = nullptr;
    }
    if (MovieHandlerInst) {
        TMovieScreenLinks& links = MovieHandlerInst->Screens;
        links.ShowMoviePopup = nullptr;
        links.PopupFormat = nullptr;
        links.ShowPopupPlayed = nullptr;
    }
}

QLabel* Tfrm_movieInfo::MakeLabel(const char* name, const QString& caption, int left, int top, int points) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(name);
    label->setFont(DesignFont(TextFont, PointsToPixels(points)));
    label->move(left, top);
    label->adjustSize();
    return label;
}

TJvImage* Tfrm_movieInfo::MakeImage(const char* name, int left, int top, int width, int height) {
    auto* image = new TJvImage(this);
    image->setObjectName(name);
    image->setGeometry(left, top, width, height);
    return image;
}

void Tfrm_movieInfo::FormCreate() {
    blurayavailImg->SetPicture(ResourceImage("BLURAY_AVAIL"));
    bluraynopeImg->SetPicture(ResourceImage("BLURAY_NOPE"));
    playBtnImg->SetPicture(ResourceImage("PLAY_BTN"));
    backBtnImg->SetPicture(ResourceImage("BACK_BTN"));
    for (TJvImage* frame : {playBtnBorder, backBtnBorder, formatborder}) {
        frame->SetPicture(ResourceImage("BORDER_MOVIEINFO"));
    }
    img_format->SetPicture(ResourceImage("BTN_TEMPLATE"));
    SetFontColor(formatlbl, clBlack);
}

// ------------------------------------------------------------------ filling

void Tfrm_movieInfo::ShowMovie(const TMoviePtr& movie, const QRect& banner) {
    // Without a movie the pop-up stays as it was, shown or hidden.
    if (!movie) return;
    movie_ = movie;
    SetBackColor(this, BackColor);
    for (QLabel* label : {lbl_mn, Label2, lbl_runtime, Label1, lbl_played, lbl_lf, lbl_hf}) {
        SetFontColor(label, FontColor);
    }
    // Beside the banner: on its right, or on its left for the right-hand columns.
    const int left = banner.left() < 1288 ? banner.left() + banner.width() + 8 : banner.left() - width() - 8;
    // The banner's place is relative to the main window, while a top-level window moves in screen
    // coordinates. A banner at 300 with width 200 puts the pop-up at 508; one at 1400 puts it at
    // 1400 - 540 - 8 = 852, each plus this origin.
    const QPoint origin = ScreenHostInst ? ScreenHostInst->geometry().topLeft() : QPoint();
    move(origin + QPoint(left, banner.top()));

    SetTitle(movie->imdbName);
    lbl_played->setText(movie->lastplayed);
    lbl_played->adjustSize();
    lbl_runtime->setText(movie->runtime);
    lbl_runtime->adjustSize();

    // Play is selected at every opening. From here on exactly one of the three frames is shown,
    // and the key methods keep it so.
    playBtnBorder->show();
    backBtnBorder->hide();
    formatborder->hide();
    blurayavailImg->setVisible(movie->onBluray);
    bluraynopeImg->setVisible(!movie->onBluray);
    ShowFormats();
    ShowSound();
    show();
    RaiseWindow(this);
}

// The title at size 25 at most, smaller when it is wider than the room of the widest title.
void Tfrm_movieInfo::SetTitle(const QString& title) {
    // The font and size are set anew, since fitting an earlier long title may have left them
    // smaller.
    lbl_mn->setFont(DesignFont(TextFont, PointsToPixels(TitlePoints)));
    lbl_mn->resize(TitleMaxWidth, TextLineHeight(lbl_mn->font()));
    SetFittedText(lbl_mn, title);
}

// Follows the order of the table and not that of the map's keys, because as text "1080p" sorts
// before "720p". Tags outside the table are left out.
QStringList Tfrm_movieInfo::MovieFormats() const {
    QStringList formats;
    for (const char* format : ChooserFormats) {
        if (movie_ && movie_->formats.contains(format)) formats.append(format);
    }
    return formats;
}

void Tfrm_movieInfo::ShowFormats() {
    // The chooser opens on the highest format, so there is nothing above it to step to.
    lbl_hf->hide();
    lbl_lf->setVisible(movie_->formats.size() > 1);
    const QStringList formats = MovieFormats();
    if (!formats.isEmpty()) formatlbl->setText(formats.last().toUpper());
}

void Tfrm_movieInfo::ShowSound() {
    QString text = movie_->sound;
    // Reading the media file is needed only while no sound text is known; the result is kept in
    // the movie and its row, so a later opening can skip it.
    if (text.isEmpty()) {
        QString video, subtitles;
        const QString fileName = movie_->GetHighestFormatFilename();
        GetMovieInfoFromFile(PathJoin(MovieFileFolder(*movie_, fileName), fileName), text, video, subtitles);
    }
    // Written by the movie's own row; a movie without a row has nothing to write.
    if (movie_->DBId > 0) {
        try {
            Tfr_options::SaveSQLOption("movies", "soundformats", text, "Id", QString::number(movie_->DBId));
        } catch (const std::exception& e) {
            // A failed save is only logged; the text is still kept in the movie and its picture
            // shown.
            logging("Error saving the sound format of " + movie_->imdbName + ": " + ExceptionMessage(e));
        }
    }
    movie_->sound = text;
    const QImage picture = GetMovieSoundImage(text);
    if (picture.isNull()) {
        soundimg->Clear();
    } else {
        soundimg->SetPicture(picture);
        soundimg->resize(picture.size());
    }
}

// ------------------------------------------------------------------ keys

void Tfrm_movieInfo::FormKeyDown(TKey& Key, TShiftState Shift) {
    // The modifiers must match exactly: F4 needs Alt alone, and Enter starts the alternate player
    // with Ctrl alone.
    if (Key == VK_LEFT || Key == VK_RIGHT) {
        PressedLeftRight(Key);
    } else if (Key == VK_UP || Key == VK_DOWN) {
        PressedUpDown();
    } else if (Key == VK_F4 && Shift == TShiftState(ssAlt)) {
        if (ScreenHostInst) ScreenHostInst->Terminate();
    } else if (Key == VK_RETURN) {
        PressedEnter(Shift == TShiftState(ssCtrl));
    }
    // Keys that did nothing here are consumed as well, so none reaches a handler behind the
    // pop-up.
    Key = 0;
}

// Switches between the format chooser and the buttons. Leaving the chooser always lands on Play,
// even if Back was selected before.
void Tfrm_movieInfo::PressedUpDown() {
    if (!formatborder->isHidden()) {
        formatborder->hide();
        playBtnBorder->show();
        backBtnBorder->hide();
    } else {
        playBtnBorder->hide();
        backBtnBorder->hide();
        formatborder->show();
    }
}

void Tfrm_movieInfo::PressedLeftRight(TKey Pressed) {
    // While the chooser is selected, left and right change the format, and a hidden arrow means
    // that there is none further that way.
    if (!formatborder->isHidden()) {
        if (Pressed == VK_LEFT && !lbl_lf->isHidden()) StepFormat(-1);
        if (Pressed == VK_RIGHT && !lbl_hf->isHidden()) StepFormat(1);
        return;
    }
    const bool onPlay = !playBtnBorder->isHidden();
    playBtnBorder->setHidden(onPlay);
    backBtnBorder->setHidden(!onPlay);
}

void Tfrm_movieInfo::StepFormat(int step) {
    const QStringList formats = MovieFormats();
    // The label shows the tag in capitals, the list holds it in lower case. With 720p, 1080p and
    // 2160p, "2160P" is found at 2; a step of -1 gives 1, so "1080P" is shown and both arrows are
    // visible. One more step reaches 0 and hides the left arrow.
    const qsizetype current = formats.indexOf(formatlbl->text().toLower());
    const qsizetype next = current + step;
    if (current < 0 || next < 0 || next >= formats.size()) {
        // Nothing further that way.
        (step < 0 ? lbl_lf : lbl_hf)->hide();
        return;
    }
    formatlbl->setText(formats.at(next).toUpper());
    if (step < 0) {
        lbl_hf->show();
        lbl_lf->setHidden(next == 0);
    } else {
        lbl_lf->show();
        lbl_hf->setHidden(next == formats.size() - 1);
    }
}

// With the format chooser selected neither button frame is shown, and Enter does nothing.
void Tfrm_movieInfo::PressedEnter(bool alt) {
    if (!playBtnBorder->isHidden()) {
        PlayMovie(alt);
    } else if (!backBtnBorder->isHidden()) {
        GoBack();
    }
}

void Tfrm_movieInfo::PlayMovie(bool alt) {
    const TMoviePtr movie = movie_;
    if (!movie || !ScreenHostInst) return;
    QString fileName = movie->formats.value(formatlbl->text().toLower());
    // When the label's text matches none of the movie's formats, the first file in the map is
    // played.
    if (fileName.isEmpty() && !movie->formats.isEmpty()) fileName = movie->formats.first();
    // The pop-up logs what it starts; it never resumes.
    logging(TScreenHost::PlayerProgram(alt));
    logging("\"" + PathJoin(MovieFileFolder(*movie, fileName), fileName) + "\" /fullscreen");
    ScreenHostInst->PlayMovie(movie, fileName, alt, false);
}

void Tfrm_movieInfo::GoBack() {
    hide();
    soundimg->Clear();
    HandMovieKeysBack();
    if (NavigationHandlerInst) NavigationHandlerInst->Visible = true;
}
