#pragma once
// The main window's embedded HTTP server (it receives the Google sign-in
// redirect). It listens on the loopback interface only and runs on its own
// thread: OnCommandGet is called on that thread, so it must not touch the
// windows, the options store or the HTTP client.
//
// Any local process can connect, so the server holds nothing for a client:
// one thread waits on every connection at once (an idle or slow one keeps no
// other waiting), a request head larger than MaxRequestBytes or not complete
// within RequestTimeMs is dropped, no request may carry a body, only GET is
// answered, and past MaxConnections the oldest connection is closed.
#include <QByteArray>
#include <QString>
#include <functional>
#include <thread>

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

    THttpServer();
    ~THttpServer();  // switches the server off
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // The port that switching on listens on; changing it takes effect at the next start.
    int DefaultPort = 8080;
    // Every GET request; set before the server is switched on. Without it the
    // server answers 404.
    TCommandGet OnCommandGet;

    bool Active() const { return listener_ >= 0; }
    // Switches the server on or off (on the user-interface thread). Switching
    // on raises EKorlumaxError when the port cannot be had (in use, or no
    // valid port); switching off waits for the server's thread to end.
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

// The whole answer (status line, headers, body) to one request head: the
// request line and header lines up to the blank line that ends them. Only a
// GET without a body reaches onGet.
QByteArray AnswerRequestHead(const QByteArray& head, const THttpServer::TCommandGet& onGet);
