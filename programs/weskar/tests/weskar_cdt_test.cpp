// -i NMR on water against the module chain: the magnetizability against
// QUILMER's paramagnetic plus PORMELD's diamagnetic susceptibility, the
// isotropic shieldings against examples/run-chain.sh's totals, and the
// checks that need no peer (origin shift, PARA + DIA, symmetry, filter).
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/current/cdtdr_block.h"
#include "analysis/data/elements.h"
#include "analysis/data/vespilo.h"
#include "programs/weskar/options.h"
#include "programs/weskar/quadrature.h"
#include "programs/weskar/spg.h"
#include "programs/weskar/tensors.h"
#include "programs/weskar/tests/weskar_fixture.h"
#include "runtime/unitfile.h"

namespace weskar_test {
namespace {

#define NEED(files) \
  if (!(files).ok()) GTEST_FAIL() << (files).log()

constexpr double kPpmAu = 53.25135452043289;  // 1e6 / c^2 in ppm per atomic unit


// A QUILMER block: the three X, Y, Z rows after the title, by columns.
std::vector<double> quilmer_block(const std::string& out, const std::string& title) {
  const std::size_t p = out.find(title);
  if (p == std::string::npos) return {};
  const std::vector<std::string> ls = lines_of(out.substr(p));
  std::vector<double> t(9);
  for (int r = 0; r < 3; ++r) {
    const std::vector<double> v = numbers(ls[2 + r], 3);
    if (v.size() != 3) return {};
    for (int c = 0; c < 3; ++c) t[r + 3 * c] = v[c];
  }
  return t;
}

double average_of(const std::string& out, const std::string& prefix) {
  for (const std::string& l : lines_of(out))
    if (l.rfind(prefix, 0) == 0) return numbers(l, prefix.size()).at(0);
  return NAN;
}

double largest(const std::vector<double>& t) {
  double m = 0.0;
  for (double v : t) m = std::max(m, std::fabs(v));
  return m;
}

const std::string kArgs = "-i NMR -chb 75 -leb 59 ";

TEST(WeskarCdt, WaterAgainstTheModuleChain) {
  const ChainFiles& w = ChainFiles::water_response();
  NEED(w);
  Weskar run(w);
  const auto co = run(kArgs + "-m CO -g 0 0 0 -o 0 0 0");
  ASSERT_EQ(co.status, 0) << co.out;
  const std::vector<double> xi = tensor_after(co.out, "Xi in au");
  ASSERT_EQ(xi.size(), 9u) << co.out;
  // Xi is the magnetizability in true a.u. with the chain's sign: QUILMER's
  // paramagnetic (true a.u.) plus PORMELD's diamagnetic (ppm a.u. over 1e6/c^2).
  const std::vector<double> para = quilmer_block(w.output("QUILMER"), "SUSCETTIVITA' PARAMAGNETICA (TRUE - A.U.)");
  ASSERT_EQ(para.size(), 9u) << w.output("QUILMER");
  const auto dia = table_after(w.output("PORMELD"), "SUSCETTIVITA' DIAMAG. PPM AU");
  ASSERT_GE(dia.size(), 3u) << w.output("PORMELD");
  const char* diag[3] = {"XX", "YY", "ZZ"};
  const double tol = 1e-4 * largest(xi);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(xi[4 * k], para[4 * k] + dia.at(diag[k])[2] / kPpmAu, tol) << diag[k];
  for (int k : {1, 2, 3, 5, 6, 7}) EXPECT_NEAR(xi[k], para[k], tol) << k;

  // Shieldings with the chain's sign: run-chain.sh's isotropic totals.
  karvo::test::ScratchDir d("weskarchain");
  const std::string cmd = "KARVO_BIN='" KARVO_BIN_DIR "' bash '" KARVO_EXAMPLES "/run-chain.sh' water > '" +
                          d.file("chain.txt") + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << text_of(d.file("chain.txt"));
  const std::string chain = text_of(d.file("chain.txt"));
  for (const char* nuc : {"O1", "H1", "H2"}) {
    double total = NAN;
    for (const std::string& l : lines_of(chain))
      if (l.rfind(std::string("  ") + nuc + " ", 0) == 0) total = numbers(l, 4).at(2);
    const std::string sym = std::string(nuc) + std::string(6 - std::string(nuc).size(), ' ');
    EXPECT_NEAR(average_of(co.out, "  Mag-shield average(" + sym + ")"), total, 1.5e-4) << nuc << "\n" << chain;
  }

  // DZ1 (origin at the point): QUILMER's paramagnetic plus its diamagnetic
  // term in the H(RL) form, which is what the DZ1 kernel integrates.
  const auto dz1 = run(kArgs + "-m DZ1");
  ASSERT_EQ(dz1.status, 0) << dz1.out;
  const std::vector<double> xd = tensor_after(dz1.out, "Xi in au");
  const std::vector<double> rl = quilmer_block(w.output("QUILMER"), "CHI-DIA (H(RL),R(P))");
  ASSERT_EQ(rl.size(), 9u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(xd[4 * k], para[4 * k] + rl[4 * k] / kPpmAu, 1e-4 * largest(xd)) << k;
  EXPECT_EQ(count_prefix(dz1.out, "  Specific Rotation  ="), 1);
  EXPECT_EQ(count_prefix(run(kArgs + "-m CSGT -v 1").out, "  Specific Rotation  ="), 0);
}

// He at the origin in 14 even-tempered s functions: PORMELD's diamagnetic
// shielding and susceptibility, and QUILMER's files for WESKAR.
const ChainFiles& helium() {
  static ChainFiles h = [] {
    std::ostringstream he;
    he.precision(12);
    he << "MOLECOLA\n\nD2H\nHE1 0 0 0\n";
    for (int k = 0; k < 14; ++k) he << "S 1\n" << 0.04 * std::pow(2.4, k) << "\n";
    const std::vector<ChainFiles::Step> steps = {
        {"TESKARO", he.str()},
        {"DOLVASK", "SCF\nCONVERGENZA 1.0E-10 EOSCISTOP 300 ITMAX 300 DIIS\n\n1\n"},
        {"PORMELD",
         "PROPRIETA\n\nMOMENTO-ANGOLARE SALVA\nMOMENTO-LINEARE SALVA\nRXL SALVA\nRL SALVA\nG SALVA\nRP SALVA\n"
         "CAMPO-MAGNETICO SALVA TUTTI\nRM SALVA TUTTI\nSUSCETTIVITA'-DIAMAGNETICA\nSCHERMO-DIAMAGNETICO TUTTI\n\n"},
        {"QUILMER", "RISPOSTA MAGNETICA\nCONVERGENZA 1.0E-9 ITMAX 200\n\n\n"}};
    return ChainFiles("helium", steps);
  }();
  return h;
}

// A PORMELD table (XX, YY, ZZ, XY, XZ, YZ totals) as a symmetric tensor by columns.
std::vector<double> pormeld_tensor(const std::map<std::string, std::vector<double>>& t) {
  const char* names[9] = {"XX", "XY", "XZ", "XY", "YY", "YZ", "XZ", "YZ", "ZZ"};
  std::vector<double> v(9);
  for (int k = 0; k < 9; ++k) {
    if (!t.count(names[k])) return {};
    v[k] = t.at(names[k])[2];
  }
  return v;
}

TEST(WeskarCdt, HeliumIsPormeldsDiamagneticAtom) {
  const ChainFiles& h = helium();
  NEED(h);
  const std::string& pm = h.output("PORMELD");
  // The susceptibility in true a.u. and the shielding in ppm.
  const std::vector<double> chi = pormeld_tensor(table_after(pm, "VALUES IN TRUE AU"));
  const std::vector<double> sig = pormeld_tensor(table_after(pm, "SCHERMO DIAMAGNETICO PPM"));
  ASSERT_EQ(chi.size(), 9u) << pm;
  ASSERT_EQ(sig.size(), 9u) << pm;
  ASSERT_LT(chi[0], 0.0);
  Weskar run(h);
  const auto tot = run(kArgs + "-m CO -g 0 0 0");
  ASSERT_EQ(tot.status, 0) << tot.out;
  // The same signs on both sides: Xi negative (diamagnetic), SIGMA positive.
  const std::vector<double> xi = tensor_after(tot.out, "Xi in au"), s = tensor_after(tot.out, "SIGMA(HE1   ) in ppm");
  ASSERT_EQ(xi.size(), 9u) << tot.out;
  ASSERT_EQ(s.size(), 9u) << tot.out;
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(xi[k], chi[k], 1e-4 * largest(chi)) << k;
    EXPECT_NEAR(s[k], sig[k], 1e-4 * largest(sig)) << k;
  }
  // The paramagnetic parts vanish: every value of the -j PARA blocks.
  const auto para = run(kArgs + "-m CO -g 0 0 0 -j PARA");
  ASSERT_EQ(para.status, 0) << para.out;
  const std::size_t from = para.out.find("TOTAL RESULTS");
  ASSERT_NE(from, std::string::npos) << para.out;
  int values = 0;
  for (std::string l : lines_of(para.out.substr(from))) {
    if (l.find('=') == std::string::npos || l.rfind(" cpu time", 0) == 0) continue;
    for (char& ch : l)
      if (ch == '=') ch = ' ';
    for (double v : numbers(l)) {
      EXPECT_LT(std::fabs(v), 1e-8) << l;
      ++values;
    }
  }
  EXPECT_GE(values, 5 * 9) << para.out;
  EXPECT_EQ(count_prefix(para.out, "SIGMA(HE1   )_Para in ppm"), 1) << para.out;
}

// Twisted hydrogen peroxide, chiral, through the water example's PORMELD and
// QUILMER decks.
const ChainFiles& peroxide() {
  static ChainFiles h = [] {
    const std::string ex = KARVO_EXAMPLES "/water/";
    const std::vector<ChainFiles::Step> steps = {
        {"TESKARO",
         "H2O2, TWISTED\nANGSTR\n\nC1\nO1 0 0.7 0.05\nPOPLE 6-31G*\nO2 0 -0.7 0.05\nPOPLE 6-31G*\n"
         "H1 0.8 0.85 -0.4\nPOPLE 6-31G\nH2 0.3 -0.85 0.85\nPOPLE 6-31G\n"},
        {"DOLVASK", "H2O2\nCONVERGENZA 1.0E-9 EOSCISTOP 300 ITMAX 300 DIIS\n\n9\n"},
        {"PORMELD", text_of(ex + "pormeld.in")},
        {"QUILMER", text_of(ex + "quilmer.in")}};
    return ChainFiles("h2o2", steps);
  }();
  return h;
}

// The specific rotation takes the trace of \int(CDT): minus SPECROT's value
// with CO, minus half of it with DZ1 (whose integral carries the trace
// twice, so that the two gauges give one rotation), none with CSGT.
TEST(WeskarCdt, SpecificRotationOfAChiralMolecule) {
  const ChainFiles& h = peroxide();
  NEED(h);
  Weskar run(h);
  double rotation[3];
  // The third run: -nmrp filters \int(CDT) and so the rotation, from the
  // filtered trace.
  const char* meth[3] = {"CO", "DZ1", "CO -nmrp -soglia 0"};
  for (int m = 0; m < 3; ++m) {
    const auto r = run(std::string("-i NMR -chb 40 -leb 35 -m ") + meth[m]);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(count_prefix(r.out, "  Specific Rotation  ="), 1) << r.out;
    const double trace = 3.0 * average_of(r.out, "  J average");
    const double molwt = average_of(r.out, " Molecular weight........=");
    rotation[m] = average_of(r.out, "  Specific Rotation  =");
    const double expect = -karvo::data::SPECROT(trace, 0.0, 0, false, molwt) / (m == 1 ? 2.0 : 1.0);
    EXPECT_NEAR(rotation[m], expect, 1e-4 + 1e-7 * std::fabs(expect)) << meth[m];
    EXPECT_GT(std::fabs(rotation[m]), 10.0) << r.out;
  }
  EXPECT_NEAR(rotation[1], rotation[0], 0.01 * std::fabs(rotation[0]));
  EXPECT_GT(std::fabs(rotation[2] - rotation[0]), 1.0);
  EXPECT_EQ(count_prefix(run("-i NMR -chb 20 -leb 23 -m CSGT").out, "  Specific Rotation  ="), 0);
}

TEST(WeskarCdt, OriginShiftPartsSymmetryAndFilter) {
  const ChainFiles& w = ChainFiles::water_response();
  NEED(w);
  Weskar run(w);
  const std::string args = "-i NMR -chb 40 -leb 35 -m CSGT ";
  const auto a = run(args + "-o 0 0 0"), b = run(args + "-o 0.5 -1.0 2.0");
  ASSERT_EQ(a.status, 0) << a.out;
  ASSERT_EQ(b.status, 0) << b.out;
  // Xi(D) = Xi(0) - 1/2 D x \int(CDT), column by column.
  const std::vector<double> J = tensor_after(a.out, "\\int(CDT) in au");
  const std::vector<double> x0 = tensor_after(a.out, "Xi in au"), x1 = tensor_after(b.out, "Xi in au");
  ASSERT_EQ(J.size(), 9u);
  const double D[3] = {0.5, -1.0, 2.0};
  for (int j = 0; j < 3; ++j) {
    const double* t = J.data() + 3 * j;
    const double c[3] = {D[1] * t[2] - D[2] * t[1], D[2] * t[0] - D[0] * t[2], D[0] * t[1] - D[1] * t[0]};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x1[i + 3 * j], x0[i + 3 * j] - 0.5 * c[i], 2e-7) << i << j;
  }
  // Shieldings do not depend on -o.
  EXPECT_EQ(tensor_after(a.out, "SIGMA(O1    ) in ppm"), tensor_after(b.out, "SIGMA(O1    ) in ppm"));

