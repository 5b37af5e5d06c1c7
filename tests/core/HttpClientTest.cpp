#include "core/Errors.h"
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "tests/Fixtures.h"
#include "tests/MuteHost.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <optional>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A reply that sends the client on to `location`.
TFakeReply Redirect(int status, const QString& location) {
    TFakeReply moved{status, "", "text/plain"};
    moved.Headers = {{"Location", location.toUtf8()}};
    return moved;
}

TEST(HttpClient, SendsUserAgentAndDefaultAccept) {
    FakeWebServer server;
    server.Route("/page", TFakeReply{200, "hello", "text/plain"});
    THttpClient client;
    EXPECT_EQ(client.Get(server.BaseUrl() + "/page").Body, "hello");
    const auto request = server.Requests().at(0);
    EXPECT_EQ(request.Headers.value("user-agent"), THttpClient::UserAgent);
    EXPECT_EQ(request.Headers.value("accept"), THttpClient::DefaultAccept);
}

TEST(HttpClient, PerRequestHeadersDoNotLeakIntoNextRequest) {
    FakeWebServer server;
    server.Route("/a", TFakeReply{200, "{}"});
    THttpClient client;
    THttpRequest withHeaders;
    withHeaders.Headers = {{"Client-ID", "abc"}, {"Accept", "application/vnd.twitchtv.v5+json"}};
    client.Get(server.BaseUrl() + "/a", withHeaders);
    client.Get(server.BaseUrl() + "/a");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Headers.value("client-id"), "abc");
    EXPECT_EQ(requests[0].Headers.value("accept"), "application/vnd.twitchtv.v5+json");
    EXPECT_FALSE(requests[1].Headers.contains("client-id"));
    EXPECT_EQ(requests[1].Headers.value("accept"), THttpClient::DefaultAccept);
}

TEST(HttpClient, TimeoutAppliesToOneRequestOnly) {
    FakeWebServer server;
    server.Route("/slow", TFakeReply{200, "late", "text/plain", 700});
    THttpClient client;
    THttpRequest quick;
    quick.TimeoutMs = 200;
    EXPECT_THROW(client.Get(server.BaseUrl() + "/slow", quick), EHttpError);
    EXPECT_EQ(client.Get(server.BaseUrl() + "/slow").Body, "late");
}

// --- Hostile and broken hosts: every request ends within bounds ---------------------

// A host that never completes the connection: the kernel would wait minutes.
TEST(HttpClient, HostThatNeverConnectsFailsAtTheConnectTimeOut) {
    THangingHost host;
    THttpClient client;
    THttpRequest request;
    request.TimeoutMs = 0;  // nothing but the connect time-out ends it
    QElapsedTimer timer;
    timer.start();
    try {
        client.Get(host.BaseUrl() + "/3/search/movie", request);
        FAIL() << "no error";
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.StatusCode, 0);
        EXPECT_EQ(e.Message, "no connection within 10 s");
    }
    EXPECT_LT(timer.elapsed(), 2 * THttpRequest::DefaultConnectTimeoutMs);
}

// A reply that drips two bytes a second never ends; the stall limit ends it.
TEST(HttpClient, DrippingReplyFailsAtTheStallLimit) {
    FakeWebServer server;
    TFakeReply drip{200, "{\"", "application/json"};
    drip.RepeatEveryMs = 1000;
    server.Route("/3/search/tv", drip);
    THttpClient client;
    THttpRequest request;
    request.TimeoutMs = 0;  // nothing but the stall limit ends it
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(client.Get(server.BaseUrl() + "/3/search/tv", request), EHttpError);
    EXPECT_LT(timer.elapsed(), 60000);
}

// A reply slower than the stall limit's rate fails, however steady.
TEST(HttpClient, SlowReplyFailsWhenItStaysBelowTheStallRate) {
    FakeWebServer server;
    TFakeReply slow{200, "0123456789", "application/json"};
    slow.RepeatEveryMs = 250;  // 40 bytes a second
    server.Route("/slow", slow);
    THttpClient client;
    THttpRequest request;
    request.StallTimeoutSec = 2;
    request.TimeoutMs = 0;
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(client.Get(server.BaseUrl() + "/slow", request), EHttpError);
    EXPECT_LT(timer.elapsed(), 30000);
}

