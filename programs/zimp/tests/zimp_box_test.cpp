// ZIMP's evaluations over the box on water: the point counts, the parts,
// the grid file read back by a reader of its own, the maps against the
// printed tensors, the records of R2D.bin, and the files a stopped
// evaluation leaves.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "programs/zimp/tests/zimp_fixture.h"

namespace {

using namespace zimp_test;

class Boxes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ChainFiles::water().ok()) << ChainFiles::water().log(); }
};

using Point = std::array<double, 3>;

// The tensor printout: per point, its coordinates and (TA, TB, printed
// value) of each element i, j.
struct Printed {
  Point r;
  double t[3][3][3];
};
std::vector<Printed> printout(const std::string& out) {
  std::vector<Printed> v;
  for (const std::string& l : lines_of(out)) {
    if (l.rfind("X,Y,Z", 0) == 0) {
      const auto x = numbers(l, 5);
      v.push_back({{x.at(0), x.at(1), x.at(2)}, {}});
    } else if (l.rfind("Jp,Jd,J", 0) == 0 && !v.empty()) {
      const auto x = numbers(l, 7);
      const int i = int(x.at(0)) - 1, j = int(x.at(1)) - 1;
      for (int k = 0; k < 3; ++k) v.back().t[i][j][k] = x.at(2 + k);
    }
  }
  return v;
}

// The grid file as a reader apart rebuilds it: the three range lines give
// the points (x outermost, z innermost), then 3 or 12 lines a point.
struct Grid {
  double lo[3] = {}, hi[3] = {}, step[3] = {};
  int n[3] = {};
  bool deriv = false;
  std::vector<Point> points;
  std::vector<std::vector<double>> values;  // 9 or 36 a point, line by line
  int data_lines = 0;
};
Grid read_grid(const std::string& text) {
  Grid g;
  const std::vector<std::string> l = lines_of(text);
  int stars = 0;
  std::size_t k = 0;
  for (; k < l.size() && stars < 5; ++k) {
    const std::string& s = l[k];
    if (s == std::string(45, '*')) ++stars;
    static const char* const label[3] = {"for x=", "for y=", "for z="};
    for (int a = 0; a < 3; ++a)
      if (s.rfind(label[a], 0) == 0) {
        EXPECT_EQ(s.substr(20, 3), " to");
        EXPECT_EQ(s.substr(37, 6), " step=");
        g.lo[a] = std::stod(s.substr(6, 14));
        g.hi[a] = std::stod(s.substr(23, 14));
        g.step[a] = std::stod(s.substr(43, 14));
      }
    if (s == "and other nine lines with the derivatives") g.deriv = true;
  }
  EXPECT_EQ(stars, 5);
  std::vector<double> axis[3];
  for (int a = 0; a < 3; ++a) {
    g.n[a] = int((g.hi[a] - g.lo[a]) / g.step[a] + 1.5);
    double v = g.lo[a];
    for (int i = 0; i < g.n[a]; ++i, v += g.step[a]) axis[a].push_back(v);
  }
  for (double x : axis[0])
    for (double y : axis[1])
      for (double z : axis[2]) g.points.push_back({x, y, z});
  const int per = g.deriv ? 12 : 3;
  g.data_lines = int(l.size() - k);
  for (std::size_t p = 0; p < g.points.size() && k + per <= l.size(); ++p) {
    std::vector<double> v;
    for (int i = 0; i < per; ++i, ++k) {
      const auto x = numbers(l[k]);
      EXPECT_EQ(x.size(), 3u) << l[k];
      EXPECT_EQ(l[k].size(), 75u) << l[k];
      v.insert(v.end(), x.begin(), x.end());
    }
    g.values.push_back(v);
  }
  return g;
}

bool near(double a, double b, double rel) { return std::fabs(a - b) <= rel * std::max(1e-8, std::fabs(b)); }