  // PARA + DIA = TOT for every printed tensor.
  const auto tot = run(args + "-j TOT"), pa = run(args + "-j PARA"), di = run(args + "-j DIA");
  struct Block {
    std::string title, para, dia;
    double unit;
  };
  const Block blocks[] = {{"Xi in au", "Xi_Para in au", "Xi_Dia in au", 1e-7},
                          {"Xi in ppm cm**3/mol", "Xi_Para in ppm cm**3/mol", "Xi_Dia in ppm cm**3/mol", 1e-4},
                          {"SIGMA(O1    ) in ppm", "SIGMA(O1    )_Para in ppm", "SIGMA(O1    )_Dia in ppm", 1e-4},
                          {"SIGMA(H2    ) in ppm", "SIGMA(H2    )_Para in ppm", "SIGMA(H2    )_Dia in ppm", 1e-4}};
  for (const Block& k : blocks) {
    const auto t = tensor_after(tot.out, k.title), p = tensor_after(pa.out, k.para), q = tensor_after(di.out, k.dia);
    ASSERT_EQ(t.size(), 9u) << k.title << tot.out;
    ASSERT_EQ(p.size(), 9u) << k.para << pa.out;
    ASSERT_EQ(q.size(), 9u) << k.dia << di.out;
    for (int c = 0; c < 9; ++c) EXPECT_NEAR(t[c], p[c] + q[c], 1.5 * k.unit) << k.title << c;
  }

