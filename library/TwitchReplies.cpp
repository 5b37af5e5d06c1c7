/*
 * Turns the JSON bodies of Twitch replies into a list of followed channels or a live-state text,
 * throwing ETwitchReplyError when the expected structure is absent, so that a bad reply differs
 * from an empty list or an offline channel.
 */
#include "library/TwitchReplies.h"

#include "core/Errors.h"
#include "library/JSONRequests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const char* const OnlineText = "--Online--";
const char* const OfflineText = "Offline";

// A reply that is not what the Twitch API answers.
class ETwitchReplyError : public EKorlumaxError {
public:
    using EKorlumaxError::EKorlumaxError;
};

QJsonObject ReplyObject(const QByteArray& body) {
    // Malformed or empty input parses to a null document, so it fails the same test as a valid
    // array.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) throw ETwitchReplyError("The reply is no JSON object");
    return document.object();
}

QJsonObject ObjectMember(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    if (!value.isObject()) throw ETwitchReplyError("Value '" + name + "' not found");
    return value.toObject();
}
}  // namespace

std::vector<TFollowedChannel> ReadFollows(const QByteArray& body) {
    const QJsonValue follows = ReplyObject(body).value("follows");
    if (!follows.isArray()) throw ETwitchReplyError("Value 'follows' not found");
    std::vector<TFollowedChannel> channels;
    // One bad entry throws and discards the channels read so far; an empty array gives an empty
    // list.
    for (const QJsonValue& follow : follows.toArray()) {
        if (!follow.isObject()) throw ETwitchReplyError("Value 'channel' not found");
        const QJsonObject channel = ObjectMember(follow.toObject(), "channel");
        channels.push_back({JsonText(channel, "display_name"), JsonText(channel, "name"), JsonText(channel, "_id")});
    }
    return channels;
}

QString ReadLiveState(const QByteArray& body) {
    const QJsonObject reply = ReplyObject(body);
    // A missing key reads as undefined, not null, and would pass for online below; {"stream":
    // null} gives "Offline".
    if (!reply.contains("stream")) throw ETwitchReplyError("Value 'stream' not found");
    return reply.value("stream").isNull() ? OfflineText : OnlineText;
}