// --- Why a request failed -------------------------------------------------------------

// The hosts a request may fail on.
struct TFailingHosts {
    FakeWebServer Web;
    TMuteHost Silent;
    THangingHost Hanging;
    int ClosedPort = FreePort();

    TFailingHosts() {
        TFakeReply drip{200, "{\"", "application/json"};
        drip.RepeatEveryMs = 1000;  // two bytes a second
        Web.Route("/drip", drip);
        TFakeReply steady{200, "0123456789", "application/json"};
        steady.RepeatEveryMs = 50;  // 200 bytes a second, without end
        Web.Route("/steady", steady);
        Web.Route("/large", TFakeReply{200, QByteArray(1001, 'x'), "application/octet-stream"});
        Web.Route("/error", TFakeReply{500, "oops", "text/plain"});
    }
};

struct TFailureCase {
    const char* Name;
    std::function<QString(const TFailingHosts&)> Url;
    std::function<void(THttpRequest&)> Limits;
    const char* Reason;
    int Status = 0;
};
class FailureReason : public ::testing::TestWithParam<TFailureCase> {};

// A failure says why in a few words, with the limit that ended the request.
TEST_P(FailureReason, TheMessageNamesWhyTheRequestFailed) {
    const TFailureCase& c = GetParam();
    TFailingHosts hosts;
    THttpRequest request;
    c.Limits(request);
    try {
        THttpClient().Get(c.Url(hosts), request);
        FAIL() << "no error";
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.Message, c.Reason);
        EXPECT_EQ(e.StatusCode, c.Status);
    }
}

QString WebPath(const TFailingHosts& hosts, const char* path) { return hosts.Web.BaseUrl() + path; }

INSTANTIATE_TEST_SUITE_P(
    Hosts, FailureReason,
    ::testing::Values(
        TFailureCase{"NeverAnswers", [](const TFailingHosts& h) { return h.Silent.Url(); },
                     [](THttpRequest& r) {
                         r.StallTimeoutSec = 1;
                         r.TimeoutMs = 0;
                     },
                     "no answer within 1 s"},
        TFailureCase{"NeverAnswersWithinTheWholeRequestLimit", [](const TFailingHosts& h) { return h.Silent.Url(); },
                     [](THttpRequest& r) { r.TimeoutMs = 500; }, "no answer within 0.5 s"},
        TFailureCase{"DripsBelowTheStallRate", [](const TFailingHosts& h) { return WebPath(h, "/drip"); },
                     [](THttpRequest& r) {
                         r.StallTimeoutSec = 1;
                         r.TimeoutMs = 0;
                     },
                     "stalled below 64 bytes/s for 1 s"},
        TFailureCase{"TooSlowForTheWholeRequestLimit", [](const TFailingHosts& h) { return WebPath(h, "/steady"); },
                     [](THttpRequest& r) { r.TimeoutMs = 1000; }, "reply not complete within 1 s"},
        TFailureCase{"NeverConnects", [](const TFailingHosts& h) { return h.Hanging.BaseUrl() + "/x"; },
                     [](THttpRequest& r) {
                         r.ConnectTimeoutMs = 1000;
                         r.TimeoutMs = 0;
                     },
                     "no connection within 1 s"},
        TFailureCase{"Refused",
                     [](const TFailingHosts& h) { return QString("http://127.0.0.1:%1/x").arg(h.ClosedPort); },
                     [](THttpRequest&) {}, "connection refused"},
        TFailureCase{"TooLarge", [](const TFailingHosts& h) { return WebPath(h, "/large"); },
                     [](THttpRequest& r) { r.MaxReplyBytes = 1000; }, "reply larger than 1000 bytes"},
        TFailureCase{"NotFound", [](const TFailingHosts& h) { return WebPath(h, "/missing?api_key=secretkey"); },
                     [](THttpRequest&) {}, "HTTP 404 Not Found", 404},
        TFailureCase{"ServerError", [](const TFailingHosts& h) { return WebPath(h, "/error"); },
                     [](THttpRequest&) {}, "HTTP 500 Internal Server Error", 500},
        TFailureCase{"NoHttpScheme", [](const TFailingHosts&) { return QString("file:///etc/passwd"); },
                     [](THttpRequest&) {}, "unsupported scheme file"}),
    CaseName());

