// The YouTube channel and video grids: the real handler under the banner grid,
// driven by keys through the key dispatcher, against a fake YouTube Data API
// on 127.0.0.1 that answers subscriptions and playlist items as the real API
// does (paging tokens, error objects) and serves the thumbnails; the uploads
// playlists saved in ytchannels on SQLite and MariaDB.
#include "screens/AppTheme.h"
#include "app/Main.h"
#include "screens/NavigationHandler.h"
#include "options/OptionsMenu.h"
#include "core/Dates.h"
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "screens/Youtube.h"
#include "screens/YoutubeHandler.h"
#include "tests/DatabaseFixture.h"
#include "tests/FakeYoutube.h"
#include "tests/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

using namespace fake_youtube;

namespace {

// Every test runs at this fixed moment, so token lifetimes are exact offsets from it:
// addSecs(3600) gives an expiry of 22:05:00 whatever the machine's clock says.
const QDateTime StartTime(QDate(2024, 3, 10), QTime(21, 5, 0));

// --- The program under test --------------------------------------------------------------

struct TLaunch {
    // Program and arguments are kept apart as the launcher received them, so a test can compare
    // one argument without splitting a command line.
    QString Program;
    QStringList Arguments;
};

// The main window with the real YouTube handler and grid, pointed at the fake
// API, signed in with a token good for an hour.
class YoutubeWorld {
public:
    // Puts the surroundings in place before StartMain builds the window: the service addresses,
    // the fixed clock, the launcher hook and the layout. Starting the window earlier would let it
    // run against the real clock and launcher. The same world may be started again after Stop; Api
    // and Launches are not cleared, so their counts run on across a restart.
    void Start(const TempAppFolder& home) {
        home.WriteServices({{"youtube_api", Api.Base()},
                            {"google_token", Api.Base()},
                            {"google_auth", Api.Base()},
                            {"google_client_id", "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com"},
                            {"google_client_secret", "GOCSPX-abcdefghijklmnopqrstuvwxyz01"},
                            {"redirect_port", QString::number(FreePort())}});
        SetFixedNow(StartTime);
        // The hook takes the place of starting a process: it notes the call and returns a fixed
        // result, so no browser opens during the tests. It captures this, which is why Stop has to
        // take it out before the world is destroyed.
        SetLauncherHook([this](const QString& program, const QStringList& arguments) {
            Launches.push_back({program, arguments});
            return TLaunchResult{true, 4321, {}, {}};
        });
        LayoutKind = TKorluLayout::Classic;
        StartMain();
    }
    // Deletes the window first, while the hook and the fixed clock still stand, and then resets
    // both, since they are global and would reach into the next test. The members handler and grid
    // are not reset here; use them again only after another StartMain.
    void Stop() {
        delete frm_main;
        frm_main = nullptr;
        SetLauncherHook({});
        SetFixedNow({});
    }
    // The two instance pointers are read after the window is constructed and again on each start,
    // so that the helpers below work on the handlers of the current window.
    void StartMain() {
        frm_main = new Tfrm_main();
        handler = YoutubeHandlerInst;
        grid = NavigationHandlerInst;
    }
    // Stores CurrentToken with an expiry the test picks. A test that needs a token about to run
    // out calls this again after SetUp, and the later expiry replaces the first one.
    static void SignedIn(const QDateTime& expiry) {
        TYoutubeHandler::SaveYoutubeTokens(CurrentToken, RefreshToken, expiry);
    }

    // What the Modern menu's "Youtube" entry does.
    void OpenChannels() const { handler->ShowChannelGrid(); }
    // Calls the key dispatcher directly, without a Qt event. SendKey takes the longer way through
    // a QKeyEvent, for the tests that need the event path covered too.
    void Press(TKey key, TShiftState shift = {}) const { frm_main->ApplicationMessage(key, shift); }
    // Presses the keys in order, each one handled before the next. An empty list presses nothing,
    // which OpenVideosOf(0) relies on.
    void Press(const std::vector<TKey>& keys) const {
        for (TKey key : keys) Press(key);
    }
    // A real key event delivered to the main window.
    void SendKey(Qt::Key key) const {
        // The event may live on the stack because sendEvent delivers it synchronously and does not
        // take ownership. When SendKey returns, the window has already been given the key.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(frm_main, &press);
    }

    // A slot is a place in the visible window of 18 tiles, not an index into YoutubeChannels: once
    // the grid has scrolled, slot 0 can hold Channel 12. The cast is unchecked, so this must be
    // used on VisChannels alone, with a slot from 0 to 17.
    TVisYoutubeChannel& ChannelTile(int slot) const {
        return static_cast<TVisYoutubeChannel&>(*(*handler->VisChannels)[slot]);
    }
    // The counterpart for the video tiles. These are a separate list from the channel tiles, so a
    // test can look at both at once and see that one set is hidden while the other shows.
    TVisYoutubeVideo& VideoTile(int slot) const {
        return static_cast<TVisYoutubeVideo&>(*(*handler->VisVideos)[slot]);
    }
    // The highlighted place in the visible window, numbered like the slots of ChannelTile and
    // VideoTile. The selected channel or video itself comes from the handler.
    int Slot() const { return grid->GetVisItemSelected(); }
    QStringList ChannelTitles() const {
        QStringList titles;
        for (const auto& channel : handler->YoutubeChannels) titles << channel->Title;
        return titles;
    }
    // Keeps the order of the channel's own list, so comparing the result checks the order of the
    // videos as well as which ones are there.
    QStringList VideoIds(const TYoutubeChannelPtr& channel) const {
        QStringList ids;
        for (const auto& video : channel->Videos) ids << video->Id;
        return ids;
    }
    // Uses isHidden and not isVisible: a child widget of a window that is not on screen is never
    // visible, yet isHidden still tells whether the widget itself was hidden. A label that does
    // not exist counts as not shown.
    static bool Shows(const QWidget* control) { return control && !control->isHidden(); }
    // True for the placeholder picture as well. To tell a fetched thumbnail from the placeholder,
    // a test has to look at the channel's ThumbImage.
    static bool HasPicture(const TNavigationItem& tile) { return tile.Banner && tile.Banner->HasPicture(); }
    // Tests count the result rather than just look for a line, so an error logged twice fails as
    // well as one that is not logged.
    static QStringList LinesStartingWith(const QString& prefix) {
        QStringList found;
        for (const QString& line : LogLines()) {
            if (line.startsWith(prefix)) found << line;
        }
        return found;
    }
    // The caption bar of a tile stays on its picture: the label inside its backdrop.
    static void ExpectCaptionOnPicture(const TNavigationItem& tile, int rise, const std::string& where) {
        // A failed ASSERT leaves this helper and not the calling test. It keeps the lines below
        // from following a null pointer, while the test goes on to its next tile.
        ASSERT_TRUE(tile.Banner && tile.Name && tile.LblBack) << where;
        const QRect picture = tile.Banner->geometry();
        // The backdrop starts `rise` pixels above the bottom edge of the picture. A channel tile
        // at y 20 with height 282 ends at 302, so a rise of 30 puts the backdrop at 272 and the
        // name at 275. Measuring from the picture instead of the window keeps the check valid when
        // the grid has scrolled.
        EXPECT_EQ(tile.LblBack->y(), picture.y() + picture.height() - rise) << where;
        EXPECT_EQ(tile.Name->y(), tile.LblBack->y() + 3) << where;
        EXPECT_EQ(tile.Name->x(), tile.LblBack->x() + 3) << where;
    }

