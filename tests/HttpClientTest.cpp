#include "shell/Errors.h"
#include "shell/HttpClient.h"
#include "tests/Fixtures.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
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

// A server that accepts the connection and never answers.
class TSilentServer {
public:
    TSilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~TSilentServer() { ::close(fd_); }
    QString Url() const { return QString("http://127.0.0.1:%1/status").arg(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(HttpClient, ServerThatNeverAnswersFailsTheRequest) {
    TSilentServer server;
    THttpClient client;
    THttpRequest request;
    request.StallTimeoutSec = 1;
    try {
        client.Get(server.Url(), request);
        FAIL() << "no error";
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.StatusCode, 0);
    }
}

TEST(HttpClient, RefusedConnectionRaisesWithoutStatus) {
    int port;
    {
        FakeWebServer closed;
        port = closed.Port();
    }
    THttpClient client;
    try {
        client.Get(QString("http://127.0.0.1:%1/x").arg(port));
        FAIL() << "no error";
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.StatusCode, 0);
        EXPECT_FALSE(e.Message.isEmpty());
    }
}

TEST(HttpClient, ErrorStatusRaisesWithStatusLine) {
    FakeWebServer server;
    THttpClient client;
    try {
        client.Get(server.BaseUrl() + "/3/tv/1?api_key=secretkey");
        FAIL() << "no error";
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.StatusCode, 404);
        EXPECT_TRUE(e.Message.contains("404")) << e.Message.toStdString();
        EXPECT_FALSE(e.Message.contains("secretkey"));
    }
}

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
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_FALSE(requests[1].Headers.contains("cookie"));
    EXPECT_EQ(requests[3].Headers.value("cookie"), "session=abc");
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

TEST(HttpClient, OnlyHttpSchemes) {
    THttpClient client;
    EXPECT_THROW(client.Get("file:///etc/passwd"), EHttpError);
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
        EXPECT_TRUE(e.Message.contains("certificate", Qt::CaseInsensitive)) << e.Message.toStdString();
    }
}
}  // namespace
