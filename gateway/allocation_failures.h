// Allocations that failed on the running thread, counted where libxml2 and xmlsec allocate (the trees, the
// canonical text and the digests' buffers: what a check's size is made of), so that a check which ran out of
// memory is told apart from a check that found the filing wrong.
#pragma once

#include <cstddef>

namespace esf::gateway {

// Routes libxml2's allocations (xmlsec's go through them too) through counting wrappers; before libxml2
// allocates anything. False when it would not take them (allocations are then not counted).
[[nodiscard]] bool CountAllocationFailures();

// How many allocations have failed on this thread since it started.
size_t AllocationFailuresOnThisThread();

}  // namespace esf::gateway
