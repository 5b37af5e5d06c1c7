#pragma once
// Date forms the library stores and the date-time number of the settings.
#include <QDate>
#include <QDateTime>
#include <QString>

// Play and add dates: "dd-mm-yyyy".
QString FormatPlayDate(const QDate& date);
// Reads "dd-mm-yyyy"; raises EConvertError when the text is not such a date.
QDate ParsePlayDate(const QString& text);
// Same, giving an invalid date instead of raising.
QDate TryParsePlayDate(const QString& text);

// TMDB's release and air dates: "yyyy-MM-dd".
QString FormatTmdbDate(const QDate& date);
// Reads "yyyy-MM-dd" with "-" as the separator; raises EConvertError otherwise.
QDate ParseTmdbDate(const QString& text);

// A date-time as a number of days counted from 1899-12-30 00:00 (local time),
// the fraction being the time of day.
double DateTimeToSerial(const QDateTime& dateTime);
// An invalid date-time for a number outside the years 1 to 9999; an invalid
// date-time compares earlier than every valid one, so it reads as past.
QDateTime SerialToDateTime(double serial);
QString FormatSerial(double serial);  // decimal text, "." as the separator
// Reads FormatSerial's text; raises EConvertError when it is not a number.
double ParseSerial(const QString& text);

// The clock of the whole program; tests fix it.
QDateTime Now();
QDate Today();
void SetFixedNow(const QDateTime& now);  // an invalid value returns to the real clock
