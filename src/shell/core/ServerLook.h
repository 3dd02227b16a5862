#pragma once

#include "shell/core/DatabaseSetting.h"

#include <QString>

namespace brl {

// What a database server holds for the agency, as the Database window's Test tells it.
struct ServerFindings {
    QString version;              // the server's own words ("PostgreSQL 15.4 ..."); may be empty
    bool databaseMissing = false; // the server answers, but has no database of that name
    int agencyTables = 0;         // how many of the eleven tables are there
    int allTables = 0;            // eleven
    bool holdsRows = false;       // whether any of them holds a row
    bool accountsThere = false;   // whether the clerk accounts are kept there
};

// Connects to the server of `setting` with `connectionUrl` (its password, when needed) and
// looks: changes nothing. Throws Error (without the password) when the server cannot be
// reached or refuses the log-on; a missing database is a finding, not an error.
ServerFindings LookAtServer(const DatabaseSetting& setting, const QString& connectionUrl);

// The findings in a clerk's words, several lines.
QString DescribeFindings(const DatabaseSetting& setting, const ServerFindings& findings);

} // namespace brl
