#pragma once

#include <QString>

namespace brl {

// The logged-on clerk: at most 8 characters, upper case; empty while nobody is logged on.
// Core routines take the clerk as an argument; this is where the windows read it from.
const QString& ClerkId();
void setClerkId(const QString& id);

} // namespace brl
