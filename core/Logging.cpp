#include "core/Logging.h"

#include "core/Services.h"
#include "platform/AppFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

namespace {
struct LogState {
    QMutex mutex;
    QStringList lines;
    QFile file;              // log.txt of this run, truncated once, appended per line
    QString filePath;
    bool writeFailed = false;  // the run's first failure to write log.txt was reported
    QStringList toldWriteFailures;  // the reasons LogWriteFailure has told in this run
    std::function<void(const QString&)> sink;
};

LogState& State() {
    static LogState state;
    return state;
}

// Opens log.txt of the program folder anew, empty.
bool OpenLogFile(LogState& s) {
    const QString path = PathJoin(AppFolder(), "log.txt");
    s.file.close();
    s.file.setFileName(path);
    s.filePath = path;
    return s.file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

// Appends one line to log.txt; opens (and empties) the file when the run has
// not opened it yet or the program folder changed. False when it failed.
bool WriteLine(LogState& s, const QString& line) {
    const QString path = PathJoin(AppFolder(), "log.txt");
    if ((s.filePath != path || !s.file.isOpen()) && !OpenLogFile(s)) return false;
    const QByteArray bytes = (line + '\n').toUtf8();
    return s.file.write(bytes) == bytes.size() && s.file.flush();
}

// The line that tells of the run's first failure to write log.txt (a full
// disk, a folder that cannot be written); empty for every later one.
QString FirstWriteFailure(LogState& s) {
    if (s.writeFailed) return QString();
    s.writeFailed = true;
    return "Error writing " + s.filePath + ": " + s.file.errorString();
}

// Adds a line to the ones kept in memory, the oldest dropped past the bound.
void KeepLine(LogState& s, const QString& line) {
    if (s.lines.size() >= LogLinesKept) s.lines.removeFirst();
    s.lines.append(line);
}

void DeliverToSink(const QString& line) {
    std::function<void(const QString&)> sink;
    {
        QMutexLocker lock(&State().mutex);
        sink = State().sink;
    }
    if (sink) sink(line);
}

// Lines from worker threads reach the sink through the event loop.
void Deliver(const QString& line) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [line] { DeliverToSink(line); }, Qt::QueuedConnection);
    } else {
        DeliverToSink(line);
    }
}
}  // namespace

void logging(const QString& rawLine) {
    LogState& s = State();
    try {
        const QString line = RedactSecrets(rawLine);
        QString failure;
        {
            QMutexLocker lock(&s.mutex);
            KeepLine(s, line);
            if (!WriteLine(s, line)) failure = FirstWriteFailure(s);
            if (!failure.isEmpty()) KeepLine(s, failure);
        }
        Deliver(line);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
            Deliver(failure);
        }
    } catch (...) {
        // Logging never raises into its caller.
    }
}

void LogWriteFailure(const QString& file, const QString& reason) {
    {
        QMutexLocker lock(&State().mutex);
        if (State().toldWriteFailures.contains(reason)) return;
        State().toldWriteFailures.append(reason);
    }
    logging("Cannot write " + file + ": " + reason);
}

QStringList LogLines() {
    QMutexLocker lock(&State().mutex);
    return State().lines;
}

void SetLogSink(std::function<void(const QString&)> sink) {
    QMutexLocker lock(&State().mutex);
    State().sink = std::move(sink);
}

void ResetLog() {
    QMutexLocker lock(&State().mutex);
    State().lines.clear();
    State().file.close();
    State().filePath.clear();
    State().writeFailed = false;
    State().toldWriteFailures.clear();
    // A run that logs nothing must not leave the previous run's lines behind.
    OpenLogFile(State());
}

QString RedactSecrets(const QString& text) {
    static const QRegularExpression queryKeys(
        R"(((?:api_key|key|access_token|refresh_token|client_secret|code|password|client_id)=)[^&\s"']+)",
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(R"((Bearer\s+)\S+)", QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(queryKeys, "\\1<hidden>");
    result.replace(bearer, "\\1<hidden>");
    for (const char* key : {"tmdb_key", "google_client_secret"}) {
        const QString secret = ServiceSetting(key);
        if (secret.size() >= 6) result.replace(secret, "<hidden>");
    }
    return result;
}