// The reply body is held to the size its kind may have.
struct TSizeCase {
    const char* Name;
    qsizetype BodyBytes;
    bool Endless;
    std::function<THttpRequest()> Request;
    bool Fits;
};

class ReplySize : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(ReplySize, LargerThanTheLimitFailsWithOneMessage) {
    const TSizeCase& c = GetParam();
    FakeWebServer server;
    TFakeReply reply{200, QByteArray(c.BodyBytes, 'x'), "application/octet-stream"};
    if (c.Endless) reply.RepeatEveryMs = 0;
    server.Route("/reply", reply);
    THttpClient client;
    const THttpRequest request = c.Request();
    try {
        EXPECT_EQ(client.Get(server.BaseUrl() + "/reply", request).Body.size(), c.BodyBytes);
        EXPECT_TRUE(c.Fits);
    } catch (const EHttpError& e) {
        EXPECT_FALSE(c.Fits) << e.Message.toStdString();
        EXPECT_EQ(e.StatusCode, 0);
        EXPECT_EQ(e.Message, QString("reply larger than %1 bytes").arg(request.MaxReplyBytes));
    }
    // The client is good for the next request.
    server.Route("/next", TFakeReply{200, "{}"});
    EXPECT_EQ(client.Get(server.BaseUrl() + "/next").Body, "{}");
}

THttpRequest LimitOf(qint64 bytes) {
    THttpRequest request;
    request.MaxReplyBytes = bytes;
    return request;
}
constexpr qsizetype MiB = 1024 * 1024;

INSTANTIATE_TEST_SUITE_P(
    Limits, ReplySize,
    ::testing::Values(TSizeCase{"ExactlyTheLimit", 1000, false, [] { return LimitOf(1000); }, true},
                      TSizeCase{"OneByteMore", 1001, false, [] { return LimitOf(1000); }, false},
                      TSizeCase{"EndlessJson", 64 * 1024, true, [] { return THttpRequest(); }, false},
                      TSizeCase{"LargePictureIsNoJson", 5 * MiB, false, [] { return THttpRequest(); }, false},
                      TSizeCase{"LargePicture", 5 * MiB, false, PictureRequest, true},
                      TSizeCase{"EndlessPicture", 256 * 1024, true, PictureRequest, false}),
    CaseName());

// --- Redirects ------------------------------------------------------------------------

// A chain of redirects: /hop/N answers 302 to /hop/N-1, /hop/0 the page.
void RouteHops(FakeWebServer& server) {
    server.RoutePrefix("/hop/", [&server](const TRecordedRequest& r) {
        const int n = r.Path.section('/', 2).toInt();
        if (n == 0) return TFakeReply{200, "arrived", "text/plain"};
        const TFakeReply moved = Redirect(302, QString("/hop/%1").arg(n - 1));
        return moved;
    });
}

TEST(HttpClient, FollowsFiveRedirectsButNotSix) {
    FakeWebServer server;
    RouteHops(server);
    THttpClient client;
    EXPECT_EQ(client.Get(server.BaseUrl() + "/hop/5").Body, "arrived");
    server.ClearRequests();
    EXPECT_THROW(client.Get(server.BaseUrl() + "/hop/6"), EHttpError);
    EXPECT_EQ(server.Requests().size(), 6u);
}

// A form posted to a page that moved: 303 (and 301, 302) fetch the new page,
// 307 and 308 post the form to it again.
struct TPostRedirectCase {
    const char* Name;
    int Status;
    const char* Method;
    QByteArray Body;
};
class PostRedirect : public ::testing::TestWithParam<TPostRedirectCase> {};

