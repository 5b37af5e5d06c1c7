// The bundled player's web interface: the input is sent as a client's bytes
// on one connection, the player's port written 13579 in it. A command is
// carried out only for the one request the interface answers, only with a
// 200, and never for a request whose head names another site in its
// Sec-Fetch-Site or another host name in its Host, asks for a prefetch, or
// is a browser's command from elsewhere than the player's own pages; after
// each input the status page still answers.
#include "fuzz/fuzz_support.h"

#include "player/WebInterface.h"

#include <atomic>
#include <httplib.h>

namespace {
int Port = 0;
std::atomic<int> Commands{0};

// Whether the first request head of `input` plainly says it comes from
// another site: a browser's Sec-Fetch-Site "cross-site" or "same-site", a
// Host of another name than the loopback's, a prefetch or prerender
// (Sec-Purpose), or a browser's command (Sec-Fetch- headers) from anywhere
// but a page of the player's own.
bool NamesOtherSite(const QByteArray& input) {
    const qsizetype end = input.indexOf("\r\n\r\n");
    if (end < 0) return false;
    QList<QByteArray> lines = input.left(end).split('\n');
    const QByteArray target = lines[0].split(' ').value(1);
    const bool command = target.left(target.indexOf('?')) == "/command.html";
    bool fromBrowser = false;
    bool sameOrigin = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) break;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return false;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed().toLower();
        if (name == "sec-fetch-site" && (value == "cross-site" || value == "same-site")) return true;
        if (name == "sec-purpose") return true;
        const QByteArray hostName = value.contains(':') ? value.left(value.lastIndexOf(':')) : value;
        if (name == "host" && hostName != "127.0.0.1" && hostName != "localhost") return true;
        fromBrowser = fromBrowser || name.startsWith("sec-fetch-");
        sameOrigin = sameOrigin || (name == "sec-fetch-site" && value == "same-origin");
    }
    return command && fromBrowser && !sameOrigin;
}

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
        auto* interface = new TWebInterface(
            Playing,
            [](int) {
                ++Commands;
                return true;
            },
            "4.4");
        QString error;
        FUZZ_CHECK(interface->Start(quint16(Port), error), error);
        return interface;
    }();
    (void)web;

    Commands = 0;
    const QByteArray input =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).replace("13579", QByteArray::number(Port));
    const QByteArray answer = Exchange(Port, input, 10, true);
    FUZZ_CHECK(Commands <= 1, QString("%1 commands from one connection").arg(int(Commands)));
    FUZZ_CHECK(Commands == 0 || !NamesOtherSite(input), "a command from another site");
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
