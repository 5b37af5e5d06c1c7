// The Google sign-in of the YouTube handler and its tokens: the sign-in page
// opened in the browser, the redirect server on 127.0.0.1, the code handed to
// the user-interface thread and traded for tokens at a fake Google token
// endpoint, the tokens stored protected, their refresh before expiry, and the
// redirects and replies that must store nothing.
#include "app/Main.h"
#include "options/OptionsMenu.h"
#include "core/Dates.h"
#include "core/Errors.h"
#include "core/HttpClient.h"
#include "core/HttpServer.h"
#include "core/Logging.h"
#include "screens/YoutubeHandler.h"
#include "tests/Fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString ClientId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
const QString ClientSecret = "GOCSPX-abcdefghijklmnopqrstuvwxyz01";
const QDateTime Start(QDate(2024, 3, 10), QTime(21, 5, 0));

// A socket of another program listening on 127.0.0.1:port.
class TBusyPort {
public:
    explicit TBusyPort(int port) : sock_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        listening_ = bind(sock_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(sock_, 4) == 0;
    }
    ~TBusyPort() { close(sock_); }
    bool Listening() const { return listening_; }

private:
    int sock_;
    bool listening_ = false;
};

// The local addresses (hex, as the kernel lists them) of the sockets that
// listen on `port`, from /proc/net/tcp or /proc/net/tcp6.
QStringList ListeningAddresses(const QString& table, int port) {
    QFile file(table);
    QStringList addresses;
    if (!file.open(QIODevice::ReadOnly)) return addresses;
    file.readLine();  // the header
    while (!file.atEnd()) {
        const QStringList fields = QString::fromLatin1(file.readLine()).simplified().split(' ');
        if (fields.size() < 4 || fields[3] != "0A") continue;  // LISTEN
        if (fields[1].section(':', 1).toInt(nullptr, 16) == port) addresses << fields[1].section(':', 0, 0);
    }
    return addresses;
}

TFakeReply TokenReply(const QString& access, const QString& refresh, int expiresIn) {
    QJsonObject reply{{"access_token", access}, {"expires_in", expiresIn}, {"token_type", "Bearer"},
                      {"scope", TYoutubeHandler::Scope}};
    if (!refresh.isEmpty()) reply.insert("refresh_token", refresh);
    return JsonReply(reply);
}

// The names of a form or query, in order, and its decoded values.
QStringList FieldNames(const QString& encoded) {
    QStringList names;
    for (const QString& part : encoded.split('&')) names << part.section('=', 0, 0);
    return names;
}
QString FieldValue(const QString& encoded, const QString& name) {
    return QUrlQuery(encoded).queryItemValue(name, QUrl::FullyDecoded);
}

QString Encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

struct TRedirectAnswer {
    int Status = 0;  // 0: no connection
    QString Body;
};

struct TLaunch {
    QString Program;
    QStringList Arguments;
};

class YoutubeSignIn : public ::testing::Test {
protected:
    void SetUp() override {
        home.WriteServices(Services());
        SetFixedNow(Start);
        SetLauncherHook([this](const QString& program, const QStringList& arguments) {
            Launches.push_back({program, arguments});
            return TLaunchResult{true, 4321, {}, {}};
        });
        IdHTTP().SetRequestObserver([this](const QString&, const THttpRequest&) {
            RequestThreads.push_back(QThread::currentThread());
        });
        frm_main = new Tfrm_main();
        handler = YoutubeHandlerInst;
    }
    void TearDown() override {
        delete frm_main;
        IdHTTP().SetRequestObserver({});
        SetLauncherHook({});
        SetFixedNow({});
    }

    virtual QMap<QString, QString> Services() const {
        return {{"google_auth", Google.BaseUrl()},
                {"google_token", Google.BaseUrl()},
                {"google_client_id", ClientId},
                {"google_client_secret", ClientSecret},
                {"redirect_port", QString::number(RedirectPort)}};
    }