TEST_P(PostRedirect, GoesOnAsABrowserWould) {
    FakeWebServer server;
    const TFakeReply moved = Redirect(GetParam().Status, "/new");
    server.Route("/old", moved);
    server.Route("/new", TFakeReply{200, "ok", "text/plain"});
    THttpClient client;
    EXPECT_EQ(client.Post(server.BaseUrl() + "/old", "a=1").Body, "ok");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Method, GetParam().Method);
    EXPECT_EQ(requests[1].Body, GetParam().Body);
}

INSTANTIATE_TEST_SUITE_P(Statuses, PostRedirect,
                         ::testing::Values(TPostRedirectCase{"MovedPermanently", 301, "GET", ""},
                                           TPostRedirectCase{"Found", 302, "GET", ""},
                                           TPostRedirectCase{"SeeOther", 303, "GET", ""},
                                           TPostRedirectCase{"TemporaryRedirect", 307, "POST", "a=1"},
                                           TPostRedirectCase{"PermanentRedirect", 308, "POST", "a=1"}),
                         CaseName());

// A 307 or 308 would send the form again: never to another host (a token
// form carries the client secret). The request fails with a log line and the
// other host hears nothing; a 302 there fetches the page without the form.
struct TFormRedirectCase {
    const char* Name;
    int Status;
    bool Refused;
};
class FormRedirectToAnotherHost : public ::testing::TestWithParam<TFormRedirectCase> {};