  // C2V: all cells integrated, SIGMA of the unique nuclei alone, same values.
  const auto s = run(args + "-s C2V -v 1");
  ASSERT_EQ(s.status, 0) << s.out;
  EXPECT_EQ(count_prefix(s.out, "nucleus "), 3);
  EXPECT_EQ(count_prefix(s.out, "SIGMA(H2"), 0);
  EXPECT_EQ(count_prefix(s.out, "SIGMA(H1"), 4);
  const std::size_t ts = s.out.find("TOTAL RESULTS"), ta = a.out.find("TOTAL RESULTS");
  for (const char* t : {"SIGMA(O1    ) in ppm", "SIGMA(H1    ) in ppm", "Xi in au"})
    EXPECT_EQ(tensor_after(s.out, t, ts), tensor_after(a.out, t, ta)) << t;

  // -nmrp -soglia 0 filters the CDT integral alone.
  const auto f = run(args + "-o 0 0 0 -nmrp -soglia 0");
  ASSERT_EQ(f.status, 0) << f.out;
  const std::vector<double> jf = tensor_after(f.out, "\\int(CDT) in au");
  for (double v : jf) EXPECT_GE(v, 0.0);
  EXPECT_NE(jf, J);
  for (const char* t : {"Xi in au", "SIGMA(O1    ) in ppm", "SIGMA(H1    ) in ppm"})
    EXPECT_EQ(tensor_after(f.out, t), tensor_after(a.out, t)) << t;