    // Lives as long as the world and not just as long as the window, so the requests made before
    // and after a restart are counted together.
    FakeYoutube Api;
    std::vector<TLaunch> Launches;
    TYoutubeHandler* handler = nullptr;
    TNavigationHandler* grid = nullptr;
};

// The fixture for the tests without a database: a fresh folder, log, fake API and window for each
// test, already signed in but with no subscriptions until Subscribe adds some.
class YoutubeChannels : public ::testing::Test, public YoutubeWorld {
protected:
    void SetUp() override {
        // The log is emptied before the program starts, because several tests expect an exact
        // number of error lines.
        ResetLog();
        Start(home);
        SignedIn(StartTime.addSecs(3600));
    }
    void TearDown() override { Stop(); }

    // Subscriptions 0 .. count-1, each with `videos` uploads.
    void Subscribe(int count, int videos = 0) {
        // Each channel gets its uploads playlist in the fake as well, with ids built from both
        // numbers: the third video of channel 1 is "v1-2". Numbering starts at 0 on each call, so
        // call this once per test.
        for (int i = 0; i < count; ++i) {
            const TSampleChannel channel = Channel(i);
            Api.Channels.append(channel);
            Api.Uploads.insert(UploadsOf(channel), Videos(QString("v%1").arg(i), videos));
        }
    }
    // The channel grid opened, the highlight moved to a channel and Enter pressed.
    void OpenVideosOf(int slot) {
        // Counts its steps from slot 0, so it fits a first opening, where the highlight starts
        // there. After a return from a channel the highlight stays on that channel, and the same
        // presses would land further right.
        OpenChannels();
        Press(std::vector<TKey>(slot, VK_RIGHT));
        Press(VK_RETURN);
    }

