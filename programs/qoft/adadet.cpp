// Adaptive cubature with the degree-7 rule and its embedded degree-5 rule on
// [-1, 1]^n, a max-heap of subregions on their error estimates, halving of
// the worst one, and a grid mode once the work array is full.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "programs/qoft/integrators.h"

namespace karvo::qoft {
namespace {

// The square roots of 9/70, 9/10 and 9/19, as fractions of a cell's half-width. The first two are
// tied together by the factor 1/7 in rule_sums, so they cannot be changed alone.
constexpr double kLambda2 = 0.35856858280031806;
constexpr double kLambda4 = 0.9486832980505138;
constexpr double kLambda5 = 0.6882472016116853;
// At or below this magnitude the integral is not used as a divisor, and the relative error is
// reported as 1 unless the error sum is exactly 0.
constexpr double kTiny = 4.450147717014404e-308;
// Sizes the fixed arrays for points, centres and cell counts, and keeps 1 << n well inside an int.
// ADADET refuses larger dimensions before using them.
constexpr int kMaxDim = 15;
// Points handed to the integrand at once: whole cells, at least one.
constexpr std::int64_t kChunkPoints = 8192;

// The w weights give the degree-7 value and the v weights the degree-5 one. There is no v5,
// because the embedded rule leaves the corner points out.
struct Rule {
  int n = 0;
  int rulcls = 0;
  double w1, w2, w3, w4, w5, v1, v2, v3, v4;
};

Rule make_rule(int n) {
  Rule r;
  r.n = n;
  // One centre, 4n points on the axes, 2n(n - 1) on the axis pairs and 2^n corners. For n = 3 that
  // is 1 + 12 + 12 + 8 = 33.
  r.rulcls = (1 << n) + 2 * n * n + 2 * n + 1;
  const double dn = n;
  // The weights times their point counts add to 1, so a constant is integrated exactly. For n = 2
  // the numerators over 19683 are -3816 + 11760 + 4080 + 800 + 6859 = 19683.
  r.w1 = (12824.0 - 9120.0 * dn + 400.0 * dn * dn) / 19683.0;
  r.w2 = 980.0 / 6561.0;
  r.w3 = (1820.0 - 400.0 * dn) / 19683.0;
  r.w4 = 200.0 / 19683.0;
  r.w5 = 6859.0 / (19683.0 * static_cast<double>(1 << n));
  r.v1 = (729.0 - 950.0 * dn + 50.0 * dn * dn) / 729.0;
  r.v2 = 245.0 / 486.0;
  r.v3 = (265.0 - 100.0 * dn) / 1458.0;
  r.v4 = 25.0 / 729.0;
  return r;
}

// The rule's points for the cell (c, h), in the order the sums take them.
void rule_points(const Rule& r, const double* c, const double* h, double* x) {
  const int n = r.n;
  auto put = [&](const double* p) {
    for (int i = 0; i < n; ++i) x[i] = p[i];
    x += n;
  };
  double p[kMaxDim];
  for (int i = 0; i < n; ++i) p[i] = c[i];
  put(p);
  // The four points of an axis come as minus and plus kLambda2, then minus and plus kLambda4.
  // rule_sums reads the values back by position, so both functions must keep the same order.
  for (int i = 0; i < n; ++i) {
    p[i] = c[i] - kLambda2 * h[i];
    put(p);
    p[i] = c[i] + kLambda2 * h[i];
    put(p);
    p[i] = c[i] - kLambda4 * h[i];
    put(p);
    p[i] = c[i] + kLambda4 * h[i];
    put(p);
    // Back to the centre, or the points of the next axes would be displaced along this one too.
    p[i] = c[i];
  }
  for (int j = 0; j < n; ++j) {
    for (int k = j + 1; k < n; ++k) {
      for (int sj = -1; sj <= 1; sj += 2) {
        p[j] = c[j] + sj * kLambda4 * h[j];
        p[k] = c[k] - kLambda4 * h[k];
        put(p);
        p[k] = c[k] + kLambda4 * h[k];
        put(p);
      }
      p[j] = c[j];
      p[k] = c[k];
    }
  }
  // Corners from the all-minus one, a counter with axis 1 fastest.
  const int ncorner = 1 << n;
  for (int m = 0; m < ncorner; ++m) {
    // Bit i of m picks the side on axis i + 1: m = 0 is minus everywhere and m = 1 is plus on the
    // first axis only.
    for (int i = 0; i < n; ++i) p[i] = ((m >> i) & 1) ? c[i] + kLambda5 * h[i] : c[i] - kLambda5 * h[i];
    put(p);
  }
}

// The rule's sums over the values f of one cell; adds to value, error, dif.
void rule_sums(const Rule& r, const double* h, const double* f, double& value, double& error,
               double* dif) {
  const int n = r.n;
  // The half-widths are multiplied by 2^n to give the full volume of the cell.
  double vol = static_cast<double>(1 << n);
  for (int i = 0; i < n; ++i) vol *= h[i];
  const double f0 = f[0];
  double s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0;
  int q = 1;
  for (int i = 0; i < n; ++i) {
    const double f1 = f[q], f2 = f[q + 1], f3 = f[q + 2], f4 = f[q + 3];
    q += 4;
    s2 += f1 + f2;
    s3 += f3 + f4;
    // A fourth difference along the axis. As (9/70) / (9/10) = 1/7, the quadratic part of the
    // integrand cancels, and what is left shows how badly a low-degree fit does in this direction.
    dif[i] += std::fabs((f1 + f2 - 2.0 * f0) - (f3 + f4 - 2.0 * f0) / 7.0);
  }
  const int npair = 2 * n * (n - 1);
  for (int m = 0; m < npair; ++m) s4 += f[q++];
  const int ncorner = 1 << n;
  for (int m = 0; m < ncorner; ++m) s5 += f[q++];
  const double v7 = vol * (r.w1 * f0 + r.w2 * s2 + r.w3 * s3 + r.w4 * s4 + r.w5 * s5);
  const double v5 = vol * (r.v1 * f0 + r.v2 * s2 + r.v3 * s3 + r.v4 * s4);
  value += v7;
  // The degree-7 value is the one kept; its distance from the degree-5 value serves as the error
  // estimate of the cell.
  error += std::fabs(v7 - v5);
}

}  // namespace

// MINPTS goes in as the least number of evaluations and comes out as the number used. IFAIL is 0
// on success, 1 for refused arguments, 2 when the next step would exceed MAXPTS, and 3 when a
// record's subdivision code can grow no further.
void ADADET(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS,
            Integrand& FUNCTN, double EPS, double& RELERR, int LENWRK, double* WRKSTR,
            double& FINEST, int& IFAIL) {
  const int n = NDIM;
  // Writing the test as !(EPS > 0.0) refuses a NaN as well. On a refusal FINEST and RELERR are
  // left untouched.
  if (n < 2 || n > kMaxDim || MAXPTS < MINPTS || !(EPS > 0.0) || LENWRK < 2 * n + 4) {
    IFAIL = 1;
    MINPTS = 0;
    return;
  }
  const Rule rule = make_rule(n);
  if (MAXPTS < rule.rulcls) {
    IFAIL = 1;
    MINPTS = 0;
    return;
  }
  // A record holds the error, the value, the subdivision code, and then a centre and a half-width
  // for each axis.
  const int reclen = 2 * n + 3;
  // A subregion costs one heap slot and one record. With n = 3 and LENWRK = 1000 there is room for
  // 100: the slots fill the first 100 doubles and the records of 9 follow.
  const std::int64_t maxsub = LENWRK / (2 * n + 4);
  // The largest code that can take one more base n + 1 digit and still fit a 32-bit signed
  // integer.
  const std::int64_t maxcode = (2147483647LL - n) / (n + 1);
  double* heap = WRKSTR;                        // heap[p - 1], p = 1..SBRGNS
  auto rec = [&](double pos) { return WRKSTR + static_cast<std::int64_t>(pos) - 1; };
  auto err_at = [&](std::int64_t p) { return rec(heap[p - 1])[0]; };

  std::int64_t funcls = rule.rulcls;
  std::int64_t sbrgns = 0;
  // A halving yields two cells: the first overwrites the popped record (kReuse), the second takes
  // a new one (kAppend), and store flips the mode after each. kGrid is final and adds no more
  // records.
  enum Mode { kAppend, kReuse, kGrid } mode = kAppend;

  // Current grid: first-cell centre c0, half-widths h, cells per axis.
  double c0[kMaxDim], h[kMaxDim], dif[kMaxDim];
  std::int64_t ncell[kMaxDim];
  for (int i = 0; i < n; ++i) {
    c0[i] = (A[i] + B[i]) / 2.0;
    h[i] = (B[i] - A[i]) / 2.0;
    ncell[i] = 1;
    dif[i] = 0.0;
  }
  double* popped = nullptr;

  // For n = 3 this is 8192 / 33 = 248 cells. For n = 15 one cell has 33249 points, the quotient is
  // 0, and the lower bound of 1 applies.
  const std::int64_t chunk_cells = std::max<std::int64_t>(1, kChunkPoints / rule.rulcls);
  std::vector<double> xs(static_cast<std::size_t>(chunk_cells * rule.rulcls * n));
  std::vector<double> fs(static_cast<std::size_t>(chunk_cells * rule.rulcls));
  std::vector<double> centres(static_cast<std::size_t>(chunk_cells * n));

  // On a tie the higher axis wins. The differences are cleared here because rule_sums adds to
  // them, over one cell or over a whole grid.
  auto choose_axis = [&]() {
    int best = 0;
    for (int i = 1; i < n; ++i)
      if (dif[i] >= dif[best]) best = i;
    for (int i = 0; i < n; ++i) dif[i] = 0.0;
    return best;
  };
  auto rise = [&](std::int64_t p) {
    while (p > 1) {
      const std::int64_t parent = p / 2;
      if (!(err_at(parent) < err_at(p))) break;
      std::swap(heap[parent - 1], heap[p - 1]);
      p = parent;
    }
  };
  // Starts at the root because the record just rewritten is the popped one, which is still on top
  // of the heap.
  auto sink = [&]() {
    std::int64_t p = 1;
    for (;;) {
      const std::int64_t l = 2 * p, r = 2 * p + 1;
      if (l > sbrgns) break;
      std::int64_t child = l;
      if (r <= sbrgns && err_at(r) > err_at(l)) child = r;
      if (!(err_at(child) > err_at(p))) break;
      std::swap(heap[child - 1], heap[p - 1]);
      p = child;
    }
  };
  // Stores the cell (c, h) with its value and error as a record.
  auto store = [&](const double* c, double value, double error) {
    double* r;
    if (mode == kAppend) {
      ++sbrgns;
      const double pos = static_cast<double>(maxsub + 1 + reclen * (sbrgns - 1));
      heap[sbrgns - 1] = pos;
      r = rec(pos);
    } else {
      r = popped;
    }
    for (int i = 0; i < n; ++i) {
      r[3 + 2 * i] = c[i];
      r[4 + 2 * i] = h[i];
    }
    r[0] = error;
    r[1] = value;
    const int a = choose_axis();
    r[2] = a + 1;
    // The record already describes the next split, holding the first half-cell and not the cell
    // itself. With centre 0 and half-width 1 it keeps -0.5 and 0.5, and the grid loop reaches the
    // other half at -0.5 + 2 * 0.5 = 0.5.
    r[3 + 2 * a] = c[a] - h[a] / 2.0;
    r[4 + 2 * a] = h[a] / 2.0;
    if (mode == kAppend) {
      rise(sbrgns);
      mode = kReuse;
    } else {
      sink();
      mode = kAppend;
    }
  };

  for (;;) {
    // Every cell of the current grid, axis 1 fastest, in chunks of cells.
    std::int64_t total = 1;
    for (int i = 0; i < n; ++i) total *= ncell[i];
    std::int64_t idx[kMaxDim] = {};
    double cur[kMaxDim];
    for (int i = 0; i < n; ++i) cur[i] = c0[i];
    double gvalue = 0.0, gerror = 0.0;
    for (std::int64_t done = 0; done < total;) {
      const std::int64_t m = std::min(chunk_cells, total - done);
      for (std::int64_t k = 0; k < m; ++k) {
        for (int i = 0; i < n; ++i) centres[k * n + i] = cur[i];
        rule_points(rule, cur, h, xs.data() + k * rule.rulcls * n);
        for (int i = 0; i < n; ++i) {
          if (++idx[i] < ncell[i]) {
            cur[i] += 2.0 * h[i];
            break;
          }
          idx[i] = 0;
          cur[i] = c0[i];
        }
      }
      FUNCTN.block(n, static_cast<int>(m * rule.rulcls), xs.data(), fs.data());
      for (std::int64_t k = 0; k < m; ++k) {
        double value = 0.0, error = 0.0;
        rule_sums(rule, h, fs.data() + k * rule.rulcls, value, error, dif);
        if (mode == kGrid) {
          gvalue += value;
          gerror += error;
        } else {
          store(centres.data() + k * n, value, error);
        }
      }
      done += m;
    }
    if (mode == kGrid) {
      popped[0] = gerror;
      popped[1] = gvalue;
      const int a = choose_axis();
      const double old = popped[2];
      // Adds the new axis as the lowest digit in base n + 1. With n = 3, axis 2 followed by axis 1
      // gives 1 + 4 * 2 = 9, which decodes to a doubling on both. A code that is already too large
      // becomes negative, which ends the run if this record comes up again.
      popped[2] = old > static_cast<double>(maxcode) ? (a + 1) - (n + 1) : (a + 1) + (n + 1) * old;
      popped[3 + 2 * a] = c0[a] - h[a] / 2.0;
      popped[4 + 2 * a] = h[a] / 2.0;
      sink();
    }

    double fin = 0.0, abserr = 0.0;
    // Summed afresh from the records on each pass, so no rounding builds up from adding and
    // removing cells.
    for (std::int64_t k = 0; k < sbrgns; ++k) {
      const double* r = WRKSTR + maxsub + reclen * k;
      abserr += r[0];
      fin += r[1];
    }
    FINEST = fin;
    if (abserr == 0.0)
      RELERR = 0.0;
    else if (std::fabs(fin) > kTiny)
      RELERR = abserr / std::fabs(fin);
    else
      RELERR = 1.0;
    if (RELERR <= EPS && funcls >= MINPTS) {
      IFAIL = 0;
      break;
    }

    popped = rec(heap[0]);
    std::int64_t code = static_cast<std::int64_t>(popped[2]);
    if (code < 0) {
      IFAIL = 3;
      break;
    }
    std::int64_t cells = 1;
    for (int i = 0; i < n; ++i) {
      c0[i] = popped[3 + 2 * i];
      h[i] = popped[4 + 2 * i];
      ncell[i] = 1;
    }
    while (code > 0) {
      ncell[code % (n + 1) - 1] *= 2;
      cells *= 2;
      code /= n + 1;
    }
    // Tested before the points are spent, so on IFAIL 2 the results and the count are those of the
    // last finished pass.
    if (funcls + rule.rulcls * cells > MAXPTS) {
      IFAIL = 2;
      break;
    }
    funcls += rule.rulcls * cells;
    // Replacing one record by its cells needs cells - 1 new ones. When they do not fit, the popped
    // record is refined in place as a grid from here on.
    if (mode != kGrid && sbrgns + cells - 1 > maxsub) mode = kGrid;
  }
  MINPTS = static_cast<int>(funcls);
}

}  // namespace karvo::qoft
