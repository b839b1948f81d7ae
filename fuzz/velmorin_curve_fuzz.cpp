// VELMORIN's reading of the "curve" scratch file and the surface built from
// it.  Input: a surface type byte, a tolerance byte, then the file's bytes.
// Small inputs also check the bucketed crossing search against the plain
// double loop, record for record.
#include <cstdlib>
#include <cstring>

#include "analysis/graphics/textunit.h"
#include "fuzz/fuzz_support.h"
#include "programs/velmorin/vlm.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("velmorin_curve");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int type = in.u8() % 6;
  const double d = (in.u8() + 1) / 400.0;
  const std::string_view file = in.part(true);
  fuzz::put_file("curve", file);
  try {
    rt::UnitFile u = rt::UnitFile::open(8, "curve", rt::OpenStatus::Old);
    graphics::open_text_unit(7, "s.3d");
    velmorin::VLM_1_on(u, d, 10, type, 0.5, 40 * d, 32, false);
    graphics::discard_text_units();
    if (file.size() <= 4096) {
      velmorin::CurveStore cs;
      velmorin::read_curves(u, cs);
      velmorin::CrossRecords a, b;
      velmorin::find_crossings(cs, d, 10, true, a);
      velmorin::find_crossings(cs, d, 10, false, b);
      if (a.T() != b.T() || a.CNS != b.CNS ||
          (a.T() > 0 && std::memcmp(a.PNT.data(), b.PNT.data(), sizeof(a.PNT[0]) * a.PNT.size()) != 0))
        std::abort();
    }
  } catch (const rt::Stop&) {
    graphics::discard_text_units();
  }
  return 0;
}
