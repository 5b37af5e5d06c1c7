// The Twitch list of the Classic layout on the real program against a fake
// Twitch API on 127.0.0.1: the channels with their live state, the failures
// of each request, what the requests carry, and the entries of the list.
#include "core/HttpClient.h"
#include "core/Messages.h"
#include "library/JSONRequests.h"
#include "tests/ClassicFixtures.h"

#include <QJsonArray>
#include <QTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace {
const QString ClientId = "abcdefghijklmnopqrstuvwxyz01234";
const QString TwitchAccept = "application/vnd.twitchtv.v5+json";
const QString Relay = "http://relay.example:8000";

struct TSampleChannel {
    QString DisplayName;
    QString Login;
    QJsonValue Id;  // Twitch gives channel ids as text or as numbers
    bool Live = false;
};

QByteArray Json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// One element of "follows" as Twitch answers it.
QJsonObject FollowOf(const TSampleChannel& channel) {
    const QJsonObject inner{{"_id", channel.Id},
                            {"display_name", channel.DisplayName},
                            {"name", channel.Login},
                            {"status", "Speedrun practice"},
                            {"logo", "https://static.example/logo.png"},
                            {"followers", 1204}};
    return QJsonObject{{"created_at", "2019-03-02T18:01:21Z"}, {"notifications", false}, {"channel", inner}};
}

QByteArray FollowsReply(const QList<TSampleChannel>& channels) {
    QJsonArray follows;
    for (const TSampleChannel& channel : channels) follows.append(FollowOf(channel));
    return Json(QJsonObject{{"_total", int(channels.size())}, {"follows", follows}});
}

QByteArray StreamReply(const TSampleChannel& channel) {
    if (!channel.Live) return R"({"stream":null})";
    const QJsonObject stream{{"_id", 23366709968.0},
                             {"game", "Celeste"},
                             {"viewers", 318},
                             {"stream_type", "live"},
                             {"channel", QJsonObject{{"_id", channel.Id}, {"name", channel.Login}}}};
    return Json(QJsonObject{{"stream", stream}});
}

const QList<TSampleChannel> ThreeChannels = {{"Alpha", "alpha", "12826", false},
                                             {"Beta Bee", "beta&bee", 44322889, true},
                                             {"Gamma", "gamma", "5", false}};

class TwitchFollows : public ::testing::Test, public ClassicProgram {
protected:
    void SetUp() override {
        tree = std::make_unique<ClassicTree>(home.Path() + "media");
        tree->Folder("Docs");
        home.WriteServices({{"twitch_api", server.BaseUrl()},
                            {"twitch_client_id", ClientId},
                            {"twitch_relay", Relay}});
        SetMessageBoxHook([this](const QString& text) { Messages << text; });
    }
    void TearDown() override {
        StopProgram();
        SetMessageBoxHook(nullptr);
    }

    // The fake Twitch API: the user look-up, the follows of user UserId and
    // the live state of each channel; a reply set here replaces the usual one.
    void Serve(const QList<TSampleChannel>& channels) {
        server.Route("/kraken/users", UsersReply);
        server.Route("/kraken/users/" + UserId + "/follows/channels",
                     FollowsOverride.value_or(TFakeReply{200, FollowsReply(channels)}));
        const QMap<QString, TFakeReply> overrides = StreamOverrides;
        server.RoutePrefix("/kraken/streams/", [channels, overrides](const TRecordedRequest& request) {
            const QString id = request.Path.mid(QString("/kraken/streams/").size());
            if (overrides.contains(id)) return overrides.value(id);
            for (const TSampleChannel& channel : channels) {
                if (JsonText(channel.Id) == id) return TFakeReply{200, StreamReply(channel)};
            }
            return TFakeReply{404, R"({"error":"Not Found","status":404})"};
        });
    }

    void Start() {
        home.WriteSettings({{"mediaFolders", tree->Root + ";"}, {"twitchuser", "dallas"}});
        StartProgram();
    }
    // Enter on the home list's "Twitch" entry.
    void OpenTwitch() {
        SelectHome("Twitch");
        Key(Qt::Key_Return);
    }

    QStringList Paths() const {
        QStringList paths;
        for (const TRecordedRequest& request : server.Requests()) paths << request.Path;
        return paths;
    }
    int StreamRequests() const { return Paths().filter(QRegularExpression("^/kraken/streams/")).size(); }
    QStringList ErrorLines() const { return LogLines().filter(QRegularExpression("^error")); }

    TempAppFolder home;
    FakeWebServer server;
    std::unique_ptr<ClassicTree> tree;
    QString UserId = "1001";
    TFakeReply UsersReply{200, R"({"_total":1,"users":[{"_id":"1001","name":"dallas","type":"user"}]})"};
    std::optional<TFakeReply> FollowsOverride;
    QMap<QString, TFakeReply> StreamOverrides;  // by channel id
    QStringList Messages;
};

