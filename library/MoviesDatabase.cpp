#include "library/MoviesDatabase.h"

#include "library/Database.h"
#include "shell/Dates.h"
#include "shell/Errors.h"
#include "shell/Logging.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

TMovieDtoMap MovieDtos;

namespace {
TMovieByIdLookup& MovieByIdLookup() {
    static TMovieByIdLookup lookup;
    return lookup;
}

// Day 0 of the date-time scale: what a row holds that was written without a date.
const QDate DateZero(1899, 12, 30);

QDate ReadReleaseDate(const QVariant& value, int id) {
    if (value.isNull()) return {};
    QDate date;
    const int type = value.metaType().id();
    if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
        date = value.toDate();
    } else {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) return {};
        try {
            date = ParseTmdbDate(text);
        } catch (const EConvertError&) {
            logging(QString("Unreadable release date '%1' of movie row %2, read as none").arg(text).arg(id));
            return {};
        }
    }
    return date == DateZero ? QDate() : date;
}

QVariant ReleaseDateParam(const QDate& date) { return date.isValid() ? QVariant(date) : QVariant(); }
}  // namespace

void SetMovieByIdLookup(TMovieByIdLookup lookup) { MovieByIdLookup() = std::move(lookup); }

QString CastToText(const TCastList& cast) {
    QStringList lines;
    lines.reserve(qsizetype(cast.size()));
    for (const TCastMemberPtr& member : cast) {
        lines.append(QString::number(member->Id) + " - " + member->Name + " - " + member->Character);
    }
    return lines.join("\r\n");
}

std::shared_ptr<TCastList> CastFromText(const QString& text) {
    auto cast = std::make_shared<TCastList>();
    if (text.isEmpty()) return cast;
    for (const QStringView line : QStringView(text).split(u"\r\n")) {
        const QList<QStringView> parts = line.split(u" - ");
        if (parts.size() < 3) continue;
        bool isNumber = false;
        const int id = parts[0].trimmed().toInt(&isNumber);
        if (!isNumber) continue;
        auto member = std::make_shared<TCastMember>();
        member->Id = id;
        member->Name = parts[1].toString();
        member->Character = parts[2].toString();
        cast->push_back(std::move(member));
    }
    return cast;
}

QString ShortSoundFormats(const QString& text) {
    const qsizetype plus = text.lastIndexOf('+');
    if (plus < 0) return text;
    return text.mid(plus + 1, 8).trimmed();
}

void LoadMovieDtos() {
    ShowLoadingStep("Loading Database: Movies");
    TMovieDtoMap loaded;
    QSqlQuery query = OpenQuery("SELECT * FROM movies ORDER BY ID");
    const QSqlRecord columns = query.record();
    auto column = [&columns](const char* name) { return columns.indexOf(QLatin1String(name)); };
    const int id = column("Id"), name = column("Name"), imdb = column("Imdb"), imdbName = column("ImdbName"),
              plot = column("Plotsummary"), cast = column("Cast"), rating = column("Rating"),
              director = column("Director"), genre = column("Genre"), runtime = column("Runtime"),
              sound = column("Soundformats"), comment = column("Comment"), picture = column("Picture"),
              region = column("RegionCode"), bluray = column("Bluray"), lastPlayed = column("LastPlayed"),
              releaseDate = column("ReleaseDate"), videoInfo = column("VideoInfo"),
              subtitles = column("Subtitles"), position = column("PlayPosition"), length = column("PlayLength");
    // Columns a migration adds may be missing from an old database.
    auto text = [&query](int index) { return index < 0 ? QString() : query.value(index).toString(); };
    while (query.next()) {
        auto record = std::make_shared<TMovie_Dto>();
        record->Id = query.value(id).toInt();
        record->Name = text(name);
        record->Imdb = text(imdb);
        record->ImdbName = text(imdbName);
        record->Plotsummary = text(plot);
        record->Rating = text(rating);
        record->Director = text(director);
        record->Genre = text(genre);
        record->Runtime = text(runtime);
        record->Soundformats = ShortSoundFormats(text(sound));
        record->Comment = text(comment);
        record->Picture = text(picture);
        record->RegionCode = text(region);
        record->LastPlayed = text(lastPlayed);
        record->VideoInfo = text(videoInfo);
        record->Subtitles = text(subtitles);
        record->Bluray = query.value(bluray).toInt() == 1;
        if (position >= 0) record->PlayPosition = query.value(position).toLongLong();
        if (length >= 0) record->PlayLength = query.value(length).toLongLong();
        record->ReleaseDate = ReadReleaseDate(query.value(releaseDate), record->Id);
        record->Cast = CastFromText(text(cast));
        loaded.insert(record->Id, record);
    }
    MovieDtos = std::move(loaded);
}

TMovie_DtoPtr GetMovieDtoById(int id) { return MovieDtos.value(id); }

TMovie_DtoPtr FindMovieDtoByName(const QString& name) {
    for (const auto& [id, record] : MovieDtos) {
        if (record->Name == name) return record;
    }
    return nullptr;
}

