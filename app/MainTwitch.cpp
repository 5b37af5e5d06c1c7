// The Twitch list of the main window: the channels the configured account
// follows, each with its live state, listed into the file list.
#include "app/Main.h"

#include "options/OptionsMenu.h"
#include "core/Errors.h"
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/Services.h"
#include "library/JSONRequests.h"
#include "library/TwitchReplies.h"

#include <QUrl>
#include <vector>

namespace {
QString PathSegment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString FollowsUrl(const QString& userId) {
    return ServiceSetting("twitch_api") + "/kraken/users/" + PathSegment(userId) + "/follows/channels";
}

QString StreamUrl(const QString& channelId) {
    return ServiceSetting("twitch_api") + "/kraken/streams/" + PathSegment(channelId);
}
}  // namespace

void Tfrm_main::ListTwitchFollows(const QString&) {
    // A listing stands for itself: channels of an earlier one would be listed
    // twice and shift the file list's rows against the channels they open.
    TwitchChannels.clear();
    // Keys run while Twitch answers: the user may go home, or open the list
    // anew, meanwhile. A listing no longer shown stops after its request.
    const int listing = ++twitchListing_;
    const auto shown = [this, listing] { return listing == twitchListing_; };
    const QString login = GetOption("twitchuser", "");
    const QString userId = GetTwitchUserId(login);
    if (!shown()) return;
    // Without the account's id there are no follows to ask for.
    if (userId.isEmpty()) {
        logging("error: no Twitch user id for the login \"" + login + "\"");
        return;
    }

    std::vector<TFollowedChannel> follows;
    try {
        follows = ReadFollows(IdHTTP().GetText(FollowsUrl(userId), TwitchRequest()));
    } catch (const std::exception& e) {
        logging("error: " + ExceptionMessage(e));
        return;
    }
    if (!shown()) return;

    std::vector<TTwitchCh> channels;
    for (const TFollowedChannel& follow : follows) {
        channels.push_back({follow.DisplayName, follow.Login, QString()});
        QString state;
        try {
            state = ReadLiveState(IdHTTP().GetText(StreamUrl(follow.Id), TwitchRequest()));
        } catch (const std::exception& e) {
            if (!shown()) return;
            TwitchChannels = channels;  // the channels read so far stay
            ShowMessage("error:" + ExceptionMessage(e));
            return;
        }
        if (!shown()) return;
        channels.back().Online = state;
    }
    TwitchChannels = channels;

    for (const TTwitchCh& channel : TwitchChannels) {
        fileList->AddItem(channel.Name + " (" + channel.Online + ")", imgTwitchChannel);
    }
    if (fileList->count() > 0) fileList->item(0)->setText("Home");
}
