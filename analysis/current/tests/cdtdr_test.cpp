// The tensor dispatcher: data checks, routing, refusals and R2D records.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/divergence.h"
#include "analysis/current/kernels_rcs.h"
#include "analysis/current/kernels_unr.h"
#include "analysis/current/tests/cdt_fixture.h"
#include "runtime/format.h"

namespace karvo::current {
namespace {

using namespace testfix;

// Splits the first four orbital columns of the closed-shell sample into two spins: alpha takes C
// from its start with a count of 2, beta a copy that starts at column 2. VESPILO must therefore
// already hold a sample with at least four columns in C0. CL and CP are copied out first, so the
// arguments do not alias the state being rebuilt.
void make_unrestricted() {
  auto& V = VESPILO;
  const std::vector<double> C(V.mos.C0.begin(), V.mos.C0.begin() + std::size_t(V.counts.NBASIS) * 4);
  const std::vector<double> CL = V.c1.CL_PT, CP = V.c1.CP_PT;
  unrestricted_sample(C, 2, std::vector<double>(C.begin() + std::size_t(V.counts.NBASIS) * 2, C.end()),
                      2, CL, CP);
}

// The result is compared with the whole captured output, so spacing and the final newline count.
std::string unrecognised(int meth) {
  return "**ERROR: CTOCD method" + rt::fmt_i(meth, 6) + " non available\n";
}

// One row of the refusal table: setup runs on a freshly built closed-shell sample, then CDTDR is
// called with meth and must stop with this code and exactly this text.
struct Refusal {
  std::string what;
  std::function<void()> setup;
  int meth;
  int code;
  std::string out;
};

// The double spaces in these messages belong to the expected text and must not be tidied.
const std::string kNoLdm = "***ERROR: I-order angular density matrices  DL_PT not available\n";
const std::string kNoLdmU =
    "***ERROR: I-order angular density matrices  DL_PT alfa and beta not available\n";
const std::string kNoPdm = "***ERROR: I-order linear  density matrices  DP_PT not available\n";
const std::string kNoPdmU =
    "***ERROR: I-order linear  density matrices  DP_PT alfa and beta not available\n";
const std::string kNoLmo = "***ERROR: I-order angular momentum coefficients are not available\n";
const std::string kNoPmo = "***ERROR: I-order linear  momentum coefficients are not available\n";

// The helpers from here on return closures, so building the table changes nothing; VESPILO changes
// only when a row's setup is run.
auto dm() { return [] { VESPILO.switches.USE_DM = true; }; }
// Runs a, then b. Rows that need unrestricted data put unr() first, so that the later steps act on
// the data it built. Both closures are captured by value because they outlive this call.
auto both(std::function<void()> a, std::function<void()> b) {
  return [a, b] {
    a();
    b();
  };
}
// Serves both routes: the matrix is emptied and the flag lowered, while the coefficients in CL_PT
// stay. On the MO route the refusal thus has to come without the coefficients being absent.
auto no_L() {
  return [] {
    VESPILO.dm1.DL_PT.clear();
    VESPILO.avail.L_PT = false;
  };
}
auto no_LB() { return [] { VESPILO.dm1.DL_PTB.clear(); }; }
auto no_P() {
  return [] {
    VESPILO.dm1.DP_PT.clear();
    VESPILO.avail.P_PT = false;
  };
}
auto no_PB() { return [] { VESPILO.dm1.DP_PTB.clear(); }; }
auto unr() { return [] { make_unrestricted(); }; }
auto nothing() { return [] {}; }

std::vector<Refusal> refusals() {
  // The rows also fix the order of the checks. Code 11 with P missing stops with 28, not as an
  // unknown code, so data are checked before the code; with L and P both missing the stop is 23,
  // so L comes before P. Code 5 is unknown on the DM route although the MO route accepts it.
  std::vector<Refusal> t = {
      {"no data", [] { VESPILO.counts.RCS = VESPILO.counts.UNR = false; }, 0, 1,
       "***ERROR: no restricted or unrestricted data\n"},
      {"DM, no L", both(dm(), no_L()), 0, 23, kNoLdm},
      {"DM, unrestricted, no L", both(both(unr(), dm()), both(no_L(), no_LB())), 0, 23, kNoLdmU},
      {"DM, no P", both(dm(), no_P()), 1, 28, kNoPdm},
      {"DM, unrestricted, no P", both(both(unr(), dm()), both(no_P(), no_PB())), 4, 28, kNoPdmU},
      {"MO, no L", no_L(), 0, 23, kNoLmo},
      {"MO, no P", no_P(), 1, 28, kNoPmo},
      {"MO, no P, unknown code", no_P(), 11, 28, kNoPmo},
      {"MO, no L nor P", both(no_L(), no_P()), 11, 23, kNoLmo},
      {"DM, no L, unknown code", both(dm(), no_L()), 11, 23, kNoLdm},
      {"code 11", nothing(), 11, 1, unrecognised(11)},
      {"code -5", nothing(), -5, 1, unrecognised(-5)},
      {"DM, DJZ code", dm(), 5, 1, unrecognised(5)},
      {"DM, code 14", dm(), 14, 1, unrecognised(14)},
      {"DM, unrestricted, DJZ code", both(unr(), dm()), 5, 1, unrecognised(5)},
  };
  // Mostly near neighbours of accepted codes, such as 99 and 101 around 100 or 109 and 115 around
  // 110 to 114, so a range test that is one too wide shows up.
  for (int m : {-6, 15, 99, 101, 109, 115, 149, 155, 199, 201, 999, 1001, 1099, 1105, 1499, 1505})
    t.push_back({"unknown code", nothing(), m, 1, unrecognised(m)});
  // These codes are served with closed-shell data, so here the stop is 999 and not the
  // unknown-code message.
  for (int m : {5, 6, 7, 8, 9, 10, 12, 13, 14, 100, 110, 114, 150, 154, 200, 1000, 1100, 1104,
                1500, 1504})
    t.push_back({"unrestricted, MO-only code", unr(), m, 999, " Not available yet\n"});
  return t;
}

// The kernels work on global state, so each test starts from a new sample and a zero CDT_SHIFT.
class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    closed_shell_sample();
    CDT_SHIFT = {0.0, 0.0, 0.0};
  }
  void TearDown() override {
    // A test that ends before its own close would otherwise leave the unit open for the next one.
    if (R2D_UNIT.is_open()) R2D_UNIT.close();
    CDT_SHIFT = {0.0, 0.0, 0.0};  // the one kernel state that outlives a point
  }
};

