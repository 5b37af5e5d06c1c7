// The movie home rows of TMovieHandler: the latest additions, the recently
// watched movies, the watch suggestions, the collections with the next movie
// to watch, and the newest-movie tiles of the Classic home screen.
#include "screens/MovieHandler.h"

#include "screens/AppTheme.h"
#include "screens/Controls.h"
#include "screens/ScreenHost.h"
#include "screens/SplashScreen.h"
#include "core/Dates.h"
#include "library/Database.h"
#include "library/ImageCache.h"
#include "options/OptionsMovieCollections.h"
#include "screens/SerieHandler.h"

#include <QFile>
#include <QFontMetrics>
#include <algorithm>
#include <random>

namespace {
// Each home row holds at most this many movies.
constexpr size_t RowLength = 15;
// A movie counts as recently watched for this many days.
constexpr int RecentDays = 90;

// Places of the Classic newest-movie tiles.
constexpr int NewestLeft = 950, NewestWidth = 66, NewestHeight = 99, NewestGap = 5;
constexpr int NewestLabelGap = 10, NewestLabelDrop = 30, NewestLabelWidth = 600, NewestLabelHeight = 25;
constexpr int NewestLabelPoints = 20;
constexpr int NewestLabelMaxWidth = 908;

bool IsPlayDate(const QString& lastplayed) { return TryParsePlayDate(lastplayed).isValid(); }

// The values the system writes: "Never", "Unknown" or a "dd-mm-yyyy" date.
// Anything else (a hand-edited row) leaves the movie out of the rows.
bool IsKnownPlayState(const QString& lastplayed) {
    return lastplayed == "Never" || lastplayed == "Unknown" || IsPlayDate(lastplayed);
}

void KeepFirst(TMovieList& list) {
    if (list.size() > RowLength) list.resize(RowLength);
}
}  // namespace

void TMovieHandler::BuildHomeLists() {
    if (frm_splash && !frm_splash->isHidden()) frm_splash->SetText("Creating Movie Lists");
    CreateLastAddedMovies();
    CreateRecentlyWatched();
    CreateSuggestions();
    CreateMovieCollections();
}

void TMovieHandler::CreateLastAddedMovies() {
    TMovieList latest;
    for (const TMoviePtr& movie : movieList) {
        if (movie->DBId > 0) latest.push_back(movie);
    }
    std::stable_sort(latest.begin(), latest.end(),
                     [](const TMoviePtr& a, const TMoviePtr& b) { return a->DBId > b->DBId; });
    KeepFirst(latest);
    LastAddedMovies = std::move(latest);
}