    TempAppFolder home;
};

// --- The channel grid ------------------------------------------------------------------

TEST_F(YoutubeChannels, ChannelGridShowsTheSubscriptionsWithPicturesAndNames) {
    Subscribe(3);
    OpenChannels();

    // The ASSERT guards the [0] on the next line, and the exact count shows that opening the grid
    // asks for the list once.
    ASSERT_EQ(Api.Count("/youtube/v3/subscriptions"), 1);
    const TRecordedRequest request = Api.Requests("/youtube/v3/subscriptions")[0];
    EXPECT_EQ(request.Method, "GET");
    EXPECT_EQ(request.Query, "part=snippet,contentDetails&mine=true&maxResults=25");
    EXPECT_EQ(request.Headers.value("authorization"), "Bearer " + CurrentToken);
    EXPECT_EQ(request.Headers.value("accept"), "application/json");

    EXPECT_EQ(ChannelTitles(), QStringList({"Channel 0", "Channel 1", "Channel 2"}));
    const TYoutubeChannelPtr first = handler->YoutubeChannels[0];
    EXPECT_EQ(first->Id, Api.Channels[0].Id);
    EXPECT_EQ(first->Description, "What channel 0 is about.");
    EXPECT_EQ(first->ThumbnailUrl, Api.ChannelPicture(first->Id));
    // The listing leaves the playlist unset for a channel without a saved one. It is filled in
    // when the channel is opened, as the test of Enter below shows.
    EXPECT_TRUE(first->PlaylistId.isEmpty());

    EXPECT_TRUE(grid->Visible);
    // The two Visible flags take turns: the grid's is set while channels show, the handler's while
    // a channel's videos and header show. On the home screen both are off.
    EXPECT_FALSE(handler->Visible);
    EXPECT_EQ(grid->NavigationMode, TNavigationMode::Channels);
    EXPECT_EQ(Slot(), 0);
    // Compares the pointers, so the selection has to be the very object in the list and not an
    // equal copy.
    EXPECT_EQ(handler->channelSelected, first);
    for (int slot = 0; slot < 3; ++slot) {
        const TVisYoutubeChannel& tile = ChannelTile(slot);
        const std::string where = "slot " + std::to_string(slot);
        ASSERT_EQ(tile.Channel, handler->YoutubeChannels[slot]) << where;
        ASSERT_TRUE(HasPicture(tile)) << where;
        // The square picture stands unstretched in the middle of its tile.
        EXPECT_FALSE(tile.Banner->hasScaledContents()) << where;
        // The picture keeps its 240 pixels inside a 282 pixel tile, which leaves (282 - 240) / 2 =
        // 21 pixels on each side when it is centred.
        EXPECT_EQ(tile.Banner->pixmap().size(), QSize(240, 240)) << where;
        EXPECT_EQ(tile.Banner->size(), QSize(282, 282)) << where;
        EXPECT_EQ(tile.Name->text(), tile.Channel->Title) << where;
        EXPECT_TRUE(Shows(tile.Name) && Shows(tile.LblBack)) << where;
        EXPECT_EQ(tile.Name->width(), 282) << where;
        EXPECT_EQ(tile.LblBack->width(), 288) << where;
        EXPECT_EQ(tile.LblBack->height(), 30) << where;
        ExpectCaptionOnPicture(tile, 30, where);
        EXPECT_TRUE(QFileInfo(CachedImagePath(TImageKind::YoutubeChannel, tile.Channel->Id)).isFile()) << where;
    }
    // The window has 18 slots and three channels fill slots 0 to 2. The others must hold neither a
    // picture nor a channel, or the highlight could move onto an empty tile.
    for (int slot = 3; slot < 18; ++slot) {
        EXPECT_FALSE(HasPicture(ChannelTile(slot))) << slot;
        EXPECT_EQ(ChannelTile(slot).Channel, nullptr) << slot;
    }
    // A leftover file of this pattern would mean that a download was not carried through to its
    // final name in the cache.
    EXPECT_TRUE(QDir(ImageCacheFolder(TImageKind::YoutubeChannel)).entryList({"*-tmp.jpg"}, QDir::Files).isEmpty());

    // The pictures come from the cache the next time.
    Api.Server.ClearRequests();
    // H leaves the channel grid, so the next call opens it anew. The request record was cleared
    // just before, so a single picture request under /ch/ would show here.
    Press('H');
    OpenChannels();
    EXPECT_EQ(Api.Count("/ch/"), 0);
    EXPECT_TRUE(HasPicture(ChannelTile(2)));
}

// The request asks for maxResults=25, so of 30 subscriptions the channels 0 to 24 are listed, and
// the five others stay out because no second page is requested.
TEST_F(YoutubeChannels, ThirtySubscriptionsShowTheFirstPageOfTwentyFive) {
    Subscribe(30);
    OpenChannels();
    EXPECT_EQ(handler->YoutubeChannels.size(), 25u);
    EXPECT_EQ(Api.Count("/youtube/v3/subscriptions"), 1) << "the next page is not asked for";
    EXPECT_EQ(handler->YoutubeChannels.back()->Title, "Channel 24");
}

// The window moves over the 25 channels: every caption names the channel of
// its tile and stays on its picture while the grid scrolls.
TEST_F(YoutubeChannels, CaptionsFollowTheChannelsAsTheWindowMoves) {
    Subscribe(30);
    OpenChannels();
    // Goes over all 18 slots, the empty ones too: a tile that loses its channel while the window
    // moves has to hide its name and backdrop, or an old caption would stay on screen.
    const auto expectCaptions = [this](const std::string& after) {
        for (int slot = 0; slot < 18; ++slot) {
            const TVisYoutubeChannel& tile = ChannelTile(slot);
            const std::string where = after + ", slot " + std::to_string(slot);
            if (!tile.Channel) {
                EXPECT_FALSE(Shows(tile.Name) || Shows(tile.LblBack)) << where;
                continue;
            }
            EXPECT_EQ(tile.Name->text(), tile.Channel->Title) << where;
            EXPECT_TRUE(Shows(tile.Name) && Shows(tile.LblBack)) << where;
            ExpectCaptionOnPicture(tile, 30, where);
        }
    };
    Press(VK_END);
    EXPECT_EQ(handler->channelSelected->Title, "Channel 24");
    EXPECT_EQ(ChannelTile(Slot()).Channel->Title, "Channel 24");
    // With 25 channels the window ends up starting at Channel 12, so Channel 24 stands in slot 12
    // and slots 13 to 17 are empty. That gives expectCaptions both kinds of tile to check.
    EXPECT_EQ(ChannelTile(0).Channel->Title, "Channel 12");
    // The first row has moved up by 189 pixels, from 20 to -169, and is partly above the window.
    // Its captions must move with it: the backdrop belongs at -169 + 282 - 30 = 83.
    EXPECT_EQ(grid->Tile(0)->Banner->y(), -169);
    expectCaptions("End");
    Press(VK_HOME);
    EXPECT_EQ(handler->channelSelected->Title, "Channel 0");
    EXPECT_EQ(grid->Tile(0)->Banner->y(), 20);
    expectCaptions("Home");
    Press(VK_NEXT);
    expectCaptions("PageDown");
    Press({VK_DOWN, VK_DOWN, VK_DOWN});
    expectCaptions("Down");
    EXPECT_EQ(ChannelTile(Slot()).Channel, handler->channelSelected);
}

// --- A channel's videos ----------------------------------------------------------------

TEST_F(YoutubeChannels, EnterOpensTheChannelsVideosUnderItsHeader) {
    Subscribe(3, 5);
    OpenVideosOf(1);
    const TYoutubeChannelPtr channel = handler->YoutubeChannels[1];
    ASSERT_EQ(handler->channelSelected, channel);

    ASSERT_EQ(Api.Count("/youtube/v3/playlistItems"), 1);
    const TRecordedRequest request = Api.Requests("/youtube/v3/playlistItems")[0];
    EXPECT_EQ(request.Query, "part=snippet&playlistId=" + UploadsOf(Api.Channels[1]) + "&maxResults=50");
    EXPECT_EQ(request.Headers.value("authorization"), "Bearer " + CurrentToken);
    EXPECT_EQ(request.Headers.value("accept"), "application/json");
    // Opening the channel has filled in the playlist that was empty in the listing, and the object
    // keeps it for later visits.
    EXPECT_EQ(channel->PlaylistId, UploadsOf(Api.Channels[1]));

    EXPECT_TRUE(handler->Visible);
    EXPECT_FALSE(grid->Visible);
    // The grid still keeps the navigation mode although its own Visible flag is off. Tests
    // therefore read the mode to learn which set of tiles the keys work on.
    EXPECT_EQ(grid->NavigationMode, TNavigationMode::YtVideos);
    EXPECT_EQ(handler->ChannelName->text(), "Channel 1");
    EXPECT_EQ(handler->ChannelDescription->text(), "What channel 1 is about.");
    EXPECT_TRUE(handler->ChannelImage->HasPicture());
    // The header picture ends at 20 + 282 = 302, above the first row of videos at 320, so the two
    // do not overlap.
    EXPECT_EQ(handler->ChannelImage->geometry(), QRect(300, 20, 282, 282));
    EXPECT_EQ(handler->ChannelImage->objectName(), "ytChannelBanner");
    // The channel captions are widgets of their own. Unless they are hidden on the way in, they
    // would stay on top of the video tiles.
    for (int slot = 0; slot < 18; ++slot) {
        EXPECT_FALSE(Shows(ChannelTile(slot).Name) || Shows(ChannelTile(slot).LblBack)) << slot;
    }

    ASSERT_EQ(VideoIds(channel), QStringList({"v1-0", "v1-1", "v1-2", "v1-3", "v1-4"}));
    EXPECT_EQ(channel->Videos[2]->Title, "v1 video 2");
    EXPECT_EQ(channel->Videos[2]->PublishDate, "2024-02-03T17:00:00Z");
    EXPECT_EQ(channel->Videos[2]->ThumbnailUrl, Api.VideoPicture("v1-2"));
    for (int slot = 0; slot < 5; ++slot) {
        const TVisYoutubeVideo& tile = VideoTile(slot);
        const std::string where = "slot " + std::to_string(slot);
        ASSERT_EQ(tile.Video, channel->Videos[slot]) << where;
        ASSERT_TRUE(HasPicture(tile)) << where;
        // Tiles are 312 pixels apart and 282 wide, a gap of 30. Slot 4, the last one filled here,
        // starts at 40 + 312 * 4 = 1288.
        EXPECT_EQ(tile.Banner->geometry(), QRect(40 + 312 * slot, 320, 282, 212)) << where;
        EXPECT_EQ(tile.Name->text(), tile.Video->Title) << where;
        EXPECT_TRUE(Shows(tile.Name) && Shows(tile.LblBack)) << where;
        EXPECT_EQ(tile.Name->size(), QSize(272, 40)) << where;
        // The backdrop is 6 pixels larger than the name each way, which gives the border of 3 that
        // ExpectCaptionOnPicture checks. It is 4 narrower than the picture and so starts 2 pixels
        // in from its left edge.
        EXPECT_EQ(tile.LblBack->size(), QSize(278, 46)) << where;
        EXPECT_EQ(tile.LblBack->x(), tile.Banner->x() + 2) << where;
        ExpectCaptionOnPicture(tile, 45, where);
        EXPECT_TRUE(QFileInfo(CachedImagePath(TImageKind::YoutubeVideo, tile.Video->Id)).isFile()) << where;
    }
    for (int slot = 5; slot < 18; ++slot) {
        const TVisYoutubeVideo& tile = VideoTile(slot);
        EXPECT_FALSE(HasPicture(tile)) << slot;
        EXPECT_EQ(tile.Video, nullptr) << slot;
        EXPECT_FALSE(Shows(tile.Name) || Shows(tile.LblBack)) << slot;
    }
    EXPECT_EQ(Slot(), 0);
    EXPECT_EQ(handler->GetSelectedVideo(), channel->Videos[0]);
}

TEST_F(YoutubeChannels, LongVideoTitlesEndWithAnEllipsis) {
    Subscribe(1);
    // Six repeats of 35 characters less the trailing space make 209, far more than a caption 272
    // pixels wide can hold.
    const QString title = QString("A very long title about everything ").repeated(6).trimmed();
    Api.Uploads[UploadsOf(Api.Channels[0])] = {{"long", title, {}}, {"short", "Short", {}}};
    OpenVideosOf(0);
    const QString shown = VideoTile(0).Name->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), title.size());
    // Takes off the ellipsis and any space before it, since the cut may fall between two words.
    // What is left has to be the unchanged start of the title. The test fixes no cut position,
    // because that depends on the font.
    EXPECT_TRUE(title.startsWith(shown.chopped(1).trimmed()));
    EXPECT_EQ(VideoTile(1).Name->text(), "Short");
}

