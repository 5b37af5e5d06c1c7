#include "core/HttpClient.h"

#include "core/Errors.h"
#include "core/Logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <curl/curl.h>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

const char* THttpClient::UserAgent = "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:30.0) Gecko/20100101 Firefox/30.0";
const char* THttpClient::DefaultAccept = "text/html, */*";

THttpRequest PictureRequest() {
    THttpRequest request;
    request.MaxReplyBytes = 32 * 1024 * 1024;
    request.TimeoutMs = 120000;
    return request;
}

namespace {
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// A connection handle: an easy handle driven through a multi handle of its
// own, so that a wait can be ended from another thread at once. The
// connections it opened stay in the multi handle for its next transfer.
struct TCurlSlot {
    CURLM* Multi = curl_multi_init();
    CURL* Easy = curl_easy_init();
    bool CookieEngineOn = false;
    ~TCurlSlot() {
        curl_easy_cleanup(Easy);
        curl_multi_cleanup(Multi);
    }
    TCurlSlot() = default;
    TCurlSlot(const TCurlSlot&) = delete;
    TCurlSlot& operator=(const TCurlSlot&) = delete;
};

// Ends a transfer from another thread: the transfer's poll wakes at once.
class TCancel {
public:
    void Cancel() {
        cancelled_ = true;
        QMutexLocker lock(&mutex_);
        if (running_) curl_multi_wakeup(running_);
    }
    bool Cancelled() const { return cancelled_; }
    void SetRunning(CURLM* multi) {
        QMutexLocker lock(&mutex_);
        running_ = multi;
    }

private:
    std::atomic<bool> cancelled_{false};
    QMutex mutex_;
    CURLM* running_ = nullptr;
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

int DefaultPort(const QUrl& url) { return url.scheme().compare("https", Qt::CaseInsensitive) == 0 ? 443 : 80; }

// Scheme, host and port: what a credential or a form is meant for.
bool SameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(DefaultPort(a)) == b.port(DefaultPort(b));
}

QString Origin(const QUrl& url) {
    return QString("%1://%2:%3").arg(url.scheme(), url.host()).arg(url.port(DefaultPort(url)));
}

// A limit as the failure's text gives it: "15 s", "0.2 s".
QString Seconds(qint64 ms) { return QString::number(double(ms) / 1000.0) + " s"; }

// The phrase of a status whose status line came without one (HTTP/2 sends none).
QString StandardPhrase(long status) {
    switch (status) {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 410: return "Gone";
        case 422: return "Unprocessable Entity";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return {};
    }
}

// An error status with the server's phrase: "HTTP 404 Not Found".
QString StatusFailure(long status, const QByteArray& statusLine) {
    // "HTTP/1.1 404 Not Found": the phrase follows the protocol and the code.
    QString phrase = QString::fromLatin1(statusLine).section(' ', 2).trimmed();
    if (phrase.isEmpty()) phrase = StandardPhrase(status);
    return QString("HTTP %1 %2").arg(status).arg(phrase).trimmed();
}

// What a whole-request limit cut short: nothing came yet, or the reply was under way.
QString WholeRequestFailure(const THttpRequest& request, bool answered) {
    return (answered ? "reply not complete within " : "no answer within ") + Seconds(request.TimeoutMs);
}

// Which of the limits the request set ended the transfer. curl reports all
// of them as one time-out; what the transfer got that far tells them apart.
QString TimeoutFailure(CURL* curl, const THttpRequest& request, qint64 timeLeftMs) {
    long requestBytes = 0;  // the request goes out once the connection stands
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestBytes);
    long headerBytes = 0;
    curl_easy_getinfo(curl, CURLINFO_HEADER_SIZE, &headerBytes);
    curl_off_t bodyBytes = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &bodyBytes);
    curl_off_t spentUs = 0;
    curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &spentUs);
    // curl ends the transfer when its time is used up; a few ms of rounding.
    const bool wholeTimeUsed = timeLeftMs > 0 && spentUs / 1000 + 10 >= timeLeftMs;
    if (requestBytes == 0) {
        if (request.ConnectTimeoutMs > 0 && !(wholeTimeUsed && timeLeftMs < request.ConnectTimeoutMs)) {
            return "no connection within " + Seconds(request.ConnectTimeoutMs);
        }
        if (request.TimeoutMs > 0) return "no connection within " + Seconds(request.TimeoutMs);
        return "no connection in time";
    }
    const bool answered = headerBytes > 0 || bodyBytes > 0;
    if (wholeTimeUsed || request.StallTimeoutSec <= 0) return WholeRequestFailure(request, answered);
    const qint64 stallMs = qint64(request.StallTimeoutSec) * 1000;
    if (!answered) return "no answer within " + Seconds(stallMs);
    return QString("stalled below %1 bytes/s for %2").arg(THttpRequest::StallBytesPerSec).arg(Seconds(stallMs));
}

