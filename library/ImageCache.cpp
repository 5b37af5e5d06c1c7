#include "library/ImageCache.h"

#include "core/Errors.h"
#include "core/HttpClient.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/Services.h"
#include "library/JSONRequests.h"
#include "platform/AppFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUrl>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {
// A picture being downloaded, beside the cached picture it will become.
const QString TempPictureEnd = QStringLiteral("-tmp.jpg");

const int PosterWidth = 282;
const int PosterHeight = 393;
const int StillWidth = 640;
const int StillHeight = 360;

bool IsFullUrlKind(TImageKind kind) {
    return kind == TImageKind::MoviePoster || kind == TImageKind::YoutubeChannel ||
           kind == TImageKind::YoutubeVideo;
}

bool IsWebUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == "http" || scheme == "https") && !parsed.host().isEmpty();
}

// Reads a picture file whatever its format; a null image when it is none or
// was cut short (a download that ended early).
QImage ReadPicture(const QString& path) {
    if (!IsCachedPicture(path)) return {};
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read();
}

// Writes `content` to the open file and has the system put it on the disk:
// a picture renamed into place after this is there whole after a power cut.
// False, with the system's reason, when either fails.
bool WriteAndSync(QFile& file, const QByteArray& content, QString& reason) {
    // A write that stores only a part (the last room on the disk) is
    // followed by one that fails with the reason.
    for (qint64 done = 0; done < content.size();) {
        const qint64 step = file.write(content.constData() + done, content.size() - done);
        if (step <= 0) {
            reason = file.errorString();
            return false;
        }
        done += step;
    }
    if (::fsync(file.handle()) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// Writes a file whole and flushes it to the disk; raises EWriteError with the
// system's reason and removes what was written when it cannot.
void WriteWholeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QString reason;
    // Unbuffered: a full disk fails the write itself, not a close nobody
    // checks.
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    if (!opened) reason = file.errorString();
    const bool written = opened && WriteAndSync(file, content, reason);
    file.close();
    if (written) return;
    QFile::remove(path);
    throw EWriteError(path, reason);
}

// The format of a picture file by its first bytes and the bytes that close
// such a file: a JPEG's end-of-image marker, a PNG's IEND chunk.
struct TPictureEnd {
    const char* Format;
    QByteArray Mark;
};

std::optional<TPictureEnd> PictureEndOf(const QByteArray& head) {
    if (head.startsWith("\xFF\xD8\xFF")) return TPictureEnd{"jpeg", QByteArray("\xFF\xD9", 2)};
    if (head.startsWith("\x89PNG\r\n\x1A\n")) {
        return TPictureEnd{"png", QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12)};
    }
    return std::nullopt;
}

// How much of a file's end is read for its end mark.
constexpr qint64 EndMarkWindow = 4096;

// Whether the file's last bytes are the end mark, or the end mark followed by
// zero bytes (padding that some encoders add). A file cut short (a write
// that never finished, blocks a disk error left zeroed) has lost its mark.
bool EndsWithMark(QFile& file, const QByteArray& mark) {
    const qint64 tailSize = qMin(file.size(), EndMarkWindow);
    if (!file.seek(file.size() - tailSize)) return false;
    QByteArray tail = file.read(tailSize);
    while (tail.endsWith('\0')) tail.chop(1);
    return tail.endsWith(mark);
}

// Renames over an existing file (QFile::rename would refuse it).
bool ReplaceFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Rounds to the nearest integer, an exact half to the even neighbour.
int RoundHalfEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5) return static_cast<int>(below) + 1;
    if (fraction < 0.5) return static_cast<int>(below);
    return std::fmod(below, 2.0) == 0.0 ? static_cast<int>(below) : static_cast<int>(below) + 1;
}
}  // namespace

QString ImageKindFolder(TImageKind kind) {
    switch (kind) {
        case TImageKind::MoviePoster:
            return "movies";
        case TImageKind::SeriesBanner:
            return "banners";
        case TImageKind::SeasonPoster:
            return "seasons";
        case TImageKind::EpisodeStill:
            return "episodes";
        case TImageKind::MovieBackdrop:
            return "moviebackdrops";
        case TImageKind::ActorPhoto:
            return "actors";
        case TImageKind::YoutubeChannel:
            return "youtubechannels";
        case TImageKind::YoutubeVideo:
            return "youtubevideos";
    }
    return "movies";
}

QString ImageCacheFolder(TImageKind kind) { return PathJoin(AppFolder(), ImageKindFolder(kind)); }

QString CacheFileName(const QString& name) {
    QString safe = name;
    safe.replace('/', '_');
    safe.replace(QChar(0), '_');
    safe.replace("..", "_");
    return safe;
}

QString CachedImagePath(TImageKind kind, const QString& name) {
    return PathJoin(ImageCacheFolder(kind), CacheFileName(name) + ".jpg");
}

QString CachedImageTempPath(TImageKind kind, const QString& name) {
    return PathJoin(ImageCacheFolder(kind), CacheFileName(name) + TempPictureEnd);
}

QString PictureTempPath(const QString& picture) {
    const QString stem = picture.endsWith(".jpg", Qt::CaseInsensitive) ? picture.chopped(4) : picture;
    return stem + TempPictureEnd;
}

