// The TMDB client against a fake TMDB on 127.0.0.1: request paths and query
// orders, the year split, paging, replies read as text, and the log line and
// empty result of every failing routine.
#include "core/Dates.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "library/JSONRequests.h"
#include "tests/Fixtures.h"

#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

namespace {
// The same text goes into the service settings and into the expected queries, so a request sent
// with a different key fails the comparison. The log tests also search for it, which is why it has
// to be long enough not to turn up by chance.
const QString ApiKey = "0123456789abcdef0123456789abcdef";

QByteArray Json(const char* text) { return QByteArray(text); }

// Replies shaped like TMDB's own.
const QByteArray TvSearchPage1 = Json(R"({"page":1,"results":[
  {"adult":false,"backdrop_path":"/lost-bd.jpg","first_air_date":"2004-09-22","genre_ids":[18,9648],
   "id":4607,"name":"Lost","origin_country":["US"],"original_language":"en","original_name":"Lost",
   "overview":"Stripped of everything.","popularity":129.2,"poster_path":"/lost.jpg","vote_average":7.9,
   "vote_count":3500},
  {"adult":false,"backdrop_path":null,"first_air_date":"2006-01-01","genre_ids":[],"id":70001,
   "name":"Lost Girl","origin_country":["CA"],"original_language":"en","original_name":"Lost Girl",
   "overview":"","popularity":20.5,"poster_path":null,"vote_average":7.1,"vote_count":400}],
  "total_pages":3,"total_results":45})");

// Builds one page with a single hit. The first arg() fills each %1, the second fills %2: page 2
// with id 102 gives the name "Lost 2", the poster "/p2.jpg" and the id 102. The total stays at
// three pages whatever page is asked for.
QByteArray TvSearchPage(int page, int id) {
    return QString(R"({"page":%1,"results":[{"id":%2,"name":"Lost %1","poster_path":"/p%1.jpg"}],
                      "total_pages":3,"total_results":45})")
        .arg(page)
        .arg(id)
        .toUtf8();
}

// The raw string needs its own delimiter: the name "Pilot (1)" is followed by a quote, and a
// closing bracket plus quote would end a plain raw literal in the middle of the reply.
const QByteArray EpisodeReply = Json(R"json({"air_date":"2004-09-22","crew":[],"episode_number":1,
  "guest_stars":[],"name":"Pilot (1)","overview":"Forty-eight survivors.","id":127282,
  "production_code":"","runtime":42,"season_number":1,"still_path":null,"vote_average":7.9,"vote_count":68})json");

const QByteArray MovieReply = Json(R"({"adult":false,"backdrop_path":"/matrix-bd.jpg",
  "belongs_to_collection":{"id":2344,"name":"The Matrix Collection"},"budget":63000000,
  "genres":[{"id":28,"name":"Action"},{"id":878,"name":"Science Fiction"}],"id":603,"imdb_id":"tt0133093",
  "original_title":"The Matrix","overview":"Set in the 22nd century.","poster_path":"/matrix.jpg",
  "release_date":"1999-03-30","runtime":136,"title":"The Matrix","vote_average":8.2,"vote_count":24000})");

// Two hits in a fixed order: SearchMovie has to give the first one, 603, while SearchMovies gives
// both. The second has a null poster, so a test can check how that reads as text.
const QByteArray MovieSearchReply = Json(R"({"page":1,"results":[
  {"adult":false,"id":603,"original_language":"en","original_title":"The Matrix","overview":"Set in",
   "poster_path":"/matrix.jpg","release_date":"1999-03-30","title":"The Matrix","vote_average":8.2},
  {"adult":false,"id":14543,"original_language":"en","original_title":"Making The Matrix","overview":"",
   "poster_path":null,"release_date":"1999-09-21","title":"Making The Matrix","vote_average":6.9}],
  "total_pages":1,"total_results":2})");

const QByteArray CreditsReply = Json(R"({"id":603,"cast":[{"id":6384,"name":"Keanu Reeves",
  "character":"Neo","profile_path":"/keanu.jpg","order":0}],"crew":[{"id":9339,"name":"Lilly Wachowski",
  "job":"Director"}]})");

const QByteArray FindReply = Json(R"({"movie_results":[{"adult":false,"id":603,"title":"The Matrix",
  "poster_path":"/matrix.jpg","release_date":"1999-03-30"}],"person_results":[],"tv_results":[],
  "tv_episode_results":[],"tv_season_results":[]})");

// Here the result arrays are present but empty, which is a different case from a reply of "{}"
// where the members do not exist at all. Both have to end in empty results.
const QByteArray EmptyFindReply = Json(R"({"movie_results":[],"person_results":[],"tv_results":[],
  "tv_episode_results":[],"tv_season_results":[]})");

TFakeReply Reply(const QByteArray& body) { return TFakeReply{200, body}; }

// A program folder whose services point at the fake TMDB, a fresh log and a
// fixed clock.
class TmdbClient : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so the server starts without recorded
    // requests or routes. The services must be written before the first client call, because that
    // is how the client learns the fake server's address.
    void SetUp() override {
        home.WriteServices({{"tmdb_api", server.BaseUrl()}, {"tmdb_images", server.BaseUrl() + "/img"},
                            {"tmdb_key", ApiKey}});
        ResetLog();
        // The year split compares against this clock. With June 2024 set, "Dark 2024" holds a year
        // and "Dark 2025" does not, whatever the real date is when the tests run.
        SetFixedNow(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
    }
    // The clock is set outside the fixture object, so it would outlive the test; the null time
    // takes the June 2024 date away again.
    void TearDown() override { SetFixedNow(QDateTime()); }

    TempAppFolder home;
    FakeWebServer server;
};