    // A GET to the redirect server, as the browser sends it (Host names the
    // server as the redirect address does, unless `host` says otherwise).
    TRedirectAnswer Redirect(const QString& target, const QString& host = QString()) const {
        httplib::Client client("127.0.0.1", RedirectPort);
        client.set_connection_timeout(2);
        httplib::Headers headers;
        if (!host.isEmpty()) headers.emplace("Host", host.toStdString());
        const auto result = client.Get(target.toStdString(), headers);
        if (!result) return {};
        return {result->status, QString::fromStdString(result->body)};
    }
    TRedirectAnswer RedirectWith(const QString& state, const QString& code, const QString& host = QString()) const {
        return Redirect("/?state=" + Encoded(state) + "&code=" + Encoded(code) + "&scope=" +
                            Encoded(TYoutubeHandler::Scope),
                        host);
    }
    // Runs the calls queued for the user-interface thread.
    static void RunQueuedCalls() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QString OpenedUrl() const { return Launches.empty() ? QString() : Launches.back().Arguments.value(0); }
    QString OpenedQuery() const { return OpenedUrl().section('?', 1); }
    QString SentState() const { return FieldValue(OpenedQuery(), "state"); }

    std::vector<TRecordedRequest> TokenRequests() const {
        std::vector<TRecordedRequest> found;
        for (const auto& request : Google.Requests()) {
            if (request.Path == "/token") found.push_back(request);
        }
        return found;
    }

    // A value as settings.ini holds it; nothing when the key is missing.
    std::optional<QString> StoredSetting(const QString& key) const {
        for (const QString& line : QString::fromUtf8(home.ReadFile("settings.ini")).split('\n')) {
            if (line.section('=', 0, 0).trimmed() == key) return line.section('=', 1).trimmed();
        }
        return std::nullopt;
    }
    static QString ExpiryText(const QDateTime& moment) { return FormatSerial(DateTimeToSerial(moment)); }

    // The tokens of an earlier sign-in, in memory and in settings.ini.
    static void SignedInBefore(const QDateTime& expiry) {
        TYoutubeHandler::SaveYoutubeTokens("ya29.old-access", "1//old-refresh", expiry);
    }

    // No log line may hold a secret.
    void ExpectNoSecretLogged(const QStringList& secrets) const {
        for (const QString& line : LogLines()) {
            for (const QString& secret : secrets) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        }
    }

    bool ServerActive() const { return frm_main->IdHTTPServer->Active(); }

    TempAppFolder home;
    FakeWebServer Google;
    int RedirectPort = FreePort();
    std::vector<TLaunch> Launches;
    std::vector<QThread*> RequestThreads;
    TYoutubeHandler* handler = nullptr;
};

// --- The sign-in page ----------------------------------------------------------------

TEST_F(YoutubeSignIn, WithoutTokensRefreshStartsTheServerAndOpensTheSignInPage) {
    handler->RefreshAccessToken();
    EXPECT_TRUE(Google.Requests().empty());
    EXPECT_TRUE(ServerActive());
    EXPECT_EQ(frm_main->IdHTTPServer->Port(), RedirectPort);
    ASSERT_EQ(Launches.size(), 1u);
    EXPECT_EQ(Launches[0].Program, "xdg-open");
    ASSERT_EQ(Launches[0].Arguments.size(), 1);

    const QString url = OpenedUrl();
    EXPECT_TRUE(url.startsWith(Google.BaseUrl() + "/o/oauth2/v2/auth?")) << url.toStdString();
    const QString query = OpenedQuery();
    EXPECT_EQ(FieldNames(query), QStringList({"client_id", "redirect_uri", "response_type", "scope", "access_type",
                                              "state", "prompt"}));
    // Every value percent-encoded.
    EXPECT_TRUE(query.contains(QString("redirect_uri=http%3A%2F%2F127.0.0.1%3A%1%2F&").arg(RedirectPort)));
    EXPECT_TRUE(query.contains("scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fyoutube.readonly&"));
    EXPECT_EQ(FieldValue(query, "client_id"), ClientId);
    EXPECT_EQ(FieldValue(query, "response_type"), "code");
    EXPECT_EQ(FieldValue(query, "access_type"), "offline");
    const QString state = SentState();
    EXPECT_GE(state.size(), 40);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]+$").match(state).hasMatch()) << state.toStdString();
}

