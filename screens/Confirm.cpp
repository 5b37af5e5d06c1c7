/*
 * Runs one shared question box. A caller picks a mode with SetConfirmMode, writes lbl_question
 * where the mode brings no text, and shows the box; showing it runs FormShow, which colours it,
 * fits the texts and sets the first highlight. Keys reach DoKeyDown, which moves the highlight
 * until Enter lets PressedEnter act on the highlighted button and the global ConfirmMode. The
 * border that shows is the only record of the highlight. The mode must be set before show(),
 * because FormShow chooses the first button by it.
 */
#include "screens/Confirm.h"

#include "screens/AppTheme.h"
#include "screens/DesignStage.h"
#include "screens/ScreenHost.h"
#include "screens/NavigationHandler.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "library/MoviesUpdate.h"
#include "library/SeriesDatabase.h"
#include "library/SeriesUpdate.h"
#include "screens/SerieHandler.h"

#include <QFile>
#include <QFontMetrics>

Tfrm_confirm* frm_confirm = nullptr;
TConfirmMode ConfirmMode = cmInfo;

namespace {
constexpr TColor BoxColor = 0x00030303;
constexpr TColor ButtonCaptionColor = 0x0001016B;
const QChar InfoGlyph(0xF05A);
const QChar WarningGlyph(0xF071);

// Designed places: the y of the button pictures and of their borders, and
// the x of border and picture (the caption lies on the picture) per button
// when all three show.
constexpr int ButtonTop = 262;
constexpr int BorderTop = 251;
constexpr int ButtonWidth = 137;
constexpr int ButtonHeight = 59;
// Left edges of one button's border and of its picture. The border starts 11 pixels further left,
// for instance 47 against 58, and being 159 wide it ends at 206, 11 past the picture's right edge
// at 195.
struct TButtonPlace {
    int Border;
    int Picture;
};
constexpr TButtonPlace ThreeYes{47, 58}, ThreeNo{232, 243}, ThreeBack{416, 427};
constexpr TButtonPlace TwoYes{143, 154}, TwoNo{320, 331};
}  // namespace

// The window has no parent or frame and stays on top, so it can lie over the other screens. It is
// built with all three buttons in place and stays hidden; the hooks are handed out last, when the
// controls they reach exist.
Tfrm_confirm::Tfrm_confirm() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("frm_confirm");
    setWindowTitle("Confirm");
    setFixedSize(623, 354);
    setAutoFillBackground(true);

    lbl_alerticon = new TJvLabel(this);
    lbl_alerticon->setObjectName("lbl_alerticon");
    lbl_alerticon->setGeometry(8, 16, 607, 96);
    lbl_alerticon->setAlignment(Qt::AlignCenter);
    lbl_alerticon->setFont(IconFont("Font Awesome 5 Free Solid", 85));
    SetFontColor(lbl_alerticon, clRed);

    lbl_question = new QLabel(this);
    lbl_question->setObjectName("lbl_question");
    lbl_question->setGeometry(8, 120, 607, 128);
    lbl_question->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbl_question->setWordWrap(true);
    lbl_question->setFont(DesignFont("Tahoma", 33));

    // Behind each button its highlight border, the picture, the caption on top.
    brd_yes = MakeImage("brd_yes", 159, 80);
    brd_no_ok = MakeImage("brd_no_ok", 158, 80);
    brd_back = MakeImage("brd_back", 159, 80);
    btn_yes = MakeImage("btn_yes", ButtonWidth, ButtonHeight);
    btn_no_ok = MakeImage("btn_no_ok", ButtonWidth, ButtonHeight);
    btn_back = MakeImage("btn_back", ButtonWidth, ButtonHeight);
    lbl_yes = MakeCaption("lbl_yes", "Yes");
    lbl_no_ok = MakeCaption("lbl_no_ok", "No");
    lbl_back = MakeCaption("lbl_back", "Back");
    for (TJvImage* border : {brd_yes, brd_no_ok, brd_back}) {
        border->SetPicture(ResourceImage("BORDER_MOVIEINFO"));
        border->hide();
    }
    for (TJvImage* button : {btn_yes, btn_no_ok, btn_back}) button->SetPicture(ResourceImage("BTN_TEMPLATE"));
    PlaceButton(brd_yes, lbl_yes, btn_yes, ThreeYes.Border, ThreeYes.Picture);
    PlaceButton(brd_no_ok, lbl_no_ok, btn_no_ok, ThreeNo.Border, ThreeNo.Picture);
    PlaceButton(brd_back, lbl_back, btn_back, ThreeBack.Border, ThreeBack.Picture);
    yes_ = noOk_ = back_ = true;
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setSingleShot(true);
    // The box is shared, so the time may run out when a question has already taken the notice's
    // place. Only a box still in cmError is closed; a question waits for its answer.
    connect(noticeTimer_, &QTimer::timeout, this, [this] {
        if (ConfirmMode == cmError) hide();
    });
    hide();
    ConnectScreens();
}

