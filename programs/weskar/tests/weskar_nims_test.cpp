// NIMS and NIES tensors at points: a point beside a nucleus against that
// nucleus's shielding, the far fields of helium's induced moments, the
// left-out nodes of NIES, the two file forms read back by VELMORIN's reader,
// thread counts, and the runs that stop.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "programs/velmorin/velmorin.h"
#include "programs/weskar/quadrature.h"
#include "programs/weskar/tests/weskar_fixture.h"
#include "runtime/unitfile.h"

namespace weskar_test {
namespace {

using karvo::test::ProgramRun;
using karvo::test::ScratchDir;

#define NEED(files) \
  if (!(files).ok()) GTEST_FAIL() << (files).log()

constexpr double kC = 137.035999084;
// The oxygen of examples/water, 0.1173 Angstrom up the C2 axis (TESKARO's
// bohr, 0.529177249 Angstrom).
const double kOz = 0.1173 / 0.529177249;

std::string point_line(double x, double y, double z) {
  char b[128];
  std::snprintf(b, sizeof b, "%.17g %.17g %.17g\n", x, y, z);
  return b;
}

// A tensor of a listing: the three rows after the line `title`, by rows.
std::array<double, 9> listing_tensor(const std::string& out, const std::string& title) {
  std::array<double, 9> t{};
  const std::vector<std::string> l = lines_of(out);
  for (std::size_t k = 0; k + 3 < l.size(); ++k)
    if (l[k] == title) {
      for (int r = 0; r < 3; ++r) {
        const std::vector<double> v = numbers(l[k + 1 + r]);
        if (v.size() != 3) break;
        for (int c = 0; c < 3; ++c) t[std::size_t(3 * r + c)] = v[std::size_t(c)];
      }
      return t;
    }
  ADD_FAILURE() << "no " << title;
  return t;
}

// The totals of a formatted NIS_FILE as VELMORIN reads them: per point its
// coordinates and the tensor by rows.
struct Tensors {
  std::vector<std::array<double, 3>> at;
  std::vector<std::array<double, 9>> t;
};
Tensors velmorin_reads(const std::string& file, bool nims) {
  karvo::velmorin::NisTable table;
  ::testing::internal::CaptureStdout();
  if (nims) karvo::velmorin::load_NIMS(file, table);
  else karvo::velmorin::load_NIES(file, table);
  ::testing::internal::GetCapturedStdout();
  Tensors r;
  for (int p = 0; p < table.NIS_COUNT; ++p) {
    r.at.push_back({table.NIS_XYZ[3 * p], table.NIS_XYZ[3 * p + 1], table.NIS_XYZ[3 * p + 2]});
    std::array<double, 9> v{};
    for (int k = 0; k < 9; ++k) v[std::size_t(k)] = table.NIS_VAL[11 * std::size_t(p) + k];
    r.t.push_back(v);
  }
  return r;
}

// The records of an unformatted NIS_FILE, three reals each.
std::vector<std::array<double, 3>> records_of(const std::string& file) {
  std::vector<std::array<double, 3>> v;
  karvo::rt::UnitFile f = karvo::rt::UnitFile::open(1, file, karvo::rt::OpenStatus::Old);
  karvo::rt::RecordReader rec;
  while (f.try_read(rec)) {
    EXPECT_EQ(rec.size(), 24u);
    std::array<double, 3> r{};
    for (double& x : r) x = rec.r8();
    v.push_back(r);
  }
  f.close();
  return v;
}

// The totals of an unformatted file (the last 4 N records).
Tensors totals_of_records(const std::vector<std::array<double, 3>>& rec, int N) {
  Tensors r;
  const std::size_t first = rec.size() - 4 * std::size_t(N);
  for (int p = 0; p < N; ++p) {
    const std::size_t k = first + 4 * std::size_t(p);
    r.at.push_back(rec[k]);
    std::array<double, 9> t{};
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 3; ++c) t[std::size_t(3 * row + c)] = rec[k + 1 + row][std::size_t(c)];
    r.t.push_back(t);
  }
  return r;
}

double largest(const std::array<double, 9>& t) {
  double m = 0.0;
  for (double v : t) m = std::max(m, std::abs(v));
  return m;
}

std::string unformatted_list(const std::vector<std::array<float, 3>>& p) {
  std::string b;
  auto le = [&b](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b += char((v >> (8 * k)) & 255);
  };
  le(std::uint32_t(4 + 12 * p.size()));
  le(std::uint32_t(p.size()));
  for (int k = 0; k < 3; ++k)
    for (const auto& q : p) {
      std::uint32_t v;
      std::memcpy(&v, &q[std::size_t(k)], 4);
      le(v);
    }
  le(std::uint32_t(4 + 12 * p.size()));
  return b;
}

// Helium in even-tempered s and p functions, with the magnetic (QUILMER)
// and electric (BRENTAX) first-order files; made once.
class Helium {
 public:
  Helium() {
    std::ostringstream t;
    t.precision(12);
    t << "ELIO\n\nC1\nHE1 0 0 0\n";
    for (int k = 0; k < 10; ++k) t << "S 1\n" << 0.08 * std::pow(2.6, k) << "\n";
    for (double e : {0.3, 0.9, 2.7}) t << "P 1\n" << e << "\n";
    const std::string pormeld =
        "ELIO\n\nMOMENTO-ANGOLARE SALVA\nMOMENTO-LINEARE SALVA\nRXL SALVA\nRL SALVA\nG SALVA\nRP SALVA\n"
        "CAMPO-MAGNETICO SALVA TUTTI\nRM SALVA TUTTI\nSUSCETTIVITA'-DIAMAGNETICA\nSCHERMO-DIAMAGNETICO TUTTI\n"
        "MOMENTO-DI-DIPOLO SALVA\n\n";
    const std::pair<const char*, std::string> steps[] = {
        {"TESKARO", t.str()},
        {"DOLVASK", "ELIO\nCONVERGENZA 1.0E-10 EOSCISTOP 300 ITMAX 300 DIIS\n\n1\n"},
        {"PORMELD", pormeld},
        {"QUILMER", "ELIO\nCONVERGENZA 1.0E-9 ITMAX 200\n\n"},
        {"BRENTAX", "POLARIZZABILITA\nCONVERGENZA 1.0E-10 ITMAX 200\n\n\n"}};
    for (const auto& [p, in] : steps) {
      const ProgramRun r = dir_.run_program(p, in);
      if (r.status != 0) {
        ok_ = false;
        log_ += std::string(p) + " exit " + std::to_string(r.status) + ":\n" + r.out;
      }
      if (std::string(p) == "BRENTAX") brentax_ = r.out;
    }
  }
  static const Helium& get() {
    static Helium h;
    return h;
  }
  bool ok() const { return ok_; }
  const std::string& log() const { return log_; }
  const std::string& brentax() const { return brentax_; }
  void copy_to(const ScratchDir& d) const {
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind("fort.", 0) == 0)
        fs::copy_file(e.path(), d.path() / e.path().filename(), fs::copy_options::overwrite_existing);
  }