TEST_F(YoutubeChannels, NoVideoIsSelectedBeforeTheVideoGridOpens) {
    Subscribe(2, 3);
    OpenChannels();
    ASSERT_TRUE(handler->channelSelected);
    // The fake has three videos for each channel, but none are read before the channel is opened.
    // Until then -1 stands for no selection, and GetSelectedVideo has to answer with null instead
    // of indexing an empty list.
    EXPECT_EQ(handler->channelSelected->VideoSelected, -1);
    EXPECT_EQ(handler->GetSelectedVideo(), nullptr);
    EXPECT_EQ(handler->GetVideoCount(), -1);
}

TEST_F(YoutubeChannels, BGoesBackToTheChannelTilesWithAnEmptyHeader) {
    Subscribe(3, 5);
    OpenVideosOf(1);
    // Kept to compare pointers after the return. The list is requested again on the way back, and
    // the channel must still be the same object, since the selection and the videos already read
    // hang on it.
    const TYoutubeChannelPtr opened = handler->channelSelected;
    // A real key press through the dispatcher.
    SendKey(Qt::Key_B);

    EXPECT_FALSE(handler->Visible);
    EXPECT_TRUE(grid->Visible);
    EXPECT_EQ(grid->NavigationMode, TNavigationMode::Channels);
    EXPECT_TRUE(handler->ChannelName->text().isEmpty());
    EXPECT_TRUE(handler->ChannelDescription->text().isEmpty());
    EXPECT_FALSE(handler->ChannelImage->HasPicture());
    EXPECT_EQ(Api.Count("/youtube/v3/subscriptions"), 2) << "the channel list is read anew";
    // The video captions need hiding on the way back for the same reason as the channel captions
    // on the way in: both sets belong to the same window.
    for (int slot = 0; slot < 18; ++slot) {
        EXPECT_FALSE(Shows(VideoTile(slot).Name) || Shows(VideoTile(slot).LblBack)) << slot;
    }
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_TRUE(HasPicture(ChannelTile(slot))) << slot;
        EXPECT_EQ(ChannelTile(slot).Name->text(), QString("Channel %1").arg(slot)) << slot;
        EXPECT_TRUE(Shows(ChannelTile(slot).Name) && Shows(ChannelTile(slot).LblBack)) << slot;
    }
    // The channel opened keeps the highlight.
    EXPECT_EQ(Slot(), 1);
    EXPECT_EQ(handler->channelSelected, opened);
    EXPECT_EQ(grid->GetSelectedObject(), opened);
}

// Keys run while a channel's videos are on their way: 'B' goes back to the
// channels then, other keys wait; the videos that arrive after do not take
// the screen, and their pictures are not fetched.
TEST_F(YoutubeChannels, BWhileTheVideosComeGoesBackAndTheVideosStayAway) {
    Subscribe(3, 5);
    const QString playlist = UploadsOf(Api.Channels[1]);
    const QJsonObject snippet{{"resourceId", QJsonObject{{"videoId", "late-0"}}},
                              {"title", "Late video"},
                              {"publishedAt", "2024-02-01T17:00:00Z"},
                              {"thumbnails", QJsonObject{{"standard", QJsonObject{{"url", Api.VideoPicture("late-0")}}}}}};
    // Holds the playlist reply until Open is called. Reached counts the requests that have arrived
    // at it, which tells the test that the program is really waiting.
    TReplyGate videosComing;
    Api.Overrides.insert("/youtube/v3/playlistItems",
                         videosComing.Held(JsonReply(QJsonObject{{"items", QJsonArray{QJsonObject{{"snippet", snippet}}}}})));
    OpenChannels();
    Press(VK_RIGHT);
    const TYoutubeChannelPtr opened = handler->channelSelected;
    bool wentBack = false;
    // Has to exist before Enter is pressed: that call returns only after the reply has been dealt
    // with, so keys meant for the wait must come from here. The gate is opened last, otherwise the
    // press below would go on waiting.
    const TWhen keys([&] { return videosComing.Reached() > 0; },
                     [&] {
                         // This key is no way out of the wait and must not change the result: the
                         // highlight is still expected on slot 1 at the end.
                         SendKey(Qt::Key_Right);
                         SendKey(Qt::Key_B);
                         // Read before the gate opens, so it shows that B took effect during the
                         // wait and not only once the videos had arrived.
                         wentBack = !handler->Visible && grid->Visible;
                         videosComing.Open();
                     });
    Press(VK_RETURN);
    EXPECT_TRUE(keys.Done());
    EXPECT_TRUE(wentBack);
    EXPECT_EQ(Api.Count("/youtube/v3/playlistItems"), 1);
    EXPECT_FALSE(handler->Visible);
    EXPECT_TRUE(grid->Visible);
    EXPECT_EQ(grid->NavigationMode, TNavigationMode::Channels);
    EXPECT_EQ(Slot(), 1);
    EXPECT_EQ(handler->channelSelected, opened);
    EXPECT_TRUE(handler->ChannelName->text().isEmpty());
    // Video thumbnails are served under /vi/. None may be requested for a reply that came after
    // the user had left the channel.
    EXPECT_EQ(Api.Count("/vi/"), 0);
    for (int slot = 0; slot < 18; ++slot) EXPECT_FALSE(Shows(VideoTile(slot).Name)) << slot;
}

// 'B' and then 'H' while the videos come: the user is home before they
// arrive, and neither the videos nor the channels show over it afterwards.
TEST_F(YoutubeChannels, HomeWhileTheVideosComeKeepsTheirTilesAway) {
    Subscribe(3, 5);
    const QJsonObject snippet{{"resourceId", QJsonObject{{"videoId", "late-0"}}},
                              {"title", "Late video"},
                              {"publishedAt", "2024-02-01T17:00:00Z"},
                              {"thumbnails", QJsonObject{{"standard", QJsonObject{{"url", Api.VideoPicture("late-0")}}}}}};
    TFakeReply late = JsonReply(QJsonObject{{"items", QJsonArray{QJsonObject{{"snippet", snippet}}}}});
    TReplyGate videosCome;
    Api.Overrides.insert("/youtube/v3/playlistItems", videosCome.Held(late));
    OpenChannels();
    bool wentHome = false;
    const TWhen asked([&] { return videosCome.Reached() > 0; },
                      [&] {
                          // B has to come first, since H does nothing on the video grid; from the
                          // channels, H then leads home. Both keys are handled before the reply is
                          // let through.
                          SendKey(Qt::Key_B);
                          SendKey(Qt::Key_H);
                          wentHome = !handler->Visible && !grid->Visible;
                          videosCome.Open();
                      });
    Press(VK_RETURN);
    EXPECT_TRUE(asked.Done());
    EXPECT_TRUE(wentHome);
    EXPECT_FALSE(handler->Visible);
    EXPECT_FALSE(grid->Visible);
    EXPECT_TRUE(handler->ChannelName->text().isEmpty());
    // Checks both sets of tiles: the late reply could bring back the videos, and the channels that
    // B showed for a moment could be left standing.
    for (int slot = 0; slot < 18; ++slot) {
        EXPECT_FALSE(Shows(VideoTile(slot).Name) || Shows(VideoTile(slot).LblBack)) << slot;
        EXPECT_FALSE(Shows(ChannelTile(slot).Name) || Shows(ChannelTile(slot).LblBack)) << slot;
        EXPECT_FALSE(HasPicture(VideoTile(slot))) << slot;
    }
}

