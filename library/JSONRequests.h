#pragma once
// Requests to The Movie Database, API version 3. Each routine makes one
// request through IdHTTP() and returns its answer; on the user-interface
// thread messages run while it waits (keys, timers: no caller holds a raw
// pointer to a model object across a call). It catches the failure of its
// own request, logs one line that says why the request failed (the failure's
// text, "failed: HTTP 401 Unauthorized") and answers with its empty result
// (nullptr, 0 or empty text). Only ParseReleaseDate and GetReleaseDateByImdbId raise (and
// TProgramClosing ends a wait when the program quits).
//
// Reply members are read as text (JsonText): a string gives its characters, a
// number its decimal text, a JSON null "null" and a missing member "".
#include "core/HttpClient.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The answer of the episode request.
struct TJSEpisode {
    int Id = 0;       // TMDB episode id
    QString EpiName;  // "name"
    QString ImgLoc;   // "still_path": a path on the image host, or "null"
    QString AirDate;  // "air_date", "yyyy-MM-dd"
};
using TJSEpisodePtr = std::shared_ptr<TJSEpisode>;

// One search hit as the TMDB-id editors list it.
struct TJSONSearch {
    int Id = 0;
    QString Name;
    QString Language;
    QString Released;
    QString Overview;
};

// Parsed replies; nullptr stands for no reply. The caller owns what it gets.
using TJsonObjectPtr = std::shared_ptr<QJsonObject>;
using TJsonArrayPtr = std::shared_ptr<QJsonArray>;
using TJsonObjectListPtr = std::shared_ptr<QList<QJsonObject>>;

// Reply values as text.
QString JsonText(const QJsonValue& value);
QString JsonText(const QJsonObject& object, const QString& name);
// Whether a value read as text names something: not empty and not "null".
bool IsGivenText(const QString& text);

// A picture on TMDB's image host in full size: the host, "/t/p/original" and
// the reply's path. Empty for an empty or "null" path, which is never fetched.
QString TmdbImageUrl(const QString& path);

// Series. The search texts are sent percent-encoded as a whole, blanks as "%20".
int SearchSeriesId(const QString& query);
// A trailing year ("Harbour 2004") is split off and sent as "&year=".
TJsonObjectPtr SearchSeriesPage(const QString& query, const QString& page);
// TMDB serves no search page past this one.
constexpr int TmdbMaxPages = 500;
// pages "1": the results of page 1; any other value: those of pages 2 up to
// "total_pages" (at most TmdbMaxPages), ending early at a page that fails or
// has no results, or once `goOn` (asked before each further page) says no.
// nullptr when the first page fails.
TJsonObjectListPtr SearchSeries(const QString& query, const QString& pages,
                                const std::function<bool()>& goOn = {});
TJsonObjectPtr GetSerieJSON(const QString& id);
// The last element of seasons whose "season_number" reads as number.
TJsonObjectPtr FindSeason(const QJsonArray& seasons, const QString& number);
// How the episode request ended, for callers that must tell a TMDB without
// the episode from a request that failed.
enum class TEpisodeAnswer {
    Found,     // the reply holds an episode
    NotFound,  // TMDB answered without it: a 404, a reply without "id", or episode "0"
    Failed,    // no answer: no connection, a time-out, any other error status, no JSON
};
// nullptr without a request for episode "0". `answer`, when given, says how
// the request ended.
TJSEpisodePtr GetEpisodeInfo(const QString& seriesId, const QString& season, const QString& episode,
                             TEpisodeAnswer* answer = nullptr);

// Movies. id may be a TMDB id or an IMDb id; an empty or "null" id gives
// nullptr without a request.
TJsonObjectPtr GetMovieJSON(const QString& id);
// The movie searches take the title as plain text: it is sent percent-encoded
// as a whole with its blanks as "+" (callers pass the title as it is, without
// "+" for its blanks, so a "+" of the title reaches TMDB as one).
TJsonObjectPtr SearchMovie(const QString& query, const QString& year);
TJsonArrayPtr SearchMovies(const QString& query, const QString& year);
TJsonObjectPtr GetMovieCredits(const QString& id);

// Look-ups by IMDb id. An empty or "null" IMDb id sends nothing.
TJsonObjectPtr FindMovieByImdbId(const QString& imdbId);
// Empty when there is no movie result or its "poster_path" is null.
QString GetMoviePosterUrlByImdbId(const QString& imdbId);
// The TMDB id as text; empty when there is no movie result.
QString GetMovieDbIdByImdbId(const QString& imdbId);
// The release date of the first movie result; an invalid date when there is
// none. Raises EConvertError when its "release_date" is empty or malformed.
QDate GetReleaseDateByImdbId(const QString& imdbId);
// "yyyy-MM-dd"; raises EConvertError for any other text, the empty one included.
QDate ParseReleaseDate(const QString& text);

// The program's update check against the maker's endpoint ("update_host";
// empty: no check). True when the reply says a newer version exists. The
// request alone waits at most 3000 ms for the connection.
bool CheckForUpdate();

// The numeric Twitch user id of a login as text; empty when there is none or
// the request fails.
QString GetTwitchUserId(const QString& login);

// The headers every Twitch API request carries, and no other request; the
// client id goes to the Twitch host only.
THttpRequest TwitchRequest();
