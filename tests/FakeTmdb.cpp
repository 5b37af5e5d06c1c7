/*
 * Plays the TMDB web API and its picture host on a local web server, answering from the movies and
 * series a test has added. Requests under /3/ go through Api to Answer, which checks the key and
 * picks a reply by path, handing series paths to SerieAnswer; requests under /img/ go to Image. A
 * reply scripted by the test takes the place of the built JSON. The server's record of requests is
 * what the search lists and counters at the end read, so a test can check what the program asked
 * for as well as what it made of the answers.
 */
#include "tests/FakeTmdb.h"

#include <QJsonArray>
#include <QJsonDocument>

// The one key that Answer accepts; a request with a different key or none gets InvalidKeyReply.
const QString FakeTmdb::ApiKey = "0123456789abcdef0123456789abcdef";

namespace {
// TMDB sends null rather than an empty text for a missing picture path or IMDb id, so an empty
// field of a fake movie becomes null.
QJsonValue TextOrNull(const QString& text) { return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); }

// Lets a test bend a reply away from the normal shape. Removal comes after the patch, so a name in
// both ends up missing.
QJsonObject Patched(QJsonObject object, const QJsonObject& patch, const QStringList& removed) {
    for (auto it = patch.begin(); it != patch.end(); ++it) object.insert(it.key(), it.value());
    for (const QString& name : removed) object.remove(name);
    return object;
}

// The body TMDB sends for an unknown id, with its own code 34 beside HTTP status 404.
TFakeReply NotFoundReply() {
    return JsonReply(QJsonObject{{"success", false},
                                 {"status_code", 34},
                                 {"status_message", "The resource you requested could not be found."}},
                     404);
}

// "query|<second>" of every request to `path`, in order.
QStringList SearchesAt(const FakeWebServer& server, const QString& path, const QString& second) {
    QStringList searches;
    for (const TRecordedRequest& request : server.Requests()) {
        // A parameter the request lacks gives an empty part: a search for Alien with year 1979 is
        // listed as "Alien|1979", one without a year as "Alien|".
        if (request.Path == path) searches << request.Params.value("query") + "|" + request.Params.value(second);
    }
    return searches;
}
}  // namespace

TFakeReply InvalidKeyReply() {
    return JsonReply(QJsonObject{{"success", false},
                                 {"status_code", 7},
                                 {"status_message", "Invalid API key: You must be granted a valid key."}},
                     401);
}

// The handlers keep a pointer to this object, so it has to stay at its address for as long as the
// server may answer.
FakeTmdb::FakeTmdb() {
    server.RoutePrefix("/3/", [this](const TRecordedRequest& request) { return Api(request); });
    server.RoutePrefix("/img/", [this](const TRecordedRequest& request) { return Image(request); });
}

// The API address is given without the /3 and the picture address with /img, so that the paths the
// program builds on them begin with the two routed prefixes. Passing a key other than ApiKey leads
// the program into the 401 reply.
void FakeTmdb::WriteServices(const TempAppFolder& home, const QString& key) const {
    home.WriteServices({{"tmdb_api", server.BaseUrl()}, {"tmdb_images", server.BaseUrl() + "/img"}, {"tmdb_key", key}});
}

void FakeTmdb::Add(const TFakeMovie& movie) { movies_.insert(movie.Id, movie); }

// The folder name is the exact, case-sensitive search text that leads to the serie; requests after
// the search use the id. Adding one serie under two names lets both searches find it.
void FakeTmdb::Add(const QString& folder, const TFakeSerie& serie) {
    seriesByName_.insert(folder, serie.Id);
    series_.insert(serie.Id, serie);
}

// The path starts with a slash and leaves out the host and size part, as in "/poster.jpg", because
// Image looks it up after cutting those off.
void FakeTmdb::Picture(const QString& path, const TFakeReply& reply) { pictures_.insert(path, reply); }

// The text expected for the first members of the cast that CreditsObject sends, so ids, names and
// roles must be built alike in both. The count is separate from CastCount, which lets a test
// expect fewer people than were sent. Lines are joined by CR LF with none after the last, and 0
// members give an empty text.
QString FakeTmdb::CastText(const TFakeMovie& movie, int members) {
    QStringList lines;
    for (int n = 1; n <= members; ++n) {
        lines << QString("%1 - Actor %2 - Role %2").arg(PersonId(movie, n)).arg(n);
    }
    return lines.join("\r\n");
}

