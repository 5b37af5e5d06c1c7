// The Twitch list of the main window: the channels the configured account
// follows, each with its live state, listed into the file list.
#include "shell/Main.h"

#include "library/JSONRequests.h"
#include "shell/Errors.h"
#include "shell/HttpClient.h"
#include "shell/Logging.h"
#include "shell/Messages.h"
#include "shell/OptionsMenu.h"
#include "shell/Services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <vector>

namespace {
const char* const OnlineText = "--Online--";
const char* const OfflineText = "Offline";

// A reply that is not what the Twitch API answers.
class ETwitchReplyError : public EKorlumaxError {
public:
    using EKorlumaxError::EKorlumaxError;
};

struct TFollowedChannel {
    QString DisplayName;  // "display_name"
    QString Login;        // "name"
    QString Id;           // "_id", which the live-state request names
};

QString PathSegment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString FollowsUrl(const QString& userId) {
    return ServiceSetting("twitch_api") + "/kraken/users/" + PathSegment(userId) + "/follows/channels";
}

QString StreamUrl(const QString& channelId) {
    return ServiceSetting("twitch_api") + "/kraken/streams/" + PathSegment(channelId);
}

QJsonObject ReplyObject(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) throw ETwitchReplyError("The reply is no JSON object");
    return document.object();
}

QJsonObject ObjectMember(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    if (!value.isObject()) throw ETwitchReplyError("Value '" + name + "' not found");
    return value.toObject();
}

// The whole reply is read before anything is listed, so a reply that is not
// the one described lists nothing.
std::vector<TFollowedChannel> ReadFollows(const QByteArray& body) {
    const QJsonValue follows = ReplyObject(body).value("follows");
    if (!follows.isArray()) throw ETwitchReplyError("Value 'follows' not found");
    std::vector<TFollowedChannel> channels;
    for (const QJsonValue& follow : follows.toArray()) {
        if (!follow.isObject()) throw ETwitchReplyError("Value 'channel' not found");
        const QJsonObject channel = ObjectMember(follow.toObject(), "channel");
        channels.push_back({JsonText(channel, "display_name"), JsonText(channel, "name"), JsonText(channel, "_id")});
    }
    return channels;
}

// Twitch answers "stream": null while the channel is not live.
QString ReadLiveState(const QByteArray& body) {
    const QJsonObject reply = ReplyObject(body);
    if (!reply.contains("stream")) throw ETwitchReplyError("Value 'stream' not found");
    return reply.value("stream").isNull() ? OfflineText : OnlineText;
}
}  // namespace

void Tfrm_main::ListTwitchFollows(const QString&) {
    // A listing stands for itself: channels of an earlier one would be listed
    // twice and shift the file list's rows against the channels they open.
    TwitchChannels.clear();
    const QString userId = GetTwitchUserId(GetOption("twitchuser", ""));

    std::vector<TFollowedChannel> follows;
    try {
        follows = ReadFollows(IdHTTP().GetText(FollowsUrl(userId), TwitchRequest()));
    } catch (const std::exception& e) {
        logging("error: " + ExceptionMessage(e));
        return;
    }

    for (const TFollowedChannel& follow : follows) {
        TwitchChannels.push_back({follow.DisplayName, follow.Login, QString()});
        QString state;
        try {
            state = ReadLiveState(IdHTTP().GetText(StreamUrl(follow.Id), TwitchRequest()));
        } catch (const std::exception& e) {
            ShowMessage("error:" + ExceptionMessage(e));
            return;
        }
        TwitchChannels.back().Online = state;
    }

    for (const TTwitchCh& channel : TwitchChannels) {
        fileList->AddItem(channel.Name + " (" + channel.Online + ")", imgTwitchChannel);
    }
    if (fileList->count() > 0) fileList->item(0)->setText("Home");
}
