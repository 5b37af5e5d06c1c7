#pragma once
// The replies of the Twitch API that the follows list reads.
#include <QByteArray>
#include <QString>
#include <vector>

struct TFollowedChannel {
    QString DisplayName;  // "display_name"
    QString Login;        // "name"
    QString Id;           // "_id", which the live-state request names
};

// The channels of a followed-channels reply, in order. The whole reply is
// read before anything is listed: a reply that is not the one described
// raises EKorlumaxError.
std::vector<TFollowedChannel> ReadFollows(const QByteArray& body);

// "--Online--" or "Offline" from a live-state reply ("stream" is null while
// the channel is not live); raises EKorlumaxError for any other reply.
QString ReadLiveState(const QByteArray& body);
