// DIIS on the first-order Fock matrix of each field component, by itself:
// the error is the first-order part of F D S - S D F over the basis
// functions, E = T - T^T with T = F1 D0 S + F0 D1 S; the bordered system
// is DOLVASK's.
#include <algorithm>
#include <cmath>

#include "modules/brentax/brentax.h"
#include "modules/dolvask/dolvask.h"
#include "runtime/format.h"

namespace karvo::brentax {

namespace {

// Packed position of (i, j) in either order: pk(1, 3) swaps to row 3 and gives 3 * 4 / 2 + 1 = 7.
inline std::size_t pk(int i, int j) {
  return i >= j ? std::size_t(i) * std::size_t(i + 1) / 2 + std::size_t(j)
                : std::size_t(j) * std::size_t(j + 1) / 2 + std::size_t(i);
}

}  // namespace

void DIISIN(BSTATE& b, std::span<double> F0, std::span<double> D0, std::span<double> S) {
  std::fill(S.begin(), S.end(), 0.0);
  b.ints.rewind();
  b.ints.read_block(*b.one, [&](int i, int j, double v) { S[pk(j - 1, i - 1)] += v; });
  rt::UnitFile& u = *b.u11;
  u.rewind();
  // Passes the orbital records; the rows of D0 and then F0 follow, so the two reads cannot change
  // places.
  u.skip(b.NMOTOT());
  read_rows(b, u, D0);
  read_rows(b, u, F0);
}

// C = A B as a full matrix stored by columns, since a product of symmetric matrices need not be
// symmetric. C must not overlap A or B.
void PACKMUL(std::span<const double> A, std::span<const double> B, std::span<double> C, int N) {
  for (int k = 0; k < N; ++k)
    for (int i = 0; i < N; ++i) {
      double s = 0.0;
      for (int m = 0; m < N; ++m) s += A[pk(i, m)] * B[pk(m, k)];
      C[std::size_t(i) + std::size_t(N) * std::size_t(k)] = s;
    }
}

void DIISERR1(std::span<const double> D1, std::span<const double> F1, std::span<const double> D0,
              std::span<const double> F0, std::span<const double> S, std::span<double> E, std::span<double> W1,
              std::span<double> V, int N) {
  const std::size_t n = std::size_t(N);
  auto e = [&](int i, int k) -> double& { return E[std::size_t(i) + n * std::size_t(k)]; };
  // E := P E, column by column, P packed symmetric.
  auto left = [&](std::span<const double> P) {
    for (int k = 0; k < N; ++k) {
      // Copied first because e(i, k) is overwritten while later rows still need the old column.
      for (int m = 0; m < N; ++m) V[std::size_t(m)] = e(m, k);
      for (int i = 0; i < N; ++i) {
        double s = 0.0;
        for (int m = 0; m < N; ++m) s += P[pk(i, m)] * V[std::size_t(m)];
        e(i, k) = s;
      }
    }
  };
  PACKMUL(D0, S, E, N);
  left(F1);
  // Saves the first term's antisymmetric part in packed form, which frees E for the second
  // product.
  for (int i = 0; i < N; ++i)
    for (int k = 0; k <= i; ++k) W1[pk(i, k)] = e(i, k) - e(k, i);
  PACKMUL(D1, S, E, N);
  left(F0);
  for (int i = 0; i < N; ++i) {
    for (int k = 0; k <= i; ++k) e(i, k) = e(i, k) - e(k, i) + W1[pk(i, k)];
    // Mirrored only after row i has read its upper elements; later rows read later columns, so the
    // update can be done in place.
    for (int k = 0; k <= i; ++k) e(k, i) = -e(i, k);
  }
}

// For each iterate the unit holds N row records of the error's lower triangle, then one record of
// the packed Fock matrix. It must be rewound on entry; F1 comes back as the mixed matrix.
void DIISSTP1(BSTATE& b, dolvask::DIIS_STATE& ds, std::span<double> E, std::span<double> F1, rt::UnitFile& u) {
  const int N = b.N(), nb = ds.NDIIS;
  const std::size_t n = std::size_t(N);
  auto e = [&](int i, int k) -> double& { return E[std::size_t(i) + n * std::size_t(k)]; };
  // With an old error below the diagonal and the new one above, this is the trace of their
  // product: minus twice the sum of products of their lower elements, as both are antisymmetric.
  auto trace = [&]() {
    double t = 0.0;
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < N; ++k) t += e(i, k) * e(k, i);
    return t;
  };
  // Earlier errors come back into the lower triangle, under this one.
  for (int J = 0; J < nb - 1; ++J) {
    for (int i = 0; i < N; ++i) {
      rt::RecordReader r = u.read();
      for (int k = 0; k <= i; ++k) e(i, k) = r.r8();
    }
    ds.Bel(nb - 1, J) = trace();
    u.skip(1);
  }
  // The upper triangle still holds the new error, so the lower one is restored from it before the
  // write.
  for (int i = 0; i < N; ++i)
    for (int k = 0; k <= i; ++k) e(i, k) = -e(k, i);
  ds.Bel(nb - 1, nb - 1) = trace();