TEST_F(YoutubeChannels, GoingBackAndForthLeavesNoControlsBehind) {
    Subscribe(3, 5);
    // One full round comes before counting, so controls made on the first visit are part of the
    // baseline. From then on the numbers must stay equal; even one label left per visit would show
    // up as three more.
    OpenVideosOf(1);
    Press('B');
    const int labels = int(frm_main->findChildren<QLabel*>().size());
    const int shapes = int(frm_main->findChildren<TJvShape*>().size());
    for (int round = 0; round < 3; ++round) {
        Press(VK_RETURN);
        Press('B');
    }
    EXPECT_EQ(int(frm_main->findChildren<QLabel*>().size()), labels);
    EXPECT_EQ(int(frm_main->findChildren<TJvShape*>().size()), shapes);
}

TEST_F(YoutubeChannels, HKeepsTheVideoGridAndLeavesTheChannelGrid) {
    Subscribe(2, 3);
    OpenVideosOf(0);
    // H on the video grid must change nothing: the mode, the handler's flag and the pictures stay.
    // The way home is B and then H, which the second half of the test takes.
    Press('H');
    EXPECT_TRUE(handler->Visible);
    EXPECT_EQ(grid->NavigationMode, TNavigationMode::YtVideos);
    EXPECT_TRUE(HasPicture(VideoTile(0)));
    Press('B');
    Press('H');
    EXPECT_FALSE(grid->Visible);
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_FALSE(Shows(ChannelTile(slot).Name) || Shows(ChannelTile(slot).LblBack)) << slot;
    }
}

TEST_F(YoutubeChannels, OpeningTheSameChannelAgainAddsOnlyNewVideos) {
    Subscribe(2);
    const QString uploads = UploadsOf(Api.Channels[0]);
    Api.Uploads[uploads] = {{"a", "A", {}}, {"b", "B", {}}, {"c", "C", {}}};
    OpenVideosOf(0);
    const TYoutubeChannelPtr channel = handler->channelSelected;
    Press({VK_RIGHT, VK_RIGHT});
    // Moves the selection away from the default, so the check after the second visit can tell a
    // kept selection from one that was reset to the first video.
    ASSERT_EQ(handler->GetSelectedVideo()->Id, "c");
    Press('B');
    // A new upload comes first in the reply, the others in another order.
    Api.Uploads[uploads] = {{"d", "D", {}}, {"b", "B", {}}, {"a", "A", {}}, {"c", "C", {}}};
    Press(VK_RETURN);
    ASSERT_EQ(handler->channelSelected, channel);
    // Known videos keep their places and new ones go to the end, whatever the order of the reply:
    // a, b, c were read first, so d comes fourth although the reply puts it first. This is what
    // keeps the selected index 2 on video "c".
    EXPECT_EQ(VideoIds(channel), QStringList({"a", "b", "c", "d"}));
    // The video selected at the first visit keeps the highlight.
    EXPECT_EQ(handler->GetSelectedVideo()->Id, "c");
    EXPECT_EQ(Slot(), 2);
    EXPECT_EQ(VideoTile(3).Video->Id, "d");
}

// --- Opening a video -------------------------------------------------------------------

TEST_F(YoutubeChannels, EnterOnAVideoOpensItsWatchPageInTheBrowser) {
    Subscribe(1);
    // The second id holds &, =, a space and #. Unescaped, the & would start another parameter and
    // the # would cut the query off.
    Api.Uploads[UploadsOf(Api.Channels[0])] = {{"dQw4w9WgXcQ", "First", {}}, {"a&b=c d#e", "Second", {}}};
    OpenVideosOf(0);
    // Opening the channel must not have launched anything, so the counts below belong to the Enter
    // presses on the videos.
    ASSERT_TRUE(Launches.empty());
    Press(VK_RETURN);
    ASSERT_EQ(Launches.size(), 1u);
    EXPECT_EQ(Launches[0].Program, "xdg-open");
    EXPECT_EQ(Launches[0].Arguments, QStringList{"https://www.youtube.com/watch?v=dQw4w9WgXcQ"});
    // The id is one value of the query, whatever it holds.
    Press(VK_RIGHT);
    Press(VK_RETURN);
    ASSERT_EQ(Launches.size(), 2u);
    EXPECT_EQ(Launches[1].Arguments, QStringList{"https://www.youtube.com/watch?v=a%26b%3Dc%20d%23e"});
    // Decodes the address again to show that nothing was lost: the whole id comes back as the
    // value of v.
    EXPECT_EQ(QUrl(Launches[1].Arguments[0]).query(QUrl::FullyDecoded), "v=a&b=c d#e");
    // The video grid stays.
    EXPECT_TRUE(handler->Visible);
    EXPECT_EQ(grid->NavigationMode, TNavigationMode::YtVideos);
    EXPECT_EQ(Slot(), 1);
}

TEST_F(YoutubeChannels, VideoGridPagesOverFiftyUploads) {
    Subscribe(1, 60);
    OpenVideosOf(0);
    const TYoutubeChannelPtr channel = handler->channelSelected;
    ASSERT_EQ(channel->Videos.size(), 50u) << "one page of 50";
    EXPECT_EQ(Api.Count("/youtube/v3/playlistItems"), 1);
    // Checks the tiles after every jump. Slots without a video are skipped, since the last page
    // need not fill the window. The highlighted tile must also hold the video the handler has
    // selected, because the slot and the selection are separate values.
    const auto expectTilesMatch = [this, channel](const std::string& after) {
        for (int slot = 0; slot < 18; ++slot) {
            const TVisYoutubeVideo& tile = VideoTile(slot);
            if (!tile.Video) continue;
            EXPECT_EQ(tile.Name->text(), tile.Video->Title) << after << ", slot " << slot;
            // Unlike the channel grid, the rows stay where they are and only their contents
            // change: slots 0 to 5 at 320, 6 to 11 at 552, 12 to 17 at 784.
            EXPECT_EQ(tile.Banner->y(), 320 + 232 * (slot / 6)) << "the video grid does not scroll";
        }
        EXPECT_EQ(VideoTile(Slot()).Video, handler->GetSelectedVideo()) << after;
    };
    Press(VK_NEXT);
    expectTilesMatch("PageDown");
    // PageDown goes 24 videos on, which is four rows of six, and so lands in the same column.
    EXPECT_EQ(handler->GetSelectedVideo()->Id, "v0-24");
    Press(VK_END);
    expectTilesMatch("End");
    EXPECT_EQ(handler->GetSelectedVideo()->Id, "v0-49");
    // Enter after a jump has to open the selected video. Taking the slot number as an index into
    // the list would open one of the first 18 instead.
    Press(VK_RETURN);
    ASSERT_FALSE(Launches.empty());
    EXPECT_EQ(Launches.back().Arguments, QStringList{"https://www.youtube.com/watch?v=v0-49"});
    Press(VK_HOME);
    expectTilesMatch("Home");
    EXPECT_EQ(handler->GetSelectedVideo()->Id, "v0-0");
}

// --- Tokens and headers ----------------------------------------------------------------

