// The isosurface builder of VELMORIN, surface type 4, on a 41^3 grid of two
// overlapping Gaussians at the isovalue 0.5: the contour curves of one plot,
// then the whole surface with the plain double loop of the crossing search
// and with the bucketed search on one thread and on every core.  The
// records of the three are compared before any figure is printed.
#include <omp.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/graphics/textunit.h"
#include "programs/velmorin/velmorin.h"
#include "programs/velmorin/vlm.h"
#include "runtime/unitfile.h"

namespace fs = std::filesystem;
namespace vm = karvo::velmorin;
namespace rt = karvo::rt;

namespace {

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void keep_curves(rt::UnitFile& u) {
  u.rewind();
  rt::UnitFile c = rt::UnitFile::open(9, "curves.keep", rt::OpenStatus::Replace);
  rt::RecordReader r;
  while (u.try_read(r)) {
    rt::RecordWriter w;
    w.r8(r.r8()).r8(r.r8()).r8(r.r8()).i4(r.i4());
    c.write(w);
  }
  c.close();
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("vlm_bench." + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  vm::Grid g;
  g.XMIN = g.YMIN = g.ZMIN = -2.0;
  g.XMAX = g.YMAX = g.ZMAX = 2.0;
  g.DELTA = 0.1;
  g.NX = g.NY = g.NZ = 41;
  g.SCALAR_GRID.resize(41 * 41 * 41);
  for (int i = 0; i < 41; ++i)
    for (int j = 0; j < 41; ++j)
      for (int k = 0; k < 41; ++k) {
        const double x = -2 + 0.1 * i, y = -2 + 0.1 * j, z = -2 + 0.1 * k;
        g.SCALAR_GRID[g.at(i, j, k)] = std::exp(-((x - 0.4) * (x - 0.4) + y * y + z * z)) +
                                       std::exp(-((x + 0.4) * (x + 0.4) + y * y + z * z));
      }
  vm::PropertySettings s;
  s.TYPE = 0;
  vm::PLOT_CURVE_HOOK = keep_curves;
  // The plot's listing is not the figure.
  std::fflush(stdout);
  const int saved = ::dup(1), null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  vm::VELMORIN_PLOT(s, g, {0.5});
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(null);
  ::close(saved);
  vm::PLOT_CURVE_HOOK = nullptr;

  rt::UnitFile u = rt::UnitFile::open(8, "curves.keep", rt::OpenStatus::Old);
  vm::CurveStore cs;
  vm::read_curves(u, cs);
  std::size_t segs = 0;
  for (const auto& f : cs.fam)
    for (const vm::Curve& c : f)
      if (c.ATTIVA) segs += std::size_t(c.NP - 1 + (c.CHIUSA ? 1 : 0));
  const int all = omp_get_max_threads();
  const double d = 0.1 / 40;
  vm::CrossRecords ref, b1, bn;
  auto surface = [&](bool plain, int threads, vm::CrossRecords& r) {
    omp_set_num_threads(threads);
    karvo::graphics::open_text_unit(7, "s.3d");
    const double t = seconds([&] { vm::VLM_1_on(u, d, 10, 4, 0.5, 0.1, 32, plain); });
    karvo::graphics::close_text_unit(7);
    vm::find_crossings(cs, d, 10, plain, r);
    return t;
  };
  const double tp = surface(true, 1, ref);
  const double t1 = surface(false, 1, b1);
  const double tn = surface(false, all, bn);
  const bool same = ref.CNS == b1.CNS && ref.PNT == b1.PNT && ref.CNS == bn.CNS && ref.PNT == bn.PNT;
  std::FILE* out = stdout;
  std::fprintf(out, "vlm_bench: 41^3 grid, %zu segments, %d crossing records, records %s\n", segs, ref.T(),
               same ? "identical" : "DIFFER");
  std::fprintf(out, "  plain double loop, 1 thread   %9.3f s\n", tp);
  std::fprintf(out, "  bucketed search,   1 thread   %9.3f s\n", t1);
  std::fprintf(out, "  bucketed search, %2d threads   %9.3f s\n", all, tn);
  fs::current_path("/");
  fs::remove_all(dir);
  return same ? 0 : 1;
}
