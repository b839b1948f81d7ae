// The point kernels on several threads at once give, point by point, the
// bits a serial loop gives: every work area a kernel touches is its thread's.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/divergence.h"
#include "analysis/current/tests/cdt_fixture.h"
#include "analysis/data/density.h"
#include "analysis/data/gauval.h"
#include "runtime/parallel.h"

namespace karvo::current {
namespace {

using namespace testfix;
using data::VESPILO;

// Points around the sample molecule.
std::vector<Vec3> cloud(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  std::vector<Vec3> p(n);
  for (Vec3& r : p) r = {u(gen), u(gen), u(gen)};
  return p;
}

// Runs eval(i, out) for every point, each point's values in its own row of
// width w, serially and on 8 threads; the rows must agree bit for bit.
void expect_same_bits(const std::string& what, int n, int w,
                      const std::function<void(int, double*)>& eval) {
  std::vector<double> serial(std::size_t(n) * w, 0.0), threaded(serial.size(), 0.0);
  for (int i = 0; i < n; ++i) eval(i, serial.data() + std::size_t(i) * w);
  const int before = omp_get_max_threads();
  omp_set_num_threads(8);
  rt::parallel_for(n, [&](std::int64_t i) { eval(int(i), threaded.data() + std::size_t(i) * w); });
  omp_set_num_threads(before);
  for (int i = 0; i < n; ++i)
    if (std::memcmp(serial.data() + std::size_t(i) * w, threaded.data() + std::size_t(i) * w,
                    sizeof(double) * w) != 0) {
      ADD_FAILURE() << what << ": point " << i << " differs";
      return;
    }
}

// The tensor pair and the gauge origin the kernel left, 36 + 36 + 36 reals.
constexpr int kTensorWidth = 108;
void tensor_row(const Vec3& r, int meth, bool ider, double* out) {
  double co[3] = {0.1, -0.2, 0.3};
  CDT_SHIFT = {0.2, -0.1, 0.05};  // the thread's own, read by codes 110-114
  CDTDR(r[0], r[1], r[2], out, out + 36, meth, co, ider);
  for (int c = 0; c < 3; ++c)
    for (int m = 0; m < 4; ++m)
      for (int a = 0; a < 3; ++a) out[72 + c + 3 * (m + 4 * a)] = GAUGE_SHIFT(c, m, a);
}

struct Case {
  int meth;
  bool ider;
};

// The codes of the common kernels, with derivatives where they have them.
const std::vector<Case>& gauge_cases() {
  static const std::vector<Case> c = {
      {-4, false}, {-3, false}, {-2, false}, {-1, false}, {-1, true}, {0, false}, {0, true},
      {1, false},  {1, true},   {2, true},   {3, false},  {3, true},  {4, true}};
  return c;
}

// The MO-route families beyond the common kernels (closed shell only).
const std::vector<Case>& mo_family_cases() {
  static const std::vector<Case> c = {{5, false},   {5, true},    {6, true},     {7, false},
                                      {8, true},    {9, false},   {10, false},   {10, true},
                                      {100, false}, {200, false}, {1000, false}, {12, false},
                                      {13, true},   {110, true},  {1100, false}, {150, false},
                                      {1500, false}};
  return c;
}

class PointKernelThreads : public ::testing::Test {
 protected:
  void SetUp() override { pts_ = cloud(160, 7); }
  void TearDown() override {
    VESPILO.switches.USE_DM = false;
    CDT_SHIFT = {0.0, 0.0, 0.0};
  }

  void check_tensors(const std::string& label, const std::vector<Case>& cases) {
    for (const Case& c : cases)
      expect_same_bits(label + " METH " + std::to_string(c.meth) + (c.ider ? " IDER" : ""),
                       int(pts_.size()), kTensorWidth,
                       [&](int i, double* out) { tensor_row(pts_[i], c.meth, c.ider, out); });
  }

  std::vector<Vec3> pts_;
};

TEST_F(PointKernelThreads, ClosedShellDensitiesAndTensorsMatchASerialLoop) {
  closed_shell_sample(4, 11);
  const int n = int(pts_.size());
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    const std::string route = dm ? "DM" : "MO";
    for (int deriv = 0; deriv <= 3; ++deriv)
      expect_same_bits(route + " RODR " + std::to_string(deriv), n, 20, [&](int i, double* out) {
        data::RODR(pts_[i][0], pts_[i][1], pts_[i][2], out, deriv);
      });
    expect_same_bits(route + " RODRX", n, 21, [&](int i, double* out) {
      out[20] = data::RODRX(pts_[i][0], pts_[i][1], pts_[i][2]);
      std::memcpy(out, data::KERNEL_SCRATCH.rhox.data(), 20 * sizeof(double));
    });
    check_tensors(route, gauge_cases());
  }
  VESPILO.switches.USE_DM = false;
  check_tensors("MO", mo_family_cases());
}

TEST_F(PointKernelThreads, UnrestrictedDensitiesAndTensorsMatchASerialLoop) {
  closed_shell_sample(4, 11);
  const int na = 3, nbeta = 2;
  const std::vector<double> Ca = data::kfix::orthonormal_orbitals(na, 21);
  const std::vector<double> Cb = data::kfix::orthonormal_orbitals(nbeta, 22);
  const std::size_t n1 = std::size_t(VESPILO.counts.NBASIS) * (na + nbeta) * 3;
  unrestricted_sample(Ca, na, Cb, nbeta, random_vec(n1, 23), random_vec(n1, 24));
  const int n = int(pts_.size());
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    const std::string route = dm ? "DM" : "MO";
    for (int deriv = 0; deriv <= 3; ++deriv)
      expect_same_bits(route + " URODRX " + std::to_string(deriv), n, 40, [&](int i, double* out) {
        data::URODRX(pts_[i][0], pts_[i][1], pts_[i][2], out, out + 20, deriv);
      });
    check_tensors("unrestricted " + route, gauge_cases());
  }
}

}  // namespace
}  // namespace karvo::current
