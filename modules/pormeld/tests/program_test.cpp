// PORMELD end to end: fort.3 and fort.11 written through their layouts, the
// program run on standard input in a scratch directory, its listing and the
// operator file it leaves read back by the shared lookup.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/frame/opfile.h"
#include "modules/pormeld/drivers.h"
#include "modules/pormeld/kernels.h"
#include "support.h"

using namespace karvo;
using namespace karvo::pormeld;
using namespace karvo::pormeld::test;
namespace opf = karvo::frame::opfile;

namespace {

// A water-like molecule: s, p and d functions on three centres; two occupied
// orbitals and a virtual one between them on fort.11.
Files water() {
  Files F;
  F.mol.atoms = {{"O", 0, 0, 0.2, 8}, {"H1", 0, 1.4, -0.9, 1}, {"H2", 0, -1.4, -0.9, 1}};
  F.mol.fns = {{0, 1, {{5.0, 0.5}, {1.0, 0.6}}}, {0, 2, {{1.2, 1}}}, {0, 3, {{1.2, 1}}}, {0, 4, {{1.2, 1}}},
               {1, 1, {{0.8, 1}}},               {2, 1, {{0.8, 1}}}, {0, 5, {{0.9, 1}}}};
  F.nocc = 2;
  F.orbitals = {{-1.0, "OCCUPATO", {0.9, 0, 0, 0.1, 0.05, 0.05, 0.01}},
                {0.3, "VIRTUALE", {0, 1, 0, 0, 0, 0, 0}},
                {-0.5, "OCCUPATO", {0.1, 0.02, 0.5, 0.3, 0.4, -0.4, 0.05}}};
  return F;
}

const char* TITLE = "UNA PROVA\n\n";

std::string arresto() { return "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n"; }

// Electronic expectation value: twice the sum over the occupied orbitals.
double electronic(const Files& F, const opf::Operator& op, int c, bool antisym = false) {
  double s = 0.0;
  const int nb = op.nbasis;
  for (const Orbital& o : F.orbitals) {
    if (o.label != "OCCUPATO") continue;
    for (int i = 1; i <= nb; ++i)
      for (int j = 1; j <= nb; ++j) s += 2.0 * o.c[std::size_t(i - 1)] * o.c[std::size_t(j - 1)] * op.at(c, i, j, antisym);
  }
  return s;
}

}  // namespace

// The listing of one plain request, to the column: title, summary, heading,
// component lines; the operator file then holds the short end record only.
TEST(Program, ListingOfAPlainRequest) {
  TempDir tmp("listing");
  const Files F = water();
  write_files(F);
  const RunResult r = run_pormeld(std::string(TITLE) + "potenziale\n\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\n KARVO -PORMELD- VERSIONE 11 GEN 2021 - 12:48\n MAXREA=     5427200 REAL*8  WORDS\n"
                       " MAXINT=       20480 INTEGER WORDS\n\n UNA PROVA" +
                       std::string(69, ' ') + "\n\n\n\n NOME GRUPPO DI SIMMETRIA................= C1  \n"
                       " NUMERO DI CENTRI ATOMICI................=    3\n"
                       " NUMERO DI FUNZIONI DI BASE..............=    7\n"
                       " NUMERO DI GAUSSIANE PRIMITIVE...........=    8\n"
                       " NUMERO ORBITALI MOLECOLARI OCCUPATI.....=    2\n"),
            std::string::npos)
      << r.out;
  const std::string dash(48, '-');
  EXPECT_NE(r.out.find("\n\n\n " + dash + "\n  PROPRIETA' --> POTENZIALE" + std::string(19, ' ') + "\n " + dash +
                       "\n\n L'ORIGINE E' NEL PUNTO ORIGIN DI COORDINATE:\n"
                       " X =   0.0000000000 Y =   0.0000000000 Z =   0.0000000000\n\n"
                       "             NUCLEARE        ELETTRONICO     TOTALE       \n      1/R   0.41201684E+02"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" CONCLUSIONE NORMALE DI PORMELD\n"), std::string::npos);
  EXPECT_EQ(r.out.find("INTEGRALI A.O."), std::string::npos);

  auto f = rt::UnitFile::open(20, rt::OpenStatus::Old);
  const auto h = opf::read_header(f);
  EXPECT_TRUE(h.is_end());
  EXPECT_FALSE(h.has_origin);
  rt::RecordReader rec;
  EXPECT_FALSE(f.try_read(rec));
}