// The hooks capture this object, so they are emptied before it goes; otherwise a key or a question
// would call into a destroyed box. The global pointer is cleared only when it names this very box.
Tfrm_confirm::~Tfrm_confirm() {
    if (frm_confirm == this) frm_confirm = nullptr;
    if (ScreenHostInst) ScreenHostInst->ConfirmScreen = TKeyScreen();
    if (SerieHandlerInst) SerieHandlerInst->ConfirmUpdateBanner = nullptr;
    if (NavigationHandlerInst) NavigationHandlerInst->ConfirmSerieImages = nullptr;
}

// The box takes its places: the key dispatcher's, and the questions of the
// series grid (Ctrl+D) and of the series screen (Ctrl+U).
void Tfrm_confirm::ConnectScreens() {
    // This runs once, from the constructor, and passes over an instance that is still null, so the
    // host and both handlers have to exist before the box is created.
    if (ScreenHostInst) {
        ScreenHostInst->ConfirmScreen.Visible = [this] { return !isHidden(); };
        ScreenHostInst->ConfirmScreen.KeyDown = [this](TKey& key, TShiftState shift) { DoKeyDown(key, shift); };
    }
    if (SerieHandlerInst) {
        SerieHandlerInst->ConfirmUpdateBanner = [this](int top, int left) {
            SetConfirmMode(cmUpdateBanner);
            move(left, top);
            show();
            ActivateDesignWindow(ScreenHostInst);
        };
    }
    if (NavigationHandlerInst) {
        NavigationHandlerInst->ConfirmSerieImages = [this] {
            SetConfirmMode(cmSerieImages);
            show();
            ActivateDesignWindow(ScreenHostInst);
        };
    }
}

QLabel* Tfrm_confirm::MakeCaption(const char* name, const QString& caption) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(DesignFont("Tahoma", 48, true));
    return label;
}

TJvImage* Tfrm_confirm::MakeImage(const char* name, int width, int height) {
    auto* image = new TJvImage(this);
    image->setObjectName(name);
    image->resize(width, height);
    return image;
}

void Tfrm_confirm::PlaceButton(TJvImage* border, QLabel* label, TJvImage* picture, int borderLeft, int left) {
    border->move(borderLeft, BorderTop);
    picture->setGeometry(left, ButtonTop, ButtonWidth, ButtonHeight);
    label->setGeometry(left, ButtonTop, ButtonWidth, ButtonHeight);
}

// Only cmSerieImages and cmUpdateBanner bring their own question. In the other modes lbl_question
// keeps its last text until the caller writes a new one, which should happen before the box is
// shown so that FormShow can fit it.
void Tfrm_confirm::SetConfirmMode(TConfirmMode newmode) {
    ConfirmMode = newmode;
    lbl_alerticon->setText(newmode == cmInfo ? InfoGlyph : WarningGlyph);
    switch (newmode) {
        case cmSerieImages:
            SetButtons(true, true, true);
            lbl_no_ok->setText("No");
            lbl_question->setText("Do you want to delete the" + CrLf + "episodes from the database?");
            break;
        case cmUpdateBanner:
            SetButtons(true, true, true);
            lbl_no_ok->setText("No");
            lbl_question->setText("Do you want to only update the banner?" + CrLf + "(Choosing no will update the" +
                                  CrLf + "episodes of this show.)");
            break;
        case cmConfirm:
            SetButtons(true, true, false);
            lbl_no_ok->setText("No");
            break;
        case cmInfo:
        case cmError:
            SetButtons(false, true, false);
            lbl_no_ok->setText("Ok");
            break;
        case cmDeleteCollection:
            // Buttons and texts stay as the question before set them.
            break;
    }
}

