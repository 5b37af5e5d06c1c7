// The sign-in redirect server: the input is sent as it stands, as a client's
// bytes on one connection to the server while a sign-in waits for its
// redirect. No input completes the sign-in (it cannot know the sign-in's
// state), and after each the server still answers a redirect.
#include "fuzz/fuzz_support.h"

#include "app/Main.h"
#include "options/OptionsMenu.h"
#include "core/HttpServer.h"
#include "screens/YoutubeHandler.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int Port = 0;

// Sends the bytes on a new connection, closes its sending side when asked
// (a client that sends no more) and reads the answer until the server closes
// or the time is up.
QByteArray Exchange(const QByteArray& bytes, int seconds, bool closeSending) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(Port));
    FUZZ_CHECK(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0,
               "the redirect server takes no connection");
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may close early on a request it refuses
        sent += n;
    }
    if (closeSending) shutdown(fd, SHUT_WR);
    QByteArray answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd poller{fd, POLLIN, 0};
        if (poll(&poller, 1, 100) <= 0) continue;
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        answer.append(buffer, n);
    }
    close(fd);
    return answer;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        Port = FreePort();
        WriteServices({{"redirect_port", QString::number(Port)},
                       {"google_auth", "http://127.0.0.1:9"},
                       {"google_token", "http://127.0.0.1:9"},
                       {"google_client_id", "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com"},
                       {"google_client_secret", "GOCSPX-abcdefghijklmnopqrstuvwxyz01"}});
        StartProgramOnce();
        // Signed out: the sign-in starts the server and waits for the redirect.
        Tfr_options::setOption("ytexpires", "");
        YoutubeHandlerInst->RefreshAccessToken();
        FUZZ_CHECK(frm_main->IdHTTPServer->Active(), "the sign-in did not start the server");
        return true;
    }();
    (void)ready;

    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray answer = Exchange(input, 10, true);
    FUZZ_CHECK(!answer.contains(TYoutubeHandler::SignInCompleteText), "a redirect without the state was taken");

    const QByteArray redirect = Exchange("GET /?code=4%2F0Aab&state=not-this-one HTTP/1.1\r\n"
                                         "Host: 127.0.0.1\r\nConnection: close\r\n\r\n",
                                         10, false);
    FUZZ_CHECK(redirect.startsWith("HTTP/1.1 400"), "a redirect after the input got: " + QString::fromLatin1(redirect.left(200)));
    return 0;
}
