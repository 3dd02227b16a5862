#pragma once

#include "toolkit/core/Progress.h"

#include <QString>
#include <QStringList>

namespace brl {

// Table Maintenance for the agency's tables on a database server. The server keeps its own
// pages whole (its write-ahead log) and repairs them from its own backups; what the program
// can do there is ask the server to check the tables and their indexes, and rebuild indexes.

struct ServerCheck {
    // Whether the server's checking extension (amcheck) could be used; when not, why.
    bool available = false;
    QString unavailable;
    QStringList sound;   // "IvDetail: bySerial" ... and "IvDetail: rows"
    QStringList damaged; // the same, followed by what the server found
};

// Runs amcheck over the agency's tables: every B-tree index checked against its table
// (bt_index_check, every row looked up), every table's pages checked (verify_heapam). Makes
// the extension when it is missing and the account may; otherwise says it is not available.
// Changes no row.
ServerCheck CheckServerTables(const QString& serverUrl, const Progress& progress = {});

// REINDEX of each of the eleven tables, one after another; the tables rebuilt (names).
// Throws Error with the server's words at the first one that fails.
QStringList ReindexServerTables(const QString& serverUrl, const Progress& progress = {});

} // namespace brl