TEST_P(FormRedirectToAnotherHost, NeverCarriesTheForm) {
    const TFormRedirectCase& c = GetParam();
    TempAppFolder home;
    FakeWebServer first;
    FakeWebServer other;
    const TFakeReply moved = Redirect(c.Status, other.BaseUrl() + "/token");
    first.Route("/token", moved);
    other.Route("/token", TFakeReply{200, "{}"});
    THttpClient client;
    const QByteArray form = "client_id=abc&client_secret=s3cr3tvalue&grant_type=refresh_token";
    if (c.Refused) {
        try {
            client.Post(first.BaseUrl() + "/token", form);
            FAIL() << "the redirect was followed";
        } catch (const EHttpError& e) {
            EXPECT_EQ(e.StatusCode, c.Status);
        }
        EXPECT_TRUE(other.Requests().empty());
        const QString line = QString("Redirect %1 not followed: it would send the form for %2 to %3")
                                 .arg(c.Status)
                                 .arg(QString("http://127.0.0.1:%1").arg(first.Port()),
                                      QString("http://127.0.0.1:%1").arg(other.Port()));
        EXPECT_TRUE(LogLines().contains(line)) << LogLines().join('\n').toStdString();
    } else {
        EXPECT_EQ(client.Post(first.BaseUrl() + "/token", form).Body, "{}");
        const TRecordedRequest followed = other.OnlyRequest();
        EXPECT_EQ(followed.Method, "GET");
        EXPECT_TRUE(followed.Body.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, FormRedirectToAnotherHost,
                         ::testing::Values(TFormRedirectCase{"TemporaryRedirect", 307, true},
                                           TFormRedirectCase{"PermanentRedirect", 308, true},
                                           TFormRedirectCase{"FoundFetchesWithoutTheForm", 302, false}),
                         CaseName());

// Service credentials go to their own host only: a redirect to another
// host, port or scheme goes on without them; other headers go along.
struct TCredentialCase {
    const char* Name;
    std::function<QString(const FakeWebServer& first, const FakeWebServer& second)> Target;
    bool FirstAnswers;  // the target is the first server
    bool Kept;
};
class CredentialRedirect : public ::testing::TestWithParam<TCredentialCase> {};

TEST_P(CredentialRedirect, CredentialsStayWithTheirHost) {
    const TCredentialCase& c = GetParam();
    FakeWebServer first;
    FakeWebServer second;
    const TFakeReply moved = Redirect(302, c.Target(first, second) + "/end");
    first.Route("/start", moved);
    for (FakeWebServer* server : {&first, &second}) server->Route("/end", TFakeReply{200, "{}"});
    THttpClient client;
    THttpRequest request;
    request.Headers = {{"Accept", "application/json"}};
    request.Credentials = {{"Client-ID", "abcdefghijklmnopqrstuvwxyz01234"}, {"Authorization", "Bearer ya29.x"}};
    EXPECT_EQ(client.Get(first.BaseUrl() + "/start", request).Body, "{}");
    const FakeWebServer& target = c.FirstAnswers ? first : second;
    ASSERT_EQ(target.RequestCount("/end"), 1);
    TRecordedRequest end;
    for (const auto& r : target.Requests()) {
        if (r.Path == "/end") end = r;
    }
    EXPECT_EQ(end.Headers.contains("client-id"), c.Kept);
    EXPECT_EQ(end.Headers.contains("authorization"), c.Kept);
    EXPECT_EQ(end.Headers.value("accept"), "application/json");
    const TRecordedRequest start = first.Requests().front();
    EXPECT_EQ(start.Headers.value("client-id"), "abcdefghijklmnopqrstuvwxyz01234");
    EXPECT_EQ(start.Headers.value("authorization"), "Bearer ya29.x");
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, CredentialRedirect,
    ::testing::Values(
        TCredentialCase{"SameHost", [](const FakeWebServer& a, const FakeWebServer&) { return a.BaseUrl(); }, true,
                        true},
        TCredentialCase{"SameHostPathOnly", [](const FakeWebServer&, const FakeWebServer&) { return QString(); },
                        true, true},
        TCredentialCase{"OtherPort", [](const FakeWebServer&, const FakeWebServer& b) { return b.BaseUrl(); }, false,
                        false},
        TCredentialCase{"OtherName",
                        [](const FakeWebServer& a, const FakeWebServer&) {
                            return QString("http://localhost:%1").arg(a.Port());
                        },
                        true, false}),
    CaseName());

TEST(HttpClient, CookiesKeptOnlyOnceAllowed) {
    FakeWebServer server;
    TFakeReply setter{200, "ok", "text/plain"};
    setter.Headers = {{"Set-Cookie", "session=abc; Path=/"}};
    server.Route("/set", setter);
    server.Route("/read", TFakeReply{200, "ok", "text/plain"});
    THttpClient plain;
    plain.Get(server.BaseUrl() + "/set");
    plain.Get(server.BaseUrl() + "/read");
    THttpClient withCookies;
    withCookies.SetAllowCookies(true);
    withCookies.Get(server.BaseUrl() + "/set");
    withCookies.Get(server.BaseUrl() + "/read");
    withCookies.Get(server.BaseUrl() + "/read");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_FALSE(requests[1].Headers.contains("cookie"));
    EXPECT_EQ(requests[3].Headers.value("cookie"), "session=abc");
    EXPECT_EQ(requests[4].Headers.value("cookie"), "session=abc");  // still, requests later
}

TEST(HttpClient, PostSendsBody) {
    FakeWebServer server;
    server.Route("/token", TFakeReply{200, "{\"access_token\":\"x\"}"});
    THttpClient client;
    THttpRequest form;
    form.Headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    client.Post(server.BaseUrl() + "/token", "code=1&grant_type=authorization_code", form);
    const auto request = server.Requests().at(0);
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Body, "code=1&grant_type=authorization_code");
}

// An HTTPS server on 127.0.0.1 whose certificate no authority signed
// (`openssl s_server` answering every request with its status page).
class TUntrustedTlsServer {
public:
    TUntrustedTlsServer() {
        const QString cert = dir_.filePath("cert.pem");
        const QString key = dir_.filePath("key.pem");
        QProcess request;
        request.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                                  "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!request.waitForFinished(60000) || request.exitCode() != 0) return;
        const int port = FreePort();
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start("openssl", {"s_server", "-accept", QString("127.0.0.1:%1").arg(port), "-cert", cert, "-key",
                                  key, "-www"});
        QByteArray output;
        while (!output.contains("ACCEPT") && server_.waitForReadyRead(30000)) output += server_.readAll();
        if (output.contains("ACCEPT")) port_ = port;
    }
    ~TUntrustedTlsServer() {
        server_.kill();
        server_.waitForFinished();
    }
    bool Running() const { return port_ > 0; }
    QString Url() const { return QString("https://127.0.0.1:%1/").arg(port_); }

private:
    QTemporaryDir dir_;
    QProcess server_;
    int port_ = 0;
};

// The server's certificate is checked: one that no trusted authority signed
// fails the request like any other failure, and nothing is read from it.
TEST(HttpClient, UntrustedCertificateFailsTheRequest) {
    TUntrustedTlsServer server;
    ASSERT_TRUE(server.Running()) << "openssl could not start a TLS server";
    THttpClient client;
    try {
        const THttpReply reply = client.Get(server.Url());
        FAIL() << "the request went through: " << reply.Body.left(200).toStdString();
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.StatusCode, 0);
        EXPECT_TRUE(e.Message.startsWith("certificate not trusted: ")) << e.Message.toStdString();
    }
}
}  // namespace