// SALVA keeps entries under their labels with the point as origin; a
// repeated request is neither computed nor printed; TUTTI gives one entry per
// atom; a named centre ignores further fields; a new point takes three
// expressions; G records its requested point; RELATIVITY keeps three
// matrices and RXL square ones.  The entries are the engine's matrices and
// the listed values their expectation values.
TEST(Program, OperatorFileEntries) {
  TempDir tmp("salva");
  const Files F = water();
  write_files(F);
  const RunResult r = run_pormeld(std::string(TITLE) +
                                  "MOMENTO-DI-DIPOLO SALVA\n"
                                  "MOMENTO-DI-DIPOLO SALVA\n"
                                  "MOMENTO-DI-DIPOLO CONTRORB SALVA TUTTI\n"
                                  "secondo-momento salva H1 9 9 9\n"
                                  "G SALVA P1 1.0 2ENT3+ -0.5\n"
                                  "RELATIVITY SALVA\n"
                                  "RXL SALVA\n"
                                  "MOMENTO-ANGOLARE SALVA\n\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(count_of(r.out, "PROPRIETA' --> MOMENTO DI DIPOLO"), 1 + 3);
  EXPECT_EQ(count_of(r.out, "\n CONTRIBUTO ORBITALE   1A   -1\n"), 3);
  EXPECT_EQ(count_of(r.out, "\n CONTRIBUTO ORBITALE   3A   -1\n"), 3);
  EXPECT_NE(r.out.find("\n NOME DI RICONOSCIMENTO OP05H1    , NO. COMPONENTI   3\n"), std::string::npos);
  EXPECT_NE(r.out.find("\n NOME DI RICONOSCIMENTO OP23ORIGIN, NO. COMPONENTI   3\n"), std::string::npos);

  auto f = rt::UnitFile::open(20, rt::OpenStatus::Old);
  const int nb = 7;
  const auto hs = opf::scan(f, nb);
  std::vector<std::string> labels;
  for (const auto& h : hs) labels.push_back(h.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"OP05ORIGIN", "OP05O     ", "OP05H1    ", "OP05H2    ", "OP08H1    ",
                                              "OP26P1    ", "OP23ORIGIN", "OP24ORIGIN", "OP19ORIGIN"}));
  EXPECT_EQ(hs[2].origin, (std::array<double, 3>{0, 1.4, -0.9}));
  EXPECT_EQ(hs[4].origin, (std::array<double, 3>{0, 1.4, -0.9}));
  EXPECT_EQ(hs[5].origin, (std::array<double, 3>{1.0, 5.0, -0.5}));
  EXPECT_EQ(hs[6].ncomp, 3);
  EXPECT_EQ(hs[7].ncomp, 3);
  // The closing record after entries carries 999.0 three times.
  f.backspace(1);
  const auto end = opf::read_header(f);
  EXPECT_TRUE(end.is_end());
  EXPECT_EQ(end.origin, (std::array<double, 3>{999.0, 999.0, 999.0}));

  // The same matrices from the engine, in process.
  EngineFixture e(F.mol);
  auto compare = [&](const char* label, int op, int ncomp, std::array<double, 3> origin, auto&& run) {
    OPSTATE.OP = op;
    OPSTATE.NCOMP = ncomp;
    OPSTATE.ORIGIN = origin;
    run();
    const auto ent = opf::load(f, label, nb);
    ASSERT_TRUE(ent) << label;
    for (int c = 1; c <= ent->header.ncomp; ++c)
      for (int64_t w = 0; w < ent->ndim; ++w)
        EXPECT_EQ(ent->component(c)[std::size_t(w)], e.opmat[std::size_t((c - 1) * ent->ndim + w)]) << label << " " << c;
  };
  const Engine eng{e.basis, e.at, e.nuc, e.opmat};
  compare("OP05H2", 5, 3, {0, -1.4, -0.9}, [&] { INTMAT(KDIP, NDIP, eng, e.basis.NTRI()); });
  compare("OP24ORIGIN", 24, 7, {0, 0, 0}, [&] {
    int64_t nd = e.basis.NSQ();
    INTRXL(KMOM2, NONUC, eng, nd);
  });
  compare("OP26P1", 26, 7, {1.0, 5.0, -0.5}, [&] {
    int64_t nd = e.basis.NTRI();
    INTG(KMOM2, KDIP, KDIP, NONUC, eng, nd);
  });
  compare("OP23ORIGIN", 23, 1, {0, 0, 0}, [&] { INTREL(eng, e.basis.NTRI()); });

  // Listed values: the nuclear part and the electronic expectation value.
  const auto dip = opf::load(f, "OP05ORIGIN", nb);
  const auto z = listed_values(r.out, "MOMENTO DI DIPOLO", "Z");
  EXPECT_DOUBLE_EQ(z[0], -0.2);  // 8 (0.2) + 1 (-0.9) + 1 (-0.9)
  EXPECT_NEAR(z[1], electronic(F, *dip, 3), 5e-8 * std::fabs(z[1]));
  EXPECT_NEAR(z[2], z[0] + z[1], 1e-8);
  const auto rel = listed_values(r.out, "RELATIVITY", "");
  const auto re = opf::load(f, "OP23ORIGIN", nb);
  EXPECT_NEAR(rel[0], electronic(F, *re, 1), 5e-8 * std::fabs(rel[0]));
  EXPECT_NEAR(rel[1], electronic(F, *re, 2), 5e-8 * std::fabs(rel[1]));
  // A packed angular-momentum matrix has no expectation value.
  const auto l = listed_values(r.out, "MOMENTO ANGOLARE", "Z");
  EXPECT_EQ(l[1], 0.0);
}

