#include "core/HttpServer.h"

#include "core/Errors.h"

#include <QList>
#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
using TClock = std::chrono::steady_clock;

// A request as far as its head tells: refused at once, or waiting for the
// body it announces.
struct TRequestStart {
    httplib::Request Request;
    qsizetype BodyBytes = 0;
    QByteArray Refusal;  // the answer when the request is refused
};

struct TConnection {
    int Fd = -1;
    TClock::time_point Deadline;  // the whole exchange ends by then
    QByteArray In;                // the request as far as it came
    std::optional<TRequestStart> Start;  // once the head is whole
    qsizetype HeadBytes = 0;
    QByteArray Out;               // the answer, once the request is in
    qsizetype Sent = 0;
};

const char* ReasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Answer";
    }
}

bool SameName(const std::string& a, const char* b) { return QByteArray::fromStdString(a).compare(b, Qt::CaseInsensitive) == 0; }

QByteArray Answer(int status, const httplib::Headers& headers, const std::string& body) {
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        if (SameName(name, "Content-Length") || SameName(name, "Connection")) continue;
        text += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + "\r\n";
    }
    text += "Content-Length: " + QByteArray::number(qsizetype(body.size())) + "\r\nConnection: close\r\n\r\n";
    return text + QByteArray::fromStdString(body);
}

QByteArray PlainAnswer(int status, const char* text, httplib::Headers headers = {}) {
    headers.emplace("Content-Type", "text/plain; charset=utf-8");
    return Answer(status, headers, text);
}

std::string Decoded(QByteArray part, bool plusIsBlank) {
    if (plusIsBlank) part.replace('+', ' ');
    return QByteArray::fromPercentEncoding(part).toStdString();
}

void ReadQuery(const QByteArray& query, httplib::Params& params) {
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0) {
            params.emplace(Decoded(pair, true), std::string());
        } else {
            params.emplace(Decoded(pair.left(equals), true), Decoded(pair.mid(equals + 1), true));
        }
    }
}

// The request line and headers; false when they are not HTTP.
bool ReadHead(const QByteArray& head, httplib::Request& request) {
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
    }
    const QList<QByteArray> parts = lines.value(0).split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || !parts[1].startsWith('/') || !parts[2].startsWith("HTTP/1.")) {
        return false;
    }
    request.method = parts[0].toStdString();
    request.target = parts[1].toStdString();
    request.version = parts[2].toStdString();
    for (qsizetype i = 1; i < lines.size() && !lines[i].isEmpty(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) return false;
        request.headers.emplace(lines[i].left(colon).trimmed().toStdString(),
                                lines[i].mid(colon + 1).trimmed().toStdString());
    }
    const qsizetype question = parts[1].indexOf('?');
    request.path = Decoded(question < 0 ? parts[1] : parts[1].left(question), false);
    if (question >= 0) ReadQuery(parts[1].mid(question + 1), request.params);
    return true;
}

bool HasBody(const httplib::Request& request) {
    return request.has_header("Transfer-Encoding") ||
           (request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0");
}

// The body length a request announces: 0 without Content-Length, nothing
// when the header is not one plain number.
std::optional<qsizetype> ContentLength(const httplib::Request& request) {
    const size_t count = request.get_header_value_count("Content-Length");
    if (count == 0) return 0;
    const QByteArray text = QByteArray::fromStdString(request.get_header_value("Content-Length"));
    if (count > 1 || text.isEmpty() || text.size() > 18) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return text.toLongLong();
}

// The names the server is reached by: this machine's loopback address and name.
bool IsLoopbackName(const QString& host) { return host == "127.0.0.1" || host == "localhost"; }

// Whether the address names the server itself: http, this machine's loopback
// name or address, and the server's port.
bool IsOwnSite(const std::string& address, int port) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    return url.isValid() && url.scheme() == "http" && IsLoopbackName(url.host()) && url.port(80) == port;
}

// Whether a Host header names the server itself: its loopback address or
// name with its port, which only a server on port 80 is named without.
bool IsOwnHost(const std::string& value, int port) {
    QByteArray host = QByteArray::fromStdString(value).toLower();
    const QByteArray portPart = ':' + QByteArray::number(port);
    if (host.endsWith(portPart)) {
        host.chop(portPart.size());
    } else if (port != 80) {
        return false;
    }
    return IsLoopbackName(QString::fromLatin1(host));
}

// Whether the request's Host names another than the server: a host name of
// another site that its owner has turned to this machine.
bool NamesOtherHost(const httplib::Request& request, int port) {
    for (const auto& [name, value] : request.headers) {
        if (SameName(name, "Host") && !IsOwnHost(value, port)) return true;
    }
    return false;
}