  // -v 0: the title and the TOTAL RESULTS block only.
  EXPECT_EQ(count_prefix(a.out, "nucleus "), 0);
  EXPECT_TRUE(has_line(a.out, "-----------Integration of CDT and Related Properties-----------"));
}

TEST(WeskarCdt, GrroUsesEachAtomsConstant) {
  const ChainFiles& w = ChainFiles::water_response();
  NEED(w);
  Weskar run(w);
  // With -A a, every atom gets -a: the same as DZ-like kernel runs at GRCO = -a.
  const auto g = run("-i NMR -chb 30 -leb 23 -m GRRO");
  ASSERT_EQ(g.status, 0) << g.out;
  EXPECT_EQ(count_prefix(g.out, "SIGMA("), 3);
  const auto one = run("-i NMR -chb 30 -leb 23 -m GRRO -A 0.0748");
  ASSERT_EQ(one.status, 0) << one.out;
  EXPECT_NE(tensor_after(g.out, "Xi in au"), tensor_after(one.out, "Xi in au"));
}

// Water's CO tensor tabulated over a box and read back with -m NUM.
TEST(WeskarCdt, TabulatedTensorGivesTheKernelsMagnetizability) {
  const ChainFiles& w = ChainFiles::water_response();
  NEED(w);
  Weskar run(w);
  const std::string grid = run.dir().file("water.cdt");
  {
    // The data loaded in this process, as WESKAR loads them.
    const fs::path here = fs::current_path();
    fs::current_path(run.dir().path());
    std::string a0 = "WESKAR", a1 = "-i", a2 = "NMR", a3 = "-m", a4 = "CO";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    karvo::weskar::WeskarSettings s;
    testing::internal::CaptureStdout();
    karvo::weskar::WESKAR_OPT(5, argv, s);
    testing::internal::GetCapturedStdout();
    fs::current_path(here);
    const double lo = -7.0, h = 0.2;
    const int n = 71;
    karvo::rt::UnitFile f = karvo::rt::UnitFile::open(1, grid, karvo::rt::OpenStatus::Replace);
    for (int k = 0; k < 3; ++k) {
      karvo::rt::RecordWriter r;
      r.r8(lo).r8(7.0).r8(h);
      f.write(r);
    }
    std::vector<double> X(n), Y(n), Z(n), TA(36 * n), TB(36 * n);
    double CO[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        for (int k = 0; k < n; ++k) {
          X[k] = lo + i * h;
          Y[k] = lo + j * h;
          Z[k] = lo + k * h;
        }
        karvo::current::CDTDR_BLOCK(X.data(), Y.data(), Z.data(), n, TA.data(), TB.data(), 0, CO, false);
        for (int k = 0; k < n; ++k)
          for (int r = 0; r < 3; ++r) {
            karvo::rt::RecordWriter rec;
            for (int c = 0; c < 3; ++c) rec.r8(TA[36 * k + r + 3 * c] + TB[36 * k + r + 3 * c]);
            f.write(rec);
          }
      }
    f.close();
    karvo::data::SCARICA();
  }
  const auto co = run(kArgs + "-m CO -g 0 0 0 -o 0 0 0");
  const auto num = run.dir().run_program("WESKAR", grid + "\n", kArgs + "-m NUM -o 0 0 0");
  ASSERT_EQ(co.status, 0) << co.out;
  ASSERT_EQ(num.status, 0) << num.out;
  EXPECT_TRUE(has_line(num.out, "X-->   -7.0000000    7.0000000    0.2000000   71")) << num.out;
  EXPECT_TRUE(has_line(num.out, "HAS BEEN LOADED"));
  EXPECT_EQ(count_prefix(num.out, "  Specific Rotation"), 0);
  const std::vector<double> a = tensor_after(co.out, "Xi in au"), b = tensor_after(num.out, "Xi in au");
  ASSERT_EQ(b.size(), 9u) << num.out;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[4 * k], a[4 * k], 0.01 * std::fabs(a[4 * k])) << k;
  EXPECT_TRUE(fs::exists(grid));
}