// --- Paths and query orders ---------------------------------------------------

struct RequestCase {
    const char* Name;
    // The result is dropped, because this table checks what is sent and not what comes back.
    // Nothing is routed, so the call ends in a 404 after its request has been recorded.
    std::function<void()> Call;
    const char* Path;
    const char* Query;  // "K" stands for the API key
};

class TmdbRequests : public TmdbClient, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(TmdbRequests, PathAndQueryInOrder) {
    GetParam().Call();
    const TRecordedRequest request = server.OnlyRequest();
    EXPECT_EQ(request.Method, "GET");
    // Replacing "=K" rather than "K" leaves a capital K in a title alone. The brackets make "?"
    // join a QString first, since two plain char pointers cannot be added. For the credits entry
    // the result is the path, "?api_key=" and the key.
    EXPECT_EQ(request.Target, GetParam().Path + ("?" + QString(GetParam().Query).replace("=K", "=" + ApiKey)));
}

// The targets are compared as whole strings, so parameter order counts. The series searches put
// the title last with blanks as %20; the movie searches put it before the page with blanks as +,
// and SearchMovies sends no language. The find requests put external_source ahead of the key. In
// the last entry the slash must become %2F, or the id "603/credits" would reach the credits path.
INSTANTIATE_TEST_SUITE_P(
    Table, TmdbRequests,
    ::testing::Values(
        RequestCase{"SearchSeriesId", [] { SearchSeriesId("The Office"); }, "/3/search/tv",
                    "api_key=K&language=en-US&page=1&include_adult=false&query=The%20Office"},
        RequestCase{"SearchSeriesPage", [] { SearchSeriesPage("Lost", "3"); }, "/3/search/tv",
                    "api_key=K&language=en-US&page=3&include_adult=false&query=Lost"},
        RequestCase{"GetSerieJSON", [] { GetSerieJSON("4607"); }, "/3/tv/4607", "api_key=K&language=en-US"},
        RequestCase{"GetEpisodeInfo", [] { GetEpisodeInfo("4607", "1", "2"); }, "/3/tv/4607/season/1/episode/2",
                    "api_key=K&language=en-US"},
        RequestCase{"GetMovieJSON", [] { GetMovieJSON("603"); }, "/3/movie/603", "api_key=K&language=en-US"},
        RequestCase{"GetMovieJSONByImdbId", [] { GetMovieJSON("tt0133093"); }, "/3/movie/tt0133093",
                    "api_key=K&language=en-US"},
        RequestCase{"SearchMovie", [] { SearchMovie("The Matrix", "1999"); }, "/3/search/movie",
                    "api_key=K&language=en-US&query=The+Matrix&page=1&include_adult=false&year=1999"},
        RequestCase{"SearchMovies", [] { SearchMovies("The Matrix", "1999"); }, "/3/search/movie",
                    "api_key=K&query=The+Matrix&page=1&include_adult=false&year=1999"},
        RequestCase{"GetMovieCredits", [] { GetMovieCredits("603"); }, "/3/movie/603/credits", "api_key=K"},
        RequestCase{"FindMovieByImdbId", [] { FindMovieByImdbId("tt0133093"); }, "/3/find/tt0133093",
                    "external_source=imdb_id&api_key=K"},
        RequestCase{"GetMoviePosterUrlByImdbId", [] { GetMoviePosterUrlByImdbId("tt0133093"); },
                    "/3/find/tt0133093", "external_source=imdb_id&api_key=K"},
        RequestCase{"GetMovieDbIdByImdbId", [] { GetMovieDbIdByImdbId("tt0133093"); }, "/3/find/tt0133093",
                    "external_source=imdb_id&api_key=K"},
        RequestCase{"IdWithSlashStaysOneSegment", [] { GetMovieJSON("603/credits"); }, "/3/movie/603%2Fcredits",
                    "api_key=K&language=en-US"}),
    CaseName());

// --- Year split of the series search -------------------------------------------

struct YearCase {
    const char* Name;
    const char* Query;
    // Compared with the undecoded query, so blanks must be written as %20 here.
    const char* SentQuery;  // as on the wire
    const char* Year;       // empty: no year key
};

class SeriesYearSplit : public TmdbClient, public ::testing::WithParamInterface<YearCase> {};

TEST_P(SeriesYearSplit, SendsTitleAndYear) {
    SearchSeriesPage(GetParam().Query, "1");
    const TRecordedRequest request = server.OnlyRequest();
    QString expected = "api_key=" + ApiKey + "&language=en-US&page=1&include_adult=false&query=" +
                       GetParam().SentQuery;
    // Looks at the first character of the text: an empty Year starts with the terminating zero and
    // adds nothing. The client must then leave the year key out altogether rather than send it
    // without a value.
    if (*GetParam().Year) expected += QString("&year=") + GetParam().Year;
    EXPECT_EQ(request.Query, expected);
}