 private:
  ScratchDir dir_{"weskarhe"};
  bool ok_ = true;
  std::string log_, brentax_;
};

// WESKAR in a directory of its own on a chain's files.
class NisRun {
 public:
  template <class Files>
  explicit NisRun(const Files& f) {
    f.copy_to(dir_);
  }
  ProgramRun operator()(const std::string& args, const std::string& env = "") const {
    return dir_.run_program("WESKAR", "", args, env);
  }
  const ScratchDir& dir() const { return dir_; }

 private:
  ScratchDir dir_{"weskarnims"};
};

// A point 0.002 bohr from the oxygen, with the gauge origin on it, carries
// the oxygen's shielding.  Out of the molecular plane the tensor is the
// nucleus's to 0.5 % of its largest element; along the C2 axis it moves
// with the gradient of the induced field (about 1100 ppm/bohr in yy), which
// the two points on either side cancel to first order.
TEST(WeskarNims, BesideTheOxygenItIsTheOxygensShielding) {
  const ChainFiles& files = ChainFiles::water_response();
  NEED(files);
  NisRun run(files);
  run.dir().put("pts", point_line(0.002, 0, kOz) + point_line(0, 0, kOz + 0.002) + point_line(0, 0, kOz - 0.002));
  char g[64];
  std::snprintf(g, sizeof g, "-g 0 0 %.17g", kOz);
  const ProgramRun r = run(std::string("-i NMR -m CO ") + g + " -chb 75 -leb 59 -NIMS pts");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::array<double, 9> sigma = listing_tensor(r.out, "SIGMA(O1    ) in ppm");
  const Tensors n = velmorin_reads(run.dir().file("pts.nims"), true);
  ASSERT_EQ(n.t.size(), 3u);
  const double scale = largest(sigma);
  ASSERT_GT(scale, 250.0);
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(n.t[0][std::size_t(k)], sigma[std::size_t(k)], 5e-3 * scale) << "out of plane, element " << k;
    EXPECT_NEAR(0.5 * (n.t[1][std::size_t(k)] + n.t[2][std::size_t(k)]), sigma[std::size_t(k)], 1e-3 * scale)
        << "mean along the axis, element " << k;
  }
  // The gradient along the axis is there: one point alone misses by more.
  EXPECT_GT(std::abs(n.t[1][4] - sigma[4]), 1e-3 * scale);

  // The diamagnetic part, out of the plane: within 0.1 % of the oxygen's
  // (it moves by about 0.04 % over the 0.002 bohr), and the quadrature over
  // the two cells 0.002 bohr apart as good as at -chb 150 -leb 131 to 5e-6.
  run.dir().put("px", point_line(0.002, 0, kOz));
  const ProgramRun dia = run(std::string("-i NMR -j DIA -m CO ") + g + " -chb 75 -leb 59 -NIMS px");
  ASSERT_EQ(dia.status, 0) << dia.out;
  const std::array<double, 9> sigma_dia = listing_tensor(dia.out, "SIGMA(O1    )_Dia in ppm");
  const Tensors d75 = velmorin_reads(run.dir().file("px.nims"), true);
  const ProgramRun fine = run(std::string("-j DIA -m CO ") + g + " -chb 150 -leb 131 -NIMS px");
  ASSERT_EQ(fine.status, 0) << fine.out;
  const Tensors d150 = velmorin_reads(run.dir().file("px.nims"), true);
  ASSERT_EQ(d75.t.size(), 1u);
  ASSERT_EQ(d150.t.size(), 1u);
  const double dscale = largest(sigma_dia);
  ASSERT_GT(dscale, 400.0);
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(d75.t[0][std::size_t(k)], sigma_dia[std::size_t(k)], 1e-3 * dscale) << k;
    EXPECT_NEAR(d75.t[0][std::size_t(k)], d150.t[0][std::size_t(k)], 5e-6 * dscale) << k;
  }
}