TEST_F(YoutubeSignIn, SignInPageOpenedAgainKeepsTheStateOfTheSignInUnderWay) {
    handler->RefreshAccessToken();
    const QString first = SentState();
    handler->RefreshAccessToken();
    ASSERT_EQ(Launches.size(), 2u);
    EXPECT_EQ(SentState(), first);
    // Another run signs in with a state of its own.
    TYoutubeHandler other;
    EXPECT_NE(FieldValue(other.AuthorizationUrl().section('?', 1), "state"), first);
}

// --- The whole sign-in -----------------------------------------------------------------

TEST_F(YoutubeSignIn, RedirectWithCodeTradesItForTokensOnTheUserInterfaceThread) {
    Google.Route("/token", TokenReply("ya29.access-1", "1//refresh-1", 3599));
    handler->RefreshAccessToken();
    const QString code = "4/0AY0e-g7Code";
    const TRedirectAnswer answer = RedirectWith(SentState(), code);
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Body, "Authentication complete. You may close this window.");
    // The server's thread only handed the code over.
    EXPECT_TRUE(TokenRequests().empty());

    RunQueuedCalls();
    const auto requests = TokenRequests();
    ASSERT_EQ(requests.size(), 1u);
    const TRecordedRequest& exchange = requests[0];
    EXPECT_EQ(exchange.Method, "POST");
    EXPECT_EQ(exchange.Headers.value("content-type"), "application/x-www-form-urlencoded");
    const QString form = QString::fromUtf8(exchange.Body);
    EXPECT_EQ(FieldNames(form), QStringList({"code", "client_id", "client_secret", "redirect_uri", "grant_type"}));
    EXPECT_EQ(FieldValue(form, "code"), code);
    EXPECT_EQ(FieldValue(form, "client_id"), ClientId);
    EXPECT_EQ(FieldValue(form, "client_secret"), ClientSecret);
    EXPECT_EQ(FieldValue(form, "redirect_uri"), QString("http://127.0.0.1:%1/").arg(RedirectPort));
    EXPECT_EQ(FieldValue(form, "grant_type"), "authorization_code");
    ASSERT_EQ(RequestThreads.size(), 1u);
    EXPECT_EQ(RequestThreads[0], qApp->thread());

    // Plain in memory, protected in the file, the expiry as a date-time number.
    EXPECT_EQ(GetOption("ytaccess"), "ya29.access-1");
    EXPECT_EQ(GetOption("ytrefresh"), "1//refresh-1");
    EXPECT_EQ(GetOption("ytexpires"), ExpiryText(Start.addSecs(3599)));
    const QString storedAccess = StoredSetting("ytaccess").value_or("");
    const QString storedRefresh = StoredSetting("ytrefresh").value_or("");
    EXPECT_FALSE(storedAccess.contains("access-1"));
    EXPECT_FALSE(storedRefresh.contains("refresh-1"));
    EXPECT_EQ(TYoutubeHandler::DecryptData(storedAccess), "ya29.access-1");
    EXPECT_EQ(TYoutubeHandler::DecryptData(storedRefresh), "1//refresh-1");
    EXPECT_EQ(StoredSetting("ytexpires"), ExpiryText(Start.addSecs(3599)));
    EXPECT_NEAR(ParseSerial(GetOption("ytexpires")) - DateTimeToSerial(Start), 3599.0 / 86400.0, 1e-8);
    EXPECT_TRUE(TYoutubeHandler::TokenIsValid(GetOption("ytexpires")));
    // The sign-in is over: its server no longer listens.
    EXPECT_FALSE(ServerActive());
    EXPECT_EQ(RedirectWith(SentState(), code).Status, 0);

    // The next run's options store reads the tokens back plain.
    Tfr_options::LoadOptions();
    EXPECT_EQ(GetOption("ytaccess"), "ya29.access-1");
    EXPECT_EQ(GetOption("ytrefresh"), "1//refresh-1");

    // The same redirect sent again to a server switched on again is refused:
    // its state was used.
    ASSERT_TRUE(handler->StartHttpServer());
    EXPECT_EQ(RedirectWith(SentState(), code).Status, 400);
    RunQueuedCalls();
    EXPECT_EQ(TokenRequests().size(), 1u);
    ExpectNoSecretLogged({code, "access-1", "refresh-1", ClientSecret});
}

