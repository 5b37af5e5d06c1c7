/*
 * Answers the web requests for the status page and for commands. Both GET and POST arrive in one
 * function that chooses by path; the status and the carrying out of commands come from two
 * functions given at construction. These are called while a request is being answered, so they
 * must be usable from the server's thread.
 */
#include "player/WebInterface.h"

#include "core/Errors.h"

#include <httplib.h>

namespace {
// The command id of a request: "wm_command" of its query or its form.
std::optional<int> CommandIdOf(const httplib::Request& request) {
    // A missing parameter reads as an empty string and fails like any other non-number: " 889 "
    // gives 889, "889x" gives nothing.
    bool ok = false;
    const int id = QString::fromStdString(request.get_param_value("wm_command")).trimmed().toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

const char* CommandPage = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>MPC-HC WebServer - Command</title>\n</head>\n<body></body>\n</html>\n";
const char* PageType = "text/html; charset=utf-8";
const char* TextType = "text/plain; charset=utf-8";
const char* CommandPath = "/command.html";
}  // namespace

TWebInterface::TWebInterface(TStatusSource status, TCommandSink command, QString version)
    : status_(std::move(status)), command_(std::move(command)), version_(std::move(version)) {
    // The handlers keep a pointer to this object, so it must stay where it is; a copy's server
    // would call back into the original.
    const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    };
    server_.OnCommandGet = answer;
    server_.OnCommandPost = answer;
    server_.RefuseOtherSites = true;
    server_.CommandPaths = {CommandPath};
}

void TWebInterface::Answer(const httplib::Request& request, httplib::Response& response) {
    if (request.path == CommandPath) {
        AnswerCommand(request, response);
    } else if (request.path == "/variables.html" && request.method == "GET") {
        response.set_content(StatusPage(status_(), version_), PageType);
    } else {
        response.status = 404;
        response.set_content("Not found.", TextType);
    }
}

void TWebInterface::AnswerCommand(const httplib::Request& request, httplib::Response& response) {
    const std::optional<int> id = CommandIdOf(request);
    if (!id) {
        response.status = 400;
        response.set_content("No command: wm_command must be a command id.", TextType);
    } else if (!command_(*id)) {
        response.status = 501;
        response.set_content("The player does not carry out command " + std::to_string(*id) + ".", TextType);
    } else {
        response.set_content(CommandPage, PageType);
    }
}

bool TWebInterface::Start(quint16 port, QString& error) {
    server_.DefaultPort = port;
    // A failure to start the server comes as an exception and leaves here as false with a message,
    // so the caller can go on without it.
    try {
        server_.SetActive(true);
        return true;
    } catch (const EKorlumaxError& e) {
        error = "the web interface is off: " + e.Message;
        return false;
    }
}

void TWebInterface::Stop() { server_.SetActive(false); }
