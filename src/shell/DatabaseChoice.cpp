/*
 * Turns a stored DatabaseSetting into the choice a run uses, finding a server password when one is
 * needed, then hands that choice to the data module, the clerk accounts and the start-up
 * reachability check. For the local folder each of these steps keeps its local default.
 */
#include "shell/DatabaseChoice.h"

#include "host/CommSetupDlg.h"
#include "shell/core/AccountPlace.h"
#include "store/DM1.h"
#include "store/Query.h"
#include "store/ServerConnection.h"

#include <QDir>

namespace brl {

QString DatabaseChoice::description(const QString& dataFolder) const {
    return onServer() ? QStringLiteral("Server: ") + setting.address()
                      : QStringLiteral("Data: ") + QDir::toNativeSeparators(dataFolder);
}

DatabaseChoice ChooseDatabase(const DatabaseSetting& setting) {
    DatabaseChoice choice{setting, {}};
    if (!setting.onServer())
        return choice;
    QString password;
    // Order of lookup: when the server library has a password of its own, none goes into the URL;
    // otherwise the secret store entry under the setting's key, if found; otherwise the URL
    // carries an empty password.
    if (!ServerLibraryHasPassword(setting)) {
        const TSecretStore::Read kept = TSecretStore().read(setting.secretKey());
        if (kept.status == TSecretStore::Status::Found)
            password = kept.password;
    }
    choice.connectionUrl = setting.connectionUrl(password);
    return choice;
}

void UseDatabase(TDM1& dm, const DatabaseChoice& choice) {
    if (choice.onServer())
        dm.useServer(choice.connectionUrl);
}

TClerkAccounts ClerkAccountsOf(const DatabaseChoice& choice) {
    if (!choice.onServer())
        return TClerkAccounts(TClerkAccounts::defaultFile());
    // On a server the accounts are reached through the connection URL and address instead of the
    // local file.
    return TClerkAccounts(AccountServer(choice.connectionUrl, choice.setting.address()));
}

void CheckServerReachable(const DatabaseChoice& choice) {
    if (choice.onServer())
        ConnectToServer(choice.connectionUrl);
}

} // namespace brl
