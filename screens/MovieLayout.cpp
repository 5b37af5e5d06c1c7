/*
 * Fills and runs the full-screen movie page. The Show overloads set the page's movie and
 * collection place, FillMoviePage writes them into the controls, and ShowLayout then shows the
 * page and builds the button list with the first button highlighted. Keys and playback news come
 * in through the links of ConnectScreens; Enter acts on the hint of the highlighted button. The
 * state of the page is kept in file-level variables, so PageMovie, PageCollectionIndex and
 * PageButtonIndex have to be changed together with what is drawn. Refreshing, stepping through a
 * collection and going back first empty the page with ClearMoviePage, under a busy flag that
 * blocks a second Enter.
 */
#include "screens/MovieLayout.h"

#include "screens/AppTheme.h"
#include "screens/ScreenHost.h"
#include "screens/NavigationHandler.h"
#include "options/OptionsMenu.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "library/ImageCache.h"
#include "options/OptionsMovieCollections.h"
#include "platform/AppFolder.h"
#include "platform/Memory.h"
#include "screens/MovieHandler.h"

#include <QFile>
#include <QFontMetrics>
#include <QScopeGuard>
#include <optional>

// The movie on the page. ClearMoviePage leaves it set, because GoBack still needs its id
// afterwards.
TMoviePtr PageMovie;
// Collection id and place of the shown movie. Both are -1 unless the page was opened from the home
// screen, and then Previous and Next stay hidden.
int PageCollectionId = -1;
int PageCollectionIndex = -1;
TMovieSourceOpen PageSource = TMovieSourceOpen::SourceHandler;
// The buttons in the order the highlight moves through them, hidden ones included; PageButtonIndex
// counts in this list. It is empty until the page is first shown. The guarded pointers here and in
// the cast lists turn null when a control is deleted.
QList<QPointer<TButtonPanel>> PageButtons;
int PageButtonIndex = 0;
QList<QPointer<TJvImage>> CastImages;
QList<QPointer<QLabel>> CastLabels;
TMoviePageLinks MoviePageLinks;
Tfr_movieLayout* fr_movieLayout = nullptr;

namespace {

constexpr int MaxCastPhotos = 13;
constexpr int PlotWidth = 1200;
constexpr int PlotHeight = 177;
constexpr int PageRight = 1896;
// This order becomes the order of PageButtons. The last two must stay neighbours, since
// SetLayoutButtons goes from one to the other by a step of one.
const char* const ButtonWords[] = {"play", "resume", "back", "update", "previousmovie", "nextmovie"};
const char* const TextFont = "Comic Sans MS";

// Font sizes of the design are points at 96 DPI.
int PointsToPixels(int points) { return qRound(points * 96.0 / 72.0); }

void SetPointSize(QWidget* control, int points) {
    QFont font = control->font();
    font.setPixelSize(PointsToPixels(points));
    control->setFont(font);
}

// Line breaks of the stored texts are CR LF.
QString DisplayLines(const QString& text) { return QString(text).replace("\r\n", "\n"); }

// The longest start of `text`, cut at a word and ending in "...", that fits
// the box when word-wrapped.
QString ElideWords(const QString& text, const QFont& font, int width, int height) {
    const QFontMetrics metrics(font);
    // The rectangle is practically endless in height, so only the width makes the text wrap and
    // the height that comes back is the one it really needs.
    auto fits = [&](const QString& candidate) {
        return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, candidate).height() <= height;
    };
    if (fits(text)) return text;
    const QStringList words = text.split(' ');
    qsizetype low = 0, high = words.size();  // words[0, low) fit, words[0, high) do not
    // Halves the range until the two bounds are neighbours. With 10 words of which 6 fit: 5 fits,
    // 7 does not, 6 fits, and the loop ends at 6. The dots are part of every test, so the result
    // with them still fits. If not even one word fits, only the dots remain.
    while (high - low > 1) {
        const qsizetype mid = (low + high) / 2;
        if (fits(QStringList(words.mid(0, mid)).join(' ') + "...")) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return QStringList(words.mid(0, low)).join(' ') + "...";
}

// Holds a busy flag for a scope, also when the work fails.
class TBusyHold {
public:
    explicit TBusyHold(bool& flag) : flag_(flag) { flag_ = true; }
    // Sets the flag to false and not back to its former value, so holds on the same flag must not
    // be nested.
    ~TBusyHold() { flag_ = false; }
    TBusyHold(const TBusyHold&) = delete;
    TBusyHold& operator=(const TBusyHold&) = delete;

private:
    bool& flag_;
};

bool FileExists(const QString& path) { return TScreenHost::FileExists(path); }

QString MovieImagePath(TImageKind kind, int id) { return CachedImagePath(kind, QString::number(id)); }

// The movie list's side of the page.
TMoviePtr ReloadMovieInfo(const TMoviePtr& movie) {
    // Without a movie list there is nothing to reload from, and the page goes on with the movie it
    // has.
    return MovieHandlerInst ? MovieHandlerInst->LoadMovieInfo(movie) : movie;
}

void ShowMovieGrid() {
    if (!NavigationHandlerInst) return;
    // The grid gets its tiles before it is made visible.
    if (MovieHandlerInst) NavigationHandlerInst->Load(MovieHandlerInst->VisMovies);
    NavigationHandlerInst->Visible = true;
}

// The entry of the home rows' collections with that id (the first one).
TMovieCollectionPtr HomeMovieCollection(int CollectionId) {
    if (!MovieHandlerInst) return nullptr;
    for (const TMovieCollectionPtr& entry : MovieHandlerInst->MovieCollections) {
        // The entry is the shared one of the home rows, so a change that SetNextMovie makes to it
        // is seen there too.
        if (entry && entry->Id == CollectionId) return entry;
    }
    return nullptr;
}

int GetCollectionLatestMovieId(int CollectionId) {
    return MovieHandlerInst ? MovieHandlerInst->GetCollectionLatestMovieId(CollectionId) : -1;
}

void RebuildMovieCollections() {
    if (MoviePageLinks.CreateMovieCollections) MoviePageLinks.CreateMovieCollections();
}

}  // namespace

