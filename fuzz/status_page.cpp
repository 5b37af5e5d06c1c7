// The player's status page ("/variables.html") as the program reads it
// every second while a film plays: the input is the page.
#include "fuzz/fuzz_support.h"

#include "app/Main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        WriteServices({{"player_status", TReplyServer::Instance().BaseUrl()}});
        StartProgramOnce();
        return true;
    }();
    (void)ready;
    const QByteArray page(reinterpret_cast<const char*>(data), qsizetype(size));
    TReplyServer::Instance().Serve(page, "text/html");

    bool positionRead = false;
    const TMPCStatus status = frm_main->GetMPCStatus(&positionRead);
    FUZZ_CHECK(positionRead || status.PositionMS == 0, "a position without a readable position element");
    FUZZ_CHECK(status.State == TMPCState::mpcStopped || status.State == TMPCState::mpcPaused ||
                   status.State == TMPCState::mpcPlaying,
               "a state outside the three");
    return 0;
}