TEST_F(YoutubeSignIn, ExchangeWithoutRefreshTokenKeepsTheStoredOne) {
    SignedInBefore(Start.addDays(-2));
    Google.Route("/token", TokenReply("ya29.access-2", "", 3600));
    handler->ExchangeAuthorizationCode("4/0AY0e-again");
    EXPECT_EQ(GetOption("ytaccess"), "ya29.access-2");
    EXPECT_EQ(GetOption("ytrefresh"), "1//old-refresh");
    EXPECT_EQ(TYoutubeHandler::DecryptData(StoredSetting("ytrefresh").value_or("")), "1//old-refresh");
}

// --- Redirects that bring no code to exchange -------------------------------------------

struct TRefusedRedirectCase {
    const char* Name;
    bool SignInUnderWay;  // the sign-in page was opened first
    const char* Query;    // "%1" stands for the state that was sent
};
void PrintTo(const TRefusedRedirectCase& c, std::ostream* os) { *os << c.Name; }
class RefusedRedirect : public YoutubeSignIn, public ::testing::WithParamInterface<TRefusedRedirectCase> {};

TEST_P(RefusedRedirect, IsAnsweredAndStoresNothing) {
    Google.Route("/token", TokenReply("ya29.access-1", "1//refresh-1", 3599));
    if (GetParam().SignInUnderWay) {
        handler->RefreshAccessToken();
    } else {
        ASSERT_TRUE(handler->StartHttpServer());
    }
    QString query = GetParam().Query;
    if (query.contains("%1")) query = query.arg(SentState());
    const TRedirectAnswer answer = Redirect("/?" + query);
    EXPECT_EQ(answer.Status, 400);
    EXPECT_NE(answer.Body, TYoutubeHandler::SignInCompleteText);
    RunQueuedCalls();
    EXPECT_TRUE(TokenRequests().empty());
    EXPECT_TRUE(GetOption("ytaccess").isEmpty());
    EXPECT_TRUE(GetOption("ytexpires").isEmpty());
    EXPECT_FALSE(StoredSetting("ytaccess").has_value());
    EXPECT_TRUE(LogLines().join('\n').contains("refused"));
    ExpectNoSecretLogged({"stolen-code"});

    if (!GetParam().SignInUnderWay) return;
    // The sign-in under way still takes its own redirect.
    EXPECT_EQ(RedirectWith(SentState(), "4/0AY0e-real").Status, 200);
    RunQueuedCalls();
    EXPECT_EQ(GetOption("ytaccess"), "ya29.access-1");
}

INSTANTIATE_TEST_SUITE_P(
    State, RefusedRedirect,
    ::testing::Values(TRefusedRedirectCase{"WithoutState", true, "code=stolen-code"},
                      TRefusedRedirectCase{"EmptyState", true, "code=stolen-code&state="},
                      TRefusedRedirectCase{"OtherState", true, "code=stolen-code&state=forged%1"},
                      TRefusedRedirectCase{"NoSignInUnderWay", false, "code=stolen-code&state=guess%1"}),
    CaseName());

TEST_F(YoutubeSignIn, RedirectWithoutCodeIsAnsweredNoCodeReceived) {
    handler->RefreshAccessToken();
    for (const QString& query : {QString("error=access_denied&state=%1"), QString("code=&state=%1")}) {
        const TRedirectAnswer answer = Redirect("/?" + query.arg(SentState()));
        EXPECT_EQ(answer.Status, 200);
        EXPECT_EQ(answer.Body, "No code received.");
    }
    RunQueuedCalls();
    EXPECT_TRUE(Google.Requests().empty());
    EXPECT_TRUE(GetOption("ytexpires").isEmpty());
    EXPECT_FALSE(StoredSetting("ytexpires").has_value());
    // Google sent the user back without access: the sign-in has failed and
    // its server no longer listens.
    EXPECT_FALSE(ServerActive());
}

