// Counts the calls of operator new made by this program, so that a benchmark
// can show that a conversion allocates nothing.
#pragma once

namespace pixolo::bench {
long AllocationCount();
}  // namespace pixolo::bench