void Tfrm_confirm::ShowNotice(const QString& headline, const QString& name) {
    SetConfirmMode(cmError);
    const QFontMetrics metrics(lbl_question->font());
    // Cut in the middle, so that the start of the name and its ending, such as a file extension,
    // both stay readable. The name has a line of its own, up to the label's full 607 pixels.
    lbl_question->setText(headline + CrLf + metrics.elidedText(name, Qt::ElideMiddle, lbl_question->width()));
    show();
    RaiseWindow(this);
    // The keys stay with the main window's screens, as with the box's questions.
    ActivateDesignWindow(ScreenHostInst);
    // Starting a running timer begins its time anew, so a second notice gets its full NoticeMs and
    // is not closed by the first one's time.
    noticeTimer_->start(NoticeMs);
}

void ShowPlayNotice(const QString& headline, const QString& fileName) {
    if (frm_confirm) frm_confirm->ShowNotice(headline, fileName);
}

// Shows or hides each caption with its picture, then picks the places by the number of buttons.
// The borders of buttons that remain are left alone here, as FormShow sets the highlight at the
// next show. The flags are kept for ButtonCount.
void Tfrm_confirm::SetButtons(bool Yes, bool No, bool Back) {
    yes_ = Yes;
    noOk_ = No;
    back_ = Back;
    const auto showButton = [](bool shown, QLabel* label, TJvImage* picture) {
        label->setVisible(shown);
        picture->setVisible(shown);
    };
    showButton(Yes, lbl_yes, btn_yes);
    showButton(No, lbl_no_ok, btn_no_ok);
    showButton(Back, lbl_back, btn_back);
    switch (int(Yes) + int(No) + int(Back)) {
        case 1:
            // A single button is taken to be No, captioned Ok. Its place in the row of three is
            // also the middle of the box: 243 plus half of 137 is 311.5, which is half of 623.
            for (QWidget* control : std::initializer_list<QWidget*>{btn_yes, lbl_yes, brd_yes, btn_back, lbl_back,
                                                                    brd_back}) {
                control->hide();
            }
            PlaceButton(brd_no_ok, lbl_no_ok, btn_no_ok, ThreeNo.Border, ThreeNo.Picture);
            break;
        case 2:
            PlaceButton(brd_yes, lbl_yes, btn_yes, TwoYes.Border, TwoYes.Picture);
            PlaceButton(brd_no_ok, lbl_no_ok, btn_no_ok, TwoNo.Border, TwoNo.Picture);
            // Back's border has to go with its button, or Highlighted could still name a button
            // that does not show.
            for (QWidget* control : std::initializer_list<QWidget*>{btn_back, lbl_back, brd_back}) control->hide();
            break;
        case 3:
            PlaceButton(brd_yes, lbl_yes, btn_yes, ThreeYes.Border, ThreeYes.Picture);
            PlaceButton(brd_no_ok, lbl_no_ok, btn_no_ok, ThreeNo.Border, ThreeNo.Picture);
            PlaceButton(brd_back, lbl_back, btn_back, ThreeBack.Border, ThreeBack.Picture);
            break;
        default:
            break;
    }
}

