/*
 * Keeps table movies in memory and writes changes back to the database. Loading turns each row
 * into a shared record, parsing the date, cast and sound texts on the way; look-ups then work on
 * the map alone. Writers queue SQL text and named parameters, and ExecutePending runs what was
 * queued, so the pieces of one statement must not be interleaved with another. Insert and delete
 * change the table first and the map after it, while an update leaves the map to its caller. The
 * newest-movies list also needs the look-up that the movie handler installs.
 */
#include "library/MoviesDatabase.h"

#include "core/Dates.h"
#include "core/Errors.h"
#include "core/Logging.h"
#include "library/Database.h"

#include <algorithm>

TMovieDtoMap MovieDtos;

namespace {
// A function-local static is built on first use, so setting the look-up does not depend on the
// order in which source files initialise their globals.
TMovieByIdLookup& MovieByIdLookup() {
    static TMovieByIdLookup lookup;
    return lookup;
}

// Day 0 of the date-time scale: what a row holds that was written without a date.
const QDate DateZero(1899, 12, 30);

// Null, blank, unreadable and day-zero values all end as an invalid QDate, so one bad date costs a
// row its date and not the whole load.
QDate ReadReleaseDate(const QVariant& value, int id) {
    if (value.isNull()) return {};
    QDate date;
    const int type = value.metaType().id();
    // A value that is already a date skips the text parser; a date-time loses its time part.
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

// An invalid date is bound as a null value, which ReadReleaseDate turns back into an invalid date
// at the next load.
QVariant ReleaseDateParam(const QDate& date) { return date.isValid() ? QVariant(date) : QVariant(); }
}  // namespace

void SetMovieByIdLookup(TMovieByIdLookup lookup) { MovieByIdLookup() = std::move(lookup); }

// ImageUrl is not written, so a list read back by CastFromText has none.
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
    const QStringView all(text);
    constexpr QStringView lineBreak = u"\r\n";
    constexpr QStringView separator = u" - ";
    qsizetype lineStart = 0;
    // A text that ends in CR LF gives one last empty line at lineStart == size, which the missing
    // separator skips. After the final line lineStart lies past the size and the loop ends.
    while (lineStart <= all.size()) {
        qsizetype lineEnd = all.indexOf(lineBreak, lineStart);
        if (lineEnd < 0) lineEnd = all.size();
        const QStringView line = all.sliced(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + lineBreak.size();
        // "id - name - character"; what follows a third " - " is left out.
        const qsizetype first = line.indexOf(separator);
        if (first < 0) continue;
        const qsizetype second = line.indexOf(separator, first + separator.size());
        if (second < 0) continue;
        qsizetype third = line.indexOf(separator, second + separator.size());
        // In "12 - Ann - Bob" first is 2, second 8 and third the length 14, so the name is the 3
        // characters from 5 and the character the 3 from 11.
        if (third < 0) third = line.size();
        bool isNumber = false;
        const int id = line.first(first).trimmed().toInt(&isNumber);
        if (!isNumber) continue;
        auto member = std::make_shared<TCastMember>();
        member->Id = id;
        member->Name = line.sliced(first + separator.size(), second - first - separator.size()).toString();
        member->Character = line.sliced(second + separator.size(), third - second - separator.size()).toString();
        cast->push_back(std::move(member));
    }
    return cast;
}

// The cut to 8 characters comes before the trim, so blanks count: "DTS + AC3 5.1" takes " AC3 5.1"
// and gives "AC3 5.1". A text without "+" comes back whole, neither cut nor trimmed.
QString ShortSoundFormats(const QString& text) {
    const qsizetype plus = text.lastIndexOf('+');
    if (plus < 0) return text;
    return text.mid(plus + 1, 8).trimmed();
}

void LoadMovieDtos() {
    ShowLoadingStep("Loading Database: Movies");
    TMovieDtoMap loaded;
    // FindMovieDtoByName relies on this order to meet the lowest id first.
    TRowReader rows("SELECT * FROM movies ORDER BY ID");
    const int id = rows.Column("Id"), name = rows.Column("Name"), imdb = rows.Column("Imdb"),
              imdbName = rows.Column("ImdbName"), plot = rows.Column("Plotsummary"), cast = rows.Column("Cast"),
              rating = rows.Column("Rating"), director = rows.Column("Director"), genre = rows.Column("Genre"),
              runtime = rows.Column("Runtime"), sound = rows.Column("Soundformats"), comment = rows.Column("Comment"),
              picture = rows.Column("Picture"), region = rows.Column("RegionCode"), bluray = rows.Column("Bluray"),
              lastPlayed = rows.Column("LastPlayed"), releaseDate = rows.Column("ReleaseDate"),
              videoInfo = rows.Column("VideoInfo"), subtitles = rows.Column("Subtitles"),
              position = rows.Column("PlayPosition"), length = rows.Column("PlayLength");
    while (rows.Next()) {
        auto record = std::make_shared<TMovie_Dto>();
        record->Id = rows.Int(id);
        record->Name = rows.Text(name);
        record->Imdb = rows.Text(imdb);
        record->ImdbName = rows.Text(imdbName);
        record->Plotsummary = rows.Text(plot);
        record->Rating = rows.Text(rating);
        record->Director = rows.Text(director);
        record->Genre = rows.Text(genre);
        record->Runtime = rows.Text(runtime);
        record->Soundformats = ShortSoundFormats(rows.Text(sound));
        record->Comment = rows.Text(comment);
        record->Picture = rows.Text(picture);
        record->RegionCode = rows.Text(region);
        record->LastPlayed = rows.Text(lastPlayed);
        record->VideoInfo = rows.Text(videoInfo);
        record->Subtitles = rows.Text(subtitles);
        record->Bluray = rows.Int(bluray) == 1;
        record->PlayPosition = rows.Int64(position);
        record->PlayLength = rows.Int64(length);
        record->ReleaseDate = ReadReleaseDate(rows.Value(releaseDate), record->Id);
        record->Cast = CastFromText(rows.Text(cast));
        loaded.insert(record->Id, record);
    }
    // The map is replaced only after the last row is read, so an exception on the way leaves the
    // former records in place.
    MovieDtos = std::move(loaded);
}

TMovie_DtoPtr GetMovieDtoById(int id) { return MovieDtos.value(id); }

// Scans the records in map order with an exact, case-sensitive comparison.
TMovie_DtoPtr FindMovieDtoByName(const QString& name) {
    for (const auto& [id, record] : MovieDtos) {
        if (record->Name == name) return record;
    }
    return nullptr;
}

// The values the refresh fills, under the same names in both statements.
void TMovie_Dto::AddDetailParams() const {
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
    // Both statements store this constant; the record's own RegionCode is not consulted.
    AddQueryParam(TQueryParam("regionCode", "Region free"));
    AddQueryParam(TQueryParam("releaseDate", ReleaseDateParam(ReleaseDate), qptDate));
}

// Touches the table only. WriteMovieRow therefore calls it on a copy and assigns that copy to the
// cached record once the statement has run.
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
    AddDetailParams();
    AddQueryParam(TQueryParam("id", Id));
    ExecutePending();
}