TEST_F(YoutubeChannels, AnExpiringTokenIsRefreshedBeforeTheRequest) {
    Subscribe(2, 3);
    Api.AcceptedToken = FreshToken;
    // Four minutes are left, which is inside the five minute margin: the token is still valid but
    // is replaced before it is used. This overrides the hour given in SetUp.
    SignedIn(StartTime.addSecs(4 * 60));
    OpenChannels();
    const auto requests = Api.Server.Requests();
    // Checked before indexing, because the order is the point here: the token request has to come
    // before the request that uses its answer.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].Path, "/token");
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[1].Path, "/youtube/v3/subscriptions");
    EXPECT_EQ(requests[1].Headers.value("authorization"), "Bearer " + FreshToken);
    EXPECT_EQ(GetOption("ytaccess"), FreshToken);
    EXPECT_EQ(handler->YoutubeChannels.size(), 2u);

    // An hour on, the videos of a channel need a new token again.
    Api.Server.ClearRequests();
    Api.AcceptedToken = "ya29.later";
    Api.Server.Route("/token", JsonReply(QJsonObject{{"access_token", "ya29.later"}, {"expires_in", 3599}}));
    // Moving the fixed clock makes the token stored a moment ago due for renewal, with no waiting.
    // The new reply for /token is already in place and carries a different token, so the two
    // refreshes cannot be mixed up.
    SetFixedNow(StartTime.addSecs(3600));
    Press(VK_RETURN);
    const auto later = Api.Server.Requests();
    ASSERT_GE(later.size(), 2u);
    EXPECT_EQ(later[0].Path, "/token");
    EXPECT_EQ(later[1].Path, "/youtube/v3/playlistItems");
    EXPECT_EQ(later[1].Headers.value("authorization"), "Bearer ya29.later");
    EXPECT_EQ(handler->channelSelected->Videos.size(), 3u);
}

TEST_F(YoutubeChannels, ATokenGoodForMoreThanFiveMinutesIsUsedAsItIs) {
    Subscribe(1);
    // Six minutes lie just outside the margin. Together with the four minutes of the test above
    // this brackets the limit; exactly five minutes is not covered.
    SignedIn(StartTime.addSecs(6 * 60));
    OpenChannels();
    EXPECT_EQ(Api.Count("/token"), 0);
    EXPECT_EQ(handler->YoutubeChannels.size(), 1u);
}

// A refresh that fails ends the listing: the grid still opens, empty, and
// takes its keys, so 'H' leads home.
TEST_F(YoutubeChannels, AFailedTokenRefreshGivesAnEmptyChannelGrid) {
    Subscribe(2);
    Api.TokenFails = true;
    SignedIn(StartTime.addSecs(60));
    OpenChannels();
    EXPECT_EQ(Api.Count("/token"), 1);
    // The listing stops at the failed refresh. The old token is not tried on the API even though
    // it has a minute left.
    EXPECT_EQ(Api.Count("/youtube/v3/subscriptions"), 0);
    EXPECT_TRUE(handler->YoutubeChannels.empty());
    EXPECT_EQ(LinesStartingWith("Error getting subscribed channels: ").size(), 1);
    EXPECT_EQ(GetOption("ytaccess"), CurrentToken) << "the stored tokens stay";
    EXPECT_TRUE(grid->Visible);
    // With no channels there is no selection, so Enter must leave the grid as it is rather than
    // open a header without a channel.
    Press(VK_RETURN);
    EXPECT_FALSE(handler->Visible) << "nothing to open";
    EXPECT_TRUE(grid->Visible);
    Press('H');
    EXPECT_FALSE(grid->Visible);
}

TEST_F(YoutubeChannels, WithoutSignInNothingIsListedAndTheSignInStarts) {
    // Clearing the stored expiry and access token undoes the sign-in from SetUp, so the program
    // finds no session to use or refresh.
    Tfr_options::setOption("ytexpires", "");
    Tfr_options::setOption("ytaccess", "");
    Subscribe(2);
    OpenChannels();
    EXPECT_EQ(Api.Count("/youtube/v3/subscriptions"), 0);
    EXPECT_TRUE(handler->YoutubeChannels.empty());
    ASSERT_EQ(Launches.size(), 1u);
    // The sign-in page goes through the same launcher hook as the videos. Its address has to start
    // with the fake's base, which also shows that the configured service address is used.
    EXPECT_TRUE(Launches[0].Arguments.value(0).startsWith(Api.Base() + "/o/oauth2/v2/auth?"));
    EXPECT_TRUE(grid->Visible);
    EXPECT_FALSE(HasPicture(ChannelTile(0)));
    Press(VK_RETURN);
    EXPECT_FALSE(handler->Visible);
    EXPECT_TRUE(grid->Visible);
    EXPECT_EQ(Api.Count("/youtube/v3/playlistItems"), 0);
}

TEST_F(YoutubeChannels, TheTokenGoesWithTheYoutubeRequestsOnly) {
    Subscribe(2, 2);
    // One minute left forces a refresh, so the recorded requests include one to /token, which must
    // not carry the old token in its header.
    SignedIn(StartTime.addSecs(60));
    Api.AcceptedToken = FreshToken;
    OpenVideosOf(1);
    ASSERT_EQ(Api.Count("/youtube/v3/playlistItems"), 1);
    // A plain request made after the API calls shows that their authorization and accept headers
    // are set per request and do not stay on for later ones.
    IdHTTP().Get(Api.Base() + "/ch/after");
    int api = 0, others = 0;
    for (const TRecordedRequest& request : Api.Server.Requests()) {
        if (request.Path.startsWith("/youtube/v3/")) {
            ++api;
            EXPECT_EQ(request.Headers.value("authorization"), "Bearer " + FreshToken) << request.Path.toStdString();
            EXPECT_EQ(request.Headers.value("accept"), "application/json");
        } else {
            ++others;
            EXPECT_FALSE(request.Headers.contains("authorization")) << request.Target.toStdString();
            EXPECT_NE(request.Headers.value("accept"), "application/json") << request.Target.toStdString();
        }
    }
    EXPECT_EQ(api, 2);
    // One token request, two channel pictures, two video pictures and the plain request make six.
    // The lower bound ensures that the header checks in the loop really saw these requests.
    EXPECT_GE(others, 6) << "the token request, four thumbnails and the last request";
    for (const QString& line : LogLines()) {
        EXPECT_FALSE(line.contains(FreshToken) || line.contains(CurrentToken)) << line.toStdString();
    }
}

// --- Failures ----------------------------------------------------------------------------

struct TFailureCase {
    const char* Name;
    bool Videos;                       // the failure is in the playlist request
    std::optional<TFakeReply> Reply;   // answered instead of the sample reply
    QString OmitInSecond;              // else: a member left out of the second item
    int Listed;                        // channels or videos kept
};
// GoogleTest finds this overload because it stands in the namespace of the type, and then prints
// the case's name in a failure message instead of the bytes of the struct.
void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

