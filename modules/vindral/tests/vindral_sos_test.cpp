// The tensors of VINDRAL on the model molecule, against closed forms of the
// model RPA problem and against sums over states formed here from the
// matrices and vectors the test wrote.
#include "modules/vindral/tests/vindral_test_util.h"

namespace vindral_test {
namespace {

// Keeps the model, its directory and the program's output together. The tests hold references into
// m and r, which stay valid for as long as the Run exists.
struct Run {
  Model m;
  Dir d;
  ProgramRun r;
};

// Writes the model before the program starts in the same directory, with MODELLO as the title line
// ahead of the keywords. The status check is an EXPECT because a fatal assertion needs a function
// returning void; the output is attached if it fails.
std::unique_ptr<Run> run_model(const std::string& keywords, const Model& m = make_model()) {
  auto run = std::make_unique<Run>();
  run->m = m;
  write_model(run->m, run->d.path());
  run->r = run->d.vindral("MODELLO\n" + keywords + "\n");
  EXPECT_EQ(run->r.status, 0) << run->r.out;
  return run;
}

// 4 a_i^T (S - t D^-1)^-1 b_j: the RPA response in closed form.
Table closed_alpha(const Model& m, const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b,
                   double omega) {
  const int np = m.np();
  // A negative omega stands for an imaginary frequency: -0.1 gives t = -0.01, which adds 0.01 / D
  // to the diagonal below instead of taking it away.
  const double t = omega > 0 ? omega * omega : -omega * omega;
  Mat A = m.rpa.S;
  for (int i = 0; i < np; ++i) A[i * np + i] -= t / m.rpa.D[std::size_t(i)];
  Table out;
  for (const auto& ai : a) {
    std::vector<double> row;
    const Mat x = solve(A, b.empty() ? ai : ai, np, 1);
    // One solution per a_i serves the whole row of b_j. Taking x^T b_j for a_i^T A^-1 b_j relies
    // on A being symmetric.
    for (const auto& bj : b) row.push_back(4 * dot(x, bj));
    out.push_back(row);
  }
  return out;
}

// Gives one vector of np values per component of the operator. The result of op() is dereferenced
// at once, so the label has to be one that the model carries.
std::vector<std::vector<double>> blocks(const Model& m, const std::string& label) {
  std::vector<std::vector<double>> v;
  for (const Mat& c : m.op(label)->comp) v.push_back(ov_block(m, c));
  return v;
}

TEST(VindralSos, PolarizabilityIsTheClosedFormOfTheRpaProblemAtRealZeroAndImaginaryFrequency) {
  const auto run = run_model("ALPHA R,R 0 0.1 -0.1");
  const Model& m = run->m;
  const auto r = blocks(m, "OP05ORIGIN");
  const std::string title = "POLARIZZABILITA' DI DIPOLO ELETTRICA AU  -  R,R";
  // Tensors come in the order of the sorted list: -0.1, 0, 0.1.
  expect_near(tensor(run->r.out, title, 0), closed_alpha(m, r, r, -0.1), 1e-6, "alpha(i 0.1)");
  expect_near(tensor(run->r.out, title, 1), closed_alpha(m, r, r, 0.0), 1e-6, "alpha(0)");
  expect_near(tensor(run->r.out, title, 2), closed_alpha(m, r, r, 0.1), 1e-6, "alpha(0.1)");
  // In a negative frequency the sign takes the place of the leading zero; a positive one is
  // printed as 0.100000E+00.
  EXPECT_TRUE(contains(run->r.out, " FREQ=-.100000E+00")) << run->r.out;
}

TEST(VindralSos, SpectralMomentsAreTheirClosedForms) {
  // ALPHA R,R is requested as well because the S(-2) tensor is compared with it at the end.
  const auto run = run_model("RS-S(0) R,R RS-S(0) P,R RS-S(-2) R,R\nALPHA R,R");
  const Model& m = run->m;
  const auto r = blocks(m, "OP05ORIGIN");
  const auto p = blocks(m, "OP21ORIGIN");
  // S(0) R,R = 4 r^T D r (the Thomas-Reiche-Kuhn sum in the model's basis).
  Table s0;
  for (const auto& ri : r) {
    std::vector<double> row;
    for (const auto& rj : r) {
      double s = 0.0;
      // No excitation energy enters here, so this checks the program's sum over states without
      // using the model's solutions.
      for (int k = 0; k < m.np(); ++k) s += ri[std::size_t(k)] * m.rpa.D[std::size_t(k)] * rj[std::size_t(k)];
      row.push_back(4 * s);
    }
    s0.push_back(row);
  }
  expect_near(tensor(run->r.out, "REGOLA DI SOMMA  :  S(0)   -  R,R"), s0, 1e-6, "S(0) R,R");
  // S(0) P,R = -4 p^T r: sum_n (X-Y)(X+Y)^T is the identity.
  Table pr;
  for (const auto& pi : p) {
    std::vector<double> row;
    // Neither D nor an energy is left in this sum, only the overlap of the two vectors over the np
    // pairs.
    for (const auto& rj : r) row.push_back(-4 * dot(pi, rj));
    pr.push_back(row);
  }
  expect_near(tensor(run->r.out, "REGOLA DI SOMMA  :  S(0)   -  P,R"), pr, 1e-6, "S(0) P,R");
  // S(-2) R,R prints the same sums as the static polarizability.
  const Table sm2 = tensor(run->r.out, "REGOLA DI SOMMA  :  S(-2)  -  R,R");
  // Both tables are compared as read from the output, without a tolerance: 2 R R / w and 2 R R w /
  // w^2 have to give the same digits.
  EXPECT_EQ(sm2, tensor(run->r.out, "POLARIZZABILITA' DI DIPOLO ELETTRICA AU  -  R,R"));
  expect_near(sm2, closed_alpha(m, r, r, 0.0), 1e-6, "S(-2)");
}

TEST(VindralSos, DipoleFamilyIsTheSumOverStatesOfTheTestsOwnMoments) {
  const std::string in =
      "ALPHA P,R 0.05\nALPHA P,P 0.05\nALPHA E(I),R 0.05\nALPHA F,F\nALPHA E(I),E(I)\nGAMMA(I) R\n"
      "GAMMA(I) E(I) 0.02\nF(IJ)\nM(IJ) 0.03\nJSOP";
  const auto run = run_model(in);
  const Model& m = run->m;
  const std::vector<double>& w = m.rpa.w;
  const auto R = moments(m, *m.op("OP05ORIGIN"));
  const auto P = moments(m, *m.op("OP21ORIGIN"));
  // Indexed by atom, component and excitation, with atom 0 being H1 and atom 1 LI2. The sums below
  // depend on that order.
  std::vector<std::vector<std::vector<double>>> E, M;
  for (const auto& a : m.atoms) {
    E.push_back(moments(m, *m.op(atom_label("OP03", a.name))));
    M.push_back(moments(m, *m.op(atom_label("OP20", a.name))));
  }
  // F = -sum_I Z_I E(I).
  std::vector<std::vector<double>> Fm(3, std::vector<double>(w.size(), 0.0));
  // The charge and the minus sign are already inside Fm, so the F,F tensor below is compared with
  // a factor of 1.
  for (std::size_t a = 0; a < m.atoms.size(); ++a)
    for (int c = 0; c < 3; ++c)
      for (std::size_t n = 0; n < w.size(); ++n) Fm[std::size_t(c)][n] -= m.atoms[a].charge * E[a][std::size_t(c)][n];
  const std::string& out = run->r.out;
  const std::string pa = "POLARIZZABILITA' DI DIPOLO ELETTRICA AU  -  ";
  expect_near(tensor(out, pa + "P,R"), sos(P, R, w, 0, -1, 0.05), 1e-6, "P,R");
  expect_near(tensor(out, pa + "P,P"), sos(P, P, w, -1, 1, 0.05), 1e-6, "P,P");
  expect_near(tensor(out, pa + "E(H1  ),R"), sos(E[0], R, w, -1, -1.0, 0.05), 1e-6, "E(H1),R");
  // The factor carries the nuclear charge of the atom in E(I), 3 for lithium and 1 for hydrogen,
  // and the minus sign. With two E operators the charges multiply, hence 3.0 in the E,E check.
  expect_near(tensor(out, pa + "E(LI2 ),R"), sos(E[1], R, w, -1, -3.0, 0.05), 1e-6, "E(LI2),R");
  expect_near(tensor(out, pa + "F,F"), sos(Fm, Fm, w, -3, 1, 0.0), 1e-6, "F,F");
  expect_near(tensor(out, pa + "E(H1  ),E(LI2 )"), sos(E[0], E[1], w, -3, 3.0, 0.0), 1e-6, "E,E");
  const std::string ga = "SCHERMO NUCLEARE DI DIPOLO ELETTRICO   -   E(";
  // Here the nucleus in the first place brings no charge: E(LI2) has the factor -1. In the next
  // check the 3.0 is the charge of LI2 in the second place.
  expect_near(tensor(out, ga + "LI2 ),R"), sos(E[1], R, w, 1, -1, 0.0), 1e-6, "gamma R");
  expect_near(tensor(out, ga + "H1  ),E(LI2 )"), sos(E[0], E[1], w, -1, 3.0, 0.02), 1e-6, "gamma E");
  expect_near(tensor(out, "COSTANTI DI FORZA: TERMINE DI RILASS. AU  -  E(LI2 ),E(H1  )"), sos(E[1], E[0], w, 1, -3.0, 0.0),
              1e-6, "F(IJ)");
  // The first operator belongs to H1 and the second to LI2, so exchanged atoms would show up.
  // 137.0359895 is the speed of light in atomic units.
  expect_near(tensor(out, "ACCOPPIAMENTO NUCLEARE ELETTROMAG. PPT AU -  E(H1  ),M(LI2 )"),
              sos(E[0], M[1], w, 0, 1000 / 137.0359895, 0.03), 1e-6, "M(IJ)");
  // The last factor is the hydrogen g factor that RMUSUI returns for H1.
  const double g = -1.3835309646466076 * 2.170949333333333 * 5.5856912;
  expect_near(tensor(out, "JSOP: TERMINE SPIN-ORBITA PARAMAGNETICO HZ - M(LI2 ),M(H1  )"), sos(M[1], M[0], w, 1, g, 0.0),
              1e-6, "JSOP");
  // Four F(IJ) tensors, the pairs (1,1), (1,2), (2,1), (2,2).
  std::size_t n = 0;
  // Each search starts one character past the last hit; from p itself it would find the same
  // heading for ever.
  for (std::size_t p = out.find("COSTANTI DI FORZA"); p != std::string::npos; p = out.find("COSTANTI DI FORZA", p + 1)) ++n;
  EXPECT_EQ(n, 4u);
}

TEST(VindralSos, CauchyMomentsAreTheNegativeEvenSpectralSums) {
  // The range 1-2 stands for two moments, each printed under its own number, while P,P asks for
  // the second alone.
  const auto run = run_model("CAUCHYALPHA 1-2 R,R CAUCHYALPHA 2 P,P\nALPHA R,R");
  const Model& m = run->m;
  const auto R = moments(m, *m.op("OP05ORIGIN"));
  const auto P = moments(m, *m.op("OP21ORIGIN"));
  const std::vector<double>& w = m.rpa.w;
  // Moment n of R,R: sum 2 R R / w^(2n + 1); of P,P (S = -1): / w^(2n + 3).
  auto cauchy = [&](const std::vector<std::vector<double>>& A, int power) {
    Table t(3, std::vector<double>(3));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double s = 0.0;
        for (std::size_t k = 0; k < w.size(); ++k) s += 2 * A[std::size_t(i)][k] * A[std::size_t(j)][k] / std::pow(w[k], power);
        t[std::size_t(i)][std::size_t(j)] = s;
      }
    return t;
  };
  const std::string& out = run->r.out;
  // The powers agree with MOMENT_SUM's rule 2n - S + 2: for R,R with S = 1 moments 1 and 2 give 3
  // and 5, and for P,P with S = -1 moment 2 gives 4 + 1 + 2 = 7.
  expect_near(tensor(out, "MOMENTO DI CAUCHY NUMERO   1 (ALPHA) AU  -  R,R"), cauchy(R, 3), 1e-6, "C1 R,R");
  expect_near(tensor(out, "MOMENTO DI CAUCHY NUMERO   2 (ALPHA) AU  -  R,R"), cauchy(R, 5), 1e-6, "C2 R,R");
  expect_near(tensor(out, "MOMENTO DI CAUCHY NUMERO   2 (ALPHA) AU  -  P,P"), cauchy(P, 7), 1e-6, "C2 P,P");
  EXPECT_TRUE(contains(out, " MOM. CAUCHY ALPHA R,R      :    1-  2\n")) << out;
}

TEST(VindralSos, VirialRulesUseTheKineticEnergyIntegralsOfTheIntegralFile) {
  const auto run = run_model("RS-VIRIALE R 0 0.05\nALPHA R,R");
  const Model& m = run->m;
  // The kinetic energy has a single component, so the operator is put together here from the
  // model's matrix instead of being looked up by label.
  Operator t{"T", {m.kinetic}, true};
  const auto T = moments(m, t);
  const auto R = moments(m, *m.op("OP05ORIGIN"));
  const Table want0 = sos(R, T, m.rpa.w, 1, -1, 0.0), want1 = sos(R, T, m.rpa.w, 1, -1, 0.05);
  // R against T is a table of three rows and one column, so just the first entry of each row is
  // kept. Both frequencies print the same title and are told apart by their order, 0 before 0.05.
  expect_near(tensor(run->r.out, "REGOLE DI SOMMA DEL VIRIALE,  R,T", 0), {{want0[0][0]}, {want0[1][0]}, {want0[2][0]}}, 1e-6,
              "virial 0");
  expect_near(tensor(run->r.out, "REGOLE DI SOMMA DEL VIRIALE,  R,T", 1), {{want1[0][0]}, {want1[1][0]}, {want1[2][0]}}, 1e-6,
              "virial 0.05");
}

}  // namespace
}  // namespace vindral_test