namespace {
// Runs events until `done` holds or `ms` pass.
bool RunEventsUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
}  // namespace

// The request returns at once; its outcome comes later on this thread, as a
// reply or as the failure's text, and not at all once its receiver is gone.
TEST(HttpClient, GetAsyncReturnsAtOnceAndDeliversOnTheCallingThread) {
    FakeWebServer server;
    TReplyGate replyGoes;
    server.Route("/slow", replyGoes.Held(TFakeReply{200, "late", "text/plain"}));
    QObject receiver;
    std::optional<THttpOutcome> outcome;
    Qt::HANDLE deliveredOn = nullptr;
    IdHTTP().GetAsync(server.BaseUrl() + "/slow", {}, &receiver, [&](const THttpOutcome& result) {
        outcome = result;
        deliveredOn = QThread::currentThreadId();
    });
    // Returned before the reply was sent.
    EXPECT_EQ(replyGoes.Passed(), 0);
    EXPECT_FALSE(outcome.has_value());
    replyGoes.Open();
    ASSERT_TRUE(RunEventsUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->Ok);
    EXPECT_EQ(outcome->Reply.Body, "late");
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());

    outcome.reset();
    IdHTTP().GetAsync(server.BaseUrl() + "/missing", {}, &receiver, [&](const THttpOutcome& result) { outcome = result; });
    ASSERT_TRUE(RunEventsUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->Ok);
    EXPECT_EQ(outcome->Error, "HTTP 404 Not Found");

    bool called = false;
    {
        QObject shortLived;
        IdHTTP().GetAsync(server.BaseUrl() + "/slow", {}, &shortLived, [&](const THttpOutcome&) { called = true; });
    }
    RunEventsUntil([] { return false; }, 800);
    EXPECT_FALSE(called);
}

// --- Waiting on the user-interface thread ---------------------------------------------

namespace {
// A widget that notes when it handles a key and when it is painted.
class TKeyAndPaintProbe : public QWidget {
public:
    explicit TKeyAndPaintProbe(const QElapsedTimer& clock) : clock_(clock) { resize(200, 100); }
    qint64 KeyAt = -1;
    int Paints = 0;
    // Set by the test while its request waits.
    const bool* Waiting = nullptr;
    bool KeyWhileWaiting = false;
    bool PaintedAfterKeyWhileWaiting = false;

protected:
    void keyPressEvent(QKeyEvent*) override {
        KeyAt = clock_.elapsed();
        KeyWhileWaiting = Waiting && *Waiting;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        ++Paints;
        QPainter(this).fillRect(rect(), KeyAt < 0 ? Qt::black : Qt::white);
        if (KeyAt >= 0 && Waiting && *Waiting) PaintedAfterKeyWhileWaiting = true;
    }

private:
    const QElapsedTimer& clock_;
};

struct TStuckHostCase {
    const char* Name;
    bool Drips;  // else: takes the connection and never answers
};
class RequestOnAStuckHost : public ::testing::TestWithParam<TStuckHostCase> {};
}  // namespace

