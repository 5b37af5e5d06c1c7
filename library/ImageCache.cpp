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
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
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

// Why a file is no whole picture, in the words its log line ends with.
const QString NotAPicture = QStringLiteral("not a picture");          // an error page, an empty reply
const QString CutShort = QStringLiteral("cut short before its end");  // a transfer or write that ended early

// What Qt's picture readers say while this thread decodes a picture: they
// tell why they refuse one (larger than their allocation limit, a broken
// stream) only as warnings, and report a bare "Unable to read image data".
// The warnings still go where Qt's messages go.
class TDecoderWarnings {
public:
    TDecoderWarnings() : outer_(active) {
        WatchMessages();
        active = this;
    }
    ~TDecoderWarnings() { active = outer_; }
    TDecoderWarnings(const TDecoderWarnings&) = delete;
    TDecoderWarnings& operator=(const TDecoderWarnings&) = delete;
    // The last warning; empty when there was none.
    QString Last() const { return last_; }

private:
    static void WatchMessages() {
        static const bool installed = [] {
            forward = qInstallMessageHandler(Keep);
            return true;
        }();
        (void)installed;
    }
    static void Keep(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (active && (type == QtWarningMsg || type == QtCriticalMsg)) active->last_ = message;
        if (const QtMessageHandler next = forward.load()) {
            next(type, context, message);
        } else {  // a message of another thread while the watch is being set up
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        }
    }
    static inline thread_local TDecoderWarnings* active = nullptr;
    static inline std::atomic<QtMessageHandler> forward{nullptr};
    TDecoderWarnings* outer_;
    QString last_;
};

// Decodes the picture `reader` reads; a null image, with why in `fault`,
// when it cannot.
QImage Decode(QImageReader& reader, QString& fault) {
    QImage picture;
    QString said;
    {
        TDecoderWarnings warnings;
        picture = reader.read();
        said = warnings.Last();
    }
    if (picture.isNull()) {
        if (reader.error() == QImageReader::UnsupportedFormatError) {
            fault = NotAPicture;
        } else {
            fault = said.isEmpty() ? reader.errorString() : said;
        }
    }
    return picture;
}

// The call that puts a written file on the disk; tests put another in its place.
TPictureFlush& FlushCall() {
    static TPictureFlush call;
    return call;
}

int FlushToDisk(int handle) {
    const TPictureFlush& call = FlushCall();
    return call ? call(handle) : ::fsync(handle);
}