TEST_F(Dispatcher, RefusesWhatTheDataOrTheCodeCannotServe) {
  for (const Refusal& c : refusals()) {
    // Setups change VESPILO for good, so each row needs its own fresh sample.
    closed_shell_sample();
    c.setup();
    double TA[36], TB[36], co[3] = {0, 0, 0};
    const auto s = capture_stop([&] { CDTDR(0.1, 0.2, 0.3, TA, TB, c.meth, co, false); });
    EXPECT_EQ(s.code, c.code) << c.what << " METH " << c.meth;
    EXPECT_EQ(s.out, c.out) << c.what << " METH " << c.meth;
  }
}

// CO is the one code that does not need the P data; JP then counts as zero
// and TA is TA_L whatever the origin.
TEST_F(Dispatcher, CommonOriginRunsWithoutLinearMomentumData) {
  const Vec3 r = sample_points()[0];
  // Taken while the sample is still whole; the comparison below relies on closed_shell_sample()
  // building the same data each time.
  const RefTerms ref = reference_terms(r);
  for (bool dm : {false, true}) {
    closed_shell_sample();
    VESPILO.switches.USE_DM = dm;
    no_P()();
    // The coefficients go too, so neither route has P data left to read.
    VESPILO.c1.CP_PT.clear();
    const Tensors t = cdt(r, 0, {1.0, -2.0, 0.5});
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(t.TA[tidx(j, c, 0)], ref.TAL[j][c], 1e-8) << dm;
  }
}

// Codes 5..8 on the MO route with closed-shell data reach the DJZ kernel,
// whose one origin serves the three field directions.
TEST_F(Dispatcher, DjzCodesReachTheirKernel) {
  for (int meth : {5, 6, 7, 8}) {
    const Tensors t = cdt(sample_points()[1], meth);
    (void)t;
    // GAUGE_SHIFT keeps what the last point left, which is why the tensors can be ignored:
    // directions 1 and 2 must hold the same origin as direction 0.
    for (int c = 1; c < 3; ++c)
      for (int a = 0; a < 3; ++a) EXPECT_EQ(GAUGE_SHIFT(c, 0, a), GAUGE_SHIFT(0, 0, a)) << meth;
  }
}

// Every MO-route code beyond the DJZ family reaches its own kernel.
TEST_F(Dispatcher, DensityAndDivergenceCodesReachTheirKernels) {
  using Kernel = void (*)(double, double, double, double*, double*, int, double*, bool);
  struct Route {
    int meth;
    Kernel k;
  };
  const Route routes[] = {{9, CDTDZ3},     {10, CDTDZ3},    {100, CDTDZ3},  {200, CDTDZ3},
                          {1000, CDTDZ3},  {12, CDTX2},     {13, CDTX2},    {110, CDTX1},
                          {114, CDTX1},    {1100, CDTX1},   {1104, CDTX1},  {150, CDTNUMD},
                          {154, CDTNUMD},  {1500, CDTNUMD}, {1504, CDTNUMD}};
  const Vec3 r = sample_points()[1];
  // Inside this loop rt is the table row and hides the namespace of that name.
  for (const Route& rt : routes) {
    Vec3 co = {0.1, 0.2, 0.3};
    Tensors direct;
    rt.k(r[0], r[1], r[2], direct.TA, direct.TB, rt.meth, co.data(), false);
    const Tensors routed = cdt(r, rt.meth, co);
    // A difference of exactly 0.0 is asked for, since both calls should run the same kernel on the
    // same input. Without derivatives only the first 9 entries are compared.
    EXPECT_EQ(rel_diff(routed.TA, direct.TA, 9), 0.0) << rt.meth;
    EXPECT_EQ(rel_diff(routed.TB, direct.TB, 9), 0.0) << rt.meth;
  }
  // Code 14 prints its diagnostic lines on the way.
  const auto s = capture_stop([&] { cdt(r, 14); });
  // A code of -1 means that the call returned without a stop.
  EXPECT_EQ(s.code, -1);
  EXPECT_NE(s.out.find(" divJN "), std::string::npos);
}

