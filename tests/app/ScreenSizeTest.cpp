// The program on TVs of different sizes: every screen, as the X server shows
// it on a TV below 1920x1080, is the screen designed at 1920x1080, whole,
// scaled down to the TV. The program itself runs on X servers of the test's
// own, one of each size side by side, driven by the same keys and clicks;
// each screen is grabbed from the root window of both and compared.
#include "core/Keys.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "options/OptionsMenu.h"
#include "platform/KeyInput.h"
#include "platform/WindowSearch.h"
#include "tests/ClassicFixtures.h"
#include "tests/DatabaseFixture.h"
#include "tests/Fixtures.h"
#include "tests/MovieFixtures.h"
#include "tests/X11Fixtures.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>

namespace {

constexpr QSize DesignSize(1920, 1080);

// How much smaller than the design a screen of `size` shows it.
double ScaleOnScreen(QSize size) {
    return std::min(double(size.width()) / DesignSize.width(), double(size.height()) / DesignSize.height());
}
// Screens further apart than this differ in more than the sharpness of their
// text (about 0.002 to 0.004): a screen cut or half drawn at one size
// differs by 0.02 to 0.1.
constexpr double MostDifference = 0.015;
// A part of a screen is reduced less than a whole one, so its edges and text
// weigh more: a part drawn right differs by about 0.005, a picture
// stretched over its box by 0.2.
constexpr double MostDetailDifference = 0.05;
constexpr int WaitMs = 60000;
// The update host's answer: no update.
const TFakeReply NoUpdate{200, R"({"status":"ok","message":"0"})"};
// Longer than the program's one-second timer.
constexpr int SteadyMs = 1300;
// Where the movie page shows the first two of the cast, in design pixels.
constexpr QRect CastPhotos(24, 736, 336, 237);
// Where the Classic home list shows its entry "Series", in design pixels.
constexpr QPoint SeriesEntry(750, 610);

// --- What the X server shows -------------------------------------------------------------

QImage GrabRoot(Display* display) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes)) return {};
    XImage* grab = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!grab) return {};
    QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(grab, x, y);
            line[x] = qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
        }
    }
    XDestroyImage(grab);
    return image;
}

// Each point of the small picture is the mean of its area of the screen.
QImage Reduced(const QImage& screen) {
    return screen.scaled(160, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// How far apart two screens are: the mean difference of the colour channels
// of their reduced pictures, 0 (the same) to 1.
double ScreenDifference(const QImage& a, const QImage& b) {
    const QImage left = Reduced(a), right = Reduced(b);
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y), q = right.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (left.width() * left.height() * 3 * 255.0);
}

// Screens are kept for a look when KORLUMAX_TEST_SCREENSHOTS names a folder.
void KeepScreen(const QImage& screen, const QString& name) {
    const QString folder = qEnvironmentVariable("KORLUMAX_TEST_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    screen.save(folder + "/" + name + ".png");
}

// --- The library the screens show ---------------------------------------------------------

QImage Picture(QSize size, const QColor& color, const QString& text) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, color.lighter(150));
    gradient.setColorAt(1, color.darker(200));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, size.width() / 30));
    painter.drawEllipse(image.rect().adjusted(size.width() / 6, size.height() / 6, -size.width() / 6, -size.height() / 6));
    QFont font("DejaVu Sans");
    font.setPixelSize(std::max(12, size.height() / 8));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    return image;
}

void SavePicture(TImageKind kind, const QString& name, const QImage& image) {
    QDir().mkpath(ImageCacheFolder(kind));
    ASSERT_TRUE(image.save(CachedImagePath(kind, name), "JPG", 92));
}