// Four digits at the end become the year if a title remains before them and the number lies above
// zero and not after the current year. "Harbour 2004" sends Harbour with year 2004, and blanks or
// tabs between the two are dropped. "1984" would leave no title, so it stays a title. In "2012
// Earth 2012" just the last number is taken, and the first remains part of the title.
INSTANTIATE_TEST_SUITE_P(Table, SeriesYearSplit,
                         ::testing::Values(YearCase{"TitleAndYear", "Harbour 2004", "Harbour", "2004"},
                                           YearCase{"OnlyFourDigits", "1984", "1984", ""},
                                           YearCase{"FutureYearStays", "Dark 2999", "Dark%202999", ""},
                                           YearCase{"ThisYear", "Dark 2024", "Dark", "2024"},
                                           YearCase{"NextYearStays", "Dark 2025", "Dark%202025", ""},
                                           YearCase{"NoDigits", "Lost", "Lost", ""},
                                           YearCase{"ShortQuery", "Up", "Up", ""},
                                           YearCase{"YearZero", "Show 0000", "Show%200000", ""},
                                           YearCase{"YearInTitleToo", "2012 Earth 2012", "2012%20Earth", "2012"},
                                           YearCase{"TrimsBeforeYear", "Harbour \t 2004", "Harbour", "2004"}),
                         CaseName());

// --- Search texts are percent-encoded as a whole ----------------------------------

struct EncodingCase {
    const char* Name;
    const char* Title;
    const char* SeriesWire;  // the series search: blanks as %20
    const char* MovieWire;   // the movie searches: blanks as +
};

class SearchTextEncoding : public TmdbClient, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(SearchTextEncoding, TitleArrivesWhole) {
    // The titles are UTF-8 bytes in the table, and the expected wire texts are those same bytes in
    // hex: the two bytes of é appear as %C3%A9.
    const QString title = QString::fromUtf8(GetParam().Title);
    // The order of these three calls fixes the indexes below: 0 is the series search, 1 the movie
    // search with a year, 2 the movie search without one.
    SearchSeriesId(title);
    SearchMovie(title, "2001");
    SearchMovies(title, "");
    const auto requests = server.Requests();
    // Has to be an ASSERT, because the checks below index into the list and would read past its
    // end if a call had sent nothing.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].Query.endsWith(QString("&query=") + GetParam().SeriesWire)) << requests[0].Query.toStdString();
    // Including "&page=1" in the searched text proves that the encoded title ends where it should
    // and that the next parameter follows directly. For "Tom & Jerry" the query must contain
    // "&query=Tom+%26+Jerry&page=1".
    EXPECT_TRUE(requests[1].Query.contains(QString("&query=") + GetParam().MovieWire + "&page=1"))
        << requests[1].Query.toStdString();
    EXPECT_TRUE(requests[2].Query.contains(QString("&query=") + GetParam().MovieWire + "&page=1"));
    for (const auto& request : requests) {
        // The decoded value must be the title again for both ways of writing a blank. This catches
        // an encoding that looks plausible on the wire but does not decode back, such as a title
        // encoded twice.
        EXPECT_EQ(request.Params.value("query"), title);
        // Aimed at the title "A&extra=1": if its ampersand went out unencoded, the server would
        // see a second parameter named extra.
        EXPECT_FALSE(request.Params.contains("extra")) << "a title split the query";
    }
    EXPECT_EQ(requests[1].Params.value("year"), "2001");
    // Unlike the series search, the movie search sends the year key even when the year is empty.
    // The six characters compared are exactly "&year=", so nothing may follow.
    EXPECT_EQ(requests[2].Query.right(6), "&year=");
}

// These characters have a meaning of their own in a URL. A bare # starts the fragment and would
// cut off what follows, a bare & starts a new parameter, a bare + reads as a blank in a query, and
// a bare % announces two hex digits.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchTextEncoding,
    ::testing::Values(EncodingCase{"Ampersand", "Tom & Jerry", "Tom%20%26%20Jerry", "Tom+%26+Jerry"},
                      EncodingCase{"AmpersandKey", "A&extra=1", "A%26extra%3D1", "A%26extra%3D1"},
                      EncodingCase{"Hash", "#Alive", "%23Alive", "%23Alive"},
                      EncodingCase{"Percent", "100% Wolf", "100%25%20Wolf", "100%25+Wolf"},
                      EncodingCase{"Plus", "Romeo + Juliet", "Romeo%20%2B%20Juliet", "Romeo+%2B+Juliet"},
                      EncodingCase{"NonAscii", "Amélie Über", "Am%C3%A9lie%20%C3%9Cber", "Am%C3%A9lie+%C3%9Cber"}),
    CaseName());

// --- Replies read as text ---------------------------------------------------------

TEST(TmdbJsonText, ValuesAsText) {
    // One member for each kind of JSON value, so that the text form of each is pinned. Ids,
    // ratings and dates pass through this routine on their way into paths and date parsing.
    const QJsonObject object = QJsonDocument::fromJson(
        R"({"s":"Neo","i":603,"f":8.2,"big":1234567,"n":null,"t":true,"a":[1,2],"neg":-3})").object();
    EXPECT_EQ(JsonText(object, "s"), "Neo");
    EXPECT_EQ(JsonText(object, "i"), "603");
    EXPECT_EQ(JsonText(object, "f"), "8.2");
    // Qt's default number format keeps six significant digits and would give "1.23457e+06" here.
    // Whole numbers need all their digits, since ids are put into request paths as text.
    EXPECT_EQ(JsonText(object, "big"), "1234567");
    EXPECT_EQ(JsonText(object, "neg"), "-3");
    // A JSON null reads as the word "null", while a missing member reads as empty text. Code that
    // takes an id or a picture path from a reply has to treat both as absent.
    EXPECT_EQ(JsonText(object, "n"), "null");
    EXPECT_EQ(JsonText(object, "t"), "true");
    EXPECT_EQ(JsonText(object, "a"), "[1,2]");
    EXPECT_EQ(JsonText(object, "missing"), "");
}

