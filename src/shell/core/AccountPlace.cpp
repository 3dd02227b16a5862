/*
 * Gives AccountPlace two forms, a side file and a database server, made through AccountFile and
 * AccountServer. Callers open a fresh connection for each piece of work. Reading never creates
 * anything, while writing first makes the place: an owner-only file, or the Clerks and Attempts
 * tables. The server form creates its two tables in a transaction that holds a shared advisory
 * lock, so workstations creating them at once take turns. Its new-installation test treats a
 * Clerks table, any row in an agency table, or any failure to read as existing data.
 */
#include "shell/core/AccountPlace.h"

#include "shell/core/AccountQueries.h"
#include "shell/core/AttemptGuard.h"
#include "shell/core/ClerkAccounts.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/SideFile.h"

#include <QFileInfo>

namespace brl {

namespace {

class FilePlace final : public AccountPlace {
public:
    explicit FilePlace(QString fileName) : m_fileName(std::move(fileName)) {}

    std::unique_ptr<Connection> openForReading() const override {
        // No file means nothing was ever written there; null tells callers to treat the place as
        // empty without creating the file.
        if (!QFileInfo::exists(m_fileName))
            return nullptr;
        return OpenSideFile(m_fileName, SideFileAccess::Read);
    }
    std::unique_ptr<Connection> openForWriting() const override {
        // Done before opening, so the file already has owner-only rights before any secret is
        // written into it.
        CreateOwnerOnlyFile(m_fileName);
        return OpenSideFile(m_fileName, SideFileAccess::Write);
    }
    bool onServer() const override { return false; }
    QString name() const override { return QStringLiteral("File %1").arg(m_fileName); }
    bool isNewInstallation() const override { return IsNewInstallation(m_fileName); }

private:
    QString m_fileName;
};

class ServerPlace final : public AccountPlace {
public:
    ServerPlace(QString url, QString address)
        : m_url(std::move(url)), m_address(std::move(address)) {}

    std::unique_ptr<Connection> openForReading() const override {
        return ConnectToServer(m_url);
    }
    std::unique_ptr<Connection> openForWriting() const override {
        std::unique_ptr<Connection> server = ConnectToServer(m_url);
        // The lock and transaction are paid for only when a table is missing, and CREATE TABLE IF
        // NOT EXISTS makes a second run harmless.
        if (!ServerHasTable(*server, QStringLiteral("Clerks")) ||
            !ServerHasTable(*server, QStringLiteral("Attempts"))) {
            retryingWrites(*server, [&] {
                Transaction transaction = server->transaction();
                // Two workstations making the tables at once take turns.
                Query(*server, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('brl accounts'))"))
                    .next();
                CreateClerksTable(*server);
                CreateAttemptsTable(*server);
                transaction.commit();
            });
        }
        return server;
    }
    bool onServer() const override { return true; }
    QString name() const override { return QStringLiteral("Database server %1").arg(m_address); }

    bool isNewInstallation() const override {
        try {
            const std::unique_ptr<Connection> server = ConnectToServer(m_url);
            if (ServerHasTable(*server, QStringLiteral("Clerks")))
                return false;
            for (const TableDef& table : tableDefs()) {
                if (!ServerHasTable(*server, table.tableName()))
                    continue;
                // The name comes from the program's own declarations, never from outside.
                Query rows(*server, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table.tableName()));
                if (rows.next())
                    return false;
            }
            return true;
        } catch (const std::exception&) {
            // A server that cannot be read counts as holding data, so the support password is
            // still needed.
            return false;
        }
    }

private:
    QString m_url;
    QString m_address;
};

} // namespace

std::shared_ptr<AccountPlace> AccountFile(QString fileName) {
    return std::make_shared<FilePlace>(std::move(fileName));
}

std::shared_ptr<AccountPlace> AccountServer(QString url, QString address) {
    return std::make_shared<ServerPlace>(std::move(url), std::move(address));
}

} // namespace brl