struct TFilm {
    int Id;
    const char* Title;
    int Year;
    QColor Color;
};
const TFilm Films[] = {
    {1, "Alien", 1979, QColor(40, 90, 160)},      {2, "Heat", 1995, QColor(170, 60, 40)},
    {3, "Arrival", 2016, QColor(60, 140, 90)},   {4, "Brazil", 1985, QColor(150, 120, 30)},
    {5, "Casablanca", 1942, QColor(110, 50, 140)}, {6, "Dune", 2021, QColor(190, 140, 60)},
    {7, "Fargo", 1996, QColor(50, 130, 150)},    {8, "Gattaca", 1997, QColor(90, 90, 100)},
};
struct TShow {
    int Id;
    const char* Folder;
    QColor Color;
};
const TShow Shows[] = {{1, "Northern Lights", QColor(30, 110, 170)}, {2, "Harbour Town", QColor(160, 80, 50)},
                       {3, "Quiet Valley", QColor(70, 140, 70)}};

// A program folder with films, series, a collection and their pictures, on SQLite.
class TScreenLibrary {
public:
    void Make() {
        db_ = std::make_unique<TTestDatabase>(TTestBackend::SQLite, home_.Path());
        ASSERT_TRUE(db_->Ready());
        // The library's tables, as the program makes them.
        home_.WriteSettings(db_->Settings());
        Tfr_options::LoadOptions();
        DatabaseKind = 0;
        ASSERT_TRUE(ConnectDatabase()) << LogLines().join('\n').toStdString();
        MigratePlayColumns();
        MigrateCollectionTables();
        media_ = std::make_unique<ClassicTree>(home_.Path() + "media");
        for (const TFilm& film : Films) ASSERT_NO_FATAL_FAILURE(Film(film));
        ASSERT_NO_FATAL_FAILURE(SavePicture(TImageKind::ActorPhoto, "101", Picture(QSize(200, 300), QColor(200, 40, 40), "A")));
        ASSERT_NO_FATAL_FAILURE(SavePicture(TImageKind::ActorPhoto, "102", Picture(QSize(400, 160), QColor(40, 200, 40), "B")));
        for (const TShow& show : Shows) ASSERT_NO_FATAL_FAILURE(Show(show));
        db_->Run({"INSERT INTO collections (Id, Name) VALUES (1, 'Favourites')",
                  "INSERT INTO collection_movie (Collection, Movie, Position) VALUES (1, 1, 0), (1, 2, 1), (1, 3, 2)"});
        myCon().Close();
    }
    // The settings of a run in `layout`; its media program cannot start, so
    // that a play shows the "Cannot play" notice.
    void WriteSettings(const QString& layout) const {
        QMap<QString, QString> settings = db_->Settings();
        settings.insert("layout", layout);
        settings.insert("mediaFolders", media_->Root + ";");
        settings.insert("moviespath", media_->Path("Films") + ";");
        settings.insert("seriespath", media_->Path("TV") + ";");
        settings.insert("mediaprogram", home_.Path() + "no-such-player");
        settings.insert("useactorimgs", "1");
        home_.WriteSettings(settings);
    }
    void WriteServices(const QMap<QString, QString>& services) const { home_.WriteServices(services); }
    QString Home() const { return home_.Path(); }

private:
    void Film(const TFilm& film) {
        QString file = film.Title;
        media_->File(QString("Films/%1.%2.1080p.mkv").arg(file.replace(' ', '.')).arg(film.Year));
        const QString name = QString("%1 (%2)").arg(film.Title).arg(film.Year);
        db_->Run({MovieRowSql(film.Id, name, name),
                  QString("UPDATE movies SET ReleaseDate = '%1-01-01' WHERE Id = %2").arg(film.Year).arg(film.Id)});
        const QString id = QString::number(film.Id);
        // Two of the cast with photos, a tall one and a wide one: the movie
        // page centres each at its own proportions.
        db_->Run({QString("UPDATE movies SET Cast = '101 - Ann Tall - Hero\r\n102 - Bob Wide - Villain' WHERE Id = %1")
                      .arg(film.Id)});
        ASSERT_NO_FATAL_FAILURE(SavePicture(TImageKind::MoviePoster, id, Picture(QSize(262, 393), film.Color, film.Title)));
        ASSERT_NO_FATAL_FAILURE(
            SavePicture(TImageKind::MovieBackdrop, id, Picture(QSize(1280, 720), film.Color.darker(150), film.Title)));
    }
    void Show(const TShow& show) {
        db_->Run({QString("INSERT INTO series (Id, Name, Ident, Ended) VALUES (%1, '%2', '0', 0)").arg(show.Id).arg(show.Folder)});
        ASSERT_NO_FATAL_FAILURE(
            SavePicture(TImageKind::SeriesBanner, show.Folder, Picture(QSize(758, 140), show.Color, show.Folder)));
        for (int season = 1; season <= 2; ++season) {
            const int seasonId = show.Id * 10 + season;
            const QString seasonName = QString("Season %1").arg(season, 2, 10, QChar('0'));
            db_->Run({QString("INSERT INTO seasons (Id, Series, Name) VALUES (%1, %2, '%3')")
                          .arg(seasonId)
                          .arg(show.Id)
                          .arg(seasonName)});
            ASSERT_NO_FATAL_FAILURE(SavePicture(TImageKind::SeasonPoster, QString(show.Folder) + "-" + seasonName,
                                                Picture(QSize(262, 393), show.Color.lighter(110 + season * 10), seasonName)));
            for (int n = 1; n <= 4; ++n) {
                media_->File(QString("TV/%1/%2/Show.S%3E%4.mkv")
                                 .arg(show.Folder, seasonName)
                                 .arg(season, 2, 10, QChar('0'))
                                 .arg(n, 2, 10, QChar('0')));
                db_->Run({QString("INSERT INTO episodes (Id, Episodename, SeasonId, Airdate, AddDate)"
                                  " VALUES (%1, 'Episode %2', %3, '2020-01-0%2', '01-01-2024')")
                              .arg(seasonId * 100 + n)
                              .arg(n)
                              .arg(seasonId)});
            }
        }
    }