  for (int i = 0; i < N; ++i) {
    b.w.clear();
    for (int k = 0; k <= i; ++k) b.w.r8(e(i, k));
    u.write(b.w);
  }
  b.w.clear();
  b.w.r8(F1.subspan(0, std::size_t(b.lay.NTT)));
  u.write(b.w);

  if (dolvask::DIISSOL(ds, nb) != 0) {
    rt::lprint("ERRORE NELLA SOLUZIONE DEL SISTEMA DIIS");
    frame::ARRESTO();
  }

  for (int i = 0; i < N; ++i)
    for (int k = 0; k <= i; ++k) e(i, k) = 0.0;
  u.rewind();
  for (int J = 0; J < nb; ++J) {
    u.skip(N);
    // F1 can serve as the read buffer because the current matrix was written above and comes back
    // as the last iterate.
    u.read().r8(F1.subspan(0, std::size_t(b.lay.NTT)));
    const double c = ds.X[std::size_t(J) + 1];
    for (int i = 0; i < N; ++i)
      for (int k = 0; k <= i; ++k) e(i, k) += c * F1[pk(i, k)];
  }
  for (int i = 0; i < N; ++i)
    for (int k = 0; k <= i; ++k) F1[pk(i, k)] = e(i, k);
}

void DIISDRV1(BSTATE& b, int k, std::span<const double> D1, std::span<double> F1, std::span<const double> D0,
              std::span<const double> F0, std::span<const double> S, rt::UnitFile& u) {
  dolvask::DIIS_STATE& ds = b.DS[std::size_t(k)];
  const OPTIONS& o = b.opt;
  const int N = b.N();
  std::span<double> E = b.WDIIS;
  DIISERR1(D1, F1, D0, F0, S, E, b.C1, b.V8, N);
  double emax = N > 0 ? E[0] : 0.0;
  for (std::size_t t = 0; t < std::size_t(N) * std::size_t(N); ++t) emax = std::fabs(E[t]) > emax ? std::fabs(E[t]) : emax;
  ds.EDIIS = emax;
  const double delta = b.DELTA[std::size_t(k)];
  if (!ds.ON) {
    // SODIIS only decides the start: once on, an error that grows past it does not switch DIIS
    // off.
    ds.ON = o.SODIIS > emax && emax > 1e-10 && delta > o.CONVERGENZA;
    if (!ds.ON) return;
  }
  if (emax <= 1e-10 || delta <= o.CONVERGENZA) {
    ds.ON = false;
    // With the count at 0, a later start writes over the old history from the front of the unit.
    ds.NDIIS = 0;
    return;
  }
  if (++ds.NDIIS >= dolvask::MAXDIIS) {
    rt::lprint("LIMITE ITERAZIONI DIIS ", dolvask::MAXDIIS, " RAGGIUNTO");
    rt::lprint("RICOMINCIO DA 1");
    ds.NDIIS = 1;
  }
  u.rewind();
  DIISSTP1(b, ds, E, F1, u);
}

}  // namespace karvo::brentax
