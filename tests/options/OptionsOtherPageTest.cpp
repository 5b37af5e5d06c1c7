// The general settings page: its stops and movement, the Yes/No rows, the
// YouTube sign-in it starts, theme and layout switches, the database type,
// file, host and password with the reconnection on both back-ends, the text
// rows the keyboard edits, and MPC-HC's settings file on our own samples.
#include "screens/FileSorting.h"
#include "core/Dates.h"
#include "core/HttpServer.h"
#include "library/Database.h"
#include "library/MoviesDatabase.h"
#include "library/SeriesDatabase.h"
#include "options/OptionsMovieCollections.h"
#include "options/OptionsOther.h"
#include "platform/AppFolder.h"
#include "platform/Launcher.h"
#include "platform/PrivateProfile.h"
#include "platform/Secrets.h"
#include "screens/HomeModern.h"
#include "screens/MovieHandler.h"
#include "tests/DatabaseFixture.h"
#include "tests/MovieFixtures.h"
#include "tests/OptionPagesFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringEncoder>
#include "core/BundledPlayer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Names are compared instead of pointers, so a failure prints the stop that is out of place.
QStringList StopNames(const QList<TJvLabel*>& stops) {
    QStringList names;
    for (const TJvLabel* stop : stops) names << stop->objectName();
    return names;
}

// Every text the page shows.
QStringList ShownTexts(const QWidget* page) {
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>()) texts << label->text();
    return texts;
}

// SetUp prepares the folder tree only. Start writes the settings, builds the main form from them
// and opens the general page, whose first stop then has the focus.
class OtherPageTest : public ::testing::Test, public OptionPagesFixture {
protected:
    void SetUp() override { SetUpTree(); }
    void TearDown() override {
        // The hooks set by the YouTube tests hold a reference to a local list, so none may outlive
        // its test.
        SetLauncherHook({});
        TearDownTree();
    }
    void Start(const QMap<QString, QString>& settings = {}) {
        home.WriteSettings(settings);
        StartMain();
        page = qobject_cast<Tfr_optionsOther*>(options->fr_optionsOther);
        ASSERT_TRUE(page);
        OpenPage(Other);
    }
    // Down from the first stop until the named stop has the focus.
    void FocusStop(const QString& name) {
        // The page has 12 stops and Down does not wrap, so 12 tries are enough. A wrong name ends
        // in the assertion below and not in an endless loop.
        for (int i = 0; i < 12 && page->Stops.value(CurrentStop)->objectName() != name; ++i) Press(VK_DOWN);
        ASSERT_EQ(page->Stops.value(CurrentStop)->objectName(), name);
    }

    Tfr_optionsOther* page = nullptr;
};

TEST_F(OtherPageTest, StopsInOrderAndTheValuesShown) {
    // Two of these are stored as empty values, to show that the page puts a placeholder on screen
    // for them: "<not set>" for the user and "<default>" for the database file.
    Start({{"useresume", "1"}, {"usesteam", "0"}, {"twitchuser", ""}, {"dblocation", ""}});
    EXPECT_EQ(StopNames(page->Stops),
              (QStringList{"lbl_useresume", "lbl_usesteam", "lbl_autorefresh", "lbl_useyoutube", "lbl_option_dbtype",
                           "lbl_dblocation", "lbl_dbhost", "lbl_dbuser", "lbl_dbpass", "lbl_twitchuser", "lbl_theme",
                           "lbl_layout"}));
    EXPECT_TRUE(Highlighted(page->lbl_useresume));
    EXPECT_EQ(page->setting_useresume->text(), "Yes");
    EXPECT_EQ(page->setting_usesteam->text(), "No");
    EXPECT_EQ(page->setting_twitchuser->text(), "<not set>");
    EXPECT_EQ(page->setting_dblocation->text(), "<default>");
    EXPECT_EQ(page->option_theme->text(), "Default");
    EXPECT_EQ(page->option_layout->text(), "Classic");
    EXPECT_EQ(page->option_dbtype->text(), "SQLite");
    EXPECT_EQ(page->lbl_dbconnected->text(), "Not connected!");
    EXPECT_EQ(ColorOf(page->lbl_dbconnected), ToQColor(clRed));
    // QRect::right() is the last pixel inside the label, hence the + 1. The arrow stands 6 pixels
    // behind the type, and the connection text 10 pixels behind the arrow, so both depend on how
    // wide the type's name is.
    EXPECT_EQ(page->lbl_dbtyperight->x(), page->option_dbtype->geometry().right() + 1 + 6);
    EXPECT_EQ(page->lbl_dbconnected->x(), page->lbl_dbtyperight->geometry().right() + 1 + 10);
    // Only one of the two database groups is on show, and the lower settings move up under it. The
    // y is 670 with the SQLite group and 905 with the taller MySQL one.
    EXPECT_FALSE(page->gb_dblocation->isHidden());
    EXPECT_TRUE(page->gb_dbsettings->isHidden());
    EXPECT_EQ(page->gb_lowersettings->y(), 561 + 104 + 5);
    EXPECT_EQ(OptionsBrowser->geometry(), QRect(1122, 10, 480, 900));
}

TEST_F(OtherPageTest, StoredPasswordShowsAsOneDotPerCharacter) {
    // The file holds the protected form. Start turns it back into clear text for GetOption, while
    // the label gets one dot for each of the five characters.
    Start({{"dbdriver", "1"}, {"dbpass", ProtectData("s3cr3")}, {"dbhost", "db.example"}});
    EXPECT_EQ(page->setting_dbpass->text(), ".....");
    EXPECT_EQ(page->setting_dbhost->text(), "db.example");
    EXPECT_EQ(page->setting_dbuser->text(), "<not set>");
    EXPECT_FALSE(ShownTexts(page).contains("s3cr3"));
    EXPECT_EQ(GetOption("dbpass"), "s3cr3");
}

TEST_F(OtherPageTest, OlderDriverValueIsRewritten) {
    // The word is accepted when the options are read, and the file is brought to the form used
    // now, so later starts find "1".
    Start({{"dbdriver", "mysql"}});
    EXPECT_EQ(StoredValue("dbdriver"), "1");
    EXPECT_EQ(DatabaseKind, 1);
    EXPECT_EQ(page->option_dbtype->text(), "MySQL");
    EXPECT_FALSE(page->gb_dbsettings->isHidden());
    EXPECT_EQ(page->gb_lowersettings->y(), 561 + 339 + 5);
}

struct MoveCase {
    const char* Name;
    const char* Driver;
    QList<TKey> Keys;
    const char* Focused;
};

class OtherPageMoves : public OtherPageTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(OtherPageMoves, StopsWithoutWrapSkippingTheHiddenGroup) {
    Start({{"dbdriver", GetParam().Driver}});
    Press(GetParam().Keys);
    EXPECT_EQ(page->Stops.value(CurrentStop)->objectName(), GetParam().Focused);
    EXPECT_TRUE(Highlighted(page->Stops.value(CurrentStop)));
    // Counting the highlights over all stops catches one left behind on the way, which a look at
    // the focused stop alone would miss.
    int highlighted = 0;
    for (const TJvLabel* stop : page->Stops) highlighted += Highlighted(stop) ? 1 : 0;
    EXPECT_EQ(highlighted, 1);
}

// Four Downs from the first stop reach the database type at index 4. From there the next stop
// depends on the driver.
const QList<TKey> FourDowns{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN};
// Fourteen Downs are more than the list needs, so the surplus also shows that Down stays on the
// last stop. From there three Ups pass the theme and the Twitch user and, with MySQL, reach the
// password.
const QList<TKey> ManyDowns{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN,
                            VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN};

// With SQLite the host, user and password stops belong to a hidden group and are skipped: five
// Downs reach index 5, the location, and the sixth goes straight to index 9. With MySQL it is the
// location that is skipped.
INSTANTIATE_TEST_SUITE_P(
    Table, OtherPageMoves,
    ::testing::Values(MoveCase{"UpOnResumeStays", "0", {VK_UP}, "lbl_useresume"},
                      MoveCase{"SqliteDownFromTypeGoesToLocation", "0", FourDowns + QList<TKey>{VK_DOWN},
                               "lbl_dblocation"},
                      MoveCase{"MySqlDownFromTypeGoesToHost", "1", FourDowns + QList<TKey>{VK_DOWN}, "lbl_dbhost"},
                      MoveCase{"SqliteLocationThenTwitch", "0", FourDowns + QList<TKey>{VK_DOWN, VK_DOWN},
                               "lbl_twitchuser"},
                      MoveCase{"MySqlUpFromTwitchGoesToPassword", "1", ManyDowns + QList<TKey>{VK_UP, VK_UP, VK_UP},
                               "lbl_dbpass"},
                      MoveCase{"DownStopsOnLayout", "1", ManyDowns, "lbl_layout"}),
    CaseName());