// Why the connection failed, from the system's error number.
QString ConnectFailure(CURL* curl, const QString& detail) {
    long error = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &error);
    switch (error) {
        case ECONNREFUSED: return "connection refused";
        case ENETUNREACH: return "network unreachable";
        case EHOSTUNREACH: return "host unreachable";
        default: return "no connection: " + detail;
    }
}

// Why a transfer failed, in a few words that a log line ends with. curl's
// own text (the request's secrets taken out) is the fallback.
QString FailureText(CURLcode code, CURL* curl, const char* detail, const TBodySink& sink, const QUrl& url,
                    const THttpRequest& request, qint64 timeLeftMs) {
    if (sink.Overflowed || code == CURLE_FILESIZE_EXCEEDED) {
        return QString("reply larger than %1 bytes").arg(sink.Limit);
    }
    const QString text =
        RedactSecrets(detail[0] ? QString::fromUtf8(detail) : QString::fromUtf8(curl_easy_strerror(code)));
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return TimeoutFailure(curl, request, timeLeftMs);
        case CURLE_COULDNT_CONNECT: return ConnectFailure(curl, text);
        case CURLE_COULDNT_RESOLVE_HOST: return "host " + url.host() + " not found";
        case CURLE_GOT_NOTHING: return "connection closed without a reply";
        case CURLE_PARTIAL_FILE: return "connection closed before the reply was complete";
        case CURLE_RECV_ERROR: return "connection lost: " + text;
        case CURLE_PEER_FAILED_VERIFICATION: return "certificate not trusted: " + text;
        case CURLE_SSL_CONNECT_ERROR: return "TLS handshake failed: " + text;
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED: return "TLS failed: " + text;
        case CURLE_UNSUPPORTED_PROTOCOL: return "unsupported scheme " + url.scheme();
        default: return text;
    }
}

// One request-response of a transfer (a redirect is a step of its own).
struct TStep {
    long Status = 0;
    QByteArray Body;
    QByteArray ContentType;
    QByteArray StatusLine;  // the last one ("HTTP/1.1 404 Not Found"), for error texts
    QString RedirectUrl;    // where a redirect points; empty for any other answer
};

// Where the transfers of the user-interface thread run. Waits nest, so a
// few may run at once.
QThreadPool& TransferThreads() {
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(16);
        return true;
    }();
    (void)sized;
    return pool;
}

// Set once a wait has ended because the program quits: later waits end at
// once without a request. Cleared when the event loop has returned.
std::atomic<bool> programClosing{false};

bool OnUserInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
}  // namespace

struct THttpClient::TShared {
    TShared() {
        static CurlGlobal global;
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, Lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, Unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    }
    ~TShared() {
        idle.clear();  // the handles leave the share before it goes
        curl_share_cleanup(share);
    }
    TShared(const TShared&) = delete;
    TShared& operator=(const TShared&) = delete;

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<TShared*>(self)->locks[data].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* self) { static_cast<TShared*>(self)->locks[data].unlock(); }

    // The handle used last, with its open connections; a new one when all
    // are busy (a wait inside a wait).
    std::unique_ptr<TCurlSlot> TakeSlot() {
        QMutexLocker lock(&mutex);
        if (idle.empty()) return std::make_unique<TCurlSlot>();
        std::unique_ptr<TCurlSlot> slot = std::move(idle.back());
        idle.pop_back();
        return slot;
    }
    void GiveBack(std::unique_ptr<TCurlSlot> slot) {
        QMutexLocker lock(&mutex);
        if (idle.size() < MaxIdleSlots) idle.push_back(std::move(slot));
    }
    bool CookiesAllowed() {
        QMutexLocker lock(&mutex);
        return cookies;
    }

    THttpReply Perform(const QString& url, const QByteArray* postBody, const THttpRequest& request, TCancel& cancel);
    TStep Transfer(const QString& url, const QByteArray* postBody, const THttpRequest& request, bool withCredentials,
                   qint64 timeLeftMs, TCancel& cancel);

    static constexpr size_t MaxIdleSlots = 4;
    QMutex mutex;
    std::vector<std::unique_ptr<TCurlSlot>> idle;
    bool cookies = false;
    TRequestObserver observer;
    CURLSH* share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
};