TEST_F(TmdbClient, EpisodeFromReply) {
    server.Route("/3/tv/4607/season/1/episode/1", Reply(EpisodeReply));
    const TJSEpisodePtr episode = GetEpisodeInfo("4607", "1", "1");
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->Id, 127282);
    EXPECT_EQ(episode->EpiName, "Pilot (1)");
    // The reply has still_path null, and the episode stores it as the word. A check for empty text
    // alone does not recognise an episode without a picture.
    EXPECT_EQ(episode->ImgLoc, "null");
    EXPECT_EQ(episode->AirDate, "2004-09-22");
}

// How the episode request ended: only TMDB's own word that it lacks the
// episode reads as not found; every other failure is no answer at all.
struct EpisodeAnswerCase {
    const char* Name;
    TFakeReply Reply;
    TEpisodeAnswer Answer;
    // Kept apart from Answer because the two can disagree: a reply of "{}" yields an object and
    // still counts as not found.
    bool Episode;  // an episode object comes back
};

// gtest calls this to print the parameter of a failing case. Without it gtest falls back to
// dumping the bytes of the struct, which says nothing about which case failed.
void PrintTo(const EpisodeAnswerCase& c, std::ostream* os) { *os << c.Name; }

class TmdbEpisodeAnswers : public TmdbClient, public ::testing::WithParamInterface<EpisodeAnswerCase> {};

TEST_P(TmdbEpisodeAnswers, FoundNotFoundOrFailed) {
    server.Route("/3/tv/4607/season/1/episode/2", GetParam().Reply);
    // Starts as Found so that NotFound and Failed can only come from the call itself. An answer
    // left unset would fail in every row that expects one of those two.
    TEpisodeAnswer answer = TEpisodeAnswer::Found;
    const TJSEpisodePtr episode = GetEpisodeInfo("4607", "1", "2", &answer);
    EXPECT_EQ(answer, GetParam().Answer);
    EXPECT_EQ(episode != nullptr, GetParam().Episode);
    // The log lines stay as they were.
    if (GetParam().Reply.Status >= 400) {
        ASSERT_EQ(LogLines().size(), 1);
        EXPECT_TRUE(LogLines().first().startsWith("Error getting epi info for 4607 season: 1 episode:2 :: HTTP "));
    } else {
        EXPECT_TRUE(LogLines().isEmpty());
    }
}

// Among the error statuses 404 alone means that the episode does not exist; 401, 429, 500 and 503
// say nothing about it and read as Failed. For a 200 reply the body decides: JSON without an
// episode is NotFound, a body that is no JSON is Failed.
INSTANTIATE_TEST_SUITE_P(
    Table, TmdbEpisodeAnswers,
    ::testing::Values(
        EpisodeAnswerCase{"Episode", Reply(EpisodeReply), TEpisodeAnswer::Found, true},
        EpisodeAnswerCase{"NotFound", TFakeReply{404, R"({"status_code":34})"}, TEpisodeAnswer::NotFound, false},
        EpisodeAnswerCase{"ReplyWithoutEpisode", Reply("{}"), TEpisodeAnswer::NotFound, true},
        EpisodeAnswerCase{"Unauthorized", TFakeReply{401, R"({"status_code":7})"}, TEpisodeAnswer::Failed, false},
        EpisodeAnswerCase{"TooManyRequests", TFakeReply{429, R"({"status_code":25})"}, TEpisodeAnswer::Failed,
                          false},
        EpisodeAnswerCase{"ServerError", TFakeReply{500, "{}"}, TEpisodeAnswer::Failed, false},
        EpisodeAnswerCase{"Unavailable", TFakeReply{503, "down", "text/plain"}, TEpisodeAnswer::Failed, false},
        EpisodeAnswerCase{"HtmlInsteadOfJson", TFakeReply{200, "<html></html>", "text/html"},
                          TEpisodeAnswer::Failed, false}),
    CaseName());

TEST_F(TmdbClient, EpisodeAnswerWithoutAServerOrForEpisodeZero) {
    TEpisodeAnswer answer = TEpisodeAnswer::Found;
    // Points the client at a local port where no server is expected, so the connection itself
    // fails and no HTTP status comes back.
    home.WriteServices({{"tmdb_api", "http://127.0.0.1:1"}, {"tmdb_key", ApiKey}});
    EXPECT_EQ(GetEpisodeInfo("4607", "1", "2", &answer), nullptr);
    EXPECT_EQ(answer, TEpisodeAnswer::Failed);
    // Episode "0" is never asked for: no outage can hide behind it.
    EXPECT_EQ(GetEpisodeInfo("4607", "1", "0", &answer), nullptr);
    EXPECT_EQ(answer, TEpisodeAnswer::NotFound);
}

