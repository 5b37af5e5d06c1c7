// The Twitch readers: the user look-up and the followed channels with their
// live state. The input holds three replies separated by PartSeparator: the
// user look-up's, the followed channels' and every live state's.
#include "fuzz/fuzz_support.h"

#include "screens/Controls.h"
#include "app/Main.h"
#include "options/OptionsMenu.h"
#include "core/Messages.h"
#include "library/JSONRequests.h"

#include <QListWidget>

namespace {
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        WriteServices({{"twitch_api", TReplyServer::Instance().BaseUrl()},
                       {"twitch_client_id", "abcdefghijklmnopqrstuvwxyz01234"}});
        StartProgramOnce();
        SetMessageBoxHook([](const QString&) {});
        Tfr_options::setOption("twitchuser", "someone");
        return true;
    }();
    (void)ready;
    const QList<QByteArray> parts = SplitInput(data, size, 3);
    const QByteArray users = parts[0], follows = parts[1], stream = parts[2];
    TReplyServer::Instance().SetHandler([=](const std::string&, const std::string& path) {
        if (EndsWith(path, "/follows/channels")) return TServedReply{200, follows};
        if (path.rfind("/kraken/streams/", 0) == 0) return TServedReply{200, stream};
        return TServedReply{200, users};
    });

    (void)GetTwitchUserId("someone");

    QListWidget* list = frm_main->fileList;
    list->clear();
    list->addItem("Loading Channels...");
    frm_main->ListTwitchFollows("someone");
    // Either nothing is listed or every channel read is, under "Home".
    if (list->count() > 1) {
        FUZZ_CHECK(list->item(0)->text() == "Home", list->item(0)->text());
        FUZZ_CHECK(size_t(list->count()) == TwitchChannels.size() + 1,
                   QString("%1 items for %2 channels").arg(list->count()).arg(TwitchChannels.size()));
    }
    list->clear();
    TwitchChannels.clear();
    return 0;
}
