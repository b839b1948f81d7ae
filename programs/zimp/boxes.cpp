// ZIMP's evaluations over the box: the tensor printout with its check of
// the derivatives of J^B, the scalar maps, the current map and the grid
// file.  Every evaluation runs its points through the point loop; a point's
// lines go out through the loop's per-block output (detail::say), so that
// they keep their place among the kernels' own lines for any thread count.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/cdtdr_block.h"
#include "analysis/current/jbdr.h"
#include "analysis/current/kernel_lines.h"
#include "analysis/current/pointloop.h"
#include "analysis/current/scalars.h"
#include "analysis/data/vespilo.h"
#include "programs/zimp/zimp.h"
#include "runtime/format.h"
#include "runtime/protect.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::zimp {
namespace {

using current::tidx;
using data::VESPILO;

// The largest signed 32-bit integer. Points are still counted in 64 bits, so index arithmetic
// below this limit cannot overflow.
constexpr std::int64_t kMaxPoints = 2147483647;

// The points of the box, x outermost and z innermost; along each axis the
// coordinate starts at MIN and grows by STEP after every point.
struct Box {
  // A default Box has a total of 0, and the point loops then do nothing. It is the answer both for
  // an empty axis and for a box that is too large.
  std::int64_t n[3] = {0, 0, 0};
  std::vector<double> c[3];
  std::int64_t total = 0;
  void point(std::int64_t p, double& x, double& y, double& z) const {
    // With n = {2, 3, 4}, point 17 gives iz = 17 % 4 = 1, iy = 4 % 3 = 1 and ix = 17 / 12 = 1. The
    // counts must not be zero, which holds for any box with points in it.
    const std::int64_t iz = p % n[2], iy = (p / n[2]) % n[1], ix = p / (n[2] * n[1]);
    x = c[0][std::size_t(ix)];
    y = c[1][std::size_t(iy)];
    z = c[2][std::size_t(iz)];
  }
};

Box make_box(const ZimpSettings& s, bool rounded, const char* what) {
  Box b;
  // The product is first formed in double: three axes near the limit would give about 2 to the
  // power 93, far beyond a 64-bit integer.
  double total = 1.0;
  for (int a = 0; a < 3; ++a) {
    b.n[a] = axis_count(s.MIN[a], s.MAX[a], s.STEP, rounded);
    total *= double(b.n[a]);
  }
  if (total > double(kMaxPoints)) {
    rt::lprint(std::string(what) + ": the box holds more than 2147483647 points; nothing is evaluated");
    return Box{};
  }
  // The integer product is exact and cannot overflow now that the limit has been tested.
  b.total = b.n[0] * b.n[1] * b.n[2];
  if (b.total == 0) return Box{};
  for (int a = 0; a < 3; ++a) {
    b.c[a].resize(std::size_t(b.n[a]));
    // The coordinates are sums of steps and not MIN + i * STEP. The two can differ in the last
    // digits, so changing the form would change printed values and results.
    double v = s.MIN[a];
    for (std::int64_t i = 0; i < b.n[a]; ++i) {
      b.c[a][std::size_t(i)] = v;
      v += s.STEP;
    }
  }
  return b;
}

[[noreturn]] void not_finite(const std::string& what, double x, double y, double z) {
  rt::lprint("ZIMP: " + what + " at the point", x, y, z, "is not finite");
  rt::stop(1);
}
// Stops the run at the first infinity or NaN among the n values and reports the point. Callers
// pass just the part of an array that has been filled.
void finite(const double* v, int n, const char* what, double x, double y, double z) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(v[k])) not_finite(what, x, y, z);
}

void say(const std::string& s) { current::detail::say(s); }

// R2D.bin on unit 77 around an evaluation while R_2_D is on; the file takes
// the evaluation's records when it closes on the normal path.
class R2dFile {
 public:
  // The flag is remembered, so the closing steps depend on whether this object opened the unit and
  // not on the later state of R_2_D.
  R2dFile() : on_(VESPILO.params.R_2_D) {
    if (on_)
      current::R2D_UNIT =
          rt::UnitFile::open(current::R2D_UNIT_NUMBER, "R2D.bin", rt::OpenStatus::Unknown);
  }
  ~R2dFile() {
    // A stop unwinds the stack and arrives here with the unit still open, so the records are
    // discarded. After a normal close() the unit is no longer open and nothing is left to do.
    if (on_ && current::R2D_UNIT.is_open()) current::R2D_UNIT.abort();  // a stop inside
  }
  // A copy would close or abort the same global unit a second time.
  R2dFile(const R2dFile&) = delete;
  R2dFile& operator=(const R2dFile&) = delete;
  void close() {
    if (on_ && current::R2D_UNIT.is_open()) current::R2D_UNIT.close();
  }

