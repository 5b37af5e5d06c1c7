/*
 * Answers a YouTube client's subscription, playlist, token and thumbnail requests from lists that
 * a test fills in. FakeYoutube registers its handlers in the constructor, and they read its public
 * members anew at each request, so a test can change channels, uploads or the accepted token
 * between two requests, but not while one is under way, as they run on the server's threads. An
 * API request first passes Refused; then Page cuts one page out of the list and a lambda builds
 * each item, from which RemoveMember takes the member named in Omit. The picture URLs in the
 * replies lead back to the same server unless a channel brings its own.
 */
#pragma once
// A fake YouTube Data API and Google token endpoint on 127.0.0.1 that
// answers subscriptions and playlist items as the real API does (paging
// tokens, error objects) and serves the thumbnails; with sample channels
// and videos.
#include "screens/YoutubeHandler.h"
#include "tests/Fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <optional>

namespace fake_youtube {

// The API takes CurrentToken at first, and the token endpoint hands out FreshToken. To have the
// new token accepted, a test must set AcceptedToken itself.
inline const QString CurrentToken = "ya29.current-access";
inline const QString FreshToken = "ya29.fresh-access";
inline const QString RefreshToken = "1//refresh-token";

// --- The fake YouTube Data API ---------------------------------------------------------

struct TSampleChannel {
    QString Id;
    QString Title;
    QString Description;
    QString ThumbnailUrl;  // empty: a picture of the fake server
    QString Omit;          // a member left out of the reply ("snippet.resourceId")
};

// Videos fills these members by position, so their order matters.
struct TSampleVideo {
    QString Id;
    QString Title;
    // A dotted path as in TSampleChannel; left empty, the item stays whole.
    QString Omit;
};

// Encodes slashes and spaces too, so an id stays a single segment of a URL path.
inline QString Encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// The size is only announced: a channel's "default" entry says 88 x 88 while the picture behind it
// is 240 x 240.
inline QJsonObject Thumbnail(const QString& url, int width, int height) {
    return {{"url", url}, {"width", width}, {"height", height}};
}

// Removes the member at a dotted path ("snippet.thumbnails.medium").
inline void RemoveMember(QJsonObject& object, const QString& path) {
    // Items without an Omit come here with an empty path and stay as they are.
    if (path.isEmpty()) return;
    // "snippet.thumbnails.medium" splits into "snippet" and "thumbnails.medium"; the recursion
    // goes down until no rest is left.
    const QString first = path.section('.', 0, 0);
    const QString rest = path.section('.', 1);
    if (rest.isEmpty()) {
        object.remove(first);
        return;
    }
    // toObject gives a copy, so the changed object has to be inserted again below or the removal
    // would be lost.
    QJsonObject inner = object.value(first).toObject();
    RemoveMember(inner, rest);
    object.insert(first, inner);
}

// An error as the API gives it.
inline TFakeReply ApiError(int status, const QString& reason, const QString& message) {
    // The code in the body repeats the HTTP status. The status word has two cases: UNAUTHENTICATED
    // for 401 and NOT_FOUND for the rest.
    const QJsonObject error{{"code", status},
                            {"message", message},
                            {"errors", QJsonArray{QJsonObject{{"message", message}, {"domain", "global"},
                                                              {"reason", reason}}}},
                            {"status", status == 401 ? "UNAUTHENTICATED" : "NOT_FOUND"}};
    return JsonReply(QJsonObject{{"error", error}}, status);
}

class FakeYoutube {
public:
    FakeYoutube() {
        Server.Route("/youtube/v3/subscriptions", [this](const TRecordedRequest& r) { return Subscriptions(r); });
        Server.Route("/youtube/v3/playlistItems", [this](const TRecordedRequest& r) { return PlaylistItems(r); });
        // The request is not looked at: whatever refresh token it brings, the answer is
        // FreshToken, and AcceptedToken stays unchanged.
        Server.Route("/token", [this](const TRecordedRequest&) {
            if (TokenFails) return TFakeReply{500, "{\"error\":\"internal_failure\"}"};
            return JsonReply(QJsonObject{{"access_token", FreshToken}, {"expires_in", 3599},
                                         {"token_type", "Bearer"}, {"scope", TYoutubeHandler::Scope}});
        });
        Server.RoutePrefix("/ch/", [this](const TRecordedRequest& r) { return Picture(r, 240, 240); });
        Server.RoutePrefix("/vi/", [this](const TRecordedRequest& r) { return Picture(r, 640, 480); });
    }

