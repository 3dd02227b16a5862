#pragma once

#include "toolkit/core/Progress.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace brl {

struct FieldDef;
struct TableDef;
class ServerLink;

// What a table holds, told the same way wherever it is kept: the number of rows and the sum of
// a hash of each row's canonical text (order does not matter). Two copies of a table hold the
// same rows when both agree.
struct TableDigest {
    qint64 rows = 0;
    QByteArray sum = "0"; // decimal; the sum of signed 64-bit hashes may pass 64 bits
    bool operator==(const TableDigest&) const = default;
};

// One row's canonical text, built field by field: NULL as "N;", any other value as its byte
// length, ':', the value and ';' (integers in decimal, yes/no as 1 or 0, dates "yyyy-mm-dd",
// moments "yyyy-mm-dd hh:mm:ss"). Sums the hashes of the rows given to it.
class DigestBuilder {
public:
    void addNull();
    void addValue(const QByteArray& utf8);
    // Ends the row.
    void endRow();
    TableDigest digest() const;

private:
    QByteArray m_row;
    qint64 m_rows = 0;
    __int128 m_sum = 0;
};

// The digest of a table on the server, computed there by one query over the schema's table.
TableDigest serverTableDigest(ServerLink& server, const QString& schema, const TableDef& table);

// The digest of a table in its table file.
TableDigest fileTableDigest(const QString& path, const TableDef& table);

// What a copy did to one table.
struct CopiedTable {
    QString table;
    qint64 rows = 0;
};

// Copies the eleven tables of a data folder (the profile tables in it, the inventory tables in
// its TABLES folder) onto a database server, into the agency's schema, in one transaction.
// Refused (Error, nothing written) when a table file is missing or the server's schema already
// holds a row of any of the tables. Ids keep their values and each table's numbering carries
// on above every number the file ever handed out. After the copy every table is compared on
// both sides (rows and digest) and any difference undoes the whole copy. The files are only
// read, and held against writers meanwhile so the copy is one moment of the data. Progress
// counts rows; answering false undoes everything and throws Cancelled.
QList<CopiedTable> CopyTablesToServer(const QString& dataFolder, const QString& serverUrl,
                                      const Progress& progress = {});

// Writes the agency's tables on a server into a new data folder, which must not exist or be
// empty (refused otherwise, nothing written). The folder is built under a temporary name
// beside it, every table compared with the server's (rows and digest, from one moment of the
// server's data), and only then moved to its name; anything that fails or is cancelled
// removes what this call made and leaves no folder at the name. Numbering in each file
// carries on above every number the server handed out.
QList<CopiedTable> CopyTablesFromServer(const QString& serverUrl, const QString& newDataFolder,
                                        const Progress& progress = {});

// The SQL text of a table's canonical rows on the server (one text per row), for digests and
// checks of the server's copies.
QString serverCanonicalRowSql(const TableDef& table);

} // namespace brl
