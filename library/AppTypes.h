#pragma once
// Shared types of the library: media files found by the folder scan, followed
// Twitch channels, the player's status, and the small enumerations several
// parts of the program share.
#include "platform/FolderReader.h"
#include "platform/WindowSearch.h"

#include <QDateTime>
#include <QListWidget>
#include <QString>
#include <QStringList>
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

// Reads a whole decimal number (an optional sign, blanks around it allowed);
// raises EConvertError on any other text.
int StrToInt(const QString& text);

// The season number of a season folder name as decimal text ("Season 01"
// gives "1", "Show.s02" "2", "S03" "3"), or the name itself when it holds
// none ("Specials"). Raises EConvertError when the part that should be the
// number is not one ("Season 1a").
QString GetSeasonNumber(const QString& name);

// Whether a file name ends like a video file: .mkv .avi .mp4 .mov .ts .wmv
// .m4v .m2ts, in any case.
bool IsVideoFile(const QString& name);

// A file name as the movie list shows it: a leading "the." written "The.".
QString ListFileName(const QString& fileName);

// The line break of texts shown in several lines.
extern const QString CrLf;

// The episode number an episode file name holds for the given season
// number ("5"), or with no season given the text "season,episode" ("1,5");
// "null" when the name holds none.
QString GetEpisodeString(const QString& EpiName, const QString& season);

// The language of a locale name such as "en-US" ("English"); "Unknown
// Language" for a name the locale table does not know.
QString GetLanguageName(const QString& localeName);

// The resolution label of a video width in pixels: "2160p", "1080p", "720p",
// "480p", or empty for a width without one. Raises EConvertError when the
// width is not a whole number.
QString GetResolutionLabel(const QString& width);

// A file time as local date and time.
QDateTime FileTimeToLocalDateTime(TFileTime fileTime);

// Running programs, named the Windows way ("firefox.exe"); see
// platform/Processes.h for how a Linux process matches.
bool IsProcessRunning(const QString& exeName);
qint64 GetProcessIdByName(const QString& exeName);  // 0 when none runs
// The first visible ownerless top-level window of a process; NoWindow for 0.
TWindowHandle FindProcessWindow(qint64 processId);
TWindowHandle FindWindowByExeName(const QString& exeName);
// The browsers in the order they are tried, each with the names its Linux
// executables go by.
const QList<QStringList>& BrowserExeNames();
// The main window of the first running web browser, tried in a fixed order
// (Firefox first); NoWindow when none runs or the first running one has no
// such window.
TWindowHandle FindBrowserWindow();

// A list box that never draws a focus frame around its current item.
class TNFRListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TNFRListBox(QWidget* parent = nullptr);
};