TEST_F(OtherPageTest, FarStopsScrollIntoView) {
    Start({{"dbdriver", "1"}});
    // The scroll range depends on a finished layout, which the window gets when it is shown.
    frm_main->show();
    Press(ManyDowns);
    QScrollBar* bar = page->sb_otheroptions->verticalScrollBar();
    EXPECT_GT(bar->value(), 0);
    // The label sits inside nested groups, so its bottom edge is mapped into the coordinates of
    // the scrolled content. The visible strip runs from the bar's value to that value plus the
    // height of the viewport.
    const int layoutBottom = page->option_layout->mapTo(page->sb_content, QPoint(0, page->option_layout->height())).y();
    EXPECT_LE(layoutBottom, bar->value() + page->sb_otheroptions->viewport()->height());
    // Eleven Ups are enough for all twelve stops; with the hidden location stop ten would do, and
    // the last one stays at the top.
    Press(QList<TKey>(11, VK_UP));
    EXPECT_EQ(CurrentStop, 0);
    EXPECT_LE(bar->value(), page->lbl_useresume->y());
}

struct ToggleCase {
    const char* Name;
    // Downs from the first stop. The test also picks the value label by it, so 1 has to stay the
    // Steam row.
    int Downs;
    const char* Key;
};

class OtherPageToggles : public OtherPageTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(OtherPageToggles, YesNoRowsStoreZeroAndOne) {
    // Neither key is in the settings, and both rows start as "No"; so the first Enter gives "Yes".
    Start();
    for (int i = 0; i < GetParam().Downs; ++i) Press(VK_DOWN);
    TJvLabel* value = GetParam().Downs == 1 ? page->setting_usesteam : page->setting_autorefresh;
    Press(VK_RETURN);
    EXPECT_EQ(value->text(), "Yes");
    EXPECT_EQ(StoredValue(GetParam().Key), "1");
    EXPECT_EQ(GetOption(GetParam().Key), "1");
    Press(VK_RETURN);
    EXPECT_EQ(value->text(), "No");
    EXPECT_EQ(StoredValue(GetParam().Key), "0");
}

INSTANTIATE_TEST_SUITE_P(Table, OtherPageToggles,
                         ::testing::Values(ToggleCase{"Steam", 1, "usesteam"},
                                           ToggleCase{"AutoRefresh", 2, "autorefresh"}),
                         CaseName());

