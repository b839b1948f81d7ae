#include "analysis/current/pointloop.h"

#include <array>
#include <exception>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/divergence.h"
#include "analysis/current/kernel_lines.h"
#include "runtime/parallel.h"

namespace karvo::current {

std::int64_t block_count(std::int64_t n) {
  return n <= 0 ? 0 : 1 + (n - 1 + POINT_BLOCK - 1) / POINT_BLOCK;
}

void block_range(std::int64_t n, std::int64_t b, std::int64_t& first, int& count) {
  if (b == 0) {
    first = 0;
    count = n > 0 ? 1 : 0;
    return;
  }
  first = 1 + (b - 1) * POINT_BLOCK;
  const std::int64_t left = n - first;
  count = int(left < POINT_BLOCK ? left : POINT_BLOCK);
}

CdtBlockOutput* loop_output() { return detail::LOOP_OUTPUT; }

namespace {

// While alive, the calling thread's kernel output goes to a block's buffers
// and CDT_SHIFT starts from the loop's value; after, the thread has its own
// value back, so no block leaves state on a thread for later loops.
class Collect {
 public:
  Collect(CdtBlockOutput& out, const std::array<double, 3>& shift)
      : saved_lines_(detail::LINE_SINK), saved_shift_(CDT_SHIFT) {
    detail::LOOP_OUTPUT = &out;
    detail::LINE_SINK = &out.text;
    CDT_SHIFT = shift;
  }
  ~Collect() {
    detail::LOOP_OUTPUT = nullptr;
    detail::LINE_SINK = saved_lines_;
    CDT_SHIFT = saved_shift_;
  }
  Collect(const Collect&) = delete;
  Collect& operator=(const Collect&) = delete;

 private:
  std::string* saved_lines_;
  std::array<double, 3> saved_shift_;
};

}  // namespace

void point_blocks(std::int64_t n, const std::function<void(std::int64_t, int)>& body,
                  Order order) {
  const std::int64_t nb = block_count(n);
  if (nb == 0) return;
  std::int64_t first;
  int count;
  if (order == Order::Serial || nb == 1 || rt::thread_count() == 1 || detail::LOOP_OUTPUT) {
    for (std::int64_t b = 0; b < nb; ++b) {
      block_range(n, b, first, count);
      body(first, count);
    }
    return;
  }

  body(0, 1);  // alone: a refusal of the whole loop prints once
  const std::array<double, 3> shift = CDT_SHIFT;
  std::array<double, 3> last_shift = shift;
  std::vector<CdtBlockOutput> out(nb - 1);
  std::vector<char> done(nb - 1, 0);
  std::exception_ptr failure;
  try {
    rt::parallel_for(nb - 1, [&](std::int64_t k) {
      std::int64_t f;
      int c;
      block_range(n, k + 1, f, c);
      Collect collect(out[k], shift);
      body(f, c);
      if (k == nb - 2) last_shift = CDT_SHIFT;
      done[k] = 1;
    });
  } catch (...) {
    failure = std::current_exception();
  }
  // Every block below the one that stopped ran to its end: its output and
  // the stopped block's up to the stop are what a serial loop writes.
  for (std::int64_t k = 0; k < nb - 1; ++k) {
    write_block_output(out[k]);
    if (!done[k]) break;
  }
  if (failure) std::rethrow_exception(failure);
  CDT_SHIFT = last_shift;
}

void point_loop(std::int64_t n, const std::function<void(std::int64_t)>& body, Order order) {
  point_blocks(
      n,
      [&](std::int64_t first, int count) {
        for (std::int64_t i = first; i < first + count; ++i) body(i);
      },
      order);
}

}  // namespace karvo::current
