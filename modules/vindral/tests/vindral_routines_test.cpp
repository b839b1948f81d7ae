// MOMENT_SUM, MASSATOM, RMUSUI and ROTSPEC called directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "modules/vindral/vindral.h"
#include "testsupport/capture_stop.h"

namespace {

namespace v = karvo::vindral;
using karvo::test::capture_stop;

// Holds the arrays behind a SUMCALL. MOMENT_SUM's results are read back from ten and work, so the
// Sum has to outlive the call and these two vectors must not be resized between call() and
// MOMENT_SUM.
struct Sum {
  std::vector<double> A, B, W, ten = std::vector<double>(100), work = std::vector<double>(1000);
  v::SUMCALL call(const std::string& title, int nr, int nc, int S, double omega) {
    v::SUMCALL c;
    c.A = A;
    c.B = B;
    c.W = W;
    c.omega = omega;
    c.S = S;
    c.FACT = 1.5;
    c.NR = nr;
    c.NC = nc;
    // The number of states comes from W alone; A and B must hold that many values for each row and
    // each column. An empty W gives a call without excitations.
    c.NEXC = int(W.size());
    c.TEN = ten;
    c.WORK = work;
    c.RLAB = v::labels(1, 3);
    // A column count other than 6 gets the three labels of a vector, so a test with another layout
    // has to replace CLAB itself.
    c.CLAB = nc == 6 ? v::labels(4, 6) : v::labels(1, 3);
    c.TITLE = v::title60(title);
    c.AVER = true;
    return c;
  }
};

// Values are stored component by component with the state running fastest. A climbs from -0.25 to
// 0.55 and B falls from 0.2 to -0.36, so both signs occur among the products.
Sum three_states() {
  Sum s;
  s.W = {0.3, 0.5, 0.9};
  for (int k = 0; k < 9; ++k) {
    s.A.push_back(0.1 * (k + 1) - 0.35);
    s.B.push_back(0.2 - 0.07 * k);
  }
  return s;
}

// The reference value of one tensor element. t is the square of the frequency with its sign,
// negative for an imaginary one, which turns the denominator into w^2 + |t|. The 1.5 must equal
// the FACT set in call().
double element(const Sum& s, int r, int c, int power, double t, bool cauchy = false) {
  double sum = 0.0;
  for (std::size_t k = 0; k < 3; ++k) {
    const double p = 2 * s.A[std::size_t(r) * 3 + k] * s.B[std::size_t(c) * 3 + k];
    sum += cauchy ? p / std::pow(s.W[k], power) : p * std::pow(s.W[k], power) / (s.W[k] * s.W[k] - t);
  }
  return 1.5 * sum;
}

TEST(VindralRoutines, MomentSumAtRealImaginaryAndCauchyFrequencies) {
  Sum s = three_states();
  // power and t are written out by hand, not derived from S and omega, so that they check the
  // routine's own choice. Outside the Cauchy rows power is S, and omega = -0.2 means t = -0.04.
  struct Row {
    std::string title;
    double omega;
    int S;
    bool cauchy;
    int power;
    double t;
  };
  const std::vector<Row> rows = {
      {"STATICO", 0.0, 1, false, 1, 0.0},
      {"REALE", 0.2, -1, false, -1, 0.04},
      {"IMMAGINARIO", -0.2, 2, false, 2, -0.04},
      // "CAUCHY" in columns 12-17 and " 3" in 26-28: power 2n - S + 2 = 8 - S; omega ignored.
      {"XXXXXXXXXXXCAUCHYXXXXXXXX  3", 0.7, 1, true, 7, 0.0},
      {"MOMENTO DI CAUCHY NUMERO   3 (ALPHA)", 0.0, -2, true, 10, 0.0},
  };
  for (const Row& r : rows) {
    v::SUMCALL c = s.call(r.title, 3, 3, r.S, r.omega);
    const auto o = capture_stop([&] { v::MOMENT_SUM(c); }, 0);
    ASSERT_EQ(o.code, 0) << r.title;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(s.ten[std::size_t(i * 3 + j)], element(s, i, j, r.power, r.t, r.cauchy),
                    1e-13 * std::max(1.0, std::fabs(element(s, i, j, r.power, r.t, r.cauchy))))
            << r.title;
  }
}

TEST(VindralRoutines, MomentSumLayouts) {
  Sum s = three_states();
  // Six columns of three states need 18 values; the nine new ones are the constant 0.125. This
  // comes before call(), which hands B on.
  s.B.resize(18, 0.125);
  {
    v::SUMCALL c = s.call("SEI COLONNE", 3, 6, 1, 0.0);
    const auto o = capture_stop([&] { v::MOMENT_SUM(c); }, 0);
    std::string head = "\n     ";
    for (const char* l : {"XX  ", "YY  ", "ZZ  ", "XY  ", "XZ  ", "YZ  "}) head += std::string("   ") + l + "     ";
    EXPECT_NE(o.out.find(head + "\n X   "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\n AV  "), std::string::npos);
  }
  {
    // NC = 4: the title and the average, no rows.
    v::SUMCALL c = s.call("QUATTRO", 3, 4, 1, 0.0);
    c.CLAB = v::labels(1, 4);
    const auto o = capture_stop([&] { v::MOMENT_SUM(c); }, 0);
    // The 82 characters are a line end and a blank, the rule of 78 dashes, and again a line end
    // and a blank.
    EXPECT_EQ(o.out.substr(0, 82), "\n " + std::string(78, '-') + "\n ");
    // The title fills 60 columns, 7 letters and 53 blanks, and the average follows directly where
    // the rows would stand.
    EXPECT_NE(o.out.find("QUATTRO" + std::string(53, ' ') + "\n AV  "), std::string::npos) << o.out;
  }
  {
    // No excitations: zeros.
    Sum e;
    v::SUMCALL c = e.call("VUOTO", 3, 3, 1, 0.0);
    const auto o = capture_stop([&] { v::MOMENT_SUM(c); }, 0);
    EXPECT_NE(o.out.find(" AV    0.0000000E+00\n"), std::string::npos) << o.out;
    EXPECT_EQ(e.ten[0], 0.0);
  }
  {
    // A negative limit prints the header of the listing and no line.
    v::SUMCALL c = s.call("TERMINI", 3, 3, 1, 0.0);
    c.TSW = 1;
    c.TLIM = -1;
    auto o = capture_stop([&] { v::MOMENT_SUM(c); }, 0);
    EXPECT_NE(o.out.find("TOTAL\n     "), std::string::npos) << o.out;
    c.TLIM = 0;
    o = capture_stop([&] { v::MOMENT_SUM(c); }, 0);
    const std::size_t h = o.out.find("TOTAL\n");
    ASSERT_NE(h, std::string::npos);
    // Three lines for the first pair, the last with the tensor's (1,1).
    EXPECT_EQ(o.out.substr(h + 6, 5), "    1");
    // A listed line takes 78 characters with its line end, so the third begins 2 * 78 after the
    // heading, whose "TOTAL" and line end are the 6.
    EXPECT_EQ(o.out.substr(h + 6 + 2 * 78, 5), "    3") << o.out;
    // A positive limit is compared with the pair counter, 1 at the listed
    // pair, not with the excitation: TERMS 2 lists all three as TERMS 0.
    c.TLIM = 2;
    const std::string all = o.out;
    EXPECT_EQ(capture_stop([&] { v::MOMENT_SUM(c); }, 0).out, all);
    // A title beginning with JSD keeps the caller's products and lists nothing.
    c.TITLE = v::title60("JSD PRODOTTI");
    // One product for each row, column and state: 3 * 3 * 3 = 27.
    std::fill(s.work.begin(), s.work.begin() + 27, 1.0);
    o = capture_stop([&] { v::MOMENT_SUM(c); }, 0);
    EXPECT_EQ(o.out.find("TOTAL"), std::string::npos);
    // Although S is 1, no power of w stands in the numerator: the caller's products take the place
    // of 2 A B w^S and are only divided by w^2.
    EXPECT_NEAR(s.ten[0], 1.5 * (1 / (0.09) + 1 / 0.25 + 1 / 0.81), 1e-12);
  }
}

TEST(VindralRoutines, AResonanceIsNotSummed) {
  Sum s = three_states();
  // 0.5 is exactly the second energy of three_states(), so w^2 - omega^2 is zero for excitation 2,
  // counted from 1 in the message.
  v::SUMCALL c = s.call("RISONANZA", 3, 3, 1, 0.5);
  bool summed = true;
  const auto o = capture_stop([&] { summed = v::MOMENT_SUM(c); }, 0);
  EXPECT_FALSE(summed);
  EXPECT_NE(o.out.find("RISONANZA" + std::string(51, ' ') + "\n FREQUENZA RISONANTE CON L'ECCITAZIONE    2 : TENSORE NON CALCOLATO\n"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(o.out.find(" AV"), std::string::npos);
  // The products are formed all the same.
  EXPECT_NEAR(s.work[1], 2 * s.A[1] * s.B[1] * 0.5, 1e-15);
}

TEST(VindralRoutines, ANonFiniteElementStops) {
  Sum s = three_states();
  // The value enters the whole first row of the tensor; the message names its first element,
  // (X,X), and the run ends with code 1.
  s.A[0] = NAN;
  v::SUMCALL c = s.call("NAN", 3, 3, 1, 0.0);
  const auto o = capture_stop([&] { v::MOMENT_SUM(c); }, 0);
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.out.find("\n VALORE NON FINITO: NAN (X,X)\n"), std::string::npos) << o.out;
}

TEST(VindralRoutines, ElementMasses) {
  // The number after the symbol does not matter: H2 and H3 are both hydrogen, and the three labels
  // add up to the mass of water.
  EXPECT_NEAR(v::MASSATOM("O1    ") + v::MASSATOM("H2    ") + v::MASSATOM("H3    "), 18.01534, 1e-12);
  EXPECT_EQ(v::MASSATOM("D1    "), 2.014);
  EXPECT_EQ(v::MASSATOM("CL1   "), 35.453);
  EXPECT_EQ(v::MASSATOM("Cl1   "), 12.01115);  // the symbol takes upper-case letters only
  EXPECT_EQ(v::MASSATOM("U     "), 238.0289);
  // X has an entry of its own with mass zero, whereas the unknown symbol Q stops the program.
  EXPECT_EQ(v::MASSATOM("X1    "), 0.0);
  const auto o = capture_stop([&] { v::MASSATOM("Q1    "); }, 0);
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.out.find(" ATOMO NON DISPONIBILE: Q , ESTRATTO DA Q1  \n\n MISER, MISER!\n"), std::string::npos) << o.out;
}

TEST(VindralRoutines, NuclearGFactors) {
  EXPECT_EQ(v::RMUSUI("H1    "), 5.5856912);
  EXPECT_EQ(v::RMUSUI("C12   "), 1.404822);
  EXPECT_EQ(v::RMUSUI("CL3   "), 0.5479157333333333);
  // Starting from 1.0 shows that the zero comes from a normal return; a stop would have left g as
  // it was.
  double g = 1.0;
  auto o = capture_stop([&] { g = v::RMUSUI("AR1   "); }, 0);
  EXPECT_EQ(g, 0.0);
  EXPECT_NE(o.out.find("\n  RMUSUI: OCHO!! NUCLEO NON TROVATO -->AR  \n"), std::string::npos) << o.out;
  o = capture_stop([&] { g = v::RMUSUI("ZN1   "); }, 0);
  EXPECT_EQ(g, 0.0);
}

TEST(VindralRoutines, SpecificRotation) {
  // Kind 1, trace -3: beta = 1; at omega = 0 the rotation is 0.
  const std::array<double, 9> t{-1, 0.3, 0, 0, -1.5, 0, 0.2, 0, -0.5};
  auto o = capture_stop([&] { v::ROTSPEC(t, 0.0, 18.0, 1); }, 0);
  EXPECT_NE(o.out.find(" BETA (IN AU-SI) =    1.0000000000000000     \n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(" ROTAZIONE SPECIFICA IN GRADI DM^-1 (GR/CC)^-1 =   0.0000000000000000     \n"), std::string::npos)
      << o.out;
  o = capture_stop([&] { v::ROTSPEC(t, 0.1, 18.0, 2); }, 0);
  // Kind 2 differs from kind 1 in the factor on the trace. The trace is again -3, so beta is about
  // 0.137; the off-diagonal elements do not enter.
  const double beta = -0.04567866316666667 * -3.0;
  // This is 0.1 hartree in reciprocal centimetres. The rotation goes with its square, which is why
  // it vanished at omega = 0.
  const double nu = 21947.462923185402;
  const double want = beta * 1.342293538653419e-4 * nu * nu / 18.0;
  // The search for the equals sign starts at ROTAZIONE because the line of BETA has one too.
  const std::size_t p = o.out.find("=", o.out.find("ROTAZIONE"));
  EXPECT_NEAR(std::stod(o.out.substr(p + 1)), want, 1e-12 * std::fabs(want));
}

}  // namespace