void TMovieHandler::CreateRecentlyWatched() {
    const QDate since = Today().addDays(-RecentDays);
    std::vector<std::pair<QDate, TMoviePtr>> watched;
    for (const TMoviePtr& movie : movieList) {
        if (movie->DBId == 0 || movie->lastplayed == "Unknown" || movie->lastplayed == "Never") continue;
        const QDate date = TryParsePlayDate(movie->lastplayed);
        if (date.isValid() && date > since) watched.emplace_back(date, movie);
    }
    std::stable_sort(watched.begin(), watched.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    TMovieList recent;
    for (const auto& [date, movie] : watched) {
        if (recent.size() == RowLength) break;
        recent.push_back(movie);
    }
    RecentlyWatched = std::move(recent);
}

void TMovieHandler::CreateSuggestions() {
    TMovieList unplayed;
    for (const TMoviePtr& movie : movieList) {
        if (movie->lastplayed == "Never" && movie->DBId >= 1) unplayed.push_back(movie);
    }
    const quint32 seed = SuggestionSeed.value_or(quint32(Now().toMSecsSinceEpoch()));
    std::mt19937 random(seed);
    std::shuffle(unplayed.begin(), unplayed.end(), random);
    KeepFirst(unplayed);
    Suggestions = std::move(unplayed);
}

namespace {
// Whether a movie of a collection was seen to its end: its position is the
// watched mark, or it has no position at all.
bool IsFinished(const TMovie& movie) {
    return movie.PlayPosition == -1 || (movie.PlayPosition == 0 && movie.PlayLength == 0);
}

// The movie to watch next among a collection's library movies in release
// order, and its position there; null when every step passes it over. The
// first movie is never chosen here.
std::pair<TMoviePtr, int> WalkCollection(const TMovieList& m) {
    if (m.empty()) return {nullptr, 0};
    TMoviePtr prev = m[0];
    for (int i = 1; i < int(m.size()); ++i) {
        const TMoviePtr& cur = m[size_t(i)];
        if (cur->lastplayed == "Unknown") {
            prev = cur;
            continue;
        }
        const QDate curDate = TryParsePlayDate(cur->lastplayed);
        if (curDate.isValid() && cur->PlayPosition == -1) {
            prev = cur;
            continue;
        }
        const bool prevPlayed = prev->lastplayed != "Unknown" && prev->lastplayed != "Never";
        const QDate prevDate = TryParsePlayDate(prev->lastplayed);
        if (prevPlayed && cur->lastplayed != "Never" && curDate.isValid() && prevDate.isValid() &&
            curDate >= prevDate && IsFinished(*cur)) {
            continue;
        }
        return {cur, i};
    }
    return {nullptr, 0};
}
}  // namespace

void TMovieHandler::CreateMovieCollections() {
    std::vector<TMovieCollectionPtr> collections;
    QHash<int, TMovieList> moviesById;
    for (const TMoviePtr& movie : movieList) {
        if (movie->DBId > 0) moviesById[movie->DBId].push_back(movie);
    }
    for (const TCollectionItemPtr& item : GetCollections()) {
        if (!item || item->Movies.size() < 2) continue;
        TMovieList m;
        QList<int> taken;
        for (const int id : item->Movies) {
            if (taken.contains(id)) continue;
            taken << id;
            for (const TMoviePtr& movie : moviesById.value(id)) {
                if (IsKnownPlayState(movie->lastplayed)) m.push_back(movie);
            }
        }
        std::stable_sort(m.begin(), m.end(),
                         [](const TMoviePtr& a, const TMoviePtr& b) { return a->ReleaseDate < b->ReleaseDate; });
        auto collection = std::make_shared<TMovieCollection>();
        collection->Id = item->Id;
        collection->Name = item->Name;
        const auto [next, index] = WalkCollection(m);
        if (next) {
            collection->NextMovie = next;
            // Its place in the collection's own list, which also counts the
            // movies that are not in the library.
            const int place = int(item->Movies.indexOf(next->DBId));
            collection->NextMovieIndex = place >= 0 ? place : index;
        } else {
            const TMovieList first = moviesById.value(item->Movies.first());
            collection->NextMovie = first.empty() ? nullptr : first.front();
            collection->NextMovieIndex = 0;
        }
        collections.push_back(collection);
    }
    MovieCollections = std::move(collections);
}

int TMovieHandler::GetCollectionLatestMovieId(int CollectionId) const {
    int latest = -1;
    for (const TMovieCollectionPtr& entry : MovieCollections) {
        if (entry && entry->Id == CollectionId) latest = entry->NextMovie ? entry->NextMovie->DBId : -1;
    }
    return latest;
}

// The Classic newest-movie tiles.

namespace {
// The play state a newest-movie tile shows.
QString NewestPlayState(const TMovie_Dto& row, const QString& bestFile) {
    if (row.LastPlayed == "1") return "Watched";
    if (!row.LastPlayed.isEmpty()) return row.LastPlayed;
    const TPlayed_DtoPtr record = myCon().Connected() ? GetPlayedDto(bestFile) : nullptr;
    if (record && !record->LastPlayed.isEmpty()) return record->LastPlayed;
    return "Never";
}

QPixmap NewestPoster(int dbId) {
    const QString path = CachedImagePath(TImageKind::MoviePoster, QString::number(dbId));
    QPixmap poster;
    if (QFile::exists(path) && poster.load(path)) {
        return poster.scaled(NewestWidth, NewestHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return QPixmap::fromImage(ResourceImage("DEF_SEASON"));
}

// The caption at size 20 at most, in the room beside the tiles: as wide as
// the widest caption may be, or as there is to the frame's edge.
void PlaceNewestCaption(QLabel* label, const QWidget* parent) {
    label->setFont(DesignFont("Tahoma", PointsToPixels(NewestLabelPoints), true));
    const int room = std::max(NewestLabelWidth, std::min(NewestLabelMaxWidth, parent->width() - label->x()));
    label->resize(room, NewestLabelHeight);
}
}  // namespace

void TMovieHandler::AddMovieNewest(const TMovie_DtoList& movies) {
    QWidget* parent = NewestParent ? NewestParent.data() : static_cast<QWidget*>(ScreenHostInst);
    if (!parent) return;
    for (const TMovie_DtoPtr& row : movies) {
        if (!row) continue;
        const TMoviePtr library = GetMovieById(row->Id);
        auto tile = std::make_shared<TMovie>();
        tile->DBId = row->Id;
        tile->imdbName = row->ImdbName;
        tile->runtime = row->Runtime;
        tile->onBluray = row->Bluray;
        if (library) tile->formats = library->formats;
        const QString best = tile->GetHighestFormatFilename();
        tile->listname = best.startsWith("The.") ? best.mid(4) : best;
        tile->lastplayed = NewestPlayState(*row, best);

        const int top = movieNewestList.empty() || !movieNewestList.back()->img
                            ? NewestGap
                            : movieNewestList.back()->img->y() + movieNewestList.back()->img->height() + NewestGap;
        tile->img = new TJvImage(parent);
        tile->img->setGeometry(NewestLeft, top, NewestWidth, NewestHeight);
        tile->img->setToolTip(best);
        tile->img->SetPicture(NewestPoster(tile->DBId));
        tile->img->show();

        tile->MovieLbl = new QLabel(parent);
        tile->MovieLbl->move(NewestLeft + NewestWidth + NewestLabelGap, top + NewestLabelDrop);
        QString caption = tile->imdbName;
        if (tile->lastplayed != "Never") caption += " <" + tile->lastplayed + ">";
        SetFontColor(tile->MovieLbl, FontColor);
        PlaceNewestCaption(tile->MovieLbl, parent);
        SetFittedText(tile->MovieLbl, caption);
        tile->MovieLbl->show();
        movieNewestList.push_back(tile);
    }
}
