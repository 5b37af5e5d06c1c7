// The YouTube readers: the subscriptions, a channel's uploads, the token
// endpoint's reply, and the stored expiry of the access token. The input
// holds these four parts separated by PartSeparator.
#include "fuzz/fuzz_support.h"

#include "options/OptionsMenu.h"
#include "core/Dates.h"
#include "core/Errors.h"
#include "screens/YoutubeHandler.h"

#include <cmath>

namespace {
// 1 January 10000 as a date-time number: it and later moments do not exist.
constexpr double AfterLastSerial = 2958466.0;

// A negative `days` gives a moment already past: RefreshToken passes -1 for an expired token,
// ReadLists 30 for a current one.
QString SerialIn(int days) { return FormatSerial(DateTimeToSerial(Now().addDays(days))); }

// Sets the expiry and access token itself, because RefreshToken leaves its own expiry in the same
// options after the previous input.
void ReadLists(TYoutubeHandler& handler, const QByteArray& subscriptions, const QByteArray& uploads) {
    Tfr_options::setOption("ytexpires", SerialIn(30));
    Tfr_options::setOption("ytaccess", "access-token");
    // The replies are captured by value, so the handler stays usable after this function returns.
    TReplyServer::Instance().SetHandler([=](const std::string&, const std::string& path) {
        // Requests are told apart by path alone: whatever lacks "playlistItems" gets the
        // subscriptions reply.
        if (path.find("playlistItems") != std::string::npos) return TServedReply{200, uploads};
        return TServedReply{200, subscriptions};
    });
    for (const TYoutubeChannelPtr& channel : handler.GetSubscribedChannels()) FUZZ_CHECK(channel, "a null channel");
    auto channel = std::make_shared<TYoutubeChannel>();
    channel->Id = "UCabcdefghijklmnopqrstuv";
    channel->PlaylistId = "UULFabcdefghijklmnopqrstuv";
    for (const TYoutubeVideoPtr& video : handler.GetChannelVideos(channel)) FUZZ_CHECK(video, "a null video");
}

void RefreshToken(TYoutubeHandler& handler, const QByteArray& tokenReply) {
    Tfr_options::setOption("ytexpires", SerialIn(-1));
    Tfr_options::setOption("ytrefresh", "refresh-token");
    TReplyServer::Instance().Serve(tokenReply);
    try {
        handler.RefreshAccessToken();
    } catch (const std::exception&) {
        // A reply refused with an exception is a permitted outcome, and the stored expiry is then
        // not checked.
        return;
    }
    // A stored expiry reads back as a moment.
    const QString expires = GetOption("ytexpires");
    const double serial = ParseSerial(expires);
    // The upper bound already fails for NaN and positive infinity; isfinite also rules out
    // negative infinity.
    FUZZ_CHECK(std::isfinite(serial) && serial < AfterLastSerial, "the stored expiry " + expires);
    (void)TYoutubeHandler::TokenIsValid(expires);
}

// The stored text may be anything: a conversion error is accepted, but a number past the last date
// must not count as valid. So "2958466" has to be refused, while "2958465.5" may go either way.
void ReadExpiry(const QString& stored) {
    bool valid = false;
    try {
        valid = TYoutubeHandler::TokenIsValid(stored);
    } catch (const EConvertError&) {
        return;
    }
    bool number = false;
    const double serial = stored.trimmed().toDouble(&number);
    if (number && serial >= AfterLastSerial) FUZZ_CHECK(!valid, "a token valid until " + stored);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and kept for all inputs; the service addresses are written before the options are
    // loaded and the handler is made.
    static TYoutubeHandler* handler = [] {
        const QString base = TReplyServer::Instance().BaseUrl();
        WriteServices({{"youtube_api", base},
                       {"google_token", base},
                       {"google_auth", base},
                       {"google_client_id", "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com"},
                       {"google_client_secret", "GOCSPX-abcdefghijklmnopqrstuvwxyz01"}});
        Tfr_options::LoadOptions();
        return new TYoutubeHandler;
    }();
    // The four parts are indexed without a size check, so SplitInput has to return at least four
    // entries, even for an empty input.
    const QList<QByteArray> parts = SplitInput(data, size, 4);
    ReadLists(*handler, parts[0], parts[1]);
    RefreshToken(*handler, parts[2]);
    ReadExpiry(QString::fromUtf8(parts[3]));
    return 0;
}