 private:
  bool on_;
};

// R_2_D off for the maps, whose evaluations leave no records.
class NoRecords {
 public:
  // The saved value is put back by the destructor, also when a stop leaves the map early, so a
  // later evaluation finds the setting unchanged.
  NoRecords() : saved_(VESPILO.params.R_2_D) { VESPILO.params.R_2_D = false; }
  ~NoRecords() { VESPILO.params.R_2_D = saved_; }
  NoRecords(const NoRecords&) = delete;
  NoRecords& operator=(const NoRecords&) = delete;

 private:
  bool saved_;
};

bool differenced(int METH) { return (METH >= 150 && METH <= 154) || (METH >= 1500 && METH <= 1504); }

// The analytic derivatives of J^B against central differences of step H.
void deriv_check(const ZimpSettings& s, double x, double y, double z) {
  // Called for one point from inside the loop. The call order matters: for the differenced methods
  // the first JBDR call prepares the shift, the displaced calls use it, and the last call delivers
  // the analytic values.
  double co[3] = {s.CO[0], s.CO[1], s.CO[2]};
  double J[12];
  int M = s.METH;
  if (differenced(s.METH)) {
    // Leaves CDT_SHIFT at this point for the codes whose values it differentiates.
    current::JBDR(x, y, z, J, s.B, s.JCMP, s.METH, co, false);
    // The displaced points are evaluated with another code: 150 to 154 become 110 to 114 and 1500
    // becomes 1100, while 1501 to 1504 keep their own.
    if (s.METH <= 154)
      M = s.METH - 40;
    else if (s.METH == 1500)
      M = 1100;
  }
  double num[3][3];
  const double r[3] = {x, y, z};
  for (int l = 0; l < 3; ++l) {
    double rm[3] = {r[0], r[1], r[2]}, rp[3] = {r[0], r[1], r[2]};
    // The two points lie H apart, half a step to either side, which is why the difference is
    // divided by H and not 2H. With H = 0.01 and x = 1 they are 0.995 and 1.005.
    rm[l] -= s.H / 2.0;
    rp[l] += s.H / 2.0;
    double Jm[12], Jp[12];
    current::JBDR(rm[0], rm[1], rm[2], Jm, s.B, s.JCMP, M, co, false);
    current::JBDR(rp[0], rp[1], rp[2], Jp, s.B, s.JCMP, M, co, false);
    for (int k = 0; k < 3; ++k) num[l][k] = (Jp[k] - Jm[k]) / s.H;
  }
  // Replaces J with the current in J[0] to J[2] and its derivatives after it: J[3l + k] is the
  // derivative of component k along x, y or z for l = 1, 2, 3.
  current::JBDR(x, y, z, J, s.B, s.JCMP, s.METH, co, true);
  finite(J, 12, "the analytic derivative of J^B", x, y, z);
  // A step H of zero would divide zero by zero, and the run would stop here.
  finite(&num[0][0], 9, "the numerical derivative of J^B", x, y, z);

  static const char* const row[4] = {"    ", "d/dx", "d/dy", "d/dz"};
  static const char* const comp[3] = {" JBx", " JBy", " JBz"};
  std::string t = "           analitico      numerico\n";
  for (int l = 0; l < 4; ++l)
    for (int k = 0; k < 3; ++k) {
      // Row 0 shows the current itself, which has no numerical counterpart, so the same value
      // fills both columns.
      const double a = J[3 * l + k], n = l == 0 ? J[k] : num[l - 1][k];
      t += std::string(row[l]) + comp[k] + rt::fmt_f(a, 15, 10) + rt::fmt_f(n, 15, 10) + "\n";
    }
  // The divergence takes the derivative of each component along its own axis: for l = 1, k = 0
  // that is index 3, for l = 2, k = 1 index 7, and for l = 3, k = 2 index 11.
  const double da = J[3] + J[7] + J[11], dn = num[0][0] + num[1][1] + num[2][2];
  t += " div JB " + rt::fmt_f(da, 15, 10) + rt::fmt_f(dn, 15, 10) + "\n";
  say(t);
}

