/*
 * Sends the requests to TMDB, the update service and Twitch, and turns their JSON replies into
 * objects, ids, texts and dates. For TMDB, ApiUrl joins the address from parts that are already
 * encoded, Fetch sends it, and ParseObject or ReplyObject reads the body. A request that raises an
 * exception is logged by the function that made it and becomes null, 0, false or an empty value.
 * Single values are mostly read through JsonText, which gives a missing member as an empty text
 * and a JSON null as the word "null"; IsGivenText filters out both.
 */
#include "library/JSONRequests.h"

#include "core/Dates.h"
#include "core/Errors.h"
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "core/Services.h"

#include <QJsonDocument>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {
// One query key with its value as it goes on the wire.
struct TQueryItem {
    QString Key;
    // Must be fit for a URL already: ApiUrl joins it as it stands.
    QString Value;
};

// Works on the UTF-8 bytes and leaves pure ASCII, so fromLatin1 loses nothing. A "/", "&" or "="
// inside a value is encoded too and cannot start a new path part or query key. A plus sign becomes
// "%2B", which keeps it apart from the "+" that MovieSearchText writes for a blank.
QString Encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// A search text percent-encoded as a whole; blanks go as "%20" ...
QString SeriesSearchText(const QString& query) { return Encoded(query); }

// ... or, in the movie searches, as "+".
QString MovieSearchText(const QString& query) { return Encoded(query).replace("%20", "+"); }

QString ApiKeyValue() { return Encoded(TmdbApiKey()); }

// The API host, the path (its variable parts already encoded) and the query
// keys in the order given.
QString ApiUrl(const QString& path, const QList<TQueryItem>& query) {
    QStringList parts;
    for (const TQueryItem& item : query) parts << item.Key + "=" + item.Value;
    return TmdbApiHost() + path + (parts.isEmpty() ? QString() : "?" + parts.join('&'));
}

// GETs a URL; raises EHttpError (or another std::exception) on any failure.
QByteArray Fetch(const QString& url) { return IdHTTP().GetText(url); }

// The reply as a JSON object; false when it is none.
bool ParseObject(const QByteArray& body, QJsonObject& object) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Malformed text, an empty body and a JSON array all end here, with `object` left as it was.
    if (!document.isObject()) return false;
    object = document.object();
    return true;
}

// The reply as an object; a reply that is no JSON object gives an empty one.
TJsonObjectPtr ReplyObject(const QByteArray& body) {
    auto object = std::make_shared<QJsonObject>();
    // The result is not needed: a failed parse leaves the new object empty. Callers can thus tell
    // a failed request, which they answer with null, from a reply that could not be read.
    ParseObject(body, *object);
    return object;
}

// The object elements of a member array.
QList<QJsonObject> ObjectElements(const QJsonObject& reply, const QString& name) {
    QList<QJsonObject> result;
    // A member that is missing or no array gives an empty array here, so the result is an empty
    // list.
    for (const QJsonValue& element : reply.value(name).toArray()) {
        if (element.isObject()) result << element.toObject();
    }
    return result;
}

// The first element of a member array when it is an object.
TJsonObjectPtr FirstObject(const QJsonObject& reply, const QString& name) {
    const QJsonArray array = reply.value(name).toArray();
    // Only the first element counts; when it is no object, the later ones are not tried.
    if (array.isEmpty() || !array.first().isObject()) return nullptr;
    return std::make_shared<QJsonObject>(array.first().toObject());
}

// Reads text as a whole number the way the year split needs it: blanks in
// front, an optional sign, then digits only.
bool ReadWholeNumber(const QString& text, int& value) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const QString number = text.mid(i);
    const qsizetype start = number.startsWith('+') || number.startsWith('-') ? 1 : 0;
    // Nothing but blanks, or a sign alone, is no number.
    if (number.size() == start) return false;
    for (qsizetype k = start; k < number.size(); ++k) {
        if (number[k] < '0' || number[k] > '9') return false;
    }
    bool ok = false;
    // Only digits and a sign are left by now, so toInt can fail only on a number too large for an
    // int.
    value = number.toInt(&ok);
    return ok;
}

// Trims blanks and control characters from both ends.
QString TrimControls(const QString& text) {
    // Goes by character code, up to and including the blank (U+0020). QString::trimmed would also
    // take other Unicode spaces, such as a no-break space.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] <= ' ') ++first;
    while (last > first && text[last - 1] <= ' ') --last;
    return text.mid(first, last - first);
}