// ------------------------------------------------------------------ texts

QString FormatRuntime(const QString& runtime) {
    if (runtime == "--") return runtime;
    // "135 min" becomes "135" and then "2hr 15min". A text that is no plain number after this,
    // such as "1h 30min", is returned unchanged.
    QString minutesText = runtime.toLower();
    minutesText.remove(' ');
    minutesText.remove("min");
    bool ok = false;
    const int minutes = minutesText.toInt(&ok);
    if (!ok) return runtime;
    return QString("%1hr %2min").arg(minutes / 60).arg(minutes % 60);
}

QString MovieTitleOf(const QString& imdbName) {
    // Cuts at the first bracket: "Alien (1979)" gives "Alien" here and "1979" in MovieYearOf. A
    // name without a bracket is all title and has no year.
    const qsizetype open = imdbName.indexOf('(');
    if (open < 0) return imdbName.trimmed();
    // The title ends with the blank before the year.
    QString title = imdbName.left(open);
    if (title.endsWith(' ')) title.chop(1);
    return title;
}

QString MovieYearOf(const QString& imdbName) {
    const qsizetype open = imdbName.indexOf('(');
    if (open < 0) return QString();
    QString year = imdbName.mid(open + 1);
    year.remove(' ');
    year.remove(')');
    return year;
}

QString FormatGenres(const QString& genres) {
    QString text = genres;
    // The blanks go first, since the replacement puts in blanks of its own that have to stay:
    // "Action || Drama" becomes "Action, Drama".
    text.remove(' ');
    text.replace("||", ", ");
    return text;
}

