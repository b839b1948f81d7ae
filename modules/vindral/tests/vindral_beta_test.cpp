// The sum-over-states hyperpolarizability: its identities on random
// operands, and the step through the library with the R switch set to 2
// (no keyword sets it) and GETC1 in the same run: on the model and on CO2
// from the module chain, whose centrosymmetric forms vanish.
#include <sys/wait.h>
#include <omp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "modules/frame/frame.h"
#include "modules/vindral/tests/vindral_test_util.h"
#include "modules/vindral/vindral.h"
#include "runtime/stop.h"

namespace vindral_test {
namespace {

namespace v = karvo::vindral;

struct Operands {
  std::vector<double> A, B, W, M[3];
  v::BETA_OPERANDS view() const {
    v::BETA_OPERANDS b;
    b.A = A;
    b.B = B;
    b.W = W;
    b.M = {M[0], M[1], M[2]};
    b.nexc = int(W.size());
    return b;
  }
};

Operands random_operands(uint64_t seed, int nexc) {
  Lcg g(seed);
  Operands o;
  for (int n = 0; n < nexc; ++n) o.W.push_back(0.3 + 0.05 * n + 0.01 * g());
  for (int k = 0; k < 3 * nexc; ++k) o.A.push_back(g()), o.B.push_back(g());
  for (auto& m : o.M)
    for (int k = 0; k < nexc * (nexc + 1) / 2; ++k) m.push_back(g());
  return o;
}

double largest27(const std::array<double, 27>& t) {
  double s = 0.0;
  for (double x : t) s = std::max(s, std::abs(x));
  return s;
}

TEST(VindralBeta, FrequencyFormIsSymmetricInItsLastTwoIndicesAndTheStaticLimitAtZero) {
  const Operands o = random_operands(21, 9);
  const v::BETA_OPERANDS b = o.view();
  const std::array<double, 27> f = v::SOS_BETA_FREQ_SUMS(b, 0, 0, 0.06562, 0.06562);
  const double sf = largest27(f);
  ASSERT_GT(sf, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[9 * i + 3 * j + k], f[9 * i + 3 * k + j], 1e-12 * sf) << i << j << k;
  // Unequal frequencies break it.
  const std::array<double, 27> u = v::SOS_BETA_FREQ_SUMS(b, 0, 0, 0.05, 0.08);
  EXPECT_GT(std::abs(u[9 * 0 + 3 * 1 + 2] - u[9 * 0 + 3 * 2 + 1]), 1e-6 * largest27(u));

  // At zero frequencies, powers (p1 - 1, p2 - 1) give the static sums over
  // the six orderings with (p1, p2).
  for (const auto& [p1, p2, factor] : {std::tuple{1, 1, 1.0}, {2, 1, -1.0}, {3, 1, -8.0}}) {
    const std::array<double, 27> t = v::SOS_BETA_SUMS(b, p1, p2, factor);
    const std::array<double, 27> z = v::SOS_BETA_FREQ_SUMS(b, p1 - 1, p2 - 1, 0.0, 0.0);
    std::array<double, 27> s{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) {
          auto T = [&](int a, int m, int c) { return t[std::size_t(9 * a + 3 * m + c)]; };
          s[std::size_t(9 * i + 3 * j + k)] = T(i, j, k) + T(i, k, j) + T(j, i, k) + T(j, k, i) + T(k, i, j) + T(k, j, i);
        }
    const double sc = largest27(s);
    for (int e = 0; e < 27; ++e) EXPECT_NEAR(factor * z[std::size_t(e)], s[std::size_t(e)], 1e-12 * sc) << p1 << " " << e;
  }
}

TEST(VindralBeta, StaticSumsAreTheDoubleSumsOverStates) {
  const Operands o = random_operands(22, 4);
  const std::array<double, 27> t = v::SOS_BETA_SUMS(o.view(), 2, 1, -1.5);
  const std::size_t ne = 4;
  auto M = [&](int s, std::size_t n, std::size_t m) {
    return n >= m ? o.M[s][n * (n + 1) / 2 + m] : o.M[s][m * (m + 1) / 2 + n];
  };
  for (int a = 0; a < 3; ++a)
    for (int s = 0; s < 3; ++s)
      for (int c = 0; c < 3; ++c) {
        double want = 0.0;
        for (std::size_t n = 0; n < ne; ++n)
          for (std::size_t m = 0; m < ne; ++m)
            want += o.A[a * ne + n] * M(s, n, m) * o.B[c * ne + m] / (o.W[n] * o.W[n] * o.W[m]);
        EXPECT_NEAR(t[std::size_t(9 * a + 3 * s + c)], -1.5 * want, 1e-13) << a << s << c;
      }
}

// ---------------------------------------------------------------------------
// The step through the library, in a child process with the directory's
// fort.5 as standard input.

void switch_on(v::OPTIONS& o) { o.SW[v::R] = 2; }

int body(int argc, char** argv) { return karvo::frame::run(v::VINDRAL_FRAME(), argc, argv, v::VINDRAL_DRV); }

ProgramRun with_beta(const Dir& d, const std::string& input, int threads = 1) {
  d.put("stdin.txt", input);
  ProgramRun r;
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(d.path().c_str()) != 0 || !std::freopen("stdin.txt", "r", stdin) ||
        !std::freopen("stdout.txt", "w", stdout))
      ::_exit(127);
    // The OpenMP runtime read OMP_NUM_THREADS when the process started.
    omp_set_num_threads(threads);
    v::OPTIONS_HOOK = switch_on;
    char name[] = "VINDRAL";
    char* argv[] = {name, nullptr};
    const int code = karvo::rt::run_main(body, 1, argv);
    std::fflush(stdout);
    ::_exit(code);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = d.read("stdout.txt");
  return r;
}

const std::string kBetaTitle = "I^A IPERPOLARIZZABILITA' (DIP-ELE) AU    -  ";

// The nine lines after the title line that holds `label` (the nth such
// title, from 0): 27 values, XXX first.
std::vector<double> beta_values(const std::string& out, const std::string& label, bool freq, int nth = 0) {
  std::size_t p = 0;
  for (int k = 0; k <= nth; ++k) {
    p = out.find(kBetaTitle + label, p);
    if (p == std::string::npos) return {};
    ++p;
  }
  std::istringstream in(out.substr(p));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);  // the blank line, or OME2's
  EXPECT_EQ(line.substr(0, freq ? 67 : std::string::npos), freq ? std::string(61, ' ') + " OME2=" : "") << label;
  std::vector<double> v;
  for (int r = 0; r < 9 && std::getline(in, line); ++r) {
    EXPECT_EQ(line.size(), 3u * 21u) << line;
    for (int g = 0; g < 3; ++g) v.push_back(std::stod(line.substr(std::size_t(21 * g + 6), 15)));
  }
  return v;
}

