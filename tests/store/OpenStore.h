#pragma once

#include "PgCluster.h"
#include "TestFolder.h"

#include "store/DM1.h"
#include "store/Query.h"

#include <QtGlobal>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace brl::test {

// A fresh program folder with all eleven tables created and open: in its table files, or on a
// database of the test program's own server when the program runs on one (serverForTests).
struct OpenStore {
    TestFolder folder;
    TDM1 dm{folder.dirs().AppDir, folder.dirs().TablesDir};
    QString serverUrl; // the database's URL on a server; empty on the table files

    OpenStore() {
        if (PgCluster* server = serverForTests()) {
            serverUrl = server->newDatabase();
            dm.useServer(serverUrl);
        }
        if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
            qFatal("tables do not open");
    }

    // Another workstation's data module on the same tables, not opened yet.
    void pointAtSameTables(TDM1& other) const {
        if (!serverUrl.isEmpty())
            other.useServer(serverUrl);
    }

    // The first column of the first row of a query; -1 without a row.
    int count(const char* sql) {
        Query q(dm.connection(), QString::fromUtf8(sql));
        return q.next() ? q.integer(0) : -1;
    }
};

} // namespace brl::test
