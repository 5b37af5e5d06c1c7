#pragma once
// Playback tracking: which title is playing, when its position is stored,
// when it counts as played through or watched, and where its next play
// starts. Films, episodes and files share one rule set:
//   - every launch starts a playback of the title it launched; a key pressed
//     meanwhile does not end it, the player's end does, and once the player
//     has ended nothing more is stored;
//   - one player at a time: a launch while the player of an earlier one runs
//     ends that player first when it takes commands (its last position is
//     stored under its own title), else the tracking follows the newest
//     launch; the same title launched again while its player is still
//     starting starts nothing;
//   - a polled status counts only when it names the file that was launched;
//   - a film keeps its position in its movie row, a file in its play record
//     (when it has one), an episode keeps none;
//   - a position in the last tenth of a title (at least its last 10 s, at
//     most its last 10 minutes: a film stopped in its credits is seen) is
//     played through once the title has played: stored as -1, and the next
//     play starts from the beginning (a new playback of a film played
//     through is tracked from 0);
//   - the watched countdown of a launch marks the title of that launch;
//   - a player left playing by an earlier run is followed as a launch is,
//     without a countdown of its own.
// The main window wires it to its timers, the key dispatcher and the status
// poll; the screens take the marks through TPlaybackMarks. User-interface
// thread only.
#include "library/AppTypes.h"
#include "library/MovieClass.h"
#include "library/SerieClass.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <optional>

enum class TPlayedKind { Film, Episode, File };

// A title as it was launched.
struct TPlayedTitle {
    TPlayedKind Kind = TPlayedKind::File;
    QString Folder;       // the folder that holds the file
    QString FileName;     // the file as launched, without folder
    TMoviePtr Movie;      // a film: the movie of the list
    TEpisodePtr Episode;  // an episode
    QString Program;      // the player program it was launched with

    static TPlayedTitle OfFilm(const TMoviePtr& movie, const QString& folder, const QString& fileName);
    static TPlayedTitle OfEpisode(const TEpisodePtr& episode, const QString& folder);
    static TPlayedTitle OfFile(const QString& folder, const QString& fileName);
};

// The position stored for a title played through.
constexpr qint64 PlayedThroughPosition = -1;

// Whether a position lies in the last tenth of a title, counted as at least
// 10 s and at most 10 minutes. False while the length is unknown (0) and
// before the title has played (position 0): a clip of 10 s or less is not
// played through at its start.
bool IsPlayedThrough(qint64 position, qint64 length);
// Whether a stored position is worth resuming: started, and not played through.
bool IsResumeOffered(qint64 position, qint64 length);
// Where a file starts: at the position of its play record when "useresume"
// is "1", from the beginning (0) once it was played through; nothing
// (the player's own start) without a record, a database or resume.
std::optional<qint64> FileStartPosition(const QString& fileName);
// Where a film starts: at its stored position when the user chose to resume
// and the position is worth resuming; otherwise the player's own start.
std::optional<qint64> FilmStartPosition(const TMovie& movie, bool resume);

// Whether two launched titles are the same file.
bool SameTitle(const TPlayedTitle& a, const TPlayedTitle& b);

// What a launch does about the player of the playback before it.
enum class TLaunchStep {
    Start,           // no player of ours runs
    Ignore,          // the same title, its player still starting: nothing starts
    EndPlayerFirst,  // the running player takes commands: end it, then start
    StartAndFollow,  // the running player cannot be told to end: start, the tracking follows the new title
};

// What the screens do when the tracking marks a title. Each may be empty.
struct TPlaybackMarks {
    // The watched countdown ran out with the player still running. Films and
    // episodes are marked by the screens' own routines (they write the row);
    // a file's row is written before FilePlayed.
    std::function<void(const TMoviePtr& movie)> FilmWatched;
    std::function<void(const TEpisodePtr& episode)> EpisodeWatched;
    std::function<void(const QString& folder, const QString& fileName)> FilePlayed;
    // A polled position of the film was stored (the movie holds it).
    std::function<void(const TMoviePtr& movie)> FilmPositionRead;
    // The film was played through: its row holds -1 (so does the movie).
    std::function<void(const TMoviePtr& movie)> FilmPlayedThrough;
};

class TPlaybackTracker {
public:
    static constexpr int WatchedCountdownMs = 90000;
    // Ticks of the one-second timer that a launch (0) or a key (-1) waits
    // before the first poll: after a launch the seventh tick polls.
    static constexpr int PollDelayTicks = 5;

    // How long after a launch the title counts as watched when its player
    // still runs (tests shorten it).
    int CountdownMs = WatchedCountdownMs;
    // How long a player counts as starting at most: until then a launch of
    // the same title (a double press on the remote) starts nothing, unless
    // its window or its status was seen before.
    int StartingMs = 10000;
    TPlaybackMarks Marks;

    // What a launch of `title` does now; `playerTakesCommands`: the running
    // player can be told to end.
    TLaunchStep StepForLaunch(const TPlayedTitle& title, bool playerTakesCommands) const;
    // A launch of `title` begins: the playback it returns replaces any
    // earlier one, and the poll waits its ticks. A film played through
    // starts again at 0, so that this playback stores its positions.
    quint64 BeginPlayback(const TPlayedTitle& title);
    // A player that runs already (one an earlier run of the program left
    // playing) is followed as the playback of `title`: as after a launch,
    // but it has long started (a launch of the same title is a new one) and
    // no watched countdown is armed for it.
    quint64 FollowPlayback(const TPlayedTitle& title);
    // The player of `playback` showed its window: it has started.
    void PlayerShown(quint64 playback);
    // Whether the player of the current playback runs and has not yet shown
    // its window or status (at most StartingMs after its launch).
    bool PlayerStarting() const;
    // The player of `playback` did not start, or has ended: nothing more is
    // stored for it and its countdown marks nothing.
    void PlayerEnded(quint64 playback);
    // A key-down reached the program: the poll waits its ticks again; the
    // playback goes on.
    void KeyPressed();
    // A tick of the one-second timer while the player's window is there and
    // resume is on: whether to read its status now.
    bool PollDue();
    // The status a poll of `playback` read; `positionRead`: the page gave the
    // position as a number. Stores what the rules say.
    void StatusRead(quint64 playback, const TMPCStatus& status, bool positionRead);
    // The watched countdown of the latest launch ran out; `playerRunning`:
    // the program that was launched still runs. Marks the launched title,
    // once.
    void CountdownEnded(bool playerRunning);

    // A playback whose player has not ended.
    bool Playing() const { return playing_; }
    // Whether the player's status showed the title of `playback` (the
    // current one) playing: a player that ends with an error after that did
    // not fail to play it.
    bool SeenPlaying(quint64 playback) const { return playback == playback_ && seenPlaying_; }
    quint64 Playback() const { return playback_; }
    const TPlayedTitle& Title() const { return title_; }
    int PollDelay() const { return pollDelay_; }

private:
    void StoreFilmPosition(const TMPCStatus& status);
    void StoreFilePosition(const TMPCStatus& status);

    TPlayedTitle title_;
    quint64 playback_ = 0;
    bool playing_ = false;
    bool countdownArmed_ = false;
    bool seenPlaying_ = false;
    bool shown_ = false;
    QElapsedTimer launched_;
    int pollDelay_ = -1;
};