void Tfrm_confirm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void Tfrm_confirm::FormShow() {
    const bool dark = ThemeKind == TTheme::Dark;
    // The box is set against the theme, light with dark text in the dark theme and dark with white
    // text otherwise, so that it stands out from the screen behind it.
    SetBackColor(this, dark ? clWhite : BoxColor);
    SetFontColor(lbl_question, dark ? BoxColor : clWhite);
    for (QLabel* caption : {lbl_yes, lbl_no_ok, lbl_back}) SetFontColor(caption, ButtonCaptionColor);
    // The notice modes show no Yes button, so their highlight has to start on Ok; if it lay on the
    // hidden Yes, Enter would answer Yes.
    Highlight(ConfirmMode == cmInfo || ConfirmMode == cmError ? TButton::NoOk : TButton::Yes);
    move(DesignScreenRect().center() - rect().center());
    lbl_alerticon->setFont(IconFont("Font Awesome 5 Free Solid", 85));
    // The question may have been set by whoever asks.
    for (QLabel* label : std::initializer_list<QLabel*>{lbl_alerticon, lbl_question, lbl_yes, lbl_no_ok, lbl_back}) {
        FitLabelText(label);
    }
    // The captions lie on their pictures.
    for (QLabel* caption : {lbl_yes, lbl_no_ok, lbl_back}) caption->raise();
}

// Asks isHidden() and not isVisible(), because a child of a hidden window is never visible, even
// when it would show together with its parent. The result thus does not depend on the box being
// open.
Tfrm_confirm::TButton Tfrm_confirm::Highlighted() const {
    if (!brd_yes->isHidden()) return TButton::Yes;
    if (!brd_no_ok->isHidden()) return TButton::NoOk;
    if (!brd_back->isHidden()) return TButton::Back;
    return TButton::None;
}

void Tfrm_confirm::Highlight(TButton button) {
    brd_yes->setVisible(button == TButton::Yes);
    brd_no_ok->setVisible(button == TButton::NoOk);
    brd_back->setVisible(button == TButton::Back);
}

int Tfrm_confirm::ButtonCount() const { return int(yes_) + int(noOk_) + int(back_); }

void Tfrm_confirm::DoKeyDown(TKey& Key, TShiftState) {
    if (isHidden()) return;
    // Read once, before the highlight moves: the tests below compare with this copy, so one key
    // press moves the highlight by one button and does not run on through the tests that follow.
    const TButton current = Highlighted();
    const int buttons = ButtonCount();
    switch (Key) {
        case VK_LEFT:
            if (buttons == 3) {
                if (current == TButton::Yes) Highlight(TButton::Back);
                if (current == TButton::NoOk) Highlight(TButton::Yes);
                if (current == TButton::Back) Highlight(TButton::NoOk);
            } else if (buttons == 2) {
                if (current == TButton::Yes) Highlight(TButton::NoOk);
                if (current == TButton::NoOk) Highlight(TButton::Yes);
            }
            break;
        case VK_RIGHT:
            if (current == TButton::Yes && buttons >= 2) Highlight(TButton::NoOk);
            if (buttons == 3) {
                if (current == TButton::NoOk) Highlight(TButton::Back);
                if (current == TButton::Back) Highlight(TButton::Yes);
            }
            break;
        case VK_RETURN:
            PressedEnter();
            break;
        default:
            break;
    }
}

void Tfrm_confirm::PressedEnter() {
    // Answer and mode are read before the messages run, since what runs there may put a new
    // question on the box and change both.
    const TButton answer = Highlighted();
    const TConfirmMode mode = ConfirmMode;
    hide();
    LetMessagesRun();
    if (answer == TButton::Back || answer == TButton::None) return;
    const bool yes = answer == TButton::Yes;
    switch (mode) {
        case cmSerieImages:
            DeleteSeriesImages(yes);
            break;
        case cmUpdateBanner:
            if (SerieHandlerInst) SerieHandlerInst->UpdateSerie(yes);
            break;
        case cmDeleteCollection:
            if (yes && CollectionToDelete) {
                // Taken out of the member before anything is deleted, so that a later Yes cannot
                // delete the same collection again; the local copy still names it for the
                // callback.
                const TCollectionItemPtr deleted = std::exchange(CollectionToDelete, nullptr);
                RemoveCollection(deleted);
                if (CollectionDeleted) CollectionDeleted(deleted);
            }
            break;
        default:
            break;
    }
}