TEST(VindralBetaStep, PrintsNineLinesOfThreeGroupsForEachFormAndSkipsAResonance) {
  Model m = make_model(31);
  Dir d;
  write_model(m, d.path());
  const ProgramRun r = with_beta(d, "MODELLO\nALPHA R,R\nALPHA P,P\nGAMMA(I) R\nALPHA F,F\nGETC1 0.0\n\n");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const std::string lab : {"R,R,R", "P,R,R", "E(H1  ),R,R", "E(LI2 ),R,R", "F,R,R"}) {
    const std::string t = kBetaTitle + lab + std::string(16 - lab.size(), ' ');
    EXPECT_TRUE(contains(r.out, "\n" + std::string(78, '-') + "\n " + t + "\n\n XXX =")) << lab << r.out;
    EXPECT_TRUE(contains(r.out, "\n " + t + " OME1=0.656200E-01\n" + std::string(61, ' ') + " OME2=0.656200E-01\n XXX ="))
        << lab;
    for (bool f : {false, true}) {
      const std::vector<double> v = beta_values(r.out, lab, f, f ? 1 : 0);
      ASSERT_EQ(v.size(), 27u) << lab;
      double big = 0.0;
      for (double x : v) big = std::max(big, std::abs(x));
      EXPECT_GT(big, 0.0) << lab;
    }
  }
  EXPECT_TRUE(contains(r.out, " XXX =")) << r.out;

  // An excitation at 0.06562 leaves the frequency tensors out, not the run.
  m.rpa.w[1] = 0.06562;
  write_model(m, d.path());
  const ProgramRun res = with_beta(d, "MODELLO\nALPHA R,R\nGETC1 0.0\n\n");
  ASSERT_EQ(res.status, 0) << res.out;
  EXPECT_TRUE(contains(res.out, " OME2=0.656200E-01\n FREQUENZA RISONANTE: TENSORE NON CALCOLATO\n")) << res.out;
  EXPECT_EQ(beta_values(res.out, "R,R,R", false).size(), 27u);

  // Without GETC1 the step reads the directory's fort.22: none stops it.
  Dir none;
  write_model(m, none.path());
  const ProgramRun nr = with_beta(none, "MODELLO\nALPHA R,R\n\n");
  EXPECT_EQ(nr.status, 1) << nr.out;
  EXPECT_TRUE(contains(nr.out, "fort.22")) << nr.out;
  EXPECT_FALSE(contains(nr.out, kBetaTitle)) << nr.out;
}

