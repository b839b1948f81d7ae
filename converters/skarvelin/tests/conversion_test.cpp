// What the unit files carry: loaded by carica, they give the density that
// the .wfx primitives and orbitals give, on both routes; the first-order
// files and the bond critical points load too.
#include <random>

#include "analysis/data/density.h"
#include "converters/skarvelin/tests/support.h"
#include "runtime/unitfile.h"

namespace karvo::skarvelin {
namespace {

using namespace testing_support;
using data::VESPILO;

std::vector<std::array<double, 3>> random_points(int n) {
  std::mt19937 gen(20240607);
  std::uniform_real_distribution<double> u(-2.5, 2.5);
  std::vector<std::array<double, 3>> p(n);
  for (auto& x : p) x = {u(gen), u(gen), u(gen)};
  return p;
}

// The relative difference, with a floor for the far tails.
double rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-10); }

class Conversion : public ::testing::Test {
 protected:
  void TearDown() override {
    data::SCARICA();
    VESPILO = data::Vespilo{};
  }
  Wfx convert(const char* stem, std::vector<std::string> extra = {}) {
    const std::string file = std::string(stem) + ".wfx";
    copy_data({file.c_str()});
    extra.insert(extra.begin(), stem);
    const Outcome r = run(extra);
    EXPECT_EQ(r.code, 0) << r.out;
    return parse_wfx(read_text(file));
  }
  TempDir dir_;
};

TEST_F(Conversion, ClosedShellDensityIsThatOfTheWfxOnBothRoutes) {
  const Wfx w = convert("closed_pert");
  for (bool dm : {true, false}) {
    SCOPED_TRACE(dm ? "density matrix" : "orbitals");
    ASSERT_EQ(load(dm).code, -1);
    for (const auto& p : random_points(60)) {
      double rho[1];
      const double got = dm ? data::RODRDM(p[0], p[1], p[2], rho, 0)
                            : data::RODRMO(p[0], p[1], p[2], rho, 0);
      EXPECT_LT(rel(got, density(w, p[0], p[1], p[2])), 1e-11)
          << p[0] << " " << p[1] << " " << p[2];
    }
  }
}

TEST_F(Conversion, UnrestrictedDensityAndSpinAreThoseOfTheWfx) {
  const Wfx w = convert("unrestricted");
  for (bool dm : {true, false}) {
    SCOPED_TRACE(dm ? "density matrix" : "orbitals");
    ASSERT_EQ(load(dm).code, -1);
    EXPECT_TRUE(VESPILO.counts.UNR);
    if (!dm) {
      EXPECT_EQ(VESPILO.counts.NOCCA, 2);
      EXPECT_EQ(VESPILO.counts.NOCCB, 1);
    }
    for (const auto& p : random_points(60)) {
      double rho[1], spin[1];
      if (dm)
        data::URODRDM(p[0], p[1], p[2], rho, spin, 0);
      else
        data::URODR(p[0], p[1], p[2], rho, spin, 0);
      const double a = density(w, p[0], p[1], p[2], {"Alpha"});
      const double b = density(w, p[0], p[1], p[2], {"Beta"});
      EXPECT_LT(rel(rho[0], a + b), 1e-11);
      EXPECT_LT(std::fabs(spin[0] - (a - b)), 1e-11 * std::max(a + b, 1e-10));
    }
  }
}

// Trapezoidal sums converge spectrally for Gaussians: with the exponents of
// the fixtures (at most 3, at least 0.25) a step of 0.2 bohr and 7.5 bohr
// beyond the outermost nuclei leave errors far below 1e-7.
TEST_F(Conversion, DensityIntegratesToTheElectronCount) {
  struct {
    const char* stem;
    double electrons, spin;
  } cases[] = {{"closed", 6.0, 0.0}, {"unrestricted", 3.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    const Wfx w = convert(c.stem);
    EXPECT_EQ(w.nel, int(c.electrons));
    ASSERT_EQ(load(true).code, -1);
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      lo[a] = hi[a] = w.xyz[a];
      for (int i = 0; i < w.nnuc; ++i) {
        lo[a] = std::min(lo[a], w.xyz[3 * i + a]);
        hi[a] = std::max(hi[a], w.xyz[3 * i + a]);
      }
      lo[a] -= 7.5;
      hi[a] += 7.5;
    }
    const double h = 0.2;
    double n = 0.0, s = 0.0;
    for (double x = lo[0]; x <= hi[0]; x += h)
      for (double y = lo[1]; y <= hi[1]; y += h)
        for (double z = lo[2]; z <= hi[2]; z += h) {
          double rho[1], spin[1];
          if (VESPILO.counts.UNR) {
            data::URODRDM(x, y, z, rho, spin, 0);
            n += rho[0];
            s += spin[0];
          } else {
            n += data::RODRDM(x, y, z, rho, 0);
          }
        }
    EXPECT_NEAR(n * h * h * h, c.electrons, 1e-7);
    EXPECT_NEAR(s * h * h * h, c.spin, 1e-7);
  }
}

