#include "modules/pormeld/drivers.h"

#include <cstdio>

#include "modules/pormeld/gpair.h"
#include "modules/pormeld/monomial.h"
#include "runtime/parallel.h"

namespace karvo::pormeld {

namespace {

// Sums GPAIR over the primitive pairs of every element into `nblk` blocks
// starting at block `first` (storage from NDIM).
// The rows run on every core, each element summed over its primitive pairs
// in the one order, so the matrices do not depend on the thread count.
void accumulate(KERNEL kernel, const Engine& e, int64_t NDIM, int first, int nblk) {
  const Basis& bs = e.basis;
  const bool square = NDIM != bs.NTRI();
  double* M = e.opmat.data() + std::size_t(first) * std::size_t(NDIM);
  const std::array<double, 3> origin = OPSTATE.ORIGIN;
  // The longest rows (the last of a triangle) first.
  const int nb = bs.NBASIS;
  rt::parallel_for(nb, [&](int64_t row) {
    const int i = square ? int(row) : nb - 1 - int(row);
    const int jend = square ? nb : i + 1;
    std::size_t pos = square ? std::size_t(i) * std::size_t(nb) : std::size_t(i) * std::size_t(i + 1) / 2;
    double OUT[10];
    for (int j = 0; j < jend; ++j, ++pos) {
      for (int n = 0; n < nblk; ++n) M[std::size_t(n) * NDIM + pos] = 0.0;
      for (int k = bs.IFIRST[std::size_t(i)]; k <= bs.ILAST[std::size_t(i)]; ++k)
        for (int l = bs.IFIRST[std::size_t(j)]; l <= bs.ILAST[std::size_t(j)]; ++l) {
          GPAIR(kernel, k, l, bs, OUT, origin, nblk);
          for (int n = 0; n < nblk; ++n) M[std::size_t(n) * NDIM + pos] += OUT[n];
        }
    }
  });
}

// One term of a combination: result block += coef <K_kc d_axis>.
struct Comb {
  int res, kc, axis;
  double coef;
};

// The six passes: results in blocks 0 .. nres-1 (cleared first unless
// `add`), the pass matrices W in blocks nres .. nres+nkc-1.
void pass_scheme(KERNEL kernel, NUCR nucr, const Engine& e, int64_t NDIM, int nres, int nkc,
                 const Comb* terms, int nterms, bool add) {
  double* R = e.opmat.data();
  const double* W = R + std::size_t(nres) * std::size_t(NDIM);
  if (!add)
    for (std::size_t w = 0; w < std::size_t(nres) * std::size_t(NDIM); ++w) R[w] = 0.0;
  for (int pass = 1; pass <= 6; ++pass) {
    OPSTATE.PASS = pass;
    DERCOEF(e.basis);
    nucr(e.atoms, OPSTATE.ORIGIN, e.nuc);
    accumulate(kernel, e, NDIM, nres, nkc);
    const int axis = (pass - 1) / 2;
    const double sign = pass % 2 == 1 ? 1.0 : -1.0;
    for (int t = 0; t < nterms; ++t) {
      if (terms[t].axis != axis) continue;
      const double c = sign * terms[t].coef;
      double* r = R + std::size_t(terms[t].res) * NDIM;
      const double* w = W + std::size_t(terms[t].kc) * NDIM;
      for (int64_t p = 0; p < NDIM; ++p) r[p] += c * w[p];
    }
  }
}

// Components beyond the kernel's count have no nuclear part.
void clear_nuc(const Nuc& nuc, int from, int to) {
  for (int c = from; c < to; ++c) nuc(0, c) = 0.0;
}

constexpr int X = 0, Y = 1, Z = 2;

// u x (u x grad) from the second-moment kernel (-u_a u_b, -u^2).
constexpr Comb RXL_TERMS[] = {{0, 1, X, 1}, {0, 2, X, 1}, {0, 3, Y, -1}, {0, 4, Z, -1},
                              {1, 3, X, -1}, {1, 0, Y, 1}, {1, 2, Y, 1}, {1, 5, Z, -1},
                              {2, 4, X, -1}, {2, 5, Y, -1}, {2, 0, Z, 1}, {2, 1, Z, 1}};

}  // namespace

void INTMAT(KERNEL kernel, NUCR nucr, const Engine& e, int64_t NDIM) {
  nucr(e.atoms, OPSTATE.ORIGIN, e.nuc);
  accumulate(kernel, e, NDIM, 0, OPSTATE.NCOMP);
}

void DERCOEF(const Basis& bs) {
  for (double& v : bs.primd) v = 0.0;
  bool told = false;
  for (int j = 0; j < bs.NBASIS; ++j) {
    const int t = bs.ITYPE[std::size_t(j)];
    if (t >= NTYPE_F) {
      if (!told) std::fputs("\n NON E' PREVISTA LA DERIVAZIONE DI FUNZIONI G\n", stdout);
      told = true;
      continue;
    }
    const int to = MONO.raise_lower[std::size_t(t)][std::size_t(OPSTATE.PASS)];
    if (to < 0) continue;
    for (int k = bs.IFIRST[std::size_t(j)]; k <= bs.ILAST[std::size_t(j)]; ++k) bs.PRIMD(k, to) = bs.PRIM(k, 4 + t);
  }
}

void INTGRAD(KERNEL kernel, NUCR nucr, const Engine& e, int64_t& NDIM) {
  static constexpr Comb terms[] = {{0, 0, X, 1}, {1, 0, Y, 1}, {2, 0, Z, 1}};
  pass_scheme(kernel, nucr, e, NDIM, 3, 1, terms, 3, false);
  clear_nuc(e.nuc, 1, 3);
  OPSTATE.NCOMP = 3;
}

void INTRXG(KERNEL kernel, NUCR nucr, const Engine& e, int64_t& NDIM) {
  static constexpr Comb terms[] = {{0, 2, Y, 1}, {0, 1, Z, -1}, {1, 0, Z, 1},
                                   {1, 2, X, -1}, {2, 1, X, 1}, {2, 0, Y, -1}};
  pass_scheme(kernel, nucr, e, NDIM, 3, 3, terms, 6, false);
  OPSTATE.NCOMP = 3;
}

void INTRXL(KERNEL kernel, NUCR nucr, const Engine& e, int64_t& NDIM) {
  pass_scheme(kernel, nucr, e, NDIM, 3, 7, RXL_TERMS, 12, false);
  OPSTATE.NCOMP = 3;
}

void INTRL(KERNEL kernel, NUCR nucr, const Engine& e, int64_t& NDIM) {
  // u_a (u x grad)_b from -u_a u_b in the order XX YY ZZ XY XZ YZ
  static constexpr Comb terms[] = {{0, 4, Y, 1}, {0, 3, Z, -1}, {1, 0, Z, 1}, {1, 4, X, -1},
                                   {2, 3, X, 1}, {2, 0, Y, -1}, {3, 5, Y, 1}, {3, 1, Z, -1},
                                   {4, 3, Z, 1}, {4, 5, X, -1}, {5, 1, X, 1}, {5, 3, Y, -1},
                                   {6, 2, Y, 1}, {6, 5, Z, -1}, {7, 4, Z, 1}, {7, 2, X, -1},
                                   {8, 5, X, 1}, {8, 4, Y, -1}};
  const int nkc = OPSTATE.NCOMP;
  pass_scheme(kernel, nucr, e, NDIM, 9, nkc, terms, 18, false);
  clear_nuc(e.nuc, nkc, 9);
  OPSTATE.NCOMP = 9;
}

void INTRP(KERNEL kernel, NUCR nucr, const Engine& e, int64_t& NDIM) {
  Comb terms[9];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) terms[3 * a + b] = Comb{3 * a + b, a, b, -1.0};
  pass_scheme(kernel, nucr, e, NDIM, 9, 3, terms, 9, false);
  clear_nuc(e.nuc, 3, 9);
  OPSTATE.NCOMP = 9;
}

