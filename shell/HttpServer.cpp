/*
 * Runs an httplib server on a thread of its own and hands GET requests to OnCommandGet. Start
 * binds the port on the calling thread, so a busy port is reported there, and stores server_ only
 * once listening has begun. A failed start therefore leaves the server inactive.
 */
#include "shell/HttpServer.h"

#include "shell/Errors.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <httplib.h>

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
    auto server = std::make_unique<httplib::Server>();
    server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        if (OnCommandGet) {
            OnCommandGet(request, response);
        } else {
            response.status = 404;
        }
    });
    // One request per connection: a browser's idle connection must not keep
    // the server from stopping.
    server->set_keep_alive_max_count(1);
    server->set_read_timeout(5, 0);
    if (!server->bind_to_port(BindAddress, DefaultPort)) {
        throw EKorlumaxError(QString("Cannot listen on %1:%2").arg(BindAddress).arg(DefaultPort));
    }
    // The thread uses this plain pointer, so the server must outlive it.
    httplib::Server* raw = server.get();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([raw, ended] {
        raw->listen_after_bind();
        *ended = true;
    });
    // stop() only ends a server that has begun to listen.
    while (!raw->is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (*ended) {
        // A std::thread that is still joinable when destroyed ends the program, so it is joined
        // before the throw.
        thread_.join();
        throw EKorlumaxError(QString("Cannot listen on %1:%2").arg(BindAddress).arg(DefaultPort));
    }
    server_ = std::move(server);
    port_ = DefaultPort;
}

// The join waits for running handlers, so OnCommandGet must not switch the server off.
void THttpServer::Stop() {
    if (!server_) return;
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    port_ = 0;
}
