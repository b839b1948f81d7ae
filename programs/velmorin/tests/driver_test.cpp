/*
 * Runs the driver on H2 data and compares the grid it leaves in vm::run_grid() with values worked
 * out another way. The kernel test calls the analysis routine behind each property at the same
 * points. Others use integrals with known results, numerical derivatives or the printed text. The
 * order matters: a run comes first, then carica() loads the data for the direct kernel calls, then
 * expect_grid walks the points. The grid is shared state that the next run replaces, so a test
 * comparing two runs copies the first.
 */
#include <algorithm>
#include <cmath>
#include <functional>

#include "analysis/current/cdtdr.h"
#include "analysis/current/efield.h"
#include "analysis/current/jbdr.h"
#include "analysis/current/scalars.h"
#include "analysis/data/density.h"
#include "analysis/data/nci.h"
#include "analysis/data/nucdip.h"
#include "analysis/data/numderiv.h"
#include "programs/velmorin/tests/velmorin_fixture.h"
#include "runtime/format.h"

namespace velmorin_test {
namespace {

namespace cur = karvo::current;
namespace dat = karvo::data;

// Grid point (i, j, k) of a run's grid, coordinates by repeated addition.
struct Points {
  std::vector<double> x, y, z;
  explicit Points(const vm::Grid& g) {
    auto axis = [&g](std::vector<double>& v, int n, double lo) {
      // The coordinate is accumulated instead of computed as lo + i * DELTA because the two can
      // differ in the last bit. From -1.2 in steps of 0.5 such a difference would be enough to
      // fail the cases that ask for exact equality.
      double c = lo;
      for (int i = 0; i < n; ++i, c += g.DELTA) v.push_back(c);
    };
    axis(x, g.NX, g.XMIN);
    axis(y, g.NY, g.YMIN);
    axis(z, g.NZ, g.ZMIN);
  }
};

// Every grid point of the last run against f(q), within tol(v, q).
void expect_grid(const std::function<double(const double*)>& f,
                 const std::function<double(double, const double*)>& tol, const std::string& what) {
  const vm::Grid& g = vm::run_grid();
  // A grid without points would pass the loops below without a single comparison.
  ASSERT_GT(g.points(), 0) << what;
  Points p(g);
  int bad = 0;
  for (int i = 0; i < g.NX; ++i)
    for (int j = 0; j < g.NY; ++j)
      for (int k = 0; k < g.NZ; ++k) {
        const double q[3] = {p.x[i], p.y[j], p.z[k]};
        const double want = f(q), got = g.SCALAR_GRID[g.at(i, j, k)];
        const double t = tol(want, q);
        // A tolerance of zero asks for equality. Both tests are written as a negated success, so a
        // NaN on either side counts as a mismatch.
        if (t == 0.0 ? !(got == want) : !(std::fabs(got - want) <= t)) {
          // Only the first three mismatches are printed in full; the total is still checked after
          // the loops.
          if (++bad < 4) ADD_FAILURE() << what << " at " << q[0] << " " << q[1] << " " << q[2] << ": " << got
                                       << " want " << want;
        }
      }
  EXPECT_EQ(bad, 0) << what;
}

// Six by five by six points, 180 in all: x from -1 to 1.5, y from -1 to 1 and z from -1.2 to 1.3,
// in steps of 0.5.
const std::vector<std::string> kBox = {"-p", "0.5", "-x", "-1", "1.5", "-y", "-1", "1", "-z", "-1.2", "1.3"};

// The box goes after the caller's words, so the property name stays the first argument.
std::vector<std::string> with_box(std::vector<std::string> a) {
  a.insert(a.end(), kBox.begin(), kBox.end());
  return a;
}

class OnH2Values : public OnH2 {
 protected:
  // The run, then the data loaded again for the kernels the test calls.
  void run_ok(const std::vector<std::string>& args) {
    const Outcome o = run(with_box(args));
    ASSERT_EQ(o.code, 0) << o.out;
    out_ = o.out;
    dat::carica();
  }
  std::string out_;
};

// Returning 0.0 selects the equality branch of expect_grid.
double exact(double, const double*) { return 0.0; }

// The field words are appended, so element 0 remains the property name that the test uses as its
// label.
std::vector<std::string> with_field(const std::vector<std::string>& field, std::vector<std::string> a) {
  a.insert(a.end(), field.begin(), field.end());
  return a;
}

TEST_F(OnH2Values, EveryFamilyEqualsItsKernel) {
  // The same numbers as the text in field, so driver and kernel see one field. Its length is 1:
  // 0.36 + 0.64.
  double B[3] = {0.0, 0.6, 0.8};
  double co[3] = {0.0, 0.0, 0.0};
  const std::vector<std::string> field = {"-B", "0", "0.6", "0.8"};
  // Length of three consecutive numbers. For the density kernels it is given D + 1, because D[1]
  // to D[3] hold the gradient.
  auto norm = [](const double* g) { return std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]); };
  struct Case {
    std::vector<std::string> args;
    std::function<double(const double*)> f;
    std::function<double(double, const double*)> tol;
  };
  // Block kernels: within 1e-13 (|v| + m), m the largest term they sum.
  auto block = [](double scale) {
    // The scale is captured by value because the returned function outlives this call. With scale
    // 1 and a value of 0.3 the tolerance is 1.3e-13.
    return [scale](double v, const double*) { return 1e-13 * (std::fabs(v) + scale); };
  };
  // The kernel arguments mirror the settings. Without options the component is 0 and the method 2,
  // the defaults of JCMP and METH; -j ROT passes component 1, -j DIA component 2, and -m CO method
  // 0.
  const std::vector<Case> cases = {
      {{"RHO"}, [](const double* q) { double D[20]; return dat::RODR(q[0], q[1], q[2], D, 0); }, block(1.0)},
      {{"GRADRHO"}, [&](const double* q) { double D[20]; dat::RODR(q[0], q[1], q[2], D, 1); return norm(D + 1); },
       block(1.0)},
      {{"LAPLRHO"},
       [](const double* q) { double D[20]; dat::RODR(q[0], q[1], q[2], D, 2); return D[4] + D[5] + D[6]; },
       [](double, const double* q) {
         double D[20];
         dat::RODR(q[0], q[1], q[2], D, 2);
         // The three second derivatives can cancel, so the tolerance follows the largest of them
         // and not their sum. Terms of 5, -4.9 and -0.1 add up to 0 but still allow 5e-12.
         return 1e-12 * std::max({std::fabs(D[4]), std::fabs(D[5]), std::fabs(D[6])});
       }},
      {{"NCI"}, [](const double* q) { double s; return dat::NCI(q[0], q[1], q[2], s); }, exact},
      {{"GRADRHON2"}, [&](const double* q) { double D[20]; dat::JBDRNUM(q[0], q[1], q[2], D, 2); return norm(D + 1); },
       exact},
      {{"MO"}, [](const double* q) { return cur::MODR(q[0], q[1], q[2]); }, exact},
      {{"ACID"}, [&](const double* q) { return cur::AACID(q[0], q[1], q[2], 0, 2, co, 0); }, exact},
      {{"SIGt"}, [&](const double* q) { return std::sqrt(cur::AACID(q[0], q[1], q[2], 0, 2, co, 1)); }, exact},
      {{"VARTA", "-j", "ROT"}, [&](const double* q) { return cur::AACID(q[0], q[1], q[2], 1, 2, co, 4); }, exact},
      {{"IIT", "-m", "CO", "-g", "0.5", "0", "0"},
       [&](const double* q) { double o[3] = {0.5, 0, 0}; return cur::OJSCAL(q[0], q[1], q[2], 0, 0, o, 3); }, exact},
      {{"SIGv"}, [&](const double* q) { return std::sqrt(cur::AAVT(q[0], q[1], q[2], 0, 2, co, 1)); }, exact},
      {{"TVCD"}, [&](const double* q) { return cur::OVSCAL(q[0], q[1], q[2], 0, 2, co, 1); }, exact},
      {{"DENFOR"}, [&](const double* q) { double F[12]; return cur::FDENDR(q[0], q[1], q[2], F, 0, 2, co, true); },
       exact},
      {with_field(field, {"DIV_JB"}),
       [&](const double* q) {
         double J[12];
         cur::JBDR(q[0], q[1], q[2], J, B, 0, 2, co, true);
         // J starts with the three vector components, followed by nine derivatives. Slots 3, 7 and
         // 11 are the diagonal of that 3 by 3 block, so their sum is the divergence.
         return J[3] + J[7] + J[11];
       },
       exact},
      {with_field(field, {"DIV_JN4", "-j", "DIA"}),
       [&](const double* q) {
         double J[12];
         cur::JBDRN(q[0], q[1], q[2], J, B, 2, 2, co, 4);
         return J[3] + J[7] + J[11];
       },
       exact},
      {with_field(field, {"DVNC"}),
       [&](const double* q) {
         // The kernel gets a copy of the field, so B keeps its values for the other cases whatever
         // happens to b.
         double T[36], J[12], b[3] = {B[0], B[1], B[2]};
         dat::JNLDR(q[0], q[1], q[2], T, J, b, true);
         return J[3] + J[7] + J[11];
       },
       exact},
      {{"ANAPOL_JB_yy", "-R_I", "0", "0", "0.7"},
       [&](const double* q) {
         double T[9], R[3] = {0, 0, 0.7};
         cur::ANAJBDR(q[0], q[1], q[2], 2, R, T);
         // Slot 4 is the middle of the nine numbers, the yy element.
         return T[4];
       },
       exact},
      {{"MSD_av", "-R_I", "0", "0", "0.7"},
       [&](const double* q) {
         const double R[3] = {0, 0, 0.7};
         return cur::MSDDR(q[0], q[1], q[2], R, 0, 0, 0, 2, co);
       },
       exact},
      {with_field(field, {"JBMOD"}),
       [&](const double* q) {
         double J[3];
         cur::JBDR(q[0], q[1], q[2], J, B, 0, 2, co, false);
         return norm(J);
       },
       block(0.1)},
      {{"JB_zz", "-j", "1"},
       [&](const double* q) {
         double TA[9], TB[9];
         cur::CDTDR(q[0], q[1], q[2], TA, TB, 2, co, false);
         // With -j 1 the expected value comes from TA alone; the TRA case below takes TB alone,
         // and the case without -j adds the two.
         return TA[8];
       },
       block(0.1)},
      {{"JB_xy", "-m", "CO"},
       [&](const double* q) {
         double TA[9], TB[9];
         cur::CDTDR(q[0], q[1], q[2], TA, TB, 0, co, false);
         // The xy element is slot 3, not 1: the first letter runs fastest, 0 + 3 * 1.
         return TA[3] + TB[3];
       },
       block(0.1)},
      {{"JB_tr", "-j", "TRA"},
       [&](const double* q) {
         double TA[9], TB[9];
         cur::CDTDR(q[0], q[1], q[2], TA, TB, 2, co, false);
         return TB[0] + TB[4] + TB[8];
       },
       block(0.1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    run_ok(c.args);
    expect_grid(c.f, c.tol, c.args[0]);
  }
}

// With -Tra 1 0 0 the value stored for x = -1 is the density at x = 0, while the saved header
// keeps the limits -1 and 1.5.
TEST_F(OnH2Values, TranslationMovesTheEvaluationPointNotTheBox) {
  run_ok({"RHO", "-Tra", "1", "0", "0", "-svcb", "shifted.grid"});
  expect_grid([](const double* q) { double D[20]; return dat::RODR(q[0] + 1.0, q[1], q[2], D, 0); },
              [](double v, const double*) { return 1e-13 * (std::fabs(v) + 1.0); }, "RHO -Tra");
  vm::Grid back;
  std::string title;
  vm::read_grid_file("shifted.grid", back, title);
  EXPECT_EQ(back.XMIN, -1.0);
  EXPECT_EQ(back.XMAX, 1.5);
  // The file stores the doubles in binary, so the values must come back bit for bit.
  EXPECT_EQ(back.SCALAR_GRID, vm::run_grid().SCALAR_GRID);
}

TEST_F(OnH2Values, ShieldingDensityIntegratesInPpm) {
  run_ok({"MSD_av", "-R_I", "0", "0", "0.7"});
  const vm::Grid& g = vm::run_grid();
  double sum = 0.0;
  for (int i = 0; i < g.NX; ++i)
    for (int j = 0; j < g.NY; ++j)
      for (int k = 0; k < g.NZ; ++k) sum += g.SCALAR_GRID[g.at(i, j, k)];
  const double c = 137.035999084;
  const std::string want = karvo::rt::ff("(A, ES13.5, 1X, A)", " integrale .... =",
                                         sum * (1e6 / (c * c)) * 0.125, "ppm");
  EXPECT_TRUE(has_line(out_, want.substr(0, want.size() - 1))) << out_;
  EXPECT_TRUE(has_line(out_, " Molecular weight.....=    2.0159400")) << out_;
}

TEST_F(OnH2, IndependentChecksOnALargeFineBox) {
  const std::vector<std::string> box = {"-p", "0.1", "-x", "-6", "6", "-y", "-6", "6", "-z", "-6.7", "6.7"};
  auto args = [&box](const char* p1) {
    std::vector<std::string> a{p1};
    a.insert(a.end(), box.begin(), box.end());
    return a;
  };
  Outcome o = run(args("RHO"));
  ASSERT_EQ(o.code, 0) << o.out;
  // Counts include both ends: 12 / 0.1 + 1 = 121 and 13.4 / 0.1 + 1 = 135.
  EXPECT_TRUE(has_line(o.out, " dimensione parallelepipedo = 121 * 121 * 135"));
  // The density integrates to the two electrons of H2. The box must be wide enough for the tails
  // outside it to stay below the tolerance.
  EXPECT_NEAR(integral_of(o.out), 2.0, 1e-4);
  // A copy, since the runs that follow replace the grid.
  const std::vector<double> rho = vm::run_grid().SCALAR_GRID;
  o = run(args("LAPLRHO"));
  ASSERT_EQ(o.code, 0) << o.out;
  // By the divergence theorem this integral equals the flux of the density gradient through the
  // box faces, which is close to zero this far out.
  EXPECT_NEAR(integral_of(o.out), 0.0, 1e-4);
  o = run(args("GRADRHO"));
  ASSERT_EQ(o.code, 0);
  const std::vector<double> grad = vm::run_grid().SCALAR_GRID;
  o = run(args("GRADRHON2"));
  ASSERT_EQ(o.code, 0);
  const std::vector<double>& num = vm::run_grid().SCALAR_GRID;
  ASSERT_EQ(num.size(), grad.size());
  int bad = 0;
  // The density is part of the tolerance because the gradient alone vanishes at stationary points,
  // where the numerical one keeps a small error. A NaN also counts as bad.
  for (std::size_t p = 0; p < num.size(); ++p)
    if (!(std::fabs(num[p] - grad[p]) <= 1e-8 * (rho[p] + grad[p]))) ++bad;
  EXPECT_EQ(bad, 0);
}

TEST_F(OnH2Values, DivergenceEqualsFivePointDifferences) {
  run_ok({"DIV_JB", "-B", "1", "0", "0", "-x", "-0.9", "0.6", "-y", "-0.45", "0.6", "-z", "-0.3", "1.2"});
  double B[3] = {1, 0, 0}, co[3] = {0, 0, 0};
  expect_grid(
      [&](const double* q) {
        const double h = 1e-3;
        double div = 0.0;
        for (int a = 0; a < 3; ++a) {
          double J[4][3];
          const double step[4] = {2 * h, h, -h, -2 * h};
          for (int s = 0; s < 4; ++s) {
            double r[3] = {q[0], q[1], q[2]};
            r[a] += step[s];
            cur::JBDR(r[0], r[1], r[2], J[s], B, 0, 2, co, false);
          }
          // Five-point central difference, with step listing the offsets 2h, h, -h and -2h. For a
          // component equal to its own coordinate it gives (-2h + 8h + 8h - 2h) / 12h = 1. Only
          // the derivative of component a along axis a enters.
          div += (-J[0][a] + 8 * J[1][a] - 8 * J[2][a] + J[3][a]) / (12 * h);
        }
        return div;
      },
      [&](double, const double* q) {
        double J[12];
        cur::JBDR(q[0], q[1], q[2], J, B, 0, 2, co, true);
        double m = 0.0;
        // The divergence is a sum of terms that largely cancel, so the scale is the largest single
        // derivative. A value of 0.2 allows 2e-8, and the 1e-14 covers points where the
        // derivatives vanish.
        for (int k = 3; k < 12; ++k) m = std::max(m, std::fabs(J[k]));
        return 1e-7 * m + 1e-14;
      },
      "DIV_JB");
}

TEST_F(OnH2, StopsOfTheDriver) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The last two cases ask for more memory than can be had. Even a cube one bohr wide holds about
  // 1e12 points at a step of 1e-4, some 8 TB of doubles.
  const std::vector<Case> cases = {
      {{"JBQ", "-p", "1"}, "OJSCAL: KVAR non valido"},
      {{"GRADRHON4", "-p", "1"}, " DERIV CAN BE ONLY 1,2 OR 3 "},
      {{"RHO", "-p", "1e-6"}, " not allocated"},
      {{"RHO", "-p", "1e-4"}, " not allocated"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.code, 1) << c.args[0];
    EXPECT_NE(o.out.find(c.message), std::string::npos) << o.out;
  }
}

// The box has two points, x = 0 and x = 1, so the message must appear twice between the brackets
// of the progress line. The run still ends normally, with zero at both points.
TEST_F(OnH2, SpinDensityOfClosedShellDataPrintsAtEveryPoint) {
  const Outcome o = run({"SRHO", "-p", "1", "-x", "0", "1", "-y", "0", "0", "-z", "0", "0"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find("                [  spin density not available for RCS \n"
                       "+  spin density not available for RCS \n"
                       "+]\n"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(vm::run_grid().SCALAR_GRID, (std::vector<double>{0.0, 0.0}));
}

}  // namespace
}  // namespace velmorin_test