TEST_F(Dispatcher, RoutesByDataKindAndSwitch) {
  make_unrestricted();
  const Vec3 r = sample_points()[2];
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    Vec3 co = {0.1, 0.2, 0.3};
    Tensors direct;
    (dm ? UCTOCDDM : UCTOCDMO)(r[0], r[1], r[2], direct.TA, direct.TB, 2, co.data(), true);
    // With derivatives on, all 36 entries count: the 9 values and three blocks of 9 derivatives.
    const Tensors routed = cdt(r, 2, co, true);
    EXPECT_EQ(rel_diff(routed.TA, direct.TA, 36), 0.0);
    EXPECT_EQ(rel_diff(routed.TB, direct.TB, 36), 0.0);
  }
  // The switch routines follow USE_DM and check nothing, not even the
  // first-order flags.
  closed_shell_sample();
  // With these flags down CDTDR would stop with 23; CTOCD_R is called directly and must still run.
  VESPILO.avail.L_PT = VESPILO.avail.P_PT = false;
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    Vec3 co = {0.1, 0.2, 0.3};
    Tensors a, b;
    CTOCD_R(r[0], r[1], r[2], a.TA, a.TB, 3, co.data(), false);
    (dm ? CTOCDDM : CTOCDMO)(r[0], r[1], r[2], b.TA, b.TB, 3, co.data(), false);
    EXPECT_EQ(rel_diff(a.TA, b.TA, 9), 0.0);
  }
}

TEST_F(Dispatcher, RecordsPointAndOriginsInR2D) {
  const std::string path = ::testing::TempDir() + "cdtdr_R2D.bin";
  R2D_UNIT = rt::UnitFile::open(R2D_UNIT_NUMBER, path, rt::OpenStatus::Replace);
  const Vec3 co = {0.1, -0.2, 0.3};
  cdt(sample_points()[0], 0, co);  // R_2_D off: nothing written
  VESPILO.params.R_2_D = true;
  struct Point {
    Vec3 r;
    int meth;
  };
  // Code 0 takes one common origin, while codes 12 and 110, at k = 4 and 5, use a separate origin
  // for each field direction.
  const std::vector<Point> pts = {{sample_points()[0], 0}, {sample_points()[1], 3},
                                  {sample_points()[2], -1}, {sample_points()[3], 0},
                                  {sample_points()[1], 12},  {sample_points()[2], 110}};
  std::vector<GaugeShift> shifts;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    if (k == 3) {  // the L origin moved: CO records it instead of CO
      VESPILO.origins.ORIG_L = {0.5, 0.5, -0.5};
      VESPILO.switches.L_ORIGIN_OFF = true;
    }
    cdt(pts[k].r, pts[k].meth, co);
    // Copied after each point because the next call overwrites GAUGE_SHIFT.
    shifts.push_back(GAUGE_SHIFT);
  }
  R2D_UNIT.close();

  rt::UnitFile f = rt::UnitFile::open(R2D_UNIT_NUMBER, path, rt::OpenStatus::Old);
  for (std::size_t k = 0; k < pts.size(); ++k) {
    rt::RecordReader rec;
    ASSERT_TRUE(f.try_read(rec)) << k;
    // 96 bytes are 12 doubles: 3 coordinates, then 3 origin components for each of the 3 field
    // directions.
    ASSERT_EQ(rec.size(), 96u);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(rec.r8(), pts[k].r[a]);
    double first[3] = {};
    bool differ = false;
    for (int c = 0; c < 3; ++c)
      for (int a = 0; a < 3; ++a) {
        const double g = rec.r8();
        if (c == 0) first[a] = g;
        // Becomes true once a component departs from that of direction 0, so it is only judged at
        // c = 2, a = 2, after all nine have been read.
        differ = differ || g != first[a];
        if (k >= 4 && c == 2 && a == 2) {
          EXPECT_TRUE(differ) << "METH " << pts[k].meth << ": one origin per field direction";
        }
        EXPECT_EQ(g, shifts[k](c, 0, a));
        if (k == 0) {
          EXPECT_EQ(g, co[a]);
        }
        if (k == 3) {
          EXPECT_EQ(g, VESPILO.origins.ORIG_L[a]);
        }
      }
  }
  rt::RecordReader rec;
  // No seventh record: the call made before R_2_D was set left nothing in the file.
  EXPECT_FALSE(f.try_read(rec));
  f.close();

  // With R_2_D set and the unit closed the run stops naming it.
  const auto s = capture_stop([&] { cdt(pts[0].r, 0, co); });
  EXPECT_EQ(s.code, 1);
  EXPECT_NE(s.out.find("unit 77"), std::string::npos);
}

}  // namespace
}  // namespace karvo::current
