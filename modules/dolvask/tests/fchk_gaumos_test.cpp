// GAUMOS: the checkpoint orbitals converted to DOLVASK's MO file, against
// the file of DOLVASK's own SCF, and read by the analysis loader on both of
// its routes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "modules/dolvask/tests/fchk_runs.h"
#include "modules/quilmer/tests/chain.h"

namespace karvo::dolvask {
namespace {

using namespace fchk_test;

// Loads the files of dir with the analysis loader, the density-matrix route
// or the orbital one, from within that directory.
int load(const RunDir& d, bool use_dm) {
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return -2;
  if (chdir(d.path().c_str()) != 0) return -2;
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  data::VESPILO.switches.USE_DM = use_dm;
  const Outcome o = run([] { data::carica(); });
  if (chdir(here) != 0) return -2;
  EXPECT_EQ(o.out, "");
  return o.code;
}

// The integral of the loaded density: atom-centred grids weighted by
// Becke's cells; radial r = -a ln(1 - x^3) on midpoints in x, Gauss-Legendre
// in cos(theta), equal steps in phi.
double integrated_density() {
  const data::Vespilo& V = data::VESPILO;
  const int na = V.counts.NATOM;
  std::vector<std::array<double, 3>> R(static_cast<std::size_t>(na));
  for (int a = 0; a < na; ++a)
    for (int i = 0; i < 3; ++i) R[std::size_t(a)][std::size_t(i)] = V.atoms.COORD[std::size_t(3 * a + i)];

  const int nr = 120, nt = 24, np = 48;
  // Gauss-Legendre nodes and weights by Newton on P_nt.
  std::vector<double> t(nt), wt(nt);
  for (int k = 0; k < nt; ++k) {
    double x = std::cos(std::numbers::pi * (k + 0.75) / (nt + 0.5)), dp = 0.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = x;
      for (int l = 2; l <= nt; ++l) {
        const double p2 = ((2 * l - 1) * x * p1 - (l - 1) * p0) / l;
        p0 = p1;
        p1 = p2;
      }
      dp = nt * (x * p1 - p0) / (x * x - 1.0);
      const double dx = p1 / dp;
      x -= dx;
      if (std::abs(dx) < 1e-15) break;
    }
    t[std::size_t(k)] = x;
    wt[std::size_t(k)] = 2.0 / ((1.0 - x * x) * dp * dp);
  }
  auto cell = [&](const double* p, int a) {
    auto dist = [&](int b) {
      double s = 0.0;
      for (int i = 0; i < 3; ++i) s += (p[i] - R[std::size_t(b)][std::size_t(i)]) * (p[i] - R[std::size_t(b)][std::size_t(i)]);
      return std::sqrt(s);
    };
    double pa = 0.0, total = 0.0;
    for (int b = 0; b < na; ++b) {
      double P = 1.0;
      for (int c = 0; c < na; ++c) {
        if (c == b) continue;
        double rbc = 0.0;
        for (int i = 0; i < 3; ++i)
          rbc += (R[std::size_t(b)][std::size_t(i)] - R[std::size_t(c)][std::size_t(i)]) *
                 (R[std::size_t(b)][std::size_t(i)] - R[std::size_t(c)][std::size_t(i)]);
        double mu = (dist(b) - dist(c)) / std::sqrt(rbc);
        for (int k = 0; k < 3; ++k) mu = 1.5 * mu - 0.5 * mu * mu * mu;
        P *= 0.5 * (1.0 - mu);
      }
      total += P;
      if (b == a) pa = P;
    }
    return pa / total;
  };
  double n = 0.0, rho[20];
  for (int a = 0; a < na; ++a) {
    const double scale = V.atoms.CHARGE[std::size_t(a)] > 1.5 ? 5.0 : 7.0;
    for (int ir = 0; ir < nr; ++ir) {
      const double x = (ir + 0.5) / nr, r = -scale * std::log(1.0 - x * x * x);
      const double wr = scale * 3.0 * x * x / (1.0 - x * x * x) / nr * r * r;
      for (int it = 0; it < nt; ++it) {
        const double ct = t[std::size_t(it)], st = std::sqrt(1.0 - ct * ct);
        for (int ip = 0; ip < np; ++ip) {
          const double ph = 2.0 * std::numbers::pi * ip / np;
          const double p[3] = {R[std::size_t(a)][0] + r * st * std::cos(ph), R[std::size_t(a)][1] + r * st * std::sin(ph),
                               R[std::size_t(a)][2] + r * ct};
          n += wr * wt[std::size_t(it)] * (2.0 * std::numbers::pi / np) * cell(p, a) * data::RODR(p[0], p[1], p[2], rho, 0);
        }
      }
    }
  }
  return n;
}

TEST(FchkGaumos, WritesTheMoFileOfTheConvergedOrbitals) {
  for (const char* file : {"h2o_631gs.fchk", "h2o_spdf.fchk"}) {
    SCOPED_TRACE(file);
    const Text t = fixture(file);
    const int n = int(t.value("Number of basis functions"));
    RunDir d;
    integrals(d, t, {1, -2, 3});
    if (HasFatalFailure()) return;
    const Result scf = d.run("DOLVASK", "ACQUA\nCONVERGENZA 1E-9\nDIIS\nEOSCISTOP 100\n\n5\n");
    ASSERT_EQ(scf.status, 0) << scf.out;
    const MoFile ref = read_fort11(d, n, n);

    d.put(file, t.text);
    const Result r = d.run("DOLVASK", "ACQUA\nGAUMOS " + std::string(file) + " X-YZ\n\n5\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" SALVA MOs GAUSSIAN SU OUTPUT FILE AND FINE\n"), std::string::npos);
    EXPECT_EQ(r.out.find("C A L C O L O"), std::string::npos) << r.out;
    const MoFile m = read_fort11(d, n, n);
    ASSERT_EQ(m.e.size(), std::size_t(n));
    ASSERT_EQ(m.dens.size(), std::size_t(n));
    ASSERT_EQ(m.fock.size(), std::size_t(n));
    const std::vector<double> eorb = t.values("Alpha Orbital Energies");
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(m.e[std::size_t(k)], eorb[std::size_t(k)]);
      EXPECT_EQ(m.label[std::size_t(k)], k < 5 ? "OCCUPATO" : "VIRTUALE");
    }
    // Half the density and the Fock matrix of DOLVASK's own converged run,
    // to what the checkpoint's 9 digits and the two programs' integrals
    // allow.
    double dd = 0.0, df = 0.0;
    for (int j = 0; j < n; ++j) {
      ASSERT_EQ(m.dens[std::size_t(j)].size(), std::size_t(j + 1));
      ASSERT_EQ(m.fock[std::size_t(j)].size(), std::size_t(j + 1));
      for (int i = 0; i <= j; ++i) {
        dd = std::max(dd, std::abs(m.dens[std::size_t(j)][std::size_t(i)] - ref.dens[std::size_t(j)][std::size_t(i)]));
        df = std::max(df, std::abs(m.fock[std::size_t(j)][std::size_t(i)] - ref.fock[std::size_t(j)][std::size_t(i)]));
      }
    }
    EXPECT_LT(dd, 1e-8);
    EXPECT_LT(df, 1e-7);

    // The loader on both routes; each density holds the 10 electrons.
    for (bool dm : {false, true}) {
      SCOPED_TRACE(dm ? "density matrix" : "orbitals");
      ASSERT_EQ(load(d, dm), -1);
      EXPECT_EQ(data::VESPILO.counts.NMOTOT, n);
      EXPECT_EQ(data::VESPILO.counts.NOCC, 5);
      EXPECT_NEAR(integrated_density(), 10.0, 1e-6);
    }
    data::SCARICA();
  }
}

// The checkpoint's electron count: none to twice the 19 functions is taken,
// h = NELEC div 2 orbitals labelled occupied; any other stops before the MO
// file of the earlier run is touched.
TEST(FchkGaumos, ElectronCount) {
  const std::string file = "h2o_631gs.fchk";
  const Text t = fixture(file);
  const int n = 19;
  RunDir d;
  integrals(d, t, {1, -2, 3});
  if (HasFatalFailure()) return;
  d.put(file, t.text);
  ASSERT_EQ(d.run("DOLVASK", "ACQUA\nGAUMOS " + file + " X-YZ\n\n5\n").status, 0);
  struct Case {
    int nelec;
    int occupied;  // -1: refused
  };
  for (const Case c : {Case{9, 4}, Case{0, 0}, Case{1, 0}, Case{38, 19}, Case{-4, -1}, Case{-1, -1}, Case{39, -1},
                       Case{100000, -1}}) {
    SCOPED_TRACE(c.nelec);
    char line[80], count[16];
    std::snprintf(line, sizeof line, "%-40s   I     %12d", "Number of electrons", c.nelec);
    std::snprintf(count, sizeof count, "%12d", c.nelec);
    d.put(file, replace_line(t.text, "Number of electrons", line));
    const auto before = d.files();
    const Result r = d.run("DOLVASK", "ACQUA\nGAUMOS " + file + " X-YZ\n\n5\n");
    if (c.occupied < 0) {
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_NE(r.out.find("\n Number of electrons" + std::string(count) + " FUORI DA 0 A          38\n" + LATIN),
                std::string::npos)
          << r.out;
      EXPECT_EQ(changed_files(before, d.files()), "");
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.out;
    const MoFile m = read_fort11(d, n, n);
    ASSERT_EQ(m.label.size(), std::size_t(n));
    for (int k = 0; k < n; ++k) EXPECT_EQ(m.label[std::size_t(k)], k < c.occupied ? "OCCUPATO" : "VIRTUALE") << k;
    // Half the density is made of the orbitals labelled occupied, no more.
    ASSERT_EQ(m.dens.size(), std::size_t(n));
    double worst = 0.0;
    for (std::size_t j = 0; j < std::size_t(n); ++j)
      for (std::size_t i = 0; i <= j; ++i) {
        double v = 0.0;
        for (std::size_t k = 0; k < std::size_t(c.occupied); ++k) v += m.c[k][j] * m.c[k][i];
        worst = std::max(worst, std::abs(m.dens[j][i] - v));
      }
    EXPECT_LT(worst, 1e-12);
  }
}

// The magnetizability in true atomic units, the common origin's sum of the
// paramagnetic term of QUILMER and the diamagnetic one of PORMELD; the
// elements xx, yy, zz, xy, xz, yz.
std::array<double, 6> magnetizability(const std::string& pormeld, const std::string& quilmer) {
  std::array<double, 6> chi{};
  const quilmer_test::Tensor p = quilmer_test::must_tensor(quilmer, "SUSCETTIVITA' PARAMAGNETICA (TRUE - A.U.) -> ");
  const int row[6] = {0, 1, 2, 0, 0, 1}, col[6] = {0, 1, 2, 1, 2, 2};
  const std::size_t at = pormeld.find("VALUES IN TRUE AU", pormeld.find("SUSCETTIVITA' DIAMAG."));
  EXPECT_NE(at, std::string::npos) << pormeld;
  if (at == std::string::npos) return chi;
  std::istringstream in(pormeld.substr(at));
  std::string line;
  for (int k = 0; k < 6 && std::getline(in, line);) {
    std::istringstream f(line);
    std::string name;
    double nuc, el, tot;
    if (!(f >> name >> nuc >> el >> tot) || name.size() != 2) continue;
    chi[std::size_t(k)] = tot + p[std::size_t(3 * row[k] + col[k])];
    ++k;
  }
  return chi;
}

// psi4's checkpoint as it wrote it, converted by GAUMOS and taken on by
// PORMELD and QUILMER, against the same chain from our own SCF.
TEST(FchkGaumos, ChainFromPsi4CheckpointGivesTheMagnetizability) {
  const std::string file = "nh3_631gss.fchk";
  const Text t = fixture(file);
  const std::string pormeld = quilmer_test::kPormeldDeck.substr(0, quilmer_test::kPormeldDeck.size() - 1) +
                              "SUSCETTIVITA'-DIAMAGNETICA\n\n";
  const std::string quilmer = quilmer_test::quilmer_deck("CONVERGENZA 1.0E-10 ITMAX 200");
  std::array<double, 6> chi[2];
  for (int gaumos = 0; gaumos < 2; ++gaumos) {
    SCOPED_TRACE(gaumos ? "GAUMOS" : "own SCF");
    RunDir d;
    integrals(d, t, {1, 2, 3});
    if (HasFatalFailure()) return;
    d.put(file, t.text);
    const Result scf = d.run("DOLVASK", gaumos ? "AMMONIACA\nGAUMOS " + file + " XYZ\n\n5\n"
                                               : "AMMONIACA\nCONVERGENZA 1E-10\nDIIS\nEOSCISTOP 100\nITMAX 100\n\n5\n");
    ASSERT_EQ(scf.status, 0) << scf.out;
    const Result p = d.run("PORMELD", pormeld);
    ASSERT_EQ(p.status, 0) << p.out;
    const Result q = d.run("QUILMER", quilmer);
    ASSERT_EQ(q.status, 0) << q.out;
    chi[gaumos] = magnetizability(p.out, q.out);
  }
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(chi[1][k], chi[0][k], 1e-8) << k;
}

}  // namespace
}  // namespace karvo::dolvask
