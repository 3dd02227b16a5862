#pragma once

#include <QString>

#include <memory>

namespace brl {

class Connection;

// Where the clerk accounts and the failed log-on attempts are kept: small files of their own
// beside the program data on a workstation that keeps its tables in files, or two tables
// beside the eleven on the database server, so that one password per clerk holds for the
// whole agency and failures count on every workstation alike. Each piece of work opens its
// own connection and lets it go.
class AccountPlace {
public:
    virtual ~AccountPlace() = default;

    // A connection to read from; null when nothing was ever written there (no file yet).
    // Throws Error when the place cannot be reached.
    virtual std::unique_ptr<Connection> openForReading() const = 0;
    // A connection to write to, the place made first when it is missing (a file readable by
    // its owner only; the tables on a server). Throws Error when it cannot be.
    virtual std::unique_ptr<Connection> openForWriting() const = 0;
    // Whether the place is a database server.
    virtual bool onServer() const = 0;
    // The place in a clerk's words, for messages: "Clerk accounts file ...", "Database server
    // user@host:port/db".
    virtual QString name() const = 0;
    // No account was ever kept here, and the agency's tables beside it hold no data: only
    // then may the first account be made without the support password. A place that cannot
    // be read counts as holding data.
    virtual bool isNewInstallation() const = 0;
};

// A file of the data folder (AppDir + "BRClerks.db", or "BRLogon.db").
std::shared_ptr<AccountPlace> AccountFile(QString fileName);
// The server of the agency's tables: `url` connects (with the password when one is needed),
// `address` names it in messages ("user@host:port/db").
std::shared_ptr<AccountPlace> AccountServer(QString url, QString address);

} // namespace brl