// Far from helium the tensors are the fields of its induced moments:
// NIMS from the magnetizability of -i NMR in the same run, NIES from
// BRENTAX's polarizability.  NIES is minus the derivative of the electric
// field at the point with respect to the applied field: at R n it is
// (delta - 3 n n) alpha / R^3.
TEST(WeskarNims, FarFromHeliumTheFieldsOfTheInducedMoments) {
  const Helium& he = Helium::get();
  NEED(he);
  NisRun run(he);
  run.dir().put("far", "0 0 8\n");
  run.dir().put("farE", "0 0 8\n0 7 0\n");
  const ProgramRun r = run("-i NMR -m CO -g 0 0 0 -chb 75 -leb 59 -NIMS far -NIES farE");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::array<double, 9> xi = listing_tensor(r.out, "Xi in au");
  const double Xi = xi[0];
  ASSERT_LT(Xi, -0.1);
  const double f = 1e6 / (kC * kC) * Xi / 512.0;
  const Tensors m = velmorin_reads(run.dir().file("far.nims"), true);
  ASSERT_EQ(m.t.size(), 1u);
  const std::array<double, 9> want = {f, 0, 0, 0, f, 0, 0, 0, -2.0 * f};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(m.t[0][std::size_t(k)], want[std::size_t(k)], 1e-2 * 2.0 * std::abs(f)) << k;

  const std::vector<double> av = numbers(lines_of(he.brentax().substr(he.brentax().find(" AV ")))[0]);
  ASSERT_EQ(av.size(), 1u);
  const double alpha = av[0];
  ASSERT_GT(alpha, 1.0);
  const Tensors e = velmorin_reads(run.dir().file("farE.nies"), false);
  ASSERT_EQ(e.t.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    const double R = p == 0 ? 8.0 : 7.0;
    const int axis = p == 0 ? 2 : 1;
    std::array<double, 9> dip{};
    for (int a = 0; a < 3; ++a) dip[std::size_t(4 * a)] = (1.0 - (a == axis ? 3.0 : 0.0)) * alpha / (R * R * R);
    for (int k = 0; k < 9; ++k)
      EXPECT_NEAR(e.t[std::size_t(p)][std::size_t(k)], dip[std::size_t(k)], 1e-3 * largest(dip)) << p << " " << k;
  }
}