QString ResumeFromText(qint64 PlayPosition) {
    // The position is in milliseconds: 5025000 is 5025 seconds, shown as "From: 01:23:45".
    const qint64 seconds = PlayPosition / 1000;
    return QString::asprintf("From: %.2lld:%.2lld:%.2lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

QString GetPageFormat(const TMovie& movie) {
    // Picks the highest of the listed formats. A movie that has none of them, for example only
    // 360p, gets its first key, and one without files an empty text.
    for (const char* tag : {"2160p", "1080p", "720p", "480p"}) {
        if (movie.formats.contains(tag)) return tag;
    }
    return movie.formats.isEmpty() ? QString() : movie.formats.firstKey();
}

// ------------------------------------------------------------------ the frame

Tfr_movieLayout::Tfr_movieLayout(QWidget* parent) : QFrame(parent) {
    setObjectName("fr_movieLayout");
    setGeometry(0, 0, 1920, 1080);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);

    // Controls made later lie above earlier ones: the backdrop is at the bottom, the shade over
    // it, and the poster and texts on top.
    img_backdrop = new TJvImage(this);
    img_backdrop->setObjectName("img_backdrop");
    img_backdrop->setGeometry(0, 0, 1920, 1080);
    img_background = new TJvImage(this);
    img_background->setObjectName("img_background");
    img_background->setGeometry(0, 0, 1920, 1080);
    img_movie = new TJvImage(this);
    img_movie->setObjectName("img_movie");
    img_movie->setGeometry(24, 24, 282, 393);

    // Each text has the room up to the next one or the page's edge.
    lbl_moviename = MakeLabel("lbl_moviename", QString(), QRect(330, 20, PageRight - 330, 60));
    lbl_year = MakeLabel("lbl_year", QString(), QRect(330, 84, 90, 30));
    lbl_length = MakeLabel("lbl_length", QString(), QRect(430, 84, 180, 30));
    lbl_genres = MakeLabel("lbl_genres", QString(), QRect(620, 84, PageRight - 620, 30));
    lbl_director = MakeLabel("lbl_director", QString(), QRect(330, 118, PageRight - 330, 26));
    lbl_plot = MakeLabel("lbl_plot", QString(), QRect(330, 146, PlotWidth, PlotHeight));
    lbl_plot->setWordWrap(true);
    lbl_videoformat_head = MakeLabel("lbl_videoformat_head", "Video:", QRect(330, 340, 100, 30));
    lbl_videoformat = MakeLabel("lbl_videoformat", QString(), QRect(440, 340, 310, 175));
    lbl_soundformat_head = MakeLabel("lbl_soundformat_head", "Sound:", QRect(760, 340, 100, 30));
    lbl_soundformat = MakeLabel("lbl_soundformat", QString(), QRect(870, 340, 520, 175));
    lbl_subtitles_head = MakeLabel("lbl_subtitles_head", "Subtitles", QRect(1400, 340, PageRight - 1400, 30));
    lbl_subtitles = MakeLabel("lbl_subtitles", QString(), QRect(1400, 372, PageRight - 1400, 143));
    lbl_outdated = MakeLabel("lbl_outdated", "Movie info is outdated!", QRect(330, 520, PageRight - 330, 60));
    lbl_outdated->hide();
    lbl_lastplayed = MakeLabel("lbl_lastplayed", QString(), QRect(24, 430, 282, 30));
    lbl_resumefrom = MakeLabel("lbl_resumefrom", QString(), QRect(300, 672, 400, 50));
    lbl_resumefrom->hide();

    pnl_playmovie = MakeButton("pnl_playmovie", "play", "Play Movie", 24, 256);
    pnl_resume = MakeButton("pnl_resume", "resume", "Resume", 300, 185);
    pnl_back = MakeButton("pnl_back", "back", "Back", 505, 137);
    pnl_updateinfo = MakeButton("pnl_updateinfo", "update", "Update Info", 662, 250);
    pnl_previousmovie = MakeButton("pnl_previousmovie", "previousmovie", "Previous", 1536, 204);
    pnl_nextmovie = MakeButton("pnl_nextmovie", "nextmovie", "Next", 1760, 136);

    updating = new TLoadingAnimation(this);
    updating->setObjectName("updating");
    updating->setGeometry(932, 600, 64, 64);
    updating->hide();
    loading = new TLoadingAnimation(this);
    loading->setObjectName("loading");
    loading->setGeometry((1920 - 100) / 2, (1080 - 100) / 2, 100, 100);
    loading->hide();

    // Needs all the controls above, as it sets fonts and colours on them; the links come last,
    // once the page can answer them.
    SetTheme();
    hide();
    fr_movieLayout = this;
    ConnectScreens();
}

Tfr_movieLayout::~Tfr_movieLayout() {
    if (fr_movieLayout == this) fr_movieLayout = nullptr;
    if (ScreenHostInst) {
        ScreenHostInst->MovieLayoutScreen = TKeyScreen();
        TPlaybackScreens& playback = ScreenHostInst->Playback;
        playback.MoviePageVisible = nullptr;
        playback.GetMovie = nullptr;
        playback.SetPlayTime = nullptr;
        playback.SetNextMovie = nullptr;
        playback.SetLayoutButtons = nullptr;
        playback.SelectPlayButton = nullptr;
    }
    if (MovieHandlerInst) {
        TMovieScreenLinks& links = MovieHandlerInst->Screens;
        links.ShowMoviePage = nullptr;
        links.ShowMoviePageModern = nullptr;
        links.MoviePageVisible = nullptr;
        links.ShowPageLastPlayed = nullptr;
    }
}

// The page takes its places: the key dispatcher's, the player poll's and
// the movie list's.
void Tfr_movieLayout::ConnectScreens() {
    // The links may be called when the page is gone, so each one that uses it tests this guarded
    // pointer first.
    const QPointer<Tfr_movieLayout> self(this);
    const auto visible = [self] { return self && !self->isHidden(); };
    if (ScreenHostInst) {
        ScreenHostInst->MovieLayoutScreen.Visible = visible;
        ScreenHostInst->MovieLayoutScreen.KeyDown = [self](TKey& key, TShiftState shift) {
            if (self) self->DoKeyDown(key, shift);
        };
        TPlaybackScreens& playback = ScreenHostInst->Playback;
        playback.MoviePageVisible = visible;
        playback.GetMovie = [] { return PageMovie; };
        playback.SetPlayTime = [self](qint64 position, qint64 length) {
            if (self) self->SetPlayTime(position, length);
        };
        playback.SetNextMovie = [self] {
            if (self) self->SetNextMovie();
        };
        playback.SetLayoutButtons = [self] {
            if (self) self->SetLayoutButtons();
        };
        playback.SelectPlayButton = [self] {
            if (self) self->SelectPlayButton();
        };
    }
    if (MovieHandlerInst) {
        TMovieScreenLinks& links = MovieHandlerInst->Screens;
        links.ShowMoviePage = [self](const TVisMoviePtr& tile) {
            if (self) self->Show(tile, TMovieSourceOpen::SourceHandler);
        };
        links.ShowMoviePageModern = [self](const TNewMoviePtr& movie, TMovieSourceOpen source) {
            if (self) self->Show(movie, source);
        };
        links.MoviePageVisible = visible;
        links.ShowPageLastPlayed = [self](const QString& text) {
            if (self) SetFittedText(self->lbl_lastplayed, text);
        };
        // Works on the movie list alone and not on the page, so the destructor has no need to take
        // it back.
        MoviePageLinks.CreateMovieCollections = [] {
            if (MovieHandlerInst) MovieHandlerInst->CreateMovieCollections();
        };
    }
}

QLabel* Tfr_movieLayout::MakeLabel(const char* name, const QString& caption, const QRect& room) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setFont(DesignFont(TextFont, PointsToPixels(16)));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(room);
    SetFittedText(label, caption);
    return label;
}

