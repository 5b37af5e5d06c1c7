#include "platform/Secrets.h"

#include "platform/AppFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <cstdio>
#include <sodium.h>
#include <sys/stat.h>

namespace {
// Loads the user's key, creating it when missing. Empty when it cannot be had.
// A key file of the wrong size is damaged: nothing it protected can be read
// again, so protecting a new value replaces it with a new key (otherwise every
// later value would fail to be protected and could not be stored).
QByteArray UserKey(bool create) {
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (sodium_init() < 0) return {};
    const QString folder = UserConfigFolder();
    const QString path = PathJoin(folder, "secret.key");
    QFile file(path);
    const bool exists = file.exists();
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        file.close();
        if (key.size() == crypto_secretbox_KEYBYTES) return key;
    } else if (exists) {
        return {};  // there, but not ours to read or replace
    }
    if (!create) return {};
    if (!QDir().mkpath(folder)) return {};
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // A missing key is made in place, never over one that appeared meanwhile;
    // a damaged one is replaced whole.
    const QString target = exists ? path + ".new" : path;
    if (exists) QFile::remove(target);
    QFile newFile(target);
    const mode_t old = umask(077);
    const bool opened = newFile.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    umask(old);
    const bool written = opened && newFile.write(key) == key.size() && newFile.flush();
    newFile.close();
    const QByteArray nativeTarget = QFile::encodeName(target);
    if (written) chmod(nativeTarget.constData(), 0600);
    if (written && exists && std::rename(nativeTarget.constData(), QFile::encodeName(path).constData()) == 0) return key;
    if (written && !exists) return key;
    if (opened) QFile::remove(target);
    return {};
}
}  // namespace

QString ProtectData(const QString& plain) {
    const QByteArray key = UserKey(true);
    if (key.isEmpty()) return {};
    const QByteArray message = plain.toUtf8();
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()), message.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return QString::fromLatin1(out.toBase64());
}

std::optional<QString> UnprotectData(const QString& protectedText) {
    const auto decoded = QByteArray::fromBase64Encoding(protectedText.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const QByteArray key = UserKey(false);
    if (key.isEmpty()) return std::nullopt;
    const QByteArray& box = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const int cipherSize = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherSize - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, cipherSize, nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}