TEST_F(TmdbClient, EpisodeZeroAndEmptyMovieIdSendNothing) {
    EXPECT_EQ(GetEpisodeInfo("4607", "1", "0"), nullptr);
    EXPECT_EQ(GetMovieJSON(""), nullptr);
    // "null" is what JsonText gives for a JSON null id. Passing it on would ask for a movie of
    // that name, so it has to be refused just like the empty id.
    EXPECT_EQ(GetMovieJSON("null"), nullptr);
    EXPECT_EQ(GetMovieCredits("null"), nullptr);
    EXPECT_EQ(FindMovieByImdbId("null"), nullptr);
    EXPECT_EQ(FindMovieByImdbId(""), nullptr);
    EXPECT_EQ(GetMoviePosterUrlByImdbId("null"), "");
    EXPECT_EQ(GetMovieDbIdByImdbId(""), "");
    // Checked once after all the calls: none of them may have reached the server, and skipping a
    // request is not a failure, so the log stays empty as well.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(TmdbClient, SeriesSearchAndSeriesObject) {
    server.Route("/3/search/tv", Reply(TvSearchPage1));
    server.Route("/3/tv/4607", Reply(R"({"id":4607,"name":"Lost","poster_path":"/lost.jpg",
        "seasons":[{"id":1,"season_number":1,"poster_path":"/s1.jpg"}]})"));
    // Two series match, 4607 and 70001. The routine has to return the id of the first result in
    // the order of the reply.
    EXPECT_EQ(SearchSeriesId("Lost"), 4607);
    const TJsonObjectPtr serie = GetSerieJSON("4607");
    ASSERT_TRUE(serie);
    EXPECT_EQ(JsonText(*serie, "poster_path"), "/lost.jpg");
    EXPECT_EQ(serie->value("seasons").toArray().size(), 1);
}

TEST_F(TmdbClient, MovieSearchDetailsAndCredits) {
    server.Route("/3/search/movie", Reply(MovieSearchReply));
    server.Route("/3/movie/603", Reply(MovieReply));
    server.Route("/3/movie/603/credits", Reply(CreditsReply));
    const TJsonObjectPtr hit = SearchMovie("The Matrix", "1999");
    ASSERT_TRUE(hit);
    EXPECT_EQ(JsonText(*hit, "id"), "603");
    const TJsonArrayPtr hits = SearchMovies("The Matrix", "1999");
    ASSERT_TRUE(hits);
    EXPECT_EQ(hits->size(), 2);
    EXPECT_EQ(JsonText((*hits)[1].toObject(), "poster_path"), "null");
    // The usual path through the client: the hit's numeric id becomes text through JsonText, and
    // that text goes into the path of the details request.
    const TJsonObjectPtr movie = GetMovieJSON(JsonText(*hit, "id"));
    ASSERT_TRUE(movie);
    EXPECT_EQ(JsonText(*movie, "imdb_id"), "tt0133093");
    EXPECT_EQ(JsonText(*movie, "vote_average"), "8.2");
    EXPECT_EQ(JsonText(*movie, "runtime"), "136");
    EXPECT_EQ(ParseReleaseDate(JsonText(*movie, "release_date")), QDate(1999, 3, 30));
    const TJsonObjectPtr credits = GetMovieCredits("603");
    ASSERT_TRUE(credits);
    EXPECT_EQ(JsonText(credits->value("cast").toArray().first().toObject(), "name"), "Keanu Reeves");
}

TEST_F(TmdbClient, MovieSearchWithoutResults) {
    server.Route("/3/search/movie", Reply(R"({"page":1,"results":[],"total_pages":0,"total_results":0})"));
    EXPECT_EQ(SearchMovie("Nothing", "1999"), nullptr);
    // No hits gives nil from both movie searches. SearchSeries differs: it returns an empty list
    // when the reply holds no series. Callers must not treat the two alike.
    EXPECT_EQ(SearchMovies("Nothing", "1999"), nullptr);
    EXPECT_TRUE(LogLines().isEmpty());
}

// --- Paging ------------------------------------------------------------------------

TEST_F(TmdbClient, SearchSeriesFirstPageOrTheRest) {
    server.Route("/3/search/tv", [](const TRecordedRequest& r) {
        const int page = r.Params.value("page").toInt();
        // The ids of the later pages are 100 plus the page number, so 102 and 103 show which page
        // a hit came from and in which order the pages were joined.
        return Reply(page == 1 ? TvSearchPage1 : TvSearchPage(page, 100 + page));
    });
    const TJsonObjectListPtr first = SearchSeries("Lost", "1");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 2);
    EXPECT_EQ(JsonText(first->at(1), "name"), "Lost Girl");

    // Drops the request of the first search, so that the page list checked at the end belongs to
    // the second search alone.
    server.ClearRequests();
    // "all" gives the hits after page 1, not all hits. Page 1 is still requested, because its
    // total_pages tells how far to go, but its two series are left out: three pages yield the ids
    // 102 and 103.
    const TJsonObjectListPtr rest = SearchSeries("Lost", "all");
    ASSERT_TRUE(rest);
    ASSERT_EQ(rest->size(), 2);
    EXPECT_EQ(JsonText(rest->at(0), "id"), "102");
    EXPECT_EQ(JsonText(rest->at(1), "id"), "103");
    QStringList pages;
    for (const auto& request : server.Requests()) pages << request.Params.value("page");
    EXPECT_EQ(pages, QStringList({"1", "2", "3"}));
}

TEST_F(TmdbClient, SearchSeriesOfOnePageGivesEmptyListNotNil) {
    server.Route("/3/search/tv", Reply(R"({"page":1,"results":[{"id":1,"name":"A"}],"total_pages":1})"));
    // "more" behaves like "all". Page 1 says there is one page, so nothing is left to fetch and
    // the list is empty; nil is kept for a first page that failed.
    const TJsonObjectListPtr rest = SearchSeries("A", "more");
    ASSERT_TRUE(rest);
    EXPECT_TRUE(rest->isEmpty());
}