// The accumulated totals, in this process: Xi(D) = Xi(0) - 1/2 D x \int(CDT)
// with the unfiltered integral, and the shieldings untouched.
TEST(WeskarCdt, AccumulatedMagnetizabilityFollowsTheOrigin) {
  const ChainFiles& w = ChainFiles::water_response();
  NEED(w);
  Weskar run(w);
  const fs::path here = fs::current_path();
  fs::current_path(run.dir().path());
  std::string a0 = "WESKAR", a1 = "-i", a2 = "NMR";
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  karvo::weskar::WeskarSettings s;
  testing::internal::CaptureStdout();
  karvo::weskar::WESKAR_OPT(3, argv, s);
  fs::current_path(here);
  karvo::weskar::AUNIQ.assign(4, 1);
  karvo::weskar::Load_LEB(17, false);
  karvo::weskar::QUADRATURE.NCHB = 20;
  karvo::weskar::Load_CHEBY2(false);
  karvo::weskar::CdtArgs a;
  a.METH = s.METH;
  karvo::weskar::INT_CDT(a);
  const karvo::weskar::CdtTotals t0 = karvo::weskar::CDT_TOTALS;
  a.R_ORIGIN = {0.5, -1.0, 2.0};
  karvo::weskar::INT_CDT(a);
  const karvo::weskar::CdtTotals t1 = karvo::weskar::CDT_TOTALS;
  testing::internal::GetCapturedStdout();
  karvo::data::SCARICA();
  double big = 0.0;
  for (double v : t0.XI) big = std::max(big, std::fabs(v));
  const double* D = a.R_ORIGIN.data();
  for (int j = 0; j < 3; ++j) {
    const double* t = t0.CDT + 3 * j;
    const double c[3] = {D[1] * t[2] - D[2] * t[1], D[2] * t[0] - D[0] * t[2], D[0] * t[1] - D[1] * t[0]};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(t1.XI[i + 3 * j], t0.XI[i + 3 * j] - 0.5 * c[i], 1e-10 * big) << i << j;
  }
  EXPECT_EQ(t1.SIGMA, t0.SIGMA);
}