QJsonObject FakeTmdb::MovieObject(const TFakeMovie& movie) const {
    // SearchHit names the same two genres, but by id only, as TMDB's search does.
    QJsonArray genres{QJsonObject{{"id", 18}, {"name", "Drama"}}, QJsonObject{{"id", 878}, {"name", "Science Fiction"}}};
    const QJsonObject object{{"adult", false},
                             {"backdrop_path", TextOrNull(movie.Backdrop)},
                             {"belongs_to_collection", QJsonValue::Null},
                             {"budget", 47000000},
                             {"genres", genres},
                             {"homepage", ""},
                             {"id", movie.Id},
                             {"imdb_id", TextOrNull(movie.Imdb)},
                             {"original_language", "en"},
                             {"original_title", movie.Title},
                             {"overview", "About " + movie.Title + "."},
                             {"popularity", 41.5},
                             {"poster_path", TextOrNull(movie.Poster)},
                             {"release_date", movie.ReleaseDate},
                             {"revenue", 203388186},
                             {"runtime", 116},
                             {"status", "Released"},
                             {"tagline", ""},
                             {"title", movie.Title},
                             {"video", false},
                             {"vote_average", 7.6},
                             {"vote_count", 18215}};
    // The patch reaches only the movie object; search and find hits keep the unpatched values.
    return Patched(object, movie.MoviePatch, movie.MovieRemoved);
}

QJsonObject FakeTmdb::CreditsObject(const TFakeMovie& movie) const {
    QJsonArray cast;
    // Person numbers start at 1 while TMDB's order field starts at 0. Gender alternates, 2 for the
    // first person and 1 for the second. The profile paths begin with /actor, which Image answers
    // with a small portrait.
    for (int n = 1; n <= movie.CastCount; ++n) {
        cast.append(QJsonObject{{"adult", false},
                                {"gender", n % 2 + 1},
                                {"id", PersonId(movie, n)},
                                {"known_for_department", "Acting"},
                                {"name", QString("Actor %1").arg(n)},
                                {"original_name", QString("Actor %1").arg(n)},
                                {"popularity", 10.0 + n},
                                {"profile_path", QString("/actor%1-%2.jpg").arg(movie.Id).arg(n)},
                                {"cast_id", n + 2},
                                {"character", QString("Role %1").arg(n)},
                                {"credit_id", QString("52fe4%1").arg(n)},
                                {"order", n - 1}});
    }
    QJsonArray crew;
    // Each director is followed by a writer, so code that takes crew members without looking at
    // the job picks up wrong names. The first pair has ids 9000 and 9500. Without directors the
    // crew is empty.
    for (int n = 0; n < movie.Directors.size(); ++n) {
        crew.append(QJsonObject{{"id", 9000 + n},
                                {"name", movie.Directors[n]},
                                {"department", "Directing"},
                                {"job", "Director"},
                                {"profile_path", QJsonValue::Null}});
        crew.append(QJsonObject{{"id", 9500 + n}, {"name", "Writer " + QString::number(n)}, {"department", "Writing"},
                                {"job", "Screenplay"}, {"profile_path", QJsonValue::Null}});
    }
    return QJsonObject{{"id", movie.Id}, {"cast", cast}, {"crew", crew}};
}

// Serves both the title search and the find by IMDb id. As on TMDB a hit has no runtime, genre
// names or IMDb id, so these need a request for the movie itself.
QJsonObject FakeTmdb::SearchHit(const TFakeMovie& movie) const {
    return QJsonObject{{"adult", false},
                       {"backdrop_path", TextOrNull(movie.Backdrop)},
                       {"genre_ids", QJsonArray{18, 878}},
                       {"id", movie.Id},
                       {"original_language", "en"},
                       {"original_title", movie.Title},
                       {"overview", "About " + movie.Title + "."},
                       {"popularity", 41.5},
                       {"poster_path", TextOrNull(movie.Poster)},
                       {"release_date", movie.ReleaseDate},
                       {"title", movie.Title},
                       {"video", false},
                       {"vote_average", 7.6},
                       {"vote_count", 18215}};
}

TFakeReply FakeTmdb::Api(const TRecordedRequest& request) {
    int delayMs = 0;
    TFakeReply reply = Answer(request, delayMs);
    // A delay set on the reply itself wins over the movie's. With a movie delay of 300, a scripted
    // reply of 50 waits 50 and one of 0 waits 300. Series requests leave delayMs at 0.
    if (reply.DelayMs == 0) reply.DelayMs = delayMs;
    return reply;
}