bool IsCachedPicture(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || file.size() == 0) return false;
    // A refresh asks this of every picture it knows: a JPEG or PNG is judged
    // by its end mark and its header, read without decoding the picture.
    const std::optional<TPictureEnd> end = PictureEndOf(file.peek(8));
    if (!end) return !QImageReader(&file).read().isNull();  // another format: decoded whole
    if (!EndsWithMark(file, end->Mark) || !file.seek(0)) return false;
    QImageReader reader(&file, end->Format);
    return reader.size().isValid();
}

void WritePictureFile(const QString& path, const QByteArray& content) {
    const QString temp = PictureTempPath(path);
    WriteWholeFile(temp, content);
    if (!ReplaceFile(temp, path)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp);
        throw EWriteError(path, reason);
    }
}

void LogPictureFailure(const std::exception& error, const QString& line) {
    if (const auto* write = dynamic_cast<const EWriteError*>(&error)) {
        LogWriteFailure(write->File, write->Reason);
    } else {
        logging(line);
    }
}

void DownloadImage(const QString& path, const QString& name, TImageKind kind) {
    if (!IsGivenText(path)) return;
    const QString url = IsFullUrlKind(kind) ? path : TmdbImageHost() + "/t/p/original" + path;
    const QString failure =
        "Error Downloading image, path: " + path + " filename: " + name + " location: " + url;
    QDir().mkpath(ImageCacheFolder(kind));
    const QString temp = CachedImageTempPath(kind, name);
    QFile::remove(temp);
    if (!IsWebUrl(url)) {
        logging(failure);
        return;
    }
    LetMessagesRun();
    QByteArray body;
    try {
        body = IdHTTP().GetText(url, PictureRequest());
    } catch (const std::exception&) {
        logging(failure);
        return;
    }
    LetMessagesRun();
    if (!body.isEmpty()) {
        try {
            WriteWholeFile(temp, body);
        } catch (const EWriteError& e) {
            LogWriteFailure(e.File, e.Reason);
            return;
        }
    }
    LetMessagesRun();
}

void ResizeCachedImage(const QString& name, TImageKind kind) {
    TImageKind folder = TImageKind::MoviePoster;
    int boxWidth = PosterWidth;
    int boxHeight = PosterHeight;
    switch (kind) {
        case TImageKind::SeriesBanner:
        case TImageKind::SeasonPoster:
        case TImageKind::YoutubeChannel:
            folder = kind;
            break;
        case TImageKind::EpisodeStill:
            folder = kind;
            boxWidth = StillWidth;
            boxHeight = StillHeight;
            break;
        default:
            break;
    }
    const QString temp = CachedImageTempPath(folder, name);
    if (!QFileInfo(temp).isFile()) return;
    try {
        ResizeJpeg(boxWidth, boxHeight, temp, CachedImagePath(folder, name));
    } catch (const std::exception& e) {
        LogPictureFailure(e, "Error resizing picture for " + name);
    }
    QFile::remove(temp);
}

void ResizeJpeg(int boxWidth, int boxHeight, const QString& source, const QString& target) {
    const QImage picture = ReadPicture(source);
    if (picture.isNull()) throw EKorlumaxError("no readable picture: " + source);
    int width = boxWidth;
    int height = boxHeight;
    FitSize(picture.width(), picture.height(), width, height);
    if (width <= 0 || height <= 0) throw EKorlumaxError("no picture size for " + source);
    const QImage scaled = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB888);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "JPEG")) throw EKorlumaxError("cannot encode a picture for " + target);
    WritePictureFile(target, encoded);
}

void FitSize(int sourceWidth, int sourceHeight, int& boxWidth, int& boxHeight) {
    if (boxWidth == 0 || boxHeight == 0) {
        boxWidth = sourceWidth;
        boxHeight = sourceHeight;
        return;
    }
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        boxWidth = 0;
        boxHeight = 0;
        return;
    }
    const double sourceRatio = static_cast<double>(sourceHeight) / sourceWidth;
    const double boxRatio = static_cast<double>(boxHeight) / boxWidth;
    if (sourceRatio > boxRatio) {
        boxWidth = RoundHalfEven(static_cast<double>(boxHeight) * sourceWidth / sourceHeight);
    } else {
        boxHeight = RoundHalfEven(static_cast<double>(boxWidth) * sourceHeight / sourceWidth);
    }
}

void RemoveCacheLeftovers() {
    for (int kind = int(TImageKind::MoviePoster); kind <= int(TImageKind::YoutubeVideo); ++kind) {
        const QDir folder(ImageCacheFolder(TImageKind(kind)));
        for (const QString& temp : folder.entryList({"*" + TempPictureEnd}, QDir::Files | QDir::Hidden | QDir::System)) {
            QFile::remove(folder.filePath(temp));
        }
    }
}

bool MoveCachedImage(const QString& name, TImageKind kind) {
    const QString temp = CachedImageTempPath(kind, name);
    if (!QFileInfo(temp).isFile()) return false;
    if (ReadPicture(temp).isNull()) {
        QFile::remove(temp);
        throw EKorlumaxError("no readable picture: " + temp);
    }
    const QString target = CachedImagePath(kind, name);
    if (IsCachedPicture(target)) {
        QFile::remove(temp);
        return false;
    }
    if (!ReplaceFile(temp, target)) {
        QFile::remove(temp);
        throw EKorlumaxError("cannot move " + temp);
    }
    return true;
}