// NIES is minus the derivative of the electric field at the point with
// respect to a uniform applied field (DOLVASK's FX, FY, FZ): central
// differences of DOLVASK runs at F = +-2e-3 on water in C1, the field at
// the point the TOTAL column of PORMELD's CAMPO-ELETTRICO, against WESKAR on
// BRENTAX's fort.22 of the unperturbed water.  Points 6 bohr from the
// oxygen, up the C2 axis away from the hydrogens and along the normal to
// the molecular plane.
TEST(WeskarNims, NiesIsMinusTheFieldsDerivative) {
  ScratchDir d("weskarfd");
  const std::string scf = "ACQUA\nCONVERGENZA 1.0E-10 EOSCISTOP 300 ITMAX 300 DIIS";
  char points[256];
  std::snprintf(points, sizeof points, "CAMPO-ELETTRICO P1 0 0 %.17g\nCAMPO-ELETTRICO P2 6 0 %.17g\n", kOz + 6.0, kOz);
  const std::pair<const char*, std::string> steps[] = {
      {"TESKARO",
       "ACQUA C1\nANGSTR\n\nC1\nO1 0 0 0.1173\nPOPLE 6-31G*\nH1 0 0.7572 -0.4692\nPOPLE 6-31G\nH2 0 -0.7572 -0.4692\n"
       "POPLE 6-31G\n"},
      {"DOLVASK", scf + "\n\n5\n"},
      {"PORMELD", "ACQUA\n\nMOMENTO-DI-DIPOLO SALVA\n\n"},
      {"BRENTAX", "POLARIZZABILITA\nCONVERGENZA 1.0E-10 ITMAX 200\n\n\n"}};
  for (const auto& [p, in] : steps) {
    const ProgramRun r = d.run_program(p, in);
    ASSERT_EQ(r.status, 0) << p << "\n" << r.out;
  }
  d.put("pts", point_line(0, 0, kOz + 6.0) + point_line(6, 0, kOz));
  const ProgramRun w = d.run_program("WESKAR", "", "-chb 75 -leb 59 -NIES pts");
  ASSERT_EQ(w.status, 0) << w.out;
  const Tensors nies = velmorin_reads(d.file("pts.nies"), false);
  ASSERT_EQ(nies.t.size(), 2u);

  // The TOTAL column of the field at the point named.
  auto field = [](const std::string& out, const std::string& point) {
    std::array<double, 3> e{};
    const std::size_t at = out.find("L'ORIGINE E' NEL PUNTO " + point);
    EXPECT_NE(at, std::string::npos) << out;
    const std::vector<std::string> l = lines_of(out.substr(out.find("TOTALE", at)));
    for (int a = 0; a < 3; ++a) e[std::size_t(a)] = numbers(l[std::size_t(1 + a)]).back();
    return e;
  };
  std::array<double, 9> dE[2]{};  // by rows, for P1 and P2
  const char* axis[3] = {"FX", "FY", "FZ"};
  for (int b = 0; b < 3; ++b) {
    std::array<double, 3> e[2][2];
    for (int sign = 0; sign < 2; ++sign) {
      ScratchDir f("weskarfd");
      for (const char* n : {"fort.3", "fort.4", "fort.20"}) fs::copy_file(d.path() / n, f.path() / n);
      const ProgramRun s = f.run_program("DOLVASK", scf + " " + axis[b] + (sign == 0 ? " 2E-3" : " -2E-3") + "\n\n5\n");
      ASSERT_EQ(s.status, 0) << s.out;
      const ProgramRun p = f.run_program("PORMELD", std::string("ACQUA\n\n") + points + "\n");
      ASSERT_EQ(p.status, 0) << p.out;
      for (int q = 0; q < 2; ++q) e[q][sign] = field(p.out, q == 0 ? "P1" : "P2");
    }
    for (int q = 0; q < 2; ++q)
      for (int a = 0; a < 3; ++a)
        dE[q][std::size_t(3 * a + b)] = (e[q][0][std::size_t(a)] - e[q][1][std::size_t(a)]) / 4e-3;
  }
  for (int q = 0; q < 2; ++q) {
    const double scale = largest(dE[q]);
    ASSERT_GT(scale, 0.02);
    for (int k = 0; k < 9; ++k)
      EXPECT_NEAR(nies.t[std::size_t(q)][std::size_t(k)], -dE[q][std::size_t(k)], 1e-3 * scale) << q << " " << k;
  }
  // Beside the molecular plane the tensor is not symmetric.
  EXPECT_GT(std::abs(nies.t[1][2] - nies.t[1][6]), 0.005);
}