    TempAppFolder home_;
    std::unique_ptr<TTestDatabase> db_;
    std::unique_ptr<ClassicTree> media_;
};

// --- The program on an X server of one size -----------------------------------------------

class TProgramOnScreen {
public:
    explicit TProgramOnScreen(QSize size) : size_(size) {}
    ~TProgramOnScreen() {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished();
        }
        if (display_) XCloseDisplay(display_);
    }

    QSize Size() const { return size_; }
    QString Name() const { return QString("%1x%2").arg(size_.width()).arg(size_.height()); }

    void Start(const QString& home) {
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_NO_FATAL_FAILURE(StartProgram(home));
    }
    void StartServer() {
        ASSERT_TRUE(xserver_.Start(size_)) << "Xvfb cannot be started";
        display_ = XOpenDisplay(xserver_.Display().toLocal8Bit().constData());
        ASSERT_NE(display_, nullptr);
        windows_ = MakeX11WindowBackend(xserver_.Display());
        keys_ = MakeXTestKeyInputBackend(xserver_.Display());
    }
    QString Display() const { return xserver_.Display(); }
    void StartProgram(const QString& home) {
        ASSERT_NO_FATAL_FAILURE(StartProgramOnDisplay(program_, xserver_.Display(), home));
    }

    // A shown window of the program with this title.
    TWindowHandle ShownWindow(const QString& title) const {
        for (const TWindowInfo& window : windows_->TopLevelWindows()) {
            if (window.ProcessId == program_.processId() && window.Title == title && window.Visible) return window.Handle;
        }
        return NoWindow;
    }
    bool Running() const { return program_.state() == QProcess::Running; }

    // Start-up has ended: the main window shows and the splash has gone.
    bool StartedUp() const { return ShownWindow("frm_main") != NoWindow && ShownWindow("frm_splash") == NoWindow; }

    void Focus() const { windows_->Activate(ShownWindow("frm_main")); }

    void Press(quint16 key, quint16 modifier = 0) const {
        if (modifier) keys_->SendKey(modifier, true);
        keys_->SendKey(key, true);
        keys_->SendKey(key, false);
        if (modifier) keys_->SendKey(modifier, false);
    }

    // A click of the left button at a point of the 1920x1080 design, on the
    // point of the TV that shows it.
    void Click(QPoint design, bool twice = false) const {
        const double scale = ScaleOnScreen(size_);
        XTestFakeMotionEvent(display_, -1, int(design.x() * scale), int(design.y() * scale), CurrentTime);
        for (int n = 0; n < (twice ? 2 : 1); ++n) {
            XTestFakeButtonEvent(display_, 1, True, CurrentTime);
            XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        }
        XSync(display_, False);
    }

    QImage Grab() const { return GrabRoot(display_); }
    // The screen compared last.
    QImage Shown;

