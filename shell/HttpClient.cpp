/*
 * Sends GET and POST requests through one libcurl handle, which is reused so that connections and
 * cookies carry over from request to request. Get and Post both end in Perform, which sets up the
 * handle afresh, runs the transfer and turns failures into EHttpError. One mutex guards the
 * handle, the cookie switch and the observer, so requests from several threads run one after
 * another.
 */
#include "shell/HttpClient.h"

#include "shell/Errors.h"
#include "shell/Logging.h"

#include <curl/curl.h>

const char* THttpClient::UserAgent = "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:30.0) Gecko/20100101 Firefox/30.0";
const char* THttpClient::DefaultAccept = "text/html, */*";

namespace {
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// libcurl may deliver the body in many pieces. Returning anything but the full size would make it
// abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// Keeps the last status line ("HTTP/1.1 404 Not Found") for error texts.
size_t KeepStatusLine(char* data, size_t size, size_t count, void* target) {
    // Called for each header line. After a redirect a second status line arrives and replaces the
    // first, so the text belongs to the final answer.
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) *static_cast<QByteArray*>(target) = line;
    return size * count;
}

bool HasHeader(const THttpRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.Headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}
}  // namespace

THttpClient::THttpClient() {
    // The static makes the global set-up run once, before the first handle is created.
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

THttpReply THttpClient::Post(const QString& url, const QByteArray& body, const THttpRequest& request) {
    return Perform(url, &body, request);
}

// A null postBody means GET; an empty but present body is still sent as a POST.
THttpReply THttpClient::Perform(const QString& url, const QByteArray* postBody, const THttpRequest& request) {
    QMutexLocker lock(&mutex_);
    // Runs with the mutex held, so an observer that calls back into this client would deadlock.
    if (observer_) observer_(url, request);
    CURL* curl = static_cast<CURL*>(curl_);
    // A reset drops every option of the previous request but keeps the
    // connections and the cookies.
    curl_easy_reset(curl);

    const QByteArray urlBytes = url.toUtf8();
    THttpReply reply;
    QByteArray statusLine;
    curl_slist* headers = nullptr;
    if (!HasHeader(request, "Accept")) headers = curl_slist_append(headers, QByteArray("Accept: ") + DefaultAccept);
    for (const auto& [name, value] : request.Headers) {
        // curl_slist_append copies the string, so the temporary may go at once. The list itself is
        // not copied by the handle and must live until the transfer ends.
        headers = curl_slist_append(headers, (name + ": " + value).constData());
    }

    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.Body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, KeepStatusLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &statusLine);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // This sets the lowest version accepted; newer TLS versions can still be negotiated.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (cookies_) curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    if (request.ConnectTimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.ConnectTimeoutMs));
    if (request.TimeoutMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.TimeoutMs));
    if (request.StallTimeoutSec > 0) {
        // Fewer than 1 byte per second, kept up for StallTimeoutSec seconds, ends the transfer. A
        // long download that keeps moving is not cut off by this.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.StallTimeoutSec));
    }
    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so the caller's body must outlive the transfer. The
        // explicit size lets the body hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
    }

    const CURLcode code = curl_easy_perform(curl);
    // Freed before the checks below, since either of them may throw.
    curl_slist_free_all(headers);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* contentType = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    reply.StatusCode = static_cast<int>(status);
    // The pointer belongs to the handle, so the text is copied while the lock is still held.
    if (contentType) reply.ContentType = contentType;

    // Checked before the status: a connection that breaks midway through a 200 answer is still a
    // failure, reported with code 0. A completed 404 is raised below with code 404 and its status
    // line.
    if (code != CURLE_OK) {
        throw EHttpError(RedactSecrets(QString::fromUtf8(curl_easy_strerror(code))), 0);
    }
    if (status >= 400) {
        const QString text = statusLine.isEmpty() ? QString("HTTP/1.1 %1").arg(status)
                                                  : QString::fromLatin1(statusLine);
        throw EHttpError(text, static_cast<int>(status));
    }
    return reply;
}

THttpClient& IdHTTP() {
    static THttpClient client;
    return client;
}
