#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace brl {

// The program shows and reads every date as mm/dd/yyyy, whatever the desktop's regional
// settings; times use one fixed workstation format. Tables keep ISO text (see the store).
inline constexpr auto ShortDateFormat = "MM/dd/yyyy";
inline constexpr auto LongTimeFormat = "h:mm:ss AP";

QString formatDate(const QDate& date);          // "03/15/2005"; empty for no date
QDate parseDate(const QString& text);           // invalid unless exactly mm/dd/yyyy
QString formatTime(const QTime& time);          // "2:07:09 PM"
QTime parseTime(const QString& text);
// Date, a blank and the time; the time is left out at exactly midnight.
QString formatDateTime(const QDateTime& moment);
QDateTime parseDateTime(const QString& text);

// How tables keep dates: ISO text, so they sort and compare in SQL. Every reading of a stored
// date goes through these two, whoever reads it (the store, grids, reports).
inline constexpr auto IsoDateFormat = "yyyy-MM-dd";
inline constexpr auto IsoTimestampFormat = "yyyy-MM-dd hh:mm:ss";
QString formatIsoDate(const QDate& date);          // "2005-03-15"; empty for no date
QString formatIsoTimestamp(const QDateTime& moment); // "2005-03-15 14:07:09"; empty for none
// The date part of a stored date or timestamp.
QDate parseIsoDate(const QString& text);
// A stored timestamp: date, a blank (or "T") and hh:mm:ss (or hh:mm; fractions of a second are
// dropped); a bare date reads as midnight. Invalid for anything else.
QDateTime parseIsoTimestamp(const QString& text);

// Names the machine's own zone file in TZ when nothing names a zone, before any thread starts.
// Without it the C library checks the zone file again at every local time it converts, and a
// report or a grid converts one per row.
void settleLocalTimeZone();

// A two-digit year as a full year: the century window starts in 1910, so 10 to 99 are
// 1910 to 1999 and 00 to 09 are 2000 to 2009. Years of three or four digits are kept.
int widenYear(int year);
// A date as a clerk types it: month/day/year with one- or two-digit month and day and a
// two- or four-digit year ("3/5/05" is 03/05/2005). Invalid for anything else, empty included.
QDate parseTypedDate(const QString& text);

} // namespace brl
