// The update check and the Twitch user look-up against a fake server on
// 127.0.0.1: the requests, the reply cases, what each request carries (and
// what it does not), the connect time-out and the failure log lines.
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "library/JSONRequests.h"
#include "tests/Fixtures.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {
// Checks the update check and the Twitch user look-up from both ends: what the caller gets back
// and logs, and what the server received. The fixture points both service addresses at a local
// fake server, a test registers replies by path, calls the function and then inspects the recorded
// request. Two tables of replies run through the same fixture, with ExpectLog judging the log.
// Both functions share one HTTP client, so several tests call them in turn to show that a time-out
// or header set for one request does not stay for the next.
const QByteArray ClientId = "abcdefghijklmnopqrstuvwxyz01234";

class WebServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the first call under test, since both functions get their host and
        // client id from these service settings.
        home.WriteServices({{"update_host", server.BaseUrl()},
                            {"twitch_api", server.BaseUrl()},
                            {"twitch_client_id", QString::fromLatin1(ClientId)}});
        // ExpectLog compares the whole log, so lines from set-up or an earlier test would make it
        // fail.
        ResetLog();
    }
    // The client outlives the test, and an observer may hold a reference to a local variable of
    // the test body. Clearing it here also works when an assertion ended the test early.
    void TearDown() override { IdHTTP().SetRequestObserver(nullptr); }

    TempAppFolder home;
    // GoogleTest builds a new fixture object for each test, so the routes and recorded requests
    // start out empty.
    FakeWebServer server;
};

// --- Update check --------------------------------------------------------------

struct UpdateCase {
    const char* Name;
    int Status;
    QByteArray Body;
    bool Expected;
    // Goes to ExpectLog: "" demands an empty log, so a silent case is checked as strictly as a
    // logged one.
    const char* LogLine;  // empty: nothing logged; ends with "*": a prefix
};

// Adds only the parameter interface, because WebServiceTest already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class UpdateReplies : public WebServiceTest, public ::testing::WithParamInterface<UpdateCase> {};

void ExpectLog(const char* expected) {
    const QString line(expected);
    if (line.isEmpty()) {
        EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join('|').toStdString();
    } else if (line.endsWith('*')) {
        // Protects first() below from an empty list. A fatal assertion in a helper returns from
        // the helper alone, and the calling test goes on.
        ASSERT_EQ(LogLines().size(), 1);
        // Only the star is cut off: "error getting twitch ID: *" accepts a line that starts with
        // "error getting twitch ID: ", whatever follows.
        EXPECT_TRUE(LogLines().first().startsWith(line.chopped(1))) << LogLines().first().toStdString();
    } else {
        EXPECT_EQ(LogLines(), QStringList{line});
    }
}

TEST_P(UpdateReplies, AnswerAndLogLine) {
    const UpdateCase& c = GetParam();
    // The route is the bare path; the query string is checked separately through Target.
    server.Route("/update", TFakeReply{c.Status, c.Body});
    EXPECT_EQ(CheckForUpdate(), c.Expected);
    const TRecordedRequest request = server.OnlyRequest();
    EXPECT_EQ(request.Method, "GET");
    EXPECT_EQ(request.Target, "/update?command=updatecheckkorlumax&version=4.4");
    ExpectLog(c.LogLine);
}

// An empty body or an empty status is a quiet "no update". A body that is not a JSON object, or
// lacks a field that is needed, also answers false but logs a line. An HTTP error has its own text
// with the status.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateReplies,
    ::testing::Values(
        UpdateCase{"MessageOneMeansUpdate", 200, R"({"status":"ok","message":"1"})", true, ""},
        UpdateCase{"MessageZeroMeansNone", 200, R"({"status":"ok","message":"0"})", false, ""},
        UpdateCase{"NumbersReadAsText", 200, R"({"status":1,"message":1})", true, ""},
        // "message" is not read at all when "status" is empty.
        UpdateCase{"EmptyStatusWithoutMessage", 200, R"({"status":""})", false, ""},
        UpdateCase{"EmptyReply", 200, "", false, ""},
        UpdateCase{"NoJson", 200, "<html>maintenance</html>", false, "Error reading update data."},
        UpdateCase{"JsonArray", 200, R"(["status","message"])", false, "Error reading update data."},
        UpdateCase{"NoStatus", 200, R"({"message":"1"})", false, "Error reading update data."},
        UpdateCase{"NoMessage", 200, R"({"status":"ok"})", false, "Error reading update data."},
        UpdateCase{"ServerError", 500, "oops", false, "Error checking for update: HTTP 500 Internal Server Error"}),
    CaseName());