private:
    QSize size_;
    TPrivateXServer xserver_;
    _XDisplay* display_ = nullptr;
    std::shared_ptr<TWindowBackend> windows_;
    std::shared_ptr<TKeyInputBackend> keys_;
    QProcess program_;
};

// The same program at 1920x1080 and on a smaller TV, side by side.
class ScreenSizes : public ::testing::TestWithParam<QSize> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(library.Make());
        large = std::make_unique<TProgramOnScreen>(DesignSize);
        small = std::make_unique<TProgramOnScreen>(GetParam());
    }

    // Both programs in `layout`; start-up waits at the update check until the
    // splash has been compared.
    void Start(const QString& layout) {
        library.WriteSettings(layout);
        updateHost.Route("/update", updateGate.Held(NoUpdate));
        library.WriteServices({{"update_host", updateHost.BaseUrl()}});
        for (TProgramOnScreen* program : {large.get(), small.get()}) ASSERT_NO_FATAL_FAILURE(program->Start(library.Home()));
        ASSERT_TRUE(WaitFor([this] { return updateGate.Reached() == 2; })) << "start-up asks for updates";
        CompareScreens(layout + "-splash");
        updateGate.Open();
        ASSERT_TRUE(WaitFor([this] { return large->StartedUp() && small->StartedUp(); })) << "start-up ends";
        for (TProgramOnScreen* program : {large.get(), small.get()}) program->Focus();
    }

    bool WaitFor(const std::function<bool()>& state) const {
        const QDeadlineTimer deadline(WaitMs);
        while (!state()) {
            if (deadline.hasExpired() || !large->Running() || !small->Running()) return false;
            QThread::msleep(50);
        }
        return true;
    }

    // The next screen: once it differs from the one compared last and has
    // stopped changing. The program's one-second timer may still bring a
    // window of its own to the front: the screen is taken once it has stayed
    // the same for longer than that.
    static QImage NextScreen(TProgramOnScreen& program) {
        const QDeadlineTimer deadline(WaitMs);
        QImage last = program.Grab();
        while (last == program.Shown && !deadline.hasExpired()) {
            QThread::msleep(50);
            last = program.Grab();
        }
        if (last == program.Shown) ADD_FAILURE() << "the screen stays the same at " << program.Name().toStdString();
        QElapsedTimer unchanged;
        unchanged.start();
        while (!deadline.hasExpired() && unchanged.elapsed() < SteadyMs) {
            QThread::msleep(100);
            QImage now = program.Grab();
            if (now != last) unchanged.restart();
            last = std::move(now);
        }
        program.Shown = last;
        return last;
    }

    void Press(quint16 key, quint16 modifier = 0) const {
        large->Press(key, modifier);
        small->Press(key, modifier);
    }
    void Click(QPoint design, bool twice = false) const {
        large->Click(design, twice);
        small->Click(design, twice);
    }

    // The screen both X servers show next is the same.
    // Compares the screens whole, and also `detail` (in design pixels) on
    // its own when given: a small part drawn wrong hardly shows in the whole.
    QImage CompareScreens(const QString& screen, QRect detail = QRect()) {
        const QImage big = NextScreen(*large), little = NextScreen(*small);
        KeepScreen(big, screen + "-" + large->Name());
        KeepScreen(little, screen + "-" + small->Name());
        const double difference = ScreenDifference(big, little);
        EXPECT_LT(difference, MostDifference) << screen.toStdString() << " at " << small->Name().toStdString();
        std::printf("%s at %s: difference %.4f\n", qPrintable(screen), qPrintable(small->Name()), difference);
        if (!detail.isNull()) {
            const double detailDifference = ScreenDifference(Part(big, detail), Part(little, detail));
            EXPECT_LT(detailDifference, MostDetailDifference)
                << screen.toStdString() << "'s detail at " << small->Name().toStdString();
            std::printf("%s's detail at %s: difference %.4f\n", qPrintable(screen), qPrintable(small->Name()),
                        detailDifference);
        }
        return big;
    }
    // The part of a screen that shows `area` of the design.
    static QImage Part(const QImage& screen, QRect area) {
        const double scale = ScaleOnScreen(screen.size());
        return screen.copy(QRect(int(std::lround(area.x() * scale)), int(std::lround(area.y() * scale)),
                                 int(std::lround(area.width() * scale)), int(std::lround(area.height() * scale))));
    }

    TScreenLibrary library;
    FakeWebServer updateHost;
    TReplyGate updateGate;
    std::unique_ptr<TProgramOnScreen> large, small;
};

