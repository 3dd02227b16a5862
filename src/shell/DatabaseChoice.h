#pragma once

#include "shell/core/ClerkAccounts.h"
#include "shell/core/DatabaseSetting.h"

#include <QString>

namespace brl {

class TDM1;
class TQelRegistry;

// The database of this run: the machine's setting, or a server named for the run (the
// command line's --database), with what it takes to connect.
struct DatabaseChoice {
    DatabaseSetting setting;
    // The server's URL with its password when the server library has none of its own; held
    // in memory only. Empty for the local data folder.
    QString connectionUrl;

    bool onServer() const { return setting.onServer(); }
    // "Data: <folder>" or "Server: user@host:port/db", for the status bar and the logs.
    QString description(const QString& dataFolder) const;
};

// The choice for a setting: for a server, its password comes from PGPASSWORD or the password
// file when the server library finds one there (ServerLibraryHasPassword), otherwise from the
// desktop's secret store; when neither has one, the server is asked without a password.
DatabaseChoice ChooseDatabase(const DatabaseSetting& setting);

// Puts the data module on the chosen server (nothing for the local folder).
void UseDatabase(TDM1& dm, const DatabaseChoice& choice);
// The clerk accounts of the choice: the files of the data folder, or the server's tables.
TClerkAccounts ClerkAccountsOf(const DatabaseChoice& choice);
// Connects to the chosen server once, to tell at start-up that it can be reached; Error with
// the reason (never the password) when it cannot. Nothing for the local folder.
void CheckServerReachable(const DatabaseChoice& choice);

} // namespace brl