void print_point(const ZimpSettings& s, double x, double y, double z) {
  say("X,Y,Z" + rt::fmt_f(x, 15, 10) + rt::fmt_f(y, 15, 10) + rt::fmt_f(z, 15, 10) + "\n");
  if (s.DERIV) deriv_check(s, x, y, z);
  // CDTDR takes a pointer it could write through, so each point gets its own copy of the origin
  // and the threads share no writable array.
  double co[3] = {s.CO[0], s.CO[1], s.CO[2]};
  double TA[36], TB[36];
  current::CDTDR(x, y, z, TA, TB, s.METH, co, false);
  // For a component outside 0 to 2 the point keeps its heading and any derivative check but prints
  // no tensor lines.
  if (s.JCMP < 0 || s.JCMP > 2) return;
  // Both parts are tested even if one is selected, because all three columns are printed.
  finite(TA, 9, "the current density tensor", x, y, z);
  finite(TB, 9, "the current density tensor", x, y, z);
  std::string t;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double a = TA[tidx(i, j, 0)], b = TB[tidx(i, j, 0)];
      const double v = s.JCMP == 0 ? a + b : s.JCMP == 1 ? a : b;
      t += "Jp,Jd,J" + rt::fmt_i(i + 1, 3) + rt::fmt_i(j + 1, 3) + rt::fmt_es(a, 18, 10) + rt::fmt_es(b, 18, 10) +
           rt::fmt_es(v, 18, 10) + "\n";
    }
  say(t);
}

// Selects 0 for the sum, 1 for the first part and 2 for the second. Other values would also fall
// to the second, so the caller excludes them beforehand.
double part(int JCMP, const double* TA, const double* TB, int e) {
  return JCMP == 0 ? TA[e] + TB[e] : JCMP == 1 ? TA[e] : TB[e];
}

}  // namespace

std::int64_t axis_count(double lo, double hi, double step, bool rounded) {
  // Written as a negated comparison so that a NaN step also gives no points.
  if (!(step > 0.0)) return 0;
  // The rounded count takes the nearest whole number of steps and the other one stops within the
  // range. From 0 to 1 by 0.35, 2.857 + 1.5 gives 4 points, the last at 1.05, while 1.35 / 0.35 =
  // 3.857 gives 3, the last at 0.70.
  const double q = rounded ? (hi - lo) / step + 1.5 : (hi - lo + step) / step;
  if (!(q >= 1.0)) return 0;  // NaN too
  // Converting a double beyond the integer range is undefined, so it is capped before the cast.
  // One more than the limit is enough for make_box to refuse the box.
  if (q > double(kMaxPoints)) return kMaxPoints + 1LL;
  return std::int64_t(q);
}

void printout(const ZimpSettings& s) {
  // Opened before the loop, whose kernels may write records, and closed after it. If a point stops
  // the run, close() is not reached and the destructor aborts the file.
  R2dFile r2d;
  const Box box = make_box(s, true, "the printout");
  current::point_loop(box.total, [&](std::int64_t p) {
    double x, y, z;
    box.point(p, x, y, z);
    print_point(s, x, y, z);
  });
  r2d.close();
}

void scalar_map(const ZimpSettings& s, Action which, int KVAR) {
  NoRecords off;
  // The maps use the unrounded count, while the printout and the grid file round, so the same
  // limits can give a different number of points.
  const Box box = make_box(s, false, "the scalar map");
  current::point_loop(box.total, [&](std::int64_t p) {
    double x, y, z;
    box.point(p, x, y, z);
    double co[3] = {s.CO[0], s.CO[1], s.CO[2]};
    double v = 0.0;
    switch (which) {
      case Action::AACID: v = current::AACID(x, y, z, 0, s.METH, co, KVAR); break;
      case Action::OJSCAL: v = current::OJSCAL(x, y, z, 0, s.METH, co, KVAR); break;
      case Action::AAVT: v = current::AAVT(x, y, z, 0, s.METH, co, KVAR); break;
      // The remaining actions, OVSCAL among them, end here, so a new scalar needs its own case.
      default: v = current::OVSCAL(x, y, z, 0, s.METH, co, KVAR); break;
    }
    if (!std::isfinite(v)) not_finite("the scalar", x, y, z);
    say(rt::fmt_f(x, 13, 7) + rt::fmt_f(y, 13, 7) + rt::fmt_f(z, 13, 7) + rt::fmt_es(v, 26, 16) + "\n");
  });
}

