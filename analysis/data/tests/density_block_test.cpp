/*
 * Holds the block density kernels to the per-point kernels by sending the same random points
 * through both. A Route pairs the two forms behind one signature, check_routes drives such pairs
 * over derivative orders, block sizes and vector paths, and count_mismatches compares the results.
 * Further tests cover the USE_DM switch, the Laplacian, edited data, refusals and threads. VESPILO
 * is global, so a test loads its wavefunction first and edits it afterwards.
 */
#include "analysis/data/density_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/data/density.h"
#include "analysis/data/gauval.h"
#include "analysis/data/tests/block_cases.h"
#include "analysis/data/tests/stop_capture.h"
#include "analysis/data/vespilo.h"
#include "runtime/parallel.h"

namespace karvo::data {
namespace {

using namespace testing_support;

// Sum of the powers of x, y and z in derivative k: 0 for the value, 1 for components 1 to 3, 2 for
// 4 to 9 and 3 for 10 to 19.
int order_of(int k) { return COMP[k].nx + COMP[k].ny + COMP[k].nz; }

// got[k * np + p] against want[p][k] within 1e-13 (|value| + m), m the
// largest magnitude of the same derivative order at the point.  The spin
// density is a difference of the two spins' densities, and its rounding is
// that of their size: for it the total density's elements count in m too.
int count_mismatches(const std::vector<double>& got, const std::vector<std::vector<double>>& want,
                     int nc, const std::string& what,
                     const std::vector<std::vector<double>>* total = nullptr) {
  const int np = int(want.size());
  int bad = 0;
  for (int p = 0; p < np; ++p) {
    // One scale per derivative order, because a component can vanish by symmetry while its
    // neighbours do not: for a gradient (0, 0.5, 0.2) the x component may be off by 1e-13 * 0.5 =
    // 5e-14, where a purely relative test would demand an exact zero.
    double m[4] = {};
    for (int k = 0; k < nc; ++k)
      m[order_of(k)] = std::max({m[order_of(k)], std::abs(want[p][k]),
                                 total ? std::abs((*total)[p][k]) : 0.0});
    for (int k = 0; k < nc; ++k) {
      const double g = got[std::size_t(k) * np + p], w = want[p][k];
      // Written as a test for success, so a NaN on either side fails it and is counted.
      if (std::abs(g - w) <= 1e-13 * (std::abs(w) + m[order_of(k)])) continue;
      if (++bad <= 5)
        ADD_FAILURE() << what << ": point " << p << " component " << k << ": block " << g
                      << ", per point " << w;
    }
  }
  return bad;
}

using PointKernel = std::function<void(double, double, double, double*, double*, int)>;
using BlockKernel = std::function<void(const Points&, int, double*, double*, int)>;

// One density routine in its per-point and its block form. Both callables take a rho and a spin
// pointer; the closed-shell adapters ignore the second, so it may be null there.
struct Route {
  std::string name;
  PointKernel point;
  BlockKernel block;
  bool spin;
};

// The MO route stays first: the orbital selection test picks element 0, here and in
// unrestricted_routes.
std::vector<Route> closed_routes() {
  return {
      {"RODRMO", [](double x, double y, double z, double* r, double*, int d) { RODRMO(x, y, z, r, d); },
       [](const Points& P, int n, double* r, double*, int d) {
         RODRMO_BLOCK(P.x.data(), P.y.data(), P.z.data(), n, r, d);
       },
       false},
      {"RODRDM", [](double x, double y, double z, double* r, double*, int d) { RODRDM(x, y, z, r, d); },
       [](const Points& P, int n, double* r, double*, int d) {
         RODRDM_BLOCK(P.x.data(), P.y.data(), P.z.data(), n, r, d);
       },
       false},
  };
}

std::vector<Route> unrestricted_routes() {
  return {
      {"URODR", [](double x, double y, double z, double* r, double* s, int d) { URODR(x, y, z, r, s, d); },
       [](const Points& P, int n, double* r, double* s, int d) {
         URODR_BLOCK(P.x.data(), P.y.data(), P.z.data(), n, r, s, d);
       },
       true},
      {"URODRDM",
       [](double x, double y, double z, double* r, double* s, int d) { URODRDM(x, y, z, r, s, d); },
       [](const Points& P, int n, double* r, double* s, int d) {
         URODRDM_BLOCK(P.x.data(), P.y.data(), P.z.data(), n, r, s, d);
       },
       true},
  };
}

// Every route, DERIV 0 to 3, blocks of 1, 7, 64, 128 and 200 points, on
// both vector paths.
void check_routes(const std::string& name, double extent, const std::vector<Route>& routes) {
  on_each_path([&](const char* path) {
    // The seed restarts for each path, so both paths see the same points. Within a path each
    // combination gets its own seed, 20 per route: 100 to 119 for the first route, 120 to 139 for
    // the second.
    unsigned seed = 100;
    for (const Route& r : routes)
      for (int deriv = 0; deriv <= 3; ++deriv)
        for (int np : {1, 7, 64, 128, 200}) {
          const int nc = NCOMP_OF_DERIV[deriv];
          const Points P = random_points(np, extent, seed++);
          // Point rows have room for the 20 components of DERIV 3 at any order; the block arrays
          // hold exactly nc rows of np values.
          std::vector<std::vector<double>> rho(np, std::vector<double>(20)), spin = rho;
          for (int p = 0; p < np; ++p) r.point(P.x[p], P.y[p], P.z[p], rho[p].data(), spin[p].data(), deriv);
          std::vector<double> brho(nc * std::size_t(np)), bspin(brho.size());
          r.block(P, np, brho.data(), bspin.data(), deriv);
          const std::string what = name + ", " + r.name + ", " + path + ", DERIV " +
                                   std::to_string(deriv) + ", " + std::to_string(np) + " points";
          EXPECT_EQ(count_mismatches(brho, rho, nc, what), 0) << what;
          if (r.spin) {
            // The total density sets the scale here: with a total of 10 and a spin density of
            // 1e-6, the allowance is about 1e-12 instead of 2e-19.
            EXPECT_EQ(count_mismatches(bspin, spin, nc, what + " spin", &rho), 0) << what;
          }
        }
  });
}

TEST(DensityBlock, ClosedShellRoutesEqualThePointKernels) {
  for (const BlockCase& c : closed_cases()) {
    c.load();
    check_routes(c.name, c.extent, closed_routes());
  }
}

TEST(DensityBlock, UnrestrictedRoutesEqualThePointKernels) {
  load_water_unrestricted();
  check_routes("water unrestricted", 3.5, unrestricted_routes());
}

// The MO route sums the selected orbitals only, as RODRMO and URODR do.
TEST(DensityBlock, OrbitalSelectionAsThePointKernels) {
  load_water_closed();
  VESPILO.mos.SEL[1] = 0;
  VESPILO.mos.SEL[3] = 0;
  check_routes("water, orbitals 2 and 4 left out", 3.0, {closed_routes()[0]});
  load_water_unrestricted();
  VESPILO.mos.SEL[0] = 0;  // an alpha orbital
  // Beta columns start after the 5 alpha ones, so column 7 is the third beta orbital.
  VESPILO.mos.SEL[7] = 0;  // a beta orbital
  check_routes("unrestricted water, two orbitals left out", 3.0, {unrestricted_routes()[0]});
}

// The switch routines follow USE_DM, and the Laplacian is RODRX's, with its
// DERIV 2 results, for both kinds of data.
TEST(DensityBlock, SwitchesAndLaplacianAsThePointKernels) {
  struct Data {
    std::string name;
    std::function<void()> load;
  };
  const Data data[] = {{"benzene", load_benzene},
                       {"water", load_water_closed},
                       {"water unrestricted", load_water_unrestricted}};
  for (const Data& d : data) {
    d.load();
    const bool rcs = VESPILO.counts.RCS;
    for (bool dm : {false, true}) {
      // Set after the load, since load_benzene replaces VESPILO as a whole and would reset the
      // switch.
      VESPILO.switches.USE_DM = dm;
      on_each_path([&](const char* path) {
        const int np = 75;
        const Points P = random_points(np, 3.5, dm ? 5 : 6);
        std::vector<std::vector<double>> rho(np, std::vector<double>(20)), spin = rho,
            lap(np, std::vector<double>(1)), hess(np, std::vector<double>(10));
        for (int p = 0; p < np; ++p) {
          if (rcs)
            RODR(P.x[p], P.y[p], P.z[p], rho[p].data(), 1);
          else
            URODRX(P.x[p], P.y[p], P.z[p], rho[p].data(), spin[p].data(), 1);
          lap[p][0] = RODRX(P.x[p], P.y[p], P.z[p]);
          // RODRX leaves its 10 DERIV 2 components in KERNEL_SCRATCH, and the call for the next
          // point overwrites them, so they are copied at once.
          std::copy(KERNEL_SCRATCH.rhox.begin(), KERNEL_SCRATCH.rhox.begin() + 10, hess[p].begin());
        }
        const std::string what = d.name + (dm ? ", DM" : ", MO") + ", " + path;
        std::vector<double> b(4 * np), bs(4 * np), blap(np), bhess(10 * np), bspin(10 * np);
        if (rcs)
          RODR_BLOCK(P.x.data(), P.y.data(), P.z.data(), np, b.data(), 1);
        else
          URODRX_BLOCK(P.x.data(), P.y.data(), P.z.data(), np, b.data(), bs.data(), 1);
        EXPECT_EQ(count_mismatches(b, rho, 4, what), 0);
        if (!rcs) {
          EXPECT_EQ(count_mismatches(bs, spin, 4, what + " spin", &rho), 0);
        }
        RODRX_BLOCK(P.x.data(), P.y.data(), P.z.data(), np, blap.data(), bhess.data(), bspin.data());
        EXPECT_EQ(count_mismatches(bhess, hess, 10, what + " Hessian"), 0);
        // The Laplacian's scale: the largest second derivative it sums.
        for (int p = 0; p < np; ++p) {
          // Components 4 to 6 are the xx, yy and zz derivatives. If they are 5, -3 and -2, the sum
          // is 0 but carries rounding of the size of 5, so 5e-13 is allowed.
          const double m = std::max({std::abs(hess[p][4]), std::abs(hess[p][5]), std::abs(hess[p][6])});
          EXPECT_NEAR(blap[p], lap[p][0], 1e-13 * (std::abs(lap[p][0]) + m)) << what << " point " << p;
        }
        // Without arrays for them, the DERIV 2 results stay in the workspace.
        std::vector<double> lap2(np);
        RODRX_BLOCK(P.x.data(), P.y.data(), P.z.data(), np, lap2.data());
        EXPECT_EQ(lap2, blap);
        // The workspace holds the results of this thread's last call, so it is read before another
        // block call. Its rhox has the layout of bhess: 10 rows of np values, 750 in all.
        const DensityWorkspace& W = thread_density_workspace();
        EXPECT_TRUE(std::equal(bhess.begin(), bhess.end(), W.rhox.begin()));
      });
    }
    VESPILO.switches.USE_DM = false;
  }
}

// The workspace keeps the full density matrices between calls; an edit of
// the packed ones, or an orbital coefficient, is seen at the next call.
TEST(DensityBlock, EditedDataAreSeen) {
  load_water_closed();
  const Points P = random_points(20, 3.0, 31);
  std::vector<double> b(4 * 20);
  // These calls come before the edit so that the workspace already holds matrices built from the
  // old data; without them a stale copy could not show up. Their results are discarded.
  RODRDM_BLOCK(P.x.data(), P.y.data(), P.z.data(), 20, b.data(), 1);
  RODRMO_BLOCK(P.x.data(), P.y.data(), P.z.data(), 20, b.data(), 1);
  // The two edits are independent, so D0 no longer matches C0. The test allows this, as each route
  // is compared with the point kernel that reads the same data.
  VESPILO.dm0.D0[pk(3, 1)] += 0.2;
  VESPILO.mos.C0[5] -= 0.3;
  for (const Route& r : closed_routes()) {
    std::vector<std::vector<double>> rho(20, std::vector<double>(20));
    for (int p = 0; p < 20; ++p) r.point(P.x[p], P.y[p], P.z[p], rho[p].data(), nullptr, 1);
    r.block(P, 20, b.data(), nullptr, 1);
    EXPECT_EQ(count_mismatches(b, rho, 4, r.name + " after the edit"), 0);
  }
}

// Each call breaks a precondition, and the text printed before the stop is compared in full. Order
// matters: arrays are cleared only after the checks that need them, and a fresh load restores
// them.
TEST(DensityBlock, RefusalsAsThePointKernels) {
  const double x = 0.1, y = 0.2, z = 0.3;
  double r[20], s[20];
  load_water_unrestricted();
  EXPECT_EQ(capture_stop([&] { RODRMO_BLOCK(&x, &y, &z, 1, r, 1); }).out,
            "***ERROR: not restricted closed shell data\n");
  EXPECT_EQ(capture_stop([&] { RODRDM_BLOCK(&x, &y, &z, 1, r, 1); }).out,
            "***ERROR: not restricted closed shell data\n");
  EXPECT_EQ(capture_stop([&] { URODR_BLOCK(&x, &y, &z, 1, r, s, 4); }).out,
            "# URODR: DERIV value not allowed\n");
  EXPECT_EQ(capture_stop([&] { URODRDM_BLOCK(&x, &y, &z, 1, r, s, -1); }).out,
            "# URODRDM: derivative not allowed\n");
  // DERIV is valid in the next call, so the missing beta matrix is what stops it.
  VESPILO.dm0.D0B.clear();
  EXPECT_EQ(capture_stop([&] { URODRDM_BLOCK(&x, &y, &z, 1, r, s, 1); }).out,
            "***ERROR: alpha and beta dens mat not allocated\n");
  load_water_closed();
  EXPECT_EQ(capture_stop([&] { URODR_BLOCK(&x, &y, &z, 1, r, s, 1); }).out,
            "***ERROR: not unrestricted data\n");
  EXPECT_EQ(capture_stop([&] { RODRMO_BLOCK(&x, &y, &z, 1, r, 5); }).out,
            "# RODRMO: derivative not allowed\n");
  VESPILO.dm0.D0.clear();
  EXPECT_EQ(capture_stop([&] { RODRDM_BLOCK(&x, &y, &z, 1, r, 1); }).out,
            "***ERROR: density matrix not allocated\n");
  VESPILO.mos.C0.clear();
  EXPECT_EQ(capture_stop([&] { RODRMO_BLOCK(&x, &y, &z, 1, r, 1); }).out,
            "***ERROR: MOs not allocated\n");
}

// Blocks of a plane handed out to every thread, each with its own
// workspace, give the serial values bit for bit.
TEST(DensityBlockThreads, ParallelBlocksEqualSerial) {
  // 1549 points, so that the last block is partial: (1549 + 63) / 64 gives 25 blocks, and block 24
  // starts at 1536 with 13 points.
  const int np = 64 * 24 + 13;
  for (int kind = 0; kind < 3; ++kind) {
    if (kind == 0) load_benzene();
    if (kind == 1) load_water_closed();
    if (kind == 2) load_water_unrestricted();
    const bool rcs = VESPILO.counts.RCS;
    const Points P = random_points(np, 4.0, 77 + kind);
    for (bool dm : {false, true}) {
      VESPILO.switches.USE_DM = dm;
      const int nblocks = (np + 63) / 64;
      auto run = [&](bool parallel, std::vector<double>& rho, std::vector<double>& lap) {
        rho.assign(4 * std::size_t(np), 0.0);
        lap.assign(np, 0.0);
        auto body = [&](std::int64_t b) {
          const int p0 = int(b) * 64, n = std::min(64, np - p0);
          std::vector<double> r(4 * n), s(4 * n);
          if (rcs)
            RODR_BLOCK(&P.x[p0], &P.y[p0], &P.z[p0], n, r.data(), 1);
          else
            URODRX_BLOCK(&P.x[p0], &P.y[p0], &P.z[p0], n, r.data(), s.data(), 1);
          // Block rows have stride n, those of the plane stride np: for block 1, component 2,
          // point 3, r[2 * 64 + 3] goes to rho[2 * 1549 + 64 + 3]. Blocks cover disjoint ranges of
          // points, so the writes need no lock.
          for (int k = 0; k < 4; ++k)
            for (int p = 0; p < n; ++p) rho[std::size_t(k) * np + p0 + p] = r[k * n + p];
          RODRX_BLOCK(&P.x[p0], &P.y[p0], &P.z[p0], n, &lap[p0]);
        };
        if (parallel)
          rt::parallel_for(nblocks, body);
        else
          rt::serial_for(nblocks, body);
      };
      std::vector<double> rho1, lap1, rhoN, lapN;
      run(false, rho1, lap1);
      run(true, rhoN, lapN);
      // Exact comparison is possible because no value is summed across blocks, so the order in
      // which threads finish cannot change a result.
      EXPECT_EQ(rho1, rhoN) << kind << (dm ? " DM" : " MO");
      EXPECT_EQ(lap1, lapN) << kind << (dm ? " DM" : " MO");
    }
    VESPILO.switches.USE_DM = false;
  }
}

}  // namespace
}  // namespace karvo::data
