#pragma once

#include "TestFolder.h"

#include "store/DM1.h"
#include "store/Query.h"

#include <QtGlobal>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace brl::test {

// A fresh program folder with all eleven tables created and open.
struct OpenStore {
    TestFolder folder;
    TDM1 dm{folder.dirs().AppDir, folder.dirs().TablesDir};

    OpenStore() {
        if (!dm.OpenProfileTables() || !dm.OpenInventoryTables())
            qFatal("tables do not open");
    }

    // The first column of the first row of a query; -1 without a row.
    int count(const char* sql) {
        SQLite::Statement q(dm.connection().database(), sql);
        return q.executeStep() ? q.getColumn(0).getInt() : -1;
    }
};

} // namespace brl::test
