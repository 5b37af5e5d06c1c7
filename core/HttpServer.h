#pragma once
// A small HTTP server on the loopback interface, on a thread of its own: the
// main window's (it receives the Google sign-in redirect) and the bundled
// player's web interface. The handlers are called on that thread, so the
// program's must not touch the windows, the options store or the HTTP client.
//
// Any local process can connect, so the server holds nothing for a client:
// one thread waits on every connection at once (an idle or slow one keeps no
// other waiting), a request head larger than MaxRequestBytes or a request not
// complete within RequestTimeMs is dropped, and past MaxConnections the
// oldest connection is closed. Only GET without a body is answered, and POST
// with a form of up to MaxFormBytes where OnCommandPost is set.
#include <QByteArray>
#include <QString>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

class THttpServer {
public:
    using TCommandGet = std::function<void(const httplib::Request& ARequestInfo, httplib::Response& AResponseInfo)>;

    static constexpr const char* BindAddress = "127.0.0.1";
    static constexpr int MaxConnections = 64;
    static constexpr int RequestTimeMs = 2000;
    static constexpr qsizetype MaxRequestBytes = 8192;
    static constexpr qsizetype MaxFormBytes = 4096;

    THttpServer();
    ~THttpServer();  // switches the server off
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // The port that switching on listens on; changing it takes effect at the next start.
    int DefaultPort = 8080;
    // Set before the server is switched on.
    // Every GET request; without it the server answers 404.
    TCommandGet OnCommandGet;
    // Every POST request, its form fields among the request's parameters and
    // the body as it came; without it POST is refused.
    TCommandGet OnCommandPost;
    // Refuses (403, no handler called) a request whose Host names another
    // than the server: a host name of another site may be turned to this
    // machine (DNS rebinding), and a page of it then reads and sends as if it
    // were the server's own. Taken is 127.0.0.1 or localhost with the
    // server's port; a request without Host (HTTP/1.0) is taken too.
    bool RefuseOtherHosts = false;
    // Refuses besides (403, no handler called) a request that says it comes
    // from another site: a web page the user's browser shows may send
    // requests to any local port. Refused are another host (as
    // RefuseOtherHosts), an Origin or Referer of another address than the
    // server's own, a Sec-Fetch-Site other than "same-origin" and "none" (an
    // address typed by the user), and any Sec-Purpose (a prefetch or
    // prerender that a page asks the browser for, sent as "none" too). Local
    // programs send none of these, or the server's own address.
    bool RefuseOtherSites = false;
    // With RefuseOtherSites, the paths whose requests change something (the
    // commands). A browser's request for one (it carries Sec-Fetch- headers)
    // is taken only from a page of the server's own (Sec-Fetch-Site
    // "same-origin"): a link opened from another program, and the redirect
    // of another site that it follows, come as "none" like a typed address.
    std::vector<std::string> CommandPaths;

    bool Active() const { return listener_ >= 0; }
    // Switches the server on or off (on the user-interface thread). Switching
    // on raises EKorlumaxError when the port cannot be had (in use, also by
    // another server on this machine, or no valid port); switching off waits
    // for the server's thread to end.
    void SetActive(bool active);
    // The port it listens on; 0 while it is off.
    int Port() const { return Active() ? port_ : 0; }

private:
    void Start();
    void Stop();
    void Serve();
    int listener_ = -1;
    int wake_ = -1;  // an eventfd that tells the thread to end
    std::thread thread_;
    int port_ = 0;
};

// The whole answer (status line, headers, body) that `server` gives to one
// whole request: the request line and header lines up to the blank line that
// ends them, and the body they announce.
QByteArray AnswerRequest(const THttpServer& server, const QByteArray& request);
