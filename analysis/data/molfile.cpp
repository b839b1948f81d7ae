// Reader of the molecule file fort.3: centres, primitives, basis functions
// and the optional bond critical points.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "analysis/data/vespilo.h"
#include "analysis/data/vespilo_detail.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::data {

namespace detail {

namespace {
void skip_counted(rt::UnitFile& u, int64_t n) {
  if (n < 0 || n > INT32_MAX) {
    rt::lprint("# fort.3: bad record count", n);
    rt::stop(1);
  }
  u.skip(int(n));
}
}  // namespace

int skip_symmetry(rt::UnitFile& u, int nbasis) {
  skip_counted(u, int64_t(nbasis) + 6);
  rt::RecordReader r = u.read();
  const int a = r.i4(), b = r.i4(), c = r.i4(), d = r.i4();
  (void)b;
  if (a != 0) skip_counted(u, int64_t(c) + d + 4);
  r = u.read();
  return r.i4();
}

uint64_t file_bytes(const rt::UnitFile& u) {
  std::error_code ec;
  const uintmax_t n = std::filesystem::file_size(u.name(), ec);
  if (ec) u.fail("cannot take the file size: " + ec.message());
  return uint64_t(n);
}

}  // namespace detail

namespace {

// A bond-critical-point record at its shortest: the frame, a 6-character
// name and three reals.
constexpr uint64_t kBcpRecord = 8 + 6 + 3 * 8;

// Bytes of the file at most left after the record r: the file's size less
// the record and its frame (the record was read, so they are there).
uint64_t bytes_after(const rt::UnitFile& u, const rt::RecordReader& r) {
  const uint64_t size = detail::file_bytes(u), used = uint64_t(r.size()) + 8;
  return size > used ? size - used : 0;
}

// A centre record is the symbol and four reals; its length tells the
// symbol's width (items past the charge would come in whole reals).
int symbol_width(std::size_t bytes) {
  if (bytes >= 36 && (bytes - 32) % 8 == 4) return 4;
  if (bytes >= 38 && (bytes - 32) % 8 == 6) return 6;
  return 0;
}

const char* const kCoord[3] = {"x", "y", "z"};

// A real of a centre or primitive record; one that is not finite would pass
// every distance and screening test that compares with it.
double finite_real(rt::UnitFile& u, rt::RecordReader& r, const char* what, int index, const char* item) {
  const double v = r.r8();
  if (!std::isfinite(v)) {
    rt::lprint("# BASE: " + u.name() + ", " + what + " " + std::to_string(index + 1) + ": the " + item +
               " is not finite");
    rt::stop(1);
  }
  return v;
}

}  // namespace

