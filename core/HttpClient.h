#pragma once
// The program's one HTTP client. Requests are synchronous to their caller: Get
// and Post return the reply. On the user-interface thread the transfer runs on
// a worker thread while the caller waits letting messages run (keys, timers,
// painting), so a slow or silent host never freezes the screen; elsewhere the
// calling thread does the transfer itself. Each wait has its own connection
// handle, so a key handled during a request may start another request; the
// waits nest and each gets its own reply, whichever finishes first.
//
// A header or limit given with one request applies to that request only.
// Every failure (no connection, a limit reached, TLS, an HTTP error status)
// raises EHttpError. Its text says why in a few words, for the end of a log
// line ("no answer within 15 s", "connection refused", "HTTP 404 Not Found"),
// and never holds the request's secrets. A wait that the program's end cuts
// short raises TProgramClosing (see Errors.h).
//
// Every request is bounded: the connection, the whole request, a stalled
// transfer and the size of the reply each have a limit, so a host that never
// answers, drips its reply or sends without end fails the request within
// seconds instead of filling the memory.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

using THttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct THttpRequest {
    static constexpr int DefaultConnectTimeoutMs = 10000;
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr qint64 DefaultMaxReplyBytes = 4 * 1024 * 1024;  // JSON and small pages
    static constexpr int StallBytesPerSec = 64;

    THttpHeaders Headers;  // replaces a default header of the same name
    // Headers that prove who the program is to a service (a client id, a
    // token). They go to the request's own host only: a redirect to another
    // host (scheme, name or port) goes without them.
    THttpHeaders Credentials;
    int ConnectTimeoutMs = DefaultConnectTimeoutMs;
    int TimeoutMs = DefaultTimeoutMs;  // the whole request, redirects included
    // A transfer slower than StallBytesPerSec for this long fails (a server
    // that takes the connection and sends nothing, or drips its reply).
    int StallTimeoutSec = 15;
    qint64 MaxReplyBytes = DefaultMaxReplyBytes;  // the reply body as it arrives
};

// The limits of a picture download: larger replies, more time.
THttpRequest PictureRequest();

struct THttpReply {
    int StatusCode = 0;
    QByteArray Body;
    QByteArray ContentType;
};

// How a request that nobody waits for came out: the reply, or why it failed.
struct THttpOutcome {
    bool Ok = false;
    THttpReply Reply;
    QString Error;  // the failure's text when not Ok
};
using THttpDone = std::function<void(const THttpOutcome& outcome)>;

class THttpClient {
public:
    static const char* UserAgent;
    static const char* DefaultAccept;
    static constexpr int MaxRedirects = 5;

    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    THttpReply Get(const QString& url, const THttpRequest& request = {});
    // A redirect is followed as a browser would, except that a 307 or 308
    // that would send the form again to another host fails the request (with
    // a log line): a form may carry a client secret.
    THttpReply Post(const QString& url, const QByteArray& body, const THttpRequest& request = {});
    // The body only, for callers that read text.
    QByteArray GetText(const QString& url, const THttpRequest& request = {}) { return Get(url, request).Body; }

    // Starts a GET and returns at once. `done` runs later on the
    // user-interface thread, unless `context` is gone by then.
    void GetAsync(const QString& url, const THttpRequest& request, QObject* context, THttpDone done);

    // Cookies are kept for the run once allowed (start-up allows them); every
    // handle of the client shares them.
    void SetAllowCookies(bool allow);

    // Sees every request as it starts (tests check what one request carries).
    using TRequestObserver = std::function<void(const QString& url, const THttpRequest& request)>;
    void SetRequestObserver(TRequestObserver observer);

    struct TShared;  // what the client's transfers share: idle handles, cookies

private:
    THttpReply Perform(const QString& url, const QByteArray* postBody, const THttpRequest& request);
    void Observe(const QString& url, const THttpRequest& request);
    std::shared_ptr<TShared> shared_;
};

// The client every web request of the program goes through.
THttpClient& IdHTTP();