// RESTART keeps the file: a request already on it is dropped, a new one is
// appended; without RESTART the file starts again.
TEST(Program, RestartKeepsTheFile) {
  TempDir tmp("restart");
  write_files(water());
  ASSERT_EQ(run_pormeld(std::string(TITLE) + "MOMENTO-DI-DIPOLO SALVA\n\n").code, 0);
  const RunResult r = run_pormeld("TITOLO\nrestart\n\nMOMENTO-DI-DIPOLO SALVA\nMOMENTO-DI-QUADRUPOLO SALVA\n\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\n\n\n RESTART\n"), std::string::npos);
  EXPECT_EQ(count_of(r.out, "MOMENTO DI DIPOLO"), 0);
  EXPECT_EQ(count_of(r.out, "MOMENTO DI QUADRUPOLO"), 1);
  {
    auto f = rt::UnitFile::open(20, rt::OpenStatus::Old);
    const auto hs = opf::scan(f, 7);
    ASSERT_EQ(hs.size(), 2u);
    EXPECT_EQ(hs[0].label, "OP05ORIGIN");
    EXPECT_EQ(hs[1].label, "OP06ORIGIN");
  }
  ASSERT_EQ(run_pormeld(std::string(TITLE) + "MOMENTO-DI-QUADRUPOLO\n\n").code, 0);
  auto f = rt::UnitFile::open(20, rt::OpenStatus::Old);
  EXPECT_TRUE(opf::scan(f, 7).empty());
}

// The susceptibility is listed twice, the second time in true atomic units;
// with CONTRORB the orbital contributions follow it.
TEST(Program, SusceptibilityInBothUnits) {
  TempDir tmp("susc");
  write_files(water());
  const RunResult r = run_pormeld(std::string(TITLE) + "SUSCETTIVITA'-DIAMAGNETICA CONTRORB\n\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\n\n VALUES IN TRUE AU\n          (E**2*A(0)**2/M(E) = 7.89023E-29 J/T**2)\n\n CONTRIBUTO"),
            std::string::npos)
      << r.out;
  for (const char* c : {"XX", "YY", "ZZ", "YZ"}) {
    const auto first = listed_values(r.out, "SUSCETTIVITA'", c);
    const auto au = listed_values(r.out, "VALUES IN TRUE AU", c);
    EXPECT_NEAR(au[1], first[1] * 0.01877886241824411, 5e-8 * std::fabs(au[1]) + 1e-20) << c;
  }
}

