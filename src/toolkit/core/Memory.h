#pragma once

namespace brl {

// Keeps freed blocks of up to 32 MB in the process for the next allocation instead of handing
// each back to the system: a report allocates and frees a page's buffers thousands of times,
// and the allocator's defaults mapped and unmapped them every time (a page fault per page).
// Called once at start, before any thread.
void keepFreedMemoryForReuse();

} // namespace brl
