/*
 * Converts dates between day-first play dates, year-first TMDB dates and serial day numbers, and
 * supplies a clock that can be pinned. Both text forms are parsed through ParseThreeParts; text
 * that gives no real date ends as an invalid QDate or an EConvertError, depending on the function
 * called. Now, Today and SetFixedNow share one stored moment behind a mutex.
 */
#include "shell/Dates.h"

#include "shell/Errors.h"

#include <QRegularExpression>
#include <atomic>
#include <mutex>

namespace {
const QDate SerialEpoch(1899, 12, 30);

std::mutex& NowMutex() {
    static std::mutex m;
    return m;
}
QDateTime& FixedNow() {
    static QDateTime fixed;
    return fixed;
}

// The group numbers say where each part sits in the pattern. Digits that match but name no real
// day, such as 31-02-2020, still give an invalid QDate.
QDate ParseThreeParts(const QString& text, const QRegularExpression& form, int dayGroup, int monthGroup,
                      int yearGroup) {
    const auto match = form.match(text.trimmed());
    if (!match.hasMatch()) return {};
    return QDate(match.captured(yearGroup).toInt(), match.captured(monthGroup).toInt(),
                 match.captured(dayGroup).toInt());
}
}  // namespace

QString FormatPlayDate(const QDate& date) { return date.toString("dd-MM-yyyy"); }

QDate TryParsePlayDate(const QString& text) {
    static const QRegularExpression form(R"(^(\d{1,2})-(\d{1,2})-(\d{4})$)");
    return ParseThreeParts(text, form, 1, 2, 3);
}

QDate ParsePlayDate(const QString& text) {
    const QDate date = TryParsePlayDate(text);
    if (!date.isValid()) throw EConvertError(QString("'%1' is not a valid date").arg(text));
    return date;
}

QString FormatTmdbDate(const QDate& date) { return date.toString("yyyy-MM-dd"); }

QDate ParseTmdbDate(const QString& text) {
    static const QRegularExpression form(R"(^(\d{1,4})-(\d{1,2})-(\d{1,2})$)");
    const QDate date = ParseThreeParts(text, form, 3, 2, 1);
    if (!date.isValid()) throw EConvertError(QString("'%1' is not a valid date").arg(text));
    return date;
}

// Before the epoch the time of day is subtracted, so the whole part stays the day: 29-12-1899
// 06:00 gives -1 - 0.25 = -1.25.
double DateTimeToSerial(const QDateTime& dateTime) {
    const qint64 days = SerialEpoch.daysTo(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime SerialToDateTime(double serial) {
    // The cast cuts toward zero, so -1.25 splits into day -1 and fraction 0.25, the same
    // 29-12-1899 06:00.
    const qint64 days = static_cast<qint64>(serial);
    const double fraction = std::abs(serial - days);
    const QDate date = SerialEpoch.addDays(days);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(fraction * 86400000.0 + 0.5) %
                                                           86400000));
}

QString FormatSerial(double serial) { return QString::number(serial, 'f', 10); }

QDateTime Now() {
    std::lock_guard lock(NowMutex());
    return FixedNow().isValid() ? FixedNow() : QDateTime::currentDateTime();
}

QDate Today() { return Now().date(); }

// An invalid QDateTime puts Now back on the system clock.
void SetFixedNow(const QDateTime& now) {
    std::lock_guard lock(NowMutex());
    FixedNow() = now;
}