// Helium in an even-tempered s basis with its SCF orbital (a small
// closed-shell HF made here): the diamagnetic shielding near 59.9 ppm and
// the susceptibility near -0.395 au (-21.0 in the first table), each equal
// to its closed form -(2/3) <1/r> and -(2/3) <r^2> times the scale factors.
TEST(Program, HeliumDiamagneticShieldingAndSusceptibility) {
  const int n = 12;
  std::vector<double> a(n), N(n);
  for (int k = 0; k < n; ++k) {
    a[std::size_t(k)] = 0.08 * std::pow(2.6, k);
    N[std::size_t(k)] = prim_norm(a[std::size_t(k)], 0, 0, 0);
  }
  auto S = [&](int i, int j) { const double p = a[i] + a[j]; return N[i] * N[j] * std::pow(PI / p, 1.5); };
  auto eri = [&](int i, int j, int k, int l) {
    const double p = a[i] + a[j], q = a[k] + a[l];
    return N[i] * N[j] * N[k] * N[l] * 2 * std::pow(PI, 2.5) / (p * q * std::sqrt(p + q));
  };
  std::vector<double> H(n * n), Sm(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double p = a[i] + a[j];
      Sm[i * n + j] = S(i, j);
      H[i * n + j] = 3 * a[i] * a[j] / p * S(i, j) - 2.0 * 2 * PI / p * N[i] * N[j];
    }
  // Lowest root of F c = e S c by inverse iteration on (F - shift S).
  auto lowest = [&](const std::vector<double>& F) {
    // Cholesky S = L L^T, then symmetric Jacobi on L^-1 F L^-T.
    std::vector<double> L(n * n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        double s = Sm[i * n + j];
        for (int k = 0; k < j; ++k) s -= L[i * n + k] * L[j * n + k];
        L[i * n + j] = i == j ? std::sqrt(s) : s / L[j * n + j];
      }
    auto solveL = [&](std::vector<double> b) {
      for (int i = 0; i < n; ++i) {
        for (int k = 0; k < i; ++k) b[i] -= L[i * n + k] * b[k];
        b[i] /= L[i * n + i];
      }
      return b;
    };
    std::vector<double> A(n * n), col(n);
    std::vector<double> X(n * n);  // L^-1 F
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) col[i] = F[i * n + j];
      col = solveL(col);
      for (int i = 0; i < n; ++i) X[i * n + j] = col[i];
    }
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) col[j] = X[i * n + j];
      col = solveL(col);
      for (int j = 0; j < n; ++j) A[i * n + j] = col[j];
    }
    std::vector<double> V(n * n, 0.0);
    for (int i = 0; i < n; ++i) V[i * n + i] = 1.0;
    for (int sweep = 0; sweep < 60; ++sweep)
      for (int p = 0; p < n; ++p)
        for (int q = p + 1; q < n; ++q) {
          if (std::fabs(A[p * n + q]) < 1e-15) continue;
          const double th = 0.5 * std::atan2(2 * A[p * n + q], A[q * n + q] - A[p * n + p]);
          const double c = std::cos(th), s = std::sin(th);
          for (int k = 0; k < n; ++k) {
            const double akp = A[k * n + p], akq = A[k * n + q];
            A[k * n + p] = c * akp - s * akq;
            A[k * n + q] = s * akp + c * akq;
          }
          for (int k = 0; k < n; ++k) {
            const double apk = A[p * n + k], aqk = A[q * n + k];
            A[p * n + k] = c * apk - s * aqk;
            A[q * n + k] = s * apk + c * aqk;
            const double vkp = V[k * n + p], vkq = V[k * n + q];
            V[k * n + p] = c * vkp - s * vkq;
            V[k * n + q] = s * vkp + c * vkq;
          }
        }
    int m = 0;
    for (int i = 1; i < n; ++i)
      if (A[i * n + i] < A[m * n + m]) m = i;
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i) y[i] = V[i * n + m];
    // c = L^-T y
    for (int i = n - 1; i >= 0; --i) {
      for (int k = i + 1; k < n; ++k) y[i] -= L[k * n + i] * y[k];
      y[i] /= L[i * n + i];
    }
    return y;
  };
  std::vector<double> c = lowest(H), F(n * n);
  double E = 0.0;
  for (int it = 0; it < 40; ++it) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double g = 0.0;  // closed shell, one orbital: J
        for (int k = 0; k < n; ++k)
          for (int l = 0; l < n; ++l) g += c[k] * c[l] * eri(i, j, k, l);
        F[i * n + j] = H[i * n + j] + g;
      }
    c = lowest(F);
    E = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) E += c[i] * c[j] * (H[i * n + j] + F[i * n + j]);
  }
  EXPECT_NEAR(E, -2.8617, 2e-4);  // the Hartree-Fock limit is -2.86168

  Files Fl;
  Fl.mol.atoms = {{"HE", 0, 0, 0, 2}};
  for (int k = 0; k < n; ++k) Fl.mol.fns.push_back({0, 1, {{a[std::size_t(k)], 1.0}}});
  Fl.nocc = 1;
  Fl.orbitals = {{-0.918, "OCCUPATO", c}};
  TempDir tmp("helium");
  write_files(Fl);
  const RunResult r = run_pormeld("ELIO\n\nSCHERMO-DIAMAGNETICO TUTTI\nSUSCETTIVITA'-DIAMAGNETICA\n\n");
  ASSERT_EQ(r.code, 0) << r.out;
  double rinv = 0.0, r2 = 0.0;  // <sum 1/r>, <sum r^2> of the two electrons
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double p = a[i] + a[j];
      rinv += 2 * c[i] * c[j] * N[i] * N[j] * 2 * PI / p;
      r2 += 2 * c[i] * c[j] * S(i, j) * 1.5 / p;
    }
  const auto sigma = listed_values(r.out, "SCHERMO DIAMAGNETICO PPM", "XX");
  EXPECT_NEAR(sigma[2], 59.9, 0.1);
  EXPECT_NEAR(sigma[2], -26.62568098450086 * (-2.0 / 3.0) * rinv, 2e-7 * sigma[2]);
  const auto zz = listed_values(r.out, "SCHERMO DIAMAGNETICO PPM", "ZZ");
  EXPECT_NEAR(zz[2], sigma[2], 1e-7 * sigma[2]);
  const auto chi1 = listed_values(r.out, "SUSCETTIVITA'", "XX");
  const auto chi2 = listed_values(r.out, "VALUES IN TRUE AU", "XX");
  EXPECT_NEAR(chi1[2], -21.0, 0.05);
  EXPECT_NEAR(chi2[2], -0.395, 0.001);
  EXPECT_NEAR(chi1[2], 13.31284049225043 * (-2.0 / 3.0) * r2, 1e-7 * std::fabs(chi1[2]));
}