// Switching YouTube on without a valid token starts the sign-in in the browser.
TEST_F(OtherPageTest, YoutubeOnWithoutTokenSignsIn) {
    QStringList opened;
    // Takes the place of the real launcher: the command is noted and reported as started, so no
    // browser opens during the test.
    SetLauncherHook([&opened](const QString& program, const QStringList& arguments) {
        opened << program + " " + arguments.join(' ');
        return TLaunchResult{true, 1, {}, {}};
    });
    // The sign-in service is pointed at this machine, and the redirect gets a free port, so the
    // listener does not clash with another program.
    home.WriteServices({{"google_auth", "http://127.0.0.1:9"},
                        {"google_client_id", "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com"},
                        {"google_client_secret", "GOCSPX-abcdefghijklmnopqrstuvwxyz01"},
                        {"redirect_port", QString::number(FreePort())}});
    Start();
    // Three Downs reach the YouTube row at index 3.
    Press({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(page->setting_useyoutube->text(), "Yes");
    EXPECT_EQ(StoredValue("useyoutube"), "1");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].contains("/o/oauth2/v2/auth?")) << opened[0].toStdString();
    Press(VK_RETURN);  // switching off asks nothing
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(OtherPageTest, YoutubeOnWithAValidTokenAsksNothing) {
    QStringList opened;
    SetLauncherHook([&opened](const QString& program, const QStringList&) {
        opened << program;
        return TLaunchResult{true, 1, {}, {}};
    });
    // The expiry is stored as a formatted serial date. One hour ahead is enough for the token to
    // count as valid during the test.
    Start({{"ytexpires", FormatSerial(DateTimeToSerial(Now().addSecs(3600)))}});
    Press({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(GetOption("useyoutube"), "1");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(OtherPageTest, ThemeSwitchRecoloursAndStoresDark) {
    Start();
    FocusStop("lbl_theme");
    // Left and Right change the value only after Enter has started the edit.
    Press({VK_RIGHT});  // before Enter: nothing
    EXPECT_EQ(ThemeKind, TTheme::Default);
    Press({VK_RETURN, VK_UP});
    EXPECT_EQ(CurrentStop, 10);  // Up and Down wait while a value is edited
    EXPECT_FALSE(page->lbl_themeright->isHidden());
    // There are two themes. Each step takes effect and is stored at once, and 'B' only ends the
    // edit without undoing anything.
    Press(VK_RIGHT);
    EXPECT_EQ(page->option_theme->text(), "Dark");
    EXPECT_EQ(ThemeKind, TTheme::Dark);
    EXPECT_EQ(StoredValue("theme"), "dark");
    EXPECT_EQ(GetOption("theme"), "dark");
    // Every screen is recoloured; the focused stop and its value keep the highlight.
    EXPECT_EQ(ColorOf(page->lbl_usesteam), ToQColor(clWhite));
    EXPECT_EQ(ColorOf(frm_main->lbl_clock), ToQColor(clWhite));
    EXPECT_EQ(ColorOf(page->lbl_theme), ToQColor(HighlightColor));
    EXPECT_EQ(ColorOf(page->option_theme), ToQColor(HighlightColor));
    EXPECT_EQ(ColorOf(page->lbl_dbconnected), ToQColor(clRed));  // the state keeps its colour
    Press(VK_LEFT);
    EXPECT_EQ(page->option_theme->text(), "Default");
    EXPECT_EQ(StoredValue("theme"), "default");
    Press('B');
    EXPECT_TRUE(page->lbl_themeright->isHidden());
    EXPECT_EQ(page->ValueEditing(), Tfr_optionsOther::TValueEdit::None);
    // With the edit over, Up moves again, from the theme at index 10 to the Twitch user at 9.
    Press(VK_UP);
    EXPECT_EQ(CurrentStop, 9);
}

TEST_F(OtherPageTest, LayoutSwitchStoresModernAndBuildsTheModernPages) {
    Start();
    int built = 0;
    // The two links stand in for the home page: it reports no rows until the pages have been built
    // once, which lets the counter show how often the switch asks for them.
    page->Links.HomeHasFilledList = [&built] { return built > 0; };
    page->Links.CreateModernPages = [&built] { ++built; };
    FocusStop("lbl_layout");
    // With two layouts Left from "Classic" wraps to "Modern". The home page has no rows yet, so
    // the modern pages are built; on the later return to "Modern" they are found and not built
    // again.
    Press({VK_RETURN, VK_LEFT});
    EXPECT_EQ(page->option_layout->text(), "Modern");
    EXPECT_EQ(LayoutKind, TKorluLayout::Modern);
    EXPECT_EQ(StoredValue("layout"), "modern");
    EXPECT_EQ(built, 1);
    Press(VK_RIGHT);
    EXPECT_EQ(StoredValue("layout"), "classic");
    Press(VK_RIGHT);
    EXPECT_EQ(built, 1);  // the home page has its rows now
    Press('B');
    EXPECT_EQ(page->option_layout->text(), "Modern");
}

TEST_F(OtherPageTest, DatabaseTypeChangeIsShownOnlyUntilBack) {
    Start({{"dbdriver", "0"}});
    FocusStop("lbl_option_dbtype");
    // Unlike the theme, the type is only shown here: the groups swap and the lower settings move,
    // but nothing is stored before a second Enter.
    Press({VK_RETURN, VK_RIGHT});
    EXPECT_EQ(page->option_dbtype->text(), "MySQL");
    EXPECT_FALSE(page->gb_dbsettings->isHidden());
    EXPECT_TRUE(page->gb_dblocation->isHidden());
    EXPECT_EQ(page->gb_lowersettings->y(), 561 + 339 + 5);
    Press(VK_LEFT);
    EXPECT_EQ(page->option_dbtype->text(), "SQLite");
    // Goes round to "MySQL" once more, so that 'B' has an unsaved change to take back. The label,
    // the groups and the lower settings must all return to the stored type.
    Press(VK_LEFT);
    Press('B');
    EXPECT_EQ(page->option_dbtype->text(), "SQLite");
    EXPECT_FALSE(page->gb_dblocation->isHidden());
    EXPECT_TRUE(page->gb_dbsettings->isHidden());
    EXPECT_EQ(page->gb_lowersettings->y(), 561 + 104 + 5);
    EXPECT_EQ(StoredValue("dbdriver"), "0");
    // isVisibleTo(page) asks whether the label would be seen if the page were, so the answer does
    // not depend on the window being shown.
    EXPECT_FALSE(page->lbl_dbtypeleft->isVisibleTo(page));
}

TEST_F(OtherPageTest, EnterAfterAChangedTypeStoresItAndReconnects) {
    // No database server is expected on that port, so the reconnection fails at once and the test
    // can look at the state after a failure.
    Start({{"dbdriver", "0"}, {"dbhost", "127.0.0.1:1"}});
    FocusStop("lbl_option_dbtype");
    // The first Enter starts the edit, Right turns to "MySQL" and the second Enter stores it and
    // reconnects. The choice holds even though the server cannot be reached.
    Press({VK_RETURN, VK_RIGHT, VK_RETURN});
    EXPECT_EQ(StoredValue("dbdriver"), "1");
    EXPECT_EQ(DatabaseKind, 1);
    EXPECT_EQ(page->lbl_dbconnected->text(), "Not connected!");
    EXPECT_EQ(page->ValueEditing(), Tfr_optionsOther::TValueEdit::DbType);  // stays in edit
    Press('B');
    EXPECT_EQ(page->option_dbtype->text(), "MySQL");
}

TEST_F(OtherPageTest, DatabaseFileChosenInTheBrowserConnects) {
    MakeFolder("library");
    MakeFile("library/Korlumax.db", false);
    // Emptied on purpose: SQLite takes a file of zero bytes as a new database, so connecting has
    // to create the tables.
    QFile::resize(TreePath("library/Korlumax.db"), 0);
    MakeFile("library/other.db", false);
    Start();
    FocusStop("lbl_dblocation");
    Press(VK_RETURN);
    ASSERT_TRUE(options->BrowserVisible());
    Press(VK_DOWN);  // the page leaves the browser's keys alone
    EXPECT_EQ(CurrentStop, 5);
    BrowseTo({"library"});
    // For the database row the browser lists only a file of the expected name; "other.db" beside
    // it stays out.
    EXPECT_EQ(BrowserEntries(), (QStringList{"..", "Korlumax.db"}));
    SelectInBrowser("Korlumax.db");
    BrowserKey(VK_RETURN);
    EXPECT_FALSE(options->BrowserVisible());
    // Choosing the file does three things at once: the row shows the path, the option is stored
    // and the connection is made, with no further key.
    EXPECT_EQ(page->setting_dblocation->text(), TreePath("library/Korlumax.db"));
    EXPECT_EQ(StoredValue("dblocation"), TreePath("library/Korlumax.db"));
    EXPECT_TRUE(myCon().Connected());
    EXPECT_EQ(page->lbl_dbconnected->text(), "Connected! (SQLite)");
    EXPECT_EQ(ColorOf(page->lbl_dbconnected), ToQColor(clGreen));
    EXPECT_TRUE(TableExists("movies"));  // the empty file got the schema
}

// A folder is no database file: 'A' on it stores nothing and keeps the connection.
TEST_F(OtherPageTest, AOnAFolderStoresNoDatabaseLocation) {
    MakeFolder("library");
    // Stored as an empty value, so the check below compares with "" and not with a key that is
    // absent.
    Start({{"dblocation", ""}});
    FocusStop("lbl_dblocation");
    Press(VK_RETURN);
    BrowseTo({});
    SelectInBrowser("library");
    BrowserKey('A');
    EXPECT_FALSE(options->BrowserVisible());
    EXPECT_EQ(StoredValue("dblocation"), "");
    EXPECT_EQ(page->setting_dblocation->text(), "<default>");
}

// The on-screen keyboard types into the Twitch row; leaving it downwards
// stores the name, and a placeholder left untouched stores no name.
TEST_F(OtherPageTest, KeyboardTypesTheTwitchUser) {
    Start();
    // The on-screen keyboard is part of this screen, which serves the option rows as well.
    Tfr_filesort* keyboard = frm_main->fr_filesort;
    FocusStop("lbl_twitchuser");
    Press(VK_RETURN);
    ASSERT_FALSE(keyboard->isHidden());
    EXPECT_EQ(keyboard->y(), 0);
    Press({VK_DOWN, VK_DOWN, VK_DOWN});  // straight out from the bottom row
    EXPECT_TRUE(keyboard->isHidden());
    // The row showed "<not set>" when the keyboard closed. That text is a placeholder and has to
    // be turned back into an empty value before it is stored.
    EXPECT_EQ(StoredValue("twitchuser"), "");
    EXPECT_EQ(page->setting_twitchuser->text(), "<not set>");
    EXPECT_EQ(CurrentStop, 9);  // the keys went to the keyboard

    Press(VK_RETURN);
    // Two Ups climb from the bottom row to the row with "Q", Enter types it, and Right and Enter
    // add the "W" beside it. The label follows each key, the file does not.
    Press({VK_UP, VK_UP, VK_RETURN, VK_RIGHT, VK_RETURN});
    EXPECT_EQ(page->setting_twitchuser->text(), "QW");
    EXPECT_EQ(StoredValue("twitchuser"), "");  // stored when the keyboard closes
    Press({VK_DOWN, VK_DOWN, VK_DOWN});
    EXPECT_EQ(StoredValue("twitchuser"), "QW");
    EXPECT_EQ(GetOption("twitchuser"), "QW");
    EXPECT_FALSE(myCon().Connected());  // no reconnect for the Twitch user
    // Up from the Twitch user skips the hidden MySQL rows and lands on the location. Had the
    // keyboard still held the keys, the stop would not have moved.
    Press(VK_UP);
    EXPECT_EQ(page->Stops.value(CurrentStop), page->lbl_dblocation);  // the page has its keys again
}

// A database row that the keyboard left at "<not set>" stores the empty value.
TEST_F(OtherPageTest, UntypedHostStoresNoPlaceholder) {
    // The host is empty, so the keyboard opens on a label that reads "<not set>". Storing that
    // text would make it the name of the server.
    Start({{"dbdriver", "1"}, {"dbhost", ""}});
    FocusStop("lbl_dbhost");
    Press(VK_RETURN);
    Press({VK_DOWN, VK_DOWN, VK_DOWN});
    EXPECT_EQ(StoredValue("dbhost"), "");
    EXPECT_EQ(GetOption("dbhost"), "");
    EXPECT_EQ(page->setting_dbhost->text(), "<not set>");
    EXPECT_EQ(page->lbl_dbconnected->text(), "Not connected!");
}

// Without a user key to protect a new password the file keeps the old one:
// an empty value there would lose the password at the next start.
TEST_F(OtherPageTest, PasswordThatCannotBeProtectedKeepsTheStoredOne) {
    // Protected while the user key still exists, so the stored form can be read at the start and
    // compared afterwards.
    const QString oldStored = ProtectData("old-pass");
    // The host points to a port that was free a moment ago, so the reconnection after the save
    // finds no server.
    Start({{"dbdriver", "1"}, {"dbhost", QString("127.0.0.1:%1").arg(FreePort())}, {"dbpass", oldStored}});
    const QString keyPath = QDir(UserConfigFolder()).filePath("secret.key");
    // Done after Start, which needs the key to read the old password. From here on protecting the
    // new one has to fail.
    ASSERT_TRUE(QFile::remove(keyPath));
    ASSERT_TRUE(QDir().mkpath(keyPath));  // a key that can be neither read nor made
    FocusStop("lbl_dbpass");
    Press(VK_RETURN);
    // Sets the edited label directly, which spares the test from finding each letter on the
    // keyboard. The three Downs then close the keyboard and start the save.
    ShowSettingLabelValue(frm_main->fr_filesort->SettingsPage.GetSettingLabel(), "new-pass");
    Press({VK_DOWN, VK_DOWN, VK_DOWN});
    EXPECT_EQ(StoredValue("dbpass"), oldStored);
    EXPECT_EQ(GetOption("dbpass"), "new-pass");  // used for this run
    EXPECT_TRUE(LogLines().contains("Error saving the database password: it cannot be protected"));
    // The log reports the failure but must not carry the password itself.
    EXPECT_FALSE(LogLines().join('\n').contains("new-pass"));
}

TEST_F(OtherPageTest, DStoresNothingOnTheGeneralPage) {
    Start({{"twitchuser", "someone"}});
    FocusStop("lbl_twitchuser");
    // On the media page 'D' clears a program row; here it has no meaning, so neither the option
    // nor the label may change.
    Press('D');
    EXPECT_EQ(GetOption("twitchuser"), "someone");
    EXPECT_EQ(page->setting_twitchuser->text(), "someone");
}

// ------------------------------------------------------------ resume and mpc-hc.ini

const QString MpcSample = QStringLiteral(
    "; written by the player\r\n"
    "[Settings]\r\n"
    "AllowMultipleInstances=0\r\n"
    "EnableWebServer=0\r\n"
    "LastOpenDir=C:\\Filmer\\\u00c5sa \u00e9t\u00e9\r\n"
    "WebServerLocalhostOnly=0\r\n"
    "WebServerPort=8080\r\n"
    "\r\n"
    "[Settings\\PnSPresets]\r\n"
    "Preset0=Scale to 16:9 TV,0.500,0.500,1.000,1.000\r\n"
    "[Commands2]\r\n"
    "CommandMod0=816 1 51 \"\" 5 0 0 0\r\n");

// Builds the expected text by plain replacement. This works because each of the three entries
// appears exactly once in the sample; every other line, such as "AllowMultipleInstances=0", stays
// as it is.
QString Enabled(QString text) {
    return text.replace("EnableWebServer=0", "EnableWebServer=1")
        .replace("WebServerLocalhostOnly=0", "WebServerLocalhostOnly=1")
        .replace("WebServerPort=8080", "WebServerPort=13579");
}

// Gives the bytes of a settings file in the asked encoding, with the byte order mark where that
// encoding has one.
QByteArray Encoded(const QString& text, TProfileEncoding encoding) {
    switch (encoding) {
        case TProfileEncoding::Utf16LE:
            // QStringEncoder writes no byte order mark unless told to, so the mark is put in front
            // by hand. The same goes for the big-endian case.
            return QByteArray("\xFF\xFE", 2) + QByteArray(QStringEncoder(QStringConverter::Utf16LE)(text));
        case TProfileEncoding::Utf16BE:
            return QByteArray("\xFE\xFF", 2) + QByteArray(QStringEncoder(QStringConverter::Utf16BE)(text));
        case TProfileEncoding::Utf8Bom:
            return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
        case TProfileEncoding::Latin1:
            // The accented letters of the sample all exist in Latin-1, so nothing is lost here and
            // the result can be compared byte for byte.
            return text.toLatin1();
        // Plain UTF-8 has no mark and shares the return after the switch.
        case TProfileEncoding::Utf8:
            break;
    }
    return text.toUtf8();
}

// A file that cannot be opened gives an empty array, the same as an empty file; comparisons with
// real content still fail as they should.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the function returns, so the bytes are on disk before the code under
// test reads them. It returns void for the ASSERT.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct EncodingCase {
    const char* Name;
    TProfileEncoding Encoding;
};

class MpcSettingsFile : public ::testing::TestWithParam<EncodingCase> {
protected:
    // No such program is created. Only its name and its folder matter, since the settings file is
    // looked for beside it.
    QString Program() const { return dir.filePath("mpc-hc64.exe"); }
    QString Ini() const { return dir.filePath("mpc-hc.ini"); }
    QTemporaryDir dir;
};

TEST_P(MpcSettingsFile, OnChangesOnlyTheThreeKeysAndKeepsTheEncoding) {
    const TProfileEncoding encoding = GetParam().Encoding;
    WriteBytes(Ini(), Encoded(MpcSample, encoding));
    EXPECT_EQ(WriteMPCSettings(Program(), true), TMPCSettingsResult::Written);
    // Whole files are compared, so a changed line end, a lost byte order mark or a reordered key
    // fails as well as a wrong value.
    EXPECT_EQ(ReadBytes(Ini()), Encoded(Enabled(MpcSample), encoding));
    EXPECT_EQ(TProfileFile::Load(Ini())->Encoding(), encoding);

    // Off: the first two back to "0", the port stays.
    EXPECT_EQ(WriteMPCSettings(Program(), false), TMPCSettingsResult::Written);
    // The expected text starts from the switched-on form, because the port does not go back to
    // 8080: only the two switches are reset and 13579 stays.
    QString off = Enabled(MpcSample);
    off.replace("EnableWebServer=1", "EnableWebServer=0").replace("WebServerLocalhostOnly=1", "WebServerLocalhostOnly=0");
    EXPECT_EQ(ReadBytes(Ini()), Encoded(off, encoding));
}

INSTANTIATE_TEST_SUITE_P(Encodings, MpcSettingsFile,
                         ::testing::Values(EncodingCase{"Utf16LE", TProfileEncoding::Utf16LE},
                                           EncodingCase{"Utf16BE", TProfileEncoding::Utf16BE},
                                           EncodingCase{"Utf8", TProfileEncoding::Utf8},
                                           EncodingCase{"Utf8Bom", TProfileEncoding::Utf8Bom},
                                           EncodingCase{"CodePage", TProfileEncoding::Latin1}),
                         CaseName());

TEST(MpcSettings, KeysMatchWithoutCaseAndMissingOnesJoinTheSection) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("mpc-hc.ini");
    // The section and one key are in lower case, the key has spaces round the "=", and the port
    // exists only in another section.
    WriteBytes(ini, "[settings]\nenablewebserver = 0\nVolume=80\n\n[Other]\nWebServerPort=1\n");
    EXPECT_EQ(WriteMPCSettings(dir.filePath("mpc-hc.exe"), true), TMPCSettingsResult::Written);
    // Everything up to the "=" is kept, the space before it included, and only the value is
    // replaced: "enablewebserver = 0" becomes "enablewebserver =1". The two absent keys go after
    // the last entry of the section and before the blank line. The port under [Other] does not
    // count and stays 1.
    EXPECT_EQ(ReadBytes(ini),
              "[settings]\nenablewebserver =1\nVolume=80\nWebServerLocalhostOnly=1\nWebServerPort=13579\n\n"
              "[Other]\nWebServerPort=1\n");
}

// The inode number tells whether a path still names the same file, which the content alone cannot
// show.
ino_t FileNode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

TEST(MpcSettings, AFileThatIsAlreadyRightIsNotRewritten) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("mpc-hc.ini");
    WriteBytes(ini, "[Settings]\nEnableWebServer=1\nWebServerLocalhostOnly=1\nWebServerPort=13579\n");
    // A save writes a second file and gives it the old name. Both exist for a moment, so their
    // inode numbers differ: an equal number means nothing was written, a different one that the
    // file was replaced.
    const ino_t before = FileNode(ini);
    EXPECT_EQ(WriteMPCSettings(dir.filePath("mpc-hc.exe"), true), TMPCSettingsResult::Written);
    EXPECT_EQ(FileNode(ini), before);
    EXPECT_EQ(WriteMPCSettings(dir.filePath("mpc-hc.exe"), false), TMPCSettingsResult::Written);
    EXPECT_NE(FileNode(ini), before);  // a change is written in one step: a new file takes the name
}

TEST(MpcSettings, MissingFileOrSectionIsLeftAlone) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("mpc-hc.ini");
    // For MPC-HC itself a file that does not exist is not created; this differs from the bundled
    // player below.
    EXPECT_EQ(WriteMPCSettings(dir.filePath("mpc-hc.exe"), true), TMPCSettingsResult::NoSettings);
    EXPECT_FALSE(QFile::exists(ini));
    // The right key under the wrong section: without [Settings] the file counts as having no
    // settings and is returned unchanged.
    const QByteArray other = "[Player]\r\nEnableWebServer=0\r\n";
    WriteBytes(ini, other);
    EXPECT_EQ(WriteMPCSettings(dir.filePath("mpc-hc.exe"), true), TMPCSettingsResult::NoSettings);
    EXPECT_EQ(ReadBytes(ini), other);
}