// Works from the lists in memory and loads those that are empty, because the names of the picture
// files are made from the season names and episode ids. Pictures go with either value of fromDB;
// rows go only when it is true and the database is connected.
void Tfrm_confirm::DeleteSeriesImages(bool fromDB) {
    if (!SerieHandlerInst) return;
    const TSeriePtr serie = SerieHandlerInst->serieSelected;
    if (!serie) return;
    // A refresh writes these rows and pictures while messages run.
    if (RefreshRunning()) {
        logging("A refresh is running: the pictures of " + serie->Folder + " stay");
        return;
    }
    const bool withRows = fromDB && myCon().Connected();
    if (serie->Seasons.empty()) SerieHandlerInst->LoadSeasons(serie);
    QFile::remove(CachedImagePath(TImageKind::SeriesBanner, serie->Folder));
    serie->Banner = NewPicture();
    // Still empty after loading means a series without seasons, whose episodes hang on the series
    // itself. Their rows are deleted by series id, as (0, DbId), those of a season by season id,
    // as (SeasonId, 0).
    if (serie->Seasons.empty()) {
        if (serie->Episodes.empty()) SerieHandlerInst->LoadEpisodesFromDB(nullptr, serie);
        // The episodes must be loaded before their rows are deleted, since the ids in those rows
        // name the still files.
        DeleteEpisodeImages(serie->Episodes, fromDB);
        if (withRows) DeleteEpisodes(0, serie->DbId);
    }
    const TSeasonList seasons = serie->Seasons;
    for (const TSeasonPtr& season : seasons) {
        if (season->Episodes.empty()) SerieHandlerInst->LoadEpisodesFromDB(season, serie);
        QFile::remove(CachedImagePath(TImageKind::SeasonPoster, serie->Folder + "-" + season->Name));
        season->Banner = NewPicture();
        DeleteEpisodeImages(season->Episodes, fromDB);
        if (withRows) DeleteEpisodes(season->SeasonId, 0);
    }
    if (!NavigationHandlerInst) return;
    const auto tile =
        std::dynamic_pointer_cast<TVisSerie>(NavigationHandlerInst->Tile(NavigationHandlerInst->GetVisItemSelected()));
    if (!tile || !tile->Serie) return;
    // The tile's series may be the very object handled above, so its id is cleared only now, after
    // DeleteEpisodes has used it.
    tile->Serie->DbId = 0;
    if (tile->Banner) tile->Banner->SetPicture(ResourceImage("DEF_SEASON"));
    if (tile->Name) {
        tile->Name->setText(tile->Serie->Folder);
        tile->Name->show();
    }
}

void Tfrm_confirm::DeleteEpisodeImages(const TEpisodeList& episodes, bool fromdb) {
    QStringList fileNames;
    const TEpisodeList list = episodes;
    for (const TEpisodePtr& episode : list) {
        if (episode->Id != 0) {
            // Has to come before Id is set to 0 below: the id names the still file and finds the
            // tiles that show the episode.
            QFile::remove(CachedImagePath(TImageKind::EpisodeStill, QString::number(episode->Id)));
            if (SerieHandlerInst) {
                for (const TVisEpisodePtr& tile : SerieHandlerInst->newestEpisodes) {
                    if (!tile->Episode || tile->Episode->Id != episode->Id) continue;
                    if (tile->Banner) tile->Banner->SetPicture(ResourceImage("DEF_EPISODE"));
                    if (fromdb && tile->Name) tile->Name->clear();
                }
            }
        }
        // A still grabbed for a file without a row is named after the file.
        QFile::remove(CachedImagePath(TImageKind::EpisodeStill, episode->Filename));
        fileNames << episode->Filename;
        episode->Banner = NewPicture();
        if (fromdb) {
            // The row is gone: the episode stands as a file without one, so
            // that the next refresh makes its row anew.
            episode->Name = episode->Filename;
            episode->Id = 0;
            episode->Airdate.clear();
            episode->InfoLoaded = false;
        }
    }
    ResetNotFound(fileNames);
}