TEST(WeskarCdt, SpinDriversNeedUnrestrictedData) {
  const ChainFiles& w = ChainFiles::water_response();
  NEED(w);
  Weskar run(w);
  const auto r = run("-i NMRS -i NMR -chb 10 -leb 11");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count_prefix(r.out, "--------Integration of SPIN"), 0);
  EXPECT_EQ(count_prefix(r.out, "-------Integration of Anisotropic"), 0);
  EXPECT_EQ(count_prefix(r.out, "-----------Integration of CDT"), 1);
}

TEST(WeskarResponse, AnapoleMagnetizabilityListingAndSymmetry) {
  const ChainFiles& w = ChainFiles::water_response();
  NEED(w);
  Weskar run(w);
  const std::string args = "-i AM -chb 40 -leb 35 -m CSGT ";
  const auto c1 = run(args), c2v = run(args + "-s C2V"), cs = run(args + "-s CS -p xzy");
  ASSERT_EQ(c1.status, 0) << c1.out;
  ASSERT_EQ(c2v.status, 0) << c2v.out;
  ASSERT_EQ(cs.status, 0) << cs.out;
  // -v 0: title, banner, three rows and the average.
  const std::vector<std::string> ls = lines_of(c1.out);
  std::size_t t = 0;
  while (t < ls.size() && ls[t] != "------------Integration of anapole magnetizability--------------") ++t;
  ASSERT_LT(t + 5, ls.size()) << c1.out;
  EXPECT_EQ(ls[t + 1], "-----------------------TOTAL RESULTS---------------------------");
  EXPECT_EQ(ls[t + 2].substr(0, 5), "  xx=");
  EXPECT_EQ(ls[t + 5].substr(0, 9), "  Average");
  // Components that vanish by symmetry print as exact zeros.
  EXPECT_EQ(ls[t + 2].substr(0, 21), "  xx=  0.00000000E+00");
  // The unique cells carried onto their images give the C1 total.
  const auto a = tensor_after(c1.out, "-----------------------TOTAL RESULTS---------------------------");
  const auto b = tensor_after(c2v.out, "-----------------------TOTAL RESULTS---------------------------");
  const auto c = tensor_after(cs.out, "-----------------------TOTAL RESULTS---------------------------");
  ASSERT_EQ(a.size(), 9u);
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(b[k], a[k], 1e-7) << k;
    EXPECT_NEAR(c[k], a[k], 1e-7) << k;
  }
  EXPECT_GT(largest(a), 1e-2);
}

}  // namespace
}  // namespace weskar_test
