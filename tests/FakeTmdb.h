#pragma once
// A fake TMDB on a FakeWebServer: the movie search, movie details, credits
// and find-by-IMDb-id requests, the series search, series objects and
// episodes answered with replies shaped like the real API's, and pictures on
// the image host as generated JPEGs. Any reply of one movie can be replaced
// to make it fail or go wrong; the episodes can all fail at once.
#include "tests/Fixtures.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// One movie TMDB knows.
struct TFakeMovie {
    int Id = 0;             // TMDB id
    QString Title;
    QString ReleaseDate;    // "yyyy-MM-dd"; the search year is its first four characters
    QString Imdb;           // "tt..."; empty gives null
    QString Poster;         // "/x.jpg"; empty gives null
    QString Backdrop;       // "/x.jpg"; empty gives null
    int CastCount = 3;      // members "Actor 1" ... with person ids Id * 100 + n
    QStringList Directors;  // crew members with the job "Director" (a writer comes between)
    int DelayMs = 0;        // every API reply of the movie waits this long

    // Members put into (a null value: null) or taken out of the movie object.
    QJsonObject MoviePatch;
    QStringList MovieRemoved;
    // Replies that replace the generated ones.
    std::optional<TFakeReply> SearchReply, MovieReply, CreditsReply, FindReply;
};

// One series TMDB knows, found by the search for its folder name.
struct TFakeSerie {
    int Id = 0;
    QString Poster;                        // "poster_path"
    QMap<QString, QString> SeasonPosters;  // season number: "poster_path"
    // "season/episode" ("1/5"): the episode's name. Its still is
    // "/still-S-E.jpg", null for the episodes listed in NoStill.
    QMap<QString, QString> Episodes;
    QSet<QString> NoStill;
};

// One hit of a series search, as the TMDB-id editor lists it.
struct TFakeSerieHit {
    int Id = 0;
    QString Name;
    QString FirstAirDate;  // "yyyy-MM-dd"
    QString Overview;
    QString Language = "en";
};

class FakeTmdb {
public:
    static const QString ApiKey;

    FakeTmdb();
    // Points the program folder's services at this server (with `key`).
    void WriteServices(const TempAppFolder& home, const QString& key = ApiKey) const;

    void Add(const TFakeMovie& movie);
    // A series found by the search for `folder` (replaces one of that name).
    void Add(const QString& folder, const TFakeSerie& serie);
    // The series search for `query` answers these hits, 20 to a page.
    void AddSerieHits(const QString& query, const QList<TFakeSerieHit>& hits) { serieHits_.insert(query, hits); }
    // Every series search answers with `reply` until AnswerSerieSearches.
    void FailSerieSearches(const TFakeReply& reply) { serieSearchFailure_ = reply; }
    void AnswerSerieSearches() { serieSearchFailure_.reset(); }
    // Every episode request answers with `reply` until AnswerEpisodes.
    void FailEpisodes(const TFakeReply& reply) { episodeFailure_ = reply; }
    void AnswerEpisodes() { episodeFailure_.reset(); }
    TFakeMovie& Movie(int id) { return movies_[id]; }
    // A picture on the image host answers with this reply instead of a JPEG.
    void Picture(const QString& path, const TFakeReply& reply);

    // The values a refresh stores from a movie, as text.
    QString ImageUrl(const QString& path) const { return server.BaseUrl() + "/img/t/p/original" + path; }
    static QString CastText(const TFakeMovie& movie, int members);
    static int PersonId(const TFakeMovie& movie, int n) { return movie.Id * 100 + n; }

    // The requests made, by kind.
    QStringList Searches() const;  // "query|year" of every movie search
    QStringList SerieSearches() const;  // "query|page" of every series search
    int RequestCount() const { return int(server.Requests().size()); }
    int CountPathsStartingWith(const QString& prefix) const;
    QStringList Paths() const;
    int EpisodeRequests(int serieId, int season, int episode) const;
    int SerieObjectRequests(int serieId) const;  // requests of /3/tv/ID itself

    FakeWebServer server;

private:
    TFakeReply Api(const TRecordedRequest& request);
    TFakeReply Answer(const TRecordedRequest& request, int& delayMs);
    TFakeReply Image(const TRecordedRequest& request);
    QJsonObject MovieObject(const TFakeMovie& movie) const;
    QJsonObject CreditsObject(const TFakeMovie& movie) const;
    QJsonObject SearchHit(const TFakeMovie& movie) const;
    TFakeReply SerieAnswer(const QStringList& parts, const TRecordedRequest& request) const;

    QMap<int, TFakeMovie> movies_;
    QMap<QString, int> seriesByName_;
    QMap<int, TFakeSerie> series_;
    std::optional<TFakeReply> episodeFailure_;
    QMap<QString, QList<TFakeSerieHit>> serieHits_;
    std::optional<TFakeReply> serieSearchFailure_;
    QMap<QString, TFakeReply> pictures_;
};

// What TMDB answers to a request with a wrong API key.
TFakeReply InvalidKeyReply();