// The play columns are not part of the insert; TakeOverPlayRecord fills them with a statement of
// its own, using the id set here.
int TMovie_Dto::InsertMovieDto() {
    AddSql("INSERT INTO movies (name, imdb, imdbname, plotsummary, cast, rating, director, genre, runtime,"
           " soundformats, picture, videoinfo, subtitles, regioncode, bluray, releasedate)");
    AddSql("VALUES(:movieName, :imdb, :imdbName, :plotSummary, :cast, :rating, :director, :genre, :runtime,"
           " :soundFormats, :picture, :videoInfo, :subtitles, :regionCode, :bluray, :releaseDate)");
    AddQueryParam(TQueryParam("movieName", Name));
    AddDetailParams();
    AddQueryParam(TQueryParam("bluray", 0));
    ExecutePending();
    // Must directly follow the insert, before another statement can add a row.
    Id = LastInsertId("movies");
    // The map shares ownership with the caller, so later changes through either pointer are seen
    // by both. Without an owning shared_ptr, shared_from_this throws std::bad_weak_ptr.
    MovieDtos.insert(Id, shared_from_this());
    return Id;
}

void DeleteMovieDto(const TMovie_DtoPtr& record) {
    if (!record) return;
    AddSql("DELETE FROM movies WHERE ID = :movieId");
    AddQueryParam(TQueryParam("movieId", record->Id));
    ExecutePending();
    // Pointers held elsewhere keep the record alive after it leaves the map.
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
    // Sorted here so that "newest" depends on the ids and not on the map's order.
    std::sort(ids.begin(), ids.end());
    const TMovieByIdLookup& lookup = MovieByIdLookup();
    for (auto it = ids.crbegin(); it != ids.crend() && newest.size() < wanted; ++it) {
        // With no look-up installed every movie is null and the result is empty.
        const TMoviePtr movie = lookup ? lookup(*it) : nullptr;
        // Skipped ids do not use up a place: with ids 3, 7, 9 and 12, where 9 has no file, wanted
        // is 4 and the result is 12, 7, 3. The entries are the cached records themselves, not
        // copies.
        if (movie && !movie->formats.isEmpty()) newest.push_back(MovieDtos.value(*it));
    }
    return newest;
}
