// Every screen at 1920x1080 over a library of long, real-world names, in the
// fonts the program runs with: each label that shows must hold its whole
// text in its box, measured by its font's metrics (the width of the text and
// the height of ascent and descent, line by line when it wraps). A failure
// names the screen, the label and the text.
//
// With KORLUMAX_SCREENSHOT_DIR set, each screen is saved there as a PNG picture.
#include "options/OptionsMenu.h"
#include "screens/Confirm.h"
#include "screens/Youtube.h"
#include "screens/YoutubeHandler.h"
#include "tests/FakeTmdb.h"
#include "tests/FakeYoutube.h"
#include "tests/ModernFixtures.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <cmath>
#include <map>

namespace {

using namespace modern;
using namespace fake_youtube;

QString NameOf(const QLabel* label) {
    if (!label->objectName().isEmpty()) return label->objectName();
    const QWidget* parent = label->parentWidget();
    QString parentName = parent ? parent->objectName() : QString();
    if (parent && parentName.isEmpty()) parentName = parent->metaObject()->className();
    return QString("%1/label at %2,%3").arg(parentName).arg(label->x()).arg(label->y());
}

int WholePixels(qreal length) { return int(std::ceil(length - 0.01)); }

// The lines a label shows its text in: its own lines, each broken at blanks
// to the label's width when the label wraps.
QStringList ShownLines(const QLabel* label, int width) {
    QStringList lines;
    for (const QString& paragraph : label->text().split('\n')) {
        if (!label->wordWrap()) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

// The room a label gives its text, and the size its text takes there by the
// font's metrics: the widest line, and ascent and descent of every line with
// the font's leading between them.
QRect Room(const QLabel* label) {
    const int margin = label->margin();
    return label->contentsRect().adjusted(margin, margin, -margin, -margin);
}

QSize Extent(const QLabel* label) {
    const QFontMetricsF metrics(label->font());
    const QStringList lines = ShownLines(label, Room(label).width());
    qreal width = 0;
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line.trimmed()));
    const qreal height = lines.size() * (metrics.ascent() + metrics.descent()) + (lines.size() - 1) * metrics.leading();
    return {WholePixels(width), WholePixels(height)};
}

QString Describe(const QString& screen, const QLabel* label) {
    return QString("%1: %2 \"%3\" (%4 px)").arg(screen, NameOf(label), label->text()).arg(label->font().pixelSize());
}

// The text's glyphs as the label draws them, on a clear ground.
QImage Glyphs(const QLabel* label) {
    QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(label->font());
    painter.setPen(Qt::black);
    int flags = int(label->alignment());
    if (label->wordWrap()) flags |= Qt::TextWordWrap;
    painter.drawText(Room(label), flags, label->text());
    painter.end();
    return image;
}

bool Painted(const QImage& image, const QPoint& at) { return image.valid(at) && qAlpha(image.pixel(at)) != 0; }

// Where the glyphs stand in the label.
QRect Ink(const QImage& image) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

struct TShownText {
    const QLabel* Label;
    QImage Glyphs;
    QRegion Ink;  // the glyphs that show, in the window
};

// Whether a glyph of the text and a painted pixel of the picture meet.
bool Meet(const TShownText& text, const QLabel* picture, const QImage& pictureImage) {
    const QWidget* window = text.Label->window();
    const QPoint textAt = text.Label->mapTo(window, QPoint(0, 0));
    const QPoint pictureAt = picture->mapTo(window, QPoint(0, 0));
    const QRegion shared = text.Ink & picture->visibleRegion().translated(pictureAt);
    for (const QRect& rect : shared) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QPoint at(x, y);
                if (Painted(text.Glyphs, at - textAt) && Painted(pictureImage, at - pictureAt)) return true;
            }
        }
    }
    return false;
}

// The widgets from the window down to `widget`.
QList<const QWidget*> Chain(const QWidget* widget) {
    QList<const QWidget*> chain;
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) chain.prepend(widget);
    return chain;
}

// Whether `upper` is painted after `lower`, over it: a child over its parent,
// a later child of a parent over an earlier one.
bool PaintedOver(const QWidget* upper, const QWidget* lower) {
    const QList<const QWidget*> a = Chain(upper), b = Chain(lower);
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == 0) return false;
    if (i == a.size()) return false;
    if (i == b.size()) return true;
    const QObjectList& children = a[i - 1]->children();
    return children.indexOf(a[i]) > children.indexOf(b[i]);
}