void INTPV(KERNEL kernel, NUCR nucr, const Engine& e, int64_t& NDIM) {
  static constexpr Comb terms[] = {{0, 0, X, 1}, {1, 0, Y, 1}, {2, 0, Z, 1}};
  pass_scheme(kernel, nucr, e, NDIM, 3, 1, terms, 3, false);
  clear_nuc(e.nuc, 1, 3);
  // T(i, j) = R(j, i) - R(i, j), j <= i, packed; each component is built in
  // the scratch block and moved down behind the previous one (its place
  // lies before every square block still to be read).
  const int n = e.basis.NBASIS;
  const int64_t T = e.basis.NTRI(), S = NDIM;
  double* base = e.opmat.data();
  double* tmp = base + 3 * S;
  for (int c = 0; c < 3; ++c) {
    const double* R = base + c * S;
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) tmp[pos++] = R[std::size_t(j) * n + i] - R[std::size_t(i) * n + j];
    double* out = base + c * T;
    for (int64_t p = 0; p < T; ++p) out[p] = tmp[p];
  }
  NDIM = T;
  OPSTATE.NCOMP = 3;
}

void INTG(KERNEL k1, KERNEL k2, KERNEL k3, NUCR nucr, const Engine& e, int64_t& NDIM) {
  const std::array<double, 3> O = OPSTATE.ORIGIN;
  pass_scheme(k1, nucr, e, NDIM, 3, 7, RXL_TERMS, 12, false);

  // -(O x r) x grad, with the dipole kernel about the coordinate origin
  OPSTATE.ORIGIN = {0.0, 0.0, 0.0};
  OPSTATE.NCOMP = 3;
  const Comb terms[] = {{0, 0, Y, O[1]},  {0, 1, Y, -O[0]}, {0, 0, Z, O[2]},  {0, 2, Z, -O[0]},
                        {1, 0, X, -O[1]}, {1, 1, X, O[0]},  {1, 1, Z, O[2]},  {1, 2, Z, -O[1]},
                        {2, 0, X, -O[2]}, {2, 2, X, O[0]},  {2, 1, Y, -O[2]}, {2, 2, Y, O[1]}};
  pass_scheme(k2, nucr, e, NDIM, 3, 3, terms, 12, true);

  // + r: the plain dipole matrices (the kernel gives -r)
  OPSTATE.OP = 5;
  nucr(e.atoms, OPSTATE.ORIGIN, e.nuc);
  accumulate(k3, e, NDIM, 3, 3);
  double* R = e.opmat.data();
  const double* D = R + 3 * NDIM;
  for (int64_t p = 0; p < 3 * NDIM; ++p) R[p] -= D[p];
  OPSTATE.OP = 26;
  OPSTATE.NCOMP = 3;
}

}  // namespace karvo::pormeld
