// The strength table and the strength records that VINDRAL appends to
// fort.30.
#include "modules/vindral/tests/vindral_test_util.h"

namespace vindral_test {
namespace {

// The printed rows of the strength table that follows `title`.
std::vector<std::vector<double>> strength_rows(const std::string& out, const std::string& title) {
  std::vector<std::vector<double>> rows;
  std::size_t p = out.find(title);
  if (p == std::string::npos) return rows;
  // The next rule of dashes bounds the search. A column heading beyond it belongs to a later
  // table, and the result is then empty, as it is when the title is not found.
  const std::size_t next = out.find("\n ------", p);
  p = out.find("  tran ", p);
  if (p == std::string::npos || p > next) return rows;
  // Skips two line ends, that of the "tran" line and that of the line of units, to reach the first
  // row.
  std::istringstream in(out.substr(out.find('\n', out.find('\n', p) + 1) + 1));
  std::string line;
  // A row is exactly 48 characters long and begins with a blank; the first line that differs ends
  // the table.
  while (std::getline(in, line) && !line.empty() && line[0] == ' ' && line.size() == 48) {
    std::istringstream r(line);
    std::vector<double> v;
    double x;
    while (r >> x) v.push_back(x);
    rows.push_back(v);
  }
  return rows;
}

TEST(VindralStrength, OscillatorStrengthsAreTwoThirdsOmegaTimesTheSquaredDipoleMoment) {
  Dir d;
  const Model m = make_model(3);
  write_model(m, d.path());
  const std::string before = d.read("fort.30");
  // OSCROT 3 limits the printed rows while the records hold all ten strengths. The two frequencies
  // of R,R share one pair of records, and RS-S(0) adds none, which gives the four checked below.
  const ProgramRun r = d.vindral("T\nALPHA R,R 0.02 0\nALPHA P,R\nRS-S(0) R,R\nOSCROT 3\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<double>& w = m.rpa.w;
  ASSERT_EQ(w.size(), 10u);
  const auto R = moments(m, *m.op("OP05ORIGIN"));
  const auto P = moments(m, *m.op("OP21ORIGIN"));

  // The excitation records stay as they were; two strength records per table.
  const std::string after = d.read("fort.30");
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(after.substr(0, before.size()), before);
  const auto rec = records(after);
  const std::size_t first = records(before).size();
  ASSERT_EQ(rec.size(), first + 4);
  EXPECT_EQ(rec[first], "POLARIZZABILITA' DI DIPOLO ELETTRICA AU  -  R,R             ");
  EXPECT_EQ(rec[first + 2], "POLARIZZABILITA' DI DIPOLO ELETTRICA AU  -  P,R             ");
  const std::vector<double> f = doubles(rec[first + 1]), fpr = doubles(rec[first + 3]);
  ASSERT_EQ(f.size(), 10u);
  ASSERT_EQ(fpr.size(), 10u);
  double sum = 0.0;
  for (std::size_t k = 0; k < w.size(); ++k) {
    const double r2 = R[0][k] * R[0][k] + R[1][k] * R[1][k] + R[2][k] * R[2][k];
    const double pr = P[0][k] * R[0][k] + P[1][k] * R[1][k] + P[2][k] * R[2][k];
    // This is a third of the trace of 2 w R R, one state's share of the average of S(0). That is
    // why the sum over k can be checked against the printed average.
    EXPECT_NEAR(f[k], 2.0 / 3.0 * w[k] * r2, 1e-12 * std::max(1.0, f[k])) << k;
    // For P,R no energy enters and the sign is reversed, so these strengths may be negative; the
    // tolerance therefore uses the absolute value.
    EXPECT_NEAR(fpr[k], -2.0 / 3.0 * pr, 1e-12 * std::max(1.0, std::fabs(fpr[k]))) << k;
    sum += f[k];
  }
  // The strengths add up to the average of S(0): half a unit of its 7th digit.
  const std::size_t at = r.out.find("REGOLA DI SOMMA  :  S(0)   -  R,R");
  ASSERT_NE(at, std::string::npos);
  const std::size_t av = r.out.find("\n AV  ", at);
  // The offset 6 steps over the line end and " AV  "; the number fills the next 15 columns.
  const double printed = std::stod(r.out.substr(av + 6, 15));
  // The mantissa is printed as 0.ddddddd, so for 5.2 the exponent is 1 and half a unit of the last
  // digit is 0.5e-6.
  EXPECT_NEAR(sum, printed, 0.5e-7 * std::pow(10.0, std::ceil(std::log10(printed))));

  // Three printed rows, each the stored value to its six decimals; the
  // table follows the first frequency only.
  const auto rows = strength_rows(r.out, "POLARIZZABILITA' DI DIPOLO ELETTRICA AU  -  R,R              FREQ=0.000000E+00");
  ASSERT_EQ(rows.size(), 3u) << r.out;
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(rows[k][0], double(k + 1));
    // Each tolerance is half a unit of the last printed decimal: six decimals for the energy in
    // hartree and the strength, four for the energy in eV.
    EXPECT_NEAR(rows[k][1], w[k], 0.5e-6);
    EXPECT_NEAR(rows[k][2], 27.21138386 * w[k], 0.5e-4);
    EXPECT_NEAR(rows[k][4], f[k], 0.5e-6);
  }
  // The request listed 0.02 first, but the frequencies are sorted, so zero is the one that carries
  // the table.
  EXPECT_TRUE(strength_rows(r.out, "FREQ=0.200000E-01").empty());
  // Three rows of each transition-moment table, the moments to 4 decimals.
  const std::size_t t = r.out.find("Ground to excited state Transition VELOCITY dipole moments (Au)");
  ASSERT_NE(t, std::string::npos);
  std::istringstream in(r.out.substr(t));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  EXPECT_EQ(line, "    Tran        X          Y          Z");
  for (int k = 0; k < 3; ++k) {
    std::getline(in, line);
    std::istringstream row(line);
    int n;
    double x, y, z;
    row >> n >> x >> y >> z;
    EXPECT_EQ(n, k + 1);
    EXPECT_NEAR(x, P[0][std::size_t(k)], 0.5e-4);
    EXPECT_NEAR(z, P[2][std::size_t(k)], 0.5e-4);
  }
  // The blank line directly after the third row shows that OSCROT 3 limits this table as well.
  std::getline(in, line);
  EXPECT_EQ(line, "");

  // A second run replaces the records of the first.
  const ProgramRun r2 = d.vindral("T\nALPHA R,R 0.02 0\nALPHA P,R\nRS-S(0) R,R\nOSCROT 3\n");
  ASSERT_EQ(r2.status, 0);
  // The file must match byte for byte: a run that appended again would leave eight strength
  // records instead of four.
  EXPECT_EQ(d.read("fort.30"), after);
}

TEST(VindralStrength, WithoutOscrotNothingIsPrintedButTheRecordsAreWritten) {
  Dir d;
  const Model m = make_model(4);
  write_model(m, d.path());
  const ProgramRun r = d.vindral("T\nALPHA P,P\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(contains(r.out, "oscillator")) << r.out;
  EXPECT_FALSE(contains(r.out, "Transition")) << r.out;
  const auto rec = records(d.read("fort.30"));
  // Twelve records come first, ten of them for the excitations; the title and the strengths
  // follow, so the title is rec[12].
  ASSERT_EQ(rec.size(), 2 + 10 + 2u);
  EXPECT_EQ(rec[12].substr(0, 47), "POLARIZZABILITA' DI DIPOLO ELETTRICA AU  -  P,P");
}

TEST(VindralStrength, AnExcitationOfOneHartreeIsAtFortyFivePointFiftySixNanometres) {
  Dir d;
  Model m = make_model(5);
  // Set before write_model so that the program reads it. At 1 hartree the row shows the conversion
  // factors themselves, 27.2114 eV and 45.56 nm; the match below stops short of the strength,
  // which depends on the model.
  m.rpa.w[0] = 1.0;
  write_model(m, d.path());
  const ProgramRun r = d.vindral("T\nOSCROT 1\nALPHA R,R\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "\n     1    1.000000   27.2114   45.56")) << r.out;
  EXPECT_TRUE(contains(r.out, "\n            excit.    excit.    excit.  oscillator\n"
                              "   tran     energy    energy    energy  strengths\n"
                              "            au        eV        nm      au\n"))
      << r.out;
}

}  // namespace
}  // namespace vindral_test