// The nodes NIES leaves out for a point: those with |d|^3 < 0.01, counted,
// and the smallest |d|^3 met, against the nodes of helium's cell made here.
TEST(WeskarNims, TheLeftOutNodesOfNies) {
  const Helium& he = Helium::get();
  NEED(he);
  NisRun run(he);
  // Helium's cell radius, from a run's cell line (7 decimals: the nodes
  // made here are good to about 1e-7 bohr).
  run.dir().put("none", "");
  const ProgramRun probe = run("-chb 20 -leb 23 -NIES none -v 1");
  ASSERT_EQ(probe.status, 0) << probe.out;
  const std::string cell = lines_of(text_of(run.dir().file("none.nies")))[1];
  ASSERT_EQ(cell.rfind("nucleus HE1    rm =", 0), 0u) << cell;
  const double rm = std::stod(cell.substr(19));
  namespace w = karvo::weskar;
  w::Load_LEB(23, false);
  w::QUADRATURE.NCHB = 20;
  w::Load_CHEBY2(false);
  const w::Quadrature& q = w::QUADRATURE;
  std::vector<std::array<double, 3>> nodes;
  for (int i = 1; i <= q.NCHB; ++i) {
    const double x = q.x(i), r = rm * (1.0 + x) / (1.0 - x);
    for (int j = 1; j <= q.NLEB; ++j) nodes.push_back({r * q.leb(j, 1), r * q.leb(j, 2), r * q.leb(j, 3)});
  }
  w::Unld_QUA();
  // A point 0.1 bohr off a node near 1 bohr out.
  std::size_t near = 0;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const double r = std::hypot(nodes[k][0], nodes[k][1], nodes[k][2]);
    if (std::abs(r - 1.0) < std::abs(std::hypot(nodes[near][0], nodes[near][1], nodes[near][2]) - 1.0)) near = k;
  }
  const std::array<double, 3> P = {nodes[near][0] + 0.06, nodes[near][1] - 0.05, nodes[near][2] + 0.055};
  int inside = 0;
  double smallest = 1e9;
  for (const auto& g : nodes) {
    const double d = std::hypot(g[0] - P[0], g[1] - P[1], g[2] - P[2]);
    const double q3 = d * d * d;
    ASSERT_GT(std::abs(q3 - 0.01), 1e-5);
    if (q3 < 0.01) ++inside;
    smallest = std::min(smallest, q3);
  }
  ASSERT_GE(inside, 1);
  ASSERT_LT(inside, int(nodes.size()) - 1);
  run.dir().put("p", point_line(P[0], P[1], P[2]));
  const ProgramRun r = run("-chb 20 -leb 23 -NIES p");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> l = lines_of(r.out);
  const auto it = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.find(" Nucleus Independent points are") == 0; });
  ASSERT_NE(it, l.end());
  const std::vector<double> v = numbers(*(it + 1));
  ASSERT_EQ(v.size(), 2u) << *(it + 1);
  EXPECT_NEAR(v[0], smallest, 1e-6 * smallest);
  EXPECT_EQ(v[1], inside);
}

