// The magnetic family (CHI-P, SIGMA-P(I), KAPPA with its optical rotation)
// and the dipole-quadrupole polarizability A: on the model molecule against
// sums over states formed here, and on the module chain (LIMBROS's full RPA
// spectrum) against QUILMER, BRENTAX and nwchem's optical rotation of H2O2.
#include "modules/vindral/tests/vindral_test_util.h"
#include "analysis/current/cdtdr.h"
#include "analysis/current/efield.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace vindral_test {
namespace {

// Speed of light in atomic units. It sets the scale of the magnetic factors below: 1e6 / (4 c^2)
// is about 13.313, and 1000 / (2 c) is about 3.6487.
constexpr double kC = 137.0359895;

// Pads with blanks, but also cuts a longer title at 60 characters, so a title must differ from the
// others within its first 60 to be told apart.
std::string title60(std::string s) {
  s.resize(60, ' ');
  return s;
}
std::string freq(double w) { return karvo::rt::fmt_e(w, 12, 6); }

using Moments = std::vector<std::vector<double>>;

// The count of non-overlapping occurrences of w in s.
std::size_t count(const std::string& s, const std::string& w) {
  // The search resumes after the whole match, so w must not be empty: an empty word would match at
  // the same place forever.
  std::size_t n = 0;
  for (std::size_t p = s.find(w); p != std::string::npos; p = s.find(w, p + w.size())) ++n;
  return n;
}

// The number after `tag` on the first line holding it, from `from` on.
double value_after(const std::string& out, const std::string& tag, std::size_t from = 0) {
  // A missing tag gives NAN, and since a comparison with NAN is false, EXPECT_NEAR on the result
  // fails instead of passing by accident. On a last line without a newline the count given to
  // substr overshoots and is clipped to the end of the text.
  const std::size_t p = out.find(tag, from);
  if (p == std::string::npos) return NAN;
  return std::stod(out.substr(p + tag.size(), out.find('\n', p) - p - tag.size()));
}

// ---------------------------------------------------------------------------
// Model molecule: every pair of the four blocks, with the factors, powers
// and loops written out here from the moments of the test's own matrices.

struct ModelMoments {
  // The first index is the component of the operator, the second the excited state. F and K have
  // no operator of their own here: they are sums over the atoms built in model_moments.
  Moments R, P, L, Q, F, K;
  // One entry per atom in the order of m.atoms, so the index that picks a moment here also picks
  // the charge and the printed name in the tests.
  std::vector<Moments> E, KI, M;
};

// Reads the moments of the stored operators and derives the torque of each nucleus and the two
// charge-weighted sums from them. The expected tensors point into the result, so the object has to
// stay alive and unchanged while they are in use.
ModelMoments model_moments(const Model& m) {
  ModelMoments mm;
  mm.R = moments(m, *m.op("OP05ORIGIN"));
  mm.P = moments(m, *m.op("OP21ORIGIN"));
  mm.L = moments(m, *m.op("OP19ORIGIN"));
  mm.Q = moments(m, *m.op("OP06ORIGIN"));
  const std::size_t ne = m.rpa.w.size();
  // F and K start from zero because the loop over the atoms subtracts one contribution per
  // nucleus.
  mm.F.assign(3, std::vector<double>(ne, 0.0));
  mm.K.assign(3, std::vector<double>(ne, 0.0));
  for (const auto& a : m.atoms) {
    mm.E.push_back(moments(m, *m.op(atom_label("OP03", a.name))));
    mm.M.push_back(moments(m, *m.op(atom_label("OP20", a.name))));
    // This reference holds for the rest of the pass only, because the next atom's push_back may
    // move the elements of mm.E.
    const Moments& E = mm.E.back();
    // The torque of the field at the nucleus, r_I x E(I).
    Moments k(3, std::vector<double>(ne));
    for (std::size_t n = 0; n < ne; ++n) {
      // Cross product of the nuclear position with the field. For a nucleus on the z axis at
      // height z it gives (-z Ey, z Ex, 0).
      k[0][n] = a.y * E[2][n] - a.z * E[1][n];
      k[1][n] = a.z * E[0][n] - a.x * E[2][n];
      k[2][n] = a.x * E[1][n] - a.y * E[0][n];
    }
    mm.KI.push_back(k);
    for (int c = 0; c < 3; ++c)
      for (std::size_t n = 0; n < ne; ++n) {
        // The sums carry a minus sign: F = -sum Z E(I) and K = -sum Z k(I). This is why the
        // factors of F and K in the tables below have the sign opposite to those of the E(I) and
        // K(I) pairs.
        mm.F[std::size_t(c)][n] -= a.charge * E[std::size_t(c)][n];
        mm.K[std::size_t(c)][n] -= a.charge * k[std::size_t(c)][n];
      }
  }
  return mm;
}

// The three rows of a 3 x 6 tensor: fields of 12 after the row label.
Table tensor36(const std::string& out, const std::string& title) {
  // Skips the title line and the column header, then takes three rows. A missing title gives an
  // empty table, which the size check of expect_near36 reports.
  Table t;
  const std::size_t p = out.find(title);
  if (p == std::string::npos) return t;
  std::istringstream in(out.substr(p));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  for (int r = 0; r < 3 && std::getline(in, line); ++r) {
    std::vector<double> v;
    // Cut by position and not by blanks: a negative number such as -0.12345E+00 fills its 12
    // characters, so neighbouring columns can touch.
    for (std::size_t at = 5; at + 12 <= line.size(); at += 12) v.push_back(std::stod(line.substr(at, 12)));
    t.push_back(v);
  }
  return t;
}

// As expect_near to 1e-6 of the largest element, plus half a unit in the
// last place that E12.5 prints of each element.
void expect_near36(const Table& got, const Table& want, const std::string& what) {
  // The assertions on the sizes come first because the loops index got with the bounds of want.
  ASSERT_EQ(got.size(), want.size()) << what;
  const double scale = largest(want);
  for (std::size_t r = 0; r < want.size(); ++r) {
    ASSERT_EQ(got[r].size(), want[r].size()) << what << " row " << r;
    for (std::size_t c = 0; c < want[r].size(); ++c) {
      const double v = std::fabs(got[r][c]);
      // E12.5 prints a mantissa between 0.1 and 1 with five decimals. For 0.0123, printed
      // 0.12300E-01, floor(log10) is -2, so half a unit is 0.5e-5 * 10^-1 = 5e-7. The factor 1 +
      // 1e-9 keeps a value lying exactly on the limit from failing, and zero is kept away from
      // log10.
      const double half = v > 0 ? 0.5e-5 * std::pow(10.0, std::floor(std::log10(v)) + 1) * (1 + 1e-9) : 0.0;
      EXPECT_NEAR(got[r][c], want[r][c], 1e-6 * scale + half) << what << " (" << r << "," << c << ")";
    }
  }
}

// One expected tensor: the title as printed, the two sets of moments and what sos needs to combine
// them. A and B point into a ModelMoments that must outlive the list.
struct Want {
  std::string title;
  const Moments* A;
  const Moments* B;
  // The power of the excitation energy. In the tables below, P in place of R lowers it by one and
  // E(I) or F by two; K in place of L lowers it by one. Thus KAPPA goes from 0 for R,L to -3 for
  // F,K.
  int S;
  double fact;
  double omega;
};

// Runs the program once on a random model with the pairs of the four keywords, then rebuilds each
// tensor from the moments of the same matrices. Title, frequency, position in the listing, values
// and the lines that follow the tensor are compared for each entry.
TEST(VindralMagnetic, EveryPairIsTheSumOverStatesOfTheTestsOwnMoments) {
  const Model m = make_model(3);
  Dir d;
  write_model(m, d.path());
  // A number after a pair is its frequency; a line without one is expected at zero. The
  // frequencies are spread over different pairs, and each one reappears as the last field of the
  // matching entry in the list below.
  const std::string in =
      "CHI-P L,L 0.05\nCHI-P K(I),L\nCHI-P K,L\nCHI-P K(I),K(I)\nCHI-P K,K\n"
      "SIGMA-P(I) L\nSIGMA-P(I) K(I) 0.04\nSIGMA-P(I) K\n"
      "KAPPA R,L 0.06\nKAPPA P,L\nKAPPA E(I),L\nKAPPA F,L\nKAPPA R,K(I)\nKAPPA R,K\nKAPPA P,K(I)\nKAPPA P,K\n"
      "KAPPA E(I),K(I)\nKAPPA F,K\n"
      "A R 0.03\nA P\nA E(I)\nA F\n\n";
  const ProgramRun r = d.vindral("MODELLO\n" + in);
  ASSERT_EQ(r.status, 0) << r.out;
  const ModelMoments mm = model_moments(m);
  const double z[2] = {m.atoms[0].charge, m.atoms[1].charge};
  // The names are blank-filled to four characters because the titles are matched with that
  // padding.
  const std::string nm[2] = {"H1  ", "LI2 "};
  std::vector<Want> want;
  const std::string chi = "SUSCETTIVITA' PARAMAGNETICA  PPM AU  -  ";
  // The factors in parts per million: about 13.313 with the 4 and 26.626 with the 2.
  const double ppm4 = 1e6 / (4 * kC * kC), ppm2 = 1e6 / (2 * kC * kC);
  // The L,L pair has a title of its own and the bare factor 0.25, without the 1e6 / c^2 of the
  // other susceptibilities.
  want.push_back({"SUSCETTIVITA' PARAMAGNETICA  TRUE AU  - L,L", &mm.L, &mm.L, 1, 0.25, 0.05});
  for (int i = 0; i < 2; ++i) want.push_back({chi + "K(" + nm[i] + "),L", &mm.KI[i], &mm.L, 0, z[i] * ppm4, 0.0});
  // Since K is already minus the charge-weighted sum of the K(I), the factor -ppm4 makes this
  // tensor equal to the sum of the K(I),L tensors above, at the same frequency.
  want.push_back({chi + "K,L", &mm.K, &mm.L, 0, -ppm4, 0.0});
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      want.push_back({chi + "K(" + nm[i] + "),K(" + nm[j] + ")", &mm.KI[i], &mm.KI[j], -1, z[i] * z[j] * ppm4, 0.0});
  // Both operators bring the minus sign of K here, so it cancels and the factor is positive again.
  want.push_back({chi + "K,K", &mm.K, &mm.K, -1, ppm4, 0.0});
  // The shieldings are listed nucleus by nucleus: for each M(I) come L, then K of both nuclei,
  // then K, although the input has one line per pair. The order of the entries matters because the
  // positions are checked below.
  for (int i = 0; i < 2; ++i) {
    const std::string s = "SCHERMO NUCLEARE PARAMAGNETICO  PPM    -   M(" + nm[i];
    want.push_back({s + "),L", &mm.M[i], &mm.L, 1, ppm2, 0.0});
    for (int j = 0; j < 2; ++j) want.push_back({s + "),K(" + nm[j] + ")", &mm.M[i], &mm.KI[j], 0, z[j] * ppm2, 0.04});
    want.push_back({s + "),K", &mm.M[i], &mm.K, 0, -ppm2, 0.0});
  }
  const std::string ka = "TENSORE DI ATTIVITA' OTTICA HAT_KAPPA  AU  - ";
  // Half of 1000 / c, about 3.6487. The KAPPA pairs with a nuclear operator carry this scale,
  // while R,L and P,L have the plain 0.5.
  const double h = 1000 / (2 * kC);
  want.push_back({ka + "R,L", &mm.R, &mm.L, 0, 0.5, 0.06});
  want.push_back({ka + "P,L", &mm.P, &mm.L, -1, -0.5, 0.0});
  // Unlike the shieldings, KAPPA finishes one kind of pair for both nuclei before it moves to the
  // next.
  for (int i = 0; i < 2; ++i) want.push_back({ka + "E(" + nm[i] + "),L", &mm.E[i], &mm.L, -2, -z[i] * h, 0.0});
  want.push_back({ka + "F,L", &mm.F, &mm.L, -2, h, 0.0});
  for (int i = 0; i < 2; ++i) want.push_back({ka + "R,K(" + nm[i] + ")", &mm.R, &mm.KI[i], -1, z[i] * h, 0.0});
  want.push_back({ka + "R,K", &mm.R, &mm.K, -1, -h, 0.0});
  for (int i = 0; i < 2; ++i) want.push_back({ka + "P,K(" + nm[i] + ")", &mm.P, &mm.KI[i], -2, -z[i] * h, 0.0});
  want.push_back({ka + "P,K", &mm.P, &mm.K, -2, h, 0.0});
  // Both nuclei run independently, so the model gives four tensors, with the second index moving
  // fastest. The weight is the product of the two charges.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      want.push_back(
          {ka + "E(" + nm[i] + "),K(" + nm[j] + ")", &mm.E[i], &mm.KI[j], -3, -z[i] * z[j] * h, 0.0});
  want.push_back({ka + "F,K", &mm.F, &mm.K, -3, -h, 0.0});
  // Also serves as the prefix that marks the A tensors in the loop below; they have six columns
  // and are read and checked differently.
  const std::string aa = "POLARIZZABILITA' ELETTRICA MISTA DIP-QUAD  AU";
  want.push_back({aa + "  -  R", &mm.R, &mm.Q, 1, 1, 0.03});
  want.push_back({aa + "  -  P", &mm.P, &mm.Q, 0, -1, 0.0});
  for (int i = 0; i < 2; ++i) want.push_back({aa + "  -  E(" + nm[i] + ")", &mm.E[i], &mm.Q, -1, -z[i], 0.0});
  want.push_back({aa + "  -  F", &mm.F, &mm.Q, -1, 1, 0.0});

