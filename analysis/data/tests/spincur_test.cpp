/*
 * Checks the spin current routines for unrestricted data: a Zeeman term, a spin-orbit term, and
 * UJSDR, which adds the two. They share one signature and fill a tensor T and a current J, value
 * block first and then three derivative blocks, while replacing the axis Q by Q / |Q|^3. The tests
 * run through one table of routines, setting VESPILO.switches.USE_DM before each call to choose
 * density matrices or orbitals. Reference values come from vector formulas, finite differences,
 * the other route, or a molecule with altered charges.
 */
#include "analysis/data/spincur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "analysis/data/atomwork.h"
#include "analysis/data/density.h"
#include "analysis/data/elements.h"
#include "analysis/data/tests/pointdata.h"
#include "analysis/data/tests/stop_capture.h"
#include "analysis/data/vespilo.h"

namespace karvo::data {
namespace {

using namespace pointdata;
using testing_support::capture_stop;

using Current = void (*)(double, double, double, double*, double*, double*, bool);

// use_dm is the value the tests put into USE_DM before calling f; it is no argument of f.
struct Routine {
  const char* name;
  Current f;
  bool use_dm;
};
// Routines that follow the switch are listed once for each setting. UJSDRQ works on the matrices
// even with the switch off, which is how it is entered here.
const Routine ROUTINES[] = {{"UJSDRDM on matrices", UJSDRDM, true},
                            {"UJSDRDM on orbitals", UJSDRDM, false},
                            {"UJSDRMO", UJSDRMO, false},
                            {"UJSDRQ", UJSDRQ, false},
                            {"UJSPCDR on matrices", UJSPCDR, true},
                            {"UJSPCDR on orbitals", UJSPCDR, false},
                            {"UJSDR", UJSDR, true}};

// UJSDR divides the spin-orbit term by this before adding it to the Zeeman term.
const double C2 = PHYS_CONST.c_au * PHYS_CONST.c_au;

// c = a x b, for example (1, 0, 0) x (0, 1, 0) = (0, 0, 1). c must not overlap a or b, whose
// components are still read after c[0] is written.
void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

class SpinCurTest : public ::testing::Test {
 protected:
  // Unequal occupations, 3 alpha and 2 beta, leave a spin density for the currents to act on.
  void SetUp() override {
    set_sample_basis();
    set_unrestricted(3, 2);
  }
  // The limit is a separate global that resetting VESPILO does not touch.
  void TearDown() override {
    ATOM_WORK_LIMIT = std::size_t(-1);
    VESPILO = Vespilo{};
  }
};

TEST_F(SpinCurTest, TensorsAreAntisymmetricInEveryBlock) {
  for (const Routine& r : ROUTINES) {
    SCOPED_TRACE(r.name);
    VESPILO.switches.USE_DM = r.use_dm;
    for (const auto& p : POINTS) {
      double T[36], J[12], Q[3] = {0.36, 0.48, -0.8};
      r.f(p[0], p[1], p[2], T, J, Q, true);
      for (int b = 0; b < 4; ++b)
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j)
            EXPECT_EQ(T[9 * b + i + 3 * j], -T[9 * b + j + 3 * i]) << b << i << j;
      // An all-zero tensor would pass the antisymmetry check, so one off-diagonal element, row 1
      // of column 0, must differ from zero.
      EXPECT_NE(T[1], 0.0);
    }
  }
}

TEST_F(SpinCurTest, DerivativeBlocksMatchFiniteDifferences) {
  for (const Routine& r : ROUTINES) {
    SCOPED_TRACE(r.name);
    VESPILO.switches.USE_DM = r.use_dm;
    const Current f = r.f;
    expect_blocks_match_fd(
        [f](double x, double y, double z, double* o) {
          // Q is created for each evaluation since the routine overwrites it; this one has unit
          // length, 0.1296 + 0.2304 + 0.64 = 1.
          double J[12], Q[3] = {0.36, 0.48, -0.8};
          f(x, y, z, o, J, Q, true);
        },
        9, "T");
    expect_blocks_match_fd(
        [f](double x, double y, double z, double* o) {
          double T[36], Q[3] = {0.36, 0.48, -0.8};
          f(x, y, z, T, o, Q, true);
        },
        3, "J");
  }
}

// Independent of the tensors: J_Zee = grad S x q, J_SO = (S/2) q x E with
// E = sum_A Z_A (r - R_A) / |r - R_A|^3, and the sum J_Zee + J_SO / c^2.
TEST_F(SpinCurTest, CurrentsMatchTheirVectorForms) {
  const double q[3] = {0.36, 0.48, -0.8};
  for (const auto& p : POINTS) {
    // spin[0] is the spin density S and spin[1] to spin[3] its gradient, so spin + 1 can be passed
    // as a vector.
    double rho[4], spin[4];
    URODR(p[0], p[1], p[2], rho, spin, 1);
    double E[3] = {0, 0, 0};
    for (int A = 0; A < VESPILO.counts.NATOM; ++A) {
      const double d[3] = {p[0] - COORD(0, A), p[1] - COORD(1, A), p[2] - COORD(2, A)};
      const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (int i = 0; i < 3; ++i) E[i] += VESPILO.atoms.CHARGE[A] * d[i] / (r * r * r);
    }
    double jz[3], jso[3];
    cross(spin + 1, q, jz);
    cross(q, E, jso);
    for (double& v : jso) v *= spin[0] / 2;

    // Sized for the value blocks alone, which is enough only because these calls pass false for
    // the derivatives.
    double T[9], J[3], Q[3];
    // Q is copied afresh before each call, because the routines write to it and the reference
    // formulas need the original q.
    std::copy(q, q + 3, Q);
    UJSDRMO(p[0], p[1], p[2], T, J, Q, false);
    expect_close(J, jz, 3, 1e-13, "Zeeman");
    std::copy(q, q + 3, Q);
    UJSPCDR(p[0], p[1], p[2], T, J, Q, false);
    expect_close(J, jso, 3, 1e-13, "spin-orbit");
    std::copy(q, q + 3, Q);
    UJSDR(p[0], p[1], p[2], T, J, Q, false);
    const double sum[3] = {jz[0] + jso[0] / C2, jz[1] + jso[1] / C2, jz[2] + jso[2] / C2};
    expect_close(J, sum, 3, 1e-13, "sum");
  }
}

// Density matrices built from the orbitals, every orbital selected: both
// routes of the Zeeman term give the same T and J in every block.
TEST_F(SpinCurTest, DensityMatrixAndOrbitalRoutesAgree) {
  for (const auto& p : POINTS) {
    double Tdm[36], Jdm[12], Tmo[36], Jmo[12], Tq[36], Jq[12];
    // One axis array for each call, so that no routine starts from an axis another has already
    // rescaled.
    double Q1[3] = {0, 0.6, 0.8}, Q2[3] = {0, 0.6, 0.8}, Q3[3] = {0, 0.6, 0.8};
    VESPILO.switches.USE_DM = true;
    UJSDRDM(p[0], p[1], p[2], Tdm, Jdm, Q1, true);
    VESPILO.switches.USE_DM = false;
    UJSDRDM(p[0], p[1], p[2], Tmo, Jmo, Q2, true);
    UJSDRQ(p[0], p[1], p[2], Tq, Jq, Q3, true);  // matrices whatever the switch
    expect_close(Tdm, Tmo, 36, 1e-12, "T");
    expect_close(Jdm, Jmo, 12, 1e-12, "J");
    // UJSDRQ must repeat the matrix route bit for bit, hence the zero tolerance, although the
    // switch is off at this point. The two routes above sum in different orders and are allowed
    // rounding differences.
    expect_close(Tq, Tdm, 36, 0.0, "UJSDRQ T");
  }
}

TEST_F(SpinCurTest, AxisIsReplacedByQOverItsCubedLength) {
  const auto& p = POINTS[2];
  for (const Routine& r : ROUTINES) {
    SCOPED_TRACE(r.name);
    VESPILO.switches.USE_DM = r.use_dm;
    // The length-2 axis becomes 2 / 2^3 = 0.25, a quarter of the unit axis, and J, being linear in
    // it, shrinks by the same factor in every block.
    double T[36], Ju[12], J2[12], Qu[3] = {0, 0, 1}, Q2[3] = {0, 0, 2};
    r.f(p[0], p[1], p[2], T, Ju, Qu, true);
    r.f(p[0], p[1], p[2], T, J2, Q2, true);
    EXPECT_EQ(Qu[2], 1.0);
    // UJSDR too scales once: both of its terms use (0, 0, 0.25), and so
    // does the caller's array on return.
    EXPECT_EQ(Q2[0], 0.0);
    EXPECT_EQ(Q2[1], 0.0);
    // A second scaling would show here as 0.25 / 0.25^3 = 16.
    EXPECT_EQ(Q2[2], 0.25);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(J2[i], Ju[i] / 4, 1e-15 * (1 + std::fabs(Ju[i])));
  }
}

TEST_F(SpinCurTest, EqualSpinsCarryNoCurrent) {
  set_sample_basis();
  // The beta orbitals repeat the alpha ones, so the spin density cancels. It does so only up to
  // rounding, which is why the checks below allow 1e-14 instead of asking for exact zeros.
  set_unrestricted(3, 3, true);
  for (const Routine& r : ROUTINES) {
    SCOPED_TRACE(r.name);
    VESPILO.switches.USE_DM = r.use_dm;
    double T[36], J[12], Q[3] = {0, 0, 1};
    r.f(0.3, -0.2, 0.4, T, J, Q, true);
    for (double v : T) EXPECT_NEAR(v, 0.0, 1e-14);
    for (double v : J) EXPECT_NEAR(v, 0.0, 1e-14);
  }
}

TEST_F(SpinCurTest, ChargelessCentresAddNoSpinOrbitCurrent) {
  // The spin density stays as it was; only the charges that multiply the field vanish, so the
  // result must be exactly zero.
  std::fill(VESPILO.atoms.CHARGE.begin(), VESPILO.atoms.CHARGE.end(), 0.0);
  double T[36], J[12], Q[3] = {0, 0, 1};
  UJSPCDR(0.3, -0.2, 0.4, T, J, Q, true);
  for (double v : T) EXPECT_EQ(v, 0.0);
  for (double v : J) EXPECT_EQ(v, 0.0);
}

// At a nucleus its own field is dropped: a finite result, equal to that of
// the molecule with that centre's charge set to 0.
TEST_F(SpinCurTest, AtANucleusItsOwnFieldIsZero) {
  // Copied from COORD so that the distance to centre 2 is exactly zero and an undropped term would
  // divide by it.
  const double x = COORD(0, 2), y = COORD(1, 2), z = COORD(2, 2);
  double T[36], J[12], Q[3] = {0, 0, 1};
  UJSPCDR(x, y, z, T, J, Q, true);
  for (double v : T) EXPECT_TRUE(std::isfinite(v));
  // The other two centres still act at this point, so dropping one term must not empty the tensor.
  EXPECT_NE(T[1], 0.0);
  VESPILO.atoms.CHARGE[2] = 0.0;
  double T0[36], J0[12], Q0[3] = {0, 0, 1};
  UJSPCDR(x, y, z, T0, J0, Q0, true);
  expect_close(T, T0, 36, 0.0, "T");
  expect_close(J, J0, 12, 0.0, "J");
}

TEST_F(SpinCurTest, WithoutDerivativesNothingBeyondTheValueIsWritten) {
  for (const Routine& r : ROUTINES) {
    SCOPED_TRACE(r.name);
    VESPILO.switches.USE_DM = r.use_dm;
    double T[36], J[12], Q[3] = {0, 0, 1};
    std::fill(T, T + 36, 1e300);
    std::fill(J, J + 12, 1e300);
    r.f(0.1, 0.2, 0.3, T, J, Q, false);
    // Entries 0 to 8 must have been written and 9 to 35 must still hold the marker.
    for (int k = 0; k < 36; ++k) EXPECT_EQ(T[k] == 1e300, k >= 9) << k;
    for (int k = 0; k < 12; ++k) EXPECT_EQ(J[k] == 1e300, k >= 3) << k;
  }
}

TEST_F(SpinCurTest, FailuresStopWithTheirMessages) {
  struct Case {
    const char* what;
    Current f;
    bool use_dm, open;
    double qz;
    std::function<void()> spoil;
    std::string out;
  };
  const auto none = [] {};
  // The name in a message is that of the routine doing the work: UJSDRQ reports as UJSDRDM,
  // UJSDRDM with the switch off as UJSDRMO, and UJSDR as whichever Zeeman routine the switch
  // picks. The first memory case also has a zero axis, which shows that the allocation is checked
  // before the axis.
  const Case cases[] = {
      {"UJSDRDM short axis", UJSDRDM, true, true, 1e-7, none, " UJSDRDM: QMOD = 0\n"},
      {"UJSDRQ zero axis", UJSDRQ, false, true, 0.0, none, " UJSDRDM: QMOD = 0\n"},
      {"UJSDRMO zero axis", UJSDRMO, false, true, 0.0, none, " UJSDRMO: QMOD = 0\n"},
      {"UJSDRDM off the matrices", UJSDRDM, false, true, 0.0, none, " UJSDRMO: QMOD = 0\n"},
      {"UJSPCDR zero axis", UJSPCDR, false, true, 0.0, none, " UJSPCDR: QMOD = 0\n"},
      {"UJSDR on matrices", UJSDR, true, true, 0.0, none, " UJSDRDM: QMOD = 0\n"},
      {"UJSDR on orbitals", UJSDR, false, true, 0.0, none, " UJSDRMO: QMOD = 0\n"},
      {"UJSDRMO closed shell", UJSDRMO, false, false, 1.0, none,
       "***ERROR: not unrestricted data\n"},
      {"UJSDRDM off, closed shell", UJSDRDM, false, false, 1.0, none,
       "***ERROR: not unrestricted data\n"},
      // The density's checks come before the axis test.
      {"UJSDRDM on, closed shell, zero axis", UJSDRDM, true, false, 0.0, none,
       "***ERROR: not unrestricted data\n"},
      {"UJSPCDR no memory", UJSPCDR, false, true, 0.0, [] { ATOM_WORK_LIMIT = 0; },
       "# UJSPCDR: ERROR ALLOCATING    1    1    1    1\n"},
      {"UJSPCDR only the tensors too large", UJSPCDR, false, true, 1.0,
       [] { ATOM_WORK_LIMIT = 12 * 3; }, "# UJSPCDR: ERROR ALLOCATING    1    0    0    0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_sample_basis();
    if (c.open)
      set_unrestricted(3, 2);
    else
      set_closed_shell(3, 5);
    // Has to follow set_sample_basis(), which resets the switches along with the rest of the
    // module.
    VESPILO.switches.USE_DM = c.use_dm;
    ATOM_WORK = AtomWork{};  // as before the first call after a load
    c.spoil();
    double T[36], J[12], Q[3] = {0, 0, c.qz};
    auto r = capture_stop([&] { c.f(0.1, 0.2, 0.3, T, J, Q, true); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, c.out);
    // Lifted before the next pass reloads the basis, since that calls prepare_atom_work().
    ATOM_WORK_LIMIT = std::size_t(-1);
  }
}

}  // namespace
}  // namespace karvo::data
