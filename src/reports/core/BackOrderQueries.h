#pragma once

#include "toolkit/core/RowSource.h"

namespace brl {

class TDM1;

// The outstanding order lines: every line not yet shipped in full (nothing shipped, or less
// than ordered) of a dealer on file, by dealer name, then in the order the lines came. Each row
// carries the order line's fields and
//   DealerName    the dealer's name
//   BackOrdered   what is still to ship: the ordered quantity less what was shipped
RowOpener backOrderRows(TDM1& dm);

} // namespace brl
