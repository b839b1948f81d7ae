// The excited-state matrices: BLOCCHIMO's orbital blocks against C^T W C,
// and the sparse MOMSTATI against the dense product X^T Delta X.
#include "modules/vindral/tests/vindral_test_util.h"
#include "modules/vindral/vindral.h"

namespace vindral_test {
namespace {

namespace v = karvo::vindral;

TEST(VindralMomecc, OrbitalBlocksAreTheTransformedMatrix) {
  const int nb = 6, nocc = 2, nvirt = 3, nmo = nocc + nvirt;
  Lcg g(3);
  const Mat W = random_matrix(g, nb, true);
  Mat C(std::size_t(nb * nmo));
  for (auto& c : C) c = g();
  // Row by row, element (i, j) with j <= i lands at i(i + 1)/2 + j, 21 values for nb = 6. The
  // upper half of W is not passed on, so the comparison below holds only while W is symmetric.
  std::vector<double> lower;
  for (int i = 0; i < nb; ++i)
    for (int j = 0; j <= i; ++j) lower.push_back(W[i * nb + j]);
  std::vector<double> OO(3), VV(6), half(std::size_t(nb * nmo));
  v::BLOCCHIMO(lower, C, nb, nocc, nvirt, OO, VV, half);
  // The orbital index of C runs slowest: orbital p is the nb values starting at C[p * nb]. The
  // virtual orbitals follow the occupied ones, so a = 0 is p = 2 here.
  auto ctwc = [&](int p, int q) {
    double s = 0.0;
    for (int x = 0; x < nb; ++x)
      for (int y = 0; y < nb; ++y) s += C[p * nb + x] * W[x * nb + y] * C[q * nb + y];
    return s;
  };
  for (int i = 0; i < nocc; ++i)
    for (int j = 0; j <= i; ++j) EXPECT_NEAR(OO[std::size_t(i * (i + 1) / 2 + j)], ctwc(i, j), 1e-13) << i << j;
  for (int a = 0; a < nvirt; ++a)
    for (int b = 0; b <= a; ++b)
      EXPECT_NEAR(VV[std::size_t(a * (a + 1) / 2 + b)], ctwc(nocc + a, nocc + b), 1e-13) << a << b;
}

TEST(VindralMomecc, SparseMatrixBetweenStatesIsTheDenseProduct) {
  const int nocc = 3, nvirt = 5, np = nocc * nvirt;
  Lcg g(5);
  std::vector<double> OO(6), VV(15);
  for (auto& x : OO) x = g();
  for (auto& x : VV) x = g();
  // Puts an index pair in either order on the same packed slot: t(1, 2) and t(2, 1) are both 4.
  // Delta needs this because its loops visit both halves.
  auto t = [](int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; };
  Mat Delta(std::size_t(np * np), 0.0);
  for (int i = 0; i < nocc; ++i)
    for (int a = 0; a < nvirt; ++a)
      for (int j = 0; j < nocc; ++j)
        for (int b = 0; b < nvirt; ++b)
          Delta[(i * nvirt + a) * np + j * nvirt + b] =
              (i == j ? VV[std::size_t(t(a, b))] : 0.0) - (a == b ? OO[std::size_t(t(i, j))] : 0.0);
  struct Case {
    const char* what;
    int nexc;
    bool identity;
  };
  for (const Case& c : {Case{"one excitation", 1, false}, Case{"seven excitations", 7, false},
                        Case{"X the identity", np, true}}) {
    std::vector<double> X(std::size_t(c.nexc * np));
    for (int k = 0; k < c.nexc; ++k)
      for (int p = 0; p < np; ++p) X[std::size_t(k * np + p)] = c.identity ? (p == k ? 1.0 : 0.0) : g();
    std::vector<double> D(std::size_t(c.nexc * (c.nexc + 1) / 2)), DX(X.size());
    v::MOMSTATI(D, OO, VV, X, DX, np, c.nexc, nocc, nvirt);
    std::vector<double> want;
    double scale = 0.0;
    for (int k = 0; k < c.nexc; ++k)
      for (int l = 0; l <= k; ++l) {
        double s = 0.0;
        for (int p = 0; p < np; ++p)
          for (int q = 0; q < np; ++q) s += X[std::size_t(k * np + p)] * Delta[p * np + q] * X[std::size_t(l * np + q)];
        want.push_back(s);
        // The tolerance follows the largest element, since a small one may be what remains of
        // large terms that cancel.
        scale = std::max(scale, std::abs(s));
      }
    for (std::size_t e = 0; e < want.size(); ++e) {
      EXPECT_NEAR(D[e], want[e], 1e-12 * scale) << c.what << " element " << e;
      if (c.identity) {
        // Undoes the packing e = k(k + 1)/2 + l: e = 4 gives (sqrt(33) - 1)/2 = 2.37, so k = 2 and
        // l = 4 - 3 = 1.
        const int k = int((std::sqrt(8.0 * double(e) + 1) - 1) / 2), l = int(e) - k * (k + 1) / 2;
        // Unit vectors pick out a single element of Delta, so no rounding of a sum is allowed for
        // and the match must be exact.
        EXPECT_EQ(D[e], Delta[k * np + l]) << c.what << " element " << e;
      }
    }
  }
}

}  // namespace
}  // namespace vindral_test
