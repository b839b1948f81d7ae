// The isosurface from the contour curves: reading the scratch file, the
// crossings and their links, the four drawings, plain and bucketed search.
#include <omp.h>

#include <cmath>
#include <set>

#include "programs/velmorin/tests/menu_support.h"
#include "programs/velmorin/vlm.h"
#include "analysis/graphics/textunit.h"
#include "analysis/graphics/prim3d.h"

namespace velmorin_test {
namespace {

// Sets the OpenMP thread count for one scope. The old maximum is read in the initialiser list,
// before the constructor body changes it, and the destructor puts it back even when an ASSERT
// leaves the test early.
class ThreadCount {
 public:
  explicit ThreadCount(int n) : old_(omp_get_max_threads()) { omp_set_num_threads(n); }
  ~ThreadCount() { omp_set_num_threads(old_); }

 private:
  int old_;
};

class Surface : public InScratch {
 protected:
  // The base set-up comes first because it resets the modules. The molecule is needed even for
  // EXTERNAL grids, since the command-line parser loads a wavefunction.
  void SetUp() override {
    InScratch::SetUp();
    write_molecule({{"H1", 0.0, 0.0, 0.3, 1.0}, {"H2", 0.0, 0.0, -0.3, 1.0}}, 1);
  }
};

// The sphere |r| = 2 cut by the sections of a 0.1 grid, as a plot leaves it.
const std::vector<CurveRec>& sphere_curves() {
  // Filled by the first test that asks and kept for the rest of the process, so later tests do not
  // depend on the scratch directory it was made in. If v is still empty after a call, the next
  // call runs the program again.
  static std::vector<CurveRec> v;
  if (v.empty()) {
    // 51 points at step 0.1 span -2.5 to 2.5 on each axis, so the sphere of radius 2 lies wholly
    // inside the box. The field is the radius itself, which makes the level 2 the radius of the
    // surface.
    write_box("sphere.grid", {-2.5, -2.5, -2.5}, {51, 51, 51}, 0.1,
              [](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); });
    // The hook has to be in place before the run, because the plot deletes its curve scratch unit
    // when it is done.
    HookCurves hook;
    const Outcome o = run({"EXTERNAL", "sphere.grid", "-v", "2"}, "\nq\n");
    EXPECT_EQ(o.code, 0) << o.out;
    v = last_curves();
  }
  return v;
}

// The surface of one type drawn from the curve records into "s.3d".
std::string draw(const std::vector<CurveRec>& recs, int type, bool plain = false) {
  write_curves("c.scr", recs);
  rt::UnitFile u = rt::UnitFile::open(8, "c.scr", rt::OpenStatus::Old);
  // Unit 7 is opened before the surface is drawn and closed before returning, so callers can read
  // the finished s.3d.
  karvo::graphics::open_text_unit(7, "s.3d");
  const auto r = karvo::test::capture_stop([&] { vm::VLM_1_on(u, 0.1 / 40, 10, type, 0.5, 0.1, 32, plain); });
  karvo::graphics::close_text_unit(7);
  // Code -1 means that the call returned without a stop.
  EXPECT_EQ(r.code, -1) << r.out;
  return r.out;
}

// Runs only the reading and the search, with the same tolerance (0.1 / 40 = 0.0025) and division
// count (10) as draw(), so the records checked here belong to the surfaces drawn there. plain
// chooses the plain search over the bucketed one.
vm::CrossRecords crossings(const std::vector<CurveRec>& recs, bool plain) {
  write_curves("c.scr", recs);
  rt::UnitFile u = rt::UnitFile::open(8, "c.scr", rt::OpenStatus::Old);
  vm::CurveStore cs;
  vm::read_curves(u, cs);
  vm::CrossRecords r;
  vm::find_crossings(cs, 0.1 / 40, 10, plain, r);
  return r;
}

TEST_F(Surface, SphereCrossingsLieOnTheSphereAndPairUp) {
  const auto& recs = sphere_curves();
  ASSERT_FALSE(recs.empty());
  // A record with K = 999 ends a family and carries no curve point, so its coordinates are not
  // tested.
  for (const CurveRec& c : recs)
    if (c.K != 999) {
      EXPECT_NEAR(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), 2.0, 4e-3);
    }
  const vm::CrossRecords r = crossings(recs, false);
  ASSERT_GT(r.T(), 100);
  int pairs = 0;
  for (int t = 1; t <= r.T(); ++t) {
    const auto& p = r.PNT[std::size_t(t - 1)];
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2.0, 0.01);
    // Record numbers start at 1 and the vectors at 0. The fourth CNS entry is the link: if records
    // 5 and 9 form a pair, 5 holds 9 and 9 holds -5. Counting only positive links therefore counts
    // each pair once.
    const int m = r.CNS[std::size_t(t - 1)][3];
    if (m > 0) {  // a pair
      ++pairs;
      ASSERT_LE(m, r.T());
      EXPECT_EQ(r.CNS[std::size_t(m - 1)][3], -t);
    }
  }
  // Type 2: one point per linked pair.
  draw(recs, 2);
  const auto pts = graphic_lines("s.3d");
  EXPECT_EQ(int(pts.size()), pairs);
  for (const GLine& g : pts) EXPECT_EQ(g.code, karvo::graphics::GRAPHIC_3D_CODES[14]);
  // Type 3: every drawn edge shorter than sqrt(1.5 step).
  draw(recs, 3);
  const auto mesh = graphic_lines("s.3d");
  ASSERT_GT(mesh.size(), 0u);
  ASSERT_EQ(mesh.size() % 2, 0u);
  // Lines come in twos, the start of an edge and then its end. The bound is sqrt(0.15), about
  // 0.387, plus a small margin for the coordinates having passed through text.
  for (std::size_t q = 0; q < mesh.size(); q += 2) {
    const GLine &a = mesh[q], &b = mesh[q + 1];
    EXPECT_EQ(b.code, karvo::graphics::GRAPHIC_3D_CODES[7]);
    EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), std::sqrt(1.5 * 0.1) + 1e-5);
  }
  // Type 4: triangles of three lines, values 3, 2, -1.
  draw(recs, 4);
  const auto tri = graphic_lines("s.3d");
  ASSERT_GT(tri.size(), 0u);
  ASSERT_EQ(tri.size() % 3, 0u);
  for (std::size_t q = 0; q < tri.size(); q += 3) {
    EXPECT_EQ(tri[q].v, 3.0);
    EXPECT_EQ(tri[q + 1].v, 2.0);
    EXPECT_EQ(tri[q + 2].v, -1.0);
  }
  // Type 5 draws nothing and says so.
  const std::string out = draw(recs, 5);
  EXPECT_EQ(out, " Triangolazione\n");
  // s.3d held the triangles of the previous draw, so it is empty only if this call replaced the
  // file and wrote nothing.
  EXPECT_EQ(text_of("s.3d"), "");
}

