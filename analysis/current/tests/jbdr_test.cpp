// Induced current at a point: tensor parts, the in-plane projection and the
// finite-difference gradient.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/current/cdtdr.h"
#include "analysis/current/jbdr.h"
#include "analysis/current/tests/cdt_fixture.h"

namespace karvo::current {
namespace {

using namespace testfix;

const double kB[3] = {0.36, -0.48, 0.8};  // unit length

struct Current {
  double J[12];
};
Current jb(const Vec3& r, int jcmp, int meth, bool ider, const double* B = kB) {
  Current c{};
  Vec3 co = {0.1, -0.2, 0.3};
  JBDR(r[0], r[1], r[2], c.J, B, jcmp, meth, co.data(), ider);
  return c;
}

class Jbdr : public ::testing::Test {
 protected:
  void SetUp() override { closed_shell_sample(); }
};

// SYM + ASY = TOT and ROT + TRA = TOT in every block; where TB is
// antisymmetric (one origin for all field directions, and not DZ1) SYM is
// the symmetric part of TA alone.
TEST_F(Jbdr, TensorPartsAddUp) {
  for (int meth : {-1, 0, 1, 3})
    for (const Vec3& r : sample_points()) {
      const Current tot = jb(r, 0, meth, true), rot = jb(r, 1, meth, true),
                    tra = jb(r, 2, meth, true), sym = jb(r, 3, meth, true),
                    asy = jb(r, 4, meth, true);
      for (int k = 0; k < 12; ++k) {
        EXPECT_NEAR(sym.J[k] + asy.J[k], tot.J[k], 1e-14) << meth << " " << k;
        EXPECT_NEAR(rot.J[k] + tra.J[k], tot.J[k], 1e-14) << meth << " " << k;
      }
      if (meth == 1 || meth == 3) continue;  // origins differ per field direction
      Tensors t = cdt(r, meth, {0.1, -0.2, 0.3}, true);
      for (int b = 0; b < 4; ++b)
        for (int j = 0; j < 3; ++j) {
          double s = 0.0;
          for (int c = 0; c < 3; ++c)
            s += 0.5 * (t.TA[tidx(j, c, b)] + t.TA[tidx(c, j, b)]) * kB[c];
          EXPECT_NEAR(sym.J[3 * b + j], s, 1e-14) << meth;
        }
    }
}

TEST_F(Jbdr, InPlaneCurrentAndZeroField) {
  const double zero[3] = {0, 0, 0};
  for (bool due : {false, true}) {
    VESPILO.params.DUE_D = due;
    for (int jcmp = 0; jcmp <= 4; ++jcmp) {
      const Current j0 = jb(sample_points()[1], jcmp, 3, true, zero);
      for (double v : j0.J) EXPECT_EQ(v, 0.0);
      if (!due) continue;
      const Current j = jb(sample_points()[1], jcmp, 3, true);
      for (int b = 0; b < 4; ++b)
        EXPECT_NEAR(j.J[3 * b] * kB[0] + j.J[3 * b + 1] * kB[1] + j.J[3 * b + 2] * kB[2], 0.0,
                    1e-15)
            << jcmp << " block " << b;
    }
  }
}

// The numerical gradient of both rules agrees with the analytic derivative
// blocks, also for the projected current.
TEST_F(Jbdr, NumericalGradientMatchesDerivativeBlocks) {
  for (bool due : {false, true}) {
    VESPILO.params.DUE_D = due;
    for (int meth : {0, 2, 4})
      for (int jcmp : {0, 3})
        for (const Vec3& r : sample_points()) {
          const Current an = jb(r, jcmp, meth, true), at = jb(r, jcmp, meth, false);
          for (int npts : {2, 4}) {
            Current nu{};
            Vec3 co = {0.1, -0.2, 0.3};
            JBDRN(r[0], r[1], r[2], nu.J, kB, jcmp, meth, co.data(), npts);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(nu.J[k], at.J[k]);
            for (int k = 3; k < 12; ++k)
              EXPECT_NEAR(nu.J[k], an.J[k], 2e-6 * std::max(1.0, std::fabs(an.J[k])))
                  << "METH " << meth << " JCMP " << jcmp << " NPTS " << npts << " k " << k;
          }
        }
  }
}

TEST_F(Jbdr, Refusals) {
  double J[12], co[3] = {0, 0, 0};
  for (int jcmp : {5, -1}) {
    const auto s = capture_stop([&] { JBDR(0.1, 0.2, 0.3, J, kB, jcmp, 0, co, false); });
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.out, "# sub. JBDR: JCMP non permesso" + std::string(jcmp == 5 ? "    5" : "   -1") + "\n");
  }
  for (int npts : {0, 3, 5}) {
    const auto s = capture_stop([&] { JBDRN(0.1, 0.2, 0.3, J, kB, 0, 0, co, npts); });
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.out, " JBDRN error: number of points not available\n");
  }
  // The tensor's own checks come first.
  VESPILO.avail.P_PT = false;
  const auto s = capture_stop([&] { JBDR(0.1, 0.2, 0.3, J, kB, 7, 1, co, false); });
  EXPECT_EQ(s.code, 28);
}

}  // namespace
}  // namespace karvo::current