  // The tensors come in the order of the list, each once per frequency.
  std::size_t at = 0;
  for (const Want& w : want) {
    // The padding to 60 makes the match exact. Without it, a title ending in K(H1  ),K would also
    // be found at the start of K(H1  ),K(H1  ).
    const std::string line = " " + title60(w.title) + " FREQ=" + freq(w.omega) + "\n";
    const std::size_t p = r.out.find(line);
    ASSERT_NE(p, std::string::npos) << w.title << "\n" << r.out;
    // Each title has to start strictly after the one before it, so a swapped pair fails even when
    // both tensors are right.
    EXPECT_GT(p, at) << w.title << " out of order";
    at = p;
    // Searched without the frequency value, so a second printing at another frequency is caught as
    // well.
    EXPECT_EQ(count(r.out, " " + title60(w.title) + " FREQ="), 1u) << w.title;
    const bool is_a = w.title.rfind(aa, 0) == 0;
    // The reference is formed from the test's own moments and energies, so an agreement does not
    // depend on any number read from the listing.
    const Table want_t = sos(*w.A, *w.B, m.rpa.w, w.S, w.fact, w.omega);
    if (is_a)
      expect_near36(tensor36(r.out.substr(p), w.title), want_t, w.title);
    else
      expect_near(tensor(r.out.substr(p - 1), w.title), want_t, 1e-6, w.title);
    // Averages on the magnetic tensors only, the optical rotation after each
    // KAPPA tensor.
    const std::size_t next = r.out.find(" ---", p);
    // The text from the title to the next dashed line, or to the end of the listing if there is
    // none. It confines the checks below to the lines of this one tensor.
    const std::string block = r.out.substr(p, next - p);
    EXPECT_EQ(contains(block, "\n AV  "), !is_a) << w.title;
    // rfind with position 0 tests for a prefix, so the BETA line must be there for KAPPA titles
    // and absent for the rest.
    EXPECT_EQ(contains(block, "\n BETA (IN AU-SI) = "), w.title.rfind(ka, 0) == 0) << w.title;
    if (is_a) {
      EXPECT_TRUE(contains(block, "\n        XX          YY          ZZ          XY          XZ          YZ       \n"))
          << block;
    }
  }
  // Rotatory strengths for R,L, P,L, F,L, R,K, P,K and F,K, nothing for the
  // per-atom pairs; no not-built line is left for these keywords.
  EXPECT_EQ(count(r.out, "rotatory"), 0u) << "OSCROT 0 prints no table";
  for (const char* q : {"CHI-P", "SIGMA-P(I)", "KAPPA", "A"})
    EXPECT_FALSE(contains(r.out, "\n " + std::string(q) + ": CALCOLO NON ANCORA")) << q;
}