// Whether one header says the request comes from a web page of another site
// that the user's browser shows (Origin, Referer, or the browser's own
// Sec-Fetch-Site; a typed address is "none"), or that the browser sends it
// on a page's word ahead of any click (Sec-Purpose: a prefetch or prerender).
bool SaysOtherSite(const std::string& name, const std::string& value, int port) {
    if (SameName(name, "Origin") || SameName(name, "Referer")) return !value.empty() && !IsOwnSite(value, port);
    if (SameName(name, "Sec-Fetch-Site")) return value != "same-origin" && value != "none";
    return SameName(name, "Sec-Purpose");
}

bool IsFetchMetadata(const std::string& name) {
    return QByteArray::fromStdString(name).toLower().startsWith("sec-fetch-");
}

// Whether a browser sent the request (its Sec-Fetch- headers say so) from
// anywhere but a page of the server's own.
bool BrowserSentFromElsewhere(const httplib::Request& request) {
    bool fromBrowser = false;
    bool sameOrigin = false;
    for (const auto& [name, value] : request.headers) {
        if (!IsFetchMetadata(name)) continue;
        fromBrowser = true;
        if (SameName(name, "Sec-Fetch-Site")) {
            if (value != "same-origin") return true;
            sameOrigin = true;
        }
    }
    return fromBrowser && !sameOrigin;
}

bool IsCommand(const httplib::Request& request, const THttpServer& server) {
    return std::find(server.CommandPaths.begin(), server.CommandPaths.end(), request.path) != server.CommandPaths.end();
}

// Whether the server's rules refuse the request for where it comes from.
bool FromElsewhere(const httplib::Request& request, const THttpServer& server) {
    const int port = server.DefaultPort;
    if ((server.RefuseOtherHosts || server.RefuseOtherSites) && NamesOtherHost(request, port)) return true;
    if (!server.RefuseOtherSites) return false;
    for (const auto& [name, value] : request.headers) {
        if (SaysOtherSite(name, value, port)) return true;
    }
    return IsCommand(request, server) && BrowserSentFromElsewhere(request);
}

bool IsForm(const httplib::Request& request) {
    const QByteArray type = QByteArray::fromStdString(request.get_header_value("Content-Type")).trimmed().toLower();
    return type.isEmpty() || type.startsWith("application/x-www-form-urlencoded");
}

TRequestStart StartRequest(const QByteArray& head, const THttpServer& server) {
    TRequestStart start;
    httplib::Request& request = start.Request;
    if (!ReadHead(head, request)) {
        start.Refusal = PlainAnswer(400, "Bad request.");
    } else if (FromElsewhere(request, server)) {
        start.Refusal = PlainAnswer(403, "Requests from other sites are refused.");
    } else if (request.method != "POST" || !server.OnCommandPost) {
        if (HasBody(request)) {
            start.Refusal = PlainAnswer(413, "A request may not carry a body.");
        } else if (request.method != "GET") {
            const char* allowed = server.OnCommandPost ? "GET, POST" : "GET";
            start.Refusal = PlainAnswer(405, "Only GET is answered.", {{"Allow", allowed}});
        }
    } else if (request.has_header("Transfer-Encoding")) {
        start.Refusal = PlainAnswer(413, "A form must come with its length.");
    } else if (const std::optional<qsizetype> length = ContentLength(request); !length) {
        start.Refusal = PlainAnswer(400, "Bad request.");
    } else if (*length > THttpServer::MaxFormBytes) {
        start.Refusal = PlainAnswer(413, "The form is too large.");
    } else {
        start.BodyBytes = *length;
    }
    return start;
}

QByteArray FinishRequest(httplib::Request& request, const QByteArray& body, const THttpServer& server) {
    const bool post = request.method == "POST";
    const THttpServer::TCommandGet& handler = post ? server.OnCommandPost : server.OnCommandGet;
    if (!handler) return PlainAnswer(404, "Not found.");
    if (post) {
        request.body = body.toStdString();
        if (IsForm(request)) ReadQuery(body, request.params);
    }
    httplib::Response response;
    try {
        handler(request, response);
    } catch (const std::exception&) {
        return PlainAnswer(500, "The request could not be answered.");
    }
    return Answer(response.status > 0 ? response.status : 200, response.headers, response.body);
}

// Reads the head once it is whole and, once the body it announces is in
// too, answers the request.
void TakeRequest(TConnection& connection, const THttpServer& server) {
    if (!connection.Start) {
        const qsizetype end = connection.In.indexOf("\r\n\r\n");
        if (end < 0 || end + 4 > THttpServer::MaxRequestBytes) {
            if (connection.In.size() > THttpServer::MaxRequestBytes)
                connection.Out = PlainAnswer(431, "The request is too large.");
            return;
        }
        connection.HeadBytes = end + 4;
        connection.Start = StartRequest(connection.In.left(connection.HeadBytes), server);
        if (!connection.Start->Refusal.isEmpty()) {
            connection.Out = connection.Start->Refusal;
            return;
        }
    }
    const qsizetype bodyBytes = connection.Start->BodyBytes;
    if (connection.In.size() < connection.HeadBytes + bodyBytes) return;
    connection.Out = FinishRequest(connection.Start->Request, connection.In.mid(connection.HeadBytes, bodyBytes), server);
}

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
}  // namespace

