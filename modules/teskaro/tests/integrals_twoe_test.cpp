// Two-electron integrals against psi4 (tests/data/gen_integrals_ref.py):
// about 5000 quartets of a basis with s, p, d and f shells on three
// centres, in the loop order of the two-electron stage, through the kernel
// that the batch routine would choose.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "modules/teskaro/tests/integrals_test_util.h"
#include "modules/teskaro/twoe_frame.h"

namespace karvo::teskaro {
namespace {

using testing_int::capture;
using testing_int::LATIN;
using testing_int::load_basis;
using testing_int::read_words;
using testing_int::TestBasis;

struct Fixture {
  TestBasis b = load_basis();
  std::vector<double> pair;
  BoysTable boys;
  struct Ref {
    int i, j, k, l;
    double v;
  };
  std::vector<Ref> refs;
  Fixture() {
    pair.assign(std::size_t(b.pt.n) * (b.pt.n + 1) / 2, 0.0);
    PAIR_TABLE(b.pt, pair.data());
    BOYS_TABLE(b.fn.back().type, boys);
    for (const auto& w : read_words("integrals_twoe_ref.txt"))
      refs.push_back({std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3]), std::stod(w[4])});
  }
  TwoeData data(bool exact, double cutoff = 1e-16) const {
    return TwoeData{b.pt, pair.data(), &boys, cutoff, exact};
  }
  Quartet quartet(const Ref& r) const { return {b.f(r.i), b.f(r.j), b.f(r.k), b.f(r.l)}; }
};

const Fixture& fx() {
  static const Fixture f;
  return f;
}

enum Kernel { K_SP1C, K_SPINTS, K_SPDINT, K_SPFINT, K_SPDF1C };

Kernel kernel_of(const Quartet& q) {
  const bool one = q.i.centre == q.j.centre && q.i.centre == q.k.centre && q.i.centre == q.l.centre;
  if (q.i.type <= 4) return one ? K_SP1C : K_SPINTS;
  if (one) return K_SPDF1C;
  return q.i.type <= 10 ? K_SPDINT : K_SPFINT;
}

// Scale of a quartet for its absolute tolerance: the Schwarz bound
// sqrt((ij|ij)(kl|kl)), from the exact algebra.
double schwarz(const Fixture& f, const Quartet& q) {
  const TwoeData d = f.data(true, 0.0);
  const double a = TWOE_INTEGRAL(d, Quartet{q.i, q.j, q.i, q.j});
  const double b = TWOE_INTEGRAL(d, Quartet{q.k, q.l, q.k, q.l});
  return std::sqrt(std::fabs(a * b));
}

// The data reach every kernel and every s/p class.
TEST(TwoElectronIntegrals, ReferenceSetCoversEveryKernelAndClass) {
  int per_kernel[5] = {0, 0, 0, 0, 0};
  std::set<int> classes;
  for (const auto& r : fx().refs) {
    const Quartet q = fx().quartet(r);
    ++per_kernel[kernel_of(q)];
    if (kernel_of(q) == K_SPINTS) classes.insert(spints_class(q));
  }
  for (int k = 0; k < 5; ++k) EXPECT_GT(per_kernel[k], 20) << "kernel " << k;
  EXPECT_EQ(classes.size(), 26u);
  EXPECT_EQ(*classes.begin(), 1);
}

// With exact Boys values the algebra of every kernel reproduces psi4 to
// rounding.
TEST(TwoElectronIntegrals, AlgebraAgreesWithPsi4) {
  const TwoeData d = fx().data(true);
  double worst[5] = {0, 0, 0, 0, 0};
  for (const auto& r : fx().refs) {
    const Quartet q = fx().quartet(r);
    const double got = TWOE_INTEGRAL(d, q);
    const double err = std::fabs(got - r.v);
    const double tol = 2e-12 * std::fabs(r.v) + 1e-14 * schwarz(fx(), q);
    EXPECT_LE(err, tol) << r.i << " " << r.j << " " << r.k << " " << r.l << ": " << got << " vs " << r.v;
    // One centre with an odd power sum along an axis: exactly 0, no primitive work.
    const Kernel k = kernel_of(q);
    if (k == K_SP1C || k == K_SPDF1C) {
      bool odd = false;
      for (const int* lp : {LX, LY, LZ}) odd |= ((lp[q.i.type] + lp[q.j.type] + lp[q.k.type] + lp[q.l.type]) & 1) != 0;
      if (odd) {
        EXPECT_EQ(got, 0.0);
      }
    }
    if (std::fabs(r.v) > 1e-10) worst[kernel_of(q)] = std::max(worst[kernel_of(q)], err / std::fabs(r.v));
  }
  for (int k = 0; k < 5; ++k) RecordProperty("worst_relative_kernel_" + std::to_string(k), testing_int::sci(worst[k]));
}