TButtonPanel* Tfr_movieLayout::MakeButton(const char* name, const char* hint, const QString& caption, int left,
                                         int width) {
    auto* panel = new TButtonPanel(caption, this);
    panel->setObjectName(name);
    panel->Hint = hint;
    panel->setAlignment(Qt::AlignCenter);
    panel->setGeometry(left, 600, width, 64);
    panel->setFont(DesignFont(TextFont, PointsToPixels(32)));
    return panel;
}

QList<TButtonPanel*> Tfr_movieLayout::ButtonPanels() const {
    // Direct children only, in no order to rely on; ShowLayout sorts them by ButtonWords.
    return findChildren<TButtonPanel*>(Qt::FindDirectChildrenOnly);
}

void Tfr_movieLayout::SetTheme() {
    SetBackColor(this, BackColor);
    img_background->SetPicture(LoadResourcePicture(
        ThemeKind == TTheme::Dark ? "MOVIEPAGE_SHADE" : "MOVIEPAGE_SHADE_LIGHT", QSize(1920, 1080)));
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // Buttons and pictures are labels too and would turn up here; the buttons get their own
        // size and colours below.
        if (qobject_cast<TButtonPanel*>(label) || qobject_cast<TJvImage*>(label)) continue;
        // The cast texts keep the sizes FillCast measured them with; a new size would no longer
        // match their heights.
        if (CastLabels.contains(label)) continue;
        SetPointSize(label, 16);
        SetFontColor(label, FontColor);
        // The plot is cut at a word by SetPlot, so its font is not made smaller to fit.
        if (label != lbl_plot) FitLabelText(label);
    }
    for (TButtonPanel* panel : ButtonPanels()) {
        SetPointSize(panel, 32);
        SetBackColor(panel, PanelColor);
    }
    // The highlight is a font colour, so a change of theme has to draw it again for each button.
    // Before the first opening there is no list yet, and the buttons get the plain colour
    // directly.
    for (int i = 0; i < PageButtons.size(); ++i) DrawButton(i, i == PageButtonIndex && !isHidden());
    if (PageButtons.isEmpty()) {
        for (TButtonPanel* panel : ButtonPanels()) SetFontColor(panel, ButtonTextColor);
    }
    // The loop above gave every text size 16; these have sizes of their own and must be fitted
    // again.
    SetPointSize(lbl_moviename, 28);
    SetPointSize(lbl_outdated, 28);
    SetFontColor(lbl_outdated, 0x00FF0000);  // blue
    SetPointSize(lbl_director, 12);
    for (QLabel* label : {lbl_moviename, lbl_outdated, lbl_director}) FitLabelText(label);
}

// ------------------------------------------------------------------ opening

void Tfr_movieLayout::Show(const TNewMoviePtr& Movie, TMovieSourceOpen Source) {
    if (!Movie || !Movie->Movie) return;
    // Only an opening from the home screen brings a collection place. Resetting it otherwise keeps
    // the place of an earlier opening from bringing back Previous and Next.
    if (Source == TMovieSourceOpen::SourceHome) {
        PageCollectionId = Movie->CollectionId;
        PageCollectionIndex = Movie->CollectionIndex;
    } else {
        PageCollectionId = -1;
        PageCollectionIndex = -1;
    }
    PageMovie = Movie->Movie;
    // Filled while still hidden on a first opening, so the page appears complete. ShowLayout has
    // to follow, because it rebuilds the button list and puts the highlight on the first button.
    FillMoviePage();
    ShowLayout(Source);
}