TEST_F(TmdbClient, SearchSeriesStopsAtFailingPage) {
    server.Route("/3/search/tv", [](const TRecordedRequest& r) {
        const int page = r.Params.value("page").toInt();
        if (page == 3) return TFakeReply{500, "{}"};
        // Page 1 announces five pages with no results of its own, which does not end the search.
        // Page 2 brings one hit and page 3 fails.
        return Reply(page == 1 ? Json(R"({"page":1,"results":[],"total_pages":5})") : TvSearchPage(page, page));
    });
    const TJsonObjectListPtr rest = SearchSeries("Lost", "all");
    ASSERT_TRUE(rest);
    // The hit from page 2 is kept although page 3 failed. Pages 4 and 5 are not asked for, so the
    // caller gets a shortened list, and the log line is the sign that something is missing.
    EXPECT_EQ(rest->size(), 1);
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(LogLines(), QStringList{"Error getting series ID: Lost, failed: HTTP 500 Internal Server Error"});
}

// "total_pages" comes from the reply: a count past what TMDB serves does not
// make the client ask for every page of it.
TEST_F(TmdbClient, SearchSeriesAsksForNoPagePastWhatTmdbServes) {
    server.Route("/3/search/tv", [](const TRecordedRequest& r) {
        const QString page = r.Params.value("page");
        // Two billion still fits into a 32-bit int, so the count is read as a valid number and
        // only a limit in the client can stop the paging. Each page carries a hit, so the search
        // does not end early on an empty one.
        return Reply(QString(R"({"page":%1,"results":[{"id":%1}],"total_pages":2000000000})").arg(page).toUtf8());
    });
    const TJsonObjectListPtr rest = SearchSeries("Lost", "all");
    ASSERT_TRUE(rest);
    EXPECT_EQ(server.Requests().size(), size_t(TmdbMaxPages));
    // One less than the number of requests, because page 1 is fetched for its count but its hit is
    // not part of the list.
    ASSERT_EQ(rest->size(), TmdbMaxPages - 1);
    EXPECT_EQ(JsonText(rest->last(), "id"), QString::number(TmdbMaxPages));
}

TEST_F(TmdbClient, SearchSeriesEndsAtAPageWithoutResults) {
    server.Route("/3/search/tv", [](const TRecordedRequest& r) {
        const int page = r.Params.value("page").toInt();
        // Page 2 has a hit, page 3 has none. The empty page is the only thing that can end this
        // search early, since the announced count is far above the limit.
        const QString results = page == 3 ? "[]" : QString(R"([{"id":%1}])").arg(page);
        return Reply(QString(R"({"page":%1,"results":%2,"total_pages":2000000000})").arg(page).arg(results).toUtf8());
    });
    const TJsonObjectListPtr rest = SearchSeries("Lost", "all");
    ASSERT_TRUE(rest);
    ASSERT_EQ(rest->size(), 1);
    EXPECT_EQ(JsonText(rest->first(), "id"), "2");
    // The third request is the one that found nothing. Reaching the end this way is normal, so no
    // log line is written.
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(TmdbClient, SearchSeriesNilWhenFirstPageFails) {
    // No route is set, so page 1 answers 404. Nil tells the caller that the search failed, in
    // contrast to the empty list of a search that worked.
    EXPECT_EQ(SearchSeries("Lost", "1"), nullptr);
    EXPECT_EQ(SearchSeries("Lost", "all"), nullptr);
}

// --- Seasons ---------------------------------------------------------------------

TEST(TmdbFindSeason, PicksLastMatch) {
    const QJsonArray seasons = QJsonDocument::fromJson(R"([
        {"season_number":0,"name":"Specials"},{"season_number":1,"name":"First"},"odd",
        {"season_number":1,"name":"Second"},{"name":"no number"}])")
                                   .array();
    // The season is given as text while the reply holds numbers. Two entries carry number 1 and
    // the later one wins; the bare string "odd" between them must be passed over without ending
    // the search.
    const TJsonObjectPtr season = FindSeason(seasons, "1");
    ASSERT_TRUE(season);
    EXPECT_EQ(JsonText(*season, "name"), "Second");
    ASSERT_TRUE(FindSeason(seasons, "0"));
    EXPECT_EQ(FindSeason(seasons, "5"), nullptr);
    EXPECT_EQ(FindSeason(QJsonArray(), "1"), nullptr);
}

// --- Look-ups by IMDb id -----------------------------------------------------------

TEST_F(TmdbClient, LookupsByImdbId) {
    server.Route("/3/find/tt0133093", Reply(FindReply));
    EXPECT_EQ(JsonText(*FindMovieByImdbId("tt0133093"), "title"), "The Matrix");
    EXPECT_EQ(GetMoviePosterUrlByImdbId("tt0133093"), server.BaseUrl() + "/img/t/p/original/matrix.jpg");
    EXPECT_EQ(GetMovieDbIdByImdbId("tt0133093"), "603");
    EXPECT_EQ(GetReleaseDateByImdbId("tt0133093"), QDate(1999, 3, 30));
    // Four look-ups make four requests: no reply is kept from one call to the next, even for the
    // same id.
    EXPECT_EQ(server.RequestCount("/3/find/tt0133093"), 4);
}