// With the grid and the asymptotic form, as the kernels run.  The Taylor
// step limits each F_m to about 2.6e-9 relative; the asymptotic form is
// exercised below.
TEST(TwoElectronIntegrals, TableBoysValuesAgreeWithPsi4WithinTheirAccuracy) {
  const TwoeData d = fx().data(false);
  double worst_rel = 0.0, worst_scaled = 0.0;
  for (const auto& r : fx().refs) {
    const Quartet q = fx().quartet(r);
    const double got = TWOE_INTEGRAL(d, q);
    const double err = std::fabs(got - r.v);
    const double s = schwarz(fx(), q);
    EXPECT_LE(err, 5e-9 * std::fabs(r.v) + 2e-9 * s)
        << r.i << " " << r.j << " " << r.k << " " << r.l << ": " << got << " vs " << r.v;
    if (std::fabs(r.v) > 1e-3 * s) worst_rel = std::max(worst_rel, err / std::fabs(r.v));
    worst_scaled = std::max(worst_scaled, err / s);
  }
  RecordProperty("worst_relative", testing_int::sci(worst_rel));
  RecordProperty("worst_scaled", testing_int::sci(worst_scaled));
}

// One primitive on each function, bra on one centre and ket on another, so
// that every primitive quartet has the same T.  From the asymptotic limit on
// (23.9 for s and p, 27.9 for d and f) the kernels drop the tail
// exp(-T)/(2T - 2m + 1) of each F_m, which is 1e-7 to 1e-4 of the high
// orders there.  A quartet whose charge distributions have no low multipoles
// lives on those orders: (y x | y x) on F_2..F_4, (xyz s | xyz s) on up to
// F_6, and carries a few 1e-7 relative error just past the limit, falling
// off as exp(-T).  Just below the limit the grid is good to 1e-9.
TEST(TwoElectronIntegrals, AsymptoticBoysFormCostsAFewTenthsOfAMillionthAtItsLimit) {
  struct Case {
    int ti, tj, tk, tl, highest;
    double limit;
  };
  const Case cases[] = {{3, 2, 3, 2, 4, 23.9}, {20, 1, 20, 1, 20, 27.9}, {8, 8, 8, 8, 10, 27.9},
                        {20, 20, 20, 20, 20, 27.9}};
  for (const Case& c : cases) {
    BoysTable tab;
    BOYS_TABLE(c.highest, tab);
    for (const double dt : {-0.37, -0.01, 0.0, 0.5, 5.0}) {
      const double t = c.limit + dt;
      // alpha = 0.5 everywhere: p = q = 1, rho = 1/2, |PQ|^2 = 2T
      const double x = std::sqrt(2.0 * t / 3.0);
      std::vector<double> prim = {0, 0, x, x, 0, 0, x, x, 0, 0, x, x, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1};
      const PrimTable pt{prim.data(), 4};
      std::vector<double> pair(10);
      PAIR_TABLE(pt, pair.data());
      const Quartet q{{1, 1, c.ti, 1, 1}, {2, 1, c.tj, 2, 2}, {3, 2, c.tk, 3, 3}, {4, 2, c.tl, 4, 4}};
      const double exact = TWOE_INTEGRAL(TwoeData{pt, pair.data(), &tab, 0.0, true}, q);
      const double got = TWOE_INTEGRAL(TwoeData{pt, pair.data(), &tab, 0.0, false}, q);
      const double rel = std::fabs(got - exact) / std::fabs(exact);
      EXPECT_LE(rel, dt < 0 ? 3e-9 : 1e-6) << c.ti << " " << c.tj << " " << c.tk << " " << c.tl << " T " << t;
      if (dt == 0.0)
        RecordProperty("at_limit_" + std::to_string(c.ti) + "_" + std::to_string(c.tj) + "_" +
                           std::to_string(c.tk) + "_" + std::to_string(c.tl),
                       testing_int::sci(rel));
    }
  }
}

