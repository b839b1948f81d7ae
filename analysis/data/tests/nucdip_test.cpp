/*
 * Checks the closed-shell routine JNLDR and the unrestricted UJNLDR, which fill a tensor T and a
 * current J at a point from the wavefunction held in the global VESPILO. Results are compared with
 * a closed form, finite differences, each other and altered molecules, and the last test covers
 * the stops. A test first loads a basis, then orbitals, and only then calls the routine. T and J
 * hold a value block of 9 and 3 numbers followed by three derivative blocks of the same size, and
 * the caller's axis Q is replaced by Q / |Q|^3.
 */
#include "analysis/data/nucdip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "analysis/data/atomwork.h"
#include "analysis/data/elements.h"
#include "analysis/data/tests/pointdata.h"
#include "analysis/data/tests/stop_capture.h"
#include "analysis/data/vespilo.h"

namespace karvo::data {
namespace {

using namespace pointdata;
using testing_support::capture_stop;

using Current = void (*)(double, double, double, double*, double*, double*, bool);

// Pairs a routine with the orbitals it accepts; open selects unrestricted data in load().
struct Kind {
  const char* name;
  Current f;
  bool open;
};
// Some tests take the first entry as the closed-shell one, so JNLDR has to stay first.
const Kind KINDS[] = {{"JNLDR", JNLDR, false}, {"UJNLDR", UJNLDR, true}};

// The basis goes first: set_sample_basis() replaces the whole module, and the orbital setters size
// their arrays from its NBASIS.
void load(const Kind& k) {
  set_sample_basis();
  if (k.open)
    set_unrestricted(3, 2);
  else
    set_closed_shell(3, 5);
}

class NucDipTest : public ::testing::Test {
 protected:
  // ATOM_WORK_LIMIT lives outside VESPILO and needs its own reset; size_t(-1) is the largest
  // value, so nothing is refused.
  void TearDown() override {
    ATOM_WORK_LIMIT = std::size_t(-1);
    VESPILO = Vespilo{};
  }
};

// One hydrogen with one s function: RHO = 2 (C0 chi)^2 and
// J = (q_x + q_y + q_z) RHO mu_H (n x s) / |s|^3, n = (1, 1, 1).
TEST_F(NucDipTest, OneAtomMatchesTheClosedForm) {
  const double a = 0.9, c = 0.7, c0 = 0.8;
  set_basis({{"H ", 0.2, -0.1, 0.3, 1.0}}, {{0, 0, 0, 0, {{a, c}}}});
  set_closed_shell(1, 1);
  // Has to follow set_closed_shell(), which fills C0 with its own coefficients.
  C0(0, 0) = c0;
  double mu, spin;
  int massnum;
  Nuc_g_fact("H ", mu, spin, massnum);
  // With a zero moment both sides of the comparisons would vanish and the test would prove
  // nothing.
  ASSERT_NE(mu, 0.0);
  const double r[3] = {0.9, 0.4, -0.5};
  const double s[3] = {r[0] - 0.2, r[1] + 0.1, r[2] - 0.3};
  const double q2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
  const double chi = c * std::exp(-a * q2), rho = 2 * c0 * c0 * chi * chi;
  // Here s = (0.7, 0.5, -0.8), so n x s = (-1.3, 1.5, -0.2) and |s|^2 = 1.38.
  const double n[3] = {1, 1, 1};
  const double cross[3] = {n[1] * s[2] - n[2] * s[1], n[2] * s[0] - n[0] * s[2],
                           n[0] * s[1] - n[1] * s[0]};
  double Q[3] = {0.6, 0.0, 0.8}, T[9], J[3];
  JNLDR(r[0], r[1], r[2], T, J, Q, false);
  for (int j = 0; j < 3; ++j) {
    const double v = mu * cross[j] / (q2 * std::sqrt(q2));
    // The three columns of T are equal here, so J = T Q is one column times 0.6 + 0.0 + 0.8; Q has
    // unit length and is not rescaled.
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(T[j + 3 * col], rho * v, 1e-14);
    EXPECT_NEAR(J[j], (0.6 + 0.8) * rho * v, 1e-14);
  }
}

TEST_F(NucDipTest, DerivativeBlocksMatchFiniteDifferences) {
  for (const Kind& k : KINDS) {
    SCOPED_TRACE(k.name);
    load(k);
    expect_blocks_match_fd(
        [&k](double x, double y, double z, double* o) {
          // Each evaluation gets its own Q because the routine writes to it.
          double Q[3] = {0.48, -0.6, 0.64}, J[12];
          k.f(x, y, z, o, J, Q, true);
        },
        9, "T");
    expect_blocks_match_fd(
        [&k](double x, double y, double z, double* o) {
          double Q[3] = {0.48, -0.6, 0.64}, T[36];
          k.f(x, y, z, T, o, Q, true);
        },
        3, "J");
  }
}

// Unrestricted data with equal alpha and beta orbitals carry the closed-shell
// density: both routines agree, on both routes.
TEST_F(NucDipTest, UnrestrictedMatchesClosedShellForEqualSpins) {
  for (bool dm : {false, true}) {
    SCOPED_TRACE(dm ? "density matrices" : "orbitals");
    for (const auto& p : POINTS) {
      double T1[36], J1[12], T2[36], J2[12], Q1[3] = {0, 1, 0}, Q2[3] = {0, 1, 0};
      set_sample_basis();
      set_closed_shell(3, 3);
      // Set after the basis is loaded, since set_basis() starts from a default Vespilo and would
      // drop the switch.
      VESPILO.switches.USE_DM = dm;
      JNLDR(p[0], p[1], p[2], T1, J1, Q1, true);
      set_unrestricted(3, 3, true);
      VESPILO.switches.USE_DM = dm;
      UJNLDR(p[0], p[1], p[2], T2, J2, Q2, true);
      expect_close(T2, T1, 36, 1e-12, "T");
      expect_close(J2, J1, 12, 1e-12, "J");
    }
  }
}

TEST_F(NucDipTest, AxisIsReplacedByQOverItsCubedLength) {
  for (const Kind& k : KINDS) {
    SCOPED_TRACE(k.name);
    load(k);
    const auto& p = POINTS[0];
    // The length-2 axis becomes 2 / 2^3 = 0.25 and the unit axis stays 1. J is linear in the axis,
    // so J2 is a quarter of Ju in the derivative blocks too.
    double T[36], Ju[12], J2[12], Qu[3] = {0, 0, 1}, Q2[3] = {0, 0, 2};
    k.f(p[0], p[1], p[2], T, Ju, Qu, true);
    k.f(p[0], p[1], p[2], T, J2, Q2, true);
    EXPECT_EQ(Qu[2], 1.0);
    EXPECT_EQ(Q2[0], 0.0);
    EXPECT_EQ(Q2[1], 0.0);
    EXPECT_EQ(Q2[2], 0.25);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(J2[i], Ju[i] / 4, 1e-15 * (1 + std::fabs(Ju[i])));
  }
}

TEST_F(NucDipTest, AtomsWithoutMomentContributeNothing) {
  set_basis({{"AR", 0, 0, 0, 18}, {"FE", 0.3, -0.2, 1.4, 26}, {"CL", -1.1, 0.5, -0.4, 17}},
            sample_functions());
  set_closed_shell(3, 5);
  double T[36], J[12], Q[3] = {1, 0, 0};
  JNLDR(0.3, 0.2, 0.1, T, J, Q, true);
  for (double v : T) EXPECT_EQ(v, 0.0);
  for (double v : J) EXPECT_EQ(v, 0.0);
}

// At a nucleus its own term is dropped: the result is finite and equals that
// of the same molecule with a moment-free atom there.
TEST_F(NucDipTest, AtANucleusItsOwnTermIsZero) {
  for (const Kind& k : KINDS) {
    SCOPED_TRACE(k.name);
    load(k);
    // Read back from COORD so that the distance to centre 1 is exactly zero.
    const double x = COORD(0, 1), y = COORD(1, 1), z = COORD(2, 1);
    double T[36], J[12], Q[3] = {0.6, 0.8, 0};
    k.f(x, y, z, T, J, Q, true);
    for (double v : T) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NE(T[0], 0.0);
    // Only the symbol changes, blank-padded to six characters as set_basis() stores it. Basis and
    // orbitals stay, so the two runs must agree exactly, hence the zero tolerance.
    VESPILO.atoms.SYMB[1] = "AR    ";
    double T0[36], J0[12], Q0[3] = {0.6, 0.8, 0};
    k.f(x, y, z, T0, J0, Q0, true);
    expect_close(T, T0, 36, 0.0, "T");
    expect_close(J, J0, 12, 0.0, "J");
  }
}

TEST_F(NucDipTest, WithoutDerivativesNothingBeyondTheValueIsWritten) {
  load(KINDS[0]);
  double T[36], J[12], Q[3] = {0, 0, 1};
  std::fill(T, T + 36, 1e300);
  std::fill(J, J + 12, 1e300);
  JNLDR(0.1, 0.2, 0.3, T, J, Q, false);
  // Tests both directions: entries 0 to 8 must have lost the marker, and 9 to 35 must still hold
  // it.
  for (int k = 0; k < 36; ++k) EXPECT_EQ(T[k] == 1e300, k >= 9) << k;
  for (int k = 0; k < 12; ++k) EXPECT_EQ(J[k] == 1e300, k >= 3) << k;
}

TEST_F(NucDipTest, FailuresStopWithTheirMessages) {
  struct Case {
    const char* what;
    Current f;
    bool open;
    std::function<void()> spoil;
    double qz;
    std::string out;
  };
  const auto none = [] {};
  // The four numbers in an allocation message are one flag per request, 1 for a failed one. The
  // last two cases pair a routine with the other kind of orbitals.
  const Case cases[] = {
      {"JNLDR short axis", JNLDR, false, none, 1e-7, " JNLDR: QMOD = 0\n"},
      {"UJNLDR zero axis", UJNLDR, true, none, 0.0, " UJNLDR: QMOD = 0\n"},
      {"JNLDR no memory", JNLDR, false, [] { ATOM_WORK_LIMIT = 0; }, 1.0,
       "# JNLDR: ERROR ALLOCATING    1    1    1    1\n"},
      // Only the per-atom tensors do not fit; all four are requested.
      {"UJNLDR tensors too large", UJNLDR, true, [] { ATOM_WORK_LIMIT = 12 * 3; }, 1.0,
       "# UJNLDR: ERROR ALLOCATING    1    0    0    0\n"},
      {"JNLDR, unrestricted data", JNLDR, true, none, 1.0,
       "***ERROR: not restricted closed shell data\n"},
      {"UJNLDR, closed-shell data", UJNLDR, false, none, 1.0, "***ERROR: not unrestricted data\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(Kind{c.what, c.f, c.open});
    ATOM_WORK = AtomWork{};  // as before the first call after a load
    // Comes after the load and the emptied work arrays, so the routine has to request memory under
    // the new limit.
    c.spoil();
    // T starts at zero so that a nonzero T[0] after the stop shows it had been formed.
    double T[36] = {}, J[12], Q[3] = {0, 0, c.qz};
    auto r = capture_stop([&] { c.f(0.1, 0.2, 0.3, T, J, Q, true); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, c.out);
    if (c.qz < 1e-6) {
      EXPECT_NE(T[0], 0.0);  // the axis is tested after T is formed
    }
    // Lifted before the next pass, because load() calls prepare_atom_work() again.
    ATOM_WORK_LIMIT = std::size_t(-1);
  }
  // A symbol missing from the moment table stops in the atom loop.
  load(KINDS[0]);
  VESPILO.atoms.SYMB[2] = "QQ    ";
  auto r = capture_stop([] {
    double T[36], J[12], Q[3] = {0, 0, 1};
    JNLDR(0.1, 0.2, 0.3, T, J, Q, true);
  });
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Nuc_g_fact"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace karvo::data
