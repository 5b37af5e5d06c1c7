#include "core/HttpClient.h"

#include "core/Errors.h"
#include "core/Logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <curl/curl.h>

const char* THttpClient::UserAgent = "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:30.0) Gecko/20100101 Firefox/30.0";
const char* THttpClient::DefaultAccept = "text/html, */*";

THttpRequest PictureRequest() {
    THttpRequest request;
    request.MaxReplyBytes = 32 * 1024 * 1024;
    request.TimeoutMs = 120000;
    return request;
}

struct THttpClient::TStep {
    long Status = 0;
    QByteArray Body;
    QByteArray ContentType;
    QByteArray StatusLine;  // the last one ("HTTP/1.1 404 Not Found"), for error texts
    QString RedirectUrl;    // where a redirect points; empty for any other answer
};

namespace {
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// The reply body, refused once it grows past its limit.
struct TBodySink {
    QByteArray* Body;
    qint64 Limit;
    bool Overflowed = false;
};

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<TBodySink*>(target);
    const qint64 length = qint64(size * count);
    if (sink->Body->size() + length > sink->Limit) {
        sink->Overflowed = true;
        return 0;  // ends the transfer
    }
    sink->Body->append(data, length);
    return size * count;
}

size_t KeepStatusLine(char* data, size_t size, size_t count, void* target) {
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) *static_cast<QByteArray*>(target) = line;
    return size * count;
}

bool HasHeader(const THttpHeaders& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

curl_slist* AppendHeaders(curl_slist* list, const THttpHeaders& headers) {
    for (const auto& [name, value] : headers) list = curl_slist_append(list, (name + ": " + value).constData());
    return list;
}

bool IsRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Scheme, host and port: what a credential is bound to.
bool SameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

QString FailureText(CURLcode code, const char* detail, const TBodySink& sink) {
    if (sink.Overflowed || code == CURLE_FILESIZE_EXCEEDED) {
        return QString("Reply larger than %1 bytes").arg(sink.Limit);
    }
    const QString text = detail[0] ? QString::fromUtf8(detail) : QString::fromUtf8(curl_easy_strerror(code));
    return RedactSecrets(text);
}
}  // namespace

THttpClient::THttpClient() {
    static CurlGlobal global;
    curl_ = curl_easy_init();
}

THttpClient::~THttpClient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

void THttpClient::SetAllowCookies(bool allow) {
    QMutexLocker lock(&mutex_);
    cookies_ = allow;
}

void THttpClient::SetRequestObserver(TRequestObserver observer) {
    QMutexLocker lock(&mutex_);
    observer_ = std::move(observer);
}

THttpReply THttpClient::Get(const QString& url, const THttpRequest& request) {
    return Perform(url, nullptr, request);
}

void THttpClient::GetAsync(const QString& url, const THttpRequest& request, QObject* context, THttpDone done) {
    {
        QMutexLocker lock(&mutex_);
        if (observer_) observer_(url, request);
    }
    QPointer<QObject> receiver(context);
    QThreadPool::globalInstance()->start([url, request, receiver, done = std::move(done)] {
        THttpOutcome outcome;
        try {
            THttpClient client;
            outcome.Reply = client.Get(url, request);
            outcome.Ok = true;
        } catch (const std::exception& e) {
            outcome.Error = ExceptionMessage(e);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [receiver, done, outcome] {
                if (receiver) done(outcome);
            },
            Qt::QueuedConnection);
    });
}

THttpReply THttpClient::Post(const QString& url, const QByteArray& body, const THttpRequest& request) {
    return Perform(url, &body, request);
}

// Redirects are followed here, not by curl, so that the credentials stay with
// the host they are for.
THttpReply THttpClient::Perform(const QString& url, const QByteArray* postBody, const THttpRequest& request) {
    QMutexLocker lock(&mutex_);
    if (observer_) observer_(url, request);
    QElapsedTimer clock;
    clock.start();
    const QUrl origin(url);
    QString current = url;
    const QByteArray* body = postBody;
    for (int redirects = 0;; ++redirects) {
        qint64 timeLeftMs = 0;  // 0: no limit
        if (request.TimeoutMs > 0) {
            timeLeftMs = request.TimeoutMs - clock.elapsed();
            if (timeLeftMs <= 0) throw EHttpError("Timeout was reached", 0);
        }
        TStep step = Transfer(current, body, request, SameOrigin(origin, QUrl(current)), timeLeftMs);
        if (step.RedirectUrl.isEmpty()) {
            if (step.Status >= 400) {
                const QString text = step.StatusLine.isEmpty() ? QString("HTTP/1.1 %1").arg(step.Status)
                                                               : QString::fromLatin1(step.StatusLine);
                throw EHttpError(text, static_cast<int>(step.Status));
            }
            return THttpReply{static_cast<int>(step.Status), step.Body, step.ContentType};
        }
        if (redirects == MaxRedirects) throw EHttpError(QString("More than %1 redirects").arg(MaxRedirects), 0);
        // As browsers do: a form posted to a moved page is not posted again.
        if (step.Status == 303 || ((step.Status == 301 || step.Status == 302) && body)) body = nullptr;
        current = step.RedirectUrl;
    }
}

THttpClient::TStep THttpClient::Transfer(const QString& url, const QByteArray* postBody, const THttpRequest& request,
                                         bool withCredentials, qint64 timeLeftMs) {
    CURL* curl = static_cast<CURL*>(curl_);
    // A reset drops every option of the previous request but keeps the
    // connections and the cookies.
    curl_easy_reset(curl);

    const QByteArray urlBytes = url.toUtf8();
    TStep step;
    TBodySink sink{&step.Body, request.MaxReplyBytes > 0 ? request.MaxReplyBytes : THttpRequest::DefaultMaxReplyBytes};
    char detail[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    if (!HasHeader(request.Headers, "Accept")) {
        headers = curl_slist_append(headers, QByteArray("Accept: ") + DefaultAccept);
    }
    headers = AppendHeaders(headers, request.Headers);
    if (withCredentials) headers = AppendHeaders(headers, request.Credentials);

    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, KeepStatusLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &step.StatusLine);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.Limit));
    // The cookie engine and its cookies outlive curl_easy_reset, so it is
    // switched on once, with an empty cookie list: a cookie file name, even
    // an empty one, is kept in a list that the reset drops without freeing.
    if (cookies_ && !cookieEngineOn_) {
        curl_easy_setopt(curl, CURLOPT_COOKIELIST, "");
        cookieEngineOn_ = true;
    }
    if (request.ConnectTimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.ConnectTimeoutMs));
    if (timeLeftMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeLeftMs));
    if (request.StallTimeoutSec > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(THttpRequest::StallBytesPerSec));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.StallTimeoutSec));
    }
    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
    }

    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &step.Status);
    char* contentType = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    if (contentType) step.ContentType = contentType;
    char* location = nullptr;
    if (IsRedirect(step.Status)) curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (location) step.RedirectUrl = QString::fromUtf8(location);
    if (code != CURLE_OK) throw EHttpError(FailureText(code, detail, sink), 0);
    return step;
}

THttpClient& IdHTTP() {
    static THttpClient client;
    return client;
}