void BASE(rt::UnitFile& u) {
  Vespilo& V = VESPILO;
  VespiloCounts& n = V.counts;
  const bool verbose = V.switches.VERBOSE;

  u.rewind();
  u.skip(1);
  int width = 6;
  if (n.NATOM > 0) {
    const rt::RecordReader r = u.read();
    width = symbol_width(r.size());
    if (width == 0) {
      rt::lprint("# BASE: centre record neither char*4 nor char*6, bytes:", int64_t(r.size()));
      rt::stop(1);
    }
    if (verbose)
      detail::put(width == 6 ? "# atomic center symbols are char*6"
                             : "# atomic center symbols are char*4");
  }

  u.rewind();
  u.skip(1);
  for (int i = 0; i < n.NATOM; ++i) {
    rt::RecordReader r = u.read();
    if (symbol_width(r.size()) != width) {
      rt::lprint("# BASE: centre record neither char*4 nor char*6, bytes:", int64_t(r.size()));
      rt::stop(1);
    }
    std::string s = r.chars(width);
    s.resize(6, ' ');
    V.atoms.SYMB[i] = s;
    for (int c = 0; c < 3; ++c) COORD(c, i) = finite_real(u, r, "centre", i, kCoord[c]);
    V.atoms.CHARGE[i] = finite_real(u, r, "centre", i, "nuclear charge");
  }

  for (int k = 0; k < n.NPRIM; ++k) {
    rt::RecordReader r = u.read();
    static const char* const item[5] = {"x", "y", "z", "exponent", "contraction coefficient"};
    for (int c = 0; c < 5; ++c) PRIM(k, c) = finite_real(u, r, "primitive", k, item[c]);
    if (!(PRIM(k, 3) > 0.0)) {
      rt::lprint("# BASE: " + u.name() + ", primitive " + std::to_string(k + 1) + ": the exponent", PRIM(k, 3),
                 "is not positive");
      rt::stop(1);
    }
  }

  VespiloBasis& b = V.basis;
  for (int i = 0; i < n.NBASIS; ++i) {
    rt::RecordReader r = u.read();
    const int centre = r.i4(), type = r.i4(), first = r.i4(), last = r.i4();
    if (type < 1 || type > N_GTYPE) {
      rt::lprint("BASE: TIPO NON PERMESSO", i + 1, type);
      rt::stop(1);
    }
    if (centre < 1 || centre > n.NATOM) {
      rt::lprint("BASE: CENTRO NON PERMESSO", i + 1, centre, n.NATOM);
      rt::stop(1);
    }
    // An empty or reversed range is refused as well: a function without
    // primitives would vanish from every sum without a word.
    if (first < 1 || last < first || last > n.NPRIM) {
      rt::lprint("BASE: PRIMITIVE NON PERMESSE", i + 1, first, last, n.NPRIM);
      rt::stop(1);
    }
    b.CENTRE[i] = centre - 1;
    b.TYPE[i] = type - 1;
    b.FIRST[i] = first - 1;
    b.LAST[i] = last - 1;
    const GType g = GTYPE_TABLE[type - 1];
    for (int k = first - 1; k < last; ++k) {
      b.LX[k] = g.lx;
      b.LY[k] = g.ly;
      b.LZ[k] = g.lz;
    }
  }

  // Past the symmetry section and the records up to the MO counts.
  const int k5 = detail::skip_symmetry(u, n.NBASIS);
  if (k5 < 0 || int64_t(k5) + n.NBASIS + 3 > INT32_MAX) {
    rt::lprint("# fort.3: bad record count", k5);
    rt::stop(1);
  }
  u.skip(k5 + n.NBASIS + 3);

  n.NBCP = 0;
  rt::RecordReader r;
  if (u.try_read(r)) {
    const int64_t first = r.i4();
    if (first < -int64_t(INT32_MAX)) {
      rt::lprint("# fort.3: bad record count", first);
      rt::stop(1);
    }
    if (first <= 0) {
      // A point is a record of a name and three reals: the count is held to
      // the records the rest of the file can hold before it sizes a table.
      const uint64_t nbcp64 = uint64_t(-first), room = bytes_after(u, r) / kBcpRecord;
      if (nbcp64 > room) {
        rt::lprint("# BASE: fort.3 cannot hold the bond critical points: NBCP, records at most",
                   int64_t(nbcp64), int64_t(room));
        rt::stop(1);
      }
      n.NBCP = int(nbcp64);
      const std::size_t na1 = detail::ext(n.NATOM) + 1, nbcp = std::size_t(n.NBCP);
      int st[4];
      st[0] = detail::alloc(V.atoms.BCP_NAME, nbcp, std::string(6, ' '));
      st[1] = detail::alloc(V.atoms.BCP_XYZ, 3 * nbcp);
      st[2] = detail::alloc(V.atoms.ASA_BCP, na1 * na1);
      st[3] = detail::alloc(V.atoms.RM_BCP, na1);
      if (st[0] + st[1] + st[2] + st[3] != 0) {
        detail::put("# BASE: error allocating BCP:" + rt::fmt_i(st[0], 5) + rt::fmt_i(st[1], 5) +
                    rt::fmt_i(st[2], 5) + rt::fmt_i(st[3], 5));
        rt::lprint("# BASE: counts of fort.3 NBCP, NATOM:", n.NBCP, n.NATOM);
        rt::stop(1);
      }
      for (int k = 0; k < n.NBCP; ++k) {
        rt::RecordReader p = u.read();
        V.atoms.BCP_NAME[k] = p.chars(6);
        for (int c = 0; c < 3; ++c) BCP_XYZ(c, k) = p.r8();
      }
    }
  }
  if (verbose) detail::put("# number of bond critical points " + rt::fmt_i(n.NBCP, 6));
}

}  // namespace karvo::data
