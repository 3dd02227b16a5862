#pragma once

#include "maintenance/core/TableImport.h"

namespace brl {

class Connection;

// The checks of an imported set of tables, each with its mismatches (the first `listed` of
// them one by one):
// - every item's batch exists;
// - every item's group exists, and every group's count and available count agree with its
//   items (the items it holds, and those of them in "S");
// - every history row's item exists;
// - every batch's IvAvailable equals its items in "A".
QList<ImportCheck> RunImportChecks(Connection& connection, int listed);

} // namespace brl