    QString Base() const { return Server.BaseUrl(); }
    QString ChannelPicture(const QString& id) const { return Base() + "/ch/" + Encoded(id) + "/s240.jpg"; }
    QString VideoPicture(const QString& id) const { return Base() + "/vi/" + Encoded(id) + "/sddefault.jpg"; }

    // The requests to a path (or to every path under a prefix ending in "/").
    std::vector<TRecordedRequest> Requests(const QString& path) const {
        // "/ch/" collects the requests for channel pictures, while "/token" matches that exact
        // path only. The result is a copy and does not grow with later requests.
        std::vector<TRecordedRequest> found;
        for (const auto& request : Server.Requests()) {
            if (path.endsWith('/') ? request.Path.startsWith(path) : request.Path == path) found.push_back(request);
        }
        return found;
    }
    int Count(const QString& path) const { return int(Requests(path).size()); }

    FakeWebServer Server;
    QString AcceptedToken = CurrentToken;  // the access token the API takes
    QList<TSampleChannel> Channels;        // the user's subscriptions
    QMap<QString, QList<TSampleVideo>> Uploads;  // by playlist id
    QMap<QString, TFakeReply> Overrides;   // by path: answered instead
    QStringList MissingPictures;           // ids whose thumbnail answers 404
    // While true, the token endpoint answers 500; the API paths are not affected.
    bool TokenFails = false;

private:
    // The API's paging: "maxResults" items from "pageToken" on, a token for the next page.
    template <typename TItems, typename TMake>
    QJsonObject Page(const TRecordedRequest& r, const QString& kind, const TItems& all, TMake make) const {
        // A request without maxResults gets pages of 5.
        const int size = r.Params.value("maxResults", "5").toInt();
        // "page-10" gives offset 10; a missing token gives an empty text, which toInt turns into
        // 0, the first page.
        const int offset = r.Params.value("pageToken").section('-', 1).toInt();
        QJsonArray items;
        // With 12 items, size 5 and offset 10, i runs over 10 and 11. The lambda gets the index in
        // the whole list, so positions run on from page to page.
        for (int i = offset; i < all.size() && i < offset + size; ++i) items.append(make(all[i], i));
        QJsonObject reply{{"kind", kind},
                          {"etag", "etag-page"},
                          {"items", items},
                          {"pageInfo", QJsonObject{{"totalResults", int(all.size())}, {"resultsPerPage", size}}}};
        // 12 items in fives give "page-5", then "page-10", then no token, which ends the paging.
        // Exactly 10 items end after the second page, without an empty third.
        if (offset + size < all.size()) reply.insert("nextPageToken", QString("page-%1").arg(offset + size));
        // The lower bound matters when the page size changes on the way: offset 3 with size 5
        // gives "page-0", not a negative offset.
        if (offset > 0) reply.insert("prevPageToken", QString("page-%1").arg(qMax(0, offset - size)));
        return reply;
    }

    // Gives the reply that takes the place of the normal one, or nothing when the request may go
    // on. An override comes before the token check, so it also answers requests with a wrong
    // token.
    std::optional<TFakeReply> Refused(const TRecordedRequest& r) const {
        if (Overrides.contains(r.Path)) return Overrides.value(r.Path);
        // The server stores header names in lower case, hence "authorization".
        if (r.Headers.value("authorization") != "Bearer " + AcceptedToken) {
            return ApiError(401, "authError", "Request had invalid authentication credentials.");
        }
        return std::nullopt;
    }

    TFakeReply Subscriptions(const TRecordedRequest& r) const {
        if (auto refused = Refused(r)) return *refused;
        return JsonReply(Page(r, "youtube#subscriptionListResponse", Channels, [this](const TSampleChannel& c, int) {
            const QString picture = c.ThumbnailUrl.isEmpty() ? ChannelPicture(c.Id) : c.ThumbnailUrl;
            const QJsonObject snippet{
                {"publishedAt", "2021-05-04T10:11:12.345Z"},
                {"title", c.Title},
                {"description", c.Description},
                {"resourceId", QJsonObject{{"kind", "youtube#channel"}, {"channelId", c.Id}}},
                {"channelId", "UCmyOwnChannel0000000000"},
                {"thumbnails", QJsonObject{{"default", Thumbnail(picture, 88, 88)},
                                           {"medium", Thumbnail(picture, 240, 240)},
                                           {"high", Thumbnail(picture, 800, 800)}}}};
            QJsonObject item{{"kind", "youtube#subscription"},
                             {"etag", "etag-" + c.Id},
                             {"id", "sub-" + c.Id},
                             {"snippet", snippet},
                             {"contentDetails", QJsonObject{{"totalItemCount", 12}, {"newItemCount", 0},
                                                            {"activityType", "all"}}}};
            // Removed last, from the finished item, so Omit can name a top-level member such as
            // "contentDetails" as well as a nested one.
            RemoveMember(item, c.Omit);
            return item;
        }));
    }