// Splits a trailing year off a series search ("Harbour 2004"); a number
// later than this year is no year. Gives 0 when no year was split off.
int SplitSearchYear(QString& query) {
    const QString tail = query.right(4);
    int number = 0;
    // For a query of up to four characters the tail is the whole query, so a search for "2012"
    // keeps its text as a title. "Harbour 2004" has the tail "2004" and becomes "Harbour" with the
    // year 2004.
    if (tail == query || !ReadWholeNumber(tail, number) || number <= 0) return 0;
    if (number > Today().year()) return 0;
    // The query is changed only once the year is accepted; when 0 is returned it is still whole.
    query = TrimControls(query.left(query.size() - 4));
    return number;
}

// The key is a parameter so that GetEpisodeInfo can build the same address twice: with the key for
// the request and without it for the log line.
QString EpisodeUrl(const QString& seriesId, const QString& season, const QString& episode, const QString& key) {
    return ApiUrl("/3/tv/" + Encoded(seriesId) + "/season/" + Encoded(season) + "/episode/" + Encoded(episode),
                  {{"api_key", key}, {"language", "en-US"}});
}

QString FindUrl(const QString& imdbId) {
    return ApiUrl("/3/find/" + Encoded(imdbId), {{"external_source", "imdb_id"}, {"api_key", ApiKeyValue()}});
}
}  // namespace

// Gives a JSON value as text, so that an id reads the same whether the reply holds 12 or "12".
// Callers compare these texts, put them into addresses or convert them with toInt.
QString JsonText(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double: {
            const double number = value.toDouble();
            // Below 2^53 a double holds each whole number exactly, so the cast loses nothing and
            // 603.0 becomes "603". The 'g' format used for the rest can write a large number with
            // an exponent, which toInt would not read back.
            if (std::floor(number) == number && std::fabs(number) < 9007199254740992.0) {
                return QString::number(static_cast<qint64>(number));
            }
            return QString::number(number, 'g', QLocale::FloatingPointShortest);
        }
        case QJsonValue::Bool:
            return value.toBool() ? "true" : "false";
        case QJsonValue::Null:
            return "null";
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        case QJsonValue::Undefined:
            break;
    }
    return {};
}

QString JsonText(const QJsonObject& object, const QString& name) { return JsonText(object.value(name)); }

// The word "null" is what JsonText makes of a JSON null, so a member without a value is caught
// here even after it has become text.
bool IsGivenText(const QString& text) { return !text.isEmpty() && text != "null"; }

QString TmdbImageUrl(const QString& path) {
    if (!IsGivenText(path)) return {};
    // The path must bring its own leading slash: "/ab.jpg" ends up as ".../t/p/original/ab.jpg".
    return TmdbImageHost() + "/t/p/original" + path;
}

// Gives the id of the first result. A failed request, an unreadable reply, an empty list and a
// result without an id all give 0. The text is sent whole; a trailing year is not split off as in
// SearchSeriesPage.
int SearchSeriesId(const QString& query) {
    const QString url = ApiUrl("/3/search/tv", {{"api_key", ApiKeyValue()},
                                                {"language", "en-US"},
                                                {"page", "1"},
                                                {"include_adult", "false"},
                                                {"query", SeriesSearchText(query)}});
    QByteArray body;
    try {
        body = Fetch(url);
    } catch (const std::exception& e) {
        logging("Error on request:\r\n" + ExceptionMessage(e));
        return 0;
    }
    QJsonObject reply;
    if (!ParseObject(body, reply)) return 0;
    const TJsonObjectPtr first = FirstObject(reply, "results");
    return first ? JsonText(*first, "id").toInt() : 0;
}

TJsonObjectPtr SearchSeriesPage(const QString& query, const QString& page) {
    // SplitSearchYear shortens the text it is given, so it works on a copy and the log line can
    // show the query as it came in.
    QString text = query;
    const int year = SplitSearchYear(text);
    QList<TQueryItem> items{{"api_key", ApiKeyValue()},
                            {"language", "en-US"},
                            {"page", Encoded(page)},
                            {"include_adult", "false"},
                            {"query", SeriesSearchText(text)}};
    if (year > 0) items.append({"year", QString::number(year)});
    try {
        return ReplyObject(Fetch(ApiUrl("/3/search/tv", items)));
    } catch (const std::exception& e) {
        logging(FailureLine("Error getting series ID: " + query, e));
        return nullptr;
    }
}