void current_map(const ZimpSettings& s) {
  NoRecords off;
  const Box box = make_box(s, false, "JB");
  current::point_loop(box.total, [&](std::int64_t p) {
    double x, y, z;
    box.point(p, x, y, z);
    double co[3] = {s.CO[0], s.CO[1], s.CO[2]};
    double J[12];
    current::JBDR(x, y, z, J, s.B, s.JCMP, s.METH, co, s.DERIV);
    // Without DERIV just the three components are tested, since the other nine entries of J have
    // not been requested. With DERIV a bad derivative stops the run although the map prints the
    // current alone.
    finite(J, s.DERIV ? 12 : 3, s.DERIV ? "the current or its derivative" : "the current", x, y, z);
    say(rt::fmt_f(x, 10, 4) + rt::fmt_f(y, 10, 4) + rt::fmt_f(z, 10, 4) + rt::fmt_es(J[0], 16, 8) +
        rt::fmt_es(J[1], 16, 8) + rt::fmt_es(J[2], 16, 8) + "\n");
  });
}

namespace {

std::string preamble(const ZimpSettings& s) {
  const std::string stars(45, '*');
  std::string t = stars + "\n*************** Preamble ********************\n" + stars + "\n";
  const int nocc = VESPILO.counts.NOCC;
  t += "N. OCC. MOs =" + rt::fmt_i(nocc, 5) + "\nMO in the sum:\n";
  for (int m = 0; m < nocc; ++m) {
    t += rt::fmt_i(VESPILO.mos.SEL[std::size_t(m)], 3);
    // Breaks the line after 26 numbers and after the last one. Thirty orbitals give lines of 26
    // and 4, and exactly 26 give one line, because both conditions then meet in a single test.
    if (m % 26 == 25 || m == nocc - 1) t += "\n";
  }
  if (nocc <= 0) t += "\n";  // a write of no items is an empty record
  t += "CTOCD = " + rt::fmt_i(s.METH, 3) + rt::fmt_l(s.DERIV, 3) + "\n";
  auto e16 = [](double v) { return rt::fmt_es(v, 16, 8); };
  if (s.METH == 0) t += "CO = " + e16(s.CO[0]) + e16(s.CO[1]) + e16(s.CO[2]) + "\n";
  t += "Number of atoms =" + rt::fmt_i(VESPILO.counts.NATOM, 5) + "\n";
  for (int i = 0; i < VESPILO.counts.NATOM; ++i)
    t += rt::fmt_a(VESPILO.atoms.SYMB[std::size_t(i)], 6) + e16(data::COORD(0, i)) + e16(data::COORD(1, i)) +
         e16(data::COORD(2, i)) + "\n";
  t += stars + "\n*************** J tensor grid ***************\n" + stars + "\n";
  t += "In the following, for each spatial point of\ncoordinates generated according to  \n";
  auto e14 = [](double v) { return rt::fmt_es(v, 14, 6); };
  static const char* const axis[3] = {"for x=", "for y=", "for z="};
  for (int a = 0; a < 3; ++a)
    t += std::string(axis[a]) + e14(s.MIN[a]) + " to" + e14(s.MAX[a]) + " step=" + e14(s.STEP) + "\n";
  t += "there will be three lines containing\n";
  t += "      Jxx   Jxy   Jxz\n      Jyx   Jyy   Jyz\n      Jzx   Jzy   Jzz\n";
  if (s.DERIV)
    t += "and other nine lines with the derivatives\n"
         "      Jxxx  Jxyx   Jxzx\n      Jyxx  Jyyx   Jyzx\n      Jzxx  Jzyx   Jzzx\n"
         "      Jxxy  Jxyy   Jxzy\n      Jyxy  Jyyy   Jyzy\n      Jzxy  Jzyy   Jzzy\n"
         "      Jxxz  Jxyz   Jxzz\n      Jyxz  Jyyz   Jyzz\n      Jzxz  Jzyz   Jzzz\n";
  t += stars + "\n";
  return t;
}

// A stream keeps its error state, so testing after the write also reports an earlier failure. Text
// may still wait in the buffer, which is why the close is tested too.
void write_text(std::ofstream& f, const std::string& t, const std::string& name) {
  f.write(t.data(), std::streamsize(t.size()));
  if (!f) {
    rt::lprint("ZIMP: I/O error writing the grid file " + name);
    rt::stop(1);
  }
}

}  // namespace