// The pictures that show in a window (the keys, tiles and badges of the screens).
std::vector<const QLabel*> ShownPictures(const QWidget* window) {
    std::vector<const QLabel*> pictures;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->pixmap().isNull()) pictures.push_back(label);
    }
    return pictures;
}

// One line per fault of a label that shows under `root`: a text that does not
// fit its box, is cut off at a side by what lies over the label or around it
// (rows that run past the foot of a page are scrolled, not cut), or runs
// into the text of another label.
QStringList TextFaults(const QString& screen, const QWidget* root) {
    QStringList faults;
    std::vector<TShownText> shown;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || !label->pixmap().isNull()) continue;
        const QRect room = Room(label);
        const QSize extent = Extent(label);
        if (extent.width() > room.width() || extent.height() > room.height()) {
            faults << QString("%1 needs %2x%3, has %4x%5")
                          .arg(Describe(screen, label))
                          .arg(extent.width())
                          .arg(extent.height())
                          .arg(room.width())
                          .arg(room.height());
            continue;
        }
        const QImage glyphs = Glyphs(label);
        const QRect ink = Ink(glyphs);
        const QRegion visible = QRegion(ink) & label->visibleRegion();
        if (visible.isEmpty()) continue;
        const QRect seen = visible.boundingRect();
        if (seen.left() > ink.left() || seen.right() < ink.right()) {
            faults << Describe(screen, label) + " is cut off at a side";
        }
        shown.push_back({label, glyphs, visible.translated(label->mapTo(label->window(), QPoint(0, 0)))});
    }
    std::map<const QWidget*, std::vector<const QLabel*>> pictures;
    std::map<const QLabel*, QImage> pictureImages;
    for (const TShownText& text : shown) {
        const QWidget* window = text.Label->window();
        if (!pictures.count(window)) pictures[window] = ShownPictures(window);
        for (const QLabel* picture : pictures[window]) {
            const QRect place(picture->mapTo(window, QPoint(0, 0)), picture->size());
            if (!text.Ink.intersects(place) || !PaintedOver(picture, text.Label)) continue;
            if (!pictureImages.count(picture)) pictureImages[picture] = const_cast<QLabel*>(picture)->grab().toImage();
            if (Meet(text, picture, pictureImages[picture])) {
                faults << Describe(screen, text.Label) + " lies under the picture " + NameOf(picture);
            }
        }
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            if (shown[i].Label->window() == shown[j].Label->window() && shown[i].Ink.intersects(shown[j].Ink)) {
                faults << Describe(screen, shown[i].Label) + " runs into " + NameOf(shown[j].Label) + " \"" +
                              shown[j].Label->text() + "\"";
            }
        }
    }
    return faults;
}

class ScreenTextFit : public ModernLibrary {
protected:
    void TearDown() override {
        SetLauncherHook(nullptr);
        ModernLibrary::TearDown();
    }