// Inherits the whole channel fixture, so each row of the table starts with a fresh, signed-in
// program.
class YoutubeFailures : public YoutubeChannels, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(YoutubeFailures, AFailedReplyIsLoggedAndKeepsWhatWasRead) {
    const TFailureCase& c = GetParam();
    Subscribe(3, 3);
    const QString path = c.Videos ? "/youtube/v3/playlistItems" : "/youtube/v3/subscriptions";
    // A whole reply is replaced only if the case carries one. The other cases get the sample reply
    // with one member missing from its second item, so that the first item is still good.
    if (c.Reply) Api.Overrides.insert(path, *c.Reply);
    if (!c.OmitInSecond.isEmpty()) {
        if (c.Videos) {
            Api.Uploads[UploadsOf(Api.Channels[0])][1].Omit = c.OmitInSecond;
        } else {
            Api.Channels[1].Omit = c.OmitInSecond;
        }
    }
    const QString logged = c.Videos ? "Error getting channel videos: " : "Error getting subscribed channels: ";
    OpenChannels();
    EXPECT_TRUE(grid->Visible);
    if (c.Videos) {
        ASSERT_EQ(handler->YoutubeChannels.size(), 3u);
        Press(VK_RETURN);
        // Reading ends at the first item that cannot be read, and what came before it stays. With
        // the member missing from the second of three videos, the first is kept and the third is
        // not reached, so Listed is 1. A reply that fails as a whole gives 0.
        EXPECT_EQ(handler->channelSelected->Videos.size(), size_t(c.Listed));
        EXPECT_EQ(grid->NavigationMode, TNavigationMode::YtVideos);
        for (int slot = 0; slot < 18; ++slot) EXPECT_EQ(HasPicture(VideoTile(slot)), slot < c.Listed) << slot;
        // Going back has to work after a failure too; the user must not be stuck on an empty video
        // page.
        Press('B');
        EXPECT_EQ(grid->NavigationMode, TNavigationMode::Channels);
    } else {
        EXPECT_EQ(handler->YoutubeChannels.size(), size_t(c.Listed));
        for (int slot = 0; slot < 18; ++slot) EXPECT_EQ(HasPicture(ChannelTile(slot)), slot < c.Listed) << slot;
    }
    const QStringList lines = LinesStartingWith(logged);
    // Exactly one line per failed reply, also when items follow the bad one. The whole log is
    // printed if the number is off.
    ASSERT_EQ(lines.size(), 1) << LogLines().join('\n').toStdString();
    for (const QString& line : LogLines()) EXPECT_FALSE(line.contains(CurrentToken)) << line.toStdString();
}

// Answers with status 200, so the status alone does not show the failure; the body is simply not
// JSON.
const TFakeReply HtmlPage{200, "<!DOCTYPE html><html><body>Sign in to continue</body></html>",
                          "text/html; charset=utf-8"};
// Well-formed JSON with status 200 but no items member. It has to be reported as an error and not
// taken for an empty list.
const TFakeReply NoItems = JsonReply(QJsonObject{{"kind", "youtube#subscriptionListResponse"}, {"etag", "x"}});

// Empty braces in the third place mean no replacement reply, and in the fourth no omitted member;
// each row uses one of the two. The last number is what remains listed, which is 1 only in the
// rows with a member left out.
INSTANTIATE_TEST_SUITE_P(
    Table, YoutubeFailures,
    ::testing::Values(
        TFailureCase{"Subscriptions401", false, ApiError(401, "authError", "Invalid Credentials"), {}, 0},
        TFailureCase{"Subscriptions500", false, TFakeReply{500, "{\"error\":{\"code\":500}}"}, {}, 0},
        TFailureCase{"SubscriptionsHtml", false, HtmlPage, {}, 0},
        TFailureCase{"SubscriptionsWithoutItems", false, NoItems, {}, 0},
        TFailureCase{"SubscriptionWithoutChannelId", false, {}, "snippet.resourceId.channelId", 1},
        TFailureCase{"SubscriptionWithoutMediumThumbnail", false, {}, "snippet.thumbnails.medium", 1},
        TFailureCase{"SubscriptionWithoutSnippet", false, {}, "snippet", 1},
        TFailureCase{"Playlist401", true, ApiError(401, "authError", "Invalid Credentials"), {}, 0},
        TFailureCase{"Playlist404", true, ApiError(404, "playlistNotFound", "Not found"), {}, 0},
        TFailureCase{"Playlist500", true, TFakeReply{500, "backend error", "text/plain"}, {}, 0},
        TFailureCase{"PlaylistHtml", true, HtmlPage, {}, 0},
        TFailureCase{"PlaylistWithoutItems", true, NoItems, {}, 0},
        TFailureCase{"VideoWithoutStandardThumbnail", true, {}, "snippet.thumbnails.standard", 1},
        TFailureCase{"VideoWithoutVideoId", true, {}, "snippet.resourceId.videoId", 1}),
    CaseName());

// A thumbnail that cannot be had leaves the placeholder on the tile: the
// channel is still reached, named and opened, and the next load tries again.
TEST_F(YoutubeChannels, AChannelWithoutThumbnailShowsThePlaceholder) {
    Subscribe(3, 2);
    // Two ways to end up without a picture: channel 1 has an http address that yields none, and
    // channel 2 has a file address that must not be fetched at all, not even from the local disk.
    Api.MissingPictures << Api.Channels[1].Id;
    Api.Channels[2].ThumbnailUrl = "file://" + home.File("services.ini");
    OpenChannels();
    for (int slot : {1, 2}) {
        const TVisYoutubeChannel& tile = ChannelTile(slot);
        ASSERT_TRUE(HasPicture(tile) && tile.Name) << slot;
        // The tile has a picture while the channel's own image is empty, so what shows is the
        // placeholder. No file may be cached for it either, or the next load would take that file
        // for the thumbnail.
        EXPECT_TRUE(tile.Channel->ThumbImage->IsEmpty()) << slot;
        EXPECT_EQ(tile.Name->text(), tile.Channel->Title) << slot;
        EXPECT_FALSE(QFileInfo::exists(CachedImagePath(TImageKind::YoutubeChannel, tile.Channel->Id))) << slot;
    }
    // Channels 0 and 1 make the two requests. On the return below channel 0 comes from the cache
    // and only channel 1 is asked for again, which gives three.
    EXPECT_EQ(Api.Count("/ch/"), 2) << "only the http pictures are fetched";
    Press({VK_RIGHT, VK_RIGHT});
    EXPECT_EQ(handler->channelSelected->Title, "Channel 2");
    Press(VK_RETURN);
    EXPECT_EQ(handler->channelSelected->Videos.size(), 2u);
    Press('B');
    EXPECT_EQ(Api.Count("/ch/"), 3) << "the missing picture is asked for again";
}

TEST_F(YoutubeChannels, IdsFromTheReplyStayInsideThePictureCache) {
    Subscribe(1);
    // The id serves as the name of the cached picture. Taken literally, this one would lead two
    // folders up, out of the cache folder.
    Api.Uploads[UploadsOf(Api.Channels[0])] = {{"../../escaped", "Odd", {}}};
    OpenVideosOf(0);
    ASSERT_EQ(handler->channelSelected->Videos.size(), 1u);
    EXPECT_TRUE(HasPicture(VideoTile(0)));
    EXPECT_FALSE(QFileInfo::exists(home.File("escaped.jpg")));
    EXPECT_FALSE(QFileInfo::exists(QDir(home.Path()).filePath("../escaped.jpg")));
    // Lists the folder itself without its subfolders. One file there shows that the picture was
    // still cached, under a name that stays in the folder.
    const QStringList cached = QDir(ImageCacheFolder(TImageKind::YoutubeVideo)).entryList(QDir::Files);
    EXPECT_EQ(cached.size(), 1) << cached.join(", ").toStdString();
}