    TFakeReply PlaylistItems(const TRecordedRequest& r) const {
        if (auto refused = Refused(r)) return *refused;
        const QString playlist = r.Params.value("playlistId");
        // An unknown playlist is an error, but a known one with an empty list gives a normal reply
        // without items.
        if (!Uploads.contains(playlist)) {
            return ApiError(404, "playlistNotFound",
                            "The playlist identified with the request's playlistId parameter cannot be found.");
        }
        const QList<TSampleVideo> videos = Uploads.value(playlist);
        return JsonReply(Page(r, "youtube#playlistItemListResponse", videos, [&](const TSampleVideo& v, int i) {
            const QString picture = VideoPicture(v.Id);
            // The day follows the index and starts again after 28, so it is valid in February:
            // index 0 gives 01, 27 gives 28 and 28 gives 01. Dropping the four characters "UULF"
            // and putting "UC" in front undoes UploadsOf.
            const QJsonObject snippet{
                {"publishedAt", QString("2024-02-%1T17:00:00Z").arg(i % 28 + 1, 2, 10, QChar('0'))},
                {"channelId", "UC" + playlist.mid(4)},
                {"title", v.Title},
                {"description", "About " + v.Title},
                {"thumbnails", QJsonObject{{"default", Thumbnail(picture, 120, 90)},
                                           {"medium", Thumbnail(picture, 320, 180)},
                                           {"high", Thumbnail(picture, 480, 360)},
                                           {"standard", Thumbnail(picture, 640, 480)}}},
                {"channelTitle", "Uploader"},
                {"playlistId", playlist},
                {"position", i},
                {"resourceId", QJsonObject{{"kind", "youtube#video"}, {"videoId", v.Id}}},
                {"videoOwnerChannelTitle", "Uploader"},
                {"videoOwnerChannelId", "UC" + playlist.mid(4)}};
            QJsonObject item{{"kind", "youtube#playlistItem"}, {"etag", "etag-" + v.Id}, {"id", "item-" + v.Id},
                             {"snippet", snippet}};
            RemoveMember(item, v.Omit);
            return item;
        }));
    }

    TFakeReply Picture(const TRecordedRequest& r, int width, int height) const {
        for (const QString& id : MissingPictures) {
            // The slashes make the whole id count: a missing "a-1" does not hide the picture of
            // "a-10".
            if (r.Path.contains("/" + id + "/")) return TFakeReply{404, "not found", "text/plain"};
        }
        return JpegReply(width, height);
    }
};

// Sample channels with ids of the real form ("UC" and 22 characters).
inline TSampleChannel Channel(int i) {
    // Channel 7 gets "UC00007abcdefghijklmnopq": five digits and 17 letters make the 22
    // characters, so i should have at most five digits.
    const QString id = QString("UC%1abcdefghijklmnopq").arg(i, 5, 10, QChar('0'));
    return {id, QString("Channel %1").arg(i), QString("What channel %1 is about.").arg(i), {}, {}};
}
// "UC00007..." becomes "UULF00007...", the key to use in Uploads for that channel.
inline QString UploadsOf(const TSampleChannel& channel) { return "UULF" + channel.Id.mid(2); }
// Videos("a", 2) gives the ids "a-0" and "a-1"; a different prefix for each playlist keeps the ids
// apart.
inline QList<TSampleVideo> Videos(const QString& prefix, int count) {
    QList<TSampleVideo> videos;
    for (int i = 0; i < count; ++i) videos.append({QString("%1-%2").arg(prefix).arg(i), QString("%1 video %2").arg(prefix).arg(i), {}});
    return videos;
}

}  // namespace fake_youtube
