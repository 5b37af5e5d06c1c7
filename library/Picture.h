#pragma once
// A picture held as its compressed bytes (a JPEG or PNG file's content) and
// decoded only when shown, so that a large library does not keep every
// poster decoded in memory. Shared by std::shared_ptr between an item and its
// clones.
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <memory>

class TPicture {
public:
    bool IsEmpty() const { return bytes_.isEmpty(); }
    void Clear() { bytes_.clear(); }
    // Reads a picture file; false (and empty) when it cannot be read or is no picture.
    bool LoadFromFile(const QString& path);
    void SetBytes(const QByteArray& bytes) { bytes_ = bytes; }
    const QByteArray& Bytes() const { return bytes_; }
    // Decodes the picture; a null image when empty or broken.
    QImage ToImage() const;
    // Decodes and scales to `size` (ignoring the aspect ratio, as the screens stretch).
    QPixmap ToPixmap(const QSize& size = QSize()) const;

private:
    QByteArray bytes_;
};

using TPicturePtr = std::shared_ptr<TPicture>;
inline TPicturePtr NewPicture() { return std::make_shared<TPicture>(); }