// The static R,R,R tensor on the model against the test's own sums: the
// matrices between states from the dipole's orbital blocks and the first
// amplitude vectors, the moments with their spin factor.
TEST(VindralBetaStep, StaticTensorIsTheTestsOwnThreeStateSum) {
  const Model m = make_model(33);
  Dir d;
  write_model(m, d.path());
  const ProgramRun r = with_beta(d, "MODELLO\nALPHA R,R\nGETC1 0.0\n\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const Operator& op = *m.op("OP05ORIGIN");
  const auto R = moments(m, op);
  const int nb = m.nb, no = m.nocc, nv = m.nvirt();
  const std::size_t ne = m.rpa.w.size();
  auto ctwc = [&](const Mat& W, int p, int q) {
    double s = 0.0;
    for (int x = 0; x < nb; ++x)
      for (int y = 0; y < nb; ++y) s += m.C[p * nb + x] * W[x * nb + y] * m.C[q * nb + y];
    return s;
  };
  std::vector<Mat> M;
  for (int s = 0; s < 3; ++s) {
    Mat Ms(ne * ne);
    for (std::size_t n = 0; n < ne; ++n)
      for (std::size_t k = 0; k < ne; ++k) {
        const auto& xn = m.rpa.XpY[n];
        const auto& xk = m.rpa.XpY[k];
        double t = 0.0;
        for (int i = 0; i < no; ++i)
          for (int a = 0; a < nv; ++a) {
            double u = 0.0;
            for (int b = 0; b < nv; ++b) u += ctwc(op.comp[s], no + a, no + b) * xk[i * nv + b];
            for (int j = 0; j < no; ++j) u -= ctwc(op.comp[s], i, j) * xk[j * nv + a];
            t += xn[i * nv + a] * u;
          }
        Ms[n * ne + k] = t;
      }
    M.push_back(Ms);
  }
  double T[3][3][3] = {};
  for (int a = 0; a < 3; ++a)
    for (int s = 0; s < 3; ++s)
      for (int b = 0; b < 3; ++b)
        for (std::size_t n = 0; n < ne; ++n)
          for (std::size_t k = 0; k < ne; ++k)
            T[a][s][b] += R[a][n] * M[s][n * ne + k] * R[b][k] / (m.rpa.w[n] * m.rpa.w[k]);
  std::vector<double> want;
  double big = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) {
        want.push_back(T[i][j][k] + T[i][k][j] + T[j][i][k] + T[j][k][i] + T[k][i][j] + T[k][j][i]);
        big = std::max(big, std::abs(want.back()));
      }
  ASSERT_GT(big, 1e-6);
  const std::vector<double> got = beta_values(r.out, "R,R,R", false);
  ASSERT_EQ(got.size(), 27u) << r.out;
  for (std::size_t e = 0; e < 27; ++e) EXPECT_NEAR(got[e], want[e], 1e-6 * big + 1e-7 * std::abs(want[e])) << e;
}

// CO2 through the chain (RPA, the full spectrum): the forms of an operator
// odd under inversion, three of them, vanish; the field at the two oxygens
// changes sign between them.
bool co2_chain(const Dir& d, bool c1) {
  const std::string centres = "C1 0 0 0\nPOPLE 6-31G*\nO1 0 0 2.2\nPOPLE 6-31G*\n" +
                              std::string(c1 ? "O2 0 0 -2.2\nPOPLE 6-31G*\n" : "");
  for (const auto& [prog, input] : std::vector<std::pair<std::string, std::string>>{
           {"TESKARO", "CO2\n\n" + std::string(c1 ? "C1" : "D2H") + "\n" + centres},
           {"DOLVASK", "SCF\nCONVERGENZA 1.0E-10 EOSCISTOP 300 ITMAX 300 DIIS\n\n11\n"},
           {"PORMELD", "PROPRIETA\n\nMOMENTO-DI-DIPOLO SALVA\nCAMPO-ELETTRICO SALVA TUTTI\nMOMENTO-LINEARE SALVA\n\n"},
           {"NORVATH", "NORVATH\nEPSINT 0\n\n"},
           {"LIMBROS", "LIMBROS\nRPA\n\n"}}) {
    const ProgramRun r = d.run_program(prog, input);
    if (r.status != 0) {
      ADD_FAILURE() << prog << "\n" << r.out;
      return false;
    }
  }
  return true;
}