// -j PARA plus -j DIA is -j TOT to the file's last decimal, and the tensor
// is written whole: it is not symmetric.
TEST(WeskarNims, TheParaAndDiaPartsMakeTheTotal) {
  const ChainFiles& files = ChainFiles::water_response();
  NEED(files);
  NisRun run(files);
  run.dir().put("pts", "1 1 1\n0 2.5 0.5\n");
  Tensors part[3];
  const char* j[3] = {"TOT", "PARA", "DIA"};
  for (int k = 0; k < 3; ++k) {
    const ProgramRun r = run(std::string("-chb 30 -leb 23 -NIMS pts -j ") + j[k]);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string text = text_of(run.dir().file("pts.nims"));
    EXPECT_NE(text.find(k == 0 ? " ) in ppm\n" : k == 1 ? " )_Para in ppm\n" : " )_Dia in ppm\n"), std::string::npos);
    part[k] = velmorin_reads(run.dir().file("pts.nims"), true);
    ASSERT_EQ(part[k].t.size(), 2u);
  }
  for (int p = 0; p < 2; ++p)
    for (int k = 0; k < 9; ++k)
      EXPECT_NEAR(part[1].t[std::size_t(p)][std::size_t(k)] + part[2].t[std::size_t(p)][std::size_t(k)],
                  part[0].t[std::size_t(p)][std::size_t(k)], 1.01e-9)
          << p << " " << k;
  EXPECT_GT(std::abs(part[0].t[0][1] - part[0].t[0][3]), 1.0);
}

