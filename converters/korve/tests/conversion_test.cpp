// What the conversion writes and prints: fort.30 from the log's amplitude
// lines, fort.3 and fort.11 of the psi4 files against psi4's own density,
// the sum rules and the perturbed orbitals of the model, and the stops that
// leave the files of an earlier run alone.
#include <cstring>

#include "analysis/data/density.h"
#include "runtime/format.h"
#include "converters/korve/tests/support.h"

namespace karvo::korve {
namespace {

using namespace testing_support;
using data::VESPILO;

// Converts small data sets with run() and checks the results by three routes: raw records of the
// fort files, lines of the printed output, and the data that load() reads back into the global
// VESPILO. overlap() and integrated_density() work on that global, so load() must have succeeded
// before either is called; they recompute norms and electron counts independently of the
// converter. Tests of refused input look at the directory after the run, several against a
// snapshot taken before it. Some tests near the end call single routines directly with small
// hand-made arguments.
class KorveConversion : public ::testing::Test {
 protected:
  // VESPILO outlives a test, so what load() put there is cleared here; otherwise a later test
  // could pass on values left by an earlier one.
  void TearDown() override {
    data::SCARICA();
    VESPILO = data::Vespilo{};
  }
  TempDir dir_;
};

TEST_F(KorveConversion, ExcitationRecordsFromTheAmplitudeLines) {
  copy_data({"model.log", "model.fchk"});
  const Outcome r = run({"-i", "model"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::vector<std::string> rec = records("fort.30");
  const int n = 9;  // NOCC 1, NVIRT 9
  // Two records of one integer, 0 and the number of states 3, then one record per state. Each of
  // those holds 1 + 2 * 9 = 19 doubles, 152 bytes: the energy, nine S values and nine T values.
  ASSERT_EQ(rec.size(), 3u + 2u);
  int32_t v[2];
  std::memcpy(&v[0], rec[0].data(), 4);
  std::memcpy(&v[1], rec[1].data(), 4);
  EXPECT_EQ(rec[0].size(), 4u);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 3);
  for (int s = 0; s < 3; ++s) {
    ASSERT_EQ(rec[2 + s].size(), 8u * (1 + 2 * n));
    // The log's energy in eV divided by the eV in a hartree, about 1.0000006. The comparison is
    // exact, so the converter must divide by this very constant.
    EXPECT_EQ(r8_at(rec[2 + s], 0), 27.2114 / 27.21138386);
  }
  // With X from a "->" line and Y from a "<-" line, S is sqrt(2) * (X + Y) and T is sqrt(2) * (X -
  // Y). For 0.7 and 0.1 that is about 1.1314 and 0.8485; with Y = -0.15 alone the two differ in
  // sign.
  const double r2 = std::sqrt(2.0);
  struct {
    int state, k;
    double S, T;
  } cases[] = {
      {0, 0, r2 * (0.7 + 0.1), r2 * (0.7 - 0.1)},  // both directions
      {0, 1, r2 * 0.2, r2 * 0.2},                  // "->" only
      {0, 2, 0.0, 0.0},                            // not listed
      {1, 2, r2 * 0.65, r2 * 0.65},                // the later line replaces
      {1, 3, r2 * -0.15, -r2 * -0.15},             // "<-" only
      {2, 8, r2 * -0.3, r2 * -0.3},                // the last virtual orbital
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state * 100 + c.k);
    // Slot 0 is the energy, so virtual orbital k has S in slot 1 + k and T nine further on: k = 8
    // reads slots 9 and 18.
    EXPECT_DOUBLE_EQ(r8_at(rec[2 + c.state], 1 + c.k), c.S);
    EXPECT_DOUBLE_EQ(r8_at(rec[2 + c.state], 1 + n + c.k), c.T);
  }
}

TEST_F(KorveConversion, LogStops) {
  copy_data({"model.log", "model.fchk"});
  const std::string log = read_text("model.log");
  // Each case damages one place of a good log. The model has 1 + 9 = 10 orbitals, so 10 is the
  // last valid target of an amplitude and 11 must be refused.
  struct {
    std::string text, message;
  } cases[] = {
      {replaced(log, "NBE=     1", "NBE=     0"), "No closed shell"},
      {replaced(log, "       1 -> 10", "       1 -> 11"), "read_amps: amplitude"},
      {replaced(log, "       1 -> 10", "     *** -> 10"), " read_amps: impossibile tradurre asterischi"},
      // Else the virtual orbital's number would be read as the coefficient.
      {replaced(log, "       1 ->  3         0.20000", "       1 ->  3"), "has no coefficient"},
      {replaced(log, " Excitation energies and oscillator strengths:", ""), "Got an EOF reading Gau_log_file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    write_text("model.log", c.text);
    const Outcome r = run({"-i", "model"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(dir_.scratch().files().size(), 2u);
  }
  // No excited states: the state-count stop, not a division by zero.
  std::string none = log;
  // The replacement has the same 13 characters, so the columns stay put, and it no longer matches
  // the search, which is what ends the loop.
  for (std::size_t at; (at = none.find("Excited State")) != std::string::npos;) none.replace(at, 13, "Excited Stale");
  write_text("model.log", none);
  {
    const Outcome r = run({"-i", "model"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has_line(r.out, "N.ETran State Value/NRES<>16      48       0")) << r.out;
    EXPECT_FALSE(fs::exists("fort.30"));
  }
  // A log that ends inside the amplitude lines ends the last state there.
  write_text("model.log", log.substr(0, log.find("\n\n Normal termination")));
  const Outcome r = run({"-i", "model"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(records("fort.30").size(), 5u);
}

// Overlap of two Cartesian Gaussians, one dimension, by the binomial
// expansion about the product centre.
double overlap1d(int i, int j, double a, double b, double A, double B) {
  // The product of the two Gaussians is one Gaussian of exponent p centred at P, which lies
  // between A and B weighted by the exponents.
  const double p = a + b, P = (a * A + b * B) / p;
  double s = 0.0;
  for (int u = 0; u <= i; ++u)
    for (int v = 0; v <= j; ++v) {
      const int n = u + v;
      // About P an odd power integrates to zero. An even n gives (n-1)!! / (2p)^(n/2): 1 / (2p)
      // for n = 2 and 3 / (2p)^2 for n = 4.
      if (n % 2) continue;
      double dfact = 1.0;
      for (int k = n - 1; k > 0; k -= 2) dfact *= k;
      const double binom = std::tgamma(i + 1) / (std::tgamma(u + 1) * std::tgamma(i - u + 1)) * std::tgamma(j + 1) /
                           (std::tgamma(v + 1) * std::tgamma(j - v + 1));
      s += binom * std::pow(P - A, i - u) * std::pow(P - B, j - v) * dfact / std::pow(2.0 * p, n / 2);
    }
  return s * std::sqrt(M_PI / p) * std::exp(-a * b / p * (A - B) * (A - B));
}

// The overlap matrix of the loaded basis.
std::vector<double> overlap() {
  const int nb = VESPILO.counts.NBASIS;
  const auto& B = VESPILO.basis;
  std::vector<double> S(std::size_t(nb) * nb, 0.0);
  for (int i = 0; i < nb; ++i)
    for (int j = 0; j < nb; ++j) {
      double s = 0.0;
      for (int k = B.FIRST[i]; k <= B.LAST[i]; ++k)
        for (int m = B.FIRST[j]; m <= B.LAST[j]; ++m) {
          // Columns of PRIM as used here: 0 to 2 the centre, 3 the exponent, 4 the coefficient
          // with its normalisation already in it. No further norm is applied, so a wrong one in
          // the file shows up in S.
          double t = data::PRIM(k, 4) * data::PRIM(m, 4);
          const int lk[3] = {B.LX[k], B.LY[k], B.LZ[k]}, lm[3] = {B.LX[m], B.LY[m], B.LZ[m]};
          for (int c = 0; c < 3; ++c)
            t *= overlap1d(lk[c], lm[c], data::PRIM(k, 3), data::PRIM(m, 3), data::PRIM(k, c), data::PRIM(m, c));
          s += t;
        }
      S[i + std::size_t(nb) * j] = s;
    }
  return S;
}

// Gauss-Legendre nodes and weights on [-1, 1], by Newton's method.
void gauss_legendre(int n, std::vector<double>& x, std::vector<double>& w) {
  x.assign(std::size_t(n), 0.0);
  w.assign(std::size_t(n), 0.0);
  for (int i = 0; i < n; ++i) {
    double z = std::cos(M_PI * (i + 0.75) / (n + 0.5)), dp = 0.0;
    for (int it = 0; it < 100; ++it) {
      // Three-term recurrence: after the loop p1 is P_n(z) and p0 is P_(n-1)(z), the pair the
      // derivative below needs.
      double p0 = 1.0, p1 = z;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (z * p1 - p0) / (z * z - 1.0);
      const double dz = p1 / dp;
      z -= dz;
      if (std::fabs(dz) < 1e-15) break;
    }
    x[std::size_t(i)] = z;
    // For n = 2 the roots are +-0.577 and dp is +-1.732, so each weight is 2 / (0.6667 * 3) = 1
    // and the two add up to the interval's length.
    w[std::size_t(i)] = 2.0 / ((1.0 - z * z) * dp * dp);
  }
}

// The density of the loaded data integrated over space: Becke's fuzzy
// cells around the atoms, each a Gauss-Chebyshev radial grid (Becke's
// mapping) times a Gauss-Legendre by trapezoid sphere.
double integrated_density(int nrad, int ntheta) {
  const int na = VESPILO.counts.NATOM;
  std::vector<double> ct, wt;
  gauss_legendre(ntheta, ct, wt);
  const int nphi = 2 * ntheta;
  double total = 0.0;
  for (int A = 0; A < na; ++A) {
    // r equals rm at xr = 0, so about half the radial points lie inside it; nuclei of charge above
    // 2 get the tighter 0.6.
    const double rm = VESPILO.atoms.CHARGE[A] > 2 ? 0.6 : 1.0;
    for (int i = 1; i <= nrad; ++i) {
      // i runs from 1 to nrad, so t stays off 0 and pi, and xr off 1, where the mapping to r would
      // divide by zero.
      const double t = M_PI * i / (nrad + 1), xr = std::cos(t);
      const double r = rm * (1 + xr) / (1 - xr);
      // The pieces are the Chebyshev step in t, sin(t) for dx, r * r for the volume element and 2
      // * rm / (1 - xr)^2 for dr/dx.
      const double wr = M_PI / (nrad + 1) * std::sin(t) * r * r * 2 * rm / ((1 - xr) * (1 - xr));
      for (int a = 0; a < ntheta; ++a) {
        const double st = std::sqrt(1 - ct[a] * ct[a]);
        for (int b = 0; b < nphi; ++b) {
          const double ph = 2 * M_PI * b / nphi;
          const double p[3] = {data::COORD(0, A) + r * st * std::cos(ph), data::COORD(1, A) + r * st * std::sin(ph),
                               data::COORD(2, A) + r * ct[a]};
          // Precondition: at most eight atoms, one cell value each; water needs three.
          double P[8], sum = 0.0;
          for (int B = 0; B < na; ++B) {
            P[B] = 1.0;
            const double rb = std::hypot(p[0] - data::COORD(0, B), p[1] - data::COORD(1, B), p[2] - data::COORD(2, B));
            for (int C = 0; C < na; ++C) {
              // An atom has no boundary with itself, and R would be 0 in the division below.
              if (C == B) continue;
              const double rc = std::hypot(p[0] - data::COORD(0, C), p[1] - data::COORD(1, C), p[2] - data::COORD(2, C));
              const double R = std::hypot(data::COORD(0, B) - data::COORD(0, C), data::COORD(1, B) - data::COORD(1, C),
                                          data::COORD(2, B) - data::COORD(2, C));
              // mu runs from -1 at nucleus B to 1 at nucleus C. The polynomial keeps -1, 0 and 1
              // fixed and steepens the step between them, so the factor is 1 at B, 0.5 halfway and
              // 0 at C.
              double mu = (rb - rc) / R;
              for (int k = 0; k < 3; ++k) mu = 1.5 * mu - 0.5 * mu * mu * mu;
              P[B] *= 0.5 * (1 - mu);
            }
            sum += P[B];
          }
          double v[1];
          // P[A] / sum shares each point among the atoms in parts that add to 1, so overlapping
          // atomic grids do not count density twice. 2 * pi / nphi is the trapezoid step in
          // azimuth.
          total += wr * wt[a] * (2 * M_PI / nphi) * P[A] / sum * data::RODRMO(p[0], p[1], p[2], v, 0);
        }
      }
    }
  }
  return total;
}

TEST_F(KorveConversion, Psi4FilesGivePsi4sDensity) {
  for (const char* tag : {"631gs", "ccpvtz"}) {
    SCOPED_TRACE(tag);
    const std::string stem = std::string("h2o_") + tag;
    fs::copy_file(data_path(stem + ".log"), stem + ".log", fs::copy_options::overwrite_existing);
    fs::copy_file(data_path(stem + ".fchk"), stem + ".fchk", fs::copy_options::overwrite_existing);
    const Outcome r = run({"-i", stem});
    ASSERT_EQ(r.code, 0) << r.out;
    // load() reports -1 when it came through, where run() reports 0; it fills VESPILO for the
    // checks that follow.
    ASSERT_EQ(load().code, -1);
    ASSERT_EQ(VESPILO.counts.NOCC, 5);
    const int nb = VESPILO.counts.NBASIS;
    ASSERT_EQ(VESPILO.counts.NMOTOT, nb);

    // Orthonormal orbitals in the normalisation of the basis written.
    const std::vector<double> S = overlap();
    // The coefficients stand in the file with 9 significant digits: each
    // element may be off by the rounding of the terms it sums.
    double worst = 0.0, worst_bound = 0.0, electrons = 0.0;
    for (int p = 0; p < nb; ++p)
      for (int q = 0; q < nb; ++q) {
        double s = 0.0, a = 0.0;
        for (int i = 0; i < nb; ++i)
          for (int j = 0; j < nb; ++j) {
            const double t = data::C0(i, p) * S[i + std::size_t(nb) * j] * data::C0(j, q);
            s += t;
            a += std::fabs(t);
          }
        // Nine significant digits mean a relative error of at most 5e-9 for each coefficient, and
        // a term holds two of them, hence 2 * 5e-9 * a. With a = 3 the bound is about 3.01e-8.
        const double err = std::fabs(s - (p == q ? 1.0 : 0.0)), bound = 2 * 5e-9 * a + 1e-10;
        EXPECT_LE(err, bound) << p << " " << q;
        if (err > worst) {
          worst = err;
          worst_bound = bound;
        }
        if (p == q && p < 5) electrons += 2.0 * s;
      }
    std::printf("[ %s ] largest |C^T S C - 1| = %.3g (rounding bound there %.3g)\n", tag, worst, worst_bound);
    EXPECT_LT(worst, 5e-8);
    EXPECT_NEAR(electrons, 10.0, 1e-6);
    // 150 * 30 * 60 = 270000 points around each atom. This reaches the 10 electrons through RODRMO
    // on a grid, without the analytic overlap used above.
    const double quadrature = integrated_density(150, 30);
    std::printf("[ %s ] density integrated over a Becke grid: %.10f\n", tag, quadrature);
    EXPECT_NEAR(quadrature, 10.0, 1e-6);

    std::ifstream in(data_path(stem + ".rho"));
    std::string head;
    std::getline(in, head);
    int points = 0;
    for (double x, y, z, rho; in >> x >> y >> z >> rho; ++points) {
      double v[1];
      const double got = data::RODRMO(x, y, z, v, 0);
      EXPECT_LT(std::fabs(got - rho) / rho, 1e-6) << x << " " << y << " " << z;
    }
    // Without the count a missing or unreadable file would give no points and pass unnoticed.
    EXPECT_EQ(points, 8);
  }
}

// Returns the number behind the first line that begins with the label, so "Absolute Deviation OR"
// cannot match inside a longer line. stod skips the blanks and ignores what follows the number. A
// missing label records a failure and returns -1, which keeps the caller going.
double value_after(const std::string& out, const std::string& label) {
  for (const std::string& l : lines_of(out))
    if (l.rfind(label, 0) == 0) return std::stod(l.substr(label.size()));
  ADD_FAILURE() << "no line " << label;
  return -1.0;
}

TEST_F(KorveConversion, SumRulesOfTheModelHoldExactly) {
  copy_data({"model.log", "model.fchk"});
  Outcome r = run({"-i", "model", "-H"});
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* l : {" MADX", " MADY", " MADZ", " MADT", " RMSDX", " RMSDY", " RMSDZ", " RMSDT",
                        "RR Absolute Deviation", "PR Absolute Deviation", "PP Absolute Deviation",
                        "RL Absolute Deviation", "PL Absolute Deviation", "Absolute Deviation ll_lv",
                        "Absolute Deviation ll_vv", "Absolute Deviation lv_vv", "Absolute Deviation alpha",
                        "Absolute Deviation OR"})
    EXPECT_EQ(value_after(r.out, l), 0.0) << l;
  // The model has two electrons, and its oscillator strengths sum to that number; hence also the
  // 2.0 on the diagonals below.
  EXPECT_EQ(value_after(r.out, "RR Average value     "), 2.0);
  const std::vector<std::string> l = lines_of(r.out);
  for (const char* rule : {"R,R", "P,R", "P,P"}) {
    auto at = std::find(l.begin(), l.end(), std::string(" Sum rule ") + rule + " formalism");
    ASSERT_NE(at, l.end()) << rule;
    for (int i = 0; i < 3; ++i) {
      std::istringstream row(*(at + 1 + i));
      double v[4];
      row >> v[0] >> v[1] >> v[2] >> v[3];
      for (int j = 0; j < 3; ++j) EXPECT_EQ(v[j], i == j ? 2.0 : 0.0);
      EXPECT_EQ(v[3], 2.0);
    }
  }
  for (const char* c : {"  x  ", "  y  ", "  z  "})
    EXPECT_TRUE(has_line(r.out, std::string(c) + "         0  0.00000000E+00  0.00000000E+00    0.0000000"));
  // No dipole heading, no orientation table.
  EXPECT_TRUE(has_line(r.out, "Warning: Positive charge centre not checked"));
  EXPECT_EQ(r.out.find("Dipole moment"), std::string::npos);

  // One state off the hypervirial relation, in y only.
  fs::copy_file(data_path("model_hv.fchk"), "model.fchk", fs::copy_options::overwrite_existing);
  r = run({"-i", "model", "-H"});
  ASSERT_EQ(r.code, 0) << r.out;
  // State, absolute deviation, length form and the ratio of the two: 0.5 / 1 = 0.5. The mean
  // checked below runs over all three states, so it is 0.5 / 3.
  EXPECT_TRUE(has_line(r.out, "  y           2  5.00000000E-01  1.00000000E+00    0.5000000")) << r.out;
  EXPECT_TRUE(has_line(r.out, "  x           0  0.00000000E+00  0.00000000E+00    0.0000000"));
  EXPECT_NEAR(value_after(r.out, " MADY"), 0.5 / 3.0, 1e-8);
  EXPECT_EQ(value_after(r.out, " MADX"), 0.0);

  // The largest deviation where the length form vanishes: state 1's y.
  write_text("model.fchk", replaced(read_text(data_path("model.fchk")),
                                    "-1.0000000000000000e+00\n -0.0000000000000000e+00",
                                    "-1.0000000000000000e+00\n -5.0000000000000000e-01"));
  r = run({"-i", "model", "-H"});
  ASSERT_EQ(r.code, 0) << r.out;
  // Here the length form is 0, so the ratio is 0.5 / 0 and prints as Infinity; the run still ends
  // with code 0.
  EXPECT_TRUE(has_line(r.out, "  y           1  5.00000000E-01  0.00000000E+00     Infinity")) << r.out;
}

TEST_F(KorveConversion, DumpAndTables) {
  copy_data({"model.log", "model.fchk"});
  Outcome r = run({"-i", "model", "-p", "3", "-d"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has_line(r.out, "Print n excited states.....-p       3"));
  EXPECT_TRUE(has_line(r.out, "Dump fchk-file.............-d   T"));
  const std::vector<std::string> l = lines_of(r.out);
  auto start = std::find(l.begin(), l.end(), "START DUMP"), end = std::find(l.begin(), l.end(), "END DUMP");
  ASSERT_NE(start, l.end());
  ASSERT_NE(end, l.end());
  EXPECT_EQ(*(end + 1), "Rewind fchk");
  EXPECT_NE(std::find(start, end, "Number of atoms                            I                2"), end);
  EXPECT_NE(std::find(start, end, "Alpha MO coefficients                      R   N=         100"), end);
  // Each dumped line must start with a letter, as the headings do; a line of numbers would start
  // with a blank, a sign or a digit.
  for (auto it = start + 1; it != end; ++it) EXPECT_TRUE(std::isalpha((unsigned char)(*it)[0])) << *it;

  // Counts the rows of a table. It skips the title and the column heading, then takes lines while
  // the state number, right-aligned in eight columns, has a digit at index 7. A missing title
  // gives -1, so it cannot be mistaken for an empty table's 0.
  auto rows_after = [&](const std::vector<std::string>& l, const std::string& title) {
    auto at = std::find(l.begin(), l.end(), title);
    int n = 0;
    if (at == l.end()) return -1;
    for (at += 2; at != l.end() && at->size() > 8 && at->substr(0, 8).find_first_not_of(' ') != std::string::npos &&
                  std::isdigit((unsigned char)(*at)[7]);
         ++at)
      ++n;
    return n;
  };
  EXPECT_EQ(rows_after(l, "Ground2excited state transition ELECTRIC dipole moments (Au)"), 3);
  EXPECT_TRUE(has_line(r.out, "       2  1.00000000E+00     27.2114   45.56"));
  EXPECT_TRUE(has_line(r.out, "       2          0.0000          1.0000          0.0000"));

  // Asking for 7 of 3 states prints 3 rows; asking for 0 still prints the title and the heading.
  r = run({"-i", "model", "-p", "7"});
  EXPECT_EQ(rows_after(lines_of(r.out), "Ground to excited state transition ENERGIES"), 3);
  r = run({"-i", "model", "-p", "0"});
  const std::vector<std::string> l0 = lines_of(r.out);
  for (const char* t : {"Ground to excited state transition ENERGIES",
                        "Ground2excited state transition velocity quadrupole moments (Au)"}) {
    auto at = std::find(l0.begin(), l0.end(), t);
    ASSERT_NE(at, l0.end());
    EXPECT_EQ((at + 1)->substr(0, 9), "Exc.Stat.");
    EXPECT_EQ(rows_after(l0, t), 0);
  }
}

// Expected C1 of the model with generic moments at omega = 0.25
// (model_fixture.py).
struct Expected {
  // unit is the number in the file name, 21 for fort.21; comp and occ count from 0, since they are
  // used as indices unshifted, and c has one coefficient per basis function.
  int unit, comp, occ;
  std::vector<double> c;
};
std::vector<Expected> expected_pmo() {
  std::ifstream in(data_path("model_pmo.txt"));
  std::string l;
  // The first line is skipped. Each later line gives three integers and then as many coefficients
  // as it holds; the test below reads ten of them, so each line must have at least that many.
  std::getline(in, l);
  std::vector<Expected> v;
  while (std::getline(in, l)) {
    std::istringstream s(l);
    Expected e;
    s >> e.unit >> e.comp >> e.occ;
    for (double x; s >> x;) e.c.push_back(x);
    v.push_back(e);
  }
  return v;
}

TEST_F(KorveConversion, FirstOrderFilesHoldTheSumOverStatesAndLoad) {
  copy_data({"model.log"});
  fs::copy_file(data_path("model_pmo.fchk"), "model.fchk");
  Outcome r = run({"-i", "model", "-w", "0.25"});
  ASSERT_EQ(r.code, 0) << r.out;
  const int nb = 10, nocc = 1;
  for (const char* f : {"fort.21", "fort.22", "fort.23", "fort.28"}) {
    SCOPED_TRACE(f);
    const std::vector<std::string> rec = records(f);
    // Per component one header and 2 * nb + nocc further records, then one closing record for the
    // whole file: 3 * (1 + 20 + 1) + 1 = 67.
    ASSERT_EQ(rec.size(), std::size_t(3 * (1 + 2 * nb + nocc) + 1));
    EXPECT_EQ(rec.back(), "**ULTIMO**");
    for (int c = 0; c < 3; ++c) {
      const std::string& h = rec[std::size_t(c * (1 + 2 * nb + nocc))];
      ASSERT_EQ(h.size(), 10u + 32u);
      EXPECT_EQ(h.substr(0, 10), "**ANCORA**");
      EXPECT_EQ(r8_at(h.substr(10), 0), 0.25);
    }
  }
  const Outcome ld = load(true);
  ASSERT_EQ(ld.code, -1) << ld.out;
  EXPECT_NE(ld.out.find("# I-ord coefficients C^(R+1)S are in   0.25000"), std::string::npos) << ld.out;
  EXPECT_NE(ld.out.find("# I-ord coefficients C^(L+1)T are in   0.25000"), std::string::npos);
  EXPECT_EQ(VESPILO.origins.FREQ, 0.25);
  const std::vector<Expected> want = expected_pmo();
  ASSERT_EQ(want.size(), 12u);
  for (const Expected& e : want) {
    const std::vector<double>& C1 = e.unit == 21   ? VESPILO.c1.CR_0T
                                    : e.unit == 22 ? VESPILO.c1.CR_PS
                                    : e.unit == 28 ? VESPILO.c1.CP_PT
                                                   : VESPILO.c1.CL_PT;
    // The basis function runs fastest, then the occupied orbital, then the component: m = 4 of
    // component 2 is element 4 + 10 * 2 = 24 of 30.
    ASSERT_EQ(C1.size(), std::size_t(nb * nocc * 3));
    for (int m = 0; m < nb; ++m)
      EXPECT_NEAR(C1[std::size_t(m + nb * (e.occ + nocc * e.comp))], e.c[std::size_t(m)], 1e-12)
          << e.unit << " " << e.comp << " " << m;
  }

  // With no states to sum over, the coefficients must be exact zeros, and the files must still
  // load.
  r = run({"-i", "model", "-u", "0"});
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(load().code, -1);
  for (const auto* C1 : {&VESPILO.c1.CR_0T, &VESPILO.c1.CR_PS, &VESPILO.c1.CP_PT, &VESPILO.c1.CL_PT})
    for (double x : *C1) EXPECT_EQ(x, 0.0);
}

TEST_F(KorveConversion, CheckpointStopsLeaveTheEarlierFiles) {
  copy_data({"model.log", "model.fchk"});
  ASSERT_EQ(run({"-i", "model"}).code, 0);
  const std::string fchk = read_text("model.fchk");
  // Most cases make one number or heading of a good fchk disagree with the rest: 32 values are no
  // longer 16 for each of 3 states, and 11 basis functions no longer equal 1 occupied plus 9
  // virtual orbitals. The case with the fchk unchanged fails by its frequency instead.
  struct {
    std::string text, message;
    std::vector<std::string> args;
  } cases[] = {
      {replaced(fchk, "ETran state values                         R   N=          48",
                "ETran state values                         R   N=          32"),
       "N.ETran State Value/NRES<>16      32       3", {}},
      {replaced(fchk, "Highest angular momentum                   I                1",
                "Highest angular momentum                   I                4"),
       " sorry: function types (>f) not allowed", {}},
      {replaced(fchk, "Shell to atom map", "Shell to atom mop"), " Shell to atom map -- Got an EOF in pos", {}},
      {replaced(fchk, "Number of electrons                        I                2",
                "Number of electrons                        I                4"),
       "2 NOCC of the log", {}},
      {fchk, "Excited state", {"-w", "1.0"}},
      {replaced(fchk, "           1           1           1           2           2           2",
                "           1           1           1           2           2           3"),
       "Shell to atom map: shell", {}},
      {replaced(fchk, "           2           1           1           2           1           1",
                "           2           1           1           2           1           2"),
       "Sum of Number of primitives per shell =", {}},
      {replaced(fchk, "Number of basis functions                  I               10",
                "Number of basis functions                  I               11"),
       "NOCC + NVIRT of the log", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    write_text("model.fchk", c.text);
    // Taken after the damaged fchk is in place, so the comparison covers what the run itself does
    // to the directory.
    const auto before = dir_.scratch().files();
    std::vector<std::string> args = {"-i", "model", "-w", "0.5"};
    // The case's own arguments come last, so with -w 1.0 the second -w is the one that counts.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // Every unit file of the earlier run as it was, and no file more.
    EXPECT_TRUE(dir_.scratch().files() == before);
    EXPECT_EQ(r.out.find("CONCLUSIONE"), std::string::npos);
  }
}

TEST_F(KorveConversion, SpShellsTakeTheirPCoefficients) {
  copy_data({"model.log"});
  fs::copy_file(data_path("model_sp.fchk"), "model.fchk");
  const Outcome r = run({"-i", "model", "-p", "1"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has_line(r.out, "Primitives      Alpha             CC                P(S=P)CC"));
  EXPECT_TRUE(has_line(r.out, "     4       8.000000000E-01   5.000000000E-01   9.000000000E-01"));
  ASSERT_EQ(load().code, -1);
  ASSERT_EQ(VESPILO.counts.NBASIS, 10);
  const auto& B = VESPILO.basis;
  // The s of the sp shell, then its x: two primitives each, exponents 0.25
  // and 0.8, contraction 0.6, 0.5 (s) and 0.3, 0.9 (p).
  auto ns = [](double a) { return std::pow(2 * a / M_PI, 0.75); };
  auto np = [&](double a) { return ns(a) * std::sqrt(4 * a); };
  const int s = 1, x = 2;
  ASSERT_EQ(B.LAST[s] - B.FIRST[s], 1);
  ASSERT_EQ(B.LAST[x] - B.FIRST[x], 1);
  EXPECT_EQ(B.LX[B.FIRST[x]], 1);
  EXPECT_EQ(data::PRIM(B.FIRST[x], 3), 0.25);
  // Ratios of two primitives, because the factor that normalises the whole contraction is common
  // to both and cancels.
  EXPECT_NEAR(data::PRIM(B.FIRST[s], 4) / data::PRIM(B.FIRST[s] + 1, 4), ns(0.25) * 0.6 / (ns(0.8) * 0.5), 1e-13);
  EXPECT_NEAR(data::PRIM(B.FIRST[x], 4) / data::PRIM(B.FIRST[x] + 1, 4), np(0.25) * 0.3 / (np(0.8) * 0.9), 1e-13);
  // Each function normalised on its own.
  const std::vector<double> S = overlap();
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(S[std::size_t(i) * 11], 1.0, 1e-13) << i;

  // An sp shell needs the p coefficients: without them there is no value
  // to give its p functions.
  const std::string sp = read_text("model.fchk");
  const std::size_t from = sp.find("P(S=P) Contraction coefficients"), to = sp.find("Coordinates of each shell");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
  write_text("model.fchk", sp.substr(0, from) + sp.substr(to));
  const auto before = dir_.scratch().files();
  const Outcome no = run({"-i", "model"});
  EXPECT_EQ(no.code, 1);
  EXPECT_NE(no.out.find("is sp but the fchk file has no P(S=P) Contraction coefficients"), std::string::npos) << no.out;
  EXPECT_TRUE(dir_.scratch().files() == before);
}

TEST_F(KorveConversion, ChargeCentreAndDipoleOfTheLog) {
  copy_data({"h2o_631gs.log", "h2o_631gs.fchk"});
  const std::string log = read_text("h2o_631gs.log");
  Outcome r = run({"-i", "h2o_631gs", "-H"});
  ASSERT_EQ(r.code, 0) << r.out;
  // The centre is the sum of charge times coordinate, not divided by the total charge. Moving the
  // oxygen by 0.01 in the second table below shifts it by 8 * 0.01 = 0.08, from -0.000002 to
  // 0.079998.
  const std::string pcc = "Positive charge centre  0.00000000E+00  0.00000000E+00 -2.00000000E-06";
  EXPECT_TRUE(has_line(r.out, pcc));
  EXPECT_EQ(r.out.find("Warning"), std::string::npos);
  const double mu = -2.2324 * 0.3934302729345194;
  EXPECT_TRUE(has_line(r.out, "Dipole moment  0.00000000E+00  0.00000000E+00" + rt::fmt_es(mu, 16, 8)));
  // The R,L and P,L rows end with mu_i.
  for (const char* rule : {" Sum rule R,L formalism", " Sum rule P,L formalism"}) {
    const std::vector<std::string> l = lines_of(r.out);
    auto at = std::find(l.begin(), l.end(), rule);
    ASSERT_NE(at, l.end());
    // Three columns of 16 characters come first, so the fourth starts at 48.
    EXPECT_EQ((at + 1)->substr(48), rt::fmt_es(0.0, 16, 8));
    EXPECT_EQ((at + 3)->substr(48), rt::fmt_es(mu, 16, 8));
  }

  r = run({"-i", "h2o_631gs"});
  EXPECT_EQ(r.out.find("Positive charge centre"), std::string::npos);
  EXPECT_EQ(r.out.find("Dipole moment"), std::string::npos);

  // Two tables, the second off the origin.
  const std::size_t at = log.find("                         Standard orientation:");
  const std::size_t end = log.find("    19 basis functions");
  const std::string table = log.substr(at, end - at);
  // The changed table goes in behind the first one, so the log carries both and each gets its own
  // line, in file order. The warning follows the second line and belongs to that table alone.
  write_text("h2o_631gs.log", log.substr(0, end) + replaced(table, "0.117790", "0.127790") + log.substr(end));
  r = run({"-i", "h2o_631gs", "-H"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::vector<std::string> l = lines_of(r.out);
  auto first = std::find(l.begin(), l.end(), pcc);
  ASSERT_NE(first, l.end());
  EXPECT_EQ(*(first + 1), "Positive charge centre  0.00000000E+00  0.00000000E+00  7.99980000E-02");
  EXPECT_EQ(*(first + 2), " Warning: origin not in PCC");

  write_text("h2o_631gs.log", replaced(log, "Standard orientation:", "Input orientation:"));
  r = run({"-i", "h2o_631gs", "-H"});
  EXPECT_TRUE(has_line(r.out, "Warning: Positive charge centre not checked"));
}

// A block of 50 values for 3 states passed the integer division; the log's
// atom count must be the checkpoint's.  Both stop with the earlier files kept.
TEST_F(KorveConversion, StateValueCountAndAtomCountMustMatch) {
  copy_data({"model.log", "model.fchk"});
  ASSERT_EQ(run({"-i", "model"}).code, 0);
  const std::string fchk = read_text("model.fchk"), log = read_text("model.log");
  std::string fchk50 = replaced(fchk, "ETran state values                         R   N=          48",
                                "ETran state values                         R   N=          50");
  // Goes in before the final newline, so that the two numbers extend the last data line. 50 / 3 is
  // 16 in integers, the same as 48 / 3, with a remainder of 2.
  fchk50.insert(fchk50.size() - 1, "  7.0  8.0");
  struct {
    std::string fchk, log, message;
  } cases[] = {
      {fchk50, log, "N.ETran State Value/NRES<>16      50       3"},
      {fchk, replaced(log, " NAtoms=    2 NActive=    2", " NAtoms=    5 NActive=    2"),
       " NAtoms of the log =           5 differs from Number of atoms =           2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    write_text("model.fchk", c.fchk);
    write_text("model.log", c.log);
    const auto before = dir_.scratch().files();
    const Outcome r = run({"-i", "model", "-H"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_TRUE(dir_.scratch().files() == before);
  }
}

TEST_F(KorveConversion, MoFileLabelsHalfTheElectronsOccupied) {
  const std::vector<double> C = {1, 0, 0, 0, 1, 0, 0, 0, 1}, E = {-1.0, 0.5, 2.0};
  // Half the electrons are rounded down: 3 gives one occupied orbital and 4 gives two, out of
  // three.
  for (int nelec : {3, 4}) {
    rt::UnitFile u = WRITE_FORT11_B(C, E, 3, nelec);
    // The unit is closed before the file is read back, so that its last records are there.
    u.close();
    const std::vector<std::string> rec = records("fort.11");
    ASSERT_EQ(rec.size(), 3u + 6u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(rec[std::size_t(i)].substr(8, 8), i < nelec / 2 ? "OCCUPATO" : "VIRTUALE");
      EXPECT_EQ(r8_at(rec[std::size_t(i)], 0), E[std::size_t(i)]);
    }
    for (int k = 0; k < 6; ++k) {
      ASSERT_EQ(rec[std::size_t(3 + k)].size(), 4u);
      float v;
      std::memcpy(&v, rec[std::size_t(3 + k)].data(), 4);
      EXPECT_EQ(v, float(k % 3 + 1));
    }
  }
}

TEST_F(KorveConversion, PureFunctionsPrintTheTablesThenStop) {
  copy_data({"h2o_631gs.log", "h2o_631gs.fchk"});
  write_text("h2o_631gs.fchk", replaced(read_text("h2o_631gs.fchk"), "Pure/Cartesian d shells                    I                1",
                                        "Pure/Cartesian d shells                    I                0"));
  const Outcome r = run({"-i", "h2o_631gs", "-p", "3", "-H"});
  EXPECT_EQ(r.code, 1);
  const std::size_t tables = r.out.find("Ground to excited state transition ENERGIES");
  const std::size_t rules = r.out.find("Sum rule R,R formalism");
  const std::size_t stop = r.out.find(" please use 6d and 10f options");
  ASSERT_NE(tables, std::string::npos);
  ASSERT_NE(rules, std::string::npos);
  ASSERT_NE(stop, std::string::npos);
  // The tables and sum rules must already be out when the pure functions are refused; the file
  // count below shows that this stop still leaves no unit file.
  EXPECT_LT(tables, stop);
  EXPECT_LT(rules, stop);
  EXPECT_EQ(dir_.scratch().files().size(), 2u);  // the log and the fchk only
}

TEST(KorveRoutines, AmplitudeTableAndWorkAreas) {
  ::testing::internal::CaptureStdout();
  KORVE_TABLE(2, {0.5, -0.25, 1.0, 0.0, 0.125, 2.0, -1.0}, {0.5, 0.25, -1.0, 0.0, 0.0, 2.0, 1.0}, 0.3125, 1, 7);
  const std::vector<std::string> l = lines_of(::testing::internal::GetCapturedStdout());
  // Seven amplitudes break into a block of five and one of two. One title plus a heading, an S and
  // a T line per block gives 1 + 2 * 3 = 7 lines.
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "Excited State       2 - Transition Energy    0.3125000000E+00");
  EXPECT_EQ(l[1], std::string(9, ' ') + "      1,   1       2,   1       3,   1       4,   1       5,   1 ");
  EXPECT_EQ(l[2], " AMP.  S     0.5000000   -0.2500000    1.0000000    0.0000000    0.1250000");
  EXPECT_EQ(l[3], " AMP.  T     0.5000000    0.2500000   -1.0000000    0.0000000    0.0000000");
  EXPECT_EQ(l[4], std::string(9, ' ') + "      6,   1       7,   1 ");
  EXPECT_EQ(l[6], " AMP.  T     2.0000000    1.0000000");

  int64_t used = 3;
  // The limit is inclusive: 3 used plus 4 wanted is exactly 7 and passes, and used is updated in
  // place. With 7 used, one more must stop.
  EXPECT_EQ(OUT_OF_MEM(4, used, 7), 4);
  EXPECT_EQ(used, 7);
  ::testing::internal::CaptureStdout();
  int code = 0;
  try {
    OUT_OF_MEM(1, used, 7);
  } catch (const rt::Stop& s) {
    code = s.code();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " Gulp! Run out of memory\n");
  EXPECT_EQ(code, 1);
}

TEST(KorveBasis, NormalisationMomentsAndCentreNames) {
  const double a = 0.8, pi = M_PI;
  // One s and one p primitive, coefficient 1.
  std::vector<double> eta = {0, 0, 0, 0, 0, 0, a, a, 1.0, 1.0};
  NORGAU(eta, {1, 3}, {1, 2}, {1, 2}, 2, 2);
  EXPECT_NEAR(eta[8], std::pow(2 * a / pi, 0.75), 1e-15);
  EXPECT_NEAR(eta[9], std::pow(2 * a / pi, 0.75) * std::sqrt(4 * a), 1e-14);

  const double PA = 0.3, PB = -0.7, E = 0.45;
  // The expected values are the mean of (x + PA)^i * (x + PB)^j over a Gaussian of variance E / 2
  // about zero. For (0, 3) that gives 3 * PB * E / 2 beside PB^3, and for (1, 1) it is 0.3 * -0.7
  // + 0.225 = 0.015.
  EXPECT_DOUBLE_EQ(GMOM1D(0, 0, PA, PB, E), 1.0);
  EXPECT_NEAR(GMOM1D(0, 3, PA, PB, E), PB * PB * PB + 1.5 * E * PB, 1e-15);
  EXPECT_NEAR(GMOM1D(1, 1, PA, PB, E), PA * PB + E / 2, 1e-15);
  EXPECT_NEAR(GMOM1D(2, 2, PA, PB, E),
              PA * PA * PB * PB + 2 * E * PA * PB + (PA * PA + PB * PB) * E / 2 + 0.75 * E * E, 1e-15);

  EXPECT_EQ(centre_name(6, 1), "C1    ");
  EXPECT_EQ(centre_name(6, 10), "C10   ");
  EXPECT_EQ(centre_name(17, 12), "CL12  ");
  EXPECT_EQ(centre_name(1, 10000), "H**** ");
  std::string s = "9   ";
  int w = 0;
  // Adds one to the number in the text and sets w to its digits: "9" becomes "10" with w = 2. Four
  // places cannot hold 10000, so 9999 turns into asterisks.
  INT_TO_A4(s, w);
  EXPECT_EQ(s, "10  ");
  EXPECT_EQ(w, 2);
  s = "9999";
  INT_TO_A4(s, w);
  EXPECT_EQ(s, "****");
}

}  // namespace
}  // namespace karvo::korve