// While a request waits for a host that drips its reply or never answers, a
// key is handled and the screen painted as between two requests; the request
// still ends at its stall limit.
TEST_P(RequestOnAStuckHost, KeysAndPaintingGoOnDuringTheWait) {
    FakeWebServer dripping;
    TFakeReply drip{200, "{\"", "application/json"};
    drip.RepeatEveryMs = 1000;
    dripping.Route("/3/search/movie", drip);
    TMuteHost silent;
    const QString url = GetParam().Drips ? dripping.BaseUrl() + "/3/search/movie" : silent.Url();

    QElapsedTimer clock;
    clock.start();
    TKeyAndPaintProbe probe(clock);
    probe.show();
    ASSERT_TRUE(RunEventsUntil([&] { return probe.Paints > 0; }));
    bool waiting = false;
    TWhen connected([&] { return waiting && (GetParam().Drips ? dripping.RequestCount("/3/search/movie") : silent.Connections()) > 0; },
                    [&] { QCoreApplication::postEvent(&probe, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier)); });
    probe.Waiting = &waiting;
    THttpRequest request;
    request.StallTimeoutSec = 3;
    request.TimeoutMs = 0;
    clock.restart();
    waiting = true;
    EXPECT_THROW(IdHTTP().Get(url, request), EHttpError);
    waiting = false;
    // Ended by the stall limit, not sooner.
    EXPECT_GE(clock.elapsed(), 2500);
    EXPECT_TRUE(connected.Done()) << "the request never reached the host";
    ASSERT_GE(probe.KeyAt, 0) << "the key waited for the request";
    EXPECT_TRUE(probe.KeyWhileWaiting);
    EXPECT_TRUE(probe.PaintedAfterKeyWhileWaiting) << "nothing painted during the request";
}

INSTANTIATE_TEST_SUITE_P(Hosts, RequestOnAStuckHost,
                         ::testing::Values(TStuckHostCase{"Dripping", true}, TStuckHostCase{"NeverAnswering", false}),
                         CaseName());

namespace {
// The body, or the failure's text in its place.
QByteArray BodyOrFailure(const QString& url) {
    try {
        return IdHTTP().GetText(url);
    } catch (const EHttpError& e) {
        return "failed: " + e.Message.toUtf8();
    }
}

// A key handled during a request may start a request of its own. Each wait
// has its own connection and gets its own reply, whichever transfer ends
// first; the outer wait returns once the inner one has (they nest). The two
// transfers run side by side: the server holds both requests at once before
// it answers either, so transfers run one after the other would never get
// the inner request there, and the outer one would end at its stall limit.
struct TNestingCase {
    const char* Name;
    bool OuterAnsweredFirst;  // else the inner reply has come back before the outer one goes out
};
class NestedWaits : public ::testing::TestWithParam<TNestingCase> {};

}  // namespace

TEST_P(NestedWaits, EachGetsItsOwnReply) {
    const TNestingCase& c = GetParam();
    FakeWebServer server;
    TReplyGate outer;
    TReplyGate inner;
    server.Route("/outer", [&outer](const TRecordedRequest&) { return outer.Held({200, "outer reply", "text/plain"}); });
    server.Route("/inner", [&inner](const TRecordedRequest&) { return inner.Held({200, "inner reply", "text/plain"}); });
    const auto arrived = [](const TReplyGate& gate) { return gate.Reached() > 0; };
    QStringList returned;
    QByteArray innerBody;
    QObject context;
    // Once the outer request waits at the server, a timer (as a key would)
    // makes the inner request.
    QTimer starter;
    starter.setInterval(10);
    QObject::connect(&starter, &QTimer::timeout, &context, [&] {
        if (!arrived(outer)) return;
        starter.stop();
        innerBody = BodyOrFailure(server.BaseUrl() + "/inner");
        returned << "inner";
    });
    // Lets the replies go once both requests are at the server, in the order of the case.
    QTimer conductor;
    conductor.setInterval(10);
    QObject::connect(&conductor, &QTimer::timeout, &context, [&] {
        if (!arrived(outer) || !arrived(inner)) return;
        if (c.OuterAnsweredFirst) {
            outer.Open();
            if (outer.Passed() > 0) inner.Open();
        } else {
            inner.Open();
            if (returned.contains("inner")) outer.Open();
        }
    });
    starter.start();
    conductor.start();
    const QByteArray outerBody = BodyOrFailure(server.BaseUrl() + "/outer");
    returned << "outer";
    EXPECT_EQ(outerBody, "outer reply");
    EXPECT_EQ(innerBody, "inner reply");
    EXPECT_EQ(returned, (QStringList{"inner", "outer"}));
}

