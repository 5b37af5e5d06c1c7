// The player's status page ("/variables.html") as the program's poll takes
// it every second while a film plays: the input is the reply's body.
#include "fuzz/fuzz_support.h"

#include "app/StatusPage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    THttpOutcome outcome;
    outcome.Ok = true;
    outcome.Reply.Body = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));

    TMPCStatus status;
    bool positionRead = false;
    const bool read = ReadStatusReply(outcome, status, positionRead);
    FUZZ_CHECK(read || (status.FileName.isEmpty() && !positionRead), "a reply not read that filled the record");
    FUZZ_CHECK(positionRead || status.PositionMS == 0, "a position without a readable position element");
    FUZZ_CHECK(status.State == TMPCState::mpcStopped || status.State == TMPCState::mpcPaused ||
                   status.State == TMPCState::mpcPlaying,
               "a state outside the three");
    return 0;
}
