/*
 * Turns any exception into readable text, preferring Error's own message.
 */
#include "toolkit/core/Error.h"

namespace brl {

QString errorText(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Error*>(&e))
        return own->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace brl
