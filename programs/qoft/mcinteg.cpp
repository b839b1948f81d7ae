// Stratified Monte Carlo with antithetic pairs, inverse-variance weighting
// of the cycles and interval widths that follow the variance.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "programs/qoft/integrators.h"

namespace karvo::qoft {
namespace {

constexpr double kEps = 1.11022302462516e-16;
// Antithetic pairs handed to the integrand at once (two points each).
constexpr std::int64_t kChunkPairs = 4096;

// Feeds pairs of points to the integrand a chunk at a time and gives back
// g = (f1 + f2)/2 per pair in the order the pairs were queued.
class PairQueue {
 public:
  // Both buffers are sized once for a full chunk and do not grow. next_pair checks no bound, so
  // the caller must evaluate and clear as soon as full() turns true.
  PairQueue(Integrand& f, int n) : f_(f), n_(n), x_(kChunkPairs * 2 * n), v_(kChunkPairs * 2) {}
  double* next_pair() { return x_.data() + 2 * n_ * count_++; }
  bool full() const { return count_ == kChunkPairs; }
  std::int64_t size() const { return count_; }
  void evaluate() {
    if (count_ > 0) f_.block(n_, static_cast<int>(2 * count_), x_.data(), v_.data());
  }
  double g(std::int64_t k) const { return (v_[2 * k] + v_[2 * k + 1]) / 2.0; }
  void clear() { count_ = 0; }

