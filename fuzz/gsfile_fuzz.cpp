// The stagnation-graph file reader (Read_GS, DUNVEX's -lgs): one or two
// files joined by "-", each point tested against the box, the least distance
// and the current.  Input: a flag byte (bit 0: two files; bits 1-7: the least
// distance in hundredths), then the first file as a container part and the
// second as the rest.  The current is an analytic field: zero where x < 0,
// else x, so that the current test keeps some points and drops others.
#include <string>

#include "analysis/data/vespilo.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graph/gs_field.h"
#include "analysis/graph/gs_file.h"
#include "fuzz/fuzz_support.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("gsfile");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::enter();
  fuzz::Input in(data, size);
  const unsigned flags = in.u8();
  const bool two = (flags & 1) != 0;
  const double dmin = double(flags >> 1) / 100.0;
  fuzz::put_file("a.gs", in.part(!two));
  if (two) fuzz::put_file("b.gs", in.part(true));
  static graph::GsFieldSeam seam;
  seam.current = [](const double* P, double* J) {
    for (int k = 0; k < 12; ++k) J[k] = 0.0;
    if (P[0] >= 0.0) J[0] = P[0];
  };
  seam.density = [](const double*) { return 1.0; };
  graph::GS_FIELD_SEAM = &seam;
  data::VESPILO.switches.LOADED = true;
  const double low[3] = {-5, -5, -5}, up[3] = {5, 5, 5}, B[3] = {0, 0, 1}, co[3] = {0, 0, 0};
  try {
    graph::Read_GS(two ? "a.gs-b.gs" : "a.gs", 1e-6, low, up, 0.2, B, 0, 2, co, 1e-8, dmin, 1, 1e-7);
  } catch (const rt::Stop&) {
  }
  graph::DeAlloca_GS();
  graph::GS_ARRAYS.NGS = 0;
  graph::GS_FIELD_SEAM = nullptr;
  return 0;
}