INSTANTIATE_TEST_SUITE_P(Orders, NestedWaits,
                         ::testing::Values(TNestingCase{"InnerAnsweredFirst", false},
                                           TNestingCase{"OuterAnsweredFirst", true}),
                         CaseName());

// A server that keeps connections open and tells each request the client
// port it came from: one port, one connection.
class TKeepAliveServer {
public:
    TKeepAliveServer() {
        server_.set_tcp_nodelay(true);
        server_.Get(R"(/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/inner") innerCame_ = true;
            if (request.path == "/outer") {
                outerCame_ = true;
                // The outer reply waits until the inner request has come.
                QDeadlineTimer limit(20000);
                while (!innerCame_ && !limit.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            response.set_content(std::to_string(request.remote_port), "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TKeepAliveServer() {
        server_.stop();
        thread_.join();
    }
    QString Url(const QString& path) const { return QString("http://127.0.0.1:%1/%2").arg(port_).arg(path); }
    bool OuterCame() const { return outerCame_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> innerCame_{false};
    std::atomic<bool> outerCame_{false};
};

// Requests one after the other go over one connection; a request made while
// another waits opens one of its own, and the connections stay for later.
TEST(HttpClientWait, ConnectionsAreKeptForTheNextRequests) {
    TKeepAliveServer server;
    THttpClient client;
    const QByteArray first = client.GetText(server.Url("a"));
    EXPECT_EQ(client.GetText(server.Url("b")), first);
    QByteArray inner;
    const TWhen outerWaits([&] { return server.OuterCame(); }, [&] { inner = client.GetText(server.Url("inner")); });
    EXPECT_EQ(client.GetText(server.Url("outer")), first);
    EXPECT_FALSE(inner.isEmpty());
    EXPECT_NE(inner, first);
    const QByteArray later = client.GetText(server.Url("c"));
    EXPECT_TRUE(later == first || later == inner) << "a new connection for a later request";
}

// Quitting the program ends a wait at once: the waiting work ends with
// TProgramClosing (no std::exception, so no routine takes it for a failed
// request), later requests of the closing program are not sent, and once the
// event loop has returned requests work again.
TEST(HttpClientWait, QuittingEndsTheWaitAtOnce) {
    TMuteHost silent;
    FakeWebServer server;
    server.Route("/after", TFakeReply{200, "after", "text/plain"});
    bool waitEnded = false;
    bool laterRequestEnded = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        try {
            IdHTTP().Get(silent.Url());
        } catch (const TProgramClosing&) {
            waitEnded = true;
        }
        try {
            IdHTTP().Get(server.BaseUrl() + "/after");
        } catch (const TProgramClosing&) {
            laterRequestEnded = true;
        }
    });
    TWhen connected([&] { return silent.Connections() > 0; }, [] { QCoreApplication::quit(); });
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::exec();
    // Ended by the quit, well before the request's own limits.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(connected.Done());
    EXPECT_TRUE(waitEnded);
    EXPECT_TRUE(laterRequestEnded);
    EXPECT_EQ(server.RequestCount("/after"), 0);
    EXPECT_EQ(IdHTTP().GetText(server.BaseUrl() + "/after"), "after");
}