// The subscriptions changed while a channel was open: the channel opened
// last is gone, so the grid starts again at the first channel, and Enter
// opens the channel that is highlighted.
TEST_F(YoutubeChannels, ASelectedChannelThatIsGoneIsNotOpenedAgain) {
    Subscribe(3, 2);
    OpenVideosOf(2);
    // Removes the open channel from the fake. B reads the list again, now with two channels, so
    // neither the remembered slot 2 nor the remembered channel can be used any more.
    Api.Channels.removeAt(2);
    Press('B');
    EXPECT_EQ(Slot(), 0);
    ASSERT_TRUE(handler->channelSelected);
    EXPECT_EQ(handler->channelSelected->Title, "Channel 0");
    Press(VK_RETURN);
    EXPECT_EQ(handler->ChannelName->text(), "Channel 0");
    // The videos must belong to the highlighted channel. Ids starting with v2 here would mean that
    // the old selection was still being opened.
    EXPECT_EQ(VideoIds(handler->channelSelected), QStringList({"v0-0", "v0-1"}));
}

TEST_F(YoutubeChannels, TheModernYoutubePageIsAnEmptyHiddenFrame) {
    ASSERT_TRUE(fr_youtube);
    EXPECT_EQ(fr_youtube->parentWidget(), frm_main);
    EXPECT_TRUE(fr_youtube->isHidden());
    // The frame starts at 500 and is 1420 wide, so its right edge lies at 1920.
    EXPECT_EQ(fr_youtube->geometry(), QRect(500, 0, 1420, 1024));
    EXPECT_TRUE(fr_youtube->children().isEmpty());
}

// --- Saved uploads playlists -------------------------------------------------------------

class YoutubeSavedChannels : public DatabaseTest, public YoutubeWorld {
protected:
    // The base class may skip or fail, and a return from it does not end this SetUp, hence the
    // explicit check. The connection is made before the window is built, so the program finds the
    // database from the start.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Connect();
        Start(*home);
        SignedIn(StartTime.addSecs(3600));
        started = true;
    }
    void TearDown() override {
        // Stops the program only if Start has run, and before the base class takes the database
        // down, so that the window is not left running on a closed database.
        if (started) Stop();
        DatabaseTest::TearDown();
    }
    // Sorted by Id so that the result can be compared as a whole; without the clause the database
    // may return the rows in any order.
    TRows SavedRows() const { return db->Rows("SELECT ChannelId, PlaylistId FROM ytchannels ORDER BY Id"); }
    bool started = false;
};

TEST_P(YoutubeSavedChannels, AChannelsUploadsPlaylistIsSavedAndFoundAfterARestart) {
    TSampleChannel channel = Channel(7);
    channel.Id = "UCabcdefghijklmnopqrstuv";
    Api.Channels = {channel};
    // The uploads playlist is derived from the channel id: the leading UC becomes UULF and the
    // rest stays, so UCabc... gives UULFabc... Only this playlist has videos in the fake, and
    // finding them shows that the right id was requested.
    Api.Uploads.insert("UULFabcdefghijklmnopqrstuv", Videos("x", 2));
    handler->LoadSavedChannels();
    EXPECT_TRUE(handler->DBChannels.empty());

    OpenChannels();
    Press(VK_RETURN);
    // The row is written when the channel is opened and not when it is listed, so a channel that
    // was never opened leaves nothing in the table.
    EXPECT_EQ(SavedRows(), (TRows{{"UCabcdefghijklmnopqrstuv", "UULFabcdefghijklmnopqrstuv"}}));
    ASSERT_EQ(handler->DBChannels.size(), 1u);
    EXPECT_EQ(handler->GetSavedChannel("UCabcdefghijklmnopqrstuv")->PlaylistId, "UULFabcdefghijklmnopqrstuv");
    EXPECT_EQ(Api.Requests("/youtube/v3/playlistItems").at(0).Params.value("playlistId"), "UULFabcdefghijklmnopqrstuv");
    EXPECT_EQ(handler->channelSelected->Videos.size(), 2u);

    // After a restart the saved playlist serves: no second row.
    Stop();
    // The same folder and database serve the second run. SignedIn is not called again, so the
    // program works with the tokens stored during the first run.
    Start(*home);
    // Has to run before the grid opens: the listing takes a channel's playlist from DBChannels,
    // and with that list empty the channel would come up without one.
    handler->LoadSavedChannels();
    ASSERT_EQ(handler->DBChannels.size(), 1u);
    EXPECT_GT(handler->DBChannels[0]->Id, 0);
    OpenChannels();
    EXPECT_EQ(handler->YoutubeChannels.at(0)->PlaylistId, "UULFabcdefghijklmnopqrstuv");
    Press(VK_RETURN);
    EXPECT_EQ(SavedRows().size(), 1);
    // One request from each run, since the fake was not restarted along with the program.
    EXPECT_EQ(Api.Count("/youtube/v3/playlistItems"), 2);
}

TEST_P(YoutubeSavedChannels, ASavedPlaylistIsUsedForItsChannel) {
    const TSampleChannel channel = Channel(3);
    Api.Channels = {channel, Channel(4)};
    Api.Uploads.insert("PLkeptByTheUser", Videos("kept", 3));
    // Written straight into the table and deliberately unlike the derived id, so the test can tell
    // whether the saved value is used or a new one is worked out.
    db->Run({QString("INSERT INTO ytchannels (ChannelId, PlaylistId) VALUES ('%1', 'PLkeptByTheUser')").arg(channel.Id)});
    handler->LoadSavedChannels();
    ASSERT_EQ(handler->DBChannels.size(), 1u);
    EXPECT_EQ(handler->GetSavedChannel(channel.Id)->PlaylistId, "PLkeptByTheUser");
    // A channel without a row gives null, so callers have to check the result before they use it.
    EXPECT_EQ(handler->GetSavedChannel(Channel(4).Id), nullptr);

    OpenChannels();
    EXPECT_EQ(handler->YoutubeChannels[0]->PlaylistId, "PLkeptByTheUser");
    // The second channel shows that a saved playlist goes only to the channel it was saved for.
    EXPECT_TRUE(handler->YoutubeChannels[1]->PlaylistId.isEmpty());
    Press(VK_RETURN);
    EXPECT_EQ(Api.Requests("/youtube/v3/playlistItems").at(0).Params.value("playlistId"), "PLkeptByTheUser");
    EXPECT_EQ(VideoIds(handler->channelSelected), QStringList({"kept-0", "kept-1", "kept-2"}));
    EXPECT_EQ(SavedRows().size(), 1) << "nothing saved for a channel that has a row";
}

INSTANTIATE_DATABASE_TEST(YoutubeSavedChannels);

TEST_F(YoutubeChannels, WithoutDatabaseTheUploadsPlaylistServesTheRun) {
    // This fixture connects no database, so saving the playlist fails. The id stays on the channel
    // object all the same and its videos load; the failure leaves just one line in the log.
    Subscribe(1, 2);
    OpenVideosOf(0);
    EXPECT_EQ(handler->channelSelected->PlaylistId, UploadsOf(Api.Channels[0]));
    EXPECT_EQ(handler->channelSelected->Videos.size(), 2u);
    EXPECT_EQ(LinesStartingWith("Error saving YouTube channel: ").size(), 1);
    // Loading without a database has to end quietly with an empty list, as the program may call it
    // whether or not one is set up.
    handler->LoadSavedChannels();
    EXPECT_TRUE(handler->DBChannels.empty());
}

}  // namespace
