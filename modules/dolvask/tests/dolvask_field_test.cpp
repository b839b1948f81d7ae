// The SCF in a static field: the dipole and quadrupole terms taken from the
// operator file.  By the Hellmann-Feynman theorem the energy's slope in a
// field strength is -Tr(P M) of the field-free density, which the central
// difference of two runs must reproduce.
#include <gtest/gtest.h>

#include "modules/dolvask/tests/dolvask_test_util.h"

namespace dolvask_test {
namespace {

const std::string kTight = "CONVERGENZA 1E-10 EOSCISTOP 1000 ITMAX 300\n";

// The operator file: a square entry that the search must skip by its own
// component count, then the dipole and the quadrupole about the origin.
std::vector<OpEntry> operators(const Molecule& m, bool with_quadrupole) {
  const int n = m.n();
  std::vector<OpEntry> e;
  e.push_back({"OP24ORIGIN", {std::vector<double>(std::size_t(n) * n, 7.0), std::vector<double>(std::size_t(n) * n, 7.0)}});
  e.push_back({"OP05ORIGIN", {packed_moment(m, {1, 0, 0}), packed_moment(m, {0, 1, 0}), packed_moment(m, {0, 0, 1})}});
  if (with_quadrupole)
    e.push_back({"OP06ORIGIN",
                 {packed_moment(m, {2, 0, 0}), packed_moment(m, {0, 2, 0}), packed_moment(m, {0, 0, 2}),
                  packed_moment(m, {1, 1, 0}), packed_moment(m, {1, 0, 1}), packed_moment(m, {0, 1, 1})}});
  return e;
}

// Cs of h2o(): E and the molecular plane sigma(xy), which keeps x and y;
// blocks A' (1s, 2s, px, py, H1, H2) and A'' (pz).
Group cs_water() {
  Group g{"CS  ", {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, -5, 6, 7}}, {"A'  ", "A'' "}, {1, 1}, {6, 1}, {}, {{1, 2}, {2, 1}}};
  for (int f : {0, 1, 2, 3, 5, 6, 4}) {
    std::vector<double> row(7, 0.0);
    row[std::size_t(f)] = 1.0;
    g.sao.push_back(row);
  }
  return g;
}

struct DolvaskField : ::testing::Test {
  Molecule m = h2o();
  // C1 unless given: a field along x lowers the symmetry.
  double run(const std::string& field, bool with_quadrupole = true, RunResult* out = nullptr, const Group* g = nullptr) {
    Dir d;
    setup(d, m, g ? *g : c1(m.n()));
    write_fort20(d.path(), operators(m, with_quadrupole), m.n());
    const RunResult r = d.run("TITOLO\n" + kTight + field + "\n5\n");
    EXPECT_EQ(r.status, 0) << r.out;
    if (out) *out = r;
    return total_energy(r.out);
  }
  // Tr(P M) of the field-free density for the moment x^p.
  double expectation(std::array<int, 3> p, const Group* g = nullptr) {
    Dir d;
    setup(d, m, g ? *g : c1(m.n()));
    const RunResult r = d.run("TITOLO\n" + kTight + "\n5\n");
    EXPECT_EQ(r.status, 0) << r.out;
    const MoFile f = read_fort11(d, m.n(), m.n());
    double t = 0.0;
    for (int i = 0; i < m.n(); ++i)
      for (int j = 0; j <= i; ++j)
        t += (i == j ? 2.0 : 4.0) * f.dens[std::size_t(i)][std::size_t(j)] * moment(m.fns[std::size_t(i)], m.fns[std::size_t(j)], p);
    return t;
  }
};

TEST_F(DolvaskField, SlopeOfTheEnergyIsTheFieldFreeMoment) {
  struct Case {
    const char* keyword;
    std::array<int, 3> p;
    const Group* g;
  };
  // y is the C2 axis of the water: its field and gradient keep C2v.
  const Group c2v = c2v_water();
  const Case cases[] = {{"FX", {1, 0, 0}, nullptr},  {"FY", {0, 1, 0}, nullptr},  {"FXX", {2, 0, 0}, nullptr},
                        {"FYZ", {0, 1, 1}, nullptr}, {"FYY", {0, 2, 0}, nullptr}, {"FY", {0, 1, 0}, &c2v},
                        {"FZZ", {0, 0, 2}, &c2v}};
  const double f = 1e-3;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + (c.g ? " C2V" : " C1"));
    const double ep = run(std::string(c.keyword) + " " + std::to_string(f) + "\n", true, nullptr, c.g);
    const double em = run(std::string(c.keyword) + " " + std::to_string(-f) + "\n", true, nullptr, c.g);
    const double ref = -expectation(c.p, c.g);
    EXPECT_NEAR((ep - em) / (2 * f), ref, 2e-5 * std::fmax(1.0, std::fabs(ref))) << ref;
  }
}

