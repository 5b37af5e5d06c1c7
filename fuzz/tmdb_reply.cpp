// The TMDB client's readers: the input is TMDB's reply to every request.
// Each routine answers with its result or its empty result; the page search
// asks for no more pages than TMDB serves.
#include "fuzz/fuzz_support.h"

#include "core/Errors.h"
#include "library/JSONRequests.h"

namespace {
// TMDB serves at most this many pages of a search.
constexpr int TmdbPageLimit = 500;
// Past this many requests the fake answers 404, which ends a page walk
// that does not bound itself.
constexpr int RequestsAnswered = TmdbPageLimit + 100;

void ServeLimited(const QByteArray& reply) {
    TReplyServer::Instance().SetHandler([reply](const std::string&, const std::string&) {
        if (TReplyServer::Instance().Requests() > RequestsAnswered) return TServedReply{404, "{}"};
        return TServedReply{200, reply};
    });
}

void CheckPages(const QByteArray& reply) {
    ServeLimited(reply);
    (void)SearchSeries("Harbour 2004", "2");
    const int requests = TReplyServer::Instance().Requests();
    FUZZ_CHECK(requests <= TmdbPageLimit, QString("the page search made %1 requests").arg(requests));
}

void ReadEveryReply(const QByteArray& reply) {
    ServeLimited(reply);
    (void)SearchSeriesId("Harbour");
    (void)SearchSeries("Harbour", "1");
    if (const TJsonObjectPtr serie = GetSerieJSON("1399")) {
        const QJsonArray seasons = serie->value("seasons").toArray();
        if (const TJsonObjectPtr season = FindSeason(seasons, "1")) {
            FUZZ_CHECK(JsonText(*season, "season_number") == "1", "FindSeason gave another season");
        }
    }
    TEpisodeAnswer answer = TEpisodeAnswer::Failed;
    const TJSEpisodePtr episode = GetEpisodeInfo("1399", "1", "2", &answer);
    if (answer == TEpisodeAnswer::Found) FUZZ_CHECK(episode, "an episode found without its answer");
    const int requests = TReplyServer::Instance().Requests();
    FUZZ_CHECK(!GetEpisodeInfo("1399", "1", "0") && TReplyServer::Instance().Requests() == requests,
               "episode 0 was asked for");
    (void)GetMovieJSON("603");
    (void)SearchMovie("The Matrix", "1999");
    if (const TJsonArrayPtr movies = SearchMovies("The Matrix", "1999")) {
        FUZZ_CHECK(!movies->isEmpty(), "an empty list of movies");
    }
    (void)GetMovieCredits("603");
    (void)FindMovieByImdbId("tt0133093");
    (void)GetMoviePosterUrlByImdbId("tt0133093");
    (void)GetMovieDbIdByImdbId("tt0133093");
    try {
        (void)GetReleaseDateByImdbId("tt0133093");
    } catch (const EConvertError&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        WriteServices({{"tmdb_api", TReplyServer::Instance().BaseUrl()},
                       {"tmdb_images", TReplyServer::Instance().BaseUrl()},
                       {"tmdb_key", "0123456789abcdef0123456789abcdef"}});
        return true;
    }();
    (void)ready;
    const QByteArray reply(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckPages(reply);
    ReadEveryReply(reply);
    return 0;
}
