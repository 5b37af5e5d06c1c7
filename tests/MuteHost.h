#pragma once
// A test host on 127.0.0.1 that takes every connection and never answers.
#include <QString>
#include <arpa/inet.h>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A host that takes every connection and never answers: a request to it
// waits until the client gives up.
class TMuteHost {
public:
    TMuteHost() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { TakeConnections(); });
    }
    ~TMuteHost() {
        ::shutdown(listener_, SHUT_RDWR);  // ends the accept
        thread_.join();
        ::close(listener_);
        for (int connection : connections_) ::close(connection);
    }
    QString BaseUrl() const { return QString("http://127.0.0.1:%1").arg(port_); }
    QString Url() const { return BaseUrl() + "/status"; }
    int Connections() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return int(connections_.size());
    }
    // Runs on the host's thread when a connection arrives; set before one can.
    std::function<void()> OnConnection;

private:
    void TakeConnections() {
        for (;;) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                connections_.push_back(connection);
            }
            if (OnConnection) OnConnection();
        }
    }
    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<int> connections_;
    std::thread thread_;
};
