/*
 * Holds the parts of the main window that need no concrete window: the shared browsing state, file
 * and folder helpers, and the common start of a film. PlayMovie picks the player, works out the
 * file's folder, reports what is missing and hands over to the virtual PlayTitle of the derived
 * window. The globals below are plain shared state that the screens read and change directly.
 */
#include "screens/ScreenHost.h"

#include "core/BundledPlayer.h"
#include "core/HttpServer.h"
#include "core/Logging.h"
#include "core/OptionsStore.h"
#include "library/AppTypes.h"
#include "platform/AppFolder.h"
#include "screens/Confirm.h"
#include "screens/LayoutClassic.h"
#include "screens/MovieHandler.h"

#include <QDir>
#include <QFileInfo>

TScreenHost* ScreenHostInst = nullptr;

QStringList ListEntryTargets;
QString LastEnteredName;
QList<int> SelectionStack;
bool BackPending = false;
bool EnteredFolder = false;
QString PlayFolder;
std::vector<TTwitchCh> TwitchChannels;
int BannerRowTop = 0;
int BannerColumnLeft = 0;
QStringList StructureFolders;
QStringList StructureFiles;
TNavigationHandler* NavigationHandlerInst = nullptr;
TMovieHandler* MovieHandlerInst = nullptr;

// The host names itself while it is made, so that the handlers it starts can
// place their controls on it.
TScreenHost::TScreenHost(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) { ScreenHostInst = this; }

TScreenHost::~TScreenHost() {
    // A host made later has already taken the pointer over, so only the host still named there
    // clears it.
    if (ScreenHostInst == this) ScreenHostInst = nullptr;
}

bool TScreenHost::ListContainsFolder(const QString& name) const {
    // Without a Classic layout the answer is false. The captions are compared exactly, upper and
    // lower case included.
    const TKorluList* list = fr_layoutClassic ? fr_layoutClassic->homeList : nullptr;
    if (!list) return false;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text() == name) return true;
    }
    return false;
}

// Height comes before Width here, the reverse of setGeometry. The parent owns the image, and one
// with a border starts hidden until the caller shows it.
TJvImage* TScreenHost::CreateImage(int Height, int Width, int Left, int Top, bool border, const QString& name,
                                   QWidget* parent) {
    auto* image = new TJvImage(parent);
    image->setObjectName(name);
    image->setGeometry(Left, Top, Width, Height);
    if (border) {
        image->hide();
    } else {
        image->show();
    }
    return image;
}

// An empty "mediaprogram" (the default) plays with the bundled player; the
// stored value stays empty.
QString TScreenHost::PlayerProgram(bool alternate) {
    if (alternate) return GetOption("Exceptionprogram", "");
    const QString program = GetOption("mediaprogram", "");
    return program.isEmpty() ? BundledPlayer() : program;
}

void TScreenHost::ReportMissingMovieFiles(const QString& program, const QString& folder, const QString& fileName) {
    if (!FileExists(program)) logging("The media program can not be found!");
    const QString file = PathJoin(folder, fileName);
    if (FileExists(file)) return;
    logging("The movie file cannot be found! " + file);
    ShowPlayNotice("The movie file cannot be found!", fileName);
}

bool TScreenHost::PlayMovie(const TMoviePtr& movie, const QString& fileName, bool alternate, bool resume) {
    if (!movie) return false;
    const QString program = PlayerProgram(alternate);
    const QString folder = MovieFileFolder(*movie, fileName);
    ReportMissingMovieFiles(program, folder, fileName);
    return PlayTitle(program, TPlayedTitle::OfFilm(movie, folder, fileName), FilmStartPosition(*movie, resume));
}

bool TScreenHost::FileExists(const QString& filename) {
    // QFileInfo follows links, so a link whose target is gone counts as missing, and so does a
    // folder.
    const QFileInfo info(filename);
    return info.exists() && !info.isDir();
}

// Works depth first and appends without clearing, so a caller who wants one tree alone empties
// both lists beforehand. A folder stands before its own contents, and siblings come in no set
// order.
void TScreenHost::GetStructure(const QString& path) {
    QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString full = PathJoin(path, entry.fileName());
        // isDir() follows links: a link to a folder lands among the folders, a broken link among
        // the files.
        if (entry.isDir()) {
            StructureFolders.append(full);
            // A linked folder is listed but not walked: a link to a parent
            // would never end.
            if (!entry.isSymLink()) GetStructure(full);
        } else {
            StructureFiles.append(full);
        }
    }
}

namespace {
// Whether a folder's path occurs in a location as a whole folder: "/media/TV"
// occurs in "/media/TV/Show", not in "/media/TV2/Show".
bool LocationHoldsFolder(const QString& location, const QString& folder) {
    // An empty folder text would be found in every location.
    if (folder.isEmpty()) return false;
    // The search goes on after a partial hit: in "/media/TV2/media/TV" the hit at 0 ends before
    // "2", the one at 10 ends the text and counts.
    for (qsizetype at = location.indexOf(folder); at >= 0; at = location.indexOf(folder, at + 1)) {
        const qsizetype end = at + folder.size();
        if (end == location.size() || location.at(end) == u'/' || folder.endsWith(u'/')) return true;
    }
    return false;
}
}  // namespace

QString TScreenHost::GetMediaFolder(const QString& location) {
    for (const QStringList* folders : {&SeriesFolderList, &MovieFolderList}) {
        QString found;
        for (const QString& folder : *folders) {
            // There is no early exit, so the last matching entry of a list wins. Movie folders are
            // tried only when no series folder matches.
            if (LocationHoldsFolder(location, folder)) found = folder;
        }
        if (!found.isEmpty()) return found;
    }
    return QString();
}