TFakeReply FakeTmdb::Answer(const TRecordedRequest& request, int& delayMs) {
    // The key is checked before the path, so even an unknown path gives 401 with a wrong key.
    if (request.Params.value("api_key") != ApiKey) return InvalidKeyReply();
    // "/3/movie/348/credits" becomes "3", "movie", "348", "credits". Reading with value() gives an
    // empty text past the end, so a short path falls through to the 404 reply.
    const QStringList parts = request.Path.split('/', Qt::SkipEmptyParts);  // "3", kind, ...
    const QString kind = parts.value(1);
    if (kind == "search" && parts.value(2) == "movie") {
        const QString query = request.Params.value("query");
        const QString year = request.Params.value("year");
        QJsonArray results;
        for (const TFakeMovie& movie : movies_) {
            // The whole title must match, ignoring case. The year is compared with the start of
            // the release date, so "1979" fits "1979-05-25", and a search without a year fits
            // every date.
            if (movie.Title.compare(query, Qt::CaseInsensitive) != 0 || !movie.ReleaseDate.startsWith(year)) continue;
            delayMs = movie.DelayMs;
            // A scripted search reply is returned at once, in place of hits already collected from
            // other movies.
            if (movie.SearchReply) return *movie.SearchReply;
            results.append(SearchHit(movie));
        }
        return JsonReply(QJsonObject{{"page", 1},
                                     {"results", results},
                                     {"total_pages", results.isEmpty() ? 0 : 1},
                                     {"total_results", results.size()}});
    }
    if (kind == "movie" && parts.size() >= 3) {
        const QString id = parts.value(2);
        for (const TFakeMovie& movie : movies_) {
            // The path may carry the TMDB number or the IMDb id, and both lead to the same movie.
            if (QString::number(movie.Id) != id && (movie.Imdb.isEmpty() || movie.Imdb != id)) continue;
            delayMs = movie.DelayMs;
            // Only "credits" is told apart; a different ending after the id gets the movie object.
            if (parts.value(3) == "credits") {
                return movie.CreditsReply ? *movie.CreditsReply : JsonReply(CreditsObject(movie));
            }
            return movie.MovieReply ? *movie.MovieReply : JsonReply(MovieObject(movie));
        }
        return NotFoundReply();
    }
    if ((kind == "search" && parts.value(2) == "tv") || kind == "tv") return SerieAnswer(parts, request);
    if (kind == "find" && parts.size() == 3) {
        QJsonArray results;
        for (const TFakeMovie& movie : movies_) {
            // A movie without an IMDb id can't be found this way.
            if (movie.Imdb.isEmpty() || movie.Imdb != parts.value(2)) continue;
            delayMs = movie.DelayMs;
            if (movie.FindReply) return *movie.FindReply;
            results.append(SearchHit(movie));
        }
        // Like TMDB, a find without a match is a normal reply with empty lists, not a 404.
        return JsonReply(QJsonObject{{"movie_results", results},
                                     {"person_results", QJsonArray()},
                                     {"tv_results", QJsonArray()},
                                     {"tv_episode_results", QJsonArray()},
                                     {"tv_season_results", QJsonArray()}});
    }
    return NotFoundReply();
}