TEST_F(TmdbClient, EmptyFindGivesEmptyResultsWithoutLogLine) {
    server.Route("/3/find/tt404", Reply(EmptyFindReply));
    EXPECT_EQ(FindMovieByImdbId("tt404"), nullptr);
    EXPECT_EQ(GetMoviePosterUrlByImdbId("tt404"), "");
    EXPECT_EQ(GetMovieDbIdByImdbId("tt404"), "");
    // No movie found gives an invalid date without an exception. An exception is kept for a movie
    // that exists but has a date that cannot be read.
    EXPECT_FALSE(GetReleaseDateByImdbId("tt404").isValid());
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(TmdbClient, NullMembersAreNeverIdsOrPictures) {
    // Through JsonText these nulls would read as the word "null". Without a check, the id would
    // become "null" and the poster address would end in that word.
    server.Route("/3/find/tt1", Reply(R"({"movie_results":[{"id":null,"poster_path":null,"release_date":""}]})"));
    EXPECT_EQ(GetMoviePosterUrlByImdbId("tt1"), "");
    EXPECT_EQ(GetMovieDbIdByImdbId("tt1"), "");
    EXPECT_EQ(TmdbImageUrl("null"), "");
    EXPECT_EQ(TmdbImageUrl(""), "");
    EXPECT_EQ(TmdbImageUrl("/a.jpg"), server.BaseUrl() + "/img/t/p/original/a.jpg");
}

TEST_F(TmdbClient, MalformedReleaseDateRaises) {
    server.Route("/3/find/tt1", Reply(R"({"movie_results":[{"id":1,"release_date":""}]})"));
    server.Route("/3/find/tt2", Reply(R"({"movie_results":[{"id":2,"release_date":"30-03-1999"}]})"));
    // The movie was found, so an empty date counts as malformed and raises. A caller has to expect
    // EConvertError as well as the invalid date of an unknown or failed look-up.
    EXPECT_THROW(GetReleaseDateByImdbId("tt1"), EConvertError);
    EXPECT_THROW(GetReleaseDateByImdbId("tt2"), EConvertError);
    // Only year, month and day in that order with hyphens are accepted. "1999-13-01" has the right
    // shape but no such month, so the check must cover the calendar and not just the pattern.
    for (const char* bad : {"", "null", "1999", "1999/03/30", "1999-13-01"}) {
        EXPECT_THROW(ParseReleaseDate(bad), EConvertError) << bad;
    }
    EXPECT_EQ(ParseReleaseDate("2021-12-22"), QDate(2021, 12, 22));
}

// --- Failures: one log line and the empty result -----------------------------------

struct FailureCase {
    const char* Name;
    // Wraps the call with a test for its own empty result, which differs by routine: 0, nil, empty
    // text or an invalid date. That lets one test body serve them all.
    std::function<bool()> CallGivesEmpty;
    // "BASE" stands for the server's base URL, "REASON" for why the request failed.
    const char* LogLine;
    // Fills in the parts that are known only while the test runs. A line without BASE stays as it
    // is, so the server's address matters just for the episode entry, which logs its URL.
    QString Line(const QString& base, const QString& reason) const {
        return QString(LogLine).replace("BASE", base).replace("REASON", reason);
    }
};

class TmdbFailures : public TmdbClient, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TmdbFailures, NotFoundLogsItsLine) {
    // Nothing is routed: every request answers 404 as TMDB does for unknown ids.
    EXPECT_TRUE(GetParam().CallGivesEmpty());
    EXPECT_EQ(LogLines(), QStringList{GetParam().Line(server.BaseUrl(), "HTTP 404 Not Found")});
}

TEST_P(TmdbFailures, ServerErrorsWrongKeyAndNoServerLogTheLineWithTheirReason) {
    server.RoutePrefix("/3/", [](const TRecordedRequest& r) {
        // The key is checked before anything else, so one route serves two failures: the right key
        // gets 500 and the wrong one 401.
        if (r.Params.value("api_key") != ApiKey) return TFakeReply{401, R"({"status_code":7})"};
        return TFakeReply{500, "<html>Internal error</html>", "text/html"};
    });
    EXPECT_TRUE(GetParam().CallGivesEmpty());
    // The services change between two calls in the same test, so the client has to pick up the new
    // key without a restart.
    home.WriteServices({{"tmdb_api", server.BaseUrl()}, {"tmdb_key", "ffffffffffffffffffffffffffffffff"}});
    EXPECT_TRUE(GetParam().CallGivesEmpty());
    int closedPort;
    {
        // Starting a server and letting it go out of scope yields a port that was free a moment
        // ago and has no listener now, so the next call is refused.
        FakeWebServer closed;
        closedPort = closed.Port();
    }
    home.WriteServices({{"tmdb_api", QString("http://127.0.0.1:%1").arg(closedPort)}, {"tmdb_key", ApiKey}});
    EXPECT_TRUE(GetParam().CallGivesEmpty());
    const QString base = server.BaseUrl();
    const QString closedBase = QString("http://127.0.0.1:%1").arg(closedPort);
    // One line for each of the three calls, in the order they were made. The last one must name
    // the closed address, because by then the services pointed there.
    EXPECT_EQ(LogLines(), (QStringList{GetParam().Line(base, "HTTP 500 Internal Server Error"),
                                       GetParam().Line(base, "HTTP 401 Unauthorized"),
                                       GetParam().Line(closedBase, "connection refused")}));
    for (const QString& line : LogLines()) EXPECT_FALSE(line.contains(ApiKey)) << line.toStdString();
}