// The two forms of the file: with -v 1 one cell line and N blocks per cell
// (the point's own cell last, "BQ") before the totals; an unformatted list
// gives 4 records per point and cell and no text, with the numbers VELMORIN
// reads from the formatted file.  An empty list gives the frame alone.
// Both options read their lists in turn.
TEST(WeskarNims, TheFormattedAndUnformattedFiles) {
  const ChainFiles& files = ChainFiles::water_response();
  NEED(files);
  NisRun run(files);
  run.dir().put("txt", "0.5 1.25 -0.75\nBQ -1 0 2.5\n");
  run.dir().put("unf", unformatted_list({{0.5f, 1.25f, -0.75f}, {-1.0f, 0.0f, 2.5f}}));
  run.dir().put("none", "\n");
  const ProgramRun r = run("-chb 30 -leb 23 -v 1 -NIMS txt");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> l = lines_of(text_of(run.dir().file("txt.nims")));
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l[0], "---------------------------AMPMAX------------------------------");
  std::vector<std::string> cells;
  int blocks = 0, blocks_after = 0;
  bool totals = false;
  for (const std::string& s : l) {
    if (s.rfind("nucleus ", 0) == 0) cells.push_back(s.substr(0, 19));
    if (s == "-----------------------TOTAL RESULTS---------------------------") totals = true;
    if (s.rfind("NIMS(", 0) == 0) ++(totals ? blocks_after : blocks);
  }
  EXPECT_EQ(cells, (std::vector<std::string>{"nucleus O1     rm =", "nucleus H1     rm =", "nucleus H2     rm =",
                                              "nucleus BQ     rm ="}));
  EXPECT_EQ(blocks, 4 * 2);
  EXPECT_EQ(blocks_after, 2);
  EXPECT_EQ(l.size(), 1 + 4 * (1 + 2 * 5) + 1 + 2 * 5u);

  const ProgramRun u = run("-chb 30 -leb 23 -v 1 -NIMS unf");
  ASSERT_EQ(u.status, 0) << u.out;
  EXPECT_NE(u.out.find(" seems unformatted and containing        2 points"), std::string::npos);
  const std::vector<std::array<double, 3>> rec = records_of(run.dir().file("unf.nims"));
  EXPECT_EQ(rec.size(), 4 * 2 * (3 + 1) + 4 * 2u);
  EXPECT_EQ(fs::file_size(run.dir().file("unf.nims")), rec.size() * 32);
  const Tensors a = velmorin_reads(run.dir().file("txt.nims"), true);
  const Tensors b = totals_of_records(rec, 2);
  ASSERT_EQ(a.t.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(a.at[std::size_t(p)][std::size_t(k)], b.at[std::size_t(p)][std::size_t(k)]);
    for (int k = 0; k < 9; ++k)
      EXPECT_NEAR(a.t[std::size_t(p)][std::size_t(k)], b.t[std::size_t(p)][std::size_t(k)], 5.01e-10) << p << k;
  }

  const ProgramRun e = run("-chb 30 -leb 23 -v 1 -NIMS none");
  ASSERT_EQ(e.status, 0) << e.out;
  // The cell lines (lines 1, 12, 23 and 34 of the two-point file).
  const std::vector<std::string> t = lines_of(text_of(run.dir().file("txt.nims")));
  EXPECT_EQ(text_of(run.dir().file("none.nims")), "---------------------------AMPMAX------------------------------\n" +
                                                      t[1] + "\n" + t[12] + "\n" + t[23] + "\n" + t[34] + "\n" +
                                                      "-----------------------TOTAL RESULTS---------------------------\n");
}

TEST(WeskarNims, BothOptionsReadTheirListsInTurn) {
  const Helium& he = Helium::get();
  NEED(he);
  NisRun run(he);
  // A name longer than 50 characters keeps its whole length and extension.
  const std::string a(60, 'a');
  run.dir().put(a, "0 0 3\n");
  run.dir().put("b", "1 0 0\n0 2 0\n");
  const ProgramRun r = run("-chb 20 -leb 23 -v 1 -NIES b -NIMS " + a);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::size_t first = r.out.find(" file " + a + " seems formatted and containing        1 points\n");
  const std::size_t second = r.out.find(" file b seems formatted and containing        2 points\n");
  ASSERT_NE(first, std::string::npos) << r.out;
  ASSERT_NE(second, std::string::npos) << r.out;
  EXPECT_LT(first, second);
  const std::vector<std::string> l = lines_of(text_of(run.dir().file("b.nies")));
  ASSERT_EQ(l.size(), 1 + (1 + 2 * 5) + 1 + 2 * 5u);
  EXPECT_EQ(l[0], "---------------------------NIES--------------------------------");
  EXPECT_EQ(l[1].substr(0, 19), "nucleus HE1    rm =");
  EXPECT_EQ(l[2].substr(0, 5), "NIES(");
  EXPECT_EQ(lines_of(text_of(run.dir().file(a + ".nims"))).size(), 1 + 2 * (1 + 5) + 1 + 5u);
}