// A basis with a g function: the plain moments stay, the operators that
// need derivatives, the Laplacian, the relativistic terms or Boys orders past
// f are refused with a message and nothing is stored for them.
TEST(Program, GFunctionsRefuseWhatTheyCannotServe) {
  TempDir tmp("gfun");
  Files F = water();
  F.mol.fns.push_back({1, 30, {{1.1, 1.0}}});
  for (auto& o : F.orbitals) o.c.push_back(0.02);
  write_files(F);
  const RunResult r = run_pormeld(std::string(TITLE) +
                                  "MOMENTO-DI-ESADECAPOLO SALVA\nPOTENZIALE SALVA\nMOMENTO-LINEARE SALVA\n"
                                  "LAPLACIAN\nRELATIVITY\nCAMPO-ELETTRICO\nDENSITA'-DI-CARICA-PUNTUALE\n\n");
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* k : {"POTENZIALE", "MOMENTO-LINEARE", "LAPLACIAN", "RELATIVITY", "CAMPO-ELETTRICO"})
    EXPECT_NE(r.out.find("\n OPERATORE " + std::string(k) + " NON PREVISTO CON FUNZIONI G NELLA BASE: NON CALCOLATO\n"),
              std::string::npos)
        << k;
  EXPECT_EQ(count_of(r.out, "NON PREVISTO CON FUNZIONI G"), 5);
  auto f = rt::UnitFile::open(20, rt::OpenStatus::Old);
  const auto hs = opf::scan(f, 8);
  ASSERT_EQ(hs.size(), 1u);
  EXPECT_EQ(hs[0].label, "OP12ORIGIN");
  EXPECT_EQ(hs[0].ncomp, 10);
}

// Stops: the message as given, the block of ARRESTO, exit status 1.
TEST(Program, ErrorStops) {
  struct Case {
    const char* name;
    std::string input;
    std::string args;
    std::function<void(Files&)> edit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unknown operator", "T\n\nMOMENTO-STRANO SALVA\n\n", "", nullptr,
       "\n OPERATORE NON DISPONIBILE:\n MOMENTO-STRANO SALVA"},
      {"long point name", "T\n\nPOTENZIALE SALVA PUNTOLUNGO 1 2 3\n\n", "", nullptr,
       "\n NOME CENTRO PIU' LUNGO DI 6 CARATTERI:\n POTENZIALE SALVA PUNTOLUNGO 1 2 3"},
      {"SALVA before CONTRORB", "T\n\nPOTENZIALE SALVA CONTRORB\n\n", "", nullptr,
       "\n NOME CENTRO PIU' LUNGO DI 6 CARATTERI:\n POTENZIALE SALVA CONTRORB"},
      {"missing coordinates", "T\n\nPOTENZIALE P1 1.0\n\n", "", nullptr,
       "\n COORDINATE MANCANTI DEL PUNTO P1: Y Z\n POTENZIALE P1 1.0"},
      {"no coordinates", "T\n\nPOTENZIALE SALVA P1\n\n", "", nullptr,
       "\n COORDINATE MANCANTI DEL PUNTO P1: X Y Z\n"},
      {"bad coordinate", "T\n\nPOTENZIALE P1 1.0 2X 3\n\n", "", nullptr, " LA LINEA:\n POTENZIALE P1 1.0 2X 3"},
      {"no title", "", "", nullptr, " FINE INATTESA DELL'INPUT: LINEA DEL TITOLO\n"},
      {"type code past 35", "T\n\n\n", "", [](Files& F) { F.mol.fns[6].type = 36; },
       "\n REAFIL: CODICE DI TIPO    36 DELLA FUNZIONE DI BASE     7 FUORI DA 1-35\n"},
      {"more OCCUPATO than NOCC", "T\n\n\n", "", [](Files& F) { F.orbitals[1].label = "OCCUPATO"; },
       "\n REAFIL: fort.11 HA PIU' ORBITALI \"OCCUPATO\" DI NOCC =    2\n"},
      {"orbital counts short of the species", "T\n\n\n", "", [](Files& F) { F.orthrec_n = 0; },
       "\n REAFIL: IL RECORD DEGLI ORBITALI HA    0 SOTTOBLOCCHI, LE SPECIE NE HANNO    1\n"},
      {"integer scratch", "T\n\n\n", "-memi 8", nullptr,
       "\n REAFIL: OCCORRONO ALMENO 8192 PAROLE INTERE     8146\n"},
      {"real scratch", "T\n\n\n", "-memr 1 -memi 30", nullptr,
       "\n REAFIL: OCCORRONO ALMENO 8192 PAROLE REALI       355\n"},
      {"no real work area", "T\n\n\n", "-memr 0", nullptr, "\n OPZIONE -memr: VALORE MINORE DI 1: 0\n"},
  };
  for (const Case& c : cases) {
    TempDir tmp("err");
    Files F = water();
    if (c.edit) c.edit(F);
    write_files(F);
    const RunResult r = run_pormeld(c.input, c.args);
    EXPECT_EQ(r.code, 1) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(arresto()), std::string::npos) << c.name;
    EXPECT_EQ(r.out.find("CONCLUSIONE NORMALE"), std::string::npos) << c.name;
    // Wherever it comes, a stop leaves no operator file behind.
    EXPECT_FALSE(fs::exists("fort.20")) << c.name;
  }
}