TEST_F(Surface, TypeOneDrawsTheCurvePoints) {
  // Two families empty, one curve of three points, one of a single point.
  const std::vector<CurveRec> recs = {{0, 0, 0, 3}, {1, 0, 0, 2}, {2, 0, 0, 2}, {5, 5, 5, 3},
                                      {0, 0, 0, 999}, {0, 0, 0, 999}, {0, 0, 0, 999}};
  draw(recs, 1);
  const auto pts = graphic_lines("s.3d");
  // The single-point curve at (5, 5, 5) adds nothing: only the three points of the first curve are
  // drawn, in file order.
  ASSERT_EQ(pts.size(), 3u);
  for (const GLine& g : pts) {
    EXPECT_EQ(g.code, karvo::graphics::GRAPHIC_3D_CODES[14]);
    EXPECT_NEAR(g.v, 0.01, 1e-9);
  }
  EXPECT_EQ(pts[2].x, 2.0);
}

TEST_F(Surface, ClosingDropsRepeatsAndAddsTheClosingSegment) {
  const std::vector<CurveRec> recs = {
      {0, 0, 0, 3}, {1, 0, 0, 2}, {1, 1, 0, 2}, {0, 0, 0, 2}, {0, 0, 5e-7, 2}, {0, 0, 0, 999},
      {7, 7, 7, 3}, {7, 7, 7 + 1e-7, 2}, {0, 0, 0, 999},
      {3, 3, 3, 3}, {0, 0, 0, 999}};
  write_curves("c.scr", recs);
  rt::UnitFile u = rt::UnitFile::open(8, "c.scr", rt::OpenStatus::Old);
  vm::CurveStore cs;
  vm::read_curves(u, cs);
  ASSERT_EQ(cs.fam[0].size(), 1u);
  // Five points go in. The fourth repeats the first and the fifth is only 5e-7 away from it, so
  // both are dropped and the closing segment runs from (1, 1, 0) back to the start.
  EXPECT_EQ(cs.fam[0][0].NP, 3);
  EXPECT_TRUE(cs.fam[0][0].CHIUSA);
  EXPECT_TRUE(cs.fam[0][0].ATTIVA);
  // All points on the first: one point kept, inactive.
  EXPECT_EQ(cs.fam[1][0].NP, 1);
  EXPECT_FALSE(cs.fam[1][0].ATTIVA);
  EXPECT_EQ(cs.fam[2][0].NP, 1);
  EXPECT_FALSE(cs.fam[2][0].ATTIVA);
}

