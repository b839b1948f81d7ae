/*
 * Runs indexed loops on OpenMP threads or serially; the parallel one catches exceptions inside the
 * loop, since none may leave an OpenMP region, and rethrows the one from the lowest item after the
 * threads have joined.
 */
#include "runtime/parallel.h"

#include <omp.h>

#include <atomic>
#include <limits>
#include <mutex>

namespace karvo::rt {

int thread_count() { return omp_get_max_threads(); }

int thread_index() { return omp_get_thread_num(); }

void parallel_for(std::int64_t n, const std::function<void(std::int64_t)>& body,
                  std::int64_t grain) {
  if (n <= 0) return;
  if (grain < 1) grain = 1;
  // Items below the lowest failed one still run: their exceptions would win.
  std::atomic<std::int64_t> failed{std::numeric_limits<std::int64_t>::max()};
  std::exception_ptr first;
  std::mutex guard;
#pragma omp parallel for schedule(dynamic, grain)
  for (std::int64_t i = 0; i < n; ++i) {
    if (i > failed.load(std::memory_order_relaxed)) continue;
    try {
      body(i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(guard);
      // Compared under the lock because another thread may have recorded a lower item meanwhile;
      // failed and first must change together.
      if (i < failed.load(std::memory_order_relaxed)) {
        failed.store(i, std::memory_order_relaxed);
        first = std::current_exception();
      }
    }
  }
  if (first) std::rethrow_exception(first);
}

void serial_for(std::int64_t n, const std::function<void(std::int64_t)>& body) {
  for (std::int64_t i = 0; i < n; ++i) body(i);
}

}  // namespace karvo::rt