// A redirect without the sign-in's own state (a web page may send them over
// and over) is answered each time but logged once.
TEST_F(YoutubeSignIn, RefusedRedirectsAreLoggedOnce) {
    Google.Route("/token", TokenReply("ya29.access-1", "1//refresh-1", 3599));
    handler->RefreshAccessToken();
    const qsizetype linesBefore = LogLines().size();
    for (int i = 0; i < 200; ++i) ASSERT_EQ(RedirectWith("y", "x").Status, 400) << i;
    RunQueuedCalls();
    const QStringList logged = LogLines().mid(linesBefore);
    EXPECT_EQ(logged.filter("refused").size(), 1) << logged.join('\n').toStdString();
    EXPECT_LE(logged.size(), 1) << logged.join('\n').toStdString();
    EXPECT_TRUE(TokenRequests().empty());
    // The sign-in's own redirect still comes through.
    EXPECT_EQ(RedirectWith(SentState(), "4/0AY0e-real").Status, 200);
    RunQueuedCalls();
    EXPECT_EQ(GetOption("ytaccess"), "ya29.access-1");
}

// The server answers only to its own name: a page of a host name turned to
// this machine (DNS rebinding) reaches nothing, not even with the right state.
TEST_F(YoutubeSignIn, RedirectToAnotherHostNameIsRefused) {
    Google.Route("/token", TokenReply("ya29.access-1", "1//refresh-1", 3599));
    handler->RefreshAccessToken();
    const QString port = QString::number(RedirectPort);
    for (const QString& host : {"rebind.example:" + port, "127.0.0.1.rebind.example:" + port,
                                "127.0.0.1:" + QString::number(RedirectPort + 1), QString("127.0.0.1")}) {
        EXPECT_EQ(RedirectWith(SentState(), "4/0AY0e-rebound", host).Status, 403) << host.toStdString();
    }
    RunQueuedCalls();
    EXPECT_TRUE(TokenRequests().empty());
    EXPECT_TRUE(ServerActive());
    EXPECT_EQ(RedirectWith(SentState(), "4/0AY0e-real", "localhost:" + port).Status, 200);
    RunQueuedCalls();
    ASSERT_EQ(TokenRequests().size(), 1u);
    EXPECT_EQ(FieldValue(QString::fromUtf8(TokenRequests()[0].Body), "code"), "4/0AY0e-real");
}

