#include "library/PlaybackTracking.h"

#include "core/OptionsStore.h"
#include "library/Database.h"
#include "library/MoviesDatabase.h"

#include <QDir>
#include <algorithm>
#include <utility>

namespace {
// The end of a title is its last tenth, so that a feature film stopped in
// its credits counts as seen: at least the last ten seconds, at most the last
// ten minutes.
constexpr qint64 PlayedThroughShare = 10;
constexpr qint64 PlayedThroughLeastMs = 10000;
constexpr qint64 PlayedThroughMostMs = 600000;

bool DatabaseConnected() { return myCon().Connected(); }

// A film without a row (id 0) keeps its position in the movie alone.
void SaveFilmPosition(int id, qint64 position, qint64 length) {
    if (id <= 0 || !DatabaseConnected()) return;
    SavePlayPosition(ResumeKindMovie, id, position, length);
    // The cache follows, so that a list built from it again resumes here too.
    if (const TMovie_DtoPtr row = GetMovieDtoById(id)) {
        row->PlayPosition = position;
        row->PlayLength = length;
    }
}
}  // namespace

TPlayedTitle TPlayedTitle::OfFilm(const TMoviePtr& movie, const QString& folder, const QString& fileName) {
    TPlayedTitle title;
    title.Kind = TPlayedKind::Film;
    title.Folder = folder;
    title.FileName = fileName;
    title.Movie = movie;
    return title;
}

TPlayedTitle TPlayedTitle::OfEpisode(const TEpisodePtr& episode, const QString& folder) {
    TPlayedTitle title;
    title.Kind = TPlayedKind::Episode;
    title.Folder = folder;
    title.FileName = episode ? episode->Filename : QString();
    title.Episode = episode;
    return title;
}

TPlayedTitle TPlayedTitle::OfFile(const QString& folder, const QString& fileName) {
    TPlayedTitle title;
    title.Folder = folder;
    title.FileName = fileName;
    return title;
}

bool IsPlayedThrough(qint64 position, qint64 length) {
    if (length <= 0 || position <= 0) return false;
    const qint64 margin = std::clamp(length / PlayedThroughShare, PlayedThroughLeastMs, PlayedThroughMostMs);
    return position > length - margin;
}

bool IsResumeOffered(qint64 position, qint64 length) {
    return position > 0 && length > 0 && !IsPlayedThrough(position, length);
}

std::optional<qint64> FileStartPosition(const QString& fileName) {
    if (GetOption("useresume", "0") != "1" || !DatabaseConnected()) return std::nullopt;
    const TPlayed_DtoPtr record = GetPlayedDto(fileName);
    if (!record) return std::nullopt;
    if (record->PlayPosition == PlayedThroughPosition || IsPlayedThrough(record->PlayPosition, record->PlayLength))
        return 0;
    return std::max<qint64>(record->PlayPosition, 0);
}

std::optional<qint64> FilmStartPosition(const TMovie& movie, bool resume) {
    if (!resume || !IsResumeOffered(movie.PlayPosition, movie.PlayLength)) return std::nullopt;
    return movie.PlayPosition;
}

bool SameTitle(const TPlayedTitle& a, const TPlayedTitle& b) {
    return a.Kind == b.Kind && a.FileName == b.FileName && QDir::cleanPath(a.Folder) == QDir::cleanPath(b.Folder);
}

TLaunchStep TPlaybackTracker::StepForLaunch(const TPlayedTitle& title, bool playerTakesCommands) const {
    if (!playing_) return TLaunchStep::Start;
    // Play pressed twice: one player. The other program asked for on purpose
    // (Ctrl+Enter) is a launch of its own.
    if (SameTitle(title, title_) && title.Program == title_.Program && PlayerStarting()) return TLaunchStep::Ignore;
    return playerTakesCommands ? TLaunchStep::EndPlayerFirst : TLaunchStep::StartAndFollow;
}

quint64 TPlaybackTracker::BeginPlayback(const TPlayedTitle& title) {
    title_ = title;
    playing_ = true;
    countdownArmed_ = true;
    seenPlaying_ = false;
    shown_ = false;
    launched_.start();
    pollDelay_ = 0;
    if (title.Kind == TPlayedKind::Film && title.Movie && title.Movie->PlayPosition == PlayedThroughPosition)
        title.Movie->PlayPosition = 0;
    return ++playback_;
}