 private:
  Integrand& f_;
  int n_;
  std::vector<double> x_, v_;
  std::int64_t count_ = 0;
};

}  // namespace

void MCINTEG(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS,
             Integrand& FUNCTN, double EPS, double& RELERR, double* NCELLS, double* IDX,
             double* LOWER, double* OFFSET, double* SIDE, double* WIDTH, double* X, int NW,
             double* GRID, double& FINEST, int& IFAIL) {
  const int n = NDIM;
  if (n < 1 || NW < 3 * n) {
    IFAIL = 1;
    MINPTS = 0;
    return;
  }
  // With NW = 3n the area holds one width, value and variance per axis, so no axis can be split
  // and the whole budget goes into one cell. Otherwise a cell takes two pairs, the fewest that
  // give a sample variance. MAXPTS = 3 leaves one pair and is refused, as pairs - 1 is a divisor
  // below.
  const std::int64_t pairs = NW == 3 * n ? MAXPTS / 2 : 2;
  if (pairs < 2) {
    IFAIL = 1;
    MINPTS = 0;
    return;
  }
  const double dn = n;
  double& lim_slot = GRID[NW - 2];
  double& wsum_slot = GRID[NW - 1];
  IFAIL = 0;
  double vol = 1.0;
  for (int k = 0; k < n; ++k) {
    SIDE[k] = B[k] - A[k];
    vol *= SIDE[k];
  }
  int minpts = MINPTS;
  std::int64_t count = 0, target = 0, calls = 0;
  double lim = 1.0, wsum = 0.0;

  // Axis k starts at OFFSET[k] in each of GRID's three stretches. Counts 3 and 2 give offsets 0
  // and 3 and m = 5: widths at 0..4, values at 5..9, variances at 10..14.
  auto offsets = [&]() {
    std::int64_t m = 0;
    for (int k = 0; k < n; ++k) {
      OFFSET[k] = static_cast<double>(m);
      m += static_cast<std::int64_t>(NCELLS[k]);
    }
    return m;
  };
  auto fresh = [&]() {
    for (int k = 0; k < n; ++k) NCELLS[k] = 1.0;
    count = 2 * pairs;
    std::int64_t sum = n;
    // Adds one interval at a time, axis after axis, until a cycle's points pass half of minpts or
    // the area is full. The division is exact, as count has nk - 1 as a factor. With n = 2, pairs
    // = 2, minpts = 100 and ample room, count runs 4, 8, 16, 24, 36, 48, 64: 4 by 4 cells.
    for (int k = 0;; k = (k + 1) % n) {
      if (sum + 1 > NW / 3) break;
      NCELLS[k] += 1.0;
      ++sum;
      const std::int64_t nk = static_cast<std::int64_t>(NCELLS[k]);
      count = count * nk / (nk - 1);
      if (count > minpts / 2) break;
    }
    offsets();
    for (int k = 0; k < n; ++k) {
      const std::int64_t nk = static_cast<std::int64_t>(NCELLS[k]);
      for (std::int64_t i = 0; i < nk; ++i) GRID[static_cast<std::int64_t>(OFFSET[k]) + i] = 1.0 / nk;
    }
    // The last axis is split last, so two intervals there mean at least two on each axis; lim is
    // then the floor for later counts.
    lim = NCELLS[n - 1] >= 2.0 ? 2.0 : 1.0;
    target = count / (2 * pairs);
    FINEST = 0.0;
    RELERR = 0.0;
    wsum = 0.0;
    calls = 0;
  };

  if (minpts >= 0) {
    fresh();
  } else {
    // The kept counts and widths are used as they stand, and a negative minpts lets even the first
    // cycle end the run. If that grid costs more than MAXPTS, the earlier estimate is dropped and
    // a new grid started.
    wsum = wsum_slot;
    lim = lim_slot;
    count = 2 * pairs;
    for (int k = 0; k < n; ++k) count *= static_cast<std::int64_t>(NCELLS[k]);
    target = count / (2 * pairs);
    calls = 0;
    if (count > MAXPTS) {
      minpts = 0;
      fresh();
    }
  }

  PairQueue queue(FUNCTN, n);
  std::vector<double> newwidths(static_cast<std::size_t>(NW));
  // Per queued pair: the cell it belongs to (sequence number in the cycle).
  std::vector<std::int64_t> pair_cell(kChunkPairs);
  // Per cell with pairs in the queue: its volume and interval indices.
  std::vector<double> cell_cv;
  std::vector<std::int64_t> cell_iv;
  cell_cv.reserve(kChunkPairs);
  cell_iv.reserve(kChunkPairs * n);

  for (;;) {
    if (vol == 0.0) break;
    const std::int64_t m = offsets();
    double* val = GRID + m;
    double* var = GRID + 2 * m;
    calls += count;
    for (int k = 0; k < n; ++k) {
      IDX[k] = 1.0;
      LOWER[k] = 0.0;
      WIDTH[k] = GRID[static_cast<std::int64_t>(OFFSET[k])];
      X[k] = (A[k] + B[k]) / 2.0;
    }

    // Axis probes, one axis at a time with the others at the centre.
    for (int k = 0; k < n; ++k) {
      const std::int64_t off = static_cast<std::int64_t>(OFFSET[k]);
      const std::int64_t nk = static_cast<std::int64_t>(NCELLS[k]);
      double vk = 0.0;
      // An axis with a single interval gets extra variance from a probe along it. val stays 0, so
      // probes add nothing to the integral, though on the first axis their variance counts in
      // cvar.
      if (pairs <= 2 && nk == 1) {
        calls += 2 * pairs;
        queue.clear();
        for (std::int64_t p = 0; p < pairs; ++p) {
          double* x = queue.next_pair();
          for (int j = 0; j < n; ++j) x[j] = X[j];
          const double u = RANF();
          x[k] = A[k] + u * SIDE[k];
          for (int j = 0; j < n; ++j) x[n + j] = X[j];
          // Mirror point through the axis midpoint: averaging the two cancels the part of the
          // integrand linear in x[k].
          x[n + k] = 2.0 * (A[k] + SIDE[k] / 2.0) - x[k];
        }
        queue.evaluate();
        double s1 = 0.0, s2 = 0.0;
        for (std::int64_t p = 0; p < pairs; ++p) {
          const double g = queue.g(p);
          s1 += g;
          s2 += g * g;
        }
        queue.clear();
        const double pd = static_cast<double>(pairs);
        // Not yet divided by pairs - 1, the same scale as vc below. Pair means 1 and 3 give 2 * 10
        // - 16 = 4, times (vol/2)^2 is vol^2.
        vk = (pd * s2 - s1 * s1) * ((vol / pd) * (vol / pd));
      }
      for (std::int64_t i = 0; i < nk; ++i) {
        val[off + i] = 0.0;
        var[off + i] = vk;
      }
    }

    // Cells, axis 1 fastest; pairs queued in drawing order, summed in order.
    const std::int64_t ncells = count / (2 * pairs);
    const double pd = static_cast<double>(pairs);
    double s1 = 0.0, s2 = 0.0;
    std::int64_t pairs_done = 0;  // of the cell being summed
    // Evaluates the queued pairs and books each cell once its last pair is in. s1, s2 and
    // pairs_done outlive the call because a cell may straddle chunks: 10000 pairs in one cell take
    // three flushes, of 4096, 4096 and 1808.
    auto flush = [&]() {
      queue.evaluate();
      std::int64_t first = pair_cell[0];
      for (std::int64_t q = 0; q < queue.size(); ++q) {
        const double g = queue.g(q);
        s1 += g;
        s2 += g * g;
        if (++pairs_done == pairs) {
          const std::int64_t c = pair_cell[q] - first;
          const double cv = cell_cv[c];
          const double ic = cv * s1 / pd;
          const double vc = (cv / pd) * (cv / pd) * (pd * s2 - s1 * s1);
          for (int k = 0; k < n; ++k) {
            const std::int64_t at = static_cast<std::int64_t>(OFFSET[k]) + cell_iv[c * n + k];
            // Each cell is added once per axis, so the val entries of a single axis already sum to
            // the whole integral.
            val[at] += ic;
            var[at] += vc;
          }
          s1 = s2 = 0.0;
          pairs_done = 0;
        }
      }
      // Keep the record of a cell whose pairs go on in the next chunk.
      const std::int64_t last = queue.size() > 0 ? pair_cell[queue.size() - 1] - first : -1;
      // The open cell's volume and indices move to position 0, where the next flush looks for
      // them; the loop below records a cell only once.
      if (pairs_done > 0 && last >= 0) {
        const double cv = cell_cv[last];
        std::vector<std::int64_t> iv(cell_iv.begin() + last * n, cell_iv.begin() + last * n + n);
        cell_cv.assign(1, cv);
        cell_iv.assign(iv.begin(), iv.end());
        pair_cell[0] = pair_cell[queue.size() - 1];
      } else {
        cell_cv.clear();
        cell_iv.clear();
      }
      queue.clear();
    };
    for (std::int64_t cell = 0; cell < ncells; ++cell) {
      double cv = vol;
      for (int k = 0; k < n; ++k) cv *= WIDTH[k];
      bool recorded = false;
      for (std::int64_t p = 0; p < pairs; ++p) {
        if (!recorded) {
          cell_cv.push_back(cv);
          for (int k = 0; k < n; ++k) cell_iv.push_back(static_cast<std::int64_t>(IDX[k]) - 1);
          recorded = true;
        }
        const std::int64_t slot = queue.size();
        pair_cell[slot] = cell;
        double* x = queue.next_pair();
        for (int k = 0; k < n; ++k) {
          const double u = RANF();
          x[k] = A[k] + (LOWER[k] + u * WIDTH[k]) * SIDE[k];
        }
        for (int k = 0; k < n; ++k) x[n + k] = 2.0 * (A[k] + (LOWER[k] + WIDTH[k] / 2.0) * SIDE[k]) - x[k];
        if (queue.full()) flush();
      }
      for (int k = 0; k < n; ++k) {
        const std::int64_t off = static_cast<std::int64_t>(OFFSET[k]);
        if (IDX[k] < NCELLS[k]) {
          LOWER[k] += WIDTH[k];
          IDX[k] += 1.0;
          WIDTH[k] = GRID[off + static_cast<std::int64_t>(IDX[k]) - 1];
          break;
        }
        IDX[k] = 1.0;
        LOWER[k] = 0.0;
        WIDTH[k] = GRID[off];
      }
    }
    flush();

    // The cycle's estimate and its combination with the earlier ones.
    const std::int64_t n1 = static_cast<std::int64_t>(NCELLS[0]);
    double ci = 0.0, cvar = 0.0;
    for (std::int64_t i = 0; i < n1; ++i) {
      ci += val[i];
      cvar += var[i];
    }
    const double v = cvar / (pd - 1.0);
    // Weights this cycle by 1/v and the earlier ones by wsum, arranged so that v is no divisor and
    // v = 0 gives ci. With wsum = 2, v = 0.5, FINEST = 3 and ci = 5: d = 2, FINEST = 4, RELERR = 2
    // * 0.5 / 4 = 0.25 and wsum becomes 4.
    const double d = 1.0 + wsum * v;
    FINEST = (wsum * v * FINEST + ci) / d;
    const double vplus = std::max(v, 0.0);
    RELERR = std::min(1.0, 2.0 * std::sqrt(vplus / d) / std::max(std::fabs(FINEST), kEps));
    const double vstar = std::max(v, kEps);
    wsum = d / vstar;
    if (RELERR < EPS && calls > minpts) break;

    // New widths from the variance of each interval.
    const double vs = vstar * (pd - 1.0);
    double prodq = 1.0;
    for (int k = 0; k < n; ++k) {
      const std::int64_t off = static_cast<std::int64_t>(OFFSET[k]);
      const std::int64_t nk = static_cast<std::int64_t>(NCELLS[k]);
      const double dnk = static_cast<double>(nk);
      double z1 = 0.0, z2 = 0.0, z3 = 0.0;
      for (std::int64_t i = 0; i < nk; ++i) {
        double& w = GRID[off + i];
        const double a = val[off + i];
        const double vi = std::max(var[off + i], kEps / dnk);
        z1 += a * a / w;
        z2 += vi / w;
        // Compares the interval's variance with the average vs/nk: above it the interval narrows,
        // below it widens, by a factor of 2 at most. With vs = 4 and nk = 4, vi = 4 gives 0.5 and
        // vi = 0.01 gives 10, cut to 2.
        const double r = std::clamp(std::sqrt(vs / (vi * dnk)), 0.5, 2.0);
        w = w * r;
        z3 += w;
      }
      // From here to the end of the cycle WIDTH holds the axis's spread per interval, not a cell
      // width; prodq becomes its geometric mean over the axes.
      WIDTH[k] = std::sqrt(std::max(z2 + z1 - ci * ci, kEps)) / dnk;
      for (std::int64_t i = 0; i < nk; ++i) GRID[off + i] /= z3;
      prodq *= std::pow(WIDTH[k], 1.0 / dn);
    }

    // Budget of the next cycle.
    const double ratio =
        std::min(static_cast<double>(MAXPTS - calls) / static_cast<double>(count), 2.0);
    std::int64_t tnew = static_cast<std::int64_t>(static_cast<double>(target) * ratio);
    // target can exceed the cells really used, as counts are truncated. With target 120, 100 cells
    // used, count = 400 and 440 calls left, ratio is 1.1; 132 cells would cost 528, so the plan
    // falls back to 110 cells, 440 calls.
    if (2 * pairs * tnew > MAXPTS - calls)
      tnew = static_cast<std::int64_t>(ratio * static_cast<double>(count / (2 * pairs)));
    if (count > 2 * pairs * tnew) {
      IFAIL = 2;
      break;
    }

    // New interval counts within the cell target and the grid area.
    double g = ratio / prodq;
    // Integrand values whose squares overflow leave no widths to adapt: the
    // error estimate becomes non-finite, which the callers stop on.
    bool widths_finite = std::isfinite(g);
    for (int k = 0; k < n; ++k) widths_finite = widths_finite && std::isfinite(WIDTH[k]);
    if (!widths_finite) {
      RELERR = std::numeric_limits<double>::quiet_NaN();
      break;
    }
    // Trial counts go to IDX, because the regrid still needs NCELLS. Axes with more spread gain
    // intervals: WIDTH 4 and 1 with ratio 1 give g = 0.5 and factors 2 and 0.5.
    auto recount = [&]() {
      std::int64_t prod = 1, sum = 0;
      for (int k = 0; k < n; ++k) {
        const double f = std::clamp(g * WIDTH[k], 0.5, 2.0);
        const std::int64_t mk =
            std::max(static_cast<std::int64_t>(lim), static_cast<std::int64_t>(NCELLS[k] * f));
        IDX[k] = static_cast<double>(mk);
        prod *= mk;
        sum += mk;
      }
      return std::pair<std::int64_t, std::int64_t>(prod, sum);
    };
    auto [prod, sum] = recount();
    // g only shrinks here. Both limits can be met, since at small g each count falls to half or to
    // lim, no more than the present grid, which the test above found affordable.
    for (int guard = 0; guard < 100000; ++guard) {
      bool changed = false;
      while (prod > tnew) {
        g *= std::pow(static_cast<double>(tnew) / static_cast<double>(prod), 1.0 / dn);
        std::tie(prod, sum) = recount();
        changed = true;
      }
      while (3 * sum > NW) {
        g *= std::pow(static_cast<double>(NW) / (3.0 * static_cast<double>(sum)), 1.0 / dn);
        std::tie(prod, sum) = recount();
        changed = true;
      }
      if (!changed) break;
    }

    // Regrid: the cumulative width interpolated linearly onto m_k intervals.
    std::int64_t at = 0;
    for (int k = 0; k < n; ++k) {
      const std::int64_t off = static_cast<std::int64_t>(OFFSET[k]);
      const std::int64_t nk = static_cast<std::int64_t>(NCELLS[k]);
      const std::int64_t mk = static_cast<std::int64_t>(IDX[k]);
      std::int64_t i = 0;
      double pos = 0.0;  // in old intervals
      for (std::int64_t j = 1; j <= mk; ++j) {
        // The last end is nk itself, so rounding loses no width. Old widths 0.3 and 0.7 cut into
        // three end at 2/3, 4/3 and 2 and give 0.2, 0.333 and 0.467.
        const double end = j == mk ? static_cast<double>(nk)
                                   : static_cast<double>(j) * static_cast<double>(nk) / static_cast<double>(mk);
        double w = 0.0;
        while (pos < end && i < nk) {
          const double stop = std::min(end, static_cast<double>(i + 1));
          w += GRID[off + i] * (stop - pos);
          pos = stop;
          if (pos >= static_cast<double>(i + 1)) ++i;
        }
        newwidths[at + j - 1] = w;
      }
      at += mk;
    }
    // Counts and widths change only after the last axis is regridded, as OFFSET and the old widths
    // are read until then. The loop's exits all come earlier, so the kept counts match the kept
    // widths.
    for (int k = 0; k < n; ++k) NCELLS[k] = IDX[k];
    for (std::int64_t i = 0; i < at; ++i) GRID[i] = newwidths[i];
    count = 2 * pairs;
    for (int k = 0; k < n; ++k) count *= static_cast<std::int64_t>(NCELLS[k]);
    target = tnew;
  }
  // Stored after the last cycle because in a small area these two slots can lie on the value and
  // variance sums, though not on the widths.
  lim_slot = lim;
  wsum_slot = wsum;
  MINPTS = static_cast<int>(calls);
}

// To continue an integration, pass the same NDIM and LENWRK: lim and wsum are found from the end
// of the area.
void MCINTEG_WRK(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS,
                 Integrand& FUNCTN, double EPS, double& RELERR, int LENWRK, double* WRKSTR,
                 double& FINEST, int& IFAIL) {
  const int n = NDIM;
  if (n < 1 || LENWRK < 10 * n) {
    IFAIL = 1;
    MINPTS = 0;
    return;
  }
  RELERR = 1.0;
  double* v = WRKSTR;
  MCINTEG(NDIM, A, B, MINPTS, MAXPTS, FUNCTN, EPS, RELERR, v, v + n, v + 2 * n, v + 3 * n,
          v + 4 * n, v + 5 * n, v + 6 * n, LENWRK - 7 * n, v + 7 * n, FINEST, IFAIL);
}

}  // namespace karvo::qoft