TEST_F(Surface, ClosingSegmentAndThreeCurvesInOnePoint) {
  // Family 1: a small closed square whose closing segment runs along x = 0;
  // family 2 crosses that segment; family 3 repeats family 2, so three
  // curves pass through one point and its third record is dropped.
  const std::vector<CurveRec> recs = {
      {0, -0.02, 0, 3}, {0.04, -0.02, 0, 2}, {0.04, 0.02, 0, 2}, {0, 0.02, 0, 2}, {0, -0.02, 0, 2},
      {0, 0, 0, 999},
      {-0.01, 0.005, 0, 3}, {0.01, 0.005, 0, 2}, {0, 0, 0, 999},
      {-0.01, 0.005, 0, 3}, {0.01, 0.005, 0, 2}, {0, 0, 0, 999}};
  for (bool plain : {true, false}) {
    const vm::CrossRecords r = crossings(recs, plain);
    std::vector<int> at;
    for (int t = 1; t <= r.T(); ++t) {
      const auto& p = r.PNT[std::size_t(t - 1)];
      // The curves cross at y = 0.005, but the record holds the midpoint of the nearest samples.
      // In ten divisions the closing segment, from y = 0.02 to -0.02, has a sample at 0.004;
      // halfway to 0.005 is 0.0045.
      if (std::hypot(p[0], p[1] - 0.0045, p[2]) < 1e-6) at.push_back(t);
    }
    ASSERT_EQ(at.size(), 2u);
    const auto &c1 = r.CNS[std::size_t(at[0] - 1)], &c2 = r.CNS[std::size_t(at[1] - 1)];
    EXPECT_EQ(c1[0], 1);
    // The square keeps four points once its repeated start is dropped, so segments 1 to 3 join
    // neighbours and 4 is the closing one.
    EXPECT_EQ(c1[2], 4) << "found on the closing segment";
    EXPECT_EQ(c2[0], 2);
    EXPECT_EQ(c1[3], at[1]);
    EXPECT_EQ(c2[3], -at[0]);
  }
}

// Neighbouring records of one curve form a run, and both functions go round it as a ring: for
// records 1 to 3 the successor of 3 is 1 and the predecessor of 1 is 3. Record 4 is alone on its
// curve and gives itself.
TEST_F(Surface, RunsGiveSuccessorAndPredecessor) {
  vm::CrossRecords r;
  for (int cv : {1, 1, 1, 2, 3, 3}) {
    r.PNT.push_back({0, 0, 0});
    r.CNS.push_back({1, cv, 1, 0});
  }
  const int succ[6] = {2, 3, 1, 4, 6, 5}, pred[6] = {3, 1, 2, 4, 6, 5};
  for (int t = 1; t <= 6; ++t) {
    EXPECT_EQ(vm::run_successor(r, t), succ[t - 1]) << t;
    EXPECT_EQ(vm::run_predecessor(r, t), pred[t - 1]) << t;
  }
}

