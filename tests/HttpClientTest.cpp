#include "shell/Errors.h"
#include "shell/HttpClient.h"
#include "tests/Fixtures.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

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
}  // namespace