TJsonObjectListPtr SearchSeries(const QString& query, const QString& pages, const std::function<bool()>& goOn) {
    const TJsonObjectPtr first = SearchSeriesPage(query, "1");
    // Null is returned only when this first request fails. A first reply that is no JSON object
    // arrives as an empty object, whose missing "total_pages" reads as 0, so no further page is
    // requested.
    if (!first) return nullptr;
    auto result = std::make_shared<QList<QJsonObject>>();
    if (pages == "1") {
        *result = ObjectElements(*first, "results");
        return result;
    }
    // The page count comes from the reply: it is held to what TMDB serves,
    // and a page without results ends the search early.
    const int total = std::min(JsonText(*first, "total_pages").toInt(), TmdbMaxPages);
    for (int page = 2; page <= total; ++page) {
        // An empty goOn means there is nobody to ask. It is called before each further request, so
        // a stop takes effect between two pages and keeps what was gathered.
        if (goOn && !goOn()) break;
        const TJsonObjectPtr reply = SearchSeriesPage(query, QString::number(page));
        // SearchSeriesPage has logged the failure already; the results gathered so far are still
        // returned.
        if (!reply) break;
        const QList<QJsonObject> results = ObjectElements(*reply, "results");
        if (results.isEmpty()) break;
        result->append(results);
    }
    return result;
}

TJsonObjectPtr GetSerieJSON(const QString& id) {
    try {
        return ReplyObject(
            Fetch(ApiUrl("/3/tv/" + Encoded(id), {{"api_key", ApiKeyValue()}, {"language", "en-US"}})));
    } catch (const std::exception& e) {
        logging(FailureLine("Error getting serie Object: " + id, e));
        return nullptr;
    }
}

TJsonObjectPtr FindSeason(const QJsonArray& seasons, const QString& number) {
    TJsonObjectPtr found;
    for (const QJsonValue& element : seasons) {
        // Compared as text: a season_number of 1 matches "1" but not "01". The loop goes on after
        // a match, so of several seasons with the same number the last one is returned.
        if (element.isObject() && JsonText(element.toObject(), "season_number") == number) {
            found = std::make_shared<QJsonObject>(element.toObject());
        }
    }
    return found;
}

TJSEpisodePtr GetEpisodeInfo(const QString& seriesId, const QString& season, const QString& episode,
                             TEpisodeAnswer* answer) {
    TEpisodeAnswer ignored;
    // `answer` may be null; the outcome then goes to a local, and the code below can set it
    // without a test.
    TEpisodeAnswer& outcome = answer ? *answer : ignored;
    // Set before anything can go wrong: the early returns below that do not change it, such as for
    // a body that is no JSON object, report Failed.
    outcome = TEpisodeAnswer::Failed;
    // Episode 0 is answered without a request and without a log line.
    if (episode == "0") {
        outcome = TEpisodeAnswer::NotFound;
        return nullptr;
    }
    QByteArray body;
    try {
        body = Fetch(EpisodeUrl(seriesId, season, episode, ApiKeyValue()));
    } catch (const std::exception& e) {
        logging("Error getting epi info for " + seriesId + " season: " + season + " episode:" + episode + " :: " +
                ExceptionMessage(e) + " :: URL: " + EpisodeUrl(seriesId, season, episode, QString()));
        // TMDB's 404 names an episode it does not have; every other failure
        // says nothing about the episode.
        const auto* http = dynamic_cast<const EHttpError*>(&e);
        if (http && http->StatusCode == 404) outcome = TEpisodeAnswer::NotFound;
        return nullptr;
    }
    QJsonObject reply;
    if (!ParseObject(body, reply)) return nullptr;
    auto info = std::make_shared<TJSEpisode>();
    info->Id = JsonText(reply, "id").toInt();
    // These texts may be "null" when TMDB has no value. Code that uses them must test with
    // IsGivenText, as DownloadImage does for a picture path.
    info->EpiName = JsonText(reply, "name");
    info->ImgLoc = JsonText(reply, "still_path");
    info->AirDate = JsonText(reply, "air_date");
    // A reply object without an id still gives an info object, with Id 0, but the outcome is
    // NotFound. A caller must therefore go by the outcome and not by the pointer alone.
    outcome = reply.contains("id") ? TEpisodeAnswer::Found : TEpisodeAnswer::NotFound;
    return info;
}

