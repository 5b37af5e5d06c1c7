/*
 * Writes a status snapshot as an HTML page for programs to read. Each value becomes one element
 * whose id is looked up in a shared table or given here, and all text passes through the same
 * escaping. Nothing is kept between calls, so the page depends only on its arguments.
 */
#include "player/StatusPage.h"

#include "platform/StatusPageIds.h"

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
    // Escaping keeps a file name from being read as markup. Both values are filled in by one arg
    // call, so a "%1" inside the text is not replaced in its turn.
    return QStringLiteral("<p id=\"%1\">%2</p>\n").arg(QLatin1String(id), text.toHtmlEscaped());
}
}  // namespace

QString TimeString(qint64 ms) {
    // Negative times count as 0. For 3725000 ms there are 3725 seconds: 1 hour, 62 % 60 = 2
    // minutes and 5 seconds, giving "01:02:05".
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
    // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing; a blank becomes
    // "%20".
    const auto arg = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>MPC-HC WebServer - Variables</title>\n</head>\n<body class=\"page-variables\">\n");
    const auto element = [](TStatusElement id, const QString& text) { return Element(StatusElementIds[id], text); };
    page += element(seFile, path.isEmpty() ? QString() : file.fileName());
    page += Element("filepatharg", arg(path));
    page += element(seFilePath, path);
    page += Element("filedirarg", arg(dir));
    page += element(seFileDir, dir);
    page += element(seState, QString::number(int(status.State)));
    page += element(seStateString, StateString(status.State));
    page += element(sePosition, QString::number(status.PositionMs));
    page += element(sePositionString, TimeString(status.PositionMs));
    page += element(seDuration, QString::number(status.DurationMs));
    page += element(seDurationString, TimeString(status.DurationMs));
    page += element(seVolume, QString::number(status.Volume));
    page += element(seMuted, status.Muted ? "1" : "0");
    page += element(sePlaybackRate, QString::number(status.PlaybackRate));
    // Whole units of 1024 bytes, rounded down: 1500000 bytes show as "1464KB", and fewer than 1024
    // as "0KB".
    page += element(seFileSize, QString::number(status.FileSize / 1024) + "KB");
    page += Element("reloadtime", "0");
    page += Element("version", version);
    page += QStringLiteral("</body>\n</html>\n");
    return page.toStdString();
}
