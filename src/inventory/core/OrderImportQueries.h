#pragma once

#include <QString>

#include <optional>

namespace brl {

class Connection;

// The lookups of the order import, values bound.

// The dealer with that host code (the first by key when several carry it).
std::optional<int> DealerOfQelCode(Connection& connection, const QString& qelCode);

// The series with that tag code (the first by key) and its first vault batch.
struct SeriesOfTag {
    int templateId = 0;
    QString description;
    int firstBatch = 0; // 0: the series has no batch
};
std::optional<SeriesOfTag> SeriesOfTagCode(Connection& connection, const QString& tagCode);

} // namespace brl