TEST_F(WebServiceTest, NoUpdateHostMeansNoCheck) {
    // Writes the settings again without update_host, which replaces the address given in SetUp.
    // The server stays reachable, so the empty request list proves that no call was tried.
    home.WriteServices({{"twitch_api", server.BaseUrl()}});
    EXPECT_FALSE(CheckForUpdate());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(WebServiceTest, UpdateRequestHasItsOwnShortConnectTimeOut) {
    server.Route("/update", TFakeReply{200, R"({"status":"ok","message":"0"})"});
    server.RoutePrefix("/kraken/", [](const TRecordedRequest&) { return TFakeReply{200, R"({"users":[]})"}; });
    server.Route("/other", TFakeReply{200, "{}"});
    QList<QPair<QString, int>> seen;
    // Records the time-out as the client sees it, in call order. The lambda holds seen by
    // reference, which is why TearDown removes it.
    IdHTTP().SetRequestObserver(
        [&seen](const QString& url, const THttpRequest& request) { seen.append({url, request.ConnectTimeoutMs}); });
    CheckForUpdate();
    GetTwitchUserId("dallas");
    // A plain request after the other two shows that the 3000 ms of the update check were not left
    // behind in the shared client.
    IdHTTP().GetText(server.BaseUrl() + "/other");
    // Must be fatal, because the lines below index three entries.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].first.contains("/update?"));
    EXPECT_EQ(seen[0].second, 3000);
    EXPECT_EQ(seen[1].second, THttpRequest::DefaultConnectTimeoutMs);
    EXPECT_EQ(seen[2].second, THttpRequest::DefaultConnectTimeoutMs);
}

TEST_F(WebServiceTest, UnreachableUpdateHostGivesUpAfterTheConnectTimeOut) {
    // Stands in for a host that never completes the connection, so the connect time-out alone ends
    // the call.
    THangingHost host;
    home.WriteServices({{"update_host", host.BaseUrl()}});
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(CheckForUpdate());
    // It waits the 3 seconds of its connect time-out, neither less nor the
    // system's own limit (minutes) or the longer one of other requests.
    EXPECT_GE(timer.elapsed(), 2900);
    // The bounds leave room for timer precision below 3000 ms and for a slow machine above it.
    EXPECT_LT(timer.elapsed(), 9000);
    ExpectLog("Error checking for update: no connection within 3 s");
}

// --- Twitch user look-up -------------------------------------------------------

struct TwitchCase {
    const char* Name;
    int Status;
    QByteArray Body;
    const char* Expected;
    const char* LogLine;
};

class TwitchReplies : public WebServiceTest, public ::testing::WithParamInterface<TwitchCase> {};

TEST_P(TwitchReplies, UserIdAndLogLine) {
    const TwitchCase& c = GetParam();
    server.Route("/kraken/users", TFakeReply{c.Status, c.Body});
    EXPECT_EQ(GetTwitchUserId("dallas"), QString(c.Expected));
    const TRecordedRequest request = server.OnlyRequest();
    EXPECT_EQ(request.Target, "/kraken/users?login=dallas");
    // Recorded header names are looked up in lower case.
    EXPECT_EQ(request.Headers.value("accept"), "application/vnd.twitchtv.v5+json");
    EXPECT_EQ(request.Headers.value("client-id"), QString::fromLatin1(ClientId));
    ExpectLog(c.LogLine);
    // The client id travels in a header and must not reach the log, not even through an error
    // message that quotes the request.
    for (const QString& line : LogLines()) EXPECT_FALSE(line.contains(QString::fromLatin1(ClientId)));
}

// An empty users list means an unknown login and is not an error, so nothing is logged. A missing
// users list or _id is logged; those cases use a prefix because the rest of the line is left open.
// Unlike the update check, a body that is no JSON stays silent here.
INSTANTIATE_TEST_SUITE_P(
    Table, TwitchReplies,
    ::testing::Values(
        TwitchCase{"Found", 200, R"({"_total":1,"users":[{"_id":"44322889","name":"dallas"}]})", "44322889", ""},
        TwitchCase{"NumericId", 200, R"({"users":[{"_id":44322889}]})", "44322889", ""},
        TwitchCase{"FirstOfSeveral", 200, R"({"users":[{"_id":"1"},{"_id":"2"}]})", "1", ""},
        TwitchCase{"UnknownLogin", 200, R"({"_total":0,"users":[]})", "", ""},
        TwitchCase{"EmptyReply", 200, "", "", ""},
        TwitchCase{"NoJson", 200, "<html></html>", "", ""},
        TwitchCase{"NoUsers", 200, R"({"error":"Bad Request"})", "", "error getting twitch ID: *"},
        TwitchCase{"UserWithoutId", 200, R"({"users":[{"name":"dallas"}]})", "", "error getting twitch ID: *"},
        TwitchCase{"BadRequest", 400, R"({"error":"Bad Request","status":400})", "",
                   "error getting twitch ID: HTTP 400 Bad Request"}),
    CaseName());

TEST_F(WebServiceTest, LoginGoesPercentEncodedAsOneValue) {
    server.Route("/kraken/users", TFakeReply{200, R"({"users":[]})"});
    // Holds the characters that would split a URL: unencoded, "&client_id=x" would become a second
    // parameter and "#" would cut off the rest.
    const QString login = "dal las&client_id=x/../?#";
    GetTwitchUserId(login);
    const TRecordedRequest request = server.OnlyRequest();
    EXPECT_EQ(request.Path, "/kraken/users");
    EXPECT_EQ(request.Params.keys(), QStringList{"login"});
    // The server's decoded value equals the original login, so nothing was dropped or encoded
    // twice.
    EXPECT_EQ(request.Params.value("login"), login);
}

TEST_F(WebServiceTest, TwitchHeadersStayWithTwitchRequests) {
    server.Route("/kraken/users", TFakeReply{200, R"({"users":[{"_id":"7"}]})"});
    server.Route("/update", TFakeReply{200, R"({"status":"ok","message":"0"})"});
    CheckForUpdate();
    EXPECT_EQ(GetTwitchUserId("dallas"), "7");
    // The repeat after the look-up is the real check: headers kept in the client would show up in
    // this third request, index 2.
    CheckForUpdate();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const size_t i : {size_t(0), size_t(2)}) {
        EXPECT_FALSE(requests[i].Headers.contains("client-id"));
        EXPECT_EQ(requests[i].Headers.value("accept"), THttpClient::DefaultAccept);
    }
    EXPECT_EQ(requests[1].Headers.value("client-id"), QString::fromLatin1(ClientId));
}

// The client id is Twitch's: a redirect to another host goes without it.
TEST_F(WebServiceTest, ClientIdDoesNotFollowARedirectToAnotherHost) {
    FakeWebServer other;
    other.Route("/kraken/users", TFakeReply{200, R"({"users":[{"_id":"7"}]})"});
    TFakeReply moved{302, "", "text/plain"};
    moved.Headers = {{"Location", QString("http://localhost:%1/kraken/users?login=dallas").arg(other.Port()).toUtf8()}};
    server.Route("/kraken/users", moved);
    // Only the second server knows the id "7", so getting it proves that the redirect was
    // followed.
    EXPECT_EQ(GetTwitchUserId("dallas"), "7");
    EXPECT_EQ(server.OnlyRequest().Headers.value("client-id"), QString::fromLatin1(ClientId));
    const TRecordedRequest redirected = other.OnlyRequest();
    EXPECT_FALSE(redirected.Headers.contains("client-id"));
    // Only the client id is held back; the Accept header still goes along, as the reply format
    // depends on it.
    EXPECT_EQ(redirected.Headers.value("accept"), "application/vnd.twitchtv.v5+json");
}
}  // namespace
