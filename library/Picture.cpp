#include "library/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

bool TPicture::LoadFromFile(const QString& path) {
    bytes_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray data = file.readAll();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    if (!QImageReader(&buffer).canRead()) return false;
    bytes_ = std::move(data);
    return true;
}

QImage TPicture::ToImage() const {
    if (bytes_.isEmpty()) return {};
    return QImage::fromData(bytes_);
}

QPixmap TPicture::ToPixmap(const QSize& size) const {
    const QImage image = ToImage();
    if (image.isNull()) return {};
    if (!size.isValid() || image.size() == size) return QPixmap::fromImage(image);
    return QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