// fort.11 of another run: fewer occupied orbitals than fort.3's NOCC, a
// record of another basis size, or fewer records than fort.3 counts.  The
// stop names both files and leaves every file as it was; no operator file
// is made.
TEST(Program, OrbitalFileOfAnotherRunStops) {
  struct Case {
    const char* name;
    std::function<void(Files&)> edit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"fewer OCCUPATO than NOCC", [](Files& F) { F.orbitals[2].label = "VIRTUALE"; },
       "\n REAFIL: fort.11 HA    1 ORBITALI \"OCCUPATO\", MENO DI NOCC =    2 DI fort.3\n"},
      {"a larger basis", [](Files& F) { F.orbitals[1].c.push_back(0.0); },
       "\n REAFIL: IL RECORD     2 DI fort.11 HA        80 BYTE, UN ORBITALE DELLE     7 FUNZIONI DI fort.3 NE HA"
       "        72\n"},
      {"a smaller basis", [](Files& F) { F.orbitals[0].c.pop_back(); },
       "\n REAFIL: IL RECORD     1 DI fort.11 HA        64 BYTE, UN ORBITALE DELLE     7 FUNZIONI DI fort.3 NE HA"
       "        72\n"},
      {"fewer orbitals than fort.3 counts",
       [](Files& F) {
         F.mo_counts = {3};
         F.orbitals.pop_back();
       },
       "\n REAFIL: fort.11 FINISCE DOPO     2 ORBITALI, fort.3 NE CONTA     3\n"},
  };
  auto bytes = [](const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp("mixed");
    Files F = water();
    c.edit(F);
    write_files(F);
    const std::string f3 = bytes("fort.3"), f11 = bytes("fort.11");
    const RunResult r = run_pormeld("T\n\nPOTENZIALE SALVA\n\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(c.message + arresto()), std::string::npos) << r.out;
    EXPECT_EQ(bytes("fort.3"), f3);
    EXPECT_EQ(bytes("fort.11"), f11);
    EXPECT_FALSE(fs::exists("fort.20"));
  }
}

// A missing input file stops before anything is read.
TEST(Program, MissingOrbitalFile) {
  TempDir tmp("nofile");
  write_files(water());
  fs::remove("fort.11");
  const RunResult r = run_pormeld("T\n\n\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("fort.11"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists("fort.11"));
}

// 4096 occupied orbitals pass, 4097 stop.
TEST(Program, OccupiedOrbitalLimit) {
  for (int nocc : {4096, 4097}) {
    TempDir tmp("nocc");
    Files F;
    F.mol.atoms = {{"H", 0, 0, 0, 1}};
    F.mol.fns = {{0, 1, {{1.0, 1.0}}}};
    F.nocc = nocc;
    F.orbitals.assign(std::size_t(nocc), Orbital{-1.0, "OCCUPATO", {1.0}});
    write_files(F);
    const RunResult r = run_pormeld("T\n\n\n");
    if (nocc == 4096) {
      EXPECT_EQ(r.code, 0) << r.out;
    } else {
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.out.find("\n REAFIL: TROPPI MO OCCUPATI, MAX 4096 < 4097\n"), std::string::npos) << r.out;
    }
  }
}

