// One-electron integrals against psi4 (tests/data/gen_integrals_ref.py):
// overlap, kinetic energy and nuclear attraction of every function pair of
// a basis with s, p, d and f shells on three centres.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/teskaro/oneint.h"
#include "modules/teskaro/tests/integrals_test_util.h"

namespace karvo::teskaro {
namespace {

using testing_int::load_basis;
using testing_int::read_words;
using testing_int::TestBasis;

const TestBasis& basis() {
  static const TestBasis b = load_basis();
  return b;
}

TEST(OneElectronIntegrals, AgreeWithPsi4ForEveryPairInBothOrders) {
  const TestBasis& b = basis();
  const auto rows = read_words("integrals_onee_ref.txt");
  const int n = int(b.fn.size());
  ASSERT_EQ(rows.size(), std::size_t(n * (n + 1) / 2));
  double worst[3] = {0, 0, 0};
  for (const auto& w : rows) {
    const int i = std::stoi(w[0]), j = std::stoi(w[1]);
    const double ref[3] = {std::stod(w[2]), std::stod(w[3]), std::stod(w[4])};
    // The kinetic formula acts on the ket alone: both orders must agree.
    for (int swap = 0; swap < 2; ++swap) {
      const BasisFn& bra = b.f(swap ? j : i);
      const BasisFn& ket = b.f(swap ? i : j);
      const double got[3] = {OVERLAP_IJ(b.pt, bra, ket), KINETIC_IJ(b.pt, bra, ket),
                             POTENTIAL_IJ(b.pt, bra, ket, b.nuc)};
      for (int op = 0; op < 3; ++op) {
        const double err = std::fabs(got[op] - ref[op]) / std::max(1.0, std::fabs(ref[op]));
        worst[op] = std::max(worst[op], err);
        EXPECT_LE(err, 1e-12) << "operator " << op << " pair " << i << " " << j << " swap "
                              << swap << ": " << got[op] << " vs " << ref[op];
      }
    }
  }
  RecordProperty("worst_overlap", testing_int::sci(worst[0]));
  RecordProperty("worst_kinetic", testing_int::sci(worst[1]));
  RecordProperty("worst_potential", testing_int::sci(worst[2]));
}

TEST(OneElectronIntegrals, NormalisedFunctionsHaveUnitOverlap) {
  const TestBasis& b = basis();
  for (const BasisFn& f : b.fn) {
    // x^l components are normalised; mixed ones carry the x^l constant.
    const int l = total_power(f.type);
    const double expect = testing_int::dfact(2 * LX[f.type] - 1) * testing_int::dfact(2 * LY[f.type] - 1) *
                          testing_int::dfact(2 * LZ[f.type] - 1) / testing_int::dfact(2 * l - 1);
    EXPECT_NEAR(OVERLAP_IJ(b.pt, f, f), expect, 1e-14) << "function " << f.num;
  }
}

// Two s primitives far apart (mu R^2 > 500 contributes nothing), and a
// centre of charge 0 that attracts nothing.
TEST(OneElectronIntegrals, DistantPairsAndUnchargedCentresContributeNothing) {
  // rows: 1 at the origin, 2 at 50 bohr on x, exponent 1 (mu R^2 = 1250)
  std::vector<double> prim = {0.0, 50.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0};
  const PrimTable pt{prim.data(), 2};
  const BasisFn a{1, 1, 1, 1, 1}, c{2, 2, 1, 2, 2};
  std::vector<double> x = {0.0, 50.0, 3.0}, y = {0.0, 0.0, 1.0}, z = {0.0, 0.0, -2.0};
  std::vector<double> q = {1.0, 1.0, 0.0};
  const Nuclei two{x.data(), y.data(), z.data(), q.data(), 2};
  const Nuclei three{x.data(), y.data(), z.data(), q.data(), 3};
  EXPECT_EQ(OVERLAP_IJ(pt, a, c), 0.0);
  EXPECT_EQ(KINETIC_IJ(pt, a, c), 0.0);
  EXPECT_EQ(POTENTIAL_IJ(pt, a, c, three), 0.0);
  EXPECT_LT(POTENTIAL_IJ(pt, a, a, two), 0.0);
  EXPECT_EQ(POTENTIAL_IJ(pt, a, a, three), POTENTIAL_IJ(pt, a, a, two));
}

}  // namespace
}  // namespace karvo::teskaro
