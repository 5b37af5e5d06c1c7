// The update check's reader: the input is the update endpoint's reply. A
// reply that is not the one described answers "no update".
#include "fuzz/fuzz_support.h"

#include "library/JSONRequests.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        WriteServices({{"update_host", TReplyServer::Instance().BaseUrl()}});
        return true;
    }();
    (void)ready;
    const QByteArray reply(reinterpret_cast<const char*>(data), qsizetype(size));
    TReplyServer::Instance().Serve(reply);
    const bool update = CheckForUpdate();
    if (update) {
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        FUZZ_CHECK(JsonText(object, "message") == "1", "an update without the message \"1\"");
    }
    return 0;
}