TEST(MpcSettings, TheFileIsFoundWhateverTheCaseOfItsName) {
    QTemporaryDir dir;
    // File names are case-sensitive on Linux, while a folder copied from Windows may use any case.
    // The edit has to go into this file and not into a new one in lower case.
    WriteBytes(dir.filePath("MPC-HC.INI"), "[Settings]\nEnableWebServer=0\n");
    EXPECT_EQ(WriteMPCSettings(dir.filePath("MPC-HC.EXE"), true), TMPCSettingsResult::Written);
    EXPECT_TRUE(ReadBytes(dir.filePath("MPC-HC.INI")).contains("EnableWebServer=1"));
}

// Files as other programs and editors leave them. Lines that are not edited
// come back byte for byte, after a save that changes nothing and after one
// that switches the web interface on; added keys get lines of their own.
QByteArray Utf16LE(const QString& text) {
    return QByteArray("\xFF\xFE", 2) + QByteArray(QStringEncoder(QStringConverter::Utf16LE)(text));
}

struct ByteCase {
    const char* Name;
    // A QByteArray made from a literal ends at its first zero byte. The UTF-16 cases are full of
    // zero bytes and therefore go through Utf16LE() instead.
    QByteArray Before;
    QByteArray On;  // after WriteMPCSettings(..., true)
};