    // The labels of every window on screen, or of one part of a screen.
    void Check(const QString& screen, const QWidget* root = nullptr) {
        QApplication::processEvents();
        Screenshot(screen);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window != frm_main) Screenshot(screen + "-" + window->objectName(), window);
        }
        QStringList faults;
        if (root) {
            faults = TextFaults(screen, root);
        } else {
            for (const QWidget* window : QApplication::topLevelWidgets()) {
                if (window->isVisible()) faults << TextFaults(screen, window);
            }
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    }

    // Long names as libraries hold them, with posters missing so that the
    // tiles show the names.
    void LongLibrary() {
        Movie(1, "The Lord of the Rings The Return of the King", 2003, "20-06-2024");
        Movie(2, "Dr Strangelove or How I Learned to Stop Worrying and Love the Bomb", 1964);
        Movie(3, "Everything Everywhere All at Once", 2022, "25-06-2024");
        Movie(4, "Jeanne Dielman 23 quai du Commerce 1080 Bruxelles", 1975);
        Movie(5, "Birdman or The Unexpected Virtue of Ignorance", 2014);
        Movie(6, "Firefly", 2002);
        db->Run({"UPDATE movies SET Plotsummary = 'Frodo and Sam continue their perilous journey towards Mount Doom "
                 "to destroy the One Ring, while Aragorn, Gandalf and the others fight to hold off the armies of "
                 "Sauron at Minas Tirith, in the final battle for Middle-earth and the return of the king to the "
                 "throne of Gondor after a thousand years.', Director = 'Alejandro Gonzalez Inarritu', "
                 "Genre = 'Adventure, Science Fiction, Action, Thriller, Fantasy', Runtime = '201 min', "
                 "Soundformats = 'English - DTS-HD Master Audio 7.1 / Dolby Atmos TrueHD', "
                 "VideoInfo = '3840x2160 HEVC HDR10+ Dolby Vision', "
                 "Subtitles = 'English, Nederlands, Deutsch, Francais, Espanol, Portugues, Italiano, Svenska', "
                 "Bluray = 1",
                 "UPDATE movies SET Cast = '" + LongCast() + "'"});
        Serie(1, "Firefly", 14, 3);
        Serie(2, "Star Trek Strange New Worlds", 10, 2);
        Serie(3, "Avatar The Last Airbender", 20);
        Serie(4, "The Marvelous Mrs Maisel", 8, 8);
        Serie(5, "Alfred Hitchcock Presents The Complete Original Series Collection", 6);
        db->Run({"UPDATE episodes SET Episodename = '01. Serenity, Part One of the Pilot' WHERE Id = 101",
                 "UPDATE episodes SET Episodename = '02. The Train Job and the Episode After' WHERE Id = 102",
                 "UPDATE episodes SET Episodename = '03. Bushwhacked by the Reavers in Deep Space' WHERE Id = 103"});
        media->File("Documentaries and Concert Films/Stop.Making.Sense.1984.Remastered.Talking.Heads.mkv");
        media->Folder("Photographs of the Family Holidays");
    }
    static QString LongCast() {
        QStringList lines;
        const QStringList names{"Elijah Wood",    "Ian McKellen",   "Viggo Mortensen", "Sean Astin",
                                "Cate Blanchett", "Orlando Bloom",  "Hugo Weaving",    "Miranda Otto"};
        for (int i = 0; i < names.size(); ++i) {
            lines << QString("%1 - %2 - %3").arg(100 + i).arg(names[i], "Gandalf the White, Istar of the West");
        }
        return lines.join("\r\n");
    }

    void StartClassic(QMap<QString, QString> settings = {}) {
        settings.insert("layout", "classic");
        Start(settings);
    }
    void Press(TKey key, TShiftState shift = {}) { frm_main->ApplicationMessage(key, shift); }
    void Press(const QList<TKey>& keys) {
        for (TKey key : keys) Press(key);
    }
    // From the Classic home list into a folder's grid.
    void OpenClassicGrid(const QString& entry) {
        SelectHome(entry);
        Key(Qt::Key_Return);
        ASSERT_TRUE(NavigationHandlerInst->Visible);
    }
    void HighlightKey(const QString& hint) {
        Tfr_filesort& keyboard = *frm_main->fr_filesort;
        if (keyboard.SpaceBarHighlighted()) Press(VK_HOME);
        for (int i = 0; i < Tfr_filesort::KeyCount; ++i) {
            if (keyboard.KeyHint(i) == hint) {
                keyboard.ShowBorder(i);
                return;
            }
        }
        FAIL() << "no key " << hint.toStdString();
    }
    void Type(const QStringList& keys) {
        for (const QString& key : keys) {
            HighlightKey(key);
            Press(VK_RETURN);
        }
    }
};

// --- Classic ----------------------------------------------------------------------------------

TEST_P(ScreenTextFit, ClassicHomeWithItsNewestRowsAndBottomBar) {
    LongLibrary();
    StartClassic({{"blurayprogram", "/opt/bd/player"}, {"usesteam", "1"}, {"twitchuser", "someone"}});
    frm_main->lbl_update->show();
    Check("classic-home");
}

TEST_P(ScreenTextFit, ClassicGridsAndThePopUp) {
    LongLibrary();
    StartClassic();
    OpenClassicGrid("Series");
    Check("series-grid");
    Key(Qt::Key_H);
    OpenClassicGrid("Movies");
    Check("movie-grid");
    Press(VK_DOWN);
    Press(VK_RETURN);
    ASSERT_FALSE(frm_movieInfo->isHidden());
    Check("movie-popup");
}

TEST_P(ScreenTextFit, SeriesSeasonsAndEpisodes) {
    LongLibrary();
    StartClassic();
    OpenClassicGrid("Series");
    for (int i = 0; i < 6 && SerieHandlerInst->serieSelected->Folder != "Firefly"; ++i) Press(VK_RIGHT);
    Press(VK_RETURN);
    Check("series-seasons");
    Press(VK_RETURN);
    Check("series-episodes");
}

