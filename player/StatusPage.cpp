#include "player/StatusPage.h"

#include <QFileInfo>
#include <QUrl>

namespace {
QString StateString(TPlayState state) {
    switch (state) {
        case TPlayState::Stopped: return "Stopped";
        case TPlayState::Paused: return "Paused";
        case TPlayState::Playing: return "Playing";
        default: return "N/A";
    }
}

QString Element(const char* id, const QString& text) {
    return QStringLiteral("<p id=\"%1\">%2</p>\n").arg(QLatin1String(id), text.toHtmlEscaped());
}
}  // namespace

QString TimeString(qint64 ms) {
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar('0'))
        .arg(seconds / 60 % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

std::string StatusPage(const TPlayerStatus& status, const QString& version) {
    const QFileInfo file(status.FilePath);
    const QString path = status.FilePath;
    const QString dir = path.isEmpty() ? QString() : file.absolutePath();
    const auto arg = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>MPC-HC WebServer - Variables</title>\n</head>\n<body class=\"page-variables\">\n");
    page += Element("file", path.isEmpty() ? QString() : file.fileName());
    page += Element("filepatharg", arg(path));
    page += Element("filepath", path);
    page += Element("filedirarg", arg(dir));
    page += Element("filedir", dir);
    page += Element("state", QString::number(int(status.State)));
    page += Element("statestring", StateString(status.State));
    page += Element("position", QString::number(status.PositionMs));
    page += Element("positionstring", TimeString(status.PositionMs));
    page += Element("duration", QString::number(status.DurationMs));
    page += Element("durationstring", TimeString(status.DurationMs));
    page += Element("volumelevel", QString::number(status.Volume));
    page += Element("muted", status.Muted ? "1" : "0");
    page += Element("playbackrate", QString::number(status.PlaybackRate));
    page += Element("size", QString::number(status.FileSize / 1024) + "KB");
    page += Element("reloadtime", "0");
    page += Element("version", version);
    page += QStringLiteral("</body>\n</html>\n");
    return page.toStdString();
}