// The texts are compared exactly. Movie searches log the title in its encoded form, "The+Matrix",
// while the series search logs the query as given, before the year is split off. The episode line
// holds the URL with the value of api_key blanked. The date look-up shares its text with the id
// look-up.
INSTANTIATE_TEST_SUITE_P(
    Table, TmdbFailures,
    ::testing::Values(
        FailureCase{"SearchSeriesId", [] { return SearchSeriesId("Lost") == 0; },
                    "Error on request:\r\nREASON"},
        FailureCase{"SearchSeriesPage", [] { return SearchSeriesPage("Harbour 2004", "1") == nullptr; },
                    "Error getting series ID: Harbour 2004, failed: REASON"},
        FailureCase{"GetSerieJSON", [] { return GetSerieJSON("4607") == nullptr; },
                    "Error getting serie Object: 4607, failed: REASON"},
        FailureCase{"GetEpisodeInfo", [] { return GetEpisodeInfo("4607", "1", "99") == nullptr; },
                    "Error getting epi info for 4607 season: 1 episode:99 :: REASON :: URL: "
                    "BASE/3/tv/4607/season/1/episode/99?api_key=&language=en-US"},
        FailureCase{"GetMovieJSON", [] { return GetMovieJSON("603") == nullptr; },
                    "Error getting movie object: 603, failed: REASON"},
        FailureCase{"SearchMovie", [] { return SearchMovie("The Matrix", "1999") == nullptr; },
                    "Error getting movie search: The+Matrix + 1999, failed: REASON"},
        FailureCase{"SearchMovies", [] { return SearchMovies("The Matrix", "1999") == nullptr; },
                    "Error getting movie search: The+Matrix + 1999, failed: REASON"},
        FailureCase{"GetMovieCredits", [] { return GetMovieCredits("603") == nullptr; },
                    "Error getting cast of MDB: 603, error: REASON"},
        FailureCase{"FindMovieByImdbId", [] { return FindMovieByImdbId("tt0133093") == nullptr; },
                    "Error getting movieDB-ID for: tt0133093 failed: REASON"},
        FailureCase{"GetMoviePosterUrlByImdbId", [] { return GetMoviePosterUrlByImdbId("tt0133093").isEmpty(); },
                    "Error getting movie picture from ID: tt0133093, failed: REASON"},
        FailureCase{"GetMovieDbIdByImdbId", [] { return GetMovieDbIdByImdbId("tt0133093").isEmpty(); },
                    "Error getting movieDB-ID for: tt0133093 failed: REASON"},
        FailureCase{"GetReleaseDateByImdbId", [] { return !GetReleaseDateByImdbId("tt0133093").isValid(); },
                    "Error getting movieDB-ID for: tt0133093 failed: REASON"}),
    CaseName());

TEST_F(TmdbClient, ApiKeyNeverReachesTheLogFile) {
    GetEpisodeInfo("4607", "1", "99");
    GetMovieJSON("603");
    SearchSeriesId("Lost");
    ASSERT_EQ(LogLines().size(), 3);
    // Reads the file itself and not the list kept by LogLines, so a key written to disk by some
    // other way would be noticed too.
    EXPECT_FALSE(home.ReadFile("log.txt").contains(ApiKey.toUtf8()));
    EXPECT_TRUE(LogLines().first().endsWith("?api_key=&language=en-US"));
}

// --- Replies that are no JSON or lack members: empty results, no log line -----------

TEST_F(TmdbClient, HtmlInsteadOfJson) {
    server.RoutePrefix("/3/", [](const TRecordedRequest&) {
        return TFakeReply{200, "<html><body>Maintenance</body></html>", "text/html"};
    });
    EXPECT_EQ(SearchSeriesId("Lost"), 0);
    const TJsonObjectPtr page = SearchSeriesPage("Lost", "1");
    // A body that is no JSON still gives an object here, just an empty one. Nil would mean that
    // the request failed, so callers must check for missing members and not only for nil.
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isEmpty());
    const TJsonObjectListPtr list = SearchSeries("Lost", "1");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isEmpty());
    ASSERT_TRUE(GetSerieJSON("1"));
    EXPECT_TRUE(GetSerieJSON("1")->isEmpty());
    // The episode routine is stricter than the series and movie ones: without a JSON object it
    // returns nil, while "{}" still gives an episode with its default values.
    EXPECT_EQ(GetEpisodeInfo("1", "1", "1"), nullptr);
    ASSERT_TRUE(GetMovieJSON("603"));
    EXPECT_TRUE(GetMovieJSON("603")->isEmpty());
    EXPECT_EQ(SearchMovie("A", "1"), nullptr);
    EXPECT_EQ(SearchMovies("A", "1"), nullptr);
    EXPECT_EQ(FindMovieByImdbId("tt1"), nullptr);
    EXPECT_EQ(GetMoviePosterUrlByImdbId("tt1"), "");
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(TmdbClient, MissingMembers) {
    server.RoutePrefix("/3/", [](const TRecordedRequest&) { return Reply("{}"); });
    EXPECT_EQ(SearchSeriesId("Lost"), 0);
    EXPECT_EQ(SearchMovie("A", "1"), nullptr);
    EXPECT_EQ(FindMovieByImdbId("tt1"), nullptr);
    EXPECT_EQ(GetMovieDbIdByImdbId("tt1"), "");
    const TJSEpisodePtr episode = GetEpisodeInfo("1", "1", "1");
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->Id, 0);
    // The picture path is empty because the member is missing. With a null member the same field
    // would hold the word "null".
    EXPECT_EQ(episode->ImgLoc, "");
    // Without total_pages there is nothing to fetch after page 1, so the result is an empty list
    // and not nil.
    const TJsonObjectListPtr rest = SearchSeries("Lost", "all");
    ASSERT_TRUE(rest);
    EXPECT_TRUE(rest->isEmpty());
    EXPECT_TRUE(LogLines().isEmpty());
}
}  // namespace