void TMovie_Dto::UpdateMovieDto() const {
    AddSql("UPDATE movies SET");
    AddSql("IMDB = :imdb,");
    AddSql("IMDBNAME = :imdbName,");
    AddSql("PLOTSUMMARY = :plotSummary,");
    AddSql("CAST = :cast,");
    AddSql("RATING = :rating,");
    AddSql("DIRECTOR = :director,");
    AddSql("GENRE = :genre,");
    AddSql("RUNTIME = :runtime,");
    AddSql("SOUNDFORMATS = :soundFormats,");
    AddSql("PICTURE = :picture,");
    AddSql("VIDEOINFO = :videoInfo,");
    AddSql("SUBTITLES = :subtitles,");
    AddSql("REGIONCODE = :regionCode,");
    AddSql("RELEASEDATE = :releaseDate");
    AddSql("WHERE ID = :id");
    AddQueryParam(TQueryParam("imdb", Imdb));
    AddQueryParam(TQueryParam("imdbName", ImdbName));
    AddQueryParam(TQueryParam("plotSummary", Plotsummary));
    AddQueryParam(TQueryParam("cast", CastToText(*Cast)));
    AddQueryParam(TQueryParam("rating", Rating));
    AddQueryParam(TQueryParam("director", Director));
    AddQueryParam(TQueryParam("genre", Genre));
    AddQueryParam(TQueryParam("runtime", Runtime));
    AddQueryParam(TQueryParam("soundFormats", Soundformats));
    AddQueryParam(TQueryParam("picture", Picture));
    AddQueryParam(TQueryParam("videoInfo", VideoInfo));
    AddQueryParam(TQueryParam("subtitles", Subtitles));
    AddQueryParam(TQueryParam("regionCode", "Region free"));
    AddQueryParam(TQueryParam("releaseDate", ReleaseDateParam(ReleaseDate), qptDate));
    AddQueryParam(TQueryParam("id", Id));
    ExecutePending();
}

int TMovie_Dto::InsertMovieDto() {
    AddSql("INSERT INTO movies (name, imdb, imdbname, plotsummary, cast, rating, director, genre, runtime,"
           " soundformats, picture, videoinfo, subtitles, regioncode, bluray, releasedate)");
    AddSql("VALUES(:movieName, :imdbId, :imdbName, :plotSummary, :cast, :rating, :director, :genre, :runtime,"
           " :soundFormats, :picture, :videoInfo, :subtitles, :regionCode, :bluray, :releasedate)");
    AddQueryParam(TQueryParam("movieName", Name));
    AddQueryParam(TQueryParam("imdbId", Imdb));
    AddQueryParam(TQueryParam("imdbName", ImdbName));
    AddQueryParam(TQueryParam("plotSummary", Plotsummary));
    AddQueryParam(TQueryParam("cast", CastToText(*Cast)));
    AddQueryParam(TQueryParam("rating", Rating));
    AddQueryParam(TQueryParam("director", Director));
    AddQueryParam(TQueryParam("genre", Genre));
    AddQueryParam(TQueryParam("runtime", Runtime));
    AddQueryParam(TQueryParam("soundFormats", Soundformats));
    AddQueryParam(TQueryParam("picture", Picture));
    AddQueryParam(TQueryParam("videoInfo", VideoInfo));
    AddQueryParam(TQueryParam("subtitles", Subtitles));
    AddQueryParam(TQueryParam("regionCode", "Region free"));
    AddQueryParam(TQueryParam("bluray", 0));
    AddQueryParam(TQueryParam("releasedate", ReleaseDateParam(ReleaseDate), qptDate));
    ExecutePending();
    Id = LastInsertId("movies");
    MovieDtos.insert(Id, shared_from_this());
    return Id;
}

void DeleteMovieDto(const TMovie_DtoPtr& record) {
    if (!record) return;
    AddSql("DELETE FROM movies WHERE ID = :movieId");
    AddQueryParam(TQueryParam("movieId", record->Id));
    ExecutePending();
    MovieDtos.remove(record->Id);
}

void DeleteMovieDtoById(int id) {
    if (id > 0) DeleteMovieDto(GetMovieDtoById(id));
}

TMovie_DtoList GetNewestMovieDtos() {
    TMovie_DtoList newest;
    const size_t wanted = std::min<size_t>(5, size_t(MovieDtos.size()));
    if (wanted == 0) return newest;
    QList<int> ids = MovieDtos.keys();
    std::sort(ids.begin(), ids.end());
    const TMovieByIdLookup& lookup = MovieByIdLookup();
    for (auto it = ids.crbegin(); it != ids.crend() && newest.size() < wanted; ++it) {
        const TMoviePtr movie = lookup ? lookup(*it) : nullptr;
        if (movie && !movie->formats.isEmpty()) newest.push_back(MovieDtos.value(*it));
    }
    return newest;
}