TEST_F(DolvaskField, ZeroStrengthsAndBothGroups) {
  const double e0 = run("");
  RunResult r;
  EXPECT_NEAR(run("FX 0 FXY 0\n", true, &r), e0, 1e-11);
  EXPECT_TRUE(contains(r.out, " CAMPO ELETTRICO  X=0.00E+00 Y=0.00E+00 Z=0.00E+00\n")) << r.out;
  EXPECT_TRUE(contains(r.out, " GRAD C.E. XX=0.00E+00YY=0.00E+00ZZ=0.00E+00XY=0.00E+00XZ=0.00E+00YZ=0.00E+00\n"));
  // Both groups at once: to first order the two slopes add up.
  const double ex = run("FX 1E-4\n"), eq = run("FXX 1E-4\n"), both = run("FX 1E-4 FXX 1E-4\n", true, &r);
  EXPECT_NEAR(both - e0, (ex - e0) + (eq - e0), 1e-7);
  EXPECT_TRUE(contains(r.out, " CAMPO ELETTRICO  X=0.10E-03 Y=0.00E+00 Z=0.00E+00\n")) << r.out;
}

TEST_F(DolvaskField, MissingOperatorIsNamed) {
  Dir d;
  setup(d, m, c1(m.n()));
  write_fort20(d.path(), operators(m, false), m.n());
  const RunResult r = d.run("TITOLO\nFZZ 0.01\n\n5\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "OP06ORIGIN")) << r.out;
  EXPECT_TRUE(r.out.size() >= kLatin.size() && r.out.compare(r.out.size() - kLatin.size(), kLatin.size(), kLatin) == 0);
  // The file the run read is kept.
  EXPECT_TRUE(d.exists("fort.20"));
}

// A component that is not totally symmetric couples the symmetry blocks,
// which the block diagonaliser would ignore: the run stops before the SCF,
// and before it makes its output files or adds to the molecule file.  One
// that the group keeps gives the energy of the same field in C1.
TEST_F(DolvaskField, ComponentsMustKeepTheGroup) {
  struct Case {
    Group g;
    const char* field;
    const char* stopped;  // the keyword named, or null when the run goes on
    const char* c1_field;
  };
  const Group c2v = c2v_water(), cs = cs_water();
  const Case cases[] = {
      {c2v, "FX 1E-3", "FX", nullptr},         // B1
      {c2v, "FZ 1E-3", "FZ", nullptr},         // B2
      {c2v, "FY 1E-3 FXY 1E-3", "FXY", nullptr},  // x y is B1
      {c2v, "FYZ -1E-3", "FYZ", nullptr},      // B2
      {cs, "FZ 1E-3", "FZ", nullptr},          // A'': off the plane
      {cs, "FX 1E-3 FY -2E-3 FXY 1E-3", nullptr, "FX 1E-3 FY -2E-3 FXY 1E-3"},
      {c2v, "FX 0 FY 1E-3 FXX 2E-3 FXZ 0", nullptr, "FY 1E-3 FXX 2E-3"},  // only the strengths given count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.g.name) + c.field);
    if (!c.stopped) {
      RunResult r;
      const double e = run(std::string(c.field) + "\n", true, &r, &c.g);
      EXPECT_NEAR(e, run(std::string(c.c1_field) + "\n"), 1e-9);
      EXPECT_TRUE(contains(r.out, "DENSITA' A CONVERGENZA")) << r.out;
      continue;
    }
    Dir d;
    setup(d, m, c.g);
    write_fort20(d.path(), operators(m, true), m.n());
    const int records = count_records(d, "fort.3");
    const RunResult r = d.run("TITOLO\n" + kTight + c.field + "\n\n5\n");
    EXPECT_EQ(r.status, 1) << r.out;
    std::string group = c.g.name;
    group.erase(group.find_last_not_of(' ') + 1);
    const std::string msg = std::string("\n IL CAMPO ") + c.stopped + " NON E' TOTALSIMMETRICO NEL GRUPPO " + group +
                            ": USARE UN SOTTOGRUPPO CHE LO CONSERVA\n";
    EXPECT_TRUE(r.out.size() >= msg.size() + kLatin.size() &&
                r.out.compare(r.out.size() - kLatin.size() - msg.size(), msg.size(), msg) == 0 &&
                r.out.compare(r.out.size() - kLatin.size(), kLatin.size(), kLatin) == 0)
        << r.out;
    EXPECT_FALSE(contains(r.out, "C A L C O L O"));
    for (const char* f : {"fort.11", "fort.12", "fort.14", "fort.32"}) EXPECT_FALSE(d.exists(f)) << f;
    EXPECT_EQ(count_records(d, "fort.3"), records);
  }
}

}  // namespace
}  // namespace dolvask_test
