// Loops over independent items on every core (OpenMP).  The thread count is
// OMP_NUM_THREADS, every core by default.  A result must never depend on it:
// each item writes only its own slot, and any sum over items is taken by the
// caller afterwards, in item order (or over a fixed partition of the items
// that does not depend on the thread count).
#pragma once
#include <cstdint>
#include <exception>
#include <functional>

namespace karvo::rt {

// Threads a parallel loop will use.
int thread_count();

// Index of the calling thread inside a parallel loop, 0 outside one.
int thread_index();

// Calls body(i) for every i in [0, n), items handed out in chunks of grain.
// A stop or any other exception thrown by an item ends the loop early (items
// not yet started are skipped) and the exception of the lowest-numbered item
// that threw is rethrown on the calling thread once every thread is done, so
// the same item stops the run whatever the thread count.  A message an item
// prints before it stops goes out at once, so items that may stop should
// print nothing else.
void parallel_for(std::int64_t n, const std::function<void(std::int64_t)>& body,
                  std::int64_t grain = 1);

// As parallel_for, but items run one after the other on the calling thread.
// For loops whose items write to a shared stream in item order.
void serial_for(std::int64_t n, const std::function<void(std::int64_t)>& body);

}  // namespace karvo::rt