void Tfr_movieLayout::Show(const TVisMoviePtr& Movie, TMovieSourceOpen Source) {
    if (Movie) Show(Movie->Movie, Source);
}

void Tfr_movieLayout::Show(const TMoviePtr& Movie, TMovieSourceOpen Source) {
    if (!Movie) return;
    PageCollectionId = -1;
    PageCollectionIndex = -1;
    PageMovie = Movie;
    FillMoviePage();
    ShowLayout(Source);
}

void Tfr_movieLayout::ShowLayout(TMovieSourceOpen Source) {
    show();
    raise();
    PageSource = Source;
    PageButtons.clear();
    const QList<TButtonPanel*> panels = ButtonPanels();
    // Going through the words on the outside gives the list their order, whatever order the panels
    // come in.
    for (const char* word : ButtonWords) {
        for (TButtonPanel* panel : panels) {
            if (panel->Hint.contains(QLatin1String(word))) PageButtons.append(panel);
        }
    }
    for (int i = 0; i < PageButtons.size(); ++i) DrawButton(i, false);
    PageButtonIndex = 0;
    DrawButton(0, true);
}

// ------------------------------------------------------------------ filling

void Tfr_movieLayout::FillMoviePage() {
    updating->hide();
    lbl_outdated->hide();
    if (!PageMovie) return;
    TMovie& movie = *PageMovie;
    // Written into the movie itself, so the text stays there after the page is closed.
    if (movie.video.isEmpty()) movie.video = "Need update...";
    // Sound texts written by an earlier form of the label builder.
    const QString sound = movie.sound.toLower();
    if (sound.contains("with") || sound.contains("/") || movie.sound == "DTS-HD Master Audio") lbl_outdated->show();

    SetFittedText(lbl_moviename, MovieTitleOf(movie.imdbName));
    SetFittedText(lbl_year, MovieYearOf(movie.imdbName));
    SetFittedText(lbl_director, "Directed by " + movie.director);
    SetFittedText(lbl_length, FormatRuntime(movie.runtime));
    SetFittedText(lbl_genres, FormatGenres(movie.genres));
    SetPlot(movie.plotsummary);
    SetFittedText(lbl_lastplayed, "Last played: " + movie.lastplayed);
    SetFittedText(lbl_soundformat, DisplayLines(movie.sound));
    SetFittedText(lbl_videoformat, DisplayLines(movie.video));
    SetFittedText(lbl_subtitles, DisplayLines(movie.subtitles));
    lbl_subtitles_head->setHidden(movie.subtitles.isEmpty());
    lbl_subtitles->setHidden(movie.subtitles.isEmpty());

    ShowPoster();
    const QString backdrop = MovieImagePath(TImageKind::MovieBackdrop, movie.DBId);
    // Without the option or the file the backdrop is not touched; a refill relies on
    // ClearMoviePage having emptied it.
    if (GetOption("usebackdrops") == "1" && FileExists(backdrop)) img_backdrop->SetPicture(QPixmap(backdrop));
    if (GetOption("useactorimgs") == "1") FillCast();
    // Comes after the movie's data, as the buttons depend on its play position.
    SetLayoutButtons();
}

void Tfr_movieLayout::SetPlot(const QString& text) {
    lbl_plot->resize(PlotWidth, PlotHeight);
    lbl_plot->setText(ElideWords(text, lbl_plot->font(), PlotWidth, PlotHeight));
}

void Tfr_movieLayout::ShowPoster() {
    TMovie& movie = *PageMovie;
    const QString poster = MovieImagePath(TImageKind::MoviePoster, movie.DBId);
    // The picture is read from disk once and then kept in the movie. A new file on disk is
    // therefore not noticed here, which is why UpdatePoster loads it into the banner itself.
    if (movie.banner->IsEmpty() && FileExists(poster)) movie.banner->LoadFromFile(poster);
    if (!movie.banner->IsEmpty()) {
        img_movie->SetPicture(movie.banner->ToPixmap());
    } else {
        img_movie->SetPicture(ResourceImage("DEF_SEASON"));
    }
}