TEST_P(ScreenTextFit, SearchPanelWithItsKeyboard) {
    LongLibrary();
    StartClassic();
    OpenClassicGrid("Movies");
    Press(VK_UP);
    ASSERT_FALSE(frm_main->fr_filesort->isHidden());
    Check("search-letters", frm_main->fr_filesort);
    Type({"E", "V", "E", "R", "Y", "T", "H", "I", "N", "G"});
    Check("search-typed", frm_main->fr_filesort);
    Type({"alt"});
    Check("search-symbols", frm_main->fr_filesort);
    Type({"alt", "caps"});
    Check("search-small-letters", frm_main->fr_filesort);
    // The search mode shows while the movie list itself has the keys.
    MovieHandlerInst->visible = true;
    frm_main->fr_filesort->ShowFr(true);
    ASSERT_FALSE(frm_main->fr_filesort->lbl_mode->isHidden());
    Check("search-mode-all", frm_main->fr_filesort);
    Press('M', TShiftState(ssCtrl));
    ASSERT_EQ(frm_main->fr_filesort->lbl_mode->text(), "Unplayed Only");
    Check("search-mode", frm_main->fr_filesort);
    MovieHandlerInst->visible = false;
    // Home from the panel: nothing of the grid stays over the home screen.
    Press('H');
    ASSERT_FALSE(fr_layoutClassic->isHidden());
    Check("classic-home-from-search");
}

TEST_P(ScreenTextFit, ConfirmBox) {
    StartClassic();
    for (TConfirmMode mode : {cmSerieImages, cmUpdateBanner, cmInfo}) {
        frm_confirm->SetConfirmMode(mode);
        frm_confirm->show();
        Check(QString("confirm-%1").arg(int(mode)));
        frm_confirm->hide();
    }
    frm_confirm->ShowNotice("Cannot play",
                            "The.Lord.of.the.Rings.The.Return.of.the.King.Extended.Edition.2003.2160p.UHD.BluRay.mkv");
    Check("confirm-notice");
    frm_confirm->hide();
}

// --- Modern -----------------------------------------------------------------------------------

TEST_P(ScreenTextFit, ModernPagesAndTheMoviePage) {
    LongLibrary();
    Collection(1, "The Lord of the Rings and The Hobbit Extended Editions", {1, 3});
    // The cast under the movie page: a photo each, and names under them.
    for (int id = 100; id < 108; ++id) CachePicture(TImageKind::ActorPhoto, QString::number(id), 158, 237);
    Start({{"usesteam", "1"}, {"twitchuser", "someone"}, {"useyoutube", "1"}, {"useactorimgs", "1"}});
    Check("modern-home");
    SelectMenu("Movies");
    Check("modern-movies");
    SelectMenu("TV Shows");
    Check("modern-series");
    SelectMenu("Documentaries and Concert Films");
    Check("modern-others");
    SelectMenu("Youtube");
    Check("modern-youtube");
    SelectMenu("Movies");
    Key(Qt::Key_Right);
    Key(Qt::Key_Return);
    ASSERT_FALSE(fr_movieLayout->isHidden());
    Check("movie-page");
}

TEST_P(ScreenTextFit, YoutubeChannelsAndVideos) {
    FakeYoutube api;
    for (int i = 0; i < 8; ++i) {
        TSampleChannel channel = Channel(i);
        channel.Title = "Kurzgesagt In a Nutshell and the Long Channel Name " + QString::number(i);
        channel.Description = "Videos explaining things with optimistic nihilism. We are a small team who want to "
                              "make science look beautiful, because it is beautiful.";
        api.Channels << channel;
        QList<TSampleVideo> videos = Videos(channel.Id, 6);
        for (TSampleVideo& video : videos) {
            video.Title = "What Happens If You Destroy A Black Hole? The Longest Title Of All Uploads";
        }
        api.Uploads.insert(UploadsOf(channel), videos);
    }
    home->WriteServices({{"youtube_api", api.Base()}, {"google_token", api.Base()}, {"google_auth", api.Base()}});
    Start({{"useyoutube", "1"}});
    TYoutubeHandler::SaveYoutubeTokens(CurrentToken, RefreshToken, FixedNow.addSecs(3600));
    SelectMenu("Youtube");
    Key(Qt::Key_Return);
    ASSERT_EQ(NavigationHandlerInst->NavigationMode, TNavigationMode::Channels);
    Check("youtube-channels");
    Press(VK_RETURN);
    ASSERT_EQ(NavigationHandlerInst->NavigationMode, TNavigationMode::YtVideos);
    Check("youtube-videos");
}

// --- Options ----------------------------------------------------------------------------------