// ---------------------------------------------------------------------------
// XI(I), LAMBDA(I) and the quadrupole, octupole and field-gradient family on
// the model with a field gradient at both centres and an octupole added.

Model with_gradients_and_octupole(uint64_t seed) {
  Model m = make_model(seed);
  // A generator of its own, started after make_model has finished, so the matrices of the base
  // model stay as they were for that seed.
  Lcg g(seed + 1000);
  auto add = [&](const std::string& label, int nc) {
    Operator o{label, {}, true};
    for (int c = 0; c < nc; ++c) o.comp.push_back(random_matrix(g, m.nb, true));
    m.ops.push_back(o);
  };
  // Six components for each gradient and ten for the octupole, matching the six and ten labels
  // that the tensors are checked against.
  for (const auto& a : m.atoms) add(atom_label("OP04", a.name), 6);
  add("OP09ORIGIN", 10);
  return m;
}

// The NR x NC tensor whose title line starts at p: after each header line,
// NR rows of a label and numbers; ten columns come in two blocks (6 and 4).
Table tensor_at(const std::string& out, std::size_t p, int NR, int NC) {
  // Reads the numbers by blanks, so it suits rows whose columns are separated. A table with ten
  // columns continues in a second block, and its values are appended to the same rows: six from
  // the first block and four from the second.
  std::istringstream in(out.substr(p));
  std::string line;
  std::getline(in, line);
  // The rows exist from the start, so a listing that ends early shows up as a row with too few
  // values and not as a missing row.
  Table t(static_cast<std::size_t>(NR));
  for (int block = 0; block < (NC == 10 ? 2 : 1); ++block) {
    std::getline(in, line);
    for (int r = 0; r < NR && std::getline(in, line); ++r) {
      std::istringstream row(line);
      std::string lab;
      row >> lab;
      double x;
      while (row >> x) t[std::size_t(r)].push_back(x);
    }
  }
  return t;
}

// To 1e-6 of the largest element plus half a unit in the last printed place
// (7 digits with three columns, else 5).
void expect_printed(const Table& got, const Table& want, int digits, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  const double scale = largest(want);
  for (std::size_t r = 0; r < want.size(); ++r) {
    ASSERT_EQ(got[r].size(), want[r].size()) << what << " row " << r;
    for (std::size_t c = 0; c < want[r].size(); ++c) {
      const double v = std::fabs(got[r][c]);
      // The unit in the last place for a mantissa between 0.1 and 1 with the given number of
      // digits. For 12.5 with 7 digits the exponent is 1 + 1 - 7 = -5, so the allowance is 5e-6.
      const double half = v > 0 ? 0.5 * std::pow(10.0, std::floor(std::log10(v)) + 1 - digits) * (1 + 1e-9) : 0.0;
      EXPECT_NEAR(got[r][c], want[r][c], 1e-6 * scale + half) << what << " (" << r << "," << c << ")";
    }
  }
}