// The splash, the home list, the movie grid, the movie pop-up, the notice of
// a play that fails, the options pages and a series' seasons.
TEST_P(ScreenSizes, ClassicScreens) {
    ASSERT_NO_FATAL_FAILURE(Start("classic"));
    CompareScreens("classic-home");
    Press(VK_RIGHT);
    Press(VK_RETURN);
    CompareScreens("classic-movie-grid");
    Press(VK_RETURN);
    CompareScreens("classic-movie-popup");
    Press(VK_RETURN);
    CompareScreens("classic-cannot-play");
    // The notice goes by itself; the pop-up's Back leads to the grid, H home.
    CompareScreens("classic-movie-popup-after-the-notice");
    Press(VK_RIGHT);
    Press(VK_RETURN);
    CompareScreens("classic-movie-grid-again");
    Press('H');
    CompareScreens("classic-home-again");
    Press(VK_LEFT);
    Press(VK_RETURN);
    CompareScreens("classic-options-media");
    for (int n = 0; n < 4; ++n) Press(VK_DOWN);
    CompareScreens("classic-options-other");
    Press('B');
    CompareScreens("classic-home-after-the-options");
    Press(VK_RIGHT);
    Press(VK_RIGHT);
    Press(VK_RETURN);
    CompareScreens("classic-series-grid");
    Press(VK_RETURN);
    CompareScreens("classic-series-seasons");
}

// A double click opens the home list's entry under the pointer, wherever the
// TV shows it.
TEST_P(ScreenSizes, ClicksLandOnWhatIsUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(Start("classic"));
    const QImage home = CompareScreens("click-home");
    Click(SeriesEntry, true);
    const QImage series = CompareScreens("click-series");
    EXPECT_GT(ScreenDifference(home, series), MostDifference) << "the click opened the series";
}

// The splash, the home page and a movie page.
TEST_P(ScreenSizes, ModernScreens) {
    ASSERT_NO_FATAL_FAILURE(Start("modern"));
    CompareScreens("modern-home");
    Press(VK_RIGHT);
    Press(VK_RETURN);
    CompareScreens("modern-movie-page", CastPhotos);
}

// --- The splash over the main window ------------------------------------------------------

// How many points of `area` (in design pixels of a screen of `size`) have
// this look.
int CountPoints(const QImage& screen, QRect area, const std::function<bool(QRgb)>& look) {
    const double scale = ScaleOnScreen(screen.size());
    const QRect real(int(area.x() * scale), int(area.y() * scale), int(area.width() * scale), int(area.height() * scale));
    int count = 0;
    for (int y = real.top(); y <= real.bottom() && y < screen.height(); ++y) {
        for (int x = real.left(); x <= real.right() && x < screen.width(); ++x) {
            if (look(screen.pixel(x, y))) ++count;
        }
    }
    return count;
}
bool Red(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }
bool Dark(QRgb p) { return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80; }