// The series search, a series object, an episode.
TFakeReply FakeTmdb::SerieAnswer(const QStringList& parts, const TRecordedRequest& request) const {
    // Search replies are tried in a fixed order: the scripted failure, then the hit list
    // registered for exactly this query, then the folder names given to Add.
    if (parts.value(1) == "search" && serieSearchFailure_) return *serieSearchFailure_;
    if (parts.value(1) == "search" && serieHits_.contains(request.Params.value("query"))) {
        const QList<TFakeSerieHit> hits = serieHits_.value(request.Params.value("query"));
        const int pageSize = 20;
        // A missing page counts as 1, and so does text that is no number, since toInt turns it
        // into 0.
        const int page = qMax(1, request.Params.value("page", "1").toInt());
        QJsonArray results;
        // With 45 hits, page 3 covers indices 40 to 44 and page 4 comes back with an empty list.
        for (int i = (page - 1) * pageSize; i < qMin(int(hits.size()), page * pageSize); ++i) {
            const TFakeSerieHit& hit = hits[i];
            results.append(QJsonObject{{"id", hit.Id},
                                       {"name", hit.Name},
                                       {"original_name", hit.Name},
                                       {"original_language", hit.Language},
                                       {"first_air_date", hit.FirstAirDate},
                                       {"overview", hit.Overview},
                                       {"poster_path", QJsonValue::Null},
                                       {"popularity", 12.5}});
        }
        // The page count is rounded up: 45 hits give (45 + 19) / 20 = 3 pages, 40 give 2 and none
        // give 0.
        return JsonReply(QJsonObject{{"page", page},
                                     {"results", results},
                                     {"total_pages", (int(hits.size()) + pageSize - 1) / pageSize},
                                     {"total_results", int(hits.size())}});
    }
    if (parts.value(1) == "search") {
        QJsonArray results;
        // Id 0 stands for "not found" here, so a serie must be added with another id to turn up in
        // a search.
        if (const int id = seriesByName_.value(request.Params.value("query"), 0)) {
            results.append(QJsonObject{{"id", id}, {"name", request.Params.value("query")}});
        }
        return JsonReply(QJsonObject{{"page", 1}, {"results", results}, {"total_pages", results.isEmpty() ? 0 : 1},
                                     {"total_results", results.size()}});
    }
    // The result may be the end iterator, so both branches below test for it before they read the
    // serie.
    const auto serie = series_.constFind(parts.value(2).toInt());
    if (parts.size() == 3) {
        if (serie == series_.constEnd()) return NotFoundReply();
        QJsonArray seasons;
        for (auto it = serie->SeasonPosters.begin(); it != serie->SeasonPosters.end(); ++it) {
            seasons.append(QJsonObject{{"season_number", it.key().toInt()}, {"poster_path", TextOrNull(it.value())}});
        }
        return JsonReply(QJsonObject{{"id", serie->Id}, {"poster_path", TextOrNull(serie->Poster)}, {"seasons", seasons}});
    }
    // Seven parts is the shape of "/3/tv/5/season/1/episode/2".
    if (parts.size() == 7 && parts[3] == "season" && parts[5] == "episode") {
        // Comes before the lookup, so the scripted failure also answers for episodes that don't
        // exist.
        if (episodeFailure_) return *episodeFailure_;
        // The key is the text from the path, "1/2" for season 1 episode 2, so numbers with leading
        // zeros would not match.
        const QString key = parts[4] + "/" + parts[6];
        if (serie == series_.constEnd() || !serie->Episodes.contains(key)) return NotFoundReply();
        const QString still = serie->NoStill.contains(key) ? QString() : QString("/still-%1-%2.jpg").arg(parts[4], parts[6]);
        // Id and air date follow from the episode number: episode 2 gives 1002 and 2020-01-02. The
        // same id therefore returns in each season, and the date is a real one only up to episode
        // 31.
        return JsonReply(QJsonObject{{"id", 1000 + parts[6].toInt()},
                                     {"name", serie->Episodes.value(key)},
                                     {"still_path", TextOrNull(still)},
                                     {"air_date", QString("2020-01-%1").arg(parts[6].toInt(), 2, 10, QChar('0'))}});
    }
    return NotFoundReply();
}

TFakeReply FakeTmdb::Image(const TRecordedRequest& request) {
    const QString prefix = "/img/t/p/original";
    // Only the "original" size is served. The slash is part of the test but not of the cut, so
    // "/img/t/p/original/x.jpg" leaves "/x.jpg", the form Picture stores.
    if (!request.Path.startsWith(prefix + "/")) return TFakeReply{404, "<h1>File not Found</h1>", "text/html"};
    const QString path = request.Path.mid(prefix.size());
    // A picture set by the test comes before the built-in ones, so it can also replace an actor or
    // backdrop with an error.
    if (pictures_.contains(path)) return pictures_.value(path);
    if (path.startsWith("/actor")) return JpegReply(185, 278);
    if (path.contains("backdrop") || path.startsWith("/still")) return JpegReply(1280, 720);
    // Any other name gets a poster-shaped picture, so a missing picture has to be set up through
    // Picture.
    return JpegReply(1000, 1500);
}

QStringList FakeTmdb::Searches() const { return SearchesAt(server, "/3/search/movie", "year"); }

QStringList FakeTmdb::SerieSearches() const { return SearchesAt(server, "/3/search/tv", "page"); }

// This is a plain text prefix: "/3/movie/34" also counts requests for movie 348 unless the prefix
// ends in a slash.
int FakeTmdb::CountPathsStartingWith(const QString& prefix) const {
    int count = 0;
    for (const TRecordedRequest& request : server.Requests()) count += request.Path.startsWith(prefix) ? 1 : 0;
    return count;
}

// Requests are counted whatever reply they got, so repeated tries after a failure show up here.
int FakeTmdb::EpisodeRequests(int serieId, int season, int episode) const {
    const QString path = QString("/3/tv/%1/season/%2/episode/%3").arg(serieId).arg(season).arg(episode);
    int count = 0;
    for (const TRecordedRequest& request : server.Requests()) count += request.Path == path;
    return count;
}

// The path must match in full, which leaves out the episode requests below the same serie.
int FakeTmdb::SerieObjectRequests(int serieId) const {
    int count = 0;
    for (const TRecordedRequest& request : server.Requests()) count += request.Path == QString("/3/tv/%1").arg(serieId);
    return count;
}

// Repeated requests stay in the list, so it shows both order and duplicates.
QStringList FakeTmdb::Paths() const {
    QStringList paths;
    for (const TRecordedRequest& request : server.Requests()) paths << request.Path;
    return paths;
}
