// Counts the heap allocations of the whole process while counting is on: malloc, calloc,
// realloc and aligned allocations are wrapped (operator new ends in malloc).
#ifndef KYR_BENCH_ALLOCATION_COUNTER_H
#define KYR_BENCH_ALLOCATION_COUNTER_H

#include <cstdint>

namespace bench {

void start_counting_allocations();
int64_t stop_counting_allocations(); // allocations since the start

} // namespace bench

#endif
