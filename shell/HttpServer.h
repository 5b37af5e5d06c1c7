#pragma once
// The main window's embedded HTTP server (it receives the Google sign-in
// redirect). It listens on the loopback interface only and runs on its own
// thread: OnCommandGet is called on the server's connection thread, so it
// must not touch the windows, the options store or the HTTP client.
#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

class THttpServer {
public:
    using TCommandGet = std::function<void(const httplib::Request& ARequestInfo, httplib::Response& AResponseInfo)>;

    static constexpr const char* BindAddress = "127.0.0.1";

    THttpServer();
    ~THttpServer();  // switches the server off
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // The port that switching on listens on; changing it takes effect at the next start.
    int DefaultPort = 8080;
    // Every GET request; set before the server is switched on. Without it the
    // server answers 404.
    TCommandGet OnCommandGet;

    bool Active() const { return server_ != nullptr; }
    // Switches the server on or off (on the user-interface thread). Switching
    // on raises EKorlumaxError when the port cannot be had (in use, or no
    // valid port); switching off waits for the server's thread to end.
    void SetActive(bool active);
    // The port it listens on; 0 while it is off.
    int Port() const { return Active() ? port_ : 0; }

private:
    void Start();
    void Stop();
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};