// Two s primitives at distance R with exponents 1: mu = R^2/2.
TEST(TwoElectronIntegrals, PairTableDropsPairsPastMu500) {
  for (const double mu : {400.0, 600.0}) {
    const double r = std::sqrt(2.0 * mu);
    std::vector<double> prim = {0, r, 0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<double> pair(3);
    PAIR_TABLE(PrimTable{prim.data(), 2}, pair.data());
    EXPECT_DOUBLE_EQ(pair[0], 5.568327996831707 / std::pow(2.0, 1.5));
    EXPECT_DOUBLE_EQ(pair[2], pair[0]);
    const double expect = mu < 500 ? 5.568327996831707 / std::pow(2.0, 1.5) * std::exp(-mu) : 0.0;
    EXPECT_NEAR(pair[1], expect, 1e-12 * expect);
  }
}

// (s s | s s) of one primitive each on two centres: a primitive quartet whose
// 2|G| equals the cut-off is computed, one just above it is not.
TEST(TwoElectronIntegrals, ScreeningKeepsTheQuartetAtTheCutoff) {
  std::vector<double> prim = {0, 0, 1.5, 1.5, 0, 0, 0, 0, 0, 0, 0.2, 0.2,
                              0.8, 0.3, 1.1, 0.4, 0.9, 0.7, 1.2, 0.6};
  const PrimTable pt{prim.data(), 4};
  std::vector<double> pair(10);
  PAIR_TABLE(pt, pair.data());
  BoysTable tab;
  BOYS_TABLE(1, tab);
  const Quartet q{{4, 1, 1, 1, 1}, {3, 1, 1, 2, 2}, {2, 2, 1, 3, 3}, {1, 2, 1, 4, 4}};
  const double p = 0.8 + 0.3, qq = 1.1 + 0.4;
  const double g = TWO_OVER_SQRTPI * std::sqrt(p * qq / (p + qq)) * pair[pair_pos(2, 1) - 1] *
                   pair[pair_pos(4, 3) - 1];
  const double cut = 2.0 * std::fabs(g);
  const double full = SPINTS(TwoeData{pt, pair.data(), &tab, 0.0, false}, q);
  EXPECT_NE(full, 0.0);
  EXPECT_EQ(SPINTS(TwoeData{pt, pair.data(), &tab, cut, false}, q), full);
  EXPECT_EQ(SPINTS(TwoeData{pt, pair.data(), &tab, std::nextafter(cut, 2.0 * cut), false}, q), 0.0);
}

// The primitive pairs of PAIR_DATA, as TWOINT hands them to the kernels,
// give every reference quartet bit for bit the value of pairs made inside
// the primitive loop.
// The per-run tables (pair data alone, and with the d/f axis lists) give
// the integrals made in the loop bit for bit.
TEST(TwoElectronIntegrals, PairTablesGiveTheValuesOfPairsMadeInTheLoop) {
  const TestBasis& b = fx().b;
  std::vector<int> row_centre(std::size_t(b.pt.n), 0), row_type(std::size_t(b.pt.n), 1);
  for (const BasisFn& f : b.fn)
    for (int r = f.first; r <= f.last; ++r) {
      row_centre[std::size_t(r - 1)] = f.centre;
      row_type[std::size_t(r - 1)] = f.type;
    }
  const std::size_t npair = std::size_t(b.pt.n) * (b.pt.n + 1) / 2;
  std::vector<twoe::PrimPair> pairs(npair);
  PAIR_DATA(b.pt, row_centre.data(), pairs.data());
  std::vector<double> lists(npair * PAIR_LIST_LEN);
  PAIR_LISTS(b.pt, row_centre.data(), row_type.data(), pairs.data(), lists.data());
  const TwoeData plain = fx().data(false);
  TwoeData tabled = plain;
  tabled.pairs = pairs.data();
  TwoeData listed = tabled;
  listed.lists = lists.data();
  for (const auto& r : fx().refs) {
    const Quartet q = fx().quartet(r);
    const double v = TWOE_INTEGRAL(plain, q);
    EXPECT_EQ(TWOE_INTEGRAL(tabled, q), v) << r.i << " " << r.j << " " << r.k << " " << r.l;
    EXPECT_EQ(TWOE_INTEGRAL(listed, q), v) << r.i << " " << r.j << " " << r.k << " " << r.l;
  }
}

// (s s' | s s') with 20 primitives on each ket function: 400 ket pairs, more
// than one block of the primitive loop, the first block ending inside a row.
// Bra and ket each sit on one centre, so every primitive quartet has
// T = rho R^2 and F_0 = sqrt(pi/T) erf(sqrt(T)) / 2.
TEST(TwoElectronIntegrals, LongKetContractionsAreSummedWhole) {
  const int na = 3, nb = 2, nk = 20, n = na + nb + 2 * nk;
  const double R = 1.7;
  std::vector<double> prim(5 * std::size_t(n), 0.0);
  std::vector<int> row_centre(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) {
    const bool ket = r >= na + nb;
    prim[std::size_t(2 * n + r)] = ket ? R : 0.0;  // z
    row_centre[std::size_t(r)] = ket ? 2 : 1;
    double alpha, c;
    if (r < na) {
      alpha = 0.4 * std::pow(3.0, r);
      c = 0.3 + 0.2 * r;
    } else if (r < na + nb) {
      alpha = 0.7 * std::pow(2.5, r - na);
      c = 0.5 + 0.1 * (r - na);
    } else {
      const int k = (r - na - nb) % nk;
      const bool second = r >= na + nb + nk;
      alpha = (second ? 0.07 : 0.05) * std::pow(second ? 1.43 : 1.44, k);
      c = 0.1 + 0.04 * k + (second ? 0.02 : 0.0);
    }
    prim[std::size_t(3 * n + r)] = alpha;
    prim[std::size_t(4 * n + r)] = c;
  }
  const PrimTable pt{prim.data(), n};
  std::vector<double> pair(std::size_t(n) * (n + 1) / 2);
  PAIR_TABLE(pt, pair.data());
  BoysTable tab;
  BOYS_TABLE(1, tab);
  const int k0 = na + nb + 1, l0 = k0 + nk;
  const Quartet q{{2, 1, 1, 1, na}, {1, 1, 1, na + 1, na + nb}, {4, 2, 1, l0, l0 + nk - 1}, {3, 2, 1, k0, k0 + nk - 1}};

  double expect = 0.0;
  for (int a = q.i.first; a <= q.i.last; ++a)
    for (int b = q.j.first; b <= q.j.last; ++b)
      for (int c = q.k.first; c <= q.k.last; ++c)
        for (int e = q.l.first; e <= q.l.last; ++e) {
          const double p = pt.alpha(a) + pt.alpha(b), qq = pt.alpha(c) + pt.alpha(e);
          const double rho = p * qq / (p + qq), t = rho * R * R;
          const double f0 = 0.5 * std::sqrt(std::numbers::pi / t) * std::erf(std::sqrt(t));
          expect += pair[pair_pos(a, b) - 1] * pair[pair_pos(c, e) - 1] * TWO_OVER_SQRTPI * std::sqrt(rho) * f0;
        }
  const TwoeData exact{pt, pair.data(), &tab, 0.0, true};
  EXPECT_NEAR(SPINTS(exact, q), expect, 1e-13 * expect);

  std::vector<twoe::PrimPair> pairs(pair.size());
  PAIR_DATA(pt, row_centre.data(), pairs.data());
  TwoeData tabled = exact;
  tabled.pairs = pairs.data();
  EXPECT_EQ(SPINTS(tabled, q), SPINTS(exact, q));
}

// Every type-ordered s/p quartet has a class, the 26 classes are all
// reached, and a quartet out of order has none.
TEST(TwoElectronIntegrals, SpClassesCoverEveryOrderedQuartet) {
  std::set<int> seen;
  for (int ti = 1; ti <= 4; ++ti)
    for (int tj = 1; tj <= 4; ++tj)
      for (int tk = 1; tk <= 4; ++tk)
        for (int tl = 1; tl <= 4; ++tl) {
          const Quartet q{{1, 1, ti, 1, 1}, {2, 1, tj, 1, 1}, {3, 2, tk, 1, 1}, {4, 2, tl, 1, 1}};
          const bool ordered = tj <= ti && tk <= ti && tl <= tk;
          const int c = spints_class(q);
          EXPECT_EQ(c != 0, ordered) << ti << tj << tk << tl;
          if (c) seen.insert(c);
        }
  EXPECT_EQ(seen.size(), 26u);
}

TEST(TwoElectronIntegrals, SpintsStopsOnAQuartetOutOfOrder) {
  const TestBasis& b = fx().b;
  const BasisFn s1 = b.f(1), s2 = b.f(2), x1 = b.f(4), y1 = b.f(7);
  ASSERT_EQ(x1.type, 2);
  ASSERT_EQ(y1.type, 3);
  const auto r = capture([&] { SPINTS(fx().data(false), Quartet{x1, y1, s1, s2}); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "\n ERRORI IN SPINTS\n ITYP,JTYP,KTYP,LTYP=  2  3  1  1\n I   ,J   ,K   ,L   =  4  7  1  2\n" +
                LATIN);
}

}  // namespace
}  // namespace karvo::teskaro
