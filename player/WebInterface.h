#pragma once
// The player's web interface, as MPC-HC's: "/variables.html" (the status
// page) and "/command.html" (wm_command=ID, in the query or a form posted to
// it). It listens on 127.0.0.1 only, on a port of its own (a second player
// started with the same settings gets none), and answers on a thread of its
// own that no slow, broken or oversized request holds up, so playing and the
// program's status poll go on. A request that says it comes from another
// site (a web page in the user's browser, or a host name of another site
// turned to this machine) is refused, and so is a prefetch or prerender; a
// browser's command is taken only from a page of the player's own. A command
// the player does not carry out is answered with an error status.
#include "core/HttpServer.h"
#include "player/StatusPage.h"

#include <QString>
#include <functional>

class TWebInterface {
public:
    using TStatusSource = std::function<TPlayerStatus()>;
    // False when the player does not carry the command out.
    using TCommandSink = std::function<bool(int commandId)>;

    TWebInterface(TStatusSource status, TCommandSink command, QString version);
    TWebInterface(const TWebInterface&) = delete;
    TWebInterface& operator=(const TWebInterface&) = delete;

    // False with `error` when the port cannot be had.
    bool Start(quint16 port, QString& error);
    void Stop();

private:
    void Answer(const httplib::Request& request, httplib::Response& response);
    void AnswerCommand(const httplib::Request& request, httplib::Response& response);

    TStatusSource status_;
    TCommandSink command_;
    QString version_;
    THttpServer server_;
};