// The files are the same bytes for 1 and 4 threads, in both forms.
TEST(WeskarNims, FilesAreTheSameForOneAndFourThreads) {
  const ChainFiles& water = ChainFiles::water_response();
  NEED(water);
  const Helium& he = Helium::get();
  NEED(he);
  std::string txt;
  std::vector<std::array<float, 3>> unf;
  for (int k = 0; k < 40; ++k) {
    const float x = -2.0f + 0.1f * float(k), y = 0.5f * std::sin(float(k)), z = 1.5f - 0.07f * float(k);
    txt += point_line(x, y, z);
    unf.push_back({x, y, z});
  }
  struct Case {
    bool helium;
    const char* args;
    const char* file;
  };
  const Case cases[] = {{false, "-chb 30 -leb 23 -v 1 -NIMS txt", "txt.nims"},
                        {false, "-chb 30 -leb 23 -v 1 -m GRRO -NIMS unf", "unf.nims"},
                        {true, "-chb 30 -leb 23 -v 1 -NIES txt", "txt.nies"},
                        {true, "-chb 30 -leb 23 -NIES unf", "unf.nies"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::unique_ptr<NisRun> run = c.helium ? std::make_unique<NisRun>(he) : std::make_unique<NisRun>(water);
    run->dir().put("txt", txt);
    run->dir().put("unf", unformatted_list(unf));
    const ProgramRun one = (*run)(c.args, "OMP_NUM_THREADS=1 ");
    ASSERT_EQ(one.status, 0) << one.out;
    const std::string a = text_of(run->dir().file(c.file));
    const ProgramRun four = (*run)(c.args, "OMP_NUM_THREADS=4 ");
    ASSERT_EQ(four.status, 0) << four.out;
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(a, text_of(run->dir().file(c.file)));
    EXPECT_EQ(without_timing(one.out), without_timing(four.out));
  }
}

// Each mistake: its message and exit 1, and every file of the directory as
// the run found it, older tensor files included.
TEST(WeskarNims, FailedRunsChangeNothing) {
  const ChainFiles& water = ChainFiles::water_response();
  NEED(water);
  struct Case {
    const char* what;
    std::string list;
    const char* args;
    std::string message;
    bool nims_dir = false;
  };
  const std::string good = "1 1 1\n";
  const Case cases[] = {
      {"five fields", "1 2 3\n1 2 3 4 5\n", "-NIMS pts", "HMPNTS: number of fields non allowed"},
      {"a field that is not a number", "1 2 3\n1 2 zz\n", "-NIMS pts", " LA LINEA:"},
      {"a count that does not match its record",
       unformatted_list({{1, 2, 3}}).replace(4, 1, std::string(1, char(2))), "-NIMS pts",
       "HMPNTS: number of fields non allowed"},
      {"a directory where pts.nims goes", good, "-NIMS pts", "NIMS_DRV: cannot write pts.nims: it is a directory",
       true},
      {"a tensor element that is not finite", "1E308 0 0\n", "-NIMS pts",
       "WESKAR: the NIMS tensor at point 1 is not finite"},
      // Water's chain has no electric first-order files: the later drivers
      // stop after NIMS_DRV has finished.
      {"INT_ANAPOL after NIMS_DRV", good, "-NIMS pts -i FP", "C^(R)0 are not available"},
      {"NIES_DRV after NIMS_DRV", good, "-NIMS pts -NIES pts", "are not available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NisRun run(water);
    run.dir().put("pts", c.list);
    if (c.nims_dir) fs::create_directory(run.dir().path() / "pts.nims");
    else run.dir().put("pts.nims", "an older NIMS file\n");
    run.dir().put("pts.nies", "an older NIES file\n");
    const auto before = run.dir().files();
    const ProgramRun r = run(std::string("-chb 20 -leb 23 ") + c.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" cpu time ="), std::string::npos);
    EXPECT_EQ(run.dir().files(), before);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(run.dir().path())) names.push_back(e.path().filename().string());
    for (const std::string& n : names) EXPECT_EQ(n.find(".karvo."), std::string::npos) << n;
    if (c.nims_dir) {
      EXPECT_TRUE(fs::is_empty(run.dir().path() / "pts.nims"));
    }
  }
}

}  // namespace
}  // namespace weskar_test