// The splash's red name "Korlumax", in the middle of the screen.
constexpr QRect SplashName((1920 - 489) / 2 + 40, (1080 - 347) / 2 + 200, 409, 70);
// The counts at the left of the main window's bottom bar.
constexpr QRect BottomBarCounts(0, 1030, 500, 45);

struct TSplashCase {
    const char* Name;
    QSize Size;
    bool WindowManager;
};
void PrintTo(const TSplashCase& c, std::ostream* os) { *os << c.Name; }

class SplashInFront : public ::testing::TestWithParam<TSplashCase> {};

// Start-up waits at the update check, the main window shows behind the
// splash, and the splash with its step stays in sight above it.
TEST_P(SplashInFront, WhileStartUpWorks) {
    const TSplashCase& c = GetParam();
    TempAppFolder home;
    FakeWebServer updateHost;
    TReplyGate updateGate;
    updateHost.Route("/update", updateGate.Held(NoUpdate));
    home.WriteServices({{"update_host", updateHost.BaseUrl()}});
    TProgramOnScreen program(c.Size);
    ASSERT_NO_FATAL_FAILURE(program.StartServer());
    QProcess windowManager;
    if (c.WindowManager) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", program.Display());
        windowManager.setProcessEnvironment(env);
        windowManager.start("openbox", {});
        if (!windowManager.waitForStarted(10000)) SKIP_OUTSIDE_CI("openbox cannot be started (scripts/setup installs it)");
    }
    ASSERT_NO_FATAL_FAILURE(program.StartProgram(home.Path()));
    const QDeadlineTimer deadline(WaitMs);
    while (updateGate.Reached() == 0 && !deadline.hasExpired() && program.Running()) QThread::msleep(50);
    ASSERT_EQ(updateGate.Reached(), 1) << "start-up asks for updates";
    // The main window is drawn: its bottom bar shows.
    QImage screen = program.Grab();
    while (CountPoints(screen, BottomBarCounts, Dark) < 200 && !deadline.hasExpired()) {
        QThread::msleep(50);
        screen = program.Grab();
    }
    ASSERT_GE(CountPoints(screen, BottomBarCounts, Dark), 200) << "the main window shows";
    // And so does the splash, above it.
    while (CountPoints(screen, SplashName, Red) < 300 && !deadline.hasExpired()) {
        QThread::msleep(50);
        screen = program.Grab();
    }
    KeepScreen(screen, QString("splash-") + c.Name);
    EXPECT_GE(CountPoints(screen, SplashName, Red), 300) << "the splash shows above the main window";
    EXPECT_NE(program.ShownWindow("frm_splash"), NoWindow);
    updateGate.Open();
    while (program.ShownWindow("frm_splash") != NoWindow && !deadline.hasExpired()) QThread::msleep(50);
    EXPECT_EQ(program.ShownWindow("frm_splash"), NoWindow) << "start-up's end hides the splash";
    if (c.WindowManager) {
        windowManager.terminate();
        windowManager.waitForFinished();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplashInFront,
    ::testing::Values(TSplashCase{"Tv1080pAlone", QSize(1920, 1080), false},
                      TSplashCase{"Tv1080pWithWindowManager", QSize(1920, 1080), true},
                      TSplashCase{"Tv720pAlone", QSize(1280, 720), false},
                      TSplashCase{"Tv720pWithWindowManager", QSize(1280, 720), true}),
    [](const ::testing::TestParamInfo<TSplashCase>& info) { return std::string(info.param.Name); });

std::string SizeName(const ::testing::TestParamInfo<QSize>& info) {
    return QString("%1x%2").arg(info.param.width()).arg(info.param.height()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tv, ScreenSizes, ::testing::Values(QSize(1280, 720), QSize(1366, 768)), SizeName);

}  // namespace