class MpcSettingsBytes : public ::testing::TestWithParam<ByteCase> {
protected:
    QString Ini() const { return dir.filePath("mpc-hc.ini"); }
    QTemporaryDir dir;
};

TEST_P(MpcSettingsBytes, ASaveThatChangesNothingKeepsEveryByte) {
    // First the round trip in memory, then the same through Load and Save on disk, so a failure
    // shows which half changed the bytes.
    EXPECT_EQ(TProfileFile::FromBytes(GetParam().Before).Bytes(), GetParam().Before);
    WriteBytes(Ini(), GetParam().Before);
    const auto profile = TProfileFile::Load(Ini());
    ASSERT_TRUE(profile);
    ASSERT_TRUE(profile->Save());
    EXPECT_EQ(ReadBytes(Ini()), GetParam().Before);
}

TEST_P(MpcSettingsBytes, SwitchingOnChangesOnlyTheThreeKeys) {
    WriteBytes(Ini(), GetParam().Before);
    EXPECT_EQ(WriteMPCSettings(dir.filePath("mpc-hc.exe"), true), TMPCSettingsResult::Written);
    EXPECT_EQ(ReadBytes(Ini()), GetParam().On);
    const auto profile = TProfileFile::Load(Ini());
    ASSERT_TRUE(profile);
    // Read back through the parser as well: this shows that the added keys really belong to
    // [Settings] and have not run into the line before them.
    EXPECT_EQ(profile->Value("Settings", "EnableWebServer"), "1");
    EXPECT_EQ(profile->Value("Settings", "WebServerLocalhostOnly"), "1");
    EXPECT_EQ(profile->Value("Settings", "WebServerPort"), "13579");
}

// The accented letter makes sure that more than ASCII goes through the conversion. The table adds
// a single 'X' behind this text, which is half a UTF-16 unit, and it must still be the last byte
// after keys have been added.
const QString Utf16Before = QStringLiteral("[Settings]\r\nMRU1=C:\\Films\\Am\u00e9lie.mkv\r\nEnableWebServer=0\r\n");
const QString Utf16On = QStringLiteral(
    "[Settings]\r\nMRU1=C:\\Films\\Am\u00e9lie.mkv\r\nEnableWebServer=1\r\nWebServerLocalhostOnly=1\r\n"
    "WebServerPort=13579\r\n");

// Added lines take the line end of the entry they follow: "\r" after the lone CR, "\n" in the
// mixed file, where the port's line ends that way. With no newline at the end, the earlier "\r\n"
// is used between the lines and the file still ends without one. The byte E9 is not valid UTF-8,
// although the file starts with a UTF-8 mark, and has to survive as it is.
INSTANTIATE_TEST_SUITE_P(
    Files, MpcSettingsBytes,
    ::testing::Values(
        ByteCase{"BomAndLatin1Byte", "\xEF\xBB\xBF[Settings]\r\nMRU1=C:\\Films\\Am\xE9lie.mkv\r\nEnableWebServer=0\r\n",
                 "\xEF\xBB\xBF[Settings]\r\nMRU1=C:\\Films\\Am\xE9lie.mkv\r\nEnableWebServer=1\r\n"
                 "WebServerLocalhostOnly=1\r\nWebServerPort=13579\r\n"},
        ByteCase{"DoubledBom", "\xEF\xBB\xBF\xEF\xBB\xBF[Settings]\r\nEnableWebServer=0\r\n",
                 "\xEF\xBB\xBF\xEF\xBB\xBF[Settings]\r\nEnableWebServer=1\r\nWebServerLocalhostOnly=1\r\n"
                 "WebServerPort=13579\r\n"},
        ByteCase{"Utf16OddByteCount", Utf16LE(Utf16Before) + 'X', Utf16LE(Utf16On) + 'X'},
        ByteCase{"CrOnly", "[Settings]\rMRU1=C:\\x.mkv\rEnableWebServer=0\r[Other]\rA=1\r",
                 "[Settings]\rMRU1=C:\\x.mkv\rEnableWebServer=1\rWebServerLocalhostOnly=1\rWebServerPort=13579\r"
                 "[Other]\rA=1\r"},
        ByteCase{"LoneCrAfterTheLastEntry", "[Settings]\r\nMRU1=C:\\x.mkv\r",
                 "[Settings]\r\nMRU1=C:\\x.mkv\rEnableWebServer=1\rWebServerLocalhostOnly=1\rWebServerPort=13579\r"},
        ByteCase{"MixedCrLfAndLf", "[Settings]\r\nMRU1=a\nEnableWebServer=0\r\nWebServerPort=8080\n[Other]\r\nB=2\n",
                 "[Settings]\r\nMRU1=a\nEnableWebServer=1\r\nWebServerPort=13579\nWebServerLocalhostOnly=1\n"
                 "[Other]\r\nB=2\n"},
        ByteCase{"NoTrailingNewline", "[Settings]\r\nMRU1=C:\\x.mkv",
                 "[Settings]\r\nMRU1=C:\\x.mkv\r\nEnableWebServer=1\r\nWebServerLocalhostOnly=1\r\nWebServerPort=13579"}),
    CaseName());