// No redirect within the sign-in's time: the server stops, once, and says so;
// the next sign-in starts anew with a state of its own.
TEST_F(YoutubeSignIn, SignInThatRunsOutOfTimeStopsTheServer) {
    handler->SignInTimeLimitMs = 50;
    handler->RefreshAccessToken();
    ASSERT_TRUE(ServerActive());
    const QString first = SentState();
    QElapsedTimer clock;
    clock.start();
    while (ServerActive() && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    EXPECT_FALSE(ServerActive());
    EXPECT_EQ(LogLines().filter("YouTube sign-in timed out").size(), 1) << LogLines().join('\n').toStdString();
    EXPECT_EQ(RedirectWith(first, "4/0AY0e-late").Status, 0);

    handler->SignInTimeLimitMs = 10 * 60 * 1000;
    handler->RefreshAccessToken();
    EXPECT_TRUE(ServerActive());
    EXPECT_NE(SentState(), first);
    RunQueuedCalls();
    EXPECT_EQ(LogLines().filter("YouTube sign-in timed out").size(), 1);
}

TEST_F(YoutubeSignIn, BrowserThatCannotOpenEndsTheSignIn) {
    SetLauncherHook([](const QString&, const QStringList&) { return TLaunchResult{false, 0, "no browser", {}}; });
    handler->RefreshAccessToken();
    EXPECT_FALSE(ServerActive());
    EXPECT_TRUE(LogLines().join('\n').contains("Cannot open the browser for the YouTube sign-in: no browser"));
}

TEST_F(YoutubeSignIn, OnlyTheRedirectPathTakesACode) {
    Google.Route("/token", TokenReply("ya29.access-1", "1//refresh-1", 3599));
    handler->RefreshAccessToken();
    const QString query = "?state=" + Encoded(SentState()) + "&code=4%2F0AY0e-code";
    EXPECT_EQ(Redirect("/favicon.ico" + query).Status, 404);
    EXPECT_EQ(Redirect("/callback" + query).Status, 404);
    RunQueuedCalls();
    EXPECT_TRUE(TokenRequests().empty());
    // The state was not used up.
    EXPECT_EQ(Redirect("/" + query).Status, 200);
    RunQueuedCalls();
    EXPECT_EQ(TokenRequests().size(), 1u);
}

// --- A failed exchange ------------------------------------------------------------------

struct TFailedReplyCase {
    const char* Name;
    TFakeReply Reply;
};
void PrintTo(const TFailedReplyCase& c, std::ostream* os) { *os << c.Name; }
class FailedExchange : public YoutubeSignIn, public ::testing::WithParamInterface<TFailedReplyCase> {};

TEST_P(FailedExchange, LogsAndKeepsTheStoredTokens) {
    SignedInBefore(Start.addSecs(1800));
    const QByteArray settingsBefore = home.ReadFile("settings.ini");
    Google.Route("/token", GetParam().Reply);
    ASSERT_TRUE(handler->StartHttpServer());
    handler->OpenBrowserForAuthentication();
    const QString code = "4/0AY0e-refusedCode";
    const TRedirectAnswer answer = RedirectWith(SentState(), code);
    EXPECT_EQ(answer.Body, TYoutubeHandler::SignInCompleteText);  // answered before the exchange
    RunQueuedCalls();
    EXPECT_EQ(TokenRequests().size(), 1u);
    EXPECT_TRUE(LogLines().join('\n').contains("Error exchanging the YouTube authorization code: "));
    EXPECT_EQ(GetOption("ytaccess"), "ya29.old-access");
    EXPECT_EQ(GetOption("ytrefresh"), "1//old-refresh");
    EXPECT_EQ(GetOption("ytexpires"), ExpiryText(Start.addSecs(1800)));
    EXPECT_EQ(home.ReadFile("settings.ini"), settingsBefore);
    EXPECT_FALSE(ServerActive());
    ExpectNoSecretLogged({code, ClientSecret, "old-access", "old-refresh", "invalid_grant", "ya29.half"});
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FailedExchange,
    ::testing::Values(
        TFailedReplyCase{"Refused400", JsonReply({{"error", "invalid_grant"}, {"error_description", "Bad Request"}}, 400)},
        TFailedReplyCase{"ServerError500", TFakeReply{500, "internal error", "text/plain"}},
        TFailedReplyCase{"HtmlPage", TFakeReply{200, "<html><body>Sign in</body></html>", "text/html"}},
        TFailedReplyCase{"WithoutAccessToken", JsonReply({{"expires_in", 3599}, {"refresh_token", "1//x"}})},
        TFailedReplyCase{"WithoutExpiry", JsonReply({{"access_token", "ya29.half"}, {"refresh_token", "1//x"}})}),
    CaseName());

// --- The redirect server ------------------------------------------------------------------

TEST_F(YoutubeSignIn, ServerListensOnTheLoopbackInterfaceOnly) {
    EXPECT_FALSE(ServerActive());
    ASSERT_TRUE(handler->StartHttpServer());
    EXPECT_EQ(ListeningAddresses("/proc/net/tcp", RedirectPort), QStringList({"0100007F"}));
    EXPECT_TRUE(ListeningAddresses("/proc/net/tcp6", RedirectPort).isEmpty());
    EXPECT_EQ(Redirect("/").Body, "No code received.");

    handler->StopHttpServer();
    EXPECT_FALSE(ServerActive());
    EXPECT_TRUE(ListeningAddresses("/proc/net/tcp", RedirectPort).isEmpty());
    EXPECT_EQ(Redirect("/").Status, 0);
}

TEST_F(YoutubeSignIn, PortInUseStopsTheSignInBeforeTheBrowserOpens) {
    TBusyPort other(RedirectPort);
    ASSERT_TRUE(other.Listening());
    handler->RefreshAccessToken();
    EXPECT_FALSE(ServerActive());
    EXPECT_TRUE(Launches.empty());
    EXPECT_TRUE(LogLines().join('\n').contains("Cannot start the sign-in server"));
}

// --- Refresh -------------------------------------------------------------------------------

struct TExpiryCase {
    const char* Name;
    int SecondsAhead;
    bool Refreshes;
};
void PrintTo(const TExpiryCase& c, std::ostream* os) { *os << c.Name; }
class RefreshByExpiry : public YoutubeSignIn, public ::testing::WithParamInterface<TExpiryCase> {};

TEST_P(RefreshByExpiry, RefreshesFromFiveMinutesBeforeTheExpiry) {
    SignedInBefore(Start.addSecs(GetParam().SecondsAhead));
    Google.Route("/token", TokenReply("ya29.new-access", "1//offered-refresh", 3599));
    ASSERT_TRUE(handler->StartHttpServer());
    handler->RefreshAccessToken();
    EXPECT_TRUE(Launches.empty());
    const auto requests = TokenRequests();
    if (!GetParam().Refreshes) {
        EXPECT_TRUE(requests.empty());
        EXPECT_EQ(GetOption("ytaccess"), "ya29.old-access");
        EXPECT_TRUE(ServerActive());
        return;
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Headers.value("content-type"), "application/x-www-form-urlencoded");
    const QString form = QString::fromUtf8(requests[0].Body);
    EXPECT_EQ(FieldNames(form), QStringList({"client_id", "client_secret", "refresh_token", "grant_type"}));
    EXPECT_EQ(FieldValue(form, "client_id"), ClientId);
    EXPECT_EQ(FieldValue(form, "client_secret"), ClientSecret);
    EXPECT_EQ(FieldValue(form, "refresh_token"), "1//old-refresh");
    EXPECT_EQ(FieldValue(form, "grant_type"), "refresh_token");
    EXPECT_EQ(GetOption("ytaccess"), "ya29.new-access");
    EXPECT_EQ(GetOption("ytrefresh"), "1//old-refresh");  // the one that was sent
    EXPECT_EQ(GetOption("ytexpires"), ExpiryText(Start.addSecs(3599)));
    EXPECT_EQ(TYoutubeHandler::DecryptData(StoredSetting("ytaccess").value_or("")), "ya29.new-access");
    EXPECT_EQ(StoredSetting("ytexpires"), ExpiryText(Start.addSecs(3599)));
    EXPECT_FALSE(ServerActive());
    ExpectNoSecretLogged({"new-access", "old-refresh", ClientSecret});
}

INSTANTIATE_TEST_SUITE_P(Expiry, RefreshByExpiry,
                         ::testing::Values(TExpiryCase{"SixMinutesAhead", 360, false},
                                           TExpiryCase{"FourMinutesAhead", 240, true},
                                           TExpiryCase{"FiveMinutesAhead", 300, true},
                                           TExpiryCase{"Expired", -7200, true}),
                         CaseName());

class FailedRefresh : public YoutubeSignIn, public ::testing::WithParamInterface<TFailedReplyCase> {};

TEST_P(FailedRefresh, RaisesKeepsTheTokensAndStopsTheServer) {
    SignedInBefore(Start.addSecs(60));
    const QByteArray settingsBefore = home.ReadFile("settings.ini");
    Google.Route("/token", GetParam().Reply);
    ASSERT_TRUE(handler->StartHttpServer());
    QString message;
    try {
        handler->RefreshAccessToken();
        ADD_FAILURE() << "the refresh did not raise";
    } catch (const EKorlumaxError& e) {
        message = e.Message;
    }
    EXPECT_TRUE(message.startsWith("Error refreshing the YouTube access token: ")) << message.toStdString();
    EXPECT_FALSE(message.contains("old-refresh"));
    EXPECT_FALSE(message.contains(ClientSecret));
    EXPECT_EQ(GetOption("ytaccess"), "ya29.old-access");
    EXPECT_EQ(GetOption("ytexpires"), ExpiryText(Start.addSecs(60)));
    EXPECT_EQ(home.ReadFile("settings.ini"), settingsBefore);
    EXPECT_FALSE(ServerActive());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FailedRefresh,
    ::testing::Values(
        TFailedReplyCase{"Refused400", JsonReply({{"error", "invalid_grant"}}, 400)},
        TFailedReplyCase{"ServerError500", TFakeReply{500, "internal error", "text/plain"}},
        TFailedReplyCase{"HtmlPage", TFakeReply{200, "<html><body>Sign in</body></html>", "text/html"}},
        TFailedReplyCase{"WithoutAccessToken", JsonReply({{"expires_in", 3599}})},
        TFailedReplyCase{"LifetimeBeyondAnyDate", JsonReply({{"access_token", "ya29.new"}, {"expires_in", 4.4e40}})},
        TFailedReplyCase{"LifetimeNotANumber", JsonReply({{"access_token", "ya29.new"}, {"expires_in", "nan"}})}),
    CaseName());

TEST_F(YoutubeSignIn, ExpiryThatIsNotANumberRaises) {
    Tfr_options::setOption("ytexpires", "45361,5");
    EXPECT_THROW(handler->RefreshAccessToken(), EConvertError);
    EXPECT_THROW(TYoutubeHandler::TokenIsValid("soon"), EConvertError);
    EXPECT_TRUE(Google.Requests().empty());
}

TEST_F(YoutubeSignIn, TokenIsValidUntilTheMomentItHolds) {
    EXPECT_FALSE(TYoutubeHandler::TokenIsValid(""));
    EXPECT_FALSE(TYoutubeHandler::TokenIsValid("0"));
    EXPECT_TRUE(TYoutubeHandler::TokenIsValid(ExpiryText(Start.addSecs(1))));
    EXPECT_FALSE(TYoutubeHandler::TokenIsValid(ExpiryText(Start.addSecs(-1))));
    // A number beyond any date reads as expired.
    EXPECT_FALSE(TYoutubeHandler::TokenIsValid("4.4e40"));
    EXPECT_FALSE(TYoutubeHandler::TokenIsValid("2958466"));
}

// --- Protected tokens -----------------------------------------------------------------------

TEST_F(YoutubeSignIn, ProtectedFormReadsBackForTheSameUserOnly) {
    const QString token = "ya29.a0Äé-ünïcode/+=";
    const QString stored = TYoutubeHandler::EncryptData(token);
    EXPECT_FALSE(stored.contains("ya29"));
    EXPECT_NE(TYoutubeHandler::EncryptData(token), stored);  // a fresh nonce each time
    EXPECT_EQ(TYoutubeHandler::DecryptData(stored), token);
    EXPECT_EQ(TYoutubeHandler::DecryptData("not base64 at all!"), "");
    EXPECT_EQ(TYoutubeHandler::DecryptData(""), "");
}

TEST_F(YoutubeSignIn, TokensOfAnotherUserReadEmptyAndTheNextRefreshSignsInAgain) {
    SignedInBefore(Start.addSecs(3600));
    const QString storedAccess = StoredSetting("ytaccess").value_or("");
    // The same settings.ini read with another user's key.
    QTemporaryDir otherUser;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(otherUser.path()));
    EXPECT_EQ(TYoutubeHandler::DecryptData(storedAccess), "");
    Tfr_options::LoadOptions();
    EXPECT_EQ(GetOption("ytaccess"), "");
    EXPECT_EQ(GetOption("ytrefresh"), "");
    EXPECT_EQ(GetOption("ytexpires"), ExpiryText(Start.addSecs(3600)));

    handler->RefreshAccessToken();
    EXPECT_TRUE(Google.Requests().empty());
    EXPECT_TRUE(ServerActive());
    ASSERT_EQ(Launches.size(), 1u);
    EXPECT_FALSE(SentState().isEmpty());
}

// --- An installation without a Google client ---------------------------------------------------

struct TMissingClientCase {
    const char* Name;
    const char* Key;
};
void PrintTo(const TMissingClientCase& c, std::ostream* os) { *os << c.Name; }
class WithoutGoogleClient : public YoutubeSignIn, public ::testing::WithParamInterface<TMissingClientCase> {
protected:
    QMap<QString, QString> Services() const override {
        QMap<QString, QString> services = YoutubeSignIn::Services();
        services.remove(GetParam().Key);
        return services;
    }
};

TEST_P(WithoutGoogleClient, SignInDoesNotStartAndSaysWhy) {
    handler->RefreshAccessToken();
    EXPECT_TRUE(Launches.empty());
    EXPECT_FALSE(ServerActive());
    EXPECT_TRUE(LogLines().join('\n').contains("YouTube sign-in cannot start"));
    EXPECT_THROW(handler->ExchangeAuthorizationCode("4/0AY0e-code"), EKorlumaxError);
    EXPECT_TRUE(Google.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Services, WithoutGoogleClient,
                         ::testing::Values(TMissingClientCase{"NoClientId", "google_client_id"},
                                           TMissingClientCase{"NoClientSecret", "google_client_secret"}),
                         CaseName());

}  // namespace