// P1(i, j) = sum over the orbitals of one spin of C0(i) C1(j) - C0(j) C1(i).
double p1(const Wfx& w, const std::vector<std::vector<double>>& c1, const char* spin, int i,
          int j) {
  double s = 0.0;
  for (int k = 0; k < w.nmo; ++k)
    if (spin == nullptr || w.spin[k] == spin) s += w.c0[k][i] * c1[k][j] - w.c0[k][j] * c1[k][i];
  return s;
}

TEST_F(Conversion, FirstOrderFilesCarryAntisymmetricMatricesAndLoad) {
  struct {
    const char* stem;
    bool unr;
  } cases[] = {{"closed_pert", false}, {"unrestricted", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    const Wfx w = convert(c.stem);
    ASSERT_EQ(w.c1.size(), 6u);
    const int np = w.nprim, nrows = c.unr ? 2 * np : np;
    const char* alpha = c.unr ? "Alpha" : nullptr;

    // The records, as the first-order layout has them.
    for (int unit : {23, 28}) {
      SCOPED_TRACE(unit);
      rt::UnitFile u = rt::UnitFile::open(unit, rt::OpenStatus::Old);
      for (int comp = 0; comp < 3; ++comp) {
        rt::RecordReader h = u.read();
        ASSERT_EQ(h.size(), 42u);
        EXPECT_EQ(h.chars(10), "**ANCORA**");
        for (int k = 0; k < 4; ++k) EXPECT_EQ(h.r8(), 0.0);
        for (int i = 0; i < np; ++i) {
          rt::RecordReader r = u.read();
          ASSERT_EQ(r.size(), 8u * (i + 1));
          for (int j = 0; j <= i; ++j) EXPECT_EQ(r.r8(), 0.0);
        }
        for (int i = 0; i < nrows; ++i) {
          rt::RecordReader r = u.read();
          ASSERT_EQ(r.size(), 8u * (i % np + 1));
          r.skip(8u * (i % np));
          EXPECT_EQ(r.r8(), 0.0);  // the diagonal
        }
        for (int k = 0; k < w.nmo; ++k) EXPECT_EQ(u.read().size(), 8u * np);
      }
      EXPECT_EQ(u.read().chars(10), "**ULTIMO**");
      EXPECT_TRUE(u.at_end());
    }

    ASSERT_EQ(load(true).code, -1);
    EXPECT_TRUE(VESPILO.avail.L_PT);
    EXPECT_TRUE(VESPILO.avail.P_PT);
    EXPECT_FALSE(VESPILO.avail.L_0S);
    const char* names[2][3] = {{"Lx", "Ly", "Lz"}, {"Dx", "Dy", "Dz"}};
    const std::vector<double>* dm[2][2] = {{&VESPILO.dm1.DL_PT, &VESPILO.dm1.DL_PTB},
                                           {&VESPILO.dm1.DP_PT, &VESPILO.dm1.DP_PTB}};
    double worst = 0.0;
    for (int f = 0; f < 2; ++f)
      for (int comp = 0; comp < 3; ++comp) {
        const auto& c1 = w.c1.at(names[f][comp]);
        for (int i = 0; i < np; ++i)
          for (int j = 0; j <= i; ++j) {
            const std::size_t at = data::dm1_at(i, j, comp);
            worst = std::max(worst, std::fabs((*dm[f][0])[at] - p1(w, c1, alpha, i, j)));
            if (c.unr) worst = std::max(worst, std::fabs((*dm[f][1])[at] - p1(w, c1, "Beta", i, j)));
          }
      }
    EXPECT_LT(worst, 1e-14);

    ASSERT_EQ(load(false).code, -1);
    const std::vector<double>* co[2] = {&VESPILO.c1.CL_PT, &VESPILO.c1.CP_PT};
    for (int f = 0; f < 2; ++f)
      for (int comp = 0; comp < 3; ++comp)
        for (int k = 0; k < w.nmo; ++k)
          for (int mu = 0; mu < np; ++mu)
            ASSERT_EQ((*co[f])[data::c1_at(mu, k, comp)], w.c1.at(names[f][comp])[k][mu]);
  }
}

TEST_F(Conversion, WithoutPerturbationsEarlierFirstOrderFilesGo) {
  write_text("fort.23", "earlier");
  write_text("fort.28", "earlier");
  const Wfx w = convert("closed");
  EXPECT_FALSE(fs::exists("fort.23"));
  EXPECT_FALSE(fs::exists("fort.28"));
  ASSERT_EQ(load(true).code, -1);
  EXPECT_FALSE(VESPILO.avail.L_PT);
  EXPECT_FALSE(VESPILO.avail.P_PT);
}

TEST_F(Conversion, MoFileHoldsTheOrbitalsThenTheDensityRows) {
  struct {
    const char* stem;
    int density_rows_per_prim;
    const char* label0;
    int alpha;  // orbitals labelled label0
  } cases[] = {{"closed", 1, "OCCUPATO", 3}, {"unrestricted", 2, "ALPHA***", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    const Wfx w = convert(c.stem);
    rt::UnitFile u = rt::UnitFile::open(11, rt::OpenStatus::Old);
    for (int k = 0; k < w.nmo; ++k) {
      rt::RecordReader r = u.read();
      ASSERT_EQ(r.size(), 16u + 8u * w.nprim);
      r.r8();
      EXPECT_EQ(r.chars(8), k < c.alpha ? c.label0 : "BETA****");
      for (int p = 0; p < w.nprim; ++p) ASSERT_EQ(r.r8(), w.c0[k][p]);
    }
    for (int i = 0; i < c.density_rows_per_prim * w.nprim; ++i)
      ASSERT_EQ(u.read().size(), 8u * (i % w.nprim + 1));
    EXPECT_TRUE(u.at_end());

    // fort.3 ends with the MO counts when there are no critical points.
    rt::UnitFile m = rt::UnitFile::open(3, rt::OpenStatus::Old);
    rt::RecordReader r;
    std::vector<int> last;
    while (m.try_read(r)) {
      last.clear();
      while (r.remaining() >= 4 && r.size() == 16) last.push_back(r.i4());
    }
    EXPECT_EQ(last, (std::vector<int>{w.nmo, w.nmo, 1, w.nmo}));
  }
}

// Fields 5 to 7 of the "( 3,-1)" lines of a critical-point report.
std::vector<std::array<double, 3>> report_bcps(const std::string& text) {
  std::vector<std::array<double, 3>> v;
  for (const std::string& l : lines_of(text)) {
    if (l.find("( 3,-1)") == std::string::npos) continue;
    std::istringstream in(l);
    std::string f[7];
    for (std::string& s : f) in >> s;
    v.push_back({std::stod(f[4]), std::stod(f[5]), std::stod(f[6])});
  }
  return v;
}

TEST_F(Conversion, BondCriticalPointsBecomeCentresThatTheLoaderReports) {
  copy_data({"water.bcp"});
  const auto want = report_bcps(read_text("water.bcp"));
  ASSERT_EQ(want.size(), 2u);
  convert("closed", {"-bcp", "water.bcp"});
  const Outcome l = load(true, true);
  ASSERT_EQ(l.code, -1) << l.out;
  EXPECT_NE(l.out.find("# number of bond critical points      2\n"), std::string::npos) << l.out;
  EXPECT_EQ(l.out.find("not used"), std::string::npos) << l.out;
  EXPECT_EQ(VESPILO.counts.NATOM, 3);
  ASSERT_EQ(VESPILO.counts.NBCP, 2);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(VESPILO.atoms.BCP_NAME[k], k == 0 ? "SL   4" : "SL   5");
    for (int a = 0; a < 3; ++a) EXPECT_EQ(data::BCP_XYZ(a, k), want[k][a]);
  }
}

TEST_F(Conversion, ReportWithoutBondPointsAddsNoSection) {
  std::string s = read_text(data_path("water.bcp"));
  while (s.find("( 3,-1)") != std::string::npos) s = replaced(s, "( 3,-1)", "( 3,+1)");
  write_text("none.bcp", s);
  convert("closed", {"-bcp", "none.bcp"});
  ASSERT_EQ(load(true).code, -1);
  EXPECT_EQ(VESPILO.counts.NBCP, 0);
}

TEST_F(Conversion, BadCoordinateInTheReportStopsBeforeAnyFile) {
  copy_data({"closed.wfx"});
  write_text("bad.bcp", replaced(read_text(data_path("water.bcp")), "   0.8585", "   0.8Q85"));
  const Outcome r = run({"closed", "-bcp", "bad.bcp"});
  EXPECT_EQ(r.code, 1);
  const auto l = lines_of(r.out);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], " LA LINEA:");
  EXPECT_EQ(l[1].substr(0, 31), " | S RR 0   0.0000   0.8Q85  -0");
  EXPECT_FALSE(fs::exists("fort.3"));
}

}  // namespace
}  // namespace karvo::skarvelin
