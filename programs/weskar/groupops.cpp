/*
 * Multiplies a group out from its generators and, for the abelian groups, tabulates which irrep
 * each product of two irreps gives. SPG_CLOSE lays the caller's arrays out as GroupTables,
 * close_group fills the operation and representation columns side by side with MULMAT and MULBLK,
 * and product_irrep then reads those columns as characters, so the closure has to run first.
 */
#include "programs/weskar/groupops.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::weskar {

void MULMAT(const double* A, const double* B, double* C, int N) {
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += A[i + k * N] * B[k + j * N];
      C[i + j * N] = s;
    }
}

void MULBLK(const double* A, const double* B, double* C, const int32_t* DIMS, int /*NREP*/,
            int NBLK) {
  std::ptrdiff_t e = 0;
  for (int b = 0; b < NBLK; ++b) {
    const int d = DIMS[b];
    // close_group lays out its identity column by this same rule; both must step e alike, or the
    // blocks of the two columns no longer line up.
    if (d >= 2 && d <= 5) {
      MULMAT(A + e, B + e, C + e, d);
      e += d * d;
    } else {
      C[e] = A[e] * B[e];
      ++e;
    }
  }
}

namespace {

bool same_matrix(const double* a, const double* b) {
  for (int e = 0; e < 9; ++e)
    if (std::abs(a[e] - b[e]) > 1e-6) return false;
  return true;
}

}  // namespace

int close_group(const GroupTables& t) {
  double* const ops = t.ops;
  double* const reps = t.reps;
  auto slot = [&](int g) { return ops + 9 * std::ptrdiff_t(g - 1); };
  auto column = [&](int g) { return reps + t.rep_ld * (g - 1); };

  double* one = slot(1);
  std::fill(one, one + 9, 0.0);
  one[0] = one[4] = one[8] = 1.0;
  double* r1 = column(1);
  std::ptrdiff_t e = 0;
  for (int k = 0; k < t.nirr; ++k) {
    const int d = t.irdim[k];
    if (d >= 2 && d <= 5) {
      for (int q = 0; q < d; ++q)
        for (int p = 0; p < d; ++p) r1[e + p + q * d] = p == q ? 1.0 : 0.0;
      e += d * d;
    } else {
      r1[e++] = 1.0;
    }
  }

  int found = 1;
  for (;;) {
    // The left factors of a pass are fixed here; operations found during it wait for the next
    // pass. With one threefold generator the count goes 1, 2, 3, and a last pass without a find
    // ends the loop.
    const int start = found;
    for (int i = 1; i <= start; ++i)
      for (int j = 1; j <= t.ngen; ++j) {
        double* cand = slot(found + 1);
        MULMAT(slot(i), t.gens + 9 * std::ptrdiff_t(j - 1), cand, 3);
        MULBLK(column(i), t.gen_reps + t.rep_ld * (j - 1), column(found + 1), t.irdim, t.nrep,
               t.nirr);
        bool known = false;
        // Only the Cartesian matrices decide. A known candidate needs no clean-up, since the next
        // product overwrites its slot and its column.
        for (int m = 1; m <= found && !known; ++m) known = same_matrix(cand, slot(m));
        if (known) continue;
        ++found;
        // The candidate sat in the scratch slot: there is no room for another.
        if (found > t.nop) return found;
      }
    if (found == start) return found;
  }
}

int product_irrep(const double* reps, std::ptrdiff_t ld, int nirr, int a, int b, double tol,
                  ProductMiss* miss) {
  auto chi = [&](int k, int g) { return reps[(k - 1) + ld * (g - 1)]; };
  for (int c = 1; c <= nirr; ++c) {
    bool equal = true;
    for (int g = 1; g <= nirr; ++g) {
      const double p = chi(a, g) * chi(b, g);
      if (std::abs(p - chi(c, g)) > tol) {
        // Each rejected c overwrites the previous miss, so after a successful search it may still
        // hold numbers from an earlier candidate.
        if (miss) *miss = {p, chi(c, g)};
        equal = false;
        break;
      }
    }
    if (equal) return c;
  }
  return 0;
}

void SPG_CLOSE(int NGEN, int& COUNT, int GENPOS, double* OPS, double* REPS, int NOP, int NIRR,
               int NREP, std::string_view NAME, const int32_t* IRDIM, int32_t* MULT) {
  GroupTables t;
  t.ops = OPS;
  t.gens = OPS + (GENPOS - 1);
  t.reps = REPS;
  // The scratch column NOP + 1 lies between the results and the generators: with NOP = 4 generator
  // 1 is column 6, at offset 5 NREP.
  t.gen_reps = REPS + std::ptrdiff_t(NREP) * (NOP + 1);
  t.rep_ld = NREP;
  t.irdim = IRDIM;
  t.nirr = NIRR;
  t.nrep = NREP;
  t.ngen = NGEN;
  t.nop = NOP;
  COUNT = close_group(t);

  // The comparison includes the padding blanks, so a name without them counts as not abelian and
  // leaves MULT untouched.
  if (std::find(ABELIAN_NAMES.begin(), ABELIAN_NAMES.end(), NAME) == ABELIAN_NAMES.end()) return;
  if (NIRR > 8) throw std::invalid_argument("SPG_CLOSE: an abelian group with more than 8 irreps");
  for (int i = 1; i <= NIRR; ++i)
    for (int j = 1; j <= NIRR; ++j) {
      ProductMiss miss;
      // For characters of +1 and -1 the products are exact in double, which is why so small a
      // tolerance works.
      const int m = product_irrep(REPS, NREP, NIRR, i, j, 1e-15, &miss);
      if (m == 0) {
        rt::fput("(1X,'ERRORI IN TABIR',2F20.15)", miss.product, miss.value);
        rt::stop(1);
      }
      // The column length is 8 whatever NIRR is, hence the limit above; the entries are irrep
      // numbers from 1.
      MULT[(i - 1) + 8 * (j - 1)] = m;
    }
}

}  // namespace karvo::weskar