TEST(MpcSettings, AFolderOrHugeFileInPlaceOfTheFileIsLeftAlone) {
    QTemporaryDir dir;
    // A folder bears the name of the settings file, so finding the name is not enough: it has to
    // be a regular file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("mpc-hc.ini"));
    EXPECT_EQ(WriteMPCSettings(dir.filePath("mpc-hc.exe"), true), TMPCSettingsResult::NoSettings);
    QTemporaryDir other;
    QFile huge(other.filePath("mpc-hc.ini"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // The content would be accepted in a small file, so only the size can be the reason for the
    // refusal.
    huge.write("[Settings]\nEnableWebServer=0\n");
    ASSERT_TRUE(huge.resize(MaxIniFileBytes + 1));  // sparse: no real disk use
    huge.close();
    EXPECT_EQ(WriteMPCSettings(other.filePath("mpc-hc.exe"), true), TMPCSettingsResult::NoSettings);
    // One byte over the limit before and after, so the file was neither shortened nor rewritten.
    EXPECT_EQ(QFileInfo(huge).size(), MaxIniFileBytes + 1);
}

TEST(MpcSettings, OnlyMpcHcIsAsked) {
    EXPECT_EQ(WriteMPCSettings("", true), TMPCSettingsResult::NoProgram);
    EXPECT_EQ(WriteMPCSettings("/usr/bin/vlc", true), TMPCSettingsResult::NotMPC);
    // The file name has to match as a whole: a further ending is enough to make it another
    // program.
    EXPECT_EQ(WriteMPCSettings("/opt/mpc-hc.exe.old", true), TMPCSettingsResult::NotMPC);
    EXPECT_TRUE(IsMPCProgram("/home/joe/.wine/drive_c/MPC-HC/mpc-hc64.exe"));
    // Windows paths are accepted too, so a backslash also separates the folder from the name.
    EXPECT_TRUE(IsMPCProgram("C:\\Program Files\\MPC-HC\\mpc-hc.exe"));
    EXPECT_TRUE(IsMPCProgram("/usr/bin/mpc-hc"));
    EXPECT_TRUE(IsMPCProgram("/opt/korlumax/korlumax-player"));
    EXPECT_FALSE(IsMPCProgram("/opt/korlumax/korlumax-player-old"));
    // Only the last part of the path counts; a folder with the player's name does not make the
    // program in it the player.
    EXPECT_FALSE(IsMPCProgram("/opt/korlumax-player/mpv"));
    EXPECT_EQ(WriteMPCSettings("mpc-hc.exe", true), TMPCSettingsResult::NoSettings);  // no folder
}

// The bundled player's own file is made when missing; an existing one is
// edited like MPC-HC's.
TEST(MpcSettings, TheBundledPlayersMissingFileIsMade) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("mpc-hc.ini");
    // Switching off writes the two switches and no port, so a file made this way has only two
    // entries.
    EXPECT_EQ(WriteMPCSettings(dir.filePath("korlumax-player"), false), TMPCSettingsResult::Written);
    EXPECT_EQ(ReadBytes(ini), "[Settings]\nEnableWebServer=0\nWebServerLocalhostOnly=0\n");
    // Now a file is there, in UTF-16, and it is edited in its own encoding and not replaced by a
    // fresh one.
    WriteBytes(ini, Encoded(MpcSample, TProfileEncoding::Utf16LE));
    EXPECT_EQ(WriteMPCSettings(dir.filePath("korlumax-player"), true), TMPCSettingsResult::Written);
    EXPECT_EQ(ReadBytes(ini), Encoded(Enabled(MpcSample), TProfileEncoding::Utf16LE));
}

// When the bundled player's file cannot be made, resume cannot work: one
// log line says so, naming the file.
struct TUnmadeFileCase {
    const char* Name;
    const char* PlayerFolder;  // under a fresh folder that holds a file "film.mkv"
};
class BundledPlayersFileNotMade : public ::testing::TestWithParam<TUnmadeFileCase> {};

TEST_P(BundledPlayersFileNotMade, IsLoggedOnce) {
    QTemporaryDir dir;
    // For one case this ordinary file stands where the player's folder should be; for the other
    // the folder does not exist. Creating the settings file fails either way.
    WriteBytes(dir.filePath("film.mkv"), "not a folder");
    const QString folder = dir.filePath(GetParam().PlayerFolder);
    // The log is shared by all tests of the run, so only the lines added after this point are
    // counted.
    const qsizetype before = LogLines().size();
    EXPECT_EQ(WriteMPCSettings(folder + "/korlumax-player", true), TMPCSettingsResult::NoSettings);
    const QStringList logged = LogLines().mid(before);
    ASSERT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
    // The line has to name the full path of the file, so the user can see which folder is at
    // fault.
    EXPECT_TRUE(logged[0].startsWith("Error creating " + folder + "/mpc-hc.ini")) << logged[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(MpcSettings, BundledPlayersFileNotMade,
                         ::testing::Values(TUnmadeFileCase{"FolderMissing", "gone"},
                                           TUnmadeFileCase{"FolderIsAFile", "film.mkv"}),
                         CaseName());

TEST_F(OtherPageTest, ResumeSwitchesThePlayersWebInterface) {
    MakeFolder("mpc");
    MakeFile("mpc/mpc-hc64.exe", true);
    const QString ini = TreePath("mpc/mpc-hc.ini");
    WriteBytes(ini, Encoded(MpcSample, TProfileEncoding::Utf16LE));
    Start({{"mediaprogram", TreePath("mpc/mpc-hc64.exe")}});
    EXPECT_TRUE(page->lbl_mpconly->isHidden());
    // The resume row is the first stop, so Enter switches it without any movement.
    Press(VK_RETURN);
    EXPECT_EQ(page->setting_useresume->text(), "Yes");
    EXPECT_EQ(StoredValue("useresume"), "1");
    EXPECT_EQ(ReadBytes(ini), Encoded(Enabled(MpcSample), TProfileEncoding::Utf16LE));
    Press(VK_RETURN);
    EXPECT_EQ(StoredValue("useresume"), "0");
    // After switching off, the file is read through the parser: both switches are "0", while the
    // port keeps the value set when resume was switched on.
    const auto profile = TProfileFile::Load(ini);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Value("Settings", "EnableWebServer"), "0");
    EXPECT_EQ(profile->Value("Settings", "WebServerLocalhostOnly"), "0");
    EXPECT_EQ(profile->Value("Settings", "WebServerPort"), "13579");
}

TEST_F(OtherPageTest, ResumeWithAnotherPlayerSaysMpcOnlyAndChangesNothing) {
    Start({{"mediaprogram", "/usr/bin/vlc"}});
    EXPECT_FALSE(page->lbl_mpconly->isHidden());
    EXPECT_EQ(page->lbl_mpconly->text(), "Only available with MPC-HC!");
    EXPECT_EQ(ColorOf(page->lbl_mpconly), ToQColor(clRed));
    Press(VK_RETURN);
    EXPECT_EQ(page->setting_useresume->text(), "No");
    // Enter was refused before anything was stored, so the key does not exist in the file.
    EXPECT_EQ(StoredValue("useresume"), std::nullopt);
}

// The note follows the player chosen on the media page since the page was built.
TEST_F(OtherPageTest, MpcOnlyNoteFollowsTheMediaProgram) {
    Start({{"mediaprogram", "/usr/bin/vlc"}});
    EXPECT_FALSE(page->lbl_mpconly->isHidden());
    // Changes the option behind the page's back, as a choice on the media page would. The note is
    // worked out again when the page is entered, not when the option changes.
    Tfr_options::setOption("mediaprogram", "/opt/mpc/mpc-hc.exe");
    Press({VK_LEFT, VK_UP, VK_DOWN});  // away and back
    EXPECT_TRUE(page->lbl_mpconly->isHidden());
}

// The bundled player (an empty media program) speaks MPC-HC's interface: no
// note, and the resume switch turns the web interface on and off in the
// mpc-hc.ini beside it, made when it is missing.
TEST_F(OtherPageTest, ResumeWithTheBundledPlayerSwitchesItsWebInterface) {
    QTemporaryDir bundled;
    // The bundled player is looked for in this folder while the object lives. It is declared after
    // the folder, so it is gone before the folder is deleted.
    const TBundledPlayerFolder playerFolder(bundled.path());
    const QString ini = bundled.filePath("mpc-hc.ini");
    Start({{"mediaprogram", ""}});
    // An empty media program counts as the bundled player, so resume is available.
    EXPECT_TRUE(page->lbl_mpconly->isHidden());
    Press(VK_RETURN);
    EXPECT_EQ(StoredValue("useresume"), "1");
    EXPECT_EQ(ReadBytes(ini), "[Settings]\nEnableWebServer=1\nWebServerLocalhostOnly=1\nWebServerPort=13579\n");
    Press(VK_RETURN);
    EXPECT_EQ(StoredValue("useresume"), "0");
    // The port stays in the file this time, because it was written when resume was switched on;
    // only the two switches change.
    EXPECT_EQ(ReadBytes(ini), "[Settings]\nEnableWebServer=0\nWebServerLocalhostOnly=0\nWebServerPort=13579\n");
    // Using the bundled player must not write its path into the option: empty is what selects it.
    EXPECT_EQ(StoredValue("mediaprogram"), "");
}

// There is no fixture here, so each round has to write its settings before building the main form
// and delete the form before the next one begins.
TEST(MpcSettingsAtStart, ResumeOnSwitchesTheWebInterfaceOn) {
    TempAppFolder home;
    QTemporaryDir player;
    const QString ini = player.filePath("mpc-hc.ini");
    WriteBytes(ini, Encoded(MpcSample, TProfileEncoding::Utf16LE));
    home.WriteSettings({{"useresume", "1"}, {"mediaprogram", player.filePath("mpc-hc.exe")}});
    frm_main = new Tfrm_main();
    // The file is switched during this start-up, from the stored options alone and without a key
    // being pressed.
    frm_main->FormShow();
    EXPECT_EQ(ReadBytes(ini), Encoded(Enabled(MpcSample), TProfileEncoding::Utf16LE));
    delete frm_main;
    frm_main = nullptr;

    // The bundled player (no media program chosen): its own file.
    {
        const TBundledPlayerFolder playerFolder(player.path());
        // The round before has already switched this file on, so the untouched sample is put back
        // first; otherwise the check would pass without any work being done.
        WriteBytes(ini, Encoded(MpcSample, TProfileEncoding::Utf16LE));
        home.WriteSettings({{"useresume", "1"}, {"mediaprogram", ""}});
        frm_main = new Tfrm_main();
        frm_main->FormShow();
        EXPECT_EQ(ReadBytes(ini), Encoded(Enabled(MpcSample), TProfileEncoding::Utf16LE));
        delete frm_main;
        frm_main = nullptr;
    }

    // Resume off: the file is not touched.
    WriteBytes(ini, Encoded(MpcSample, TProfileEncoding::Utf16LE));
    home.WriteSettings({{"useresume", "0"}, {"mediaprogram", player.filePath("mpc-hc.exe")}});
    frm_main = new Tfrm_main();
    frm_main->FormShow();
    // A stored "0" means that start-up leaves the file alone. It does not switch the web interface
    // off.
    EXPECT_EQ(ReadBytes(ini), Encoded(MpcSample, TProfileEncoding::Utf16LE));
    delete frm_main;
    frm_main = nullptr;
    // Start-up connected to the library in the program folder, which goes now.
    myCon().Close();
}

// ------------------------------------------------------------ database saves on both back-ends

class OtherPageDatabase : public DatabaseTest {
protected:
    // The main form goes before the database it may still be using is taken down by the base
    // class.
    void TearDown() override {
        delete frm_main;
        frm_main = nullptr;
        DatabaseTest::TearDown();
    }
    void Start(const QMap<QString, QString>& extra = {}) {
        // Any connection left open is closed first, so the page starts at "Not connected!" and a
        // later connection can only come from the save under test.
        myCon().Close();
        WriteSettings(extra);
        frm_main = new Tfrm_main();
        options = frm_main->fr_options;
        options->show();
        page = qobject_cast<Tfr_optionsOther*>(options->fr_optionsOther);
        // Up in the category list leads from its first entry to the general page, and Right goes
        // into it.
        for (TKey key : {VK_UP, VK_RIGHT}) Press(key);
    }
    // Hands the key straight to the main form. It is handled before the call returns and does not
    // pass through the event queue.
    void Press(TKey key) { frm_main->ApplicationMessage(key, {}); }
    void Press(const QList<TKey>& keys) {
        for (TKey key : keys) Press(key);
    }
    void FocusStop(const QString& name) {
        for (int i = 0; i < 12 && page->Stops.value(CurrentStop)->objectName() != name; ++i) Press(VK_DOWN);
        ASSERT_EQ(page->Stops.value(CurrentStop)->objectName(), name);
    }
    // Enter on the database type, the type named `kind` chosen, Enter to
    // save it, 'B' to leave the value.
    void SaveType(const QString& kind) {
        FocusStop("lbl_option_dbtype");
        Press(VK_RETURN);
        // There are two types, so a single Right is enough to reach the other one.
        if (page->option_dbtype->text() != kind) Press(VK_RIGHT);
        ASSERT_EQ(page->option_dbtype->text(), kind);
        // The second Enter saves even when the type was already right, so this also serves to
        // reconnect with other options changed before.
        Press(VK_RETURN);
        Press('B');
    }
    QString Kind() const { return IsMySql() ? "MySQL" : "SQLite"; }
    std::optional<QString> StoredValue(const QString& key) const { return StoredSetting(home->File("settings.ini"), key); }

    Tfr_options* options = nullptr;
    Tfr_optionsOther* page = nullptr;
};

TEST_P(OtherPageDatabase, SavingTheTypeReconnectsAndRebuildsTheLists) {
    QTemporaryDir movies;
    // Opening the temporary for writing creates an empty file; the name is all that the movie list
    // needs here.
    QFile(movies.filePath("Alien (1979).mkv")).open(QIODevice::WriteOnly);
    Start({{"moviespath", movies.path() + ";"}});
    EXPECT_EQ(page->lbl_dbconnected->text(), "Not connected!");
    EXPECT_EQ(page->option_dbtype->text(), Kind());
    FocusStop("lbl_option_dbtype");
    // The first Enter starts the edit and the second saves the type unchanged, which is enough to
    // connect and to fill the lists.
    Press(VK_RETURN);
    Press(VK_RETURN);
    EXPECT_TRUE(myCon().Connected()) << LogLines().join('\n').toStdString();
    EXPECT_EQ(page->lbl_dbconnected->text(), "Connected! (" + Kind() + ")");
    EXPECT_EQ(FontColorOf(page->lbl_dbconnected), ToQColor(clGreen));
    // One film in the folder has to give one entry, both in the list and in the count on the main
    // form.
    EXPECT_EQ(MovieHandlerInst->movieList.size(), 1u);
    EXPECT_EQ(frm_main->lbl_moviecount->text(), "1");
    EXPECT_EQ(db->Tables().contains("movies"), true);
}

// A settings.ini that cannot be written costs no connection: the new type is
// logged, holds for this run and is connected.
TEST_P(OtherPageDatabase, UnwritableSettingsStillReconnectWithTheNewType) {
    // Starts with the driver the test does not use, so that saving the type is a real change.
    Start({{"dbdriver", IsMySql() ? "0" : "1"}});
    const QString settings = home->File("settings.ini");
    ASSERT_TRUE(QFile::remove(settings));
    ASSERT_TRUE(QDir().mkpath(settings));  // a folder in its place: it can be neither read nor written
    SaveType(Kind());
    EXPECT_TRUE(myCon().Connected()) << LogLines().join('\n').toStdString();
    EXPECT_EQ(page->lbl_dbconnected->text(), "Connected! (" + Kind() + ")");
    // The option in memory has the new value although the file could not take it, and it is this
    // value that the connection follows.
    EXPECT_EQ(GetOption("dbdriver"), IsMySql() ? "1" : "0");
    EXPECT_EQ(DatabaseKind, IsMySql() ? 1 : 0);
    // Exactly one line: the failure is logged once, not again for each step that follows the save.
    EXPECT_EQ(LogLines().filter("Error saving dbdriver: ").size(), 1) << LogLines().join('\n').toStdString();
}

QStringList CollectionNames() {
    QStringList names;
    for (const TCollectionItemPtr& item : CollectionList) names << item->Name;
    return names;
}

// Switching to another database leaves nothing of the old one: its
// collections (the editor's rows, the home row), its row caches; a database
// that cannot be reached leaves them all empty.
TEST_P(OtherPageDatabase, SwitchingTheDatabaseLeavesNothingOfTheOldOne) {
    // These globals outlive the main form. The guard also runs when an ASSERT leaves the test
    // early, so later tests start with them empty.
    const auto reset = qScopeGuard([] {
        LayoutKind = TKorluLayout::Classic;
        MovieFolderList.clear();
        CollectionList.clear();
    });
    QTemporaryDir movies;
    for (const char* file : {"Alien.1979.1080p.mkv", "Aliens.1986.1080p.mkv"}) {
        ASSERT_TRUE(QFile(movies.filePath(file)).open(QIODevice::WriteOnly));
    }
    // Both databases get the same two films under the same ids. They differ only in their
    // collections and in the extra rows of the old one, so anything left over can be recognised.
    const QStringList films = {MovieRowSql(1, "Alien (1979)", "Alien (1979)"),
                               MovieRowSql(2, "Aliens (1986)", "Aliens (1986)"),
                               "UPDATE movies SET ReleaseDate = '1979-05-25' WHERE Id = 1",
                               "UPDATE movies SET ReleaseDate = '1986-07-18' WHERE Id = 2"};
    // The new database: the test's back-end.
    Connect();
    // Connecting has created the tables that the inserts below need; the connection is then closed
    // so that only the test's own access is open.
    myCon().Close();
    db->Run(films + QStringList{"INSERT INTO collections (Id, Name) VALUES (7, 'New saga')",
                                "INSERT INTO collection_movie (Collection, Movie) VALUES (7, 1)",
                                "INSERT INTO collection_movie (Collection, Movie) VALUES (7, 2)"});
    // The old one: a SQLite file with other collections, rows and play records.
    QTemporaryDir oldFolder;
    TTestDatabase old(TTestBackend::SQLite, oldFolder.path());
    WriteSettings({{"dbdriver", "0"}, {"dblocation", old.Name()}});
    // The same steps for the old file: connect once to create its tables, then close before
    // filling it.
    ASSERT_TRUE(ConnectDatabase());
    myCon().Close();
    // Film 9, the series and the play record exist only in the old database. The checks after the
    // switch look for exactly these.
    old.Run(films + QStringList{MovieRowSql(9, "Old only (2001)", "Old only (2001)"),
                                "INSERT INTO collections (Id, Name) VALUES (1, 'Old saga')",
                                "INSERT INTO collection_movie (Collection, Movie) VALUES (1, 1)",
                                "INSERT INTO collection_movie (Collection, Movie) VALUES (1, 2)",
                                "INSERT INTO series (Id, Name, Ident, Ended) VALUES (1, 'Old show', '0', 0)",
                                "INSERT INTO played (Filename, Lastplayed) VALUES ('old.mkv', '1')"});

    WriteSettings({{"dbdriver", "0"}, {"dblocation", old.Name()}, {"moviespath", movies.path() + ";"},
                   {"layout", "modern"}});
    frm_main = new Tfrm_main();
    frm_main->FormShow();
    // Makes sure that the old collection really was loaded. Without this the checks that it has
    // gone would prove nothing.
    ASSERT_EQ(CollectionNames(), QStringList{"Old saga"});
    ASSERT_TRUE(fr_homeModern && fr_homeModern->CollectionTiles);
    ASSERT_EQ(fr_homeModern->CollectionTiles->size(), 1u);
    options = frm_main->fr_options;
    options->show();
    page = qobject_cast<Tfr_optionsOther*>(options->fr_optionsOther);
    Press({VK_UP, VK_RIGHT});

    Tfr_options::setOption("dblocation", db->Name());  // as the browser leaves it
    // With MySQL this changes the type. With SQLite the type stays the same and only the file
    // changes, and the lists have to be replaced in both cases.
    SaveType(Kind());
    ASSERT_TRUE(myCon().Connected()) << LogLines().join('\n').toStdString();
    EXPECT_EQ(CollectionNames(), QStringList{"New saga"});
    auto* editor = qobject_cast<Tfr_optionsMovieCollections*>(options->fr_optionsMovieCollections);
    ASSERT_TRUE(editor);
    // The editor was built with the old collections, so its labels are searched too: rebuilding
    // CollectionList alone would leave their names on the screen.
    for (const QLabel* label : editor->findChildren<QLabel*>()) EXPECT_NE(label->text(), "Old saga");
    ASSERT_EQ(MovieHandlerInst->MovieCollections.size(), 1u);
    // Id 7 belongs to "New saga", while the old collection had 1, so the handler's own list was
    // rebuilt as well.
    EXPECT_EQ(MovieHandlerInst->MovieCollections.front()->Id, 7);
    fr_homeModern->HomeCreate();  // the home page shows again
    ASSERT_EQ(fr_homeModern->CollectionTiles->size(), 1u);
    EXPECT_EQ(fr_homeModern->CollectionTiles->front()->CollectionId, 7);
    // These lookups go by id and by file name. A cached row of the old database would still be
    // found here.
    EXPECT_FALSE(GetMovieDtoById(9));
    EXPECT_FALSE(GetPlayedDto("old.mkv"));
    EXPECT_TRUE(SerieDtos.isEmpty());

    // A database that cannot be reached: nothing of the last one stays either.
    Tfr_options::setOption("dbhost", "127.0.0.1:1");
    SaveType("MySQL");
    // The checks that follow only mean something if the connection has failed.
    ASSERT_FALSE(myCon().Connected());
    EXPECT_EQ(page->lbl_dbconnected->text(), "Not connected!");
    // After a failed connection there are no new rows to replace the old ones, so the lists and
    // caches have to be emptied on their own.
    EXPECT_TRUE(CollectionList.empty());
    EXPECT_TRUE(MovieDtos.isEmpty());
    EXPECT_TRUE(PlayedDtos.empty());
    for (const QLabel* label : editor->findChildren<QLabel*>()) EXPECT_NE(label->text(), "New saga");
}

INSTANTIATE_DATABASE_TEST(OtherPageDatabase);

// The MySQL rows.
class OtherPageMySql : public OtherPageDatabase {
protected:
    // Opens the on-screen keyboard on a row, types the value and closes it,
    // which saves.
    void TypeOnTheKeyboard(const QString& stop, const QString& value) {
        // Puts the value into the label the keyboard is editing, which replaces typing it key by
        // key. Three Downs then close the keyboard, and closing is what stores the value and
        // reconnects.
        FocusStop(stop);
        Press(VK_RETURN);
        ShowSettingLabelValue(frm_main->fr_filesort->SettingsPage.GetSettingLabel(), value);
        Press({VK_DOWN, VK_DOWN, VK_DOWN});
    }
};

// The password is typed on the keyboard, stored protected, shown as dots and
// never logged.
TEST_P(OtherPageMySql, PasswordIsStoredProtectedAndNeverShown) {
    const TDbSettings right = db->ConnectionSettings();
    // Starts with a wrong password, so a connection at the end can only come from the one that is
    // typed.
    Start({{"dbpass", ProtectData("wrong-" + right.Password)}});
    Tfr_filesort* keyboard = frm_main->fr_filesort;
    FocusStop("lbl_dbpass");
    // The dots count the whole stored password, the added prefix included.
    EXPECT_EQ(page->setting_dbpass->text(), QString(("wrong-" + right.Password).size(), '.'));
    Press(VK_RETURN);
    ASSERT_FALSE(keyboard->isHidden());
    // The keyboard edits the clear text kept with the label.
    EXPECT_EQ(SettingLabelValue(keyboard->SettingsPage.GetSettingLabel()), "wrong-" + right.Password);
    ShowSettingLabelValue(keyboard->SettingsPage.GetSettingLabel(), right.Password);
    // The row follows the keyboard while it is being edited, and shows dots even then.
    EXPECT_EQ(page->setting_dbpass->text(), QString(right.Password.size(), '.'));
    Press({VK_DOWN, VK_DOWN, VK_DOWN});  // closing the keyboard saves
    EXPECT_TRUE(keyboard->isHidden());
    EXPECT_TRUE(myCon().Connected()) << LogLines().join('\n').toStdString();
    EXPECT_EQ(page->lbl_dbconnected->text(), "Connected! (MySQL)");

    const QString stored = *StoredValue("dbpass");
    EXPECT_NE(stored, right.Password);
    // Besides differing from the password, the stored text must not contain it anywhere, and the
    // line below shows that it can still be turned back.
    EXPECT_FALSE(stored.contains(right.Password));
    EXPECT_EQ(UnprotectData(stored), right.Password);
    EXPECT_EQ(GetOption("dbpass"), right.Password);
    // Every label of the page is searched, not only the password row, and the log after it, where
    // a failed connection could have named the password.
    for (const QString& text : ShownTexts(page)) EXPECT_FALSE(text.contains(right.Password)) << text.toStdString();
    EXPECT_FALSE(LogLines().join('\n').contains(right.Password));
}

TEST_P(OtherPageMySql, HostTypedOnTheKeyboardIsStoredAndUsed) {
    const QString host = db->Settings().value("dbhost");
    // The host is emptied while the other settings stay right, so typing the host is all that is
    // needed to connect.
    Start({{"dbhost", ""}});
    EXPECT_EQ(page->setting_dbhost->text(), "<not set>");
    TypeOnTheKeyboard("lbl_dbhost", host);
    EXPECT_EQ(StoredValue("dbhost"), host);
    EXPECT_EQ(page->setting_dbhost->text(), host);
    EXPECT_TRUE(myCon().Connected());
}

TEST_P(OtherPageMySql, UserTypedOnTheKeyboardIsStoredAndUsed) {
    const QString user = db->Settings().value("dblogin");
    // A made-up user in front of the real one, so that the connection depends on the name being
    // replaced.
    Start({{"dblogin", "nobody-" + user}});
    EXPECT_FALSE(myCon().Connected());
    EXPECT_EQ(page->setting_dbuser->text(), "nobody-" + user);
    TypeOnTheKeyboard("lbl_dbuser", user);
    EXPECT_EQ(StoredValue("dblogin"), user);
    EXPECT_EQ(GetOption("dblogin"), user);
    EXPECT_EQ(page->setting_dbuser->text(), user);
    EXPECT_TRUE(myCon().Connected()) << LogLines().join('\n').toStdString();
    EXPECT_EQ(page->lbl_dbconnected->text(), "Connected! (MySQL)");
}

// The row is read before the save lets messages run: a Down queued behind
// the key that closes the keyboard still moves on, but the host is stored.
TEST_P(OtherPageMySql, AKeyDuringTheSaveDoesNotChangeWhatIsStored) {
    const QString host = db->Settings().value("dbhost");
    const QString user = db->Settings().value("dblogin");
    Start({{"dbhost", ""}});
    FocusStop("lbl_dbhost");
    Press(VK_RETURN);
    // The host is in the label before the keys are pressed; the row, its key and its text have to
    // be read together when the save begins.
    ShowSettingLabelValue(frm_main->fr_filesort->SettingsPage.GetSettingLabel(), host);
    Press({VK_DOWN, VK_DOWN});
    // Queued, not sent: two Downs have gone through, and the direct Press below is the third,
    // which closes the keyboard and starts the save. This event is delivered while the save lets
    // messages run. Qt takes ownership of a posted event, so it has to be made with new.
    QCoreApplication::postEvent(frm_main, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    Press(VK_DOWN);
    EXPECT_EQ(StoredValue("dbhost"), host);
    EXPECT_EQ(GetOption("dbhost"), host);
    // Had the save looked at the focused row only after the messages ran, the host would have been
    // stored under this key.
    EXPECT_EQ(StoredValue("dblogin"), user);
    EXPECT_TRUE(myCon().Connected());
    // Proves that the queued Down was handled and moved from the host to the user; otherwise the
    // checks above would pass without the case having occurred.
    EXPECT_EQ(page->Stops.value(CurrentStop), page->lbl_dbuser);
}

// Host, user and password apply to a server only, so these tests do not run on SQLite.
INSTANTIATE_TEST_SUITE_P(Backends, OtherPageMySql, ::testing::Values(TTestBackend::MariaDB), DatabaseBackendName);
}  // namespace
