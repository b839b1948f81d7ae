// The kernels of the current at a point on small synthetic bases: basis
// derivatives against central differences, the origins of CONA, and no
// allocation after a thread's first call.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "modules/savreth/savreth.h"
#include "testsupport/alloc_count.h"

namespace karvo::savreth {
namespace {

// One contracted function of every Cartesian type 1..20 on two centres,
// exponents up to 10.
struct SynthBasis {
  // Column-major, np rows by 5 columns: x, y, z, exponent, coefficient. Row i of column c sits at
  // i + np * c.
  std::vector<double> prim;
  std::vector<int32_t> lx, ly, lz, first, last;
  int np = 0, nb = 0;
  SynthBasis() {
    static constexpr int POW[20][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2},
                                       {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {2, 1, 0},
                                       {2, 0, 1}, {1, 2, 0}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}, {1, 1, 1}};
    const double centre[2][3] = {{0.1, -0.2, 0.3}, {1.2, 0.4, -0.7}};
    const double ex[2] = {10.0, 0.35};
    struct P {
      double x, y, z, a, c;
      int l[3];
    };
    std::vector<P> ps;
    // Two centres times 20 types give nb = 40 functions, and two primitives apiece give np = 80.
    // Function k therefore owns rows 2k and 2k + 1, and first and last are zero-based with last
    // inclusive.
    for (int a = 0; a < 2; ++a)
      for (int t = 0; t < 20; ++t) {
        first.push_back(int32_t(ps.size()));
        // The first centre gets exponents 10 and 0.35, the second 11 and 0.385, so the two centres
        // do not share radial parts. The coefficients are 0.7 and 0.4.
        for (int k = 0; k < 2; ++k)
          ps.push_back({centre[a][0], centre[a][1], centre[a][2], ex[k] * (1 + 0.1 * a), 0.7 - 0.3 * k,
                        {POW[t][0], POW[t][1], POW[t][2]}});
        last.push_back(int32_t(ps.size()) - 1);
      }
    np = int(ps.size());
    nb = int(first.size());
    prim.resize(std::size_t(5 * np));
    for (int i = 0; i < np; ++i) {
      const P& p = ps[std::size_t(i)];
      const double v[5] = {p.x, p.y, p.z, p.a, p.c};
      for (int c = 0; c < 5; ++c) prim[std::size_t(i + np * c)] = v[c];
      lx.push_back(p.l[0]);
      ly.push_back(p.l[1]);
      lz.push_back(p.l[2]);
    }
  }
  // Passes pointers into the vectors, so this object has to stay alive and its vectors unresized
  // while the result is in use.
  Basis basis() const { return Basis{np, nb, prim.data(), lx.data(), ly.data(), lz.data(), first.data(), last.data()}; }
};

TEST(BasisAtPoint, DerivativesAgreeWithCentralDifferences) {
  SynthBasis s;
  const Basis b = s.basis();
  // Three work areas, because the derivatives in w must survive the two displaced calls that fill
  // wp and wm.
  PointWork w, wp, wm;
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  std::vector<std::array<double, 3>> pts;
  for (int k = 0; k < 60; ++k) pts.push_back({0.5 + u(gen), u(gen), -0.2 + u(gen)});
  // With this step the truncation error goes as h squared, about 1e-10, and the rounding error as
  // machine epsilon over h, about 1e-11. Both leave room below the 1e-7 bound.
  const double h = 1e-5;
  // The error is judged per function against its largest derivative over all points and
  // directions. A relative error taken point by point would blow up where a derivative passes
  // through zero.
  std::vector<double> biggest(std::size_t(s.nb), 0.0), worst(std::size_t(s.nb), 0.0);
  for (const auto& p : pts) {
    BASIS_AT_POINT(b, p[0], p[1], p[2], w);
    for (int m = 0; m < 3; ++m) {
      std::array<double, 3> a = p, c = p;
      a[std::size_t(m)] += h;
      c[std::size_t(m)] -= h;
      BASIS_AT_POINT(b, a[0], a[1], a[2], wp);
      BASIS_AT_POINT(b, c[0], c[1], c[2], wm);
      const std::vector<double>& d = m == 0 ? w.DVDX : m == 1 ? w.DVDY : w.DVDZ;
      for (int k = 0; k < s.nb; ++k) {
        const std::size_t i = std::size_t(k);
        const double fd = (wp.V[i] - wm.V[i]) / (2 * h);
        biggest[i] = std::max(biggest[i], std::abs(d[i]));
        worst[i] = std::max(worst[i], std::abs(fd - d[i]));
      }
    }
  }
  for (int k = 0; k < s.nb; ++k) {
    // The strict comparison that follows needs a positive scale: with a scale of zero even a
    // perfect match would fail it.
    ASSERT_GT(biggest[std::size_t(k)], 0.0) << k;
    EXPECT_LT(worst[std::size_t(k)], 1e-7 * biggest[std::size_t(k)]) << "function " << k + 1;
  }
  // Far from every primitive all values are exact zeros.
  BASIS_AT_POINT(b, 40.0, 0.0, 0.0, w);
  // The slowest decay here is exponent 0.35 at a distance of 39.9, about exp(-557), which a double
  // still holds as nonzero. The exact zeros thus depend on a cutoff in BASIS_AT_POINT and not on
  // underflow.
  EXPECT_EQ(w.NLIVE, 0);
  for (int k = 0; k < s.nb; ++k) EXPECT_EQ(w.V[std::size_t(k)], 0.0);
}

TEST(Cona, Origins) {
  // The centres are (0,0,0), (3.5,0,0) and (-4,0,1). The closest pair is 3.5 apart, which meets
  // the 3 bohr condition of the first check.
  const double X[3] = {0.0, 3.5, -4.0}, Y[3] = {0.0, 0.0, 1.0}, Z[3] = {0.0, 0.0, 0.0};
  const Centres c{3, X, Y, Z};
  std::array<double, 3> ox, oy, oz;
  const std::array<double, 9> zero{};
  const std::array<double, 3> g{0.3, -0.4, 0.5};
  int64_t count = 0;
  // DUMP at an atom 3 bohr or more from the others: every origin on it.
  for (int a = 0; a < 3; ++a) {
    ASSERT_TRUE(CONA(ox, oy, oz, g, X[a], Y[a], Z[a], OriginFlags{false, false, true, false, 0.0}, zero, zero, c, count));
    for (int b = 0; b < 3; ++b) {
      EXPECT_NEAR(ox[std::size_t(b)], X[a], 1e-12);
      EXPECT_NEAR(oy[std::size_t(b)], Y[a], 1e-12);
      EXPECT_NEAR(oz[std::size_t(b)], Z[a], 1e-12);
    }
  }
  // CONA: the nearest centre, the first of equally near ones.
  ASSERT_TRUE(CONA(ox, oy, oz, g, 1.75, 0.0, 0.0, OriginFlags{false, false, false, true, 0.0}, zero, zero, c, count));
  // 1.75 lies exactly halfway between 0 and 3.5, and all three numbers are exact in binary, so
  // this is a true tie and the lower index wins.
  EXPECT_EQ(ox[0], 0.0);
  ASSERT_TRUE(CONA(ox, oy, oz, g, 2.0, 0.0, 0.0, OriginFlags{false, false, false, true, 0.0}, zero, zero, c, count));
  // At 2.0 the second centre is 1.5 away and the first 2.0.
  EXPECT_EQ(ox[2], 3.5);
  // Out of reach of every centre.
  EXPECT_FALSE(CONA(ox, oy, oz, g, 40000.0, 0.0, 0.0, OriginFlags{false, false, false, true, 0.0}, zero, zero, c, count));
  // CTOCD-PZ: a zero determinant keeps the point.
  ASSERT_TRUE(CONA(ox, oy, oz, g, 1.0, 2.0, 3.0, OriginFlags{false, true, false, false, 0.0}, zero, zero, c, count));
  // The two all-zero 3 by 3 arrays passed in are what make the determinant zero.
  EXPECT_EQ(ox, (std::array<double, 3>{1.0, 1.0, 1.0}));
  EXPECT_EQ(oz, (std::array<double, 3>{3.0, 3.0, 3.0}));
  // Neither the point out of reach nor the zero determinant may raise the counter.
  EXPECT_EQ(count, 0);
}

// CTOCD-PZ makes the off-diagonal paramagnetic elements vanish, and no
// call after the first allocates.
TEST(CurrentAtPoint, PzZeroesTheOffDiagonalAndAllocatesNothing) {
  SynthBasis s;
  const Basis b = s.basis();
  const int no = 3;
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // Random numbers and not solutions of any equations: the off-diagonal elements have to cancel
  // whatever the coefficients are. The first-order sets hold three blocks of nb * no, one per
  // component.
  std::vector<double> c0(std::size_t(s.nb * no)), cl(std::size_t(3 * s.nb * no)), cp(std::size_t(3 * s.nb * no));
  for (double& v : c0) v = u(gen);
  for (double& v : cl) v = u(gen);
  for (double& v : cp) v = u(gen);
  const std::vector<int32_t> sel{1, 1, 1};
  const Orbitals o{no, c0.data(), cl.data(), cp.data(), sel.data()};
  const double X[1] = {0.1}, Y[1] = {-0.2}, Z[1] = {0.3};
  const Centres c{1, X, Y, Z};
  PointWork w;
  PointResult r;
  int64_t count = 0;
  const OriginFlags pz{false, true, false, false, 0.0};
  ASSERT_TRUE(CURRENT_AT_POINT(b, o, c, pz, {0, 0, 0}, 0.3, 0.1, -0.2, w, r, count));
  // Read after one complete call, so the growth of w to its working size stays outside the counted
  // stretch.
  long before = karvo::testsupport::g_allocations.load();
  for (int k = 0; k < 20; ++k) {
    const double x = 0.05 * k, y = -0.3 + 0.02 * k, z = 0.4;
    ASSERT_TRUE(CURRENT_AT_POINT(b, o, c, pz, {0, 0, 0}, x, y, z, w, r, count));
    double big = 0.0;
    // The off-diagonal elements are what remains of a cancellation, so their tolerance follows the
    // largest entry of TL at the same point.
    for (double v : r.TL) big = std::max(big, std::abs(v));
    for (int al = 0; al < 3; ++al)
      for (int be = 0; be < 3; ++be)
        if (al != be) {
          EXPECT_NEAR(r.TP[std::size_t(al + 3 * be)], 0.0, 1e-9 * big) << al << be;
        }
  }
#ifndef KARVO_NO_NEW_COUNT
  EXPECT_EQ(karvo::testsupport::g_allocations.load(), before);
#endif
  // The row path of the selected orbitals gives the same bits, and
  // allocates nothing after its first call either.
  std::vector<int32_t> sel2{1, 0, 1};
  Orbitals o2 = o;
  o2.MOSEL = sel2.data();
  std::vector<double> rows;
  Orbitals o3 = o2;
  // The count returned is that of the selected orbitals, 2 for the selection 1, 0, 1. rows.data()
  // must be taken after this call, because filling the vector can move its storage.
  o3.NSEL = ORBITAL_ROWS(o2, s.nb, rows);
  o3.ROWS = rows.data();
  ASSERT_EQ(o3.NSEL, 2);
  PointWork w3;
  PointResult r2, r3;
  // w3 is new and needs its own first call before the counter is read again; w has already been
  // through the loop above.
  ASSERT_TRUE(CURRENT_AT_POINT(b, o3, c, pz, {0.5, 0, 0}, 0.3, 0.2, 0.1, w3, r3, count));
  before = karvo::testsupport::g_allocations.load();
  for (const OriginFlags& f : {OriginFlags{}, pz}) {
    ASSERT_TRUE(CURRENT_AT_POINT(b, o2, c, f, {0.5, 0, 0}, 0.3, 0.2, 0.1, w, r2, count));
    ASSERT_TRUE(CURRENT_AT_POINT(b, o3, c, f, {0.5, 0, 0}, 0.3, 0.2, 0.1, w3, r3, count));
    // Compared with exact equality, so both paths must add the same terms in the same order. A
    // reordered sum in one of them would fail here.
    EXPECT_EQ(r2.TP, r3.TP);
    EXPECT_EQ(r2.TD, r3.TD);
    EXPECT_EQ(r2.RHOH, r3.RHOH);
  }
#ifndef KARVO_NO_NEW_COUNT
  EXPECT_EQ(karvo::testsupport::g_allocations.load(), before);
#else
  (void)before;
#endif
}

}  // namespace
}  // namespace karvo::savreth