TJsonObjectPtr GetMovieJSON(const QString& id) {
    // An id read through JsonText may itself be "null"; no request is sent for it.
    if (!IsGivenText(id)) return nullptr;
    try {
        return ReplyObject(
            Fetch(ApiUrl("/3/movie/" + Encoded(id), {{"api_key", ApiKeyValue()}, {"language", "en-US"}})));
    } catch (const std::exception& e) {
        logging(FailureLine("Error getting movie object: " + id, e));
        return nullptr;
    }
}

namespace {
// One movie search page; false when the request failed or the reply is no
// JSON object. SearchMovie asks in English, SearchMovies without a language.
bool FetchMovieSearch(const QString& query, const QString& year, bool english, QJsonObject& reply) {
    QList<TQueryItem> params{{"api_key", ApiKeyValue()}};
    if (english) params.append(TQueryItem{"language", "en-US"});
    // The text is encoded first and its blanks are changed after that, so "Red Harbour" is sent as
    // "Red+Harbour". The year key is sent in each case, also with an empty value.
    params << TQueryItem{"query", MovieSearchText(query)} << TQueryItem{"page", "1"}
           << TQueryItem{"include_adult", "false"} << TQueryItem{"year", Encoded(year)};
    QByteArray body;
    try {
        body = Fetch(ApiUrl("/3/search/movie", params));
    } catch (const std::exception& e) {
        // The line shows the query as it goes to TMDB, blanks as "+".
        logging(FailureLine("Error getting movie search: " + QString(query).replace(' ', '+') + " + " + year, e));
        return false;
    }
    return ParseObject(body, reply);
}
}  // namespace

// Takes the first result in TMDB's order as the match. Null stands for a failed request, an
// unreadable reply and an empty list alike; of these only the failed request is logged.
TJsonObjectPtr SearchMovie(const QString& query, const QString& year) {
    QJsonObject reply;
    if (!FetchMovieSearch(query, year, true, reply)) return nullptr;
    return FirstObject(reply, "results");
}

TJsonArrayPtr SearchMovies(const QString& query, const QString& year) {
    QJsonObject reply;
    if (!FetchMovieSearch(query, year, false, reply)) return nullptr;
    const QJsonArray results = reply.value("results").toArray();
    // An empty list becomes null, so a caller that gets an array can rely on a first element.
    if (results.isEmpty()) return nullptr;
    return std::make_shared<QJsonArray>(results);
}

TJsonObjectPtr GetMovieCredits(const QString& id) {
    if (!IsGivenText(id)) return nullptr;
    try {
        return ReplyObject(Fetch(ApiUrl("/3/movie/" + Encoded(id) + "/credits", {{"api_key", ApiKeyValue()}})));
    } catch (const std::exception& e) {
        logging("Error getting cast of MDB: " + id + ", error: " + ExceptionMessage(e));
        return nullptr;
    }
}

TJsonObjectPtr FindMovieByImdbId(const QString& imdbId) {
    if (!IsGivenText(imdbId)) return nullptr;
    QByteArray body;
    try {
        body = Fetch(FindUrl(imdbId));
    } catch (const std::exception& e) {
        logging("Error getting movieDB-ID for: " + imdbId + " failed: " + ExceptionMessage(e));
        return nullptr;
    }
    QJsonObject reply;
    if (!ParseObject(body, reply)) return nullptr;
    // The find reply keeps a separate list for each kind of title. Only the movies are read, so
    // the IMDb id of a series gives null.
    return FirstObject(reply, "movie_results");
}

QString GetMoviePosterUrlByImdbId(const QString& imdbId) {
    if (!IsGivenText(imdbId)) return {};
    QByteArray body;
    try {
        // The same look-up as in FindMovieByImdbId, with a log line of its own; a change to how
        // the reply is read belongs in both.
        body = Fetch(FindUrl(imdbId));
    } catch (const std::exception& e) {
        logging(FailureLine("Error getting movie picture from ID: " + imdbId, e));
        return {};
    }
    QJsonObject reply;
    if (!ParseObject(body, reply)) return {};
    const TJsonObjectPtr movie = FirstObject(reply, "movie_results");
    // A movie without a poster has a null poster_path, which TmdbImageUrl turns into an empty
    // text.
    return movie ? TmdbImageUrl(JsonText(*movie, "poster_path")) : QString();
}

