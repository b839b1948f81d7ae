// QOFT's integrals of RHO and J(1,2) over a benzene box by both integrators
// at MAXPTS 10^6, on one thread and on every core: integrand calls per
// second beside the per-point and block rates of the same kernels in the
// same run, and the integrators' own time per call on a cheap integrand.
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/cdtdr_block.h"
#include "analysis/data/density.h"
#include "analysis/data/density_block.h"
#include "bench/benzene.h"
#include "programs/qoft/qoft.h"
#include "runtime/parallel.h"

namespace {

namespace q = karvo::qoft;
namespace cur = karvo::current;

// Sets the benzene data up once, then takes each quantity at each thread count through
// kernel_rates and both integrators, so calls per second can be read against the bare kernel rates
// printed just above them. The integrators reach their integrand through Counted, so the rates
// rest on points really evaluated and not on MAXPTS. A last loop puts a cheap exponential in the
// kernels' place and subtracts its separately measured cost, which leaves the integrators' own
// time. seconds() supplies the timings, from a clock that never steps back.
double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Forwards both entry points and tallies points on the way. It holds only a reference, so the
// wrapped integrand must outlive it, and the plain counter is exact only while one thread at a
// time enters value or block.
struct Counted : q::Integrand {
  q::Integrand& inner;
  long calls = 0;
  explicit Counted(q::Integrand& f) : inner(f) {}
  double value(int n, const double* x) override {
    ++calls;
    return inner.value(n, x);
  }
  void block(int n, int np, const double* x, double* f) override {
    // Adds points, not calls: one block of 128 counts the same as 128 calls of value.
    calls += np;
    inner.block(n, np, x, f);
  }
};

// quant -1 picks the density, any other value the tensor. nth is only printed; the caller must
// already have set the thread count.
void kernel_rates(int quant, int nth) {
  const int n = 20000;
  std::vector<double> X(n), Y(n), Z(n), out(36 * n), outb(36 * n);
  for (int i = 0; i < n; ++i) {
    // 37, 91 and 53 share no factor with 20000, so each axis visits all n of its steps once, in a
    // scattered order. For i = 1, X is -6 + 12 * 37 / 20000 = -5.9778.
    X[i] = -6 + 12.0 * ((i * 37) % n) / n;
    Y[i] = -6 + 12.0 * ((i * 91) % n) / n;
    Z[i] = -3 + 6.0 * ((i * 53) % n) / n;
  }
  double co[3] = {0, 0, 0};
  auto point = [&](std::int64_t p) {
    double rho[20], tb[36];
    if (quant == -1)
      out[p] = karvo::data::RODR(X[p], Y[p], Z[p], rho, 0);
    else
      cur::CDTDR(X[p], Y[p], Z[p], out.data() + 36 * p, tb, 0, co, false);
  };
  auto block = [&](std::int64_t b) {
    // The last block may be short: with n = 20000, b = 156 starts at 19968 and takes m = 32
    // points.
    const std::int64_t p = b * 128, m = std::min<std::int64_t>(128, n - p);
    double tb[36 * 128];
    if (quant == -1)
      karvo::data::RODR_BLOCK(X.data() + p, Y.data() + p, Z.data() + p, int(m), outb.data() + p, 0,
                              karvo::data::thread_density_workspace());
    else
      cur::CDTDR_BLOCK(X.data() + p, Y.data() + p, Z.data() + p, int(m), outb.data() + 36 * p, tb, 0, co, false);
  };
  const double tp = seconds([&] { karvo::rt::parallel_for(n, point, 128); });
  const double tb = seconds([&] { karvo::rt::parallel_for((n + 127) / 128, block); });
  std::printf("  kernels, %2d threads: per point %9.0f points/s, block %9.0f points/s\n", nth, n / tp, n / tb);
}

}  // namespace

