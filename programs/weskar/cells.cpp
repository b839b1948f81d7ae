#include "programs/weskar/cells.h"

#include <algorithm>
#include <cmath>

#include "analysis/current/pointloop.h"
#include "analysis/data/vespilo.h"
#include "programs/weskar/becke.h"
#include "programs/weskar/quadrature.h"
#include "programs/weskar/spg.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::weskar {

using data::VESPILO;

namespace {

// A block's points and the Becke scratch, per thread.
struct BlockScratch {
  std::vector<double> x, y, z, w, becke;
  void fit(int becke_size) {
    if (x.size() < std::size_t(current::POINT_BLOCK)) {
      x.resize(current::POINT_BLOCK);
      y.resize(current::POINT_BLOCK);
      z.resize(current::POINT_BLOCK);
      w.resize(current::POINT_BLOCK);
    }
    if (becke.size() < std::size_t(becke_size)) becke.resize(becke_size);
  }
};
thread_local BlockScratch tl_scratch;

}  // namespace

const double* extra_centre(const double* R0) {
  for (int a = 0; a < VESPILO.counts.NATOM; ++a) {
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double d = data::COORD(k, a) - R0[k];
      d2 += d * d;
    }
    if (d2 < 1e-10) return nullptr;
  }
  return R0;
}

void check_finite(double v, const std::string& quantity) {
  if (std::isfinite(v)) return;
  rt::lprint("WESKAR: " + quantity + " is not finite");
  rt::stop(1);
}

void integrate_cells(const CellLoop& loop, int ncomp, const BlockKernel& kernel,
                     const CellReport& report) {
  const int na = VESPILO.counts.NATOM;
  const BeckeCells cells = becke_cells(loop.BCKtype, loop.extra);
  const Quadrature& q = QUADRATURE;
  const int nleb = q.NLEB, nchb = q.NCHB;
  const std::int64_t n = std::int64_t(nchb) * nleb;
  const std::vector<double>& rm_of = loop.BCKtype == 2 ? VESPILO.atoms.RM_BCP : VESPILO.atoms.RM_BS;

  // Radial abscissas and weights of the cell with rm = 1; a cell scales them.
  std::vector<double> r1(nchb), w1(nchb);
  for (int i = 1; i <= nchb; ++i) {
    const double x = q.x(i), w = q.w(i);
    r1[i - 1] = (1.0 + x) / (1.0 - x);
    w1[i - 1] = 2.0 * w * r1[i - 1] * r1[i - 1] / ((1.0 - x) * (1.0 - x) * std::sqrt(1.0 - x * x));
  }

  // The counted cells, in order.
  std::vector<Cell> list;
  for (int c = 0; c < cells.M; ++c) {
    if (loop.only >= 0 && c != loop.only) continue;
    Cell cell;
    cell.index = c;
    if (c < na) {
      if (loop.skip_equivalent && !AUNIQ.empty() && AUNIQ[c] == 0) continue;
      cell.mult = loop.skip_equivalent && !AUNIQ.empty() ? AUNIQ[c] : 1;
      cell.symbol = VESPILO.atoms.SYMB[c];
      for (int k = 0; k < 3; ++k) cell.centre[k] = data::COORD(k, c);
    } else {
      cell.mult = loop.skip_equivalent && int(AUNIQ.size()) > na ? AUNIQ[na] : 1;
      cell.symbol = "ORIGIN";
      for (int k = 0; k < 3; ++k) cell.centre[k] = loop.extra[k];
    }
    cell.symbol.resize(6, ' ');
    cell.rm = rm_of[c];
    list.push_back(cell);
  }

  // One point loop over the points of every counted cell, cell after cell,
  // so the threads meet once per driver.  A block that straddles two cells
  // keeps a sum for each piece; a cell's value adds its pieces in block
  // order.  A block covers pieces of at most 2 + POINT_BLOCK / n cells.
  const std::int64_t total = n * std::int64_t(list.size());
  const std::int64_t nblocks = current::block_count(total);
  const int pieces = 2 + int(current::POINT_BLOCK / n);
  std::vector<double> partial(std::size_t(nblocks) * pieces * ncomp, 0.0);
  current::point_blocks(total, [&](std::int64_t first, int count) {
    BlockScratch& s = tl_scratch;
    s.fit(cells.work_size());
    const std::int64_t b = first == 0 ? 0 : 1 + (first - 1) / current::POINT_BLOCK;
    int piece = 0;
    for (int k0 = 0; k0 < count;) {
      const std::int64_t p0 = first + k0;
      const std::size_t ci = std::size_t(p0 / n);
      const Cell& cell = list[ci];
      const int m = int(std::min<std::int64_t>(count - k0, (std::int64_t(ci) + 1) * n - p0));
      const double rm = cell.rm;
      for (int k = 0; k < m; ++k) {
        const std::int64_t p = p0 + k - std::int64_t(ci) * n;
        const int i = int(p / nleb), j = int(p % nleb) + 1;
        const double r = rm * r1[i];
        const double x = cell.centre[0] + r * q.leb(j, 1), y = cell.centre[1] + r * q.leb(j, 2),
                     z = cell.centre[2] + r * q.leb(j, 3);
        s.x[k] = x;
        s.y[k] = y;
        s.z[k] = z;
        s.w[k] = rm * w1[i] * rm * rm * q.leb(j, 4) * cells.weight(cell.index, x, y, z, s.becke.data());
      }
      CellPoints pts{m, s.x.data(), s.y.data(), s.z.data(), s.w.data()};
      kernel(pts, partial.data() + (b * pieces + piece) * ncomp);
      k0 += m;
      ++piece;
    }
  });

  std::vector<double> value(ncomp);
  for (std::size_t ci = 0; ci < list.size(); ++ci) {
    std::fill(value.begin(), value.end(), 0.0);
    const std::int64_t lo = std::int64_t(ci) * n, hi = lo + n;  // the cell's points [lo, hi)
    for (std::int64_t b = 0; b < nblocks; ++b) {
      std::int64_t f;
      int c;
      current::block_range(total, b, f, c);
      if (f + c <= lo || f >= hi) continue;
      // The block's first piece is that of the cell its first point is in.
      const int piece = int(std::int64_t(ci) - f / n);
      for (int k = 0; k < ncomp; ++k) value[k] += partial[(b * pieces + piece) * ncomp + k];
    }
    report(list[ci], value.data());
  }
}

}  // namespace karvo::weskar