// The answers of a file system that has no flush for a plain file: the
// write is all there is to do, and it stands. (EOPNOTSUPP is ENOTSUP on
// Linux.) Anything else in the file's place (a pipe) is no picture written.
bool FlushNotSupported(int handle, int error) {
    struct stat file {};
    return (error == EINVAL || error == ENOTSUP) && ::fstat(handle, &file) == 0 && S_ISREG(file.st_mode);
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
    if (FlushToDisk(file.handle()) != 0 && !FlushNotSupported(file.handle(), errno)) {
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

// How many bytes may follow a picture's end mark and the picture still
// count as whole: a newline a host appended, an encoder's short trailer,
// zero padding. They are a few bytes to some hundreds; 4 KB holds them
// with room, and the check still reads one small block at the file's end.
// A picture with a longer trailer counts as cut short.
constexpr qint64 TrailerRoom = 4096;

// The last TrailerRoom and `extra` bytes of a file, none before `from`.
QByteArray FileTail(QFile& file, qint64 from, qint64 extra) {
    const qint64 start = qMax(from, file.size() - TrailerRoom - extra);
    if (start >= file.size() || !file.seek(start)) return {};
    return file.read(file.size() - start);
}

// How much of a picture file's start is read at once: its header, as a
// rule, with the JPEG segments before the first scan.
constexpr qint64 HeadBlock = 16 * 1024;

// Where a JPEG's first scan begins: after the segments before it (tables,
// the frame, metadata that may hold a thumbnail with an end mark of its
// own). `head` is the file's first block; longer metadata are read on from
// the file. -1 when the file ends first or holds no such segments.
qint64 JpegScanStart(QFile& file, const QByteArray& head) {
    QByteArray block = head;
    qint64 blockStart = 0;
    qint64 at = 2;  // after the start-of-image mark
    for (;;) {
        if (at + 4 > blockStart + block.size()) {
            if (at >= file.size() || !file.seek(at)) return -1;
            block = file.read(HeadBlock);
            blockStart = at;
        }
        const qsizetype i = qsizetype(at - blockStart);
        if (i + 4 > block.size() || uchar(block[i]) != 0xFF) return -1;
        const uchar marker = uchar(block[i + 1]);
        if (marker == 0xFF) {  // a fill byte before the marker
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) return -1;  // marks without a segment
        const int length = (uchar(block[i + 2]) << 8) | uchar(block[i + 3]);
        if (length < 2) return -1;
        at += 2 + length;
        if (marker == 0xDA) return at;
    }
}

// Whether a JPEG's compressed data reach its end mark, with at most
// TrailerRoom bytes after it. The data are walked from a point inside them:
// a 0xFF there is a stuffed byte (FF 00), a restart (FF D0-D7), fill (FF FF),
// a segment of a later scan (skipped by its length) or the end (FF D9).
// Anything else, or the file's end first, is a JPEG cut short (and what
// follows the cut, zeros or garbage, holds no end mark that counts).
bool JpegReachesItsEnd(QFile& file, const QByteArray& head) {
    const qint64 scan = JpegScanStart(file, head);
    if (scan < 0) return false;
    const QByteArray tail = FileTail(file, scan, 2);
    for (qsizetype at = tail.indexOf('\xFF'); at >= 0 && at + 1 < tail.size(); at = tail.indexOf('\xFF', at)) {
        const uchar next = uchar(tail[at + 1]);
        if (next == 0xD9) return true;
        if (next == 0xFF) {
            ++at;
        } else if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            at += 2;
        } else if (next >= 0xC0 && next != 0xD8) {
            if (at + 3 >= tail.size()) return false;
            at += 2 + ((uchar(tail[at + 2]) << 8) | uchar(tail[at + 3]));
        } else {
            return false;
        }
    }
    return false;
}

// Whether a PNG's end chunk lies in its last bytes, with at most
// TrailerRoom bytes after it (its length, name and checksum make a mark
// that compressed data do not hold by chance).
bool PngReachesItsEnd(QFile& file) {
    const QByteArray end("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    return FileTail(file, 0, end.size()).contains(end);
}

// Whether the picture's header gives its size: read from `head`, or from
// the file when the header is longer.
QString HeaderFault(QFile& file, const QByteArray& head, const char* format) {
    QBuffer start;
    start.setData(head);
    start.open(QIODevice::ReadOnly);
    QImageReader fromHead(&start, format);
    if (fromHead.size().isValid()) return {};
    if (head.size() < file.size() && file.seek(0)) {
        QImageReader fromFile(&file, format);
        if (fromFile.size().isValid()) return {};
        return fromFile.errorString();
    }
    return fromHead.errorString();
}

// Why a file is no whole picture; empty when it is one. A JPEG or PNG is
// judged by its end mark and its header, read without decoding the picture
// (a refresh asks this of every picture it knows); another format must
// decode.
QString PictureFault(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return QStringLiteral("no such file");
    if (file.size() == 0) return QStringLiteral("empty file");
    const QByteArray head = file.read(HeadBlock);
    const char* format = nullptr;
    bool whole = false;
    if (head.startsWith("\xFF\xD8\xFF")) {
        format = "jpeg";
        whole = JpegReachesItsEnd(file, head);
    } else if (head.startsWith("\x89PNG\r\n\x1A\n")) {
        format = "png";
        whole = PngReachesItsEnd(file);
    } else {
        if (!file.seek(0)) return NotAPicture;
        QImageReader reader(&file);
        QString fault;
        Decode(reader, fault);
        return fault;
    }
    if (!whole) return CutShort;
    return HeaderFault(file, head, format);
}

// Reads a picture file whatever its format; raises EKorlumaxError with why
// it cannot, in the words PictureFault and the decoder give.
QImage ReadPicture(const QString& path) {
    const QString fault = PictureFault(path);
    if (!fault.isEmpty()) throw EKorlumaxError(fault);
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QString decodeFault;
    const QImage picture = Decode(reader, decodeFault);
    if (picture.isNull()) throw EKorlumaxError(decodeFault);
    return picture;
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

void SetPictureFlush(TPictureFlush flush) { FlushCall() = std::move(flush); }

bool IsCachedPicture(const QString& path) { return PictureFault(path).isEmpty(); }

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
        logging(FailureLine(line, error));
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
        logging(FailureLine(failure, QStringLiteral("not a web address")));
        return;
    }
    LetMessagesRun();
    QByteArray body;
    try {
        body = IdHTTP().GetText(url, PictureRequest());
    } catch (const std::exception& e) {
        logging(FailureLine(failure, e));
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
    int width = boxWidth;
    int height = boxHeight;
    FitSize(picture.width(), picture.height(), width, height);
    if (width <= 0 || height <= 0) throw EKorlumaxError(QStringLiteral("no picture size"));
    const QImage scaled = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB888);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "JPEG")) throw EKorlumaxError(QStringLiteral("the JPEG encoder failed"));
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
    try {
        ReadPicture(temp);
    } catch (const EKorlumaxError&) {
        QFile::remove(temp);
        throw;
    }
    const QString target = CachedImagePath(kind, name);
    if (IsCachedPicture(target)) {
        QFile::remove(temp);
        return false;
    }
    if (!ReplaceFile(temp, target)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp);
        throw EKorlumaxError("cannot move it into place: " + reason);
    }
    return true;
}
