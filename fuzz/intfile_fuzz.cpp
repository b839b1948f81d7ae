// The integral file's readers: the three one-electron blocks, then the
// two-electron records in the rotation over the pieces up to the end entry;
// and the reads by ranges of the same pieces.
// Input: the number of pieces (1 byte: 1 + value mod 3), NBASIS (2 bytes,
// little-endian), then the pieces (fort.4, or fort.61 ..) as container parts.
#include <atomic>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "modules/frame/intfile.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("intfile");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int pieces = 1 + int(in.u8() % 3);
  const int nbasis = int(in.u16());
  std::vector<rt::UnitFile> units(static_cast<std::size_t>(pieces));
  for (int k = 0; k < pieces; ++k) {
    const int unit = frame::INT_UNIT(pieces, k);
    fuzz::put_file(rt::unit_file_name(unit).c_str(), in.part(k == pieces - 1));
  }
  static frame::ONE_RECORD one;
  static frame::TWO_RECORD two;
  try {
    std::vector<rt::UnitFile*> p;
    for (int k = 0; k < pieces; ++k) {
      units[std::size_t(k)] = rt::UnitFile::open(frame::INT_UNIT(pieces, k), rt::OpenStatus::Old);
      p.push_back(&units[std::size_t(k)]);
    }
    frame::INTEGRAL_FILE f(p, nbasis);
    f.rewind();
    double sum = 0.0;
    for (int b = 0; b < 3; ++b)
      f.read_block(one, [&](int i, int j, double v) {
        if (i < 1 || i > j || j > nbasis) __builtin_trap();
        sum += v;
      });
    f.begin_two();
    do f.read_two(two);
    while (!two.END);
    (void)sum;
  } catch (const rt::Stop&) {
  }
  // The ranges: a layout taken, its records handed over with labels that
  // address the basis, in three ranges of the partition.
  std::vector<std::string> names;
  for (int k = 0; k < pieces; ++k) names.push_back(rt::unit_file_name(frame::INT_UNIT(pieces, k)));
  frame::INTEGRAL_RANGES r;
  if (r.open(names, nbasis)) {
    static std::vector<unsigned char> buf(frame::INTEGRAL_RANGES::BUFFER);
    std::atomic<bool> bad{false};
    const int64_t nrec = r.records();
    for (int64_t a = 0; a < 3; ++a)
      r.read(a * nrec / 3, (a + 1) * nrec / 3, buf.data(), bad, [&](const frame::INTEGRAL_RANGES::RECORD& rec) {
        if (rec.COUNT < 0 || rec.COUNT > frame::INT_RECLEN) __builtin_trap();
        for (int e = 0; e < rec.COUNT; ++e) {
          const int32_t l1 = rec.l1(e), l2 = rec.l2(e);
          const int p = frame::LABEL_HI(l1), q = frame::LABEL_LO(l1), s = frame::LABEL_LO(l2);
          if (q < 1 || q > p || p > nbasis || s < 1 || frame::LABEL_HI(l2) > p) __builtin_trap();
        }
      });
  }
  return 0;
}
