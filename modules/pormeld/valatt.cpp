// Expectation values over the doubly occupied orbitals.
#include "modules/pormeld/drivers.h"
#include "runtime/parallel.h"

namespace karvo::pormeld {

namespace {

constexpr double SHIELD_SCALE = -26.62568098450086;  // -10^6 / (2 c^2)
constexpr double SUSC_SCALE = 13.31284049225043;     // 10^6 / (4 c^2)

}  // namespace

void VALATT(const Orbitals& orbs, const Nuc& nuc, std::span<const double> opmat, int64_t NDIM, int NCOMP,
            int NBASIS, int OP) {
  // The storage is told from NDIM alone: with 3 functions, 6 elements mean a packed lower triangle
  // and 9 a full square.
  const bool packed = NDIM == int64_t(NBASIS) * (NBASIS + 1) / 2;
  double f = OP == 2 ? SHIELD_SCALE : OP == 7 ? SUSC_SCALE : 1.0;
  // packed lower triangles of antisymmetric matrices have no value
  if (packed && (OP == 19 || OP == 20 || OP == 21 || OP == 26 || OP == 29)) f = 0.0;
  // OP 23 works through three matrices whatever NCOMP is.
  const int m = OP == 23 ? 3 : NCOMP;
  // Each orbital's value its own slot, summed in the one order.
  rt::parallel_for(int64_t(m) * orbs.NOCC, [&](int64_t item) {
    const int c = int(item / orbs.NOCC), n = int(item % orbs.NOCC);
    const double* M = opmat.data() + std::size_t(c) * std::size_t(NDIM);
    double s = 0.0;
    if (packed) {
      // An orbital holds two electrons, so a diagonal element counts 2; one below the diagonal
      // also stands for its mirror and counts 4.
      std::size_t pos = 0;
      for (int k = 0; k < NBASIS; ++k)
        for (int l = 0; l <= k; ++l, ++pos)
          s += (l == k ? 2.0 : 4.0) * orbs.CMO(n, k) * orbs.CMO(n, l) * M[pos];
      s *= f;
    } else {
      for (int k = 0; k < NBASIS; ++k)
        for (int l = 0; l < NBASIS; ++l) s += orbs.CMO(n, k) * orbs.CMO(n, l) * M[std::size_t(k) * NBASIS + l];
      s *= 2.0;
    }
    orbs.ORB(n, c) = s;
  });
  auto orbital_sum = [&](int c) {
    double s = 0.0;
    for (int n = 0; n < orbs.NOCC; ++n) s += orbs.ORB(n, c);
    return s;
  };
  // Under OP 23 the first two sums become rows 0 and 1 of column 0; the third stays in ORB.
  if (OP == 23) {
    nuc(0, 0) = orbital_sum(0);
    nuc(1, 0) = orbital_sum(1);
  } else {
    for (int c = 0; c < NCOMP; ++c) nuc(1, c) = orbital_sum(c);
  }
  // Needs row 1 filled first. Unless OP is 23, row 0 is what the caller left there.
  for (int c = 0; c < NCOMP; ++c) nuc(2, c) = nuc(0, c) + nuc(1, c);
}

}  // namespace karvo::pormeld
