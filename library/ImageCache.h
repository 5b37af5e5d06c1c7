#pragma once
// The picture cache: one JPEG per library item in a folder per kind under the
// program folder. A download lands in "<name>-tmp.jpg"; the step after it
// scales it into "<name>.jpg" (ResizeCachedImage, ResizeJpeg) or moves it there
// (MoveCachedImage) and deletes the temporary file. A failed step leaves the
// item's existing picture as it was. Every "<name>.jpg" is written complete
// under its temporary name first, flushed to the disk and then renamed, so a
// full disk, a run cut short or a power cut never leaves a half-written
// picture under the real name.
#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>

// The kind of a cached picture; it chooses the folder.
enum class TImageKind : int {
    MoviePoster = 0,     // "movies", by the movie's database id
    SeriesBanner = 1,    // "banners", by the series' folder name
    SeasonPoster = 2,    // "seasons", series folder name "-" season folder name
    EpisodeStill = 3,    // "episodes", by the episode's database id (or file name)
    MovieBackdrop = 4,   // "moviebackdrops", by the movie's database id
    ActorPhoto = 5,      // "actors", by the TMDB person id
    YoutubeChannel = 6,  // "youtubechannels", by the channel id
    YoutubeVideo = 7,    // "youtubevideos", by the video id
};

// The folder name of a kind ("movies", "banners", ...).
QString ImageKindFolder(TImageKind kind);
// The kind's folder in the program folder.
QString ImageCacheFolder(TImageKind kind);
// A name as it is used in the cache: a "/" or ".." (which could leave the
// folder) becomes "_". Writers and readers of the cache name files through it.
QString CacheFileName(const QString& name);
// "<folder>/<name>.jpg" and "<folder>/<name>-tmp.jpg" of an item.
QString CachedImagePath(TImageKind kind, const QString& name);
QString CachedImageTempPath(TImageKind kind, const QString& name);

// "<name>-tmp.jpg" beside the picture file "<name>.jpg".
QString PictureTempPath(const QString& picture);

// Whether a cached picture is whole and can be shown: a file that is not
// empty and reads as a picture; a JPEG or PNG must reach its format's end
// mark, which a few KB of trailer may follow (a newline a host appended, an
// encoder's trailer, zero padding); any other format must decode. An empty,
// broken or cut-short file counts as missing, so the refresh that looks for
// it fetches it again. Cheap for JPEG and PNG: the header and the last bytes
// are read, the picture is not decoded.
bool IsCachedPicture(const QString& path);

// Writes a picture file complete under its temporary name, flushes it to the
// disk, then renames it over `path`. Raises EWriteError (and leaves no
// temporary file) when it cannot be written or flushed; the existing picture
// then stays. On a file system that has no flush (it answers "not
// supported"), the written file stands as it is.
void WritePictureFile(const QString& path, const QByteArray& content);

// The call that flushes a written picture file to the disk, given the open
// file's handle: 0, or -1 with errno set. Tests put another in the place of
// the system's fsync; an empty function restores it.
using TPictureFlush = std::function<int(int handle)>;
void SetPictureFlush(TPictureFlush flush);

// The log line of a picture step that failed: a file that could not be
// written is told once per run (LogWriteFailure); anything else logs `line`
// with the failure's reason after it (FailureLine).
void LogPictureFailure(const std::exception& error, const QString& line);

// Downloads one picture into the item's temporary file. path is a full URL for
// kinds 0, 6 and 7 (only http and https are fetched), else a path on TMDB's
// image host. An empty or "null" path does nothing. A failed or empty download,
// or one that cannot be written, leaves no temporary file; the caller tests
// for it. A failed download's log line ends with why it failed. Lets window
// messages run.
void DownloadImage(const QString& path, const QString& name, TImageKind kind);

// Scales the temporary file of a series banner, season poster or episode still
// (kind 0 and other kinds: a movie poster) into its ".jpg" and deletes the
// temporary file, also when it is no readable picture (logged).
void ResizeCachedImage(const QString& name, TImageKind kind);

// Scales the picture file source to fit the box (FitSize) and writes it as the
// JPEG file target (WritePictureFile; source may be target's temporary file).
// Raises EWriteError when the target cannot be written, EKorlumaxError on any
// other failure, its message saying why in a few words: "not a picture",
// "cut short before its end", or what the decoder said.
void ResizeJpeg(int boxWidth, int boxHeight, const QString& source, const QString& target);

// The fitting rule of ResizeJpeg: the largest size of the source's aspect ratio
// inside the box, rounded half to even; a box side of 0 keeps the source size.
void FitSize(int sourceWidth, int sourceHeight, int& boxWidth, int& boxHeight);

// The step after the download for kinds that are not scaled (backdrops, actor
// photos, YouTube thumbnails): moves "<name>-tmp.jpg" to "<name>.jpg" unless
// that is a picture already (IsCachedPicture), and deletes the temporary file
// in any case. Gives true when the picture was moved, false when there was no
// temporary file or the existing picture stays. Raises EKorlumaxError when the
// temporary file is no readable picture or was cut short (it is deleted
// first) or cannot be moved; callers log their line.
bool MoveCachedImage(const QString& name, TImageKind kind);

// Removes every "<name>-tmp.jpg" of the picture folders: what a run that was
// killed during a download or a write left behind. Called at start-up.
void RemoveCacheLeftovers();
