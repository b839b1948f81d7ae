// The operator file's reader: the scan of its headers, the lookups by label
// and by prefix, and every entry loaded and read element by element.
// Input: NBASIS (2 bytes, little-endian), then fort.20.
#include <cmath>

#include "fuzz/fuzz_support.h"
#include "modules/frame/opfile.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

using namespace karvo;
namespace op = karvo::frame::opfile;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("opfile");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int nbasis = int(in.u16() % 1024);
  fuzz::put_file("fort.20", in.part(true));
  try {
    rt::UnitFile u = rt::UnitFile::open(op::UNIT, rt::OpenStatus::Old);
    const std::vector<op::Header> all = op::scan(u, nbasis);
    op::scan_prefix(u, "OP20", nbasis);
    double sum = 0.0;
    for (const op::Header& h : all) {
      const std::optional<op::Operator> o = op::load(u, h.label, nbasis);
      if (!o) __builtin_trap();  // scanned, so it must be found
      for (int c = 1; nbasis > 0 && c <= o->header.ncomp; ++c)
        for (int i = 1; i <= nbasis; ++i)
          for (int j = 1; j <= nbasis; ++j) sum += o->at(c, i, j, (i + j) % 2 == 0);
    }
    if (std::isnan(sum)) sum = 0.0;
  } catch (const rt::Stop&) {
  }
  return 0;
}
