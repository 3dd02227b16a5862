/*
 * Holds the logged-on clerk id, cut to eight characters, upper-cased.
 */
#include "shell/core/Clerk.h"

namespace brl {

namespace {
QString currentClerk;
}

const QString& ClerkId() { return currentClerk; }

void setClerkId(const QString& id) { currentClerk = id.left(8).toUpper(); }

} // namespace brl
