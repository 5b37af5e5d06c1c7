/*
 * Converts dates to and from day-first text, year-first text and a day number, and supplies the
 * current time. Both text readers share one scanner that checks only the shape; QDate then decides
 * whether the day exists. The clock is one fixed value behind a mutex, and the system's time is
 * used while that value is invalid.
 */
#include "core/Dates.h"

#include "core/Errors.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace {
const QDate SerialEpoch(1899, 12, 30);
const double BeforeFirstSerial = -693594.0;  // the day before 0001-01-01
const double AfterLastSerial = 2958466.0;    // the day after 9999-12-31

std::mutex& NowMutex() {
    static std::mutex m;
    return m;
}
QDateTime& FixedNow() {
    static QDateTime fixed;
    return fixed;
}

// Reads a run of `min` to `max` ASCII digits at `i`; -1 when there is none.
int ReadDigits(QStringView text, qsizetype& i, int min, int max) {
    int value = 0;
    int count = 0;
    // A digit beyond `max` stays unread, so the caller's check for "-" or the end of the text
    // refuses it.
    while (i < text.size() && count < max && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i].unicode() - u'0');
        ++i;
        ++count;
    }
    return count >= min ? value : -1;
}

// Three numbers joined by "-", of the given digit counts, and nothing else
// but blanks around them.
bool ReadThreeParts(QStringView text, const int (&minDigits)[3], const int (&maxDigits)[3], int (&parts)[3]) {
    text = text.trimmed();
    qsizetype i = 0;
    for (int p = 0; p < 3; ++p) {
        if (p > 0) {
            if (i >= text.size() || text[i] != u'-') return false;
            ++i;
        }
        parts[p] = ReadDigits(text, i, minDigits[p], maxDigits[p]);
        if (parts[p] < 0) return false;
    }
    return i == text.size();
}
}  // namespace

QString FormatPlayDate(const QDate& date) { return date.toString("dd-MM-yyyy"); }

QDate TryParsePlayDate(const QString& text) {
    int parts[3];
    if (!ReadThreeParts(text, {1, 1, 4}, {2, 2, 4}, parts)) return {};
    // "31-02-2024" has the right shape but comes out as an invalid date here.
    return QDate(parts[2], parts[1], parts[0]);
}

QDate ParsePlayDate(const QString& text) {
    const QDate date = TryParsePlayDate(text);
    if (!date.isValid()) throw EConvertError(QString("'%1' is not a valid date").arg(text));
    return date;
}

QString FormatTmdbDate(const QDate& date) { return date.toString("yyyy-MM-dd"); }

QDate ParseTmdbDate(const QString& text) {
    int parts[3];
    QDate date;
    if (ReadThreeParts(text, {1, 1, 1}, {4, 2, 2}, parts)) date = QDate(parts[0], parts[1], parts[2]);
    if (!date.isValid()) throw EConvertError(QString("'%1' is not a valid date").arg(text));
    return date;
}

double DateTimeToSerial(const QDateTime& dateTime) {
    const qint64 days = SerialEpoch.daysTo(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the time of day is subtracted: 1899-12-29 06:00 is day -1 with fraction
    // 0.25, so -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime SerialToDateTime(double serial) {
    // Outside the years 1 to 9999 (and for NaN) the number names no moment.
    if (!(serial > BeforeFirstSerial && serial < AfterLastSerial)) return {};
    // The cast cuts towards zero, which undoes that form: -1.25 gives day -1 and fraction 0.25,
    // again 06:00.
    const qint64 days = static_cast<qint64>(serial);
    const double fraction = std::abs(serial - days);
    const QDate date = SerialEpoch.addDays(days);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(fraction * 86400000.0 + 0.5) %
                                                           86400000));
}

// Ten decimals resolve about 9 microseconds of a day, finer than the milliseconds a QDateTime
// holds.
QString FormatSerial(double serial) { return QString::number(serial, 'f', 10); }

double ParseSerial(const QString& text) {
    bool ok = false;
    const double serial = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(serial)) {
        throw EConvertError(QString("'%1' is not a valid floating point value").arg(text));
    }
    return serial;
}

QDateTime Now() {
    std::lock_guard lock(NowMutex());
    return FixedNow().isValid() ? FixedNow() : QDateTime::currentDateTime();
}

// Takes no lock of its own: Now() locks the mutex, which is not recursive.
QDate Today() { return Now().date(); }

void SetFixedNow(const QDateTime& now) {
    std::lock_guard lock(NowMutex());
    FixedNow() = now;
}