// Same method as for the magnetic family, for tensors of 3, 6 or 10 rows and columns. The shapes
// are taken from the sizes of the two sets of moments, so an entry needs no dimensions of its own.
TEST(VindralMagnetic, ShieldingsQuadrupoleOctupoleAndGradientTensorsAreTheTestsSums) {
  const Model m = with_gradients_and_octupole(4);
  Dir d;
  write_model(m, d.path());
  const std::string in =
      "XI(I) L 0.05\nXI(I) K(I)\nXI(I) K\nLAMBDA(I) R 0.04\nLAMBDA(I) P\nLAMBDA(I) E(I)\nLAMBDA(I) F\n"
      "NU(I) 0.03\nD L\nD K(I) 0.02\nD K\nTAU(I)\nC 0.01\nG3(I) R 0.03\nG3(I) P\nG3(I) E(I)\nG3(I) F\n"
      "H3(I) L\nH3(I) K(I)\nH3(I) K 0.02\nG4(I) 0.02\nE 0.03\nH\nR 0.01\nW4 0.05\n\n";
  const ProgramRun r = d.vindral("MODELLO\n" + in);
  ASSERT_EQ(r.status, 0) << r.out;
  const ModelMoments mm = model_moments(m);
  const Moments O = moments(m, *m.op("OP09ORIGIN"));
  std::vector<Moments> G;
  for (const auto& a : m.atoms) G.push_back(moments(m, *m.op(atom_label("OP04", a.name))));
  const double z[2] = {m.atoms[0].charge, m.atoms[1].charge};
  const std::string nm[2] = {"H1  ", "LI2 "};
  // The magnetoelectric shieldings and the M(I) quadrupole ones use 1000 / c, about 7.297; the
  // others in parts per thousand use half of it.
  const double h = 1000 / (2 * kC), k1 = 1000 / kC;
  // Like Want, the pointers refer to mm, to the octupole moments or to an element of G. G is
  // filled before the first entry is made, so those addresses no longer move.
  struct W {
    std::string title;
    const Moments *A, *B;
    int S;
    double fact, omega;
  };
  std::vector<W> want;
  // As with SIGMA-P(I), the pairs of one nucleus stand together, and the frequency given on the L
  // line applies to both nuclei.
  for (int i = 0; i < 2; ++i) {
    const std::string s = "SCHERMO NUCLEARE ELETTROMAGNETICO PPT AU - E(" + nm[i];
    want.push_back({s + "),L", &mm.E[i], &mm.L, 0, h, 0.05});
    for (int j = 0; j < 2; ++j) want.push_back({s + "),K(" + nm[j] + ")", &mm.E[i], &mm.KI[j], -1, z[j] * h, 0.0});
    want.push_back({s + "),K", &mm.E[i], &mm.K, -1, -h, 0.0});
  }
  for (int i = 0; i < 2; ++i) {
    const std::string s = "SCHERMO NUCLEARE MAGNETOELETTRICO PPT AU - M(" + nm[i];
    want.push_back({s + "),R", &mm.M[i], &mm.R, 0, k1, 0.04});
    want.push_back({s + "),P", &mm.M[i], &mm.P, -1, -k1, 0.0});
    // The inner loop runs over the second nucleus at fixed M(I); summed over j with the charges,
    // these tensors give the F one that follows, because F holds the opposite sign.
    for (int j = 0; j < 2; ++j) want.push_back({s + "),E(" + nm[j] + ")", &mm.M[i], &mm.E[j], -2, -z[j] * k1, 0.0});
    want.push_back({s + "),F", &mm.M[i], &mm.F, -2, k1, 0.0});
  }
  for (int i = 0; i < 2; ++i)
    want.push_back({"SCHERMO NUCLEARE ELETTRICO MISTO DIP-QUAD  -  E(" + nm[i] + ")", &mm.E[i], &mm.Q, 1, 1, 0.03});
  const std::string dq = "SUSCETTIVITA' PARAMAG. DI QUAD. ELETT. PPT AU  -  ";
  want.push_back({dq + "L", &mm.L, &mm.Q, 0, h, 0.0});
  for (int i = 0; i < 2; ++i) want.push_back({dq + "K(" + nm[i] + ")", &mm.KI[i], &mm.Q, -1, z[i] * h, 0.02});
  want.push_back({dq + "K", &mm.K, &mm.Q, -1, -h, 0.0});
  for (int i = 0; i < 2; ++i)
    want.push_back({"SCHERMO NUC.PARAMAG. DI QUAD.ELETTRICO PPT  -  M(" + nm[i] + ")", &mm.M[i], &mm.Q, 0, k1, 0.0});
  want.push_back({"POLARIZZABILITA' DI QUADRUPOLO ELETTRICA  AU", &mm.Q, &mm.Q, 1, 1.0 / 3, 0.01});
  // The signs are the reverse of those of the A tensor: R has -1, P has +1, E(J) has +Z and F has
  // -1.
  for (int i = 0; i < 2; ++i) {
    const std::string s = "GRADIENTE DI CAMPO ELETTRICO DI DIP.ELETTR. A " + nm[i] + " - ";
    want.push_back({s + "R", &G[i], &mm.R, 1, -1, 0.03});
    want.push_back({s + "P", &G[i], &mm.P, 0, 1, 0.0});
    for (int j = 0; j < 2; ++j) want.push_back({s + "E(" + nm[j] + ")", &G[i], &mm.E[j], -1, z[j], 0.0});
    want.push_back({s + "F", &G[i], &mm.F, -1, -1, 0.0});
  }
  for (int i = 0; i < 2; ++i) {
    const std::string s = "GRADIENTE DI CAMPO ELETTRICO DI DIP.MAGNET. A " + nm[i] + " - ";
    want.push_back({s + "L", &G[i], &mm.L, 0, h, 0.0});
    for (int j = 0; j < 2; ++j) want.push_back({s + "K(" + nm[j] + ")", &G[i], &mm.KI[j], -1, z[j] * h, 0.0});
    want.push_back({s + "K", &G[i], &mm.K, -1, -h, 0.02});
  }
  for (int i = 0; i < 2; ++i)
    want.push_back({"GRADIENTE DI CAMPO ELETTRICO DI QUADR.ELET. A " + nm[i], &G[i], &mm.Q, 1, 1, 0.02});
  // The octupole tensors follow with 3, 6 and 10 rows and always ten columns. The pure octupole
  // one carries 1/15, as the pure quadrupole one above carries 1/3.
  want.push_back({"POLARIZZABILITA' ELETTRICA MISTA DIPOLO-OTTUPOLO (E)  AU", &mm.R, &O, 1, 1, 0.03});
  want.push_back({"POLARIZZABILITA' ELETTRICA MISTA QUADRUPOLO-OTTUPOLO (H)  AU", &mm.Q, &O, 1, 1, 0.0});
  want.push_back({"POLARIZZABILITA' ELETTRICA DI OTTUPOLO (R)  AU", &O, &O, 1, 1.0 / 15, 0.01});
  want.push_back({"SECONDO MOMENTO ELETTRICO DINAMICO W4 (VEDI R.T.HALDEN)", &mm.R, &mm.R, 2, 1, 0.05});

  // Each label takes exactly four characters, so label k starts at 4 k. For example, the label of
  // the fourth quadrupole column is read at 12 and is XY.
  const std::string labs[3] = {"X   Y   Z   ", "XX  YY  ZZ  XY  XZ  YZ  ", "XXX XYY XZZ YXX YYY YZZ ZXX ZYY ZZZ XYZ "};
  auto labset = [&](std::size_t n) { return n == 3 ? labs[0] : n == 6 ? labs[1] : labs[2]; };
  std::size_t at = 0;
  for (const W& w : want) {
    const std::string line = " " + title60(w.title) + " FREQ=" + freq(w.omega) + "\n";
    const std::size_t p = r.out.find(line);
    ASSERT_NE(p, std::string::npos) << w.title << "\n" << r.out;
    EXPECT_GT(p, at) << w.title << " out of order";
    at = p;
    EXPECT_EQ(count(r.out, " " + title60(w.title) + " FREQ="), 1u) << w.title;
    const int NR = int(w.A->size()), NC = int(w.B->size());
    const Table t = tensor_at(r.out, p, NR, NC);
    // Three columns leave room for seven printed digits, and the wider tables have five, so the
    // tolerance follows the number of columns.
    expect_printed(t, sos(*w.A, *w.B, m.rpa.w, w.S, w.fact, w.omega), NC == 3 ? 7 : 5, w.title);
    // Each row under its label, each column under its own; the average on
    // the two shieldings of the magnetic family only.
    const std::size_t next = r.out.find(" ---", p);
    const std::string block = r.out.substr(p, next - p);
    const std::string rl = labset(std::size_t(NR)), cl = labset(std::size_t(NC));
    for (int k = 0; k < NR; ++k)
      EXPECT_TRUE(contains(block, "\n " + rl.substr(std::size_t(4 * k), 4))) << w.title << " row " << k;
    for (int k = 0; k < NC; ++k)
      EXPECT_TRUE(contains(block, "   " + cl.substr(std::size_t(4 * k), 4) + " ")) << w.title << " column " << k;
    // The two prefixes pick the MAGNETOELETTRICO and ELETTROMAGNETICO shieldings. The second one
    // has to reach the M, because SCHERMO NUCLEARE ELETTRICO MISTO begins the same way and has no
    // average.
    EXPECT_EQ(contains(block, "\n AV  "), w.title.rfind("SCHERMO NUCLEARE M", 0) == 0 ||
                                             w.title.rfind("SCHERMO NUCLEARE ELETTROM", 0) == 0)
        << w.title;
  }
  EXPECT_FALSE(contains(r.out, "CALCOLO NON ANCORA")) << r.out;
}

