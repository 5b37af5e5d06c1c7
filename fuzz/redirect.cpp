// The sign-in redirect server: the input is sent as it stands, as a client's
// bytes on one connection to the server while a sign-in waits for its
// redirect. No input completes the sign-in (it cannot know the sign-in's
// state), and after each the server still answers a redirect.
#include "fuzz/fuzz_support.h"

#include "app/Main.h"
#include "options/OptionsMenu.h"
#include "core/HttpServer.h"
#include "platform/Launcher.h"
#include "screens/YoutubeHandler.h"

namespace {
int Port = 0;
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
        // Signed out: the sign-in starts the server and waits for the redirect
        // once the browser has opened (here: as if it had).
        SetLauncherHook([](const QString&, const QStringList&) { return TLaunchResult{true, 0, {}, {}}; });
        Tfr_options::setOption("ytexpires", "");
        YoutubeHandlerInst->RefreshAccessToken();
        FUZZ_CHECK(frm_main->IdHTTPServer->Active(), "the sign-in did not start the server");
        return true;
    }();
    (void)ready;

    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray answer = Exchange(Port, input, 10, true);
    FUZZ_CHECK(!answer.contains(TYoutubeHandler::SignInCompleteText), "a redirect without the state was taken");

    const QByteArray redirect = Exchange(Port,
                                         "GET /?code=4%2F0Aab&state=not-this-one HTTP/1.1\r\nHost: 127.0.0.1:" +
                                             QByteArray::number(Port) + "\r\nConnection: close\r\n\r\n",
                                         10, false);
    FUZZ_CHECK(redirect.startsWith("HTTP/1.1 400"), "a redirect after the input got: " + QString::fromLatin1(redirect.left(200)));
    return 0;
}