void grid_file(const ZimpSettings& s, const std::string& name) {
  // All text goes to a temporary path, and the requested name is taken by commit() at the very
  // end. A stop on the way therefore does not leave a partial grid under that name.
  rt::ProtectedPath grid(name);
  std::ofstream f(grid.temp_path(), std::ios::binary);
  if (!f) {
    rt::lprint("ZIMP: cannot open the grid file " + name);
    rt::stop(1);
  }
  R2dFile r2d;
  write_text(f, preamble(s), name);

  const Box box = make_box(s, true, "GR");
  const bool ider = s.DERIV;
  // One block of nine elements for the tensor, and three more for its derivatives along x, y and
  // z.
  const int nblocks = ider ? 4 : 1;
  // Chunks of whole blocks bound the text held at once.
  constexpr std::int64_t kChunk = 64 * current::POINT_BLOCK;
  std::vector<std::string> text;
  for (std::int64_t c0 = 0; c0 < box.total; c0 += kChunk) {
    const std::int64_t n = std::min(kChunk, box.total - c0);
    // One string per block, emptied for each chunk. The threads fill different strings and so need
    // no lock, and the vector must not change size while they run.
    text.assign(std::size_t(current::block_count(n)), std::string());
    current::point_blocks(n, [&](std::int64_t first, int count) {
      // The buffers belong to a thread and are reused from block to block. They are resized each
      // time because a block can be shorter than the one before.
      thread_local std::vector<double> X, Y, Z, TA, TB;
      X.resize(std::size_t(count));
      Y.resize(std::size_t(count));
      Z.resize(std::size_t(count));
      TA.resize(std::size_t(count) * current::CDT_BLOCK_STRIDE);
      TB.resize(std::size_t(count) * current::CDT_BLOCK_STRIDE);
      // The block's first point counts from the start of the chunk, so c0 is added to get the
      // point's place in the whole box.
      for (int k = 0; k < count; ++k) box.point(c0 + first + k, X[std::size_t(k)], Y[std::size_t(k)], Z[std::size_t(k)]);
      double co[3] = {s.CO[0], s.CO[1], s.CO[2]};
      current::CDTDR_BLOCK(X.data(), Y.data(), Z.data(), count, TA.data(), TB.data(), s.METH, co, ider);
      // Turns the first point into the block's place in text. With P for POINT_BLOCK, starts at 0,
      // P and 2P give 0, 1 and 2, and so do starts at 0, 1 and P + 1, where the first block is a
      // single point.
      const std::int64_t b = first == 0 ? 0 : 1 + (first - 1) / current::POINT_BLOCK;
      std::string& t = text[std::size_t(b)];
      // An unknown component leaves the block's text empty: the file then has its preamble and no
      // tensor lines, though the block has been evaluated.
      if (s.JCMP < 0 || s.JCMP > 2) return;
      for (int k = 0; k < count; ++k) {
        const double* a = TA.data() + std::size_t(k) * current::CDT_BLOCK_STRIDE;
        const double* bb = TB.data() + std::size_t(k) * current::CDT_BLOCK_STRIDE;
        // Tests the selected component over all the elements about to be printed, 9 or 36 of them,
        // before any line of this point is added.
        for (int e = 0; e < 9 * nblocks; ++e)
          if (!std::isfinite(part(s.JCMP, a, bb, e)))
            not_finite(ider ? "the current density tensor or its derivative" : "the current density tensor",
                       X[std::size_t(k)], Y[std::size_t(k)], Z[std::size_t(k)]);
        // Writes three lines for the tensor, then three for each derivative, in the order the
        // preamble announces: 3 lines per point, or 12 with derivatives.
        for (int m = 0; m < nblocks; ++m)
          for (int i = 0; i < 3; ++i)
            t += rt::fmt_es(part(s.JCMP, a, bb, tidx(i, 0, m)), 25, 16) +
                 rt::fmt_es(part(s.JCMP, a, bb, tidx(i, 1, m)), 25, 16) +
                 rt::fmt_es(part(s.JCMP, a, bb, tidx(i, 2, m)), 25, 16) + "\n";
      }
    });
    // Written by one thread after all blocks of the chunk are done, so the file follows the order
    // of the box whatever the thread count.
    for (const std::string& t : text) write_text(f, t, name);
  }
  r2d.close();
  // Closing sends out what is still buffered, so a full disk may show up just here. The test has
  // to come before commit(), or an incomplete file would take the final name.
  f.close();
  if (!f) {
    rt::lprint("ZIMP: I/O error closing the grid file " + name);
    rt::stop(1);
  }
  grid.commit();
}

}  // namespace karvo::zimp
