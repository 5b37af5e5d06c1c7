#include "library/MoviesUpdate.h"

#include "library/ImageCache.h"
#include "library/MoviesDatabase.h"
#include "screens/MovieHandler.h"
#include "shell/Main.h"

#include <QFile>

namespace {
const char* const ResolutionTags[] = {"360p", "480p", "720p", "1080p", "2160p"};

// Blanks and control characters off both ends.
QString TrimControls(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= ' ') ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ') --last;
    return text.mid(first, last - first);
}
}  // namespace

QString CleanMovieName(const QString& fileName, bool withYear) {
    QString name;
    for (const char* tag : ResolutionTags) {
        const qsizetype at = fileName.indexOf(QLatin1String(tag));
        if (at >= 0) {
            name = fileName.left(at);
            break;
        }
    }
    name = TrimControls(name.replace('.', ' '));
    if (withYear && !name.isEmpty()) {
        const qsizetype yearAt = qMax<qsizetype>(0, name.size() - 4);
        name = name.left(yearAt) + '(' + name.mid(yearAt) + ')';
    }
    return name.isEmpty() ? QStringLiteral("0") : name;
}

QString GetResolutionTag(const QString& fileName) {
    for (const char* tag : ResolutionTags) {
        if (fileName.contains(QLatin1String(tag))) return QLatin1String(tag);
    }
    return QStringLiteral("0");
}

void DeleteMovie() {
    TMovieHandler* handler = MovieHandlerInst;
    if (!handler) return;
    const int slot = handler->GetSelectedVisMovie();
    if (slot < 0 || !handler->VisMovies || slot >= int(handler->VisMovies->size())) return;
    const auto tile = std::dynamic_pointer_cast<TVisMovie>((*handler->VisMovies)[slot]);
    if (!tile || !tile->Movie) return;
    const TMoviePtr movie = tile->Movie;
    DeleteMovieDtoById(movie->DBId);
    QFile::remove(CachedImagePath(TImageKind::MoviePoster, movie->GetHighestFormatFilename()));
    // The poster by row id goes too: a later row may be given the same id.
    if (movie->DBId > 0) QFile::remove(CachedImagePath(TImageKind::MoviePoster, QString::number(movie->DBId)));
    // Nothing may write to the deleted row any more.
    movie->DBId = 0;
    movie->banner = NewPicture();
    handler->ShowPlaceholder(*tile);
}
