#pragma once
// Shared types of the library: media files found by the folder scan, followed
// Twitch channels, the player's status, and the small enumerations several
// parts of the program share.
#include <QDateTime>
#include <QListWidget>
#include <QString>
#include <memory>
#include <vector>

enum class TNavigation { Previous, Next, RowUp, RowDown, PageUp, PageDown, First, Last, Reload };
enum class TMovieSubOption { MovieIds, MovieCollections };
enum class TMovieSourceOpen { SourceHandler, SourceHome, SourceMoviesHome };
enum class TMovieSearchMode { All = 0, Unplayed = 1, UHD = 2, SDTSX = 3, SAtmos = 4 };

// A video file found by the folder scan.
struct TKorluFile {
    QString Name;          // file name
    QString Path;          // the folder that holds it
    QDateTime LastModified;
    QDateTime CreationDate;
    QString LastPlayed;    // filled by the screens from the play records
};
using TKorluFilePtr = std::shared_ptr<TKorluFile>;
using TKorluFileList = std::vector<TKorluFilePtr>;

// A followed Twitch channel.
struct TTwitchCh {
    QString Name;
    QString chName;
    QString Online;
};

// The player's state as its status page reports it.
enum class TMPCState { mpcStopped, mpcPaused, mpcPlaying };

struct TMPCStatus {
    QString FileName;
    QString FilePath;
    QString FileDir;
    TMPCState State = TMPCState::mpcStopped;
    QString StateStr;
    qint64 PositionMS = 0;
    QString PositionStr;
    qint64 DurationMS = 0;
    QString DurationStr;
    int Volume = 0;
    bool Muted = false;
    double PlaybackRate = 0;
    QString FileSize;
};

// Display names for the media details: the language of a locale name ("en",
// "en-US"; "Unknown Language" when no locale has it) and the label of a video
// width ("2160p", "1080p", "720p", "480p" or empty). GetResolutionLabel raises
// EConvertError when the width is not a whole number.
QString GetLanguageName(const QString& localeName);
QString GetResolutionLabel(const QString& width);

// A list box that never draws a focus frame around its current item.
class TNFRListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TNFRListBox(QWidget* parent = nullptr);
};