// RELATIVITY passes the work-area check exactly when the first word of
// OPMAT plus 3 NTRI does not exceed MAXREA: 78 s functions (79
// primitives), 38 centres and one occupied orbital put it at 15 x 1024.
TEST(Program, RelativityWorkAreaBoundary) {
  Files F;
  for (int k = 0; k < 38; ++k) F.mol.atoms.push_back({"X" + std::to_string(k), 10.0 * k, 0, 0, k == 0 ? 1.0 : 0.0});
  for (int k = 0; k < 78; ++k) F.mol.fns.push_back({0, 1, {{0.1 * std::pow(1.3, k % 30), 1.0}}});
  F.mol.fns[0].prims.push_back({3.0, 0.5});
  F.nocc = 1;
  std::vector<double> c(78, 0.0);
  c[0] = 1.0;
  F.orbitals = {{-0.5, "OCCUPATO", c}};
  for (int memr : {15, 14}) {
    TempDir tmp("opera");
    write_files(F);
    const RunResult r = run_pormeld("T\n\nRELATIVITY\n\n", "-memr " + std::to_string(memr));
    if (memr == 15) {
      EXPECT_EQ(r.code, 0) << r.out;
      EXPECT_NE(r.out.find("MASS CORRECTION"), std::string::npos);
    } else {
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.out.find("PROPRIETA' --> RELATIVITY"), std::string::npos);
      EXPECT_NE(r.out.find("\n OPERA  REQUESTED    15360 REAL*8  AVAILABLE    14336\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("MASS CORRECTION"), std::string::npos);
    }
  }
}

// Orbitals are taken species by species and labelled with their number in
// the species, its name and component.
TEST(Program, OrbitalContributionsBySpecies) {
  TempDir tmp("species");
  Files F = water();
  F.group = "C2V ";
  F.species = {{"A1  ", 1, {5}}, {"B2  ", 1, {2}}};
  F.mo_counts = {2, 1};
  F.orbitals = {{-1.0, "OCCUPATO", {0.9, 0, 0, 0.1, 0.05, 0.05, 0.01}},
                {0.2, "VIRTUALE", {0, 0, 0, 0, 1, 0, 0}},
                {-0.4, "OCCUPATO", {0, 0, 0.6, 0, 0.3, -0.3, 0}}};
  write_files(F);
  const RunResult r = run_pormeld(std::string(TITLE) + "MOMENTO-DI-DIPOLO CONTRORB\n\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\n CONTRIBUTO ORBITALE   1A1  -1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n CONTRIBUTO ORBITALE   1B2  -1\n"), std::string::npos) << r.out;
}

