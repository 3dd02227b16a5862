#pragma once

namespace brl {

// Shows the hourglass for its lifetime; the arrow comes back however the scope is left,
// an exception included.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace brl
