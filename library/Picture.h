#pragma once
// A picture held as its compressed bytes (a JPEG or PNG file's content) and
// decoded only when shown, so that a large library does not keep every
// poster decoded in memory. Shared by std::shared_ptr between an item and its
// clones.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <memory>

class TPicture {
public:
    bool IsEmpty() const { return bytes_.isEmpty() && source_.isEmpty(); }
    void Clear() {
        bytes_.clear();
        source_.clear();
    }
    // Reads a picture file and remembers it as the picture's source; false
    // (and empty) when it cannot be read or is no picture.
    bool LoadFromFile(const QString& path);
    void SetBytes(const QByteArray& bytes) {
        bytes_ = bytes;
        source_.clear();
    }
    // The picture's bytes; for a picture whose bytes were released, its
    // source file read again (empty when that is gone).
    QByteArray Bytes() const;
    // A picture read from a file may let its bytes go: it stays a picture and
    // reads its file again when it is used. Pictures given as bytes keep them.
    void ReleaseBytes();
    bool HoldsBytes() const { return !bytes_.isEmpty(); }
    // Decodes the picture; a null image when empty or broken.
    QImage ToImage() const;
    // Decodes and scales to `size` (ignoring the aspect ratio, as the screens stretch).
    QPixmap ToPixmap(const QSize& size = QSize()) const;

private:
    QByteArray bytes_;
    QString source_;  // the file the bytes came from, when they did
};

using TPicturePtr = std::shared_ptr<TPicture>;
inline TPicturePtr NewPicture() { return std::make_shared<TPicture>(); }

// The pictures of the program's resources by name, loaded at start-up.
extern QHash<QString, QImage> ResourceImages;
QImage ResourceImage(const QString& name);  // a null image for a name not loaded
