// WESKAR's point-list reader (HMPNTS), text and unformatted forms.  Input:
// a byte for the number of nuclei (0 to 3, at fixed places), then the
// list's bytes.
#include <cmath>
#include <cstdlib>

#include "analysis/data/vespilo.h"
#include "fuzz/fuzz_support.h"
#include "programs/weskar/nims.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("weskar_points");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int na = int(in.u8() % 4);
  // The global outlives each input, so it is rebuilt here; otherwise the push_back calls below
  // would pile up coordinates beyond NATOM.
  data::VESPILO = data::Vespilo{};
  data::VESPILO.counts.NATOM = na;
  const double at[3][3] = {{0, 0, 0}, {0, 0, 2}, {1.5, -1, 0.25}};
  for (int a = 0; a < na; ++a)
    for (int k = 0; k < 3; ++k) data::VESPILO.atoms.COORD.push_back(at[a][k]);
  fuzz::put_file("list", in.part(true));
  try {
    weskar::NisPoints p;
    const int n = weskar::HMPNTS("list", p);
    // A negative count is taken as zero, so only n = 0 passes then.
    if (n != p.NPTS || n < 0 || n > (p.count > 0 ? p.count : 0)) std::abort();
    // The array may be longer than the accepted points need; only its first 3n values are checked.
    if (p.NIS_POINTS.size() < 3 * std::size_t(n)) std::abort();
    for (int i = 0; i < n; ++i)
      for (int a = 0; a < na; ++a) {
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k) {
          const double v = p.NIS_POINTS[3 * std::size_t(i) + k];
          if (!std::isfinite(v)) std::abort();
          d2 += (v - at[a][k]) * (v - at[a][k]);
        }
        // An accepted point must keep clear of each nucleus in use: (0, 0, 1.9995) is 0.0005 from
        // the second one, so it aborts with na = 2 but passes with na = 1.
        if (!(std::sqrt(d2) > 0.001)) std::abort();
      }
  } catch (const rt::Stop&) {
  }
  return 0;
}
