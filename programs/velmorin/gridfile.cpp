// BINARY_GRID_FILE (the -svcb copy of the grid and its EXTERNAL reader) and
// the CUBE_FILE for outside viewers.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <new>
#include <string>

#include "analysis/data/elements.h"
#include "analysis/data/vespilo.h"
#include "analysis/graphics/textunit.h"
#include "programs/velmorin/velmorin.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::velmorin {

namespace {

// Both unit numbers are used just within one call here: each writer or reader closes its unit
// before it returns.
constexpr int kGridUnit = 79;
constexpr int kCubeUnit = 1;
// A record is stored between two four-byte length markers. The 147 bytes are seven reals (56),
// three integers (12) and the title in the remaining 79, so a change to the header record has to
// change this number too.
constexpr std::uintmax_t kHeaderBytes = 4 + 147 + 4;
// Each grid value is a record of its own, so one point costs 16 bytes on disk.
constexpr std::uintmax_t kValueBytes = 4 + 8 + 4;

[[noreturn]] void fail(const std::string& what) {
  rt::lprint(what);
  rt::stop(1);
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// Counts both ends of the axis. The 1e-4 keeps the last point when rounding leaves hi - lo just
// under a multiple of delta: 0 to 1 by 0.25 gives trunc(5.0004) = 5.
std::int64_t axis_count(double lo, double hi, double delta) {
  const double n = std::trunc((hi + 1e-4 - lo + delta) / delta);
  // Written as a negated test so that NaN also gives 0.
  if (!(n > 0.0)) return 0;
  // Caught before the cast, which is undefined for a value beyond the 64-bit range; infinity ends
  // here as well.
  if (n > 9.2e18) return INT64_MAX;
  return std::int64_t(n);
}

// One header record, then one record per point with z running fastest. read_grid_file takes fields
// and points back in exactly this order, so the two have to change together.
void write_grid_file(const std::string& name, const Grid& g, const std::string& title) {
  rt::UnitFile u = rt::UnitFile::open(kGridUnit, name, rt::OpenStatus::Unknown);
  rt::RecordWriter w;
  w.r8(g.XMIN).r8(g.XMAX).r8(g.YMIN).r8(g.YMAX).r8(g.ZMIN).r8(g.ZMAX).r8(g.DELTA);
  w.i4(g.NX).i4(g.NY).i4(g.NZ).chars(title, GRID_TITLE_WIDTH);
  u.write(w);
  for (int i = 0; i < g.NX; ++i)
    for (int j = 0; j < g.NY; ++j)
      for (int k = 0; k < g.NZ; ++k) {
        // The writer is reused, and without the clear each record would still carry the values
        // before it.
        w.clear();
        w.r8(g.SCALAR_GRID[g.at(i, j, k)]);
        u.write(w);
      }
  u.close();
}

// Checks run from cheap to costly, and the storage is sized once the header agrees with itself and
// with the file length. Every failure stops the program, so a caller that gets control back has a
// full grid.
void read_grid_file(const std::string& name, Grid& g, std::string& title) {
  std::error_code ec;
  if (name.empty()) fail("VELMORIN: EXTERNAL: no grid file named");
  if (!std::filesystem::is_regular_file(name, ec)) fail("VELMORIN: the grid file " + name + " does not exist");
  // The overload with ec reports through it instead of throwing; ec is tested before size, which
  // means nothing after an error.
  const std::uintmax_t size = std::filesystem::file_size(name, ec);
  const std::string bad = "VELMORIN: the grid file " + name + " ";
  if (ec || size < kHeaderBytes) fail(bad + "is too short for its header");
  {
    // Both markers of the header record, before the unit reads it.
    std::ifstream f(name, std::ios::binary);
    unsigned char b[kHeaderBytes];
    f.read(reinterpret_cast<char*>(b), std::streamsize(kHeaderBytes));
    auto marker = [&b](int at) {
      return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
             std::uint32_t(b[at + 3]) << 24;
    };
    // The closing marker sits at 4 + 147 = 151. A short read leaves f false, which is tested
    // before the bytes are looked at.
    if (!f || marker(0) != 147 || marker(151) != 147) fail(bad + "does not begin with a grid header");
  }
  rt::UnitFile u = rt::UnitFile::open(kGridUnit, name, rt::OpenStatus::Old);
  rt::RecordReader r;
  if (!u.try_read(r) || r.size() != 147) fail(bad + "does not begin with a grid header");
  // The comma operator fixes the order of the reads, which must be that of write_grid_file.
  g.XMIN = r.r8(), g.XMAX = r.r8(), g.YMIN = r.r8(), g.YMAX = r.r8(), g.ZMIN = r.r8(), g.ZMAX = r.r8();
  g.DELTA = r.r8();
  const int nx = r.i4(), ny = r.i4(), nz = r.i4();
  title = r.chars(GRID_TITLE_WIDTH);
  for (double v : {g.XMIN, g.XMAX, g.YMIN, g.YMAX, g.ZMIN, g.ZMAX})
    if (!std::isfinite(v)) fail(bad + "holds a box that is not finite");
  // The negated comparison refuses NaN together with zero and negative steps, before the step is
  // used as a divisor.
  if (!(g.DELTA > 0.0) || !std::isfinite(g.DELTA)) fail(bad + "holds a grid step that is not positive");
  // The counts must be those axis_count yields for the box, so a box from 0 to 1 by 0.25 is
  // accepted with 5 and nothing else. As it returns no negative number, negative counts are
  // refused too.
  if (axis_count(g.XMIN, g.XMAX, g.DELTA) != nx || axis_count(g.YMIN, g.YMAX, g.DELTA) != ny ||
      axis_count(g.ZMIN, g.ZMAX, g.DELTA) != nz)
    fail(bad + "holds point counts that do not agree with its box");
  const std::uintmax_t points = std::uintmax_t(nx) * std::uintmax_t(ny) * std::uintmax_t(nz);
  // Whole value records left after the header are compared with the points: 5 x 5 x 5 needs 2000
  // bytes. A longer file passes, and the surplus is not read.
  if (nx > 0 && ny > 0 && nz > 0 && (size - kHeaderBytes) / kValueBytes < points)
    fail(bad + "holds fewer values than its " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
         std::to_string(nz) + " points");
  g.NX = nx, g.NY = ny, g.NZ = nz;
  try {
    g.SCALAR_GRID.assign(std::size_t(points), 0.0);
  } catch (const std::bad_alloc&) {
    rt::fput("(A)", " not allocated");
    rt::stop(1);
  }
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k) {
        // The length test above looks at bytes alone; a record can still have another size than
        // one real.
        if (!u.try_read(r) || r.size() != 8) fail(bad + "holds a value record that is not one real");
        g.SCALAR_GRID[g.at(i, j, k)] = r.r8();
      }
  u.close();
}

// Returns false without touching the file unless the answer starts with y or Y; end of input and
// an empty line count as no. Only the first character matters, so "yes" is accepted and " y" is
// not.
bool write_cube_file(const std::string& word, const Grid& g, std::istream& in) {
  const std::string name = rtrim(word) + ".cub";
  std::error_code ec;
  const bool exists = std::filesystem::exists(name, ec);
  rt::fput("(A, A, A)", exists ? "overwrite file: " : "write file: ", name, "? y/n");
  // The prompt has no effect if it is still in the buffer while getline waits.
  std::fflush(stdout);
  std::string line;
  if (!std::getline(in, line) || line.empty() || (line[0] != 'y' && line[0] != 'Y')) return false;
  using data::VESPILO;
  graphics::TextUnitScope scope;
  graphics::open_text_unit(kCubeUnit, name);
  auto out = [](std::string l) {
    while (!l.empty() && l.back() == '\n') l.pop_back();
    graphics::write_text_line(kCubeUnit, l);
  };
  out(rt::ld("Cube file generated by VELMORIN"));
  out(rt::ff("(A, I4, A, I4, A, I4)", " cube size =", g.NX, " *", g.NY, " *", g.NZ));
  const int natom = VESPILO.counts.NATOM;
  // Cube layout: atom count and origin, then for each axis its point count and step vector. The
  // vectors have one nonzero entry each because the box lies along the axes with a single step.
  out(rt::ff("(I4, 3F12.6)", natom, g.XMIN, g.YMIN, g.ZMIN));
  out(rt::ff("(I4, 3F12.6)", g.NX, g.DELTA, 0.0, 0.0));
  out(rt::ff("(I4, 3F12.6)", g.NY, 0.0, g.DELTA, 0.0));
  out(rt::ff("(I4, 3F12.6)", g.NZ, 0.0, 0.0, g.DELTA));
  for (int a = 0; a < natom; ++a) {
    std::string sym = VESPILO.atoms.SYMB[a];
    double am, im;
    int mn, z = 0;
    // Of the four results only z is used, the number written first on the atom's line.
    data::PESATO(sym, am, im, mn, z);
    out(rt::ff("(I4, 4F12.6)", z, 0.0, data::COORD(0, a), data::COORD(1, a), data::COORD(2, a)));
  }
  double sum = 0.0;
  for (int i = 0; i < g.NX; ++i)
    for (int j = 0; j < g.NY; ++j) {
      std::string l;
      for (int k = 0; k < g.NZ; ++k) {
        const double v = g.SCALAR_GRID[g.at(i, j, k)];
        sum += v;
        l += rt::fmt_es(v, 16, 8);
        // Five values of 16 characters fill a line, and the end of each z column closes it early:
        // NZ = 7 gives lines of 5 and 2 values.
        if (k % 5 == 4 || k == g.NZ - 1) {
          out(l);
          l.clear();
        }
      }
    }
  graphics::close_text_unit(kCubeUnit);
  const std::int64_t n = g.points();
  // The mean over all points written; an empty grid prints 0 instead of dividing by zero.
  rt::lprint("Cube Av = ", n > 0 ? sum / double(n) : 0.0);
  return true;
}

}  // namespace karvo::velmorin