int main() {
  bench::build_benzene(true);
  std::ifstream cpu("/proc/cpuinfo"), load("/proc/loadavg");
  std::string line, model = "unknown", avg;
  while (std::getline(cpu, line))
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  std::getline(load, avg);
  // Read before the loop below changes the OpenMP thread count.
  const int all = karvo::rt::thread_count();
  std::printf("machine: %s, %d threads, load average %s\n", model.c_str(), all, avg.c_str());
  std::printf("benzene 6-31G* (pseudo-random orbitals), box x,y in [-8, 8], z in [-4, 4], MAXPTS 10^6\n");

  for (int quant : {-1, 1}) {
    for (int nth : {1, all}) {
      omp_set_num_threads(nth);
      std::printf("%s:\n", quant == -1 ? "RHO" : "J(1,2) CO");
      kernel_rates(quant, nth);
      for (int imeth : {1, 2}) {
        q::QoftSettings s;
        s.QUANT = quant;
        s.ICOMP1 = 1;
        s.ICOMP2 = 2;
        s.IMETH = imeth;
        s.MINPTS = 1000;
        s.MAXPTS = 1000000;
        s.EPS = 1e-12;  // runs to MAXPTS
        const double lo[3] = {-8, -8, -4}, hi[3] = {8, 8, 4};
        // Workspace by method: ADADET gets 5 * (1 + 30303) = 151520 doubles, the other int(21 + 9
        // * 62.996) = 587.
        std::vector<double> w(imeth == 1 ? 5 * (1 + 1000000 / 33) : int(21 + 9 * std::pow(250000.0f, 1.0f / 3)));
        q::QoftIntegrand f(s);
        Counted c(f);
        double relerr, finest;
        int ifail = 0, minpts = s.MINPTS;
        const double t = seconds([&] {
          if (imeth == 1)
            q::ADADET(3, lo, hi, minpts, s.MAXPTS, c, s.EPS, relerr, int(w.size()), w.data(), finest, ifail);
          else
            q::MCINTEG_WRK(3, lo, hi, minpts, s.MAXPTS, c, s.EPS, relerr, int(w.size()), w.data(), finest, ifail);
        });
        std::printf("  %s, %2d threads: %8ld calls in %6.2f s, %9.0f calls/s (integral %.6f)\n",
                    imeth == 1 ? "ADADET" : "ADAMC ", nth, c.calls, t, c.calls / t, finest);
      }
    }
  }
  // The integrators alone: a cheap analytic integrand.
  omp_set_num_threads(1);
  q::FunctionIntegrand cheap([](int, const double* x) { return std::exp(-(x[0] * x[0] + x[1] * x[1] + x[2] * x[2])); });
  for (int imeth : {1, 2}) {
    const double lo[3] = {-3, -3, -3}, hi[3] = {3, 3, 3};
    std::vector<double> w(imeth == 1 ? 5 * (1 + 10000000 / 33) : 2000);
    Counted c(cheap);
    double relerr, finest;
    int ifail = 0, minpts = 0;
    const double t = seconds([&] {
      if (imeth == 1)
        q::ADADET(3, lo, hi, minpts, 10000000, c, 1e-15, relerr, int(w.size()), w.data(), finest, ifail);
      else
        q::MCINTEG_WRK(3, lo, hi, minpts, 10000000, c, 1e-15, relerr, int(w.size()), w.data(), finest, ifail);
    });
    // The integrand's own cost, measured apart.
    std::vector<double> x(3 * 4096), fv(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(double(i));
    // 1000 passes over 4096 points, divided by their product, give seconds per point; this is
    // taken from t / calls below before scaling to ns.
    const double te = seconds([&] {
      for (int r = 0; r < 1000; ++r) cheap.block(3, 4096, x.data(), fv.data());
    }) / (1000.0 * 4096);
    std::printf("%s own time per call (exp(-r^2), 10^7 calls): %.1f ns (integrand %.1f ns)\n",
                imeth == 1 ? "ADADET" : "ADAMC ", 1e9 * (t / c.calls - te), 1e9 * te);
  }
  return 0;
}