quint64 TPlaybackTracker::FollowPlayback(const TPlayedTitle& title) {
    const quint64 playback = BeginPlayback(title);
    countdownArmed_ = false;
    shown_ = true;
    return playback;
}

void TPlaybackTracker::PlayerShown(quint64 playback) {
    if (playback == playback_) shown_ = true;
}

bool TPlaybackTracker::PlayerStarting() const {
    return playing_ && !shown_ && !seenPlaying_ && launched_.isValid() && launched_.elapsed() < StartingMs;
}

void TPlaybackTracker::PlayerEnded(quint64 playback) {
    if (playback == playback_) playing_ = false;
}

void TPlaybackTracker::KeyPressed() { pollDelay_ = -1; }

bool TPlaybackTracker::PollDue() {
    if (pollDelay_ <= PollDelayTicks) {
        ++pollDelay_;
        return false;
    }
    // A player nothing was launched in (or whose playback ended) has
    // nothing of ours to store.
    return playing_;
}

void TPlaybackTracker::StatusRead(quint64 playback, const TMPCStatus& status, bool positionRead) {
    if (playback != playback_ || !playing_) return;
    if (status.FileName.isEmpty() || status.DurationMS == 0 || !positionRead) return;
    // Another player (or another file) answering on the same port.
    if (status.FileName != title_.FileName) return;
    seenPlaying_ = true;
    switch (title_.Kind) {
        case TPlayedKind::Film:
            StoreFilmPosition(status);
            break;
        case TPlayedKind::File:
            StoreFilePosition(status);
            break;
        case TPlayedKind::Episode:
            // An episode keeps no position.
            break;
    }
}

void TPlaybackTracker::StoreFilmPosition(const TMPCStatus& status) {
    const TMoviePtr movie = title_.Movie;
    // Played through in this playback: the mark stays.
    if (!movie || movie->PlayPosition == PlayedThroughPosition) return;
    const bool through = IsPlayedThrough(status.PositionMS, status.DurationMS);
    SaveFilmPosition(movie->DBId, through ? PlayedThroughPosition : status.PositionMS, status.DurationMS);
    // The page shows where it stands, also on the tick that ends it.
    movie->PlayPosition = status.PositionMS;
    movie->PlayLength = status.DurationMS;
    if (Marks.FilmPositionRead) Marks.FilmPositionRead(movie);
    if (!through) return;
    movie->PlayPosition = PlayedThroughPosition;
    if (Marks.FilmPlayedThrough) Marks.FilmPlayedThrough(movie);
}

void TPlaybackTracker::StoreFilePosition(const TMPCStatus& status) {
    if (!DatabaseConnected()) return;
    const TPlayed_DtoPtr record = GetPlayedDto(title_.FileName);
    if (!record) return;
    record->PlayLength = status.DurationMS;
    if (IsPlayedThrough(status.PositionMS, status.DurationMS)) {
        record->PlayPosition = PlayedThroughPosition;
        SavePlayPosition(ResumeKindPlayed, record->Id, PlayedThroughPosition, status.DurationMS);
        return;
    }
    record->PlayPosition = status.PositionMS;
    if (status.PositionMS > 0) SavePlayPosition(ResumeKindPlayed, record->Id, status.PositionMS, status.DurationMS);
}

void TPlaybackTracker::CountdownEnded(bool playerRunning) {
    // One mark per launch.
    if (!std::exchange(countdownArmed_, false) || !playing_ || !playerRunning) return;
    switch (title_.Kind) {
        case TPlayedKind::Film:
            if (title_.Movie && Marks.FilmWatched) Marks.FilmWatched(title_.Movie);
            break;
        case TPlayedKind::Episode:
            if (title_.Episode && Marks.EpisodeWatched) Marks.EpisodeWatched(title_.Episode);
            break;
        case TPlayedKind::File:
            // Without a database the mark cannot be kept; the lists stay as they are.
            if (!DatabaseConnected()) return;
            MarkFilePlayed(title_.FileName);
            if (Marks.FilePlayed) Marks.FilePlayed(title_.Folder, title_.FileName);
            break;
    }
}
