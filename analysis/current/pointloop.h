// The point loop of the analysis programs: the density and current kernels
// evaluated at many independent points on every core (OpenMP,
// OMP_NUM_THREADS, every core by default), with results that do not depend
// on the thread count.
//
// - The points are cut into consecutive blocks of at most POINT_BLOCK that
//   depend on n alone: the first point alone, then blocks of POINT_BLOCK.
//   A block runs on one thread, its points in order, so a block kernel can
//   take a block's points at once.
// - Each point's values go to the caller's own slot for that point; a sum
//   over points (a flux, an integral, a maximum) is taken by the caller
//   afterwards, in point order.
// - The first point runs alone on the calling thread before the others
//   start, so that a refusal that does not depend on the point (data not
//   loaded, a code not built) prints its message once, as a serial loop
//   does.  A stop at a later point ends the loop: the lowest point's stop
//   is the one rethrown, once the output of the points before it is out.
//   The stop's own message goes out when it stops, so it can precede the
//   collected lines of earlier points.
// - Output written per point keeps point order.  The R2D records of CDTDR
//   (unit 77 while R_2_D is set) are collected per block and appended in
//   block order once the loop is done; so are the lines that kernels print
//   through detail::say (the diagnostics of code 14), and what block kernels
//   collect into loop_output().  A body that prints by other means runs with
//   Order::Serial.  A point loop inside a block of another runs serially.
// - CDT_SHIFT (divergence.h) is the one kernel state that outlives a point:
//   each block starts from the value the first point left, and the caller
//   is left with the value the last point left.  That is what a serial
//   loop gives unless codes 110-114 follow codes 150-154 at other points of
//   the same loop (they would read an earlier point's value): run two loops.
// - What else a kernel leaves for the next call (GAUGE_SHIFT, DJZ_MATRIX,
//   RODRX's rhox) is per thread: read it inside the point's body.
//
// Index base 0.
#pragma once
#include <cstdint>
#include <functional>

#include "analysis/current/cdtdr_block.h"

namespace karvo::current {

inline constexpr int POINT_BLOCK = 128;

enum class Order {
  Any,     // blocks on every thread
  Serial,  // every point on the calling thread, in order
};

// body(first, count) for every block [first, first + count) of [0, n).
void point_blocks(std::int64_t n, const std::function<void(std::int64_t, int)>& body,
                  Order order = Order::Any);

// body(i) for every point i of [0, n), through point_blocks.
void point_loop(std::int64_t n, const std::function<void(std::int64_t)>& body,
                Order order = Order::Any);

// Block b's first point and count in the partition of point_blocks.
std::int64_t block_count(std::int64_t n);
void block_range(std::int64_t n, std::int64_t b, std::int64_t& first, int& count);

// Inside a block of point_blocks running on several threads: that block's
// output, which CDTDR's R2D records and the kernel lines join, and which a
// block kernel fills by CDTDR_BLOCK_COLLECT(..., *loop_output()).  Null
// outside, and in a loop that runs serially (output goes straight out).
CdtBlockOutput* loop_output();

namespace detail {
inline thread_local CdtBlockOutput* LOOP_OUTPUT = nullptr;
}  // namespace detail

}  // namespace karvo::current