// --- The listing ------------------------------------------------------------------------

TEST_F(TwitchFollows, ListsEveryChannelWithItsLiveStateInFollowOrder) {
    Serve(ThreeChannels);
    Start();
    OpenTwitch();
    EXPECT_EQ(Files(), (QStringList{"Home", "Alpha (Offline)", "Beta Bee (--Online--)", "Gamma (Offline)"}));
    EXPECT_EQ(Icons(frm_main->fileList), (QList<int>{8, 26, 26, 26}));
    EXPECT_EQ(Current(frm_main->fileList), "Home");
    EXPECT_EQ(QApplication::focusWidget(), frm_main->fileList);
    EXPECT_EQ(ListEntryTargets, QStringList{"Back"});

    ASSERT_EQ(TwitchChannels.size(), 3u);
    const QStringList expected[] = {{"Alpha", "alpha", "Offline"},
                                    {"Beta Bee", "beta&bee", "--Online--"},
                                    {"Gamma", "gamma", "Offline"}};
    for (size_t i = 0; i < 3; ++i) {
        const TTwitchCh& channel = TwitchChannels[i];
        EXPECT_EQ((QStringList{channel.Name, channel.chName, channel.Online}), expected[i]) << "channel " << i;
    }
    // The login from the options, then the follows of its id, then each
    // channel's live state by its id (a numeric id as its decimal text).
    EXPECT_EQ(Paths(), (QStringList{"/kraken/users", "/kraken/users/1001/follows/channels", "/kraken/streams/12826",
                                    "/kraken/streams/44322889", "/kraken/streams/5"}));
    EXPECT_EQ(server.Requests().front().Params.value("login"), "dallas");
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_TRUE(ErrorLines().isEmpty()) << ErrorLines().join('|').toStdString();
}

TEST_F(TwitchFollows, AnAccountFollowingNoChannelsLeavesHomeAlone) {
    Serve({});
    Start();
    OpenTwitch();
    EXPECT_EQ(Files(), QStringList{"Home"});
    EXPECT_EQ(Icons(frm_main->fileList), QList<int>{8});
    EXPECT_TRUE(TwitchChannels.empty());
    EXPECT_EQ(StreamRequests(), 0);
    EXPECT_TRUE(ErrorLines().isEmpty());
}

// Channels left from an earlier listing (a way out that did not pass home)
// must neither be listed again nor shift the rows against the channels.
TEST_F(TwitchFollows, AnEarlierListingIsNotListedAgain) {
    Serve({ThreeChannels[0]});
    Start();
    TwitchChannels = {{"Stale", "stale", "Offline"}};
    OpenTwitch();
    EXPECT_EQ(Files(), (QStringList{"Home", "Alpha (Offline)"}));
    ASSERT_EQ(TwitchChannels.size(), 1u);
    EXPECT_EQ(TwitchChannels[0].chName, "alpha");
}

TEST_F(TwitchFollows, EveryTwitchRequestCarriesTheTwitchHeadersAndNoOtherDoes) {
    Serve(ThreeChannels);
    Start();
    OpenTwitch();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    for (const TRecordedRequest& request : requests) {
        EXPECT_EQ(request.Headers.value("client-id"), ClientId) << request.Path.toStdString();
        EXPECT_EQ(request.Headers.value("accept"), TwitchAccept) << request.Path.toStdString();
    }
    // The shared client goes on without them.
    server.Route("/elsewhere", TFakeReply{200, "{}"});
    IdHTTP().GetText(server.BaseUrl() + "/elsewhere");
    const TRecordedRequest after = server.Requests().back();
    EXPECT_EQ(after.Path, "/elsewhere");
    EXPECT_FALSE(after.Headers.contains("client-id"));
    EXPECT_EQ(after.Headers.value("accept"), THttpClient::DefaultAccept);
}