// Every keyword of the table with SALVA: its title, the component labels it
// lists (as many as the driver's final count), and its entry on fort.20 with
// the count and the form (row lengths) of the operator file's table; no
// value is NaN or infinite.
TEST(Program, EveryOperatorOfTheTable) {
  struct Op {
    const char* keyword;
    const char* title;
    std::vector<std::string> listed;
    int ncomp_file;
    bool square;
  };
  const std::vector<std::string> V3 = {"X", "Y", "Z"}, T6 = {"XX", "YY", "ZZ", "XY", "XZ", "YZ"},
                                 N9 = {"XX", "XY", "XZ", "YX", "YY", "YZ", "ZX", "ZY", "ZZ"},
                                 O10 = {"XXX", "XYY", "XZZ", "XXY", "YYY", "YZZ", "XXZ", "YYZ", "ZZZ", "XYZ"};
  const std::vector<Op> ops = {
      {"POTENZIALE", "POTENZIALE", {"1/R"}, 1, false},
      {"SCHERMO-DIAMAGNETICO", "SCHERMO DIAMAGNETICO PPM", T6, 6, false},
      {"CAMPO-ELETTRICO", "CAMPO ELETTRICO", V3, 3, false},
      {"GRADIENTE-DI-CAMPO-ELETTRICO", "GRADIENTE DI CAMPO ELETTRICO", T6, 6, false},
      {"MOMENTO-DI-DIPOLO", "MOMENTO DI DIPOLO", V3, 3, false},
      {"MOMENTO-DI-QUADRUPOLO", "MOMENTO DI QUADRUPOLO", T6, 6, false},
      {"SUSCETTIVITA'-DIAMAGNETICA", "SUSCETTIVITA' DIAMAG. PPM AU", T6, 6, false},
      {"SECONDO-MOMENTO", "SECONDO MOMENTO", {"XX", "YY", "ZZ", "XY", "XZ", "YZ", "RR"}, 7, false},
      {"MOMENTO-DI-OTTUPOLO", "MOMENTO DI OTTUPOLO", O10, 10, false},
      {"TERZO-MOMENTO", "TERZO MOMENTO", O10, 10, false},
      {"TERZO-MOMENTO-COMBINATO", "TERZO MOMENTO COMBINATO", {"XRR", "YRR", "ZRR"}, 3, false},
      {"MOMENTO-DI-ESADECAPOLO", "MOMENTO DI ESADECAPOLO",
       {"XXXX", "YYYY", "ZZZZ", "XXRR", "YYRR", "ZZRR", "RRRR", "XYRR", "XZRR", "YZRR"}, 10, false},
      {"QUARTO-MOMENTO-PARI", "QUARTO MOMENTO PARI",
       {"XXXX", "YYYY", "ZZZZ", "XXYY", "XXZZ", "YYZZ", "XXRR", "YYRR", "ZZRR", "RRRR"}, 10, false},
      {"QUARTO-MOMENTO-DISPARI", "QUARTO MOMENTO DISPARI",
       {"XYXX", "XYYY", "XYZZ", "XZXX", "XZYY", "XZZZ", "YZXX", "YZYY", "YZZZ"}, 9, false},
      {"MOMENTO-DI-64POLO", "MOMENTO DI 64POLO", {"ZZZZZZ"}, 1, false},
      {"DENSITA'-DI-CARICA-LINEARE", "DENSITA' DI CARICA LINEARE", V3, 3, false},
      {"DENSITA'-DI-CARICA-PLANARE", "DENSITA' DI CARICA PLANARE", {"XY", "XZ", "YZ"}, 3, false},
      {"DENSITA'-DI-CARICA-PUNTUALE", "DENSITA' DI CARICA PUNTUALE", {"XYZ"}, 1, false},
      {"MOMENTO-ANGOLARE", "MOMENTO ANGOLARE", V3, 3, false},
      {"CAMPO-MAGNETICO", "CAMPO MAGNETICO", V3, 3, false},
      {"MOMENTO-LINEARE", "MOMENTO LINEARE", V3, 3, false},
      {"LAPLACIAN", "LAPLACIAN", {""}, 1, false},
      {"RELATIVITY", "RELATIVITY", {""}, 3, false},
      {"RXL", "RXL (-I)", V3, 3, true},
      {"RL", "RL (-I)", N9, 9, true},
      {"G", "G", V3, 3, false},
      {"RP", "RP (-I)", N9, 9, true},
      {"RM", "RM (-I)", N9, 9, true},
      {"PV", "PV", V3, 3, false},
      {"MOMENTO-DI-QUADRUPOLO-CON-TRACCIA", "MOM. QUADRUPOLO CON TRACCIA", T6, 6, false},
  };
  ASSERT_EQ(ops.size(), 30u);
  TempDir tmp("table");
  write_files(water());
  std::string input = TITLE;
  for (const Op& o : ops) input += std::string(o.keyword) + " SALVA P1 0.3 -0.2 0.4\n";
  const RunResult r = run_pormeld(input + "\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("NAN"), std::string::npos);
  EXPECT_EQ(r.out.find("INF"), std::string::npos);
  EXPECT_EQ(r.out.find("*****"), std::string::npos);

  auto f = rt::UnitFile::open(20, rt::OpenStatus::Old);
  const int nb = 7;
  for (std::size_t k = 0; k < ops.size(); ++k) {
    const Op& o = ops[k];
    std::string title = o.title;
    title.resize(29, ' ');
    const std::size_t p = r.out.find("\n  PROPRIETA' --> " + title + "\n");
    ASSERT_NE(p, std::string::npos) << o.keyword;
    // the first table of values after the heading
    const std::size_t h = std::min(r.out.find("   NUCLEARE     ", p), r.out.find("MASS CORRECTION ", p));
    ASSERT_NE(h, std::string::npos) << o.keyword;
    std::istringstream in(r.out.substr(r.out.find('\n', h) + 1));
    std::vector<std::string> listed;
    for (std::string line; std::getline(in, line) && !line.empty();) {
      ASSERT_EQ(line.size(), 58u) << o.keyword << ": " << line;
      std::string lab = line.substr(1, 8);
      lab.erase(0, lab.find_first_not_of(' '));
      listed.push_back(lab);
    }
    EXPECT_EQ(listed, o.listed) << o.keyword;

    char num[3];
    std::snprintf(num, sizeof num, "%02d", int(k + 1));
    const std::string label = std::string("OP") + num + "P1    ";
    const auto h20 = opf::find(f, label, nb);
    ASSERT_TRUE(h20.has_value()) << label;
    EXPECT_EQ(h20->ncomp, o.ncomp_file) << label;
    EXPECT_EQ(opf::form_of_label(label) == opf::Form::Square, o.square) << label;
    // the numerals are summed digit by digit, not rounded once
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(h20->origin[std::size_t(a)], (std::array<double, 3>{0.3, -0.2, 0.4})[std::size_t(a)], 1e-15) << label;
    for (int c = 0; c < h20->ncomp; ++c)
      for (int i = 1; i <= nb; ++i) {
        rt::RecordReader rec = f.read();
        EXPECT_EQ(rec.remaining(), std::size_t(o.square ? nb : i) * sizeof(double)) << label;
      }
  }
}

// RESTART reads the operator file before writing it: a missing one stops
// naming it and is not left behind empty; one without its end record makes
// the look-up read past the end, an I/O stop naming the unit and the file.
TEST(Program, RestartWithoutAnOperatorFileStops) {
  struct Case {
    const char* name;
    bool present;  // an empty fort.20 is there
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing", false, "\n FILE NON TROVATO: fort.20\n" + arresto()},
      {"empty", true, "unit 20, file fort.20"},
  };
  for (const Case& c : cases) {
    TempDir tmp("restart_missing");
    write_files(water());
    if (c.present) std::ofstream("fort.20", std::ios::binary);
    const RunResult r = run_pormeld("T\nRESTART\n\nMOMENTO-DI-DIPOLO SALVA\n\n");
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_EQ(r.out.find("CONCLUSIONE NORMALE"), std::string::npos) << c.name;
    EXPECT_EQ(fs::exists("fort.20"), c.present) << c.name;
  }
}
