#pragma once
// The program's one HTTP client. Requests are synchronous and block the calling
// thread. A header or time-out given with one request applies to that request
// only. Every failure (no connection, TLS, an HTTP error status) raises
// EHttpError; its text never holds the request's secrets.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <functional>

struct THttpRequest {
    QList<QPair<QByteArray, QByteArray>> Headers;  // replaces a default header of the same name
    int ConnectTimeoutMs = 0;                      // 0: the system's own limit
    int TimeoutMs = 0;                             // whole request; 0: none
    // A server that takes the connection and then sends nothing for this long
    // fails the request, so a hung service cannot freeze the screen; 0: wait.
    int StallTimeoutSec = 30;
};

struct THttpReply {
    int StatusCode = 0;
    QByteArray Body;
    QByteArray ContentType;
};

class THttpClient {
public:
    static const char* UserAgent;
    static const char* DefaultAccept;

    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    THttpReply Get(const QString& url, const THttpRequest& request = {});
    THttpReply Post(const QString& url, const QByteArray& body, const THttpRequest& request = {});
    // The body only, for callers that read text.
    QByteArray GetText(const QString& url, const THttpRequest& request = {}) { return Get(url, request).Body; }

    // Cookies are kept for the run once allowed (start-up allows them).
    void SetAllowCookies(bool allow);

    // Sees every request as it starts (tests check what one request carries).
    using TRequestObserver = std::function<void(const QString& url, const THttpRequest& request)>;
    void SetRequestObserver(TRequestObserver observer);

private:
    THttpReply Perform(const QString& url, const QByteArray* postBody, const THttpRequest& request);
    void* curl_;
    bool cookies_ = false;
    TRequestObserver observer_;
    QMutex mutex_;
};

// The client every web request of the program goes through.
THttpClient& IdHTTP();
