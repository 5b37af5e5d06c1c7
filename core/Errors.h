#pragma once
// The program's own exception types. Routines that talk to a web service, the
// database or the file system catch these themselves and log one line; event
// entry points catch whatever escapes (see Messages.h).
#include <QString>
#include <stdexcept>

class EKorlumaxError : public std::runtime_error {
public:
    explicit EKorlumaxError(const QString& message)
        : std::runtime_error(message.toStdString()), Message(message) {}
    QString Message;
};

// A text that does not convert to the number or date it should hold.
class EConvertError : public EKorlumaxError {
public:
    using EKorlumaxError::EKorlumaxError;
};

// A failed web request: no connection, a TLS failure or an HTTP error status.
class EHttpError : public EKorlumaxError {
public:
    EHttpError(const QString& message, int status) : EKorlumaxError(message), StatusCode(status) {}
    int StatusCode;  // the HTTP status, or 0 when no reply arrived
};

// A failed database connection or statement.
class EDatabaseError : public EKorlumaxError {
public:
    using EKorlumaxError::EKorlumaxError;
};

// A file that could not be written (a full disk, a folder without write
// access): which file, and the system's reason ("No space left on device").
class EWriteError : public EKorlumaxError {
public:
    EWriteError(const QString& file, const QString& reason)
        : EKorlumaxError("Cannot write " + file + ": " + reason), File(file), Reason(reason) {}
    QString File;
    QString Reason;
};

// The program is closing: a wait for a web request ended because the program
// quits. It is no std::exception on purpose: the routines that catch their own
// failures (and log them, or mark an item) let it pass, so the work under way
// ends where it stands, with what it wrote so far, and nothing more is written.
// Event entry points (Guarded) drop it without a log line.
struct TProgramClosing {};

// The text of any exception, for a log line.
inline QString ExceptionMessage(const std::exception& e) {
    if (auto k = dynamic_cast<const EKorlumaxError*>(&e)) return k->Message;
    return QString::fromLocal8Bit(e.what());
}

// The log line of a step that failed, with why at its end: "<line>, failed:
// <reason>" (", failed: HTTP 404 Not Found", ", failed: not a picture"). The
// lines of failed web requests and pictures end this way.
inline const QString FailureReasonMark = QStringLiteral(", failed: ");
inline QString FailureLine(const QString& line, const QString& reason) { return line + FailureReasonMark + reason; }
inline QString FailureLine(const QString& line, const std::exception& failure) {
    return FailureLine(line, ExceptionMessage(failure));
}
// What failed, without why: such a line up to its reason (any other line as it is).
inline QString FailureWithoutReason(const QString& line) {
    const qsizetype mark = line.lastIndexOf(FailureReasonMark);
    return mark < 0 ? line : line.left(mark);
}
