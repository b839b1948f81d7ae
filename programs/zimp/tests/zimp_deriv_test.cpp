// The derivative check of the tensor printout: the analytic derivatives of
// J^B and their central differences (H 1e-4) agree to 1e-6 for CO, DZ1,
// DZ2, PZ1 and PZ2 on water and benzene, at points 0.5 bohr or more from
// every nucleus; for PZ only where the origin's 2 x 2 determinant D_c is
// above 1e-4 for every field direction (nearer its threshold the origin
// falls back on CO and the current jumps).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/kernels_rcs.h"
#include "analysis/data/vespilo.h"
#include "programs/zimp/tests/zimp_fixture.h"

namespace {

using namespace zimp_test;
using karvo::data::VESPILO;
using Point = std::array<double, 3>;

class CurrentDir {
 public:
  explicit CurrentDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// The smallest |D_c| over the three field directions, from the stage-1
// terms as the PZ kernel forms them.
double smallest_pz_determinant(const Point& r) {
  namespace cur = karvo::current;
  cur::detail::start_terms(r[0], r[1], r[2], false);
  cur::detail::add_mo_terms(false, 1.0);
  auto JP = [](int j, int c) { return cur::detail::CDT_TERMS.JP[cur::tidx(j, c, 0)]; };
  double m = 1e300;
  for (int c = 0; c < 3; ++c) {
    const int a = (c + 1) % 3, b = (c + 2) % 3;
    m = std::min(m, std::fabs(JP(a, a) * JP(b, b) - JP(a, b) * JP(b, a)));
  }
  return m;
}

// Lattice points at 0.5 bohr or more from every nucleus, those for PZ also
// with every |D_c| above 1e-4; at most `most` of each.
void points(const ChainFiles& f, const std::vector<double>& xs, const std::vector<double>& zs, std::size_t most,
            std::vector<Point>& far, std::vector<Point>& pz) {
  CurrentDir here(f.path());
  karvo::data::SCARICA();
  VESPILO = karvo::data::Vespilo{};
  karvo::data::carica();
  for (double x : xs)
    for (double y : xs)
      for (double z : zs) {
        const Point r{x, y, z};
        double dmin = 1e300;
        for (int i = 0; i < VESPILO.counts.NATOM; ++i) {
          double s = 0.0;
          for (int a = 0; a < 3; ++a) s += std::pow(r[std::size_t(a)] - karvo::data::COORD(a, i), 2);
          dmin = std::min(dmin, std::sqrt(s));
        }
        if (dmin < 0.5) continue;
        if (far.size() < most) far.push_back(r);
        if (pz.size() < most && smallest_pz_determinant(r) > 1e-4) pz.push_back(r);
      }
  karvo::data::SCARICA();
  VESPILO = karvo::data::Vespilo{};
}

void check(const ChainFiles& f, const std::string& meth, const std::vector<Point>& pts) {
  SCOPED_TRACE("CTOCD " + meth);
  std::string script = "CTOCD " + meth + "\nDERIV\nB 1 -2 3\n";
  for (const Point& p : pts) {
    std::string c;
    for (double v : p) c += " " + std::to_string(v);
    script += "MIN" + c + "\nMAX" + c + "\n\n";
  }
  ZimpDir d(f);
  const auto r = d.zimp(script);
  ASSERT_EQ(r.status, 0) << r.out;
  int tables = 0, rows = 0;
  for (const std::string& l : lines_of(r.out)) {
    if (l == "           analitico      numerico") ++tables;
    if (l.size() < 8) continue;
    const std::string label = l.substr(0, 8);
    const bool value = label == "     JBx" || label == "     JBy" || label == "     JBz";
    const bool deriv = label.rfind("d/d", 0) == 0, div = label == " div JB ";
    if (!value && !deriv && !div) continue;
    const auto v = numbers(l, 8);
    ASSERT_EQ(v.size(), 2u) << l;
    if (value)
      EXPECT_EQ(v[0], v[1]) << l;
    else
      EXPECT_NEAR(v[0], v[1], 1e-6) << l;
    rows += deriv;
  }
  EXPECT_EQ(tables, int(pts.size()));
  EXPECT_EQ(rows, 9 * int(pts.size()));
}

TEST(DerivCheck, Water) {
  const ChainFiles& w = ChainFiles::water();
  ASSERT_TRUE(w.ok()) << w.log();
  std::vector<Point> far, pz;
  points(w, {-1.7, -0.6, 0.5, 1.6}, {-1.7, -0.6, 0.5, 1.6}, 12, far, pz);
  ASSERT_GE(far.size(), 10u);
  ASSERT_GE(pz.size(), 6u);
  for (const char* m : {"0", "1", "2"}) check(w, m, far);
  for (const char* m : {"3", "4"}) check(w, m, pz);
}

TEST(DerivCheck, Benzene) {
  const ChainFiles& b = ChainFiles::benzene();
  ASSERT_TRUE(b.ok()) << b.log();
  std::vector<Point> far, pz;
  points(b, {-3.1, -1.3, 0.4, 2.2}, {-1.1, 0.3, 1.4}, 10, far, pz);
  ASSERT_GE(far.size(), 8u);
  ASSERT_GE(pz.size(), 5u);
  for (const char* m : {"0", "1", "2"}) check(b, m, far);
  for (const char* m : {"3", "4"}) check(b, m, pz);
}

}  // namespace