QString GetMovieDbIdByImdbId(const QString& imdbId) {
    const TJsonObjectPtr movie = FindMovieByImdbId(imdbId);
    if (!movie) return {};
    const QString id = JsonText(*movie, "id");
    // A null id would otherwise be passed on as the word "null".
    return IsGivenText(id) ? id : QString();
}

QDate GetReleaseDateByImdbId(const QString& imdbId) {
    const TJsonObjectPtr movie = FindMovieByImdbId(imdbId);
    // An invalid date stands for a movie that was not found.
    if (!movie) return {};
    return ParseReleaseDate(JsonText(*movie, "release_date"));
}

QDate ParseReleaseDate(const QString& text) { return ParseTmdbDate(text); }

// The update check and the Twitch user look-up.

namespace {
const char* const UpdateCommand = "updatecheckkorlumax";
constexpr int UpdateConnectTimeoutMs = 3000;

// Raised while reading a reply that lacks what it should hold.
class EReplyError : public EKorlumaxError {
public:
    using EKorlumaxError::EKorlumaxError;
};

QJsonValue RequiredMember(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    // Only an absent member is undefined. A JSON null passes, and JsonText later gives it as
    // "null", which is not empty.
    if (value.isUndefined()) throw EReplyError("Value '" + name + "' not found");
    return value;
}
}  // namespace

bool CheckForUpdate() {
    const QString host = ServiceSetting("update_host");
    // Without a configured host the check is off: no request and no log line.
    if (host.isEmpty()) return false;
    THttpRequest request;
    request.ConnectTimeoutMs = UpdateConnectTimeoutMs;
    QByteArray body;
    try {
        body = IdHTTP().GetText(host + "/update?command=" + UpdateCommand + "&version=" + KORLUMAX_VERSION, request);
    } catch (const std::exception& e) {
        logging("Error checking for update: " + ExceptionMessage(e));
        return false;
    }
    if (body.isEmpty()) return false;
    QJsonObject reply;
    try {
        // Raised here so that a body that is no JSON object ends in the same log line as a missing
        // member.
        if (!ParseObject(body, reply)) throw EReplyError("no JSON object");
        // An empty status ends the check before the message is asked for, so its absence is not
        // logged then.
        if (JsonText(RequiredMember(reply, "status")).isEmpty()) return false;
        // Matches both the number 1 and the text "1", since JsonText gives the same for either.
        return JsonText(RequiredMember(reply, "message")) == "1";
    } catch (const EReplyError&) {
        logging("Error reading update data.");
        return false;
    }
}

THttpRequest TwitchRequest() {
    THttpRequest request;
    // Asks for version 5 of Twitch's API, whose user entries carry the id as "_id", the member
    // GetTwitchUserId reads.
    request.Headers = {{"Accept", "application/vnd.twitchtv.v5+json"}};
    request.Credentials = {{"Client-ID", ServiceSetting("twitch_client_id").toUtf8()}};
    return request;
}

QString GetTwitchUserId(const QString& login) {
    QByteArray body;
    try {
        body = IdHTTP().GetText(ServiceSetting("twitch_api") + "/kraken/users?login=" + Encoded(login),
                                TwitchRequest());
    } catch (const std::exception& e) {
        logging("error getting twitch ID: " + ExceptionMessage(e));
        return {};
    }
    if (body.isEmpty()) return {};
    QJsonObject reply;
    if (!ParseObject(body, reply)) return {};
    try {
        // The reply is checked from the outside in, and each fault is raised with its own wording
        // for the one catch below to log.
        const QJsonValue users = RequiredMember(reply, "users");
        if (!users.isArray()) throw EReplyError("Value 'users' is no array");
        const QJsonArray list = users.toArray();
        // An empty list is a proper answer, no user with this login, and so is not logged.
        if (list.isEmpty()) return {};
        if (!list.first().isObject()) throw EReplyError("Value 'users[0]' is no object");
        return JsonText(RequiredMember(list.first().toObject(), "_id"));
    } catch (const EReplyError& e) {
        logging("error getting twitch ID: " + e.Message);
        return {};
    }
}
