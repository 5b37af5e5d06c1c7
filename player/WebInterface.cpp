#include "player/WebInterface.h"

#include <QUrlQuery>
#include <httplib.h>

namespace {
// Requests are a path and a short form; anything longer is no request of ours.
constexpr size_t MaxBodyBytes = 4096;
constexpr time_t ReadTimeoutSeconds = 2;

// The command id of a request: "wm_command" in the query, or in a form body.
std::optional<int> CommandIdOf(const httplib::Request& request) {
    std::string value = request.get_param_value("wm_command");
    if (value.empty()) {
        const QUrlQuery form(QString::fromUtf8(request.body.data(), qsizetype(request.body.size())));
        value = form.queryItemValue("wm_command").toStdString();
    }
    bool ok = false;
    const int id = QString::fromStdString(value).trimmed().toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

const char* CommandPage = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>MPC-HC WebServer - Command</title>\n</head>\n<body></body>\n</html>\n";
}  // namespace

TWebInterface::TWebInterface(TStatusSource status, TCommandSink command, QString version)
    : status_(std::move(status)), command_(std::move(command)), version_(std::move(version)),
      server_(std::make_unique<httplib::Server>()) {
    server_->set_payload_max_length(MaxBodyBytes);
    server_->set_read_timeout(ReadTimeoutSeconds, 0);
    server_->set_write_timeout(ReadTimeoutSeconds, 0);
    server_->set_keep_alive_timeout(1);
    Route();
}

TWebInterface::~TWebInterface() { Stop(); }

void TWebInterface::Route() {
    server_->Get("/variables.html", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(StatusPage(status_(), version_), "text/html; charset=utf-8");
    });
    const auto command = [this](const httplib::Request& request, httplib::Response& response) {
        if (const std::optional<int> id = CommandIdOf(request)) command_(*id);
        response.set_content(CommandPage, "text/html; charset=utf-8");
    };
    server_->Get("/command.html", command);
    server_->Post("/command.html", command);
}

bool TWebInterface::Start(quint16 port, QString& error) {
    if (!server_->bind_to_port("127.0.0.1", port)) {
        error = QStringLiteral("the web interface cannot listen on 127.0.0.1:%1").arg(port);
        return false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void TWebInterface::Stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}
