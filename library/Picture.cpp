/*
 * Loads a picture as its undecoded file bytes and decodes it on demand; released bytes are read
 * from the source file again at each use and not kept.
 */
#include "library/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {
QByteArray ReadPictureFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray data = file.readAll();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // This checks the format, not the whole picture, so a truncated file can pass and still decode
    // to a null image later.
    if (!QImageReader(&buffer).canRead()) return {};
    return data;
}
}  // namespace

bool TPicture::LoadFromFile(const QString& path) {
    Clear();
    bytes_ = ReadPictureFile(path);
    if (bytes_.isEmpty()) return false;
    // Set only after a successful read, because a source alone makes IsEmpty false.
    source_ = path;
    return true;
}

QByteArray TPicture::Bytes() const {
    if (!bytes_.isEmpty() || source_.isEmpty()) return bytes_;
    return ReadPictureFile(source_);
}

void TPicture::ReleaseBytes() {
    if (!source_.isEmpty()) bytes_.clear();
}

QImage TPicture::ToImage() const {
    const QByteArray bytes = Bytes();
    if (bytes.isEmpty()) return {};
    return QImage::fromData(bytes);
}

QPixmap TPicture::ToPixmap(const QSize& size) const {
    const QImage image = ToImage();
    if (image.isNull()) return {};
    // The default QSize() is invalid (-1 x -1), so the picture keeps its own size.
    if (!size.isValid() || image.size() == size) return QPixmap::fromImage(image);
    return QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QHash<QString, QImage> ResourceImages;
QImage ResourceImage(const QString& name) { return ResourceImages.value(name); }
