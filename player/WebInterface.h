#pragma once
// The player's web interface, as MPC-HC's: "/variables.html" (the status
// page) and "/command.html" (wm_command=ID, in the query or a form body). It
// listens on 127.0.0.1 only and answers on threads of its own, so a slow,
// broken or oversized request holds up neither playing nor other requests.
#include "player/StatusPage.h"

#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

class TWebInterface {
public:
    using TStatusSource = std::function<TPlayerStatus()>;
    using TCommandSink = std::function<void(int commandId)>;

    TWebInterface(TStatusSource status, TCommandSink command, QString version);
    ~TWebInterface();
    TWebInterface(const TWebInterface&) = delete;
    TWebInterface& operator=(const TWebInterface&) = delete;

    // False with `error` when the port cannot be had.
    bool Start(quint16 port, QString& error);
    void Stop();

private:
    void Route();

    TStatusSource status_;
    TCommandSink command_;
    QString version_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};