QByteArray AnswerRequest(const THttpServer& server, const QByteArray& request) {
    TConnection connection;
    connection.In = request;
    TakeRequest(connection, server);
    return connection.Out.isEmpty() ? PlainAnswer(400, "The request is not complete.") : connection.Out;
}

THttpServer::THttpServer() = default;

THttpServer::~THttpServer() { Stop(); }

void THttpServer::SetActive(bool active) {
    if (active == Active()) return;
    if (active) {
        Start();
    } else {
        Stop();
    }
}

void THttpServer::Start() {
    if (DefaultPort <= 0 || DefaultPort > 65535) {
        throw EKorlumaxError(QString("Not a port to listen on: %1").arg(DefaultPort));
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(DefaultPort));
    ::inet_pton(AF_INET, BindAddress, &address.sin_addr);
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // SO_REUSEADDR only lets a port whose last connections are still closing
    // be taken again: a port another server listens on stays refused.
    if (listener < 0 || wake < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, SOMAXCONN) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (listener >= 0) ::close(listener);
        if (wake >= 0) ::close(wake);
        throw EKorlumaxError(QString("Cannot listen on %1:%2: %3").arg(BindAddress).arg(DefaultPort).arg(reason));
    }
    listener_ = listener;
    wake_ = wake;
    port_ = DefaultPort;
    thread_ = std::thread([this] { Serve(); });
}

void THttpServer::Stop() {
    if (!Active()) return;
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    ::close(wake_);
    listener_ = -1;
    wake_ = -1;
    port_ = 0;
}

namespace {
// Reads what has come and, once the request is whole, answers it.
void ReadRequest(TConnection& connection, const THttpServer& server, bool& open) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(connection.Fd, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && !WouldBlock())) {
            open = false;
            return;
        }
        if (got < 0) return;
        connection.In.append(buffer, got);
        TakeRequest(connection, server);
        if (!connection.Out.isEmpty()) return;
    }
}

// Sends what the socket takes; the connection closes once all is sent.
void WriteAnswer(TConnection& connection, bool& open) {
    while (connection.Sent < connection.Out.size()) {
        const ssize_t sent = ::send(connection.Fd, connection.Out.constData() + connection.Sent,
                                    size_t(connection.Out.size() - connection.Sent), MSG_NOSIGNAL);
        if (sent < 0) {
            open = WouldBlock();
            return;
        }
        connection.Sent += sent;
    }
    ::shutdown(connection.Fd, SHUT_WR);
    open = false;
}

void Close(std::deque<TConnection>& connections, std::deque<TConnection>::iterator at) {
    ::close(at->Fd);
    connections.erase(at);
}
}  // namespace

void THttpServer::Serve() {
    std::deque<TConnection> connections;  // the oldest first
    std::vector<pollfd> polled;
    for (;;) {
        const TClock::time_point now = TClock::now();
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->Deadline <= now) {
                ::close(it->Fd);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
        polled.assign({pollfd{wake_, POLLIN, 0}, pollfd{listener_, POLLIN, 0}});
        int waitMs = -1;
        for (const TConnection& connection : connections) {
            polled.push_back(pollfd{connection.Fd, short(connection.Out.isEmpty() ? POLLIN : POLLOUT), 0});
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(connection.Deadline - now).count();
            waitMs = waitMs < 0 ? int(left) + 1 : std::min(waitMs, int(left) + 1);
        }
        if (::poll(polled.data(), polled.size(), waitMs) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (polled[0].revents) break;

        std::vector<bool> open(connections.size(), true);
        for (size_t i = 0; i < connections.size(); ++i) {
            if (!polled[i + 2].revents) continue;
            bool stays = true;
            if (connections[i].Out.isEmpty()) ReadRequest(connections[i], *this, stays);
            if (stays && !connections[i].Out.isEmpty()) WriteAnswer(connections[i], stays);
            open[i] = stays;
        }
        for (size_t i = connections.size(); i > 0; --i) {
            if (!open[i - 1]) Close(connections, connections.begin() + qsizetype(i - 1));
        }

        if (polled[1].revents & POLLIN) {
            for (;;) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) continue;
                    break;
                }
                if (connections.size() >= size_t(MaxConnections)) Close(connections, connections.begin());
                TConnection connection;
                connection.Fd = fd;
                connection.Deadline = TClock::now() + std::chrono::milliseconds(RequestTimeMs);
                connections.push_back(std::move(connection));
            }
        }
    }
    for (const TConnection& connection : connections) ::close(connection.Fd);
}
