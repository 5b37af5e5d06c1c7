// The sign-in redirect server against other local processes: idle and slow
// connections held while a real redirect comes, bodies, other methods and
// oversized or unfinished requests.
#include "core/HttpServer.h"
#include "core/Errors.h"
#include "tests/BrowserRequests.h"
#include "tests/Fixtures.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
int StatusOf(const QByteArray& answer) { return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0; }

// Lets this process hold `wanted` sockets when the system allows it; gives
// how many it may hold.
int AllowOpenFiles(int wanted) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < rlim_t(wanted) && limit.rlim_max > limit.rlim_cur) {
        limit.rlim_cur = std::min(limit.rlim_max, rlim_t(wanted));
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    return int(limit.rlim_cur);
}

class RedirectServer : public ::testing::Test {
protected:
    void SetUp() override {
        server.DefaultPort = FreePort();
        server.OnCommandGet = [this](const httplib::Request& request, httplib::Response& response) {
            ++Calls;
            response.set_content(request.path + " code=" + request.get_param_value("code"), "text/plain");
        };
        server.SetActive(true);
    }

    // A GET as the browser sends it; status 0 when nothing came.
    std::pair<int, std::string> Redirect(const std::string& target) const {
        httplib::Client client("127.0.0.1", server.Port());
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        const auto result = client.Get(target);
        if (!result) return {0, {}};
        return {result->status, result->body};
    }

    THttpServer server;
    std::atomic<int> Calls{0};
};