// W4 at zero frequency is the sum of S(-1) R,R; both print the same numbers.
TEST(VindralMagnetic, W4AtZeroPrintsTheValuesOfSm1) {
  const Model m = make_model(6);
  Dir d;
  write_model(m, d.path());
  const ProgramRun r = d.vindral("MODELLO\nRS-S(-1) R,R\nW4\n\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // Cuts the printed rows from X to a fixed 51 characters after the newline before Z, so the two
  // tensors are compared as text, digit by digit. An unknown title gives an empty string.
  auto rows = [&](const std::string& title) {
    std::size_t p = r.out.find(title);
    if (p == std::string::npos) return std::string();
    p = r.out.find("\n X   ", p);
    return r.out.substr(p, r.out.find("\n Z   ", p) + 51 - p);
  };
  const std::string s = rows("REGOLA DI SOMMA  :  S(-1)  -  R,R"), w = rows("SECONDO MOMENTO ELETTRICO DINAMICO W4");
  // One check is enough: if the W4 rows were missing, the comparison with a filled string would
  // fail.
  ASSERT_FALSE(s.empty()) << r.out;
  EXPECT_EQ(w, s);
  EXPECT_EQ(tensor(r.out, "SECONDO MOMENTO ELETTRICO DINAMICO W4"),
            tensor(r.out, "REGOLA DI SOMMA  :  S(-1)  -  R,R"));
  // Guards against two tables that agree because both are zero.
  EXPECT_GT(largest(tensor(r.out, "SECONDO MOMENTO ELETTRICO DINAMICO W4")), 1e-3);
}

// The specific rotation of a kind-1 tensor from its trace, and of a kind-2
// one with the factor 1000/c removed; rotatory strengths only after the first
// frequency of the pairs that the Part marks, with -FACT c / 2000.
TEST(VindralMagnetic, OpticalRotationAndRotatoryStrengthsFollowEachKappaTensor) {
  // Two frequencies for one pair, a pair per nucleus and a pair with K cover both kinds of tensor
  // and the rule that decides where a table of strengths appears.
  const Model m = make_model(5);
  Dir d;
  write_model(m, d.path());
  const ProgramRun r = d.vindral("MODELLO\nKAPPA R,L 0.02 0.07\nKAPPA R,K 0.03\nKAPPA E(I),L 0.01\nOSCROT 2\n\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const ModelMoments mm = model_moments(m);
  // Atomic weights of hydrogen and lithium, the two atoms of the model; the specific rotation is
  // divided by their sum, 7.94897.
  const double mass = 1.00797 + 6.941;
  struct Rot {
    std::string label;
    const Moments *A, *B;
    int S;
    double fact, omega;
    // Kind 1 tensors are in plain atomic units, and kind 2 ones carry the extra 1000 / c.
    int kind;
  };
  const double h = 1000 / (2 * kC);
  // In the order of the listing, not of the input: R,K is asked for before E(I),L but printed
  // after it. The factor 3 h belongs to lithium, whose nuclear charge is 3.
  const std::vector<Rot> rots = {{"R,L", &mm.R, &mm.L, 0, 0.5, 0.02, 1},
                                 {"R,L", &mm.R, &mm.L, 0, 0.5, 0.07, 1},
                                 {"E(H1  ),L", &mm.E[0], &mm.L, -2, -h, 0.01, 2},
                                 {"E(LI2 ),L", &mm.E[1], &mm.L, -2, -3 * h, 0.01, 2},
                                 {"R,K", &mm.R, &mm.K, -1, -h, 0.03, 2}};
  std::size_t from = 0;
  for (const Rot& x : rots) {
    const std::string title = title60("TENSORE DI ATTIVITA' OTTICA HAT_KAPPA  AU  - " + x.label);
    const std::size_t p = r.out.find(title + " FREQ=" + freq(x.omega), from);
    ASSERT_NE(p, std::string::npos) << x.label << " " << x.omega;
    // The next search starts behind this title, so the loop also proves the order of the tensors.
    from = p + 1;
    const Table t = sos(*x.A, *x.B, m.rpa.w, x.S, x.fact, x.omega);
    const double trace = t[0][0] + t[1][1] + t[2][2];
    // beta is minus a third of the trace. For kind 2 the trace is first multiplied by c / 1000,
    // about 0.137, so that both kinds give beta in the same units.
    const double beta = x.kind == 1 ? -trace / 3 : -trace * (kC / 1000) / 3;
    // From hartree to wavenumbers: 0.02 becomes about 4389.5 cm^-1. It enters squared in the next
    // line.
    const double nu = 219474.62923185402 * x.omega;
    const double spec = beta * 1.342293538653419e-4 * nu * nu / mass;
    EXPECT_NEAR(value_after(r.out, " BETA (IN AU-SI) = ", p), beta, 1e-9 * std::fabs(beta)) << x.label;
    EXPECT_NEAR(value_after(r.out, " ROTAZIONE SPECIFICA IN GRADI DM^-1 (GR/CC)^-1 =", p), spec, 1e-7 * std::fabs(spec))
        << x.label;
  }
  // Two rotatory tables: after R,L at 0.02 and after R,K; each holds the
  // strengths -FACT c/2000 * sum_c 2 A_c B_c w^S of its first two states.
  EXPECT_EQ(count(r.out, " tran    energy    energy    energy  strengths"), 2u) << r.out;
  const std::size_t rl = r.out.find("HAT_KAPPA  AU  - R,L             FREQ=0.200000E-01");
  const std::size_t rl2 = r.out.find("FREQ=0.700000E-01");
  const std::size_t tab = r.out.find("rotatory", rl);
  // Places the first table between the two R,L tensors, that is, after the first frequency and not
  // after the last.
  ASSERT_LT(tab, rl2);
  // Starts on the line below the one with the units, so that the first thing read is the number of
  // the first state.
  std::istringstream in(r.out.substr(r.out.find('\n', r.out.find("10-40ergesucm/G", tab)) + 1));
  for (int n = 0; n < 2; ++n) {
    int k;
    double au, ev, nmv, s;
    in >> k >> au >> ev >> nmv >> s;
    ASSERT_EQ(k, n + 1);
    double dotp = 0.0;
    // The power of the excitation energy is 0 for R,L, so no w^S appears in the product.
    for (int c = 0; c < 3; ++c) dotp += 2 * mm.R[std::size_t(c)][std::size_t(n)] * mm.L[std::size_t(c)][std::size_t(n)];
    // With FACT = 0.5 the bracket is -0.5 * 137.036 / 2000 = -0.034259, so the strength is about
    // -16.151 times the product of the moments.
    const double want = 471.4435556719555 * (-0.5 * kC / 2000) * dotp;
    EXPECT_NEAR(s, want, 1e-6 + 1e-5 * std::fabs(want)) << n;
  }
}

// ---------------------------------------------------------------------------
// Module chain: TESKARO, DOLVASK, PORMELD (every operator of the three
// programs), NORVATH and LIMBROS (RPA, no threshold: the full spectrum),
// made once per molecule and copied into each test's directory.

const std::string kPormeld =
    "PROPRIETA\n\nMOMENTO-DI-DIPOLO SALVA\nMOMENTO-DI-QUADRUPOLO SALVA\nCAMPO-ELETTRICO SALVA\n"
    "GRADIENTE-DI-CAMPO-ELETTRICO SALVA\nMOMENTO-DI-OTTUPOLO SALVA\nSECONDO-MOMENTO SALVA\nMOMENTO-ANGOLARE SALVA\n"
    "MOMENTO-LINEARE SALVA\nRXL SALVA\nRL SALVA\nG SALVA\nRP SALVA\nCAMPO-MAGNETICO SALVA TUTTI\nRM SALVA TUTTI\n\n";

fs::path decks() { return fs::path(KARVO_TEST_DATA) / "reference" / "decks"; }
// A file that cannot be opened gives an empty string and no error here; the failure then shows in
// whatever uses the text.
std::string text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The third deck has a default, so water and h2o2 can return just the first two.
struct ChainDeck {
  std::string teskaro, dolvask, pormeld = kPormeld;
};

// Gives a test its own copy of the finished chain. The name alone identifies the chain: a
// different deck needs a different name, or the files of the earlier deck are handed out.
bool chain_into(const std::string& name, const ChainDeck& deck, const Dir& into) {
  static std::map<std::string, std::unique_ptr<Dir>> made;
  // The lookup creates an empty entry. It is filled only after the five programs have succeeded,
  // so a failed chain is tried again by the next caller and never copied.
  auto& dir = made[name];
  if (!dir) {
    auto d = std::make_unique<Dir>();
    // The programs run one after the other in the same directory, so the order of this list is the
    // order of the chain.
    for (const auto& [prog, input] : std::vector<std::pair<std::string, std::string>>{
             {"TESKARO", deck.teskaro}, {"DOLVASK", deck.dolvask}, {"PORMELD", deck.pormeld},
             {"NORVATH", "NORVATH\nEPSINT 0\n\n"}, {"LIMBROS", "LIMBROS\nRPA\n\n"}}) {
      const ProgramRun r = d->run_program(prog, input);
      if (r.status != 0) {
        ADD_FAILURE() << name << " " << prog << "\n" << r.out;
        return false;
      }
    }
    dir = std::move(d);
  }
  for (const auto& e : fs::directory_iterator(dir->path())) {
    const std::string f = e.path().filename().string();
    // Copies the numbered unit files and leaves the rest. The stored directory itself is not run
    // in again, so what one test writes cannot reach another.
    if (f.rfind("fort.", 0) == 0) fs::copy_file(e.path(), into.path() / f, fs::copy_options::overwrite_existing);
  }
  return true;
}

const std::string kWaterCentres = "O1 0 0 0.22\nPOPLE 6-31G*\nH1 0 1.43 -0.88\nPOPLE 6-31G\n";
ChainDeck water(bool c1) {
  // In C2V the second hydrogen is left to the symmetry; in C1 it is written out as the mirror
  // image in y of the first, so both decks describe the same molecule.
  return {"ACQUA\n\n" + std::string(c1 ? "C1" : "C2V") + "\n" + kWaterCentres +
              (c1 ? "H2 0 -1.43 -0.88\nPOPLE 6-31G\n" : ""),
          "SCF\nCONVERGENZA 1.0E-10 EOSCISTOP 300 ITMAX 300 DIIS\n\n5\n"};
}
ChainDeck h2o2(const std::string& name) {
  return {text(decks() / (name + ".teskaro.in")), text(decks() / (name + ".dolvask.in"))};
}

// The rows X, Y, Z (or the six quadrupole rows) of a tensor of QUILMER or
// BRENTAX: the values after the row label, under the title line that holds
// `title`.
Table other_tensor(const std::string& out, const std::string& title) {
  Table t;
  // The title must directly follow a newline and one blank. A caller that passes a part of a
  // listing therefore has to start it two characters before the title.
  const std::size_t p = out.find("\n " + title);
  if (p == std::string::npos) return t;
  std::istringstream in(out.substr(p + 1));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string lab;
    row >> lab;
    // The table ends at the average, at a blank line or at a line without numbers after its first
    // word, so the number of rows is found here and checked by the callers.
    if (lab == "AV" || lab.empty()) break;
    std::vector<double> v;
    double x;
    while (row >> x) v.push_back(x);
    if (v.empty()) break;
    t.push_back(v);
  }
  return t;
}

Table transposed(const Table& t) {
  // Takes the width from the first row, so the rows must be equally long; an empty table stays
  // empty.
  Table o(t.empty() ? 0 : t[0].size(), std::vector<double>(t.size()));
  for (std::size_t r = 0; r < t.size(); ++r)
    for (std::size_t c = 0; c < t[r].size(); ++c) o[c][r] = t[r][c];
  return o;
}

// The coupled programs solve for the response by iteration, while the sums here run over the full
// RPA spectrum, so the two routes must meet. Each program gets its own copy of the chain, and both
// symmetries are tried.
TEST(VindralMagneticChain, ParamagneticTensorsAreQuilmersAndAIsBrentaxs) {
  for (bool c1 : {true, false}) {
    const std::string what = c1 ? "water C1" : "water C2v";
    Dir v, q, b;
    ASSERT_TRUE(chain_into(what, water(c1), v));
    ASSERT_TRUE(chain_into(what, water(c1), q));
    ASSERT_TRUE(chain_into(what, water(c1), b));
    const ProgramRun rv = v.vindral("ACQUA\nCHI-P L,L\nSIGMA-P(I) L\nA R\n\n");
    ASSERT_EQ(rv.status, 0) << rv.out;
    const ProgramRun rq = q.run_program("QUILMER", "RISPOSTA MAGNETICA\nCONVERGENZA 1.0E-9 ITMAX 200\n\n\n");
    ASSERT_EQ(rq.status, 0) << rq.out;
    const ProgramRun rb = b.run_program("BRENTAX", "POLARIZZABILITA\nCONVERGENZA 1.0E-9 ITMAX 200\n\n\n");
    ASSERT_EQ(rb.status, 0) << rb.out;

    const Table chi = other_tensor(rq.out, "SUSCETTIVITA' PARAMAGNETICA (TRUE - A.U.) -> ");
    ASSERT_EQ(chi.size(), 3u) << rq.out;
    expect_near(tensor(rv.out, "SUSCETTIVITA' PARAMAGNETICA  TRUE AU  - L,L"), chi, 1e-6, what + " CHI-P");
    int nuclei = 0;
    const std::string sig = "SCHERMO PARAMAGNETICO (P.P.M.) -> OP20";
    for (std::size_t p = rq.out.find(sig); p != std::string::npos; p = rq.out.find(sig, p + 1), ++nuclei) {
      std::string name = rq.out.substr(p + sig.size(), 4);
      // Starts two characters early so that the newline and blank that other_tensor looks for are
      // included.
      const Table want = other_tensor(rq.out.substr(p - 2), sig + name);
      expect_near(tensor(rv.out, "SCHERMO NUCLEARE PARAMAGNETICO  PPM    -   M(" + name + "),L"), want, 1e-6,
                  what + " SIGMA-P " + name);
    }
    // Without this count, a listing that lacks the shieldings would skip the loop and pass.
    EXPECT_EQ(nuclei, 3) << rq.out;
    const Table a = other_tensor(rb.out, "DIPOLE-QUADRUPOLE POLARIZABILITY A (A.U.) -> ");
    ASSERT_EQ(a.size(), 6u) << rb.out;
    // BRENTAX has the six quadrupole components as rows and VINDRAL has them as columns.
    expect_near36(tensor36(rv.out, "POLARIZZABILITA' ELETTRICA MISTA DIP-QUAD  AU  -  R"), transposed(a), what + " A");
  }
}

// The fields and their gradients at every nucleus as well.
ChainDeck with_nuclei(ChainDeck deck) {
  // The first key is also the tail of the second one. The search still hits the right line,
  // because CAMPO-ELETTRICO stands before the gradient in the deck and find returns the first
  // match.
  for (const char* k : {"CAMPO-ELETTRICO SALVA", "GRADIENTE-DI-CAMPO-ELETTRICO SALVA"})
    deck.pormeld.insert(deck.pormeld.find(std::string(k) + "\n") + std::strlen(k), " TUTTI");
  return deck;
}

// BRENTAX's response of each operator to a dipole field, -2 tr(O D1): the
// octupole's is E transposed, the field gradient's is G3(I) R with the sign
// of its factor -1 changed, and its electric shielding (printed with its
// sign changed) is GAMMA(I) R.
TEST(VindralMagneticChain, OctupoleAndGradientTensorsAreBrentaxs) {
  for (bool c1 : {true, false}) {
    const std::string what = c1 ? "water C1" : "water C2v";
    Dir v, b;
    const ChainDeck deck = with_nuclei(water(c1));
    // The suffix keeps this chain apart from the plain water chain, whose files were made with
    // another PORMELD deck.
    ASSERT_TRUE(chain_into(what + " nuclei", deck, v));
    ASSERT_TRUE(chain_into(what + " nuclei", deck, b));
    const ProgramRun rv = v.vindral("ACQUA\nE\nG3(I) R\nGAMMA(I) R\n\n");
    ASSERT_EQ(rv.status, 0) << rv.out;
    const ProgramRun rb = b.run_program("BRENTAX", "POLARIZZABILITA\nCONVERGENZA 1.0E-9 ITMAX 200\n\n\n");
    ASSERT_EQ(rb.status, 0) << rb.out;

    const Table e = other_tensor(rb.out, "DIPOLE-OCTOPOLE POLARIZABILITY E (A.U.) -> ");
    ASSERT_EQ(e.size(), 10u) << rb.out;
    const std::string et = "POLARIZZABILITA' ELETTRICA MISTA DIPOLO-OTTUPOLO (E)  AU";
    const std::size_t pe = rv.out.find(et);
    ASSERT_NE(pe, std::string::npos) << rv.out;
    expect_printed(tensor_at(rv.out, pe, 3, 10), transposed(e), 5, what + " E");
    EXPECT_GT(largest(e), 1.0);

    int nuclei = 0;
    for (const char* kind : {"ELECTRIC DIPOLE-FIELD GRADIENT TENSOR -> OP04", "SCHERMO ELETTRICO -> OP03"}) {
      // The first letter is enough to tell the two titles apart: ELECTRIC for the gradient and
      // SCHERMO for the shielding.
      const bool gradient = kind[0] == 'E';
      for (std::size_t p = rb.out.find(kind); p != std::string::npos; p = rb.out.find(kind, p + 1), ++nuclei) {
        const std::string name = rb.out.substr(p + std::strlen(kind), 4);
        if (name == "ORIG") {  // at the origin: no nucleus of VINDRAL's lists
          // Balances the increment of the loop header, which still runs after continue; the
          // operator at the origin therefore leaves the count unchanged.
          --nuclei;
          continue;
        }
        Table want = other_tensor(rb.out.substr(p - 2), kind + name);
        // Only the gradient needs its sign turned; the shielding is compared as printed.
        if (gradient)
          for (auto& row : want)
            for (double& x : row) x = -x;
        const std::string title = gradient ? "GRADIENTE DI CAMPO ELETTRICO DI DIP.ELETTR. A " + name + " - R"
                                           : "SCHERMO NUCLEARE DI DIPOLO ELETTRICO   -   E(" + name + "),R";
        const std::size_t pv = rv.out.find(title);
        ASSERT_NE(pv, std::string::npos) << title << "\n" << rv.out;
        ASSERT_EQ(want.size(), gradient ? 6u : 3u) << rb.out;
        expect_printed(tensor_at(rv.out, pv, int(want.size()), 3), want, 7, what + " " + title);
      }
    }
    // Three nuclei for each of the two kinds.
    EXPECT_EQ(nuclei, 6) << rb.out;
  }
}

// nwchem's average beta of H2O2 at 0.0773 (optical_rotation.txt).
double nwchem_beta(const std::string& geometry) {
  std::istringstream in(text(fs::path(KARVO_TEST_DATA) / "reference" / "optical_rotation.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string g;
    double w, b;
    // The exact comparison of the frequency works because the text 0.0773 and the literal are
    // converted to the same double. If no line fits, the NAN returned fails the check on the
    // reference value.
    if (l >> g >> w >> b && g == geometry && w == 0.0773) return b;
  }
  return NAN;
}

// The two enantiomers go through the same chain from their own decks. The sign and size of beta
// are checked against the reference and then, much more tightly, against each other.
TEST(VindralMagneticChain, OpticalRotationOfH2O2IsNwchemsAndTheMirrorsIsOpposite) {
  const std::string deck = "H2O2\nKAPPA R,L 0 0.0773\n\n";
  const std::string title = "TENSORE DI ATTIVITA' OTTICA HAT_KAPPA  AU  - R,L";
  double beta[2], spec[2];
  int k = 0;
  for (const char* g : {"h2o2_c1", "h2o2_mirror_c1"}) {
    Dir d;
    ASSERT_TRUE(chain_into(g, h2o2(g), d));
    const ProgramRun r = d.vindral(deck);
    ASSERT_EQ(r.status, 0) << r.out;
    // The title has 48 characters, so twelve blanks fill it to the 60 of the title field.
    const std::size_t p0 = r.out.find(title + std::string(12, ' ') + " FREQ=0.000000E+00");
    const std::size_t p1 = r.out.find(title + std::string(12, ' ') + " FREQ=0.773000E-01");
    ASSERT_NE(p0, std::string::npos) << r.out;
    ASSERT_NE(p1, std::string::npos) << r.out;
    // At zero frequency the specific rotation vanishes, whatever beta is.
    EXPECT_EQ(value_after(r.out, "ROTAZIONE SPECIFICA IN GRADI DM^-1 (GR/CC)^-1 =", p0), 0.0);
    beta[k] = value_after(r.out, " BETA (IN AU-SI) = ", p1);
    spec[k] = value_after(r.out, "ROTAZIONE SPECIFICA IN GRADI DM^-1 (GR/CC)^-1 =", p1);
    // beta is -trace/3 of the printed tensor.
    const Table t = tensor(r.out.substr(p1 - 2), title);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_NEAR(beta[k], -(t[0][0] + t[1][1] + t[2][2]) / 3, 1e-6 * std::fabs(beta[k]));
    ++k;
  }
  const double ref = nwchem_beta("H2O2_110"), mirror = nwchem_beta("H2O2_MINUS110");
  // Pins the reference itself. Rounding to five decimals leaves at most 5e-6, well below the
  // tolerance of 1e-3 * 0.08497, about 8.5e-5.
  ASSERT_EQ(ref, 0.08497);  // 5 decimals, enough for 1e-3 above 0.01 au
  ASSERT_GT(std::fabs(ref), 0.01);
  EXPECT_EQ(mirror, -ref);
  EXPECT_NEAR(beta[0], ref, 1e-3 * std::fabs(ref));
  EXPECT_NEAR(beta[1], mirror, 1e-3 * std::fabs(mirror));
  EXPECT_NEAR(beta[1], -beta[0], 1e-6 * std::fabs(beta[0]));
  EXPECT_NEAR(spec[1], -spec[0], 1e-6 * std::fabs(spec[0]));
  // Makes sure that the opposite signs above were tested on a rotation of real size and not on
  // numerical noise.
  EXPECT_GT(std::fabs(spec[0]), 1.0);
}

TEST(VindralMagneticChain, WatersRotationVanishesBySymmetry) {
  Dir d;
  // Water is superposable on its mirror image, so its rotation must be zero. The C1 deck is used
  // so that the result comes from the computed numbers and not from symmetry imposed in the run.
  ASSERT_TRUE(chain_into("water C1", water(true), d));
  const ProgramRun r = d.vindral("ACQUA\nKAPPA R,L 0.0773\n\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const Table t = tensor(r.out, "TENSORE DI ATTIVITA' OTTICA HAT_KAPPA  AU  - R,L");
  ASSERT_EQ(t.size(), 3u);
  // The tensor itself is not zero; only its trace cancels. Without this line an empty result would
  // satisfy the next check.
  EXPECT_GT(largest(t), 0.1);
  EXPECT_LT(std::fabs(t[0][0] + t[1][1] + t[2][2]), 1e-10 * largest(t));
}

// ---------------------------------------------------------------------------
// GETC1's files at omega = 0 in the analysis loader: the current density
// tensor on fort.23 and fort.28 is QUILMER's, the first-order electric
// density on fort.22 is BRENTAX's, on both loader routes.

class InDir {
 public:
  // Enters the directory for the lifetime of the object and goes back in the destructor, so early
  // returns restore it too. The working directory belongs to the whole process, so objects may be
  // nested but not used from several threads.
  explicit InDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~InDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// 18 reals per point: CDTDR's tensor (CSGT) and ROEDR's density.
std::vector<std::array<double, 21>> at_points(const Dir& d, bool dm, const std::vector<std::array<double, 3>>& pts,
                                              bool current, bool density) {
  namespace data = karvo::data;
  // The loader is run from inside the test's directory, so this must come before carica.
  InDir here(d.path());
  // The loader keeps its data in globals. Clearing them before each load keeps the previous
  // directory out, and also covers the early return below, which skips the clearing at the end.
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  data::VESPILO.switches.USE_DM = dm;
  ::testing::internal::CaptureStdout();
  // Stays at -1 unless the loader stops; the listing is then shown with the failure.
  int code = -1;
  try {
    data::carica();
  } catch (const karvo::rt::Stop& s) {
    code = s.code();
  }
  const std::string listing = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, -1) << listing;
  std::vector<std::array<double, 21>> v;
  // An empty result makes the comparison fail, since its check on the scale needs at least one
  // point.
  if (code != -1) return v;
  for (const auto& p : pts) {
    // Elements 0 to 17 hold the two halves of the current tensor and 18 to 20 the density. What is
    // not asked for stays zero.
    std::array<double, 21> t{};
    double co[3] = {0.0, 0.0, 0.0};
    if (current) karvo::current::CDTDR(p[0], p[1], p[2], t.data(), t.data() + 9, karvo::current::METH_CSGT, co, false);
    if (density) karvo::current::ROEDR(p[0], p[1], p[2], t.data() + 18, false);
    v.push_back(t);
  }
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  return v;
}

void expect_same_at_points(const std::vector<std::array<double, 21>>& got, const std::vector<std::array<double, 21>>& want,
                           int from, int to, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  // One scale for the whole range and the whole set of points, so elements that are nearly zero
  // are judged against the largest one.
  double scale = 0.0;
  for (const auto& t : want)
    for (int e = from; e < to; ++e) scale = std::max(scale, std::abs(t[std::size_t(e)]));
  EXPECT_GT(scale, 1e-4) << what;
  for (std::size_t k = 0; k < want.size(); ++k)
    for (int e = from; e < to; ++e)
      EXPECT_NEAR(got[k][std::size_t(e)], want[k][std::size_t(e)], 1e-6 * scale) << what << " point " << k << " element " << e;
}

// Writes the GETC1 files over one copy of the chain and lets the loader evaluate them at random
// points, next to the same evaluation on the files of the two coupled programs.
TEST(VindralGetc1Chain, FilesCarryQuilmersCurrentAndBrentaxsDensity) {
  for (bool c1 : {false, true}) {
    const std::string what = c1 ? "water C1" : "water C2v";
    Dir v, q, b;
    ASSERT_TRUE(chain_into(what, water(c1), v));
    ASSERT_TRUE(chain_into(what, water(c1), q));
    ASSERT_TRUE(chain_into(what, water(c1), b));
    const ProgramRun rv = v.vindral("ACQUA\nALPHA R,R\nALPHA P,P\nCHI-P L,L\nGETC1 0.0\n\n");
    ASSERT_EQ(rv.status, 0) << rv.out;
    EXPECT_TRUE(contains(rv.out, " MOM-DIPOLARE CDT...OP05ORIGIN  0.000000E+00")) << rv.out;
    const ProgramRun rq = q.run_program("QUILMER", "RISPOSTA MAGNETICA\nCONVERGENZA 1.0E-9 ITMAX 200\n\n\n");
    ASSERT_EQ(rq.status, 0) << rq.out;
    const ProgramRun rb = b.run_program("BRENTAX", "POLARIZZABILITA\nCONVERGENZA 1.0E-9 ITMAX 200\n\n\n");
    ASSERT_EQ(rb.status, 0) << rb.out;

    // Fixed seeds, so a failure can be repeated at the same eight points.
    Lcg g(c1 ? 7 : 8);
    std::vector<std::array<double, 3>> pts;
    for (int k = 0; k < 8; ++k) pts.push_back({1.5 * g(), 1.5 * g(), 1.5 * g()});
    for (bool dm : {false, true}) {
      // Both routes are read from the same files and have to reproduce the same references:
      // elements 0 to 17 from QUILMER and 18 to 20 from BRENTAX.
      const std::string route = what + (dm ? " density route" : " orbital route");
      expect_same_at_points(at_points(v, dm, pts, true, false), at_points(q, dm, pts, true, false), 0, 18,
                            route + " current density tensor");
      expect_same_at_points(at_points(v, dm, pts, false, true), at_points(b, dm, pts, false, true), 18, 21,
                            route + " first-order electric density");
    }
    // SAVRETH reads the files of the directory.
    const ProgramRun rs = v.run_program("SAVRETH", "PROVA\n\nGRIGLIA D 0 0 1\n-1 1 1\n-1 1 1\n-1 1 1\n\n\n");
    EXPECT_EQ(rs.status, 0) << rs.out;
  }
}

// Both runs start from identical copies of one stored chain, so a difference can only come from
// the run itself. The listing is compared without its times, and the files left in the directory
// are compared too.
TEST(VindralMagneticThreads, ListingIsTheSameForOneAndFourThreads) {
  const std::string deck =
      "H2O2\nCHI-P L,L 0.01\nCHI-P K,K\nSIGMA-P(I) L\nSIGMA-P(I) K\nKAPPA R,L 0 0.0773\nKAPPA F,K 0.0773\nA R\nA F 0.02\n"
      "OSCROT 4\n\n";
  std::string out[2];
  std::map<std::string, std::string> files[2];
  for (int k = 0; k < 2; ++k) {
    Dir d;
    ASSERT_TRUE(chain_into("h2o2_c1", h2o2("h2o2_c1"), d));
    const ProgramRun r = d.vindral(deck, "", "export OMP_NUM_THREADS=" + std::to_string(k == 0 ? 1 : 4) + "; ");
    ASSERT_EQ(r.status, 0) << r.out;
    out[k] = without_time(r.out);
    files[k] = d.files();
  }
  EXPECT_EQ(out[0], out[1]);
  EXPECT_TRUE(files[0] == files[1]);
}

// The chain with the fields and gradients at the nuclei is needed here, because the deck asks for
// tensors at each nucleus.
TEST(VindralMagneticThreads, HigherFamilyListingIsTheSameForOneAndFourThreads) {
  const std::string deck =
      "ACQUA\nXI(I) L 0.01\nXI(I) K(I)\nLAMBDA(I) R\nLAMBDA(I) E(I) 0.02\nNU(I)\nD L\nD K\nTAU(I) 0.03\nC\n"
      "G3(I) R\nG3(I) F\nH3(I) K(I)\nG4(I)\nE 0.05\nH\nR\nW4 0.04\nTERMS 3 R\n\n";
  std::string out[2];
  for (int k = 0; k < 2; ++k) {
    Dir d;
    ASSERT_TRUE(chain_into("water C1 nuclei", with_nuclei(water(true)), d));
    const ProgramRun r = d.vindral(deck, "", "export OMP_NUM_THREADS=" + std::to_string(k == 0 ? 1 : 4) + "; ");
    ASSERT_EQ(r.status, 0) << r.out;
    out[k] = without_time(r.out);
  }
  EXPECT_EQ(out[0], out[1]);
  // Equal listings could also be equally incomplete, so these checks confirm that the tensors were
  // printed, with one quadrupole gradient tensor for each of the three nuclei.
  EXPECT_EQ(count(out[0], "GRADIENTE DI CAMPO ELETTRICO DI QUADR.ELET. A "), 3u) << out[0];
  EXPECT_TRUE(contains(out[0], "POLARIZZABILITA' ELETTRICA DI OTTUPOLO (R)  AU")) << out[0];
  EXPECT_FALSE(contains(out[0], "NON CALCOLABILE")) << out[0];
}

}  // namespace
}  // namespace vindral_test
