// The sign-in redirect server against other local processes: idle and slow
// connections held while a real redirect comes, bodies, other methods and
// oversized or unfinished requests.
#include "core/HttpServer.h"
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
    const THttpServer::TCommandGet handler = [&calls](const httplib::Request& request, httplib::Response& response) {
        ++calls;
        response.set_content(request.path + "|" + request.get_param_value("code") + "|" +
                                 request.get_header_value("Host"),
                             "text/plain");
    };
    const QByteArray answer = AnswerRequestHead(GetParam().Head, handler);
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

TEST(RequestHeadWithoutHandler, IsNotFound) { EXPECT_EQ(StatusOf(AnswerRequestHead("GET / HTTP/1.1\r\n\r\n", {})), 404); }
}  // namespace