void Tfr_movieLayout::FillCast() {
    // The old row goes first, even when the new movie has no cast. Deleting through a pointer that
    // has turned null does nothing.
    for (const QPointer<TJvImage>& image : CastImages) delete image.data();
    for (const QPointer<QLabel>& label : CastLabels) delete label.data();
    CastImages.clear();
    CastLabels.clear();
    if (!PageMovie->castlist) return;
    const auto makeCastLabel = [this](const QString& text, int points, int left, int top) {
        auto* label = new QLabel(text, this);
        label->setFont(DesignFont(TextFont, PointsToPixels(points)));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        SetFontColor(label, FontColor);
        // The width is fixed, so the height is measured from the wrapped text; the label of the
        // role is placed below it by that height.
        const int height = QFontMetrics(label->font())
                               .boundingRect(QRect(0, 0, 158, 1 << 20), Qt::TextWordWrap | Qt::AlignHCenter, text)
                               .height();
        label->setGeometry(left, top, 158, height);
        label->show();
        CastLabels.append(label);
        return label;
    };
    int shown = 0;
    for (const TCastMemberPtr& member : *PageMovie->castlist) {
        if (shown >= MaxCastPhotos) break;
        if (!member) continue;
        const QString photo = MovieImagePath(TImageKind::ActorPhoto, member->Id);
        // Members without a photo do not count in shown, so the row has no holes. If the second
        // member has none, the third takes the place at 24 + 178 = 202.
        if (!FileExists(photo)) continue;
        const int left = 24 + 178 * shown;
        auto* image = new TJvImage(this);
        image->setGeometry(left, 736, 158, 237);
        image->SetPicture(QPixmap(photo).scaled(158, 237, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        image->setScaledContents(false);
        image->setAlignment(Qt::AlignCenter);
        image->show();
        CastImages.append(image);
        QLabel* name = makeCastLabel(member->Name, 18, left, 978);
        // A name that wraps to two lines pushes the role down; 5 pixels stay between them.
        makeCastLabel(member->Character, 12, left, 978 + name->height() + 5);
        ++shown;
    }
}

void Tfr_movieLayout::ClearMoviePage() {
    img_movie->Clear();
    img_backdrop->Clear();
    for (const QPointer<TJvImage>& image : CastImages) delete image.data();
    for (const QPointer<QLabel>& label : CastLabels) delete label.data();
    CastImages.clear();
    CastLabels.clear();
    // After the pictures are released, so that their memory can be given back.
    TrimWorkingSet();
    LetMessagesRun();
    // The video, sound and subtitle texts are not emptied here; FillMoviePage overwrites them.
    for (QLabel* label : {lbl_moviename, lbl_director, lbl_year, lbl_length, lbl_genres, lbl_plot, lbl_lastplayed}) {
        label->clear();
    }
    LetMessagesRun();
}

// ------------------------------------------------------------------ buttons

void Tfr_movieLayout::SetLayoutButtons() {
    const bool resume = PageMovie && IsResumeOffered(PageMovie->PlayPosition, PageMovie->PlayLength);
    if (resume) {
        // With Resume shown, Back is at 505, which puts Update Info at 505 + 137 + 20 = 662.
        // Without it Back moves to 300 and Update Info to 457, so no gap is left in the row.
        pnl_resume->show();
        pnl_back->move(505, pnl_back->y());
        SetFittedText(lbl_resumefrom, ResumeFromText(PageMovie->PlayPosition));
        lbl_resumefrom->show();
    } else {
        pnl_resume->hide();
        lbl_resumefrom->hide();
        lbl_resumefrom->clear();
        pnl_back->move(pnl_resume->x(), pnl_back->y());
    }
    pnl_updateinfo->move(pnl_back->x() + pnl_back->width() + 20, pnl_updateinfo->y());
    updating->move(pnl_updateinfo->x() + pnl_updateinfo->width() + 20, updating->y());

    pnl_previousmovie->hide();
    pnl_nextmovie->hide();
    if (PageMovie && (PageCollectionId >= 0 || PageCollectionIndex >= 0)) {
        const int shownId = PageMovie->DBId;
        // Next is offered when a collection movie can be resumed, or when the shown movie is
        // neither the collection's next one to watch nor its last. With movies 10, 20 and 30 and
        // 20 next to watch, it shows on 10, and on 20 only while 20 can be resumed.
        const bool showNext = (PageCollectionId >= 0 && resume) ||
                              (shownId != GetCollectionLatestMovieId(PageCollectionId) &&
                               shownId != GetCollectionLastMovieId(PageCollectionId));
        pnl_nextmovie->setHidden(!showNext);
        pnl_previousmovie->setHidden(!(PageCollectionIndex > 0));
    }

    // The highlight leaves a button that went away for the other one of the pair.
    const QString hint = HighlightedHint();
    int target = -1;
    // When Previous at place 4 goes away the highlight moves to Next at 5, and the other way
    // round. If that one is hidden too, it falls back to place 0. During the fill of a first
    // opening the list is empty and nothing happens.
    if (hint == "previousmovie" && pnl_previousmovie->isHidden()) target = PageButtonIndex + 1;
    if (hint == "nextmovie" && pnl_nextmovie->isHidden()) target = PageButtonIndex - 1;
    if (target >= 0 && target < PageButtons.size()) {
        DrawButton(PageButtonIndex, false);
        PageButtonIndex = target;
        // Both went away: back to Play Movie.
        if (!PageButtons[target] || PageButtons[target]->isHidden()) PageButtonIndex = 0;
        DrawButton(PageButtonIndex, true);
    }
}

void Tfr_movieLayout::SelectPlayButton() {
    DrawButton(PageButtonIndex, false);
    PageButtonIndex = 0;
    DrawButton(0, true);
}

QString Tfr_movieLayout::HighlightedHint() const {
    // An empty hint matches none of the cases in DoKeyDown, so Enter then does nothing.
    if (PageButtonIndex < 0 || PageButtonIndex >= PageButtons.size() || !PageButtons[PageButtonIndex]) return {};
    return PageButtons[PageButtonIndex]->Hint;
}

void Tfr_movieLayout::DrawButton(int index, bool highlighted) {
    if (index < 0 || index >= PageButtons.size() || !PageButtons[index]) return;
    SetFontColor(PageButtons[index], highlighted ? HighlightColor : ButtonTextColor);
}

void Tfr_movieLayout::MoveHighlight(int step) {
    const int count = static_cast<int>(PageButtons.size());
    if (count == 0) return;
    int index = PageButtonIndex;
    for (int tried = 0; tried < count; ++tried) {
        // The second addition keeps the index from going negative: from 0 a step of -1 gives (-1 +
        // 6) % 6 = 5. Hidden buttons are passed over, and after one full round without a visible
        // one the highlight stays.
        index = ((index + step) % count + count) % count;
        if (PageButtons[index] && !PageButtons[index]->isHidden()) {
            DrawButton(PageButtonIndex, false);
            PageButtonIndex = index;
            DrawButton(index, true);
            return;
        }
    }
}

// ------------------------------------------------------------------ keys

void Tfr_movieLayout::DoKeyDown(TKey& Key, TShiftState Shift) {
    if (Key == VK_LEFT) {
        MoveHighlight(-1);
    } else if (Key == VK_RIGHT) {
        MoveHighlight(1);
    } else if (Key == VK_RETURN) {
        // Only Enter is held back while busy; left and right still move the highlight.
        if (busy_ || !PageMovie) return;
        const QString hint = HighlightedHint();
        const bool ctrl = Shift == TShiftState(ssCtrl);
        if (hint == "play") {
            PlayPageMovie(ctrl);
        } else if (hint == "resume") {
            // PlayPageMovie finds out from the highlighted hint that it has to resume. Ctrl has no
            // effect on this button.
            PlayPageMovie(false);
        } else if (hint == "update") {
            if (pnl_updateinfo->isEnabled()) UpdateMovieInfo();
        } else if (hint == "nextmovie") {
            ShowCollectionMovie(true);
        } else if (hint == "previousmovie") {
            ShowCollectionMovie(false);
        } else if (hint == "back") {
            GoBack();
        }
    }
}

void Tfr_movieLayout::UpdateMovieInfo() {
    TBusyHold busy(busy_);
    // Keeps the old movie at hand, because PageMovie is replaced below and the reload may give
    // none.
    const TMoviePtr movie = PageMovie;
    updating->show();
    pnl_updateinfo->setEnabled(false);
    // Runs at every way out, and before the busy flag is released, since it is declared after it.
    const auto restore = qScopeGuard([this] {
        updating->hide();
        pnl_updateinfo->setEnabled(true);
    });
    if (movie->DBId > 0) {
        const QString id = QString::number(movie->DBId);
        // If the refresh brings no new backdrop, the page then shows none, as the old file is no
        // longer there to be found.
        for (TImageKind kind : {TImageKind::MovieBackdrop, TImageKind::MoviePoster}) {
            const QString picture = CachedImagePath(kind, id);
            if (FileExists(picture)) QFile::remove(picture);
        }
    }
    Guarded("UpdateMovieFromTmdb", [&] {
        if (MoviePageLinks.UpdateMovieFromTmdb)
            MoviePageLinks.UpdateMovieFromTmdb(movie->GetHighestFormatFilename(), movie->imdbId);
    });
    Guarded("LoadMovieInfo", [&] { PageMovie = ReloadMovieInfo(movie); });
    // The steps below read PageMovie without a test, so it must not stay null.
    if (!PageMovie) PageMovie = movie;
    // A movie without a row before has the one the refresh made; without a
    // row there is no id for its poster.
    if (PageMovie->DBId > 0) UpdatePoster(QString::number(PageMovie->DBId));
    ClearMoviePage();
    FillMoviePage();
}

void Tfr_movieLayout::UpdatePoster(const QString& id) {
    Guarded("VerifyMoviePoster", [&] {
        if (MoviePageLinks.VerifyMoviePoster) MoviePageLinks.VerifyMoviePoster(id, PageMovie->moviestr);
    });
    const QString temp = CachedImageTempPath(TImageKind::MoviePoster, id);
    const QString poster = CachedImagePath(TImageKind::MoviePoster, id);
    // Without a new download the present poster file and banner are left as they are.
    if (!FileExists(temp)) return;
    try {
        // The size is that of img_movie on the page.
        ResizeJpeg(282, 393, temp, poster);
    } catch (const std::exception& e) {
        LogPictureFailure(e, "Error downloading picture for " + PageMovie->moviestr);
    }
    // Removed after a failure as well, so a leftover cannot be taken for a fresh download next
    // time.
    QFile::remove(temp);
    if (FileExists(poster)) PageMovie->banner->LoadFromFile(poster);
}

void Tfr_movieLayout::ShowCollectionMovie(bool next) {
    TBusyHold busy(busy_);
    loading->show();
    loading->raise();
    const auto hideLoading = qScopeGuard([this] { loading->hide(); });
    ClearMoviePage();
    // The lookup works on a copy. The page's own place changes only together with its movie, so
    // the two stay in step when there is no movie that way.
    int index = PageCollectionIndex;
    const TMoviePtr movie = next ? GetCollectionNextMovie(PageCollectionId, index)
                                 : GetCollectionPreviousMovie(PageCollectionId, index);
    // A collection that has no movie there keeps the page on its movie.
    if (movie) {
        PageMovie = movie;
        PageCollectionIndex = index;
    }
    // Needed without a new movie too, because the page was emptied above.
    FillMoviePage();
}

void Tfr_movieLayout::GoBack() {
    {
        // The flag is released at the end of this block, before the page is hidden and the next
        // screen takes over.
        TBusyHold busy(busy_);
        ClearMoviePage();
    }
    DrawButton(PageButtonIndex, false);
    hide();
    // The play state may have changed on this page, and with it the movie to watch next. This
    // comes before the other screen is shown.
    if (PageMovie && IsMoviePartOfCollection(PageMovie->DBId)) RebuildMovieCollections();
    if (PageSource == TMovieSourceOpen::SourceHandler) {
        ShowMovieGrid();
        return;
    }
    // The home lists are built only when the home screen reports none; a link that is not set is
    // passed over. LayoutModernInit runs last in both cases.
    if (MoviePageLinks.HomeHasFilledList && !MoviePageLinks.HomeHasFilledList()) {
        if (MoviePageLinks.HomeCreateHomeMedia) MoviePageLinks.HomeCreateHomeMedia();
        if (PageSource == TMovieSourceOpen::SourceHome && MoviePageLinks.HomeSelectBanner)
            MoviePageLinks.HomeSelectBanner(-1);
    }
    if (MoviePageLinks.LayoutModernInit) MoviePageLinks.LayoutModernInit();
}

// ------------------------------------------------------------------ playback

void Tfr_movieLayout::SetPlayTime(qint64 PlayPosition, qint64 PlayLength) {
    // A position of -1 marks the movie as watched, and a late report from the player must not
    // overwrite it.
    if (!PageMovie || PageMovie->PlayPosition == -1) return;
    PageMovie->PlayPosition = PlayPosition;
    PageMovie->PlayLength = PlayLength;
    // Resume and its time follow the new position at once.
    SetLayoutButtons();
}

void Tfr_movieLayout::SetNextMovie() {
    if (!PageMovie) return;
    const TMovieCollectionPtr entry = HomeMovieCollection(PageCollectionId);
    // Moves on only from the movie the collection has as its next one. Playing an earlier part
    // again leaves the entry alone.
    if (!entry || !entry->NextMovie || entry->NextMovie->DBId != PageMovie->DBId) return;
    // The position of the shown movie, so that the next one is counted from it.
    const TCollectionItemPtr collection = FindCollection(PageCollectionId);
    const qsizetype shown = collection ? collection->Movies.indexOf(PageMovie->DBId) : -1;
    // The page's place is set to the movie still shown, while the copy below goes on to the next
    // one. A movie that is not in the list keeps the place it had.
    if (shown >= 0) PageCollectionIndex = static_cast<int>(shown);
    int index = PageCollectionIndex;
    const TMoviePtr next = GetCollectionNextMovie(PageCollectionId, index);
    // At the end of the collection the entry keeps its present movie.
    if (!next) return;
    entry->NextMovie = next;
    entry->NextMovieIndex = index;
}

void Tfr_movieLayout::PlayPageMovie(bool alternate) {
    const TMoviePtr movie = PageMovie;
    if (!movie || !ScreenHostInst) return;
    // The best format is chosen here without asking. A movie without files passes an empty file
    // name on.
    ScreenHostInst->PlayMovie(movie, movie->formats.value(GetPageFormat(*movie)), alternate,
                              HighlightedHint() == "resume");
}