// Thousands of idle connections and a few that drip their request a byte at
// a time hold nothing: the real redirect is answered at once.
TEST_F(RedirectServer, RealRedirectIsAnsweredWhileOtherConnectionsAreHeld) {
    const int idleCount = std::min(3000, AllowOpenFiles(3300) - 200);
    std::vector<TClientSocket> idle;
    for (int i = 0; i < idleCount; ++i) idle.emplace_back(server.Port());
    std::vector<TClientSocket> slow;
    for (int i = 0; i < 8; ++i) {
        slow.emplace_back(server.Port());
        slow.back().Send("GET /?code=slow HTTP/1.1\r\nX-Pad: ");
    }
    std::atomic<bool> dripping{true};
    std::thread drip([&] {
        while (dripping) {
            for (const TClientSocket& socket : slow) socket.Send("a");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    QElapsedTimer timer;
    timer.start();
    const auto [status, body] = Redirect("/?state=s&code=4%2F0Ab");
    const qint64 elapsed = timer.elapsed();
    dripping = false;
    drip.join();

    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "/ code=4/0Ab");
    EXPECT_EQ(Calls, 1);
    // A server that gives each connection a thread and a read time-out keeps
    // the redirect waiting for minutes here.
    EXPECT_LT(elapsed, 3000);
}

// A request head that is not finished is dropped after the request time.
TEST_F(RedirectServer, UnfinishedRequestIsDropped) {
    TClientSocket client(server.Port());
    ASSERT_TRUE(client.Send("GET /?code=x HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(client.ReadUntilClosed(30000), QByteArray());
    EXPECT_TRUE(client.ClosedByServer());
    EXPECT_LT(timer.elapsed(), 2 * THttpServer::RequestTimeMs);
    EXPECT_EQ(Calls, 0);
}

TEST_F(RedirectServer, OversizedRequestHeadIsRefused) {
    TClientSocket client(server.Port());
    client.Send("GET /?code=x HTTP/1.1\r\nX-Pad: " + QByteArray(100 * 1024, 'a') + "\r\n\r\n");
    const QByteArray answer = client.ReadUntilClosed();
    EXPECT_EQ(StatusOf(answer), 431) << answer.left(200).toStdString();
    EXPECT_EQ(Calls, 0);
}

// A body is never read: the server answers and closes, so a client that
// goes on sending is cut off instead of filling the server's memory.
TEST_F(RedirectServer, PostedBodyIsNotRead) {
    TClientSocket client(server.Port());
    ASSERT_TRUE(client.Send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3000000000\r\n\r\n"));
    ::fcntl(client.Fd(), F_SETFL, O_NONBLOCK);
    const QByteArray chunk(1024 * 1024, 'b');
    qint64 pushed = 0;
    while (pushed < 256LL * 1024 * 1024) {
        pollfd polled{client.Fd(), POLLOUT, 0};
        if (::poll(&polled, 1, 2000) <= 0) break;
        const ssize_t sent = ::send(client.Fd(), chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN) break;
        if (sent > 0) pushed += sent;
    }
    EXPECT_LT(pushed, 64LL * 1024 * 1024);
    EXPECT_EQ(Calls, 0);
    // The server goes on answering.
    EXPECT_EQ(Redirect("/?code=next").first, 200);
}

// What the server answers to a request head; only a plain GET reaches the handler.
struct THeadCase {
    const char* Name;
    QByteArray Head;
    int Status;
    QByteArray Body;  // the answer's body when the handler answered
};
class RequestHead : public ::testing::TestWithParam<THeadCase> {};

TEST_P(RequestHead, IsAnsweredAsAGetOfTheRedirect) {
    int calls = 0;
    THttpServer server;
    server.OnCommandGet = [&calls](const httplib::Request& request, httplib::Response& response) {
        ++calls;
        response.set_content(request.path + "|" + request.get_param_value("code") + "|" +
                                 request.get_header_value("Host"),
                             "text/plain");
    };
    const QByteArray answer = AnswerRequest(server, GetParam().Head);
    EXPECT_EQ(StatusOf(answer), GetParam().Status) << answer.toStdString();
    EXPECT_EQ(calls, GetParam().Body.isEmpty() ? 0 : 1);
    const qsizetype end = answer.indexOf("\r\n\r\n");
    ASSERT_GE(end, 0);
    EXPECT_TRUE(answer.left(end).contains("\r\nConnection: close"));
    EXPECT_TRUE(answer.left(end).contains("\r\nContent-Length: " + QByteArray::number(answer.size() - end - 4)));
    if (!GetParam().Body.isEmpty()) {
        EXPECT_EQ(answer.mid(end + 4), GetParam().Body);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Heads, RequestHead,
    ::testing::Values(
        THeadCase{"Redirect", "GET /?state=s&code=4%2F0A+b HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n", 200,
                  "/|4/0A b|127.0.0.1:8080"},
        THeadCase{"OtherPath", "GET /favicon.ico HTTP/1.1\r\n\r\n", 200, "/favicon.ico||"},
        THeadCase{"EmptyBodyAllowed", "GET /?code=c HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 200, "/|c|"},
        THeadCase{"Post", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n", 413, ""},
        THeadCase{"PostWithoutBody", "POST /?code=c HTTP/1.1\r\n\r\n", 405, ""},
        THeadCase{"Head", "HEAD /?code=c HTTP/1.1\r\n\r\n", 405, ""},
        THeadCase{"ChunkedGet", "GET /?code=c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 413, ""},
        THeadCase{"NotHttp", "hello\r\n\r\n", 400, ""},
        THeadCase{"AbsoluteTarget", "GET http://127.0.0.1/?code=c HTTP/1.1\r\n\r\n", 400, ""},
        THeadCase{"HeaderWithoutColon", "GET /?code=c HTTP/1.1\r\nbroken\r\n\r\n", 400, ""},
        THeadCase{"Empty", "", 400, ""}),
    CaseName());

TEST(RequestHeadWithoutHandler, IsNotFound) {
    const THttpServer server;
    EXPECT_EQ(StatusOf(AnswerRequest(server, "GET / HTTP/1.1\r\n\r\n")), 404);
}

// A server that also takes small forms (the bundled player's): a POST brings
// its fields; a body it cannot take is refused before the handler.
struct TFormCase {
    const char* Name;
    QByteArray Request;
    int Status;
    std::string Seen;  // what the handler saw: method, path, the field "wm_command", the body
};
class FormRequest : public ::testing::TestWithParam<TFormCase> {};

TEST_P(FormRequest, ReachesTheHandlerWithItsFields) {
    std::vector<std::string> seen;
    THttpServer server;
    const THttpServer::TCommandGet handler = [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.push_back(request.method + " " + request.path + " " + request.get_param_value("wm_command") + " [" +
                       request.body + "]");
        response.set_content("done", "text/plain");
    };
    server.OnCommandGet = handler;
    server.OnCommandPost = handler;
    const QByteArray answer = AnswerRequest(server, GetParam().Request);
    EXPECT_EQ(StatusOf(answer), GetParam().Status) << answer.toStdString();
    EXPECT_EQ(seen, GetParam().Seen.empty() ? std::vector<std::string>{} : std::vector<std::string>{GetParam().Seen});
}

QByteArray Post(const QByteArray& headers, const QByteArray& body) {
    return "POST /command.html HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FormRequest,
    ::testing::Values(
        TFormCase{"Form", Post("Content-Type: application/x-www-form-urlencoded\r\n", "wm_command=889"), 200,
                  "POST /command.html 889 [wm_command=889]"},
        TFormCase{"FormWithoutType", Post("", "a=1&wm_command=%38%38%39"), 200,
                  "POST /command.html 889 [a=1&wm_command=%38%38%39]"},
        TFormCase{"OtherBodyIsNotRead", Post("Content-Type: text/plain\r\n", "wm_command=889"), 200,
                  "POST /command.html  [wm_command=889]"},
        TFormCase{"QueryOfAPost", Post("", "") .replace("/command.html", "/command.html?wm_command=816"), 200,
                  "POST /command.html 816 []"},
        TFormCase{"FormAtTheLimit", Post("", "wm_command=1&x=" + QByteArray(THttpServer::MaxFormBytes - 15, 'x')),
                  200, "POST /command.html 1 [wm_command=1&x=" + std::string(THttpServer::MaxFormBytes - 15, 'x') + "]"},
        TFormCase{"FormTooLarge", Post("", "wm_command=1&x=" + QByteArray(THttpServer::MaxFormBytes - 14, 'x')), 413,
                  ""},
        TFormCase{"BodyNotComplete", "POST /command.html HTTP/1.1\r\nContent-Length: 20\r\n\r\nwm_command=889", 400,
                  ""},
        TFormCase{"Chunked", "POST /command.html HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nwm_co\r\n0\r\n\r\n", 413,
                  ""},
        TFormCase{"LengthNotANumber", "POST /command.html HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400, ""},
        TFormCase{"TwoLengths", "POST /command.html HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400,
                  ""},
        TFormCase{"GetStillWithoutBody", "GET /command.html HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 413, ""},
        TFormCase{"Get", "GET /command.html?wm_command=889 HTTP/1.1\r\n\r\n", 200, "GET /command.html 889 []"},
        TFormCase{"OtherMethod", "PUT /command.html HTTP/1.1\r\n\r\n", 405, ""}),
    CaseName());

// A form sent a byte at a time over a real connection is taken once whole.
TEST(FormServer, TakesAFormThatComesInPieces) {
    THttpServer server;
    server.DefaultPort = FreePort();
    std::atomic<int> command{0};
    server.OnCommandPost = [&command](const httplib::Request& request, httplib::Response& response) {
        command = std::stoi(request.get_param_value("wm_command"));
        response.set_content("done", "text/plain");
    };
    server.SetActive(true);
    TClientSocket client(server.Port());
    for (const char c : Post("", "wm_command=889")) {
        ASSERT_TRUE(client.Send(QByteArray(1, c)));
    }
    EXPECT_EQ(StatusOf(client.ReadUntilClosed()), 200);
    EXPECT_EQ(command, 889);
}

// A server of the player's kind that counts the requests its handlers take.
class PlayerKindServer : public ::testing::Test {
protected:
    void SetUp() override { Serve(13579); }
    void Serve(int port) {
        server.DefaultPort = port;
        server.RefuseOtherSites = true;
        server.CommandPaths = {"/command.html"};
        server.OnCommandGet = [this](const httplib::Request&, httplib::Response& response) {
            ++calls;
            response.set_content("done", "text/plain");
        };
        server.OnCommandPost = server.OnCommandGet;
    }
    int calls = 0;
    THttpServer server;
};

// Where a command says it comes from, header by header: another site (by
// Origin, Referer or Sec-Fetch-Site), another host name, a prefetch, or a
// browser anywhere but on a page of the server's own is refused before any
// handler runs; the server's own address, or nothing said, is taken.
struct TSiteCase {
    const char* Name;
    const char* Headers;  // %1: the server's port, %2: another port
    int Status;
};
class RequestSite : public PlayerKindServer, public ::testing::WithParamInterface<TSiteCase> {};

TEST_P(RequestSite, OtherSitesAreRefused) {
    const QByteArray headers = QByteArray(GetParam().Headers).replace("%1", "13579").replace("%2", "8080");
    const QByteArray form = "wm_command=889";
    for (const QByteArray& request :
         {"GET /command.html?wm_command=889 HTTP/1.1\r\n" + headers + "\r\n",
          "POST /command.html HTTP/1.1\r\n" + headers + "Content-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form}) {
        EXPECT_EQ(StatusOf(AnswerRequest(server, request)), GetParam().Status) << request.toStdString();
    }
    EXPECT_EQ(calls, GetParam().Status == 200 ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, RequestSite,
    ::testing::Values(TSiteCase{"NothingSaid", "", 200},
                      TSiteCase{"OwnOrigin", "Origin: http://127.0.0.1:%1\r\n", 200},
                      TSiteCase{"OwnOriginByName", "Origin: http://LocalHost:%1\r\n", 200},
                      TSiteCase{"OwnReferer", "Referer: http://127.0.0.1:%1/index.html?x=1\r\n", 200},
                      TSiteCase{"HeaderNameInOtherCase", "oRiGiN: http://evil.example\r\n", 403},
                      TSiteCase{"OtherOrigin", "Origin: http://evil.example\r\n", 403},
                      TSiteCase{"OtherReferer", "Referer: http://evil.example/play.html\r\n", 403},
                      TSiteCase{"OwnOriginOtherReferer",
                                "Origin: http://127.0.0.1:%1\r\nReferer: http://evil.example/\r\n", 403},
                      TSiteCase{"NullOrigin", "Origin: null\r\n", 403},
                      TSiteCase{"OtherLocalPort", "Origin: http://127.0.0.1:%2\r\n", 403},
                      TSiteCase{"DefaultPortIsNotOurs", "Origin: http://127.0.0.1\r\n", 403},
                      TSiteCase{"Https", "Origin: https://127.0.0.1:%1\r\n", 403},
                      TSiteCase{"LookAlikeHost", "Origin: http://127.0.0.1.evil.example:%1\r\n", 403},
                      TSiteCase{"OwnAddressInAPath", "Referer: http://evil.example/http://127.0.0.1:%1/\r\n", 403},
                      TSiteCase{"SameOriginFetch", "Sec-Fetch-Site: same-origin\r\n", 200},
                      TSiteCase{"SameOriginNavigation",
                                "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-User: ?1\r\n", 200},
                      TSiteCase{"TypedIntoTheAddressBar", "Sec-Fetch-Site: none\r\n", 403},
                      TSiteCase{"LinkFromOtherProgram",
                                "Sec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-User: ?1\r\n", 403},
                      TSiteCase{"FetchModeWithoutSite", "Sec-Fetch-Mode: navigate\r\n", 403},
                      TSiteCase{"FetchDestInOtherCase", "SEC-FETCH-DEST: document\r\n", 403},
                      TSiteCase{"SameOriginAndNone", "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Site: none\r\n", 403},
                      TSiteCase{"Prefetch", "Sec-Purpose: prefetch\r\n", 403},
                      TSiteCase{"SameOriginPrefetch", "Sec-Fetch-Site: same-origin\r\nSec-Purpose: prefetch\r\n", 403},
                      TSiteCase{"PrerenderInOtherCase", "sec-purpose: prefetch;prerender\r\n", 403},
                      TSiteCase{"OtherFetchLikeHeader", "Sec-Fetcher: none\r\nX-Sec-Fetch-Site: none\r\n", 200},
                      TSiteCase{"CrossSiteFetch", "Sec-Fetch-Site: cross-site\r\n", 403},
                      TSiteCase{"SameSiteFetch", "Sec-Fetch-Site: same-site\r\n", 403},
                      TSiteCase{"FetchSiteNameInOtherCase", "sec-fetch-site: cross-site\r\n", 403},
                      TSiteCase{"UnknownFetchSite", "Sec-Fetch-Site: elsewhere\r\n", 403},
                      TSiteCase{"OwnHost", "Host: 127.0.0.1:%1\r\n", 200},
                      TSiteCase{"OwnHostByName", "Host: LocalHost:%1\r\n", 200},
                      TSiteCase{"OwnHostOwnOrigin", "Host: 127.0.0.1:%1\r\nOrigin: http://localhost:%1\r\n", 200},
                      TSiteCase{"HostWithoutPort", "Host: 127.0.0.1\r\n", 403},
                      TSiteCase{"HostOfOtherLocalPort", "Host: 127.0.0.1:%2\r\n", 403},
                      TSiteCase{"HostOfOtherName", "Host: rebind.example:%1\r\n", 403},
                      TSiteCase{"HostInOtherCase", "hOsT: rebind.example:%1\r\n", 403},
                      TSiteCase{"HostEndingInOwnName", "Host: rebind.localhost:%1\r\n", 403},
                      TSiteCase{"HostStartingWithOwnAddress", "Host: 127.0.0.1.rebind.example:%1\r\n", 403},
                      TSiteCase{"HostWithUserPart", "Host: rebind.example@127.0.0.1:%1\r\n", 403},
                      TSiteCase{"HostPortEndingInOwnPort", "Host: 127.0.0.1:1%1\r\n", 403},
                      TSiteCase{"EmptyHost", "Host: \r\n", 403},
                      TSiteCase{"OwnAndOtherHost", "Host: 127.0.0.1:%1\r\nHost: rebind.example:%1\r\n", 403}),
    CaseName());

// The status page changes nothing: the user may read it by its address
// ("none"), and a browser may read it from a page of the server's own, but a
// prefetch of it is refused as any other request of the browser's own accord.
struct TReadCase {
    const char* Name;
    const char* Headers;
    int Status;
};
class StatusPageSite : public PlayerKindServer, public ::testing::WithParamInterface<TReadCase> {};

TEST_P(StatusPageSite, IsReadByTheUserButNotPrefetched) {
    const QByteArray request = "GET /variables.html HTTP/1.1\r\nHost: 127.0.0.1:13579\r\n" + QByteArray(GetParam().Headers) + "\r\n";
    EXPECT_EQ(StatusOf(AnswerRequest(server, request)), GetParam().Status) << request.toStdString();
    EXPECT_EQ(calls, GetParam().Status == 200 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, StatusPageSite,
    ::testing::Values(TReadCase{"NothingSaid", "", 200},
                      TReadCase{"TypedIntoTheAddressBar",
                                "Sec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-User: ?1\r\n", 200},
                      TReadCase{"SameOriginFetch", "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: cors\r\n", 200},
                      TReadCase{"CrossSiteFetch", "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: no-cors\r\n", 403},
                      TReadCase{"Prefetch", "Sec-Purpose: prefetch\r\nSec-Fetch-Site: none\r\n", 403},
                      TReadCase{"Prerender", "Sec-Purpose: prefetch;prerender\r\nSec-Fetch-Site: none\r\n", 403}),
    CaseName());

// A server on port 80 is named without a port, as browsers and curl do.
TEST_F(PlayerKindServer, HostOfAServerOnPort80MayLeaveOutThePort) {
    Serve(80);
    for (const char* host : {"127.0.0.1", "localhost", "127.0.0.1:80"}) {
        EXPECT_EQ(StatusOf(AnswerRequest(server, QByteArray("GET /command.html HTTP/1.1\r\nHost: ") + host + "\r\n\r\n")), 200)
            << host;
    }
    EXPECT_EQ(StatusOf(AnswerRequest(server, "GET /command.html HTTP/1.1\r\nHost: 127.0.0.1:13579\r\n\r\n")), 403);
}

// Whole requests as browsers and local programs send them (tests/BrowserRequests.h).
class BrowserRequest : public PlayerKindServer, public ::testing::WithParamInterface<TBrowserRequestCase> {};

TEST_P(BrowserRequest, OnlyTheUsersOwnAndLocalProgramsAreTaken) {
    const TBrowserRequestCase& request = GetParam();
    const QByteArray answer = AnswerRequest(server, WireRequest(request, 13579, 8080));
    EXPECT_EQ(StatusOf(answer), request.Taken ? 200 : 403) << answer.toStdString();
    EXPECT_EQ(calls, request.Taken ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserRequest, ::testing::ValuesIn(BrowserRequestCases()), CaseName());

// The sign-in server takes no note of where a request comes from: the
// browser comes to it from Google's page, a top-level navigation of another
// site. Only a host name other than its own is refused (a page of a rebound name).
TEST(RequestSiteOfTheSignInServer, IsNotAskedButItsHostIs) {
    THttpServer server;
    server.RefuseOtherHosts = true;
    server.OnCommandGet = [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); };
    EXPECT_EQ(StatusOf(AnswerRequest(server, "GET /?code=c HTTP/1.1\r\nReferer: https://accounts.google.com/\r\n\r\n")),
              200);
    EXPECT_EQ(StatusOf(AnswerRequest(server, "GET /?state=s&code=c&scope=x HTTP/1.1\r\n"
                                             "Host: 127.0.0.1:8080\r\n"
                                             "Upgrade-Insecure-Requests: 1\r\n"
                                             "Accept: text/html,application/xhtml+xml,*/*;q=0.8\r\n"
                                             "Sec-Fetch-Site: cross-site\r\n"
                                             "Sec-Fetch-Mode: navigate\r\n"
                                             "Sec-Fetch-User: ?1\r\n"
                                             "Sec-Fetch-Dest: document\r\n"
                                             "Referer: https://accounts.google.com/\r\n\r\n")),
              200);
    for (const char* host : {"rebind.example:8080", "127.0.0.1:8081", "127.0.0.1"}) {
        EXPECT_EQ(StatusOf(AnswerRequest(server, QByteArray("GET /?state=s&code=c HTTP/1.1\r\nHost: ") + host +
                                                     "\r\nAccept: */*\r\n\r\n")),
                  403)
            << host;
    }
    EXPECT_EQ(StatusOf(AnswerRequest(server, "GET /?state=s&code=c HTTP/1.1\r\nHost: localhost:8080\r\n\r\n")), 200);
}

// The port of a running server is not shared: a second server on it fails
// to start and says why.
TEST(ServerPort, IsNotShared) {
    THttpServer first, second;
    first.DefaultPort = second.DefaultPort = FreePort();
    first.SetActive(true);
    try {
        second.SetActive(true);
        ADD_FAILURE() << "a second server listens on the same port";
    } catch (const EKorlumaxError& e) {
        EXPECT_TRUE(e.Message.contains(QString::number(first.Port()))) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains("in use")) << e.Message.toStdString();
    }
    EXPECT_FALSE(second.Active());
    first.SetActive(false);
    second.SetActive(true);  // free again
    EXPECT_TRUE(second.Active());
}
}  // namespace