TEST_P(ScreenTextFit, OptionPagesAndEditors) {
    LongLibrary();
    Collection(1, "The Lord of the Rings and The Hobbit Extended Editions", {1, 3});
    const QString wine = "/home/someone/.wine/drive_c/Program Files/MPC-HC/mpc-hc64.exe";
    StartClassic({{"mediaprogram", wine},
                  {"blurayprogram", "/home/someone/.wine/drive_c/Program Files/CyberLink/PowerDVD22/PowerDVD.exe"},
                  {"Exceptionprogram", "/usr/bin/flatpak-spawn-celluloid-player"},
                  {"twitchuser", "the_longest_twitch_username_ever"},
                  {"dbhost", "mariadb.household.example.lan:3306"}});
    SelectHome("Options");
    Key(Qt::Key_Return);
    ASSERT_FALSE(frm_main->fr_options->isHidden());
    Check("options-media");
    const char* pages[] = {"options-series", "options-movies", "options-gamepad", "options-general"};
    for (const char* page : pages) {
        Press(VK_DOWN);
        Check(page);
    }
    Press(VK_RIGHT);
    Check("options-general-entered");
    Press(VK_LEFT);
    // The series page's id editor, the movie page's id editor and collections.
    Tfr_options* options = frm_main->fr_options;
    Press({VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN});
    ASSERT_FALSE(options->fr_optionsTVIds->isHidden());
    Check("options-series-ids");
    Press('B');
    Press({VK_LEFT, VK_DOWN, VK_RIGHT, VK_UP, VK_UP, VK_RETURN});
    ASSERT_FALSE(options->fr_optionsMovieIds->isHidden());
    Check("options-movie-ids");
    Press('B');
    // "Use Actor Images" switched: its value says "Yes" now.
    Press({VK_UP, VK_RETURN});
    ASSERT_EQ(options->findChild<QLabel*>("setting_useactorimg")->text(), "Yes");
    Check("options-movies-switched");
    Press({VK_DOWN, VK_DOWN, VK_RETURN});
    ASSERT_FALSE(options->fr_optionsMovieCollections->isHidden());
    Check("options-collections");
}

// The series-id editor's TMDB hits, with their air date, language and overview.
TEST_P(ScreenTextFit, SeriesIdEditorSearchResults) {
    LongLibrary();
    FakeTmdb tmdb;
    const QString serie = "Alfred Hitchcock Presents The Complete Original Series Collection";
    tmdb.AddSerieHits(serie, {TFakeSerieHit{1001, serie + " and the Hour That Followed It", "1955-10-02",
                                            QString("Master of suspense Alfred Hitchcock introduces every story "
                                                    "of this anthology of mysteries and thrillers. ").repeated(12),
                                            "en"},
                              TFakeSerieHit{1002, "Alfred Hitchcock Presents (1985)", "1985-09-29", "A remake.", "en"}});
    tmdb.WriteServices(*home);
    StartClassic();
    SelectHome("Options");
    Key(Qt::Key_Return);
    Press({VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN});
    ASSERT_FALSE(frm_main->fr_options->fr_optionsTVIds->isHidden());
    Press({VK_DOWN, VK_RETURN});
    Check("options-series-id-search");
}

// --- Splash and the "Updating!" box -------------------------------------------------------------

// Every step text of a start-up on the splash, the database's failure included.
TEST_P(ScreenTextFit, SplashSteps) {
    LongLibrary();
    QStringList unfit;
    int steps = 0;
    SplashCreated = [&] {
        QObject::connect(frm_splash, &Tfrm_splash::StepShown, [&](const QString& text) {
            ++steps;
            unfit << TextFaults("splash \"" + text + "\"", frm_splash);
            if (text.startsWith("DB not found")) Screenshot("splash", frm_splash);
        });
    };
    Start({{"dbdriver", "1"}, {"dbhost", "127.0.0.1:1"}});
    StopProgram();
    Start();
    EXPECT_GT(steps, 10);
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join('\n').toStdString();
}

// The box through a whole library refresh, looked at whenever the refresh
// lets messages run.
TEST_P(ScreenTextFit, UpdatingBoxThroughARefresh) {
    LongLibrary();
    FakeTmdb tmdb;
    tmdb.WriteServices(*home);
    StartClassic();
    QStringList unfit;
    int looks = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (prog->isHidden()) return;
        ++looks;
        unfit << TextFaults(QString("updating \"%1\"").arg(prog->Label1->text()), prog);
        if (looks == 5) Screenshot("updating", prog);
    });
    watch.start(0);
    Key(Qt::Key_U, Qt::ControlModifier);
    watch.stop();
    EXPECT_GT(looks, 5);
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join('\n').toStdString();
}

INSTANTIATE_SQLITE_TEST(ScreenTextFit);

}  // namespace