TEST(CrvNear, MeetsWithinTwoTolerancesAtTheMidpointOfTheBestSamples) {
  const double P1[3] = {-1, 0, 0}, P2[3] = {1, 0, 0};
  const double Q1[3] = {0, -1, 0.001}, Q2[3] = {0, 1, 0.001};
  double X[3] = {9, 9, 9};
  // Both segments have a sample at their middle, 0.001 apart, which is within 2 * 0.01; X becomes
  // the point halfway, at z = 0.0005. The second pair is 0.03 apart, beyond 0.02, and gives 1.
  EXPECT_EQ(vm::CRV_NEAR(P1, P2, Q1, Q2, X, 0.1, 0.01, 10), 0);
  EXPECT_NEAR(X[0], 0.0, 1e-12);
  EXPECT_NEAR(X[1], 0.0, 1e-12);
  EXPECT_NEAR(X[2], 0.0005, 1e-12);
  const double Q3[3] = {0, -1, 0.03}, Q4[3] = {0, 1, 0.03};
  EXPECT_EQ(vm::CRV_NEAR(P1, P2, Q3, Q4, X, 0.1, 0.01, 10), 1);
}

TEST_F(Surface, AFileThatEndsEarlyStopsWithTheIoLine) {
  // The reader expects three families, each ended by a 999 record. These files hold none, one, and
  // two with a third left open.
  const std::vector<std::vector<CurveRec>> cases = {
      {},
      {{0, 0, 0, 3}, {1, 0, 0, 2}, {0, 0, 0, 999}},
      {{0, 0, 0, 999}, {0, 0, 0, 999}, {1, 1, 1, 3}},
  };
  for (const auto& recs : cases) {
    write_curves("c.scr", recs);
    rt::UnitFile u = rt::UnitFile::open(8, "c.scr", rt::OpenStatus::Old);
    vm::CurveStore cs;
    const auto r = karvo::test::capture_stop([&] { vm::read_curves(u, cs); });
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("c.scr"), std::string::npos) << r.out;
  }
  // A record shorter than its items.
  {
    rt::UnitFile u = rt::UnitFile::open(8, "c.scr", rt::OpenStatus::Replace);
    rt::RecordWriter w;
    w.r8(1.0).i4(3);
    u.write(w);
    // The unit must be closed before the same file is opened again for reading. Its one record
    // holds a real and an integer, where a curve record has three reals and K.
    u.close();
  }
  rt::UnitFile u = rt::UnitFile::open(8, "c.scr", rt::OpenStatus::Old);
  vm::CurveStore cs;
  EXPECT_EQ(karvo::test::capture_stop([&] { vm::read_curves(u, cs); }).code, 1);
}

class SurfaceThreads : public Surface {};

// Several families with a closed curve, on 1 and 4 threads.
TEST_F(SurfaceThreads, BucketedSearchGivesThePlainRecords) {
  write_box("blob.grid", {-1.5, -1.2, -1.0}, {16, 13, 11}, 0.2, [](double x, double y, double z) {
    return std::exp(-((x - 0.3) * (x - 0.3) + y * y + z * z)) + std::exp(-((x + 0.4) * (x + 0.4) + y * y + z * z));
  });
  HookCurves hook;
  const Outcome o = run({"EXTERNAL", "blob.grid", "-v", "0.5"}, "\nq\n");
  ASSERT_EQ(o.code, 0) << o.out;
  const std::vector<CurveRec> recs = last_curves();
  // The plain search is the reference. The bucketed one must give the same records in the same
  // order with exactly equal coordinates, not merely close ones, because links are record numbers.
  const vm::CrossRecords ref = crossings(recs, true);
  ASSERT_GT(ref.T(), 20);
  for (int th : {1, 4}) {
    ThreadCount tc(th);
    const vm::CrossRecords b = crossings(recs, false);
    // Equal counts are required before the loop indexes both sets with the same t.
    ASSERT_EQ(b.T(), ref.T());
    for (int t = 0; t < ref.T(); ++t) {
      EXPECT_EQ(b.CNS[std::size_t(t)], ref.CNS[std::size_t(t)]) << t;
      EXPECT_EQ(b.PNT[std::size_t(t)], ref.PNT[std::size_t(t)]) << t;
    }
  }
  const auto& sp = sphere_curves();
  const vm::CrossRecords a = crossings(sp, true), b = crossings(sp, false);
  EXPECT_EQ(a.CNS, b.CNS);
  EXPECT_EQ(a.PNT, b.PNT);
}

}  // namespace
}  // namespace velmorin_test
