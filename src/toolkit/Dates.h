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

} // namespace brl