TEST(VindralBetaChain, CarbonDioxideHasNoHyperpolarizabilityButItsOxygensFieldsAreOpposite) {
  for (bool c1 : {false, true}) {
    const std::string what = c1 ? "CO2 C1" : "CO2 D2h";
    Dir d;
    ASSERT_TRUE(co2_chain(d, c1));
    const ProgramRun r = with_beta(d, "CO2\nALPHA R,R\nALPHA P,P\nGAMMA(I) R\nALPHA F,F\nGETC1 0.0\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const double bound = c1 ? 1e-8 : 0.0;
    for (const std::string lab : {"R,R,R", "P,R,R", "F,R,R", "E(C1  ),R,R"})
      for (int nth : {0, 1}) {
        const std::vector<double> v = beta_values(r.out, lab, nth == 1, nth);
        ASSERT_EQ(v.size(), 27u) << what << " " << lab << r.out;
        for (std::size_t k = 0; k < 27; ++k) EXPECT_LE(std::abs(v[k]), bound) << what << " " << lab << " " << nth << " " << k;
      }
    for (int nth : {0, 1}) {
      const std::vector<double> a = beta_values(r.out, "E(O1  ),R,R", nth == 1, nth);
      const std::vector<double> b = beta_values(r.out, "E(O2  ),R,R", nth == 1, nth);
      ASSERT_EQ(a.size(), 27u) << what << r.out;
      ASSERT_EQ(b.size(), 27u) << what;
      double big = 0.0;
      for (double x : a) big = std::max(big, std::abs(x));
      EXPECT_GT(big, 1e-4) << what;
      // 1e-8 of the largest value, and the last printed digit.
      for (std::size_t k = 0; k < 27; ++k)
        EXPECT_NEAR(a[k], -b[k], 1e-8 * big + 1e-7 * std::abs(a[k])) << what << " " << nth << " " << k;
    }
  }
}

// 160 excitations: enough for the beta sums to run on the threads.
TEST(VindralBetaThreads, ListingIsTheSameForOneAndFourThreads) {
  const Model m = make_model(32, true, 30, 5, 30, 160);
  std::string out[2];
  for (int t = 0; t < 2; ++t) {
    Dir d;
    write_model(m, d.path());
    const ProgramRun r = with_beta(d, "MODELLO\nALPHA R,R\nALPHA P,P\nGETC1 0.0\n\n", t == 0 ? 1 : 4);
    ASSERT_EQ(r.status, 0) << r.out;
    out[t] = without_time(r.out);
  }
  EXPECT_EQ(out[0], out[1]);
}

// MOMECC's blocks and MOMSTATI's matrix between the states on the threads:
// the work threshold at zero (read by the forked run).
TEST(VindralBetaThreads, ThreadedRoadGivesTheSameListingAsOneThread) {
  const Model m = make_model(32, true, 12, 4, 12, 30);
  std::string out[2];
  ::setenv("KARVO_VINDRAL_PARALLEL_WORK", "0", 1);
  for (int t = 0; t < 2; ++t) {
    Dir d;
    write_model(m, d.path());
    const ProgramRun r = with_beta(d, "MODELLO\nALPHA R,R\nALPHA P,P\nGETC1 0.0\n\n", t == 0 ? 1 : 4);
    EXPECT_EQ(r.status, 0) << r.out;
    out[t] = without_time(r.out);
  }
  ::unsetenv("KARVO_VINDRAL_PARALLEL_WORK");
  EXPECT_TRUE(contains(out[0], " I^A IPERPOLARIZZABILITA' (DIP-ELE) AU")) << out[0];
  EXPECT_EQ(out[0], out[1]);
}

}  // namespace
}  // namespace vindral_test