namespace {
// Drives one transfer of the slot's easy handle to its end, or until it is
// cancelled. The result of the transfer; nullopt when it was cancelled.
std::optional<CURLcode> Drive(TCurlSlot& slot, TCancel& cancel) {
    curl_multi_add_handle(slot.Multi, slot.Easy);
    cancel.SetRunning(slot.Multi);
    std::optional<CURLcode> result;
    while (!cancel.Cancelled()) {
        int running = 0;
        if (curl_multi_perform(slot.Multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(slot.Multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == slot.Easy) result = message->data.result;
        }
        if (result || running == 0) break;
        // curl shortens the wait to what its own timers need.
        if (curl_multi_poll(slot.Multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    cancel.SetRunning(nullptr);
    curl_multi_remove_handle(slot.Multi, slot.Easy);
    if (cancel.Cancelled()) return std::nullopt;
    return result ? *result : CURLE_OK;
}
}  // namespace

// Redirects are followed here, not by curl, so that the credentials stay with
// the host they are for, and a form with its host.
THttpReply THttpClient::TShared::Perform(const QString& url, const QByteArray* postBody, const THttpRequest& request,
                                         TCancel& cancel) {
    QElapsedTimer clock;
    clock.start();
    const QUrl origin(url);
    QString current = url;
    const QByteArray* body = postBody;
    for (int redirects = 0;; ++redirects) {
        qint64 timeLeftMs = 0;  // 0: no limit
        if (request.TimeoutMs > 0) {
            timeLeftMs = request.TimeoutMs - clock.elapsed();
            if (timeLeftMs <= 0) throw EHttpError(WholeRequestFailure(request, true), 0);
        }
        TStep step = Transfer(current, body, request, SameOrigin(origin, QUrl(current)), timeLeftMs, cancel);
        if (step.RedirectUrl.isEmpty()) {
            if (step.Status >= 400) throw EHttpError(StatusFailure(step.Status, step.StatusLine), int(step.Status));
            return THttpReply{static_cast<int>(step.Status), step.Body, step.ContentType};
        }
        if (redirects == MaxRedirects) throw EHttpError(QString("more than %1 redirects").arg(MaxRedirects), 0);
        // As browsers do: a form posted to a moved page is not posted again.
        if (step.Status == 303 || ((step.Status == 301 || step.Status == 302) && body)) body = nullptr;
        // A 307 or 308 would post it again: only to the host it was meant for.
        const QUrl target(step.RedirectUrl);
        if (body && !SameOrigin(origin, target)) {
            const QString text = QString("Redirect %1 not followed: it would send the form for %2 to %3")
                                     .arg(step.Status)
                                     .arg(Origin(origin), Origin(target));
            logging(text);
            throw EHttpError(text, static_cast<int>(step.Status));
        }
        current = step.RedirectUrl;
    }
}

TStep THttpClient::TShared::Transfer(const QString& url, const QByteArray* postBody, const THttpRequest& request,
                                     bool withCredentials, qint64 timeLeftMs, TCancel& cancel) {
    std::unique_ptr<TCurlSlot> slot = TakeSlot();
    CURL* curl = slot->Easy;
    // A reset drops every option of the previous request but keeps the
    // connections (in the slot's multi handle) and the share.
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
    // The share holds the cookies of every handle; without it a handle has
    // no cookies. The cookie engine outlives curl_easy_reset: it is switched
    // on once, with an empty cookie list (a cookie file name, even an empty
    // one, is kept in a list that the reset drops without freeing), before
    // the share replaces the handle's own cookies.
    if (CookiesAllowed()) {
        if (!slot->CookieEngineOn) {
            curl_easy_setopt(curl, CURLOPT_COOKIELIST, "");
            slot->CookieEngineOn = true;
        }
        curl_easy_setopt(curl, CURLOPT_SHARE, share);
    } else {
        curl_easy_setopt(curl, CURLOPT_SHARE, nullptr);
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

    const std::optional<CURLcode> code = Drive(*slot, cancel);
    // The handle outlives this call's buffers.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    // A cancelled transfer's handle is dropped with its half-used connection.
    if (!code) throw EHttpError("request cancelled", 0);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &step.Status);
    char* contentType = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    if (contentType) step.ContentType = contentType;
    char* location = nullptr;
    if (IsRedirect(step.Status)) curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (location) step.RedirectUrl = QString::fromUtf8(location);
    QString failure;
    if (*code != CURLE_OK) failure = FailureText(*code, curl, detail, sink, QUrl(url), request, timeLeftMs);
    // The strings curl handed out live in the handle: read before it is given back.
    GiveBack(std::move(slot));
    if (*code != CURLE_OK) throw EHttpError(failure, 0);
    return step;
}

namespace {
// A request run on a worker thread: its reply or its failure, and the way
// to end it early.
struct TWorkerTransfer {
    TCancel Cancel;
    std::atomic<bool> Done{false};
    THttpReply Reply;
    std::exception_ptr Error;
    QEventLoop* Loop = nullptr;  // the loop of a wait for it; user-interface thread only
};

// Runs the request into `transfer` on a worker thread; `finished` runs on the
// user-interface thread afterwards (when the application still exists).
template <typename Finished>
void RunTransfer(std::shared_ptr<THttpClient::TShared> shared, std::shared_ptr<TWorkerTransfer> transfer,
                 const QString& url, std::optional<QByteArray> body, const THttpRequest& request,
                 Finished finished) {
    TransferThreads().start([shared = std::move(shared), transfer = std::move(transfer), url, body = std::move(body),
                             request, finished = std::move(finished)]() mutable {
        try {
            transfer->Reply = shared->Perform(url, body ? &*body : nullptr, request, transfer->Cancel);
        } catch (...) {
            transfer->Error = std::current_exception();
        }
        transfer->Done = true;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, std::move(finished), Qt::QueuedConnection);
        }
    });
}

THttpOutcome OutcomeOf(const TWorkerTransfer& transfer) {
    THttpOutcome outcome;
    try {
        if (transfer.Error) std::rethrow_exception(transfer.Error);
        outcome.Reply = transfer.Reply;
        outcome.Ok = true;
    } catch (const std::exception& e) {
        outcome.Error = ExceptionMessage(e);
    } catch (...) {
        outcome.Error = "The request failed";
    }
    return outcome;
}

void ForgetClosingOnceTheLoopReturned() {
    static const bool connected = [] {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { programClosing = false; });
        return true;
    }();
    (void)connected;
}
}  // namespace

THttpClient::THttpClient() : shared_(std::make_shared<TShared>()) {}

THttpClient::~THttpClient() = default;

void THttpClient::SetAllowCookies(bool allow) {
    QMutexLocker lock(&shared_->mutex);
    shared_->cookies = allow;
}

void THttpClient::SetRequestObserver(TRequestObserver observer) {
    QMutexLocker lock(&shared_->mutex);
    shared_->observer = std::move(observer);
}

void THttpClient::Observe(const QString& url, const THttpRequest& request) {
    TRequestObserver observer;
    {
        QMutexLocker lock(&shared_->mutex);
        observer = shared_->observer;
    }
    if (observer) observer(url, request);
}

THttpReply THttpClient::Get(const QString& url, const THttpRequest& request) {
    return Perform(url, nullptr, request);
}

THttpReply THttpClient::Post(const QString& url, const QByteArray& body, const THttpRequest& request) {
    return Perform(url, &body, request);
}

THttpReply THttpClient::Perform(const QString& url, const QByteArray* postBody, const THttpRequest& request) {
    if (!OnUserInterfaceThread()) {
        Observe(url, request);
        TCancel never;
        return shared_->Perform(url, postBody, request, never);
    }
    ForgetClosingOnceTheLoopReturned();
    if (programClosing) throw TProgramClosing();
    Observe(url, request);
    auto transfer = std::make_shared<TWorkerTransfer>();
    const std::optional<QByteArray> body = postBody ? std::optional<QByteArray>(*postBody) : std::nullopt;
    RunTransfer(shared_, transfer, url, body, request, [weak = std::weak_ptr<TWorkerTransfer>(transfer)] {
        const std::shared_ptr<TWorkerTransfer> waited = weak.lock();
        if (waited && waited->Loop) waited->Loop->quit();
    });
    QEventLoop loop;
    transfer->Loop = &loop;
    if (!transfer->Done) loop.exec();
    transfer->Loop = nullptr;
    if (!transfer->Done) {
        // Only the program's quitting ends the loop before the transfer: the
        // transfer goes, and so does the work that waited for it.
        transfer->Cancel.Cancel();
        programClosing = true;
        throw TProgramClosing();
    }
    if (transfer->Error) std::rethrow_exception(transfer->Error);
    return transfer->Reply;
}

void THttpClient::GetAsync(const QString& url, const THttpRequest& request, QObject* context, THttpDone done) {
    Observe(url, request);
    auto transfer = std::make_shared<TWorkerTransfer>();
    RunTransfer(shared_, transfer, url, std::nullopt, request,
                [receiver = QPointer<QObject>(context), done = std::move(done), transfer] {
                    if (receiver) done(OutcomeOf(*transfer));
                });
}

THttpClient& IdHTTP() {
    static THttpClient client;
    return client;
}