TEST_F(TwitchFollows, UserAndChannelIdsGoPercentEncodedAsOnePathStep) {
    UserId = "10/01 ?#";
    UsersReply = TFakeReply{200, R"({"users":[{"_id":"10/01 ?#"}]})"};
    Serve({{"Odd", "odd", "a/b c", true}});
    Start();
    OpenTwitch();
    EXPECT_EQ(Files(), (QStringList{"Home", "Odd (--Online--)"}));
    QStringList targets;
    for (const TRecordedRequest& request : server.Requests()) targets << request.Target;
    ASSERT_EQ(targets.size(), 3);
    EXPECT_EQ(targets[1], "/kraken/users/10%2F01%20%3F%23/follows/channels");
    EXPECT_EQ(targets[2], "/kraken/streams/a%2Fb%20c");
}

// --- Failures -----------------------------------------------------------------------------

struct FollowsFailureCase {
    const char* Name;
    std::optional<TFakeReply> Users;    // the look-up's reply; none: the usual one
    std::optional<TFakeReply> Follows;  // the follows reply; none: the usual one
    QStringList LogLines;               // the "error" lines in order; "*" ends a prefix
};

void PrintTo(const FollowsFailureCase& c, std::ostream* os) { *os << c.Name; }
class FollowsFailures : public TwitchFollows, public ::testing::WithParamInterface<FollowsFailureCase> {};

// Nothing is listed, no live state is asked, no box shows: the file list
// keeps its first line, which still leads home.
TEST_P(FollowsFailures, LogOneLineAndListNothing) {
    const FollowsFailureCase& c = GetParam();
    if (c.Users) UsersReply = *c.Users;
    FollowsOverride = c.Follows;
    Serve(ThreeChannels);
    Start();
    OpenTwitch();
    EXPECT_EQ(Files(), QStringList{"Loading Channels..."});
    EXPECT_EQ(Icons(frm_main->fileList), QList<int>{8});
    EXPECT_TRUE(TwitchChannels.empty());
    EXPECT_EQ(StreamRequests(), 0);
    EXPECT_TRUE(Messages.isEmpty());
    // A failed look-up is the last request: no follows of an empty id.
    if (c.Users) EXPECT_EQ(Paths(), QStringList{"/kraken/users"});

    const QStringList lines = ErrorLines();
    ASSERT_EQ(lines.size(), c.LogLines.size()) << lines.join('|').toStdString();
    for (int i = 0; i < lines.size(); ++i) {
        const QString& want = c.LogLines[i];
        if (want.endsWith('*')) {
            EXPECT_TRUE(lines[i].startsWith(want.chopped(1))) << lines[i].toStdString();
        } else {
            EXPECT_EQ(lines[i], want);
        }
    }

    Key(Qt::Key_Return);
    EXPECT_TRUE(frm_main->fileList->isHidden());
    EXPECT_EQ(Home(), (QStringList{"Options", "Twitch", "Docs"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FollowsFailures,
    ::testing::Values(
        // Without a user id there is nothing to ask for: no follows request.
        FollowsFailureCase{"UnknownLogin", TFakeReply{200, R"({"_total":0,"users":[]})"}, std::nullopt,
                           {"error: no Twitch user id for the login \"dallas\""}},
        FollowsFailureCase{"UserLookupFails", TFakeReply{500, R"({"error":"Internal Server Error"})"}, std::nullopt,
                           {"error getting twitch ID: HTTP 500 Internal Server Error", "error: no Twitch user id for the login \"dallas\""}},
        FollowsFailureCase{"FollowsRefused", std::nullopt,
                           TFakeReply{422, R"({"error":"Unprocessable Entity","status":422,"message":"User does not exist"})"},
                           {"error: HTTP 422 Unprocessable Entity"}},
        FollowsFailureCase{"FollowsNoJson", std::nullopt, TFakeReply{200, "<html>busy</html>", "text/html"},
                           {"error: The reply is no JSON object"}},
        FollowsFailureCase{"FollowsWithoutList", std::nullopt, TFakeReply{200, R"({"_total":0})"},
                           {"error: Value 'follows' not found"}},
        FollowsFailureCase{"FollowWithoutChannel", std::nullopt,
                           TFakeReply{200, Json(QJsonObject{{"follows", QJsonArray{FollowOf(ThreeChannels[0]),
                                                                                   QJsonObject{{"created_at", "x"}}}}})},
                           {"error: Value 'channel' not found"}}),
    CaseName());

struct LiveStateFailureCase {
    const char* Name;
    TFakeReply Reply;  // the live state of the second channel
    const char* Message;
};

void PrintTo(const LiveStateFailureCase& c, std::ostream* os) { *os << c.Name; }
class LiveStateFailures : public TwitchFollows, public ::testing::WithParamInterface<LiveStateFailureCase> {};

// The one failure the user sees as a box: the listing ends there, nothing is
// listed and the channels read so far stay until the way home.
TEST_P(LiveStateFailures, ShowTheMessageBoxAndEndTheListing) {
    const LiveStateFailureCase& c = GetParam();
    StreamOverrides.insert("44322889", c.Reply);
    Serve(ThreeChannels);
    Start();
    OpenTwitch();
    EXPECT_EQ(Messages, QStringList{QString(c.Message)});
    EXPECT_EQ(Files(), QStringList{"Loading Channels..."});
    ASSERT_EQ(TwitchChannels.size(), 2u);
    EXPECT_EQ(TwitchChannels[0].Online, "Offline");
    EXPECT_EQ(TwitchChannels[1].chName, "beta&bee");
    EXPECT_EQ(StreamRequests(), 2) << "the third channel is not asked";
    EXPECT_TRUE(ErrorLines().isEmpty()) << ErrorLines().join('|').toStdString();

    Key(Qt::Key_Return);
    EXPECT_TRUE(TwitchChannels.empty());
    EXPECT_EQ(Home(), (QStringList{"Options", "Twitch", "Docs"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LiveStateFailures,
    ::testing::Values(
        LiveStateFailureCase{"ServiceUnavailable", TFakeReply{503, R"({"error":"Service Unavailable"})"},
                             "error:HTTP 503 Service Unavailable"},
        LiveStateFailureCase{"EmptyReply", TFakeReply{200, ""}, "error:The reply is no JSON object"},
        LiveStateFailureCase{"NoStreamMember", TFakeReply{200, R"({"_links":{}})"}, "error:Value 'stream' not found"}),
    CaseName());

// --- The entries of the list ---------------------------------------------------------------

TEST_F(TwitchFollows, EnteringAChannelOpensItsPageThroughTheRelay) {
    Serve(ThreeChannels);
    Start();
    RecordLaunches();
    // Firefox is looked for on the PATH only: without it the desktop opens the page.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", home.Path().toUtf8());
    OpenTwitch();
    SelectRow(frm_main->fileList, "Beta Bee (--Online--)");
    Key(Qt::Key_Return);
    SelectRow(frm_main->fileList, "Gamma (Offline)");
    Key(Qt::Key_Return);
    qputenv("PATH", path);
    ASSERT_EQ(Launches.size(), 2u);
    EXPECT_EQ(Launches[0].Program, "xdg-open");
    EXPECT_EQ(Launches[0].Arguments, QStringList{Relay + "/twitch/index.php?ch=beta%26bee"});
    EXPECT_EQ(Launches[1].Arguments, QStringList{Relay + "/twitch/index.php?ch=gamma"});
    EXPECT_FALSE(frm_main->fileList->isHidden()) << "the list stays for the next channel";
}

TEST_F(TwitchFollows, HomeLeadsBackToTheHomeListAndForgetsTheChannels) {
    Serve(ThreeChannels);
    Start();
    OpenTwitch();
    SelectRow(frm_main->fileList, "Gamma (Offline)");
    SelectRow(frm_main->fileList, "Home");
    Key(Qt::Key_Return);
    EXPECT_TRUE(frm_main->fileList->isHidden());
    EXPECT_FALSE(fr_layoutClassic->isHidden());
    EXPECT_EQ(Home(), (QStringList{"Options", "Twitch", "Docs"}));
    EXPECT_EQ(ListEntryTargets, (QStringList{"Options", "Twitch", tree->Path("Docs")}));
    EXPECT_TRUE(TwitchChannels.empty());
    EXPECT_TRUE(Files().isEmpty());

    // A second visit asks Twitch again and lists the channels once.
    server.ClearRequests();
    OpenTwitch();
    EXPECT_EQ(Files(), (QStringList{"Home", "Alpha (Offline)", "Beta Bee (--Online--)", "Gamma (Offline)"}));
    EXPECT_EQ(TwitchChannels.size(), 3u);
    EXPECT_EQ(StreamRequests(), 3);
}

// Keys run while Twitch answers. Going home while a live state is on its way
// ends the listing there: nothing is listed into the home screen, the
// channels are forgotten and the next channel is not asked for.
TEST_F(TwitchFollows, GoingHomeWhileTheListingWaitsEndsIt) {
    StreamOverrides.insert("44322889", TFakeReply{200, StreamReply(ThreeChannels[1]), "application/json", 600});
    Serve(ThreeChannels);
    Start();
    QObject context;
    QTimer watch;
    bool wentHome = false;
    QObject::connect(&watch, &QTimer::timeout, &context, [&] {
        if (wentHome || StreamRequests() < 2) return;
        wentHome = true;
        frm_main->fileList->setCurrentRow(0);  // "Loading Channels..."
        QTest::keyClick(frm_main->fileList, Qt::Key_Return);
    });
    watch.start(20);
    OpenTwitch();
    watch.stop();
    EXPECT_TRUE(wentHome);
    EXPECT_TRUE(frm_main->fileList->isHidden());
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_EQ(Home(), (QStringList{"Options", "Twitch", "Docs"}));
    EXPECT_TRUE(TwitchChannels.empty());
    EXPECT_EQ(StreamRequests(), 2);
    EXPECT_TRUE(Messages.isEmpty());
    // The home list keeps the keys once the listing has ended.
    EXPECT_EQ(QApplication::focusWidget(), homeList());
    Key(Qt::Key_Right);
    EXPECT_EQ(Current(homeList()), "Twitch");
}
}  // namespace