TEST_F(Boxes, PointCounts) {
  struct Case {
    std::string box;
    int printout, maps;  // points per axis
  };
  const Case cases[] = {
      {"MIN 0 0 0\nMAX 1 1 1\nSTEP 0.3\n", 4, 4},        // int(4.83), int(4.33)
      // int(5.5), int(5.0) with the double nearest 0.3; the numeral 0.3 is
      // read as 3 times 0.1, a little more, and the maps get int(4.99...)
      {"MIN 0 0 0\nMAX 1.2 1.2 1.2\nSTEP 3ENT10/\n", 5, 5},
      {"MIN 0 0 0\nMAX 1.2 1.2 1.2\nSTEP 0.3\n", 5, 4},
      {"MIN 0 0 0\nMAX 1 1 1\nSTEP 0.4\n", 4, 3},        // int(4.0), int(3.5)
      {"MIN 0.7 -0.2 0.4\nMAX 0.7 -0.2 0.4\nSTEP 0.3\n", 1, 1},
      {"MIN 1 1 1\nMAX 0 0 0\nSTEP 0.3\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    ZimpDir d(ChainFiles::water());
    const auto r = d.zimp(c.box + "\nGR G\nOJSCAL 1\nAACID 0\nAAVT 0\nOVSCAL 1\nJB\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto out = per_command(r.out);
    ASSERT_EQ(out.size(), 11u);
    const int np = c.printout * c.printout * c.printout, nm = c.maps * c.maps * c.maps;
    EXPECT_EQ(count_prefix(out[3], "X,Y,Z"), np);
    EXPECT_EQ(count_prefix(out[3], "Jp,Jd,J"), 9 * np);
    const Grid g = read_grid(d.read("G"));
    EXPECT_EQ(int(g.points.size()), np);
    EXPECT_EQ(g.data_lines, 3 * np);
    for (int k = 5; k <= 9; ++k) EXPECT_EQ(int(lines_of(out[k]).size()), nm) << k;
    if (c.maps == 5) {  // the last point of the maps lies at 1.2
      const auto last = numbers(lines_of(out[9]).back());
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(last.at(a), 1.2, 1e-9);
    }
  }
}

// JTERM 3 and 4 print only the points and write only the preamble.
TEST_F(Boxes, PartsWithoutPrintout) {
  for (const char* part : {"3", "4"}) {
    ZimpDir d(ChainFiles::water());
    const auto r = d.zimp(std::string("JTERM ") + part + "\nMIN 0 0 0\nMAX 1 1 1\nSTEP 0.5\n\nGR G\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(count_prefix(r.out, "X,Y,Z"), 27);
    EXPECT_EQ(count_prefix(r.out, "Jp,Jd,J"), 0);
    const Grid g = read_grid(d.read("G"));
    EXPECT_EQ(g.points.size(), 27u);
    EXPECT_EQ(g.data_lines, 0);
  }
}

TEST_F(Boxes, GridNameIsUpperCased) {
  ZimpDir d(ChainFiles::water());
  const auto r = d.zimp("gr mygrid.txt\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(d.exists("MYGRID.TXT"));
  EXPECT_FALSE(d.exists("mygrid.txt"));
}

// The grid file read back gives the printout's points and tensors (the
// whole tensor, TA and TB by JTERM), and with DERIV the derivative blocks
// that central differences over a grid of its own give.
TEST_F(Boxes, GridFileReadBack) {
  ZimpDir d(ChainFiles::water());
  const std::string box = "CTOCD 1\nMIN -1.5 0.25 -0.5\nMAX 1.5 1.25 0.5\nSTEP 0.5\n";
  for (int part = 0; part < 3; ++part) {
    SCOPED_TRACE(part);
    const auto r = d.zimp(box + "JTERM " + std::to_string(part) + "\n\nGR G\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<Printed> p = printout(r.out);
    const Grid g = read_grid(d.read("G"));
    ASSERT_EQ(p.size(), 7u * 3u * 3u);
    ASSERT_EQ(g.values.size(), p.size());
    EXPECT_FALSE(g.deriv);
    for (std::size_t k = 0; k < p.size(); ++k) {
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(g.points[k][a], p[k].r[a], 1e-9);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          const double want = p[k].t[i][j][part == 0 ? 2 : part - 1];
          EXPECT_NEAR(g.values[k][3 * i + j], want, 1e-9 * std::fabs(want) + 1e-14) << k << " " << i << j;
        }
    }
  }
  // 3 x 3 x 3 points of step h round c: the centre's derivative blocks
  // against the differences of its neighbours' tensors.
  const double h = 1e-3, c[3] = {0.4, 0.6, 0.8};
  std::string around = "CTOCD 1\nDERIV\nMIN";
  for (double v : c) around += " " + std::to_string(v - h);
  around += "\nMAX";
  for (double v : c) around += " " + std::to_string(v + h);
  const auto r = d.zimp(around + "\nSTEP 0.001\nGR D\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const Grid g = read_grid(d.read("D"));
  ASSERT_TRUE(g.deriv);
  ASSERT_EQ(g.values.size(), 27u);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(g.points[13][a], c[a], 1e-12);
  const int stride[3] = {9, 3, 1};
  for (int m = 0; m < 3; ++m)
    for (int e = 0; e < 9; ++e) {
      const double fd = (g.values[13 + stride[m]][e] - g.values[13 - stride[m]][e]) / (2 * h);
      EXPECT_NEAR(g.values[13][9 * (m + 1) + e], fd, 1e-5 * std::max(1.0, std::fabs(fd))) << m << " " << e;
    }
  // The tensor block of the centre is the tensor of the grid without DERIV.
  const auto r0 = d.zimp("CTOCD 1\nMIN 0.4 0.6 0.8\nMAX 0.4 0.6 0.8\nGR T\n");
  const Grid t = read_grid(d.read("T"));
  ASSERT_EQ(t.values.size(), 1u);
  for (int e = 0; e < 9; ++e) EXPECT_NEAR(g.values[13][e], t.values[0][e], 1e-12 * std::max(1.0, std::fabs(t.values[0][e])));
}

// The scalar maps take the whole tensor whatever JTERM is; JB takes the
// part and contracts it with B.
TEST_F(Boxes, MapsAgreeWithTheTensors) {
  ZimpDir d(ChainFiles::water());
  const std::string box = "CTOCD 2\nMIN -0.5 0 0.5\nMAX 0.5 1 1.5\nSTEP 0.5\n";
  const auto r = d.zimp(box + "\nJTERM 1\nOJSCAL 1\nOJSCAL -2\nOJSCAL 3\nB 1 0 0\nJB\nJTERM 0\nB 0 3 4\nJB\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto out = per_command(r.out);
  const std::vector<Printed> p = printout(out[4]);
  ASSERT_EQ(p.size(), 27u);
  auto rows = [&](int k) {
    std::vector<std::vector<double>> v;
    for (const std::string& l : lines_of(out[std::size_t(k)])) v.push_back(numbers(l));
    return v;
  };
  const auto trace = rows(6), det = rows(7), sq = rows(8), jrot = rows(10), jtot = rows(13);
  ASSERT_EQ(trace.size(), 27u);
  ASSERT_EQ(jtot.size(), 27u);
  for (std::size_t k = 0; k < p.size(); ++k) {
    double T[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) T[i][j] = p[k].t[i][j][2];
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(trace[k][a], p[k].r[a], 1e-7);
      EXPECT_NEAR(jrot[k][a], p[k].r[a], 1e-4);
    }
    const double tr = T[0][0] + T[1][1] + T[2][2];
    const double dt = T[0][0] * (T[1][1] * T[2][2] - T[1][2] * T[2][1]) - T[0][1] * (T[1][0] * T[2][2] - T[1][2] * T[2][0]) +
                      T[0][2] * (T[1][0] * T[2][1] - T[1][1] * T[2][0]);
    double s2 = 0.0;
    for (auto& row : T)
      for (double v : row) s2 += v * v;
    EXPECT_TRUE(near(trace[k][3], tr, 1e-8)) << trace[k][3] << " " << tr;
    EXPECT_NEAR(det[k][3], dt, 1e-8 * std::max(1e-6, std::fabs(dt)) + 1e-18);
    EXPECT_TRUE(near(sq[k][3], s2 / 3, 1e-8));
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(near(jrot[k][3 + i], p[k].t[i][0][0], 1e-7)) << jrot[k][3 + i] << " " << p[k].t[i][0][0];
      EXPECT_TRUE(near(jtot[k][3 + i], 0.6 * T[i][1] + 0.8 * T[i][2], 1e-7));
    }
  }
}

struct Record {
  Point r;
  double origin[3][3];
};
std::vector<Record> r2d(const std::string& bytes) {
  std::vector<Record> v;
  EXPECT_EQ(bytes.size() % 104, 0u);
  for (const std::string& p : records(bytes)) {
    EXPECT_EQ(p.size(), 96u);
    const auto x = reals(p);
    Record rec{{x[0], x[1], x[2]}, {}};
    for (int c = 0; c < 3; ++c)
      for (int a = 0; a < 3; ++a) rec.origin[c][a] = x[3 + 3 * c + a];
    v.push_back(rec);
  }
  return v;
}

TEST_F(Boxes, OriginRecords) {
  ZimpDir d(ChainFiles::water());
  const std::string box = "MIN 0.5 0.5 0.5\nMAX 1 1 1\nSTEP 0.5\nCO 0.5 0.25 -1.5\nR2D\n";
  // CO, no derivatives: a record a point, the point and three copies of CO.
  auto r = d.zimp("CTOCD 0\n" + box + "\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto recs = r2d(d.read("R2D.bin"));
  const auto pts = printout(r.out);
  ASSERT_EQ(recs.size(), 8u);
  for (std::size_t k = 0; k < recs.size(); ++k)
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(recs[k].r[a], pts[k].r[a], 1e-12);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(recs[k].origin[c][a], (std::array<double, 3>{0.5, 0.25, -1.5})[std::size_t(a)]);
    }
  // The maps and JB leave the file of the printout as it is; GR replaces it.
  const std::string printed = d.read("R2D.bin");
  r = d.zimp("CTOCD 0\n" + box + "OJSCAL 1\nAACID 0\nJB\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(d.read("R2D.bin"), printed);
  r = d.zimp("CTOCD 1\nMIN 0 0 0\nMAX 0 0 1\nR2D\nGR G\n");
  ASSERT_EQ(r.status, 0) << r.out;
  recs = r2d(d.read("R2D.bin"));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].r[2], 1.0);
  // DZ1 puts each origin at the point itself.
  for (const Record& x : recs)
    for (int c = 0; c < 3; ++c)
      for (int a = 0; a < 3; ++a) EXPECT_EQ(x.origin[c][a], x.r[a]);

  // With the derivative check: six displaced evaluations, the analytic one
  // and the tensor; codes 150-154 add the evaluation whose value is dropped.
  struct Case {
    const char* meth;
    std::vector<Point> offsets;
  };
  const double h = 0.0005;
  const Case cases[] = {
      {"0", {{-h, 0, 0}, {h, 0, 0}, {0, -h, 0}, {0, h, 0}, {0, 0, -h}, {0, 0, h}, {0, 0, 0}, {0, 0, 0}}},
      {"150", {{0, 0, 0}, {-h, 0, 0}, {h, 0, 0}, {0, -h, 0}, {0, h, 0}, {0, 0, -h}, {0, 0, h}, {0, 0, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meth);
    r = d.zimp(std::string("CTOCD ") + c.meth + "\nH 0.001\nDERIV\n" + box + "\n");
    ASSERT_EQ(r.status, 0) << r.out;
    recs = r2d(d.read("R2D.bin"));
    const auto p = printout(r.out);
    ASSERT_EQ(recs.size(), c.offsets.size() * p.size());
    for (std::size_t k = 0; k < recs.size(); ++k) {
      const std::size_t point = k / c.offsets.size(), e = k % c.offsets.size();
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(recs[k].r[a], p[point].r[a] + c.offsets[e][a], 1e-12) << k;
    }
  }
}

// A stop inside an evaluation leaves that evaluation's files as they were
// and keeps those of the evaluations before it.
TEST_F(Boxes, StoppedEvaluationsKeepEarlierFiles) {
  const std::string first = "MIN 0.5 0.5 0.5\nMAX 1 1 1\nSTEP 0.5\nR2D\nGR A\n";
  ZimpDir ref(ChainFiles::water());
  ASSERT_EQ(ref.zimp(first).status, 0);
  struct Case {
    std::string then, message;
  };
  const Case cases[] = {
      {"CTOCD 77\n\n", "**ERROR: CTOCD method    77 non available"},
      {"CTOCD 77\nGR A\n", "**ERROR: CTOCD method    77 non available"},
      {"CTOCD 77\nGR B\n", "**ERROR: CTOCD method    77 non available"},
      {"AACID 99\n", "AACID: KVAR non valido"},
      {"OJSCAL 7\n", "OJSCAL: KVAR non valido"},
      {"JTERM 7\nJB\n", "# sub. JBDR: JCMP non permesso"},
      {"CTOCD 0\nCO 0ENT0/ 0 0\n\n", " ZIMP: the current density tensor at the point"},
      {"CTOCD 0\nCO 0ENT0/ 0 0\nGR A\n", " ZIMP: the current density tensor at the point"},
      {"CTOCD 0\nCO 0ENT0/ 0 0\nDERIV\n\n", " ZIMP: the analytic derivative of J^B at the point"},
      {"CTOCD 0\nCO 0ENT0/ 0 0\nJB\n", " ZIMP: the current at the point"},
      {"CTOCD 0\nCO 0ENT0/ 0 0\nOJSCAL 1\n", " ZIMP: the scalar at the point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.then);
    ZimpDir d(ChainFiles::water());
    const auto r = d.zimp(first + c.then + "E\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" cpu time ="), std::string::npos);
    EXPECT_EQ(d.files(), ref.files());
  }
}

}  // namespace
