// The bundled player's web interface: the input is sent as it stands, as a
// client's bytes on one connection. A command is carried out only for the one
// request the interface answers, and only with a 200 (never for a request
// from another site); after each input the status page still answers.
#include "fuzz/fuzz_support.h"

#include "player/WebInterface.h"

#include <atomic>
#include <httplib.h>

namespace {
int Port = 0;
std::atomic<int> Commands{0};

TPlayerStatus Playing() {
    TPlayerStatus status;
    status.FilePath = "/media/Films/Alien.mkv";
    status.State = TPlayState::Playing;
    status.PositionMs = 60000;
    status.DurationMs = 7200000;
    return status;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TWebInterface* web = [] {
        Port = FreePort();
        auto* interface = new TWebInterface(Playing, [](int) { ++Commands; }, "4.4");
        QString error;
        FUZZ_CHECK(interface->Start(quint16(Port), error), error);
        return interface;
    }();
    (void)web;

    Commands = 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray answer = Exchange(Port, input, 10, true);
    FUZZ_CHECK(Commands <= 1, QString("%1 commands from one connection").arg(int(Commands)));
    if (Commands == 1) {
        FUZZ_CHECK(answer.startsWith("HTTP/1.1 200 "), "a command with the answer " + QString::fromLatin1(answer.left(40)));
    }

    httplib::Client client("127.0.0.1", Port);
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    const auto status = client.Get("/variables.html");
    FUZZ_CHECK(status && status->status == 200 && status->body.find("Alien.mkv") != std::string::npos,
               "the status page no longer answers after the input");
    return 0;
}
