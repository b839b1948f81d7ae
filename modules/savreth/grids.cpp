// The grid files: the current density as text (fort.50), the orbital
// density as records (fort.51), and the grid and symmetry record (fort.52).
//
// The grid loops run in chunks of a fixed number of points; the points of
// a chunk are shared out among the threads, each writing its own slot, and
// the chunk is then written (and checked) in loop order, so the files and
// the listing do not depend on the thread count and a stop at a point is
// the first such point's.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "modules/frame/finite.h"
#include "modules/savreth/savreth.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::savreth {

namespace {

using frame::out;

// Bounds the memory for slots whatever the grid size: 10000 points run as 4096, 4096 and 1808.
constexpr int64_t CHUNK = 4096;
constexpr int64_t GRAIN = 16;

// Holds bare pointers into the Wave, so its vectors must not be resized while the Basis is in use.
Basis basis_of(const Wave& w) {
  return Basis{w.NPRIM, w.NBASIS, w.PRIM.data(), w.LX.data(), w.LY.data(), w.LZ.data(), w.FIRST.data(),
               w.LAST.data()};
}

// Sets ROWS only when there are packed rows; CURRENT_AT_POINT takes the row loop if the pointer is
// set and the column loop otherwise. The pointers are borrowed from st, as in basis_of.
Orbitals orbitals_of(const SSTATE& st) {
  const Wave& w = st.w;
  Orbitals o{w.NOCC, w.C0.data(), w.CL.data(), w.CP.data(), w.MOSEL.data()};
  if (!st.ROWS.empty()) {
    o.ROWS = st.ROWS.data();
    o.NSEL = st.NSEL;
  }
  return o;
}

// The point of loop index idx, turned into the molecule's frame.
struct GridWalk {
  std::array<double, 3> lo{}, step{};
  int64_t ny = 0, nz = 0;
  std::array<double, 9> rot{};
  // z runs fastest and x slowest. With ny = 3 and nz = 4, index 17 gives ix = 17 / 12 = 1, iy = 4
  // % 3 = 1 and iz = 1. The grid position is then multiplied by ROT, stored by columns. A zero
  // count would divide by zero, but the total is then zero too and the loops never get here.
  void point(int64_t idx, double P[3]) const {
    const int64_t ix = idx / (ny * nz), iy = (idx / nz) % ny, iz = idx % nz;
    const double r[3] = {lo[0] + double(ix) * step[0], lo[1] + double(iy) * step[1], lo[2] + double(iz) * step[2]};
    for (int i = 0; i < 3; ++i)
      P[i] = rot[std::size_t(i)] * r[0] + rot[std::size_t(i + 3)] * r[1] + rot[std::size_t(i + 6)] * r[2];
  }
};

GridWalk walk_of(const Settings& s) {
  GridWalk g;
  g.lo = s.MIN;
  g.step = s.STEP;
  g.ny = s.NPTS[1];
  g.nz = s.NPTS[2];
  g.rot = s.ROT;
  return g;
}

// The product fits in 64 bits for a grid that has passed READ_LIMITS, which refuses totals above
// 9E18.
int64_t total_points(const Settings& s) { return s.NPTS[0] * s.NPTS[1] * s.NPTS[2]; }

std::string point_name(const double P[3]) {
  return rt::fmt_f(P[0], 14, 6) + rt::fmt_f(P[1], 14, 6) + rt::fmt_f(P[2], 14, 6);
}

void pz_line(const Settings& s) {
  if (s.PZFLAG) out("\n CTOCD-PZ IMPOSSIBILE " + rt::fmt_i(0, 9) + " VOLTE\n");
}

}  // namespace

// Both fort.51 and fort.52 carry this record, so a change of order or width here changes the two
// files together. The order is counts, box centre, box lengths, atoms, names, symmetry matrices,
// rotation.
void GRID_RECORD(rt::RecordWriter& w, const Settings& s, const Molecule& m, const frame::MOLSYM& sym) {
  w.clear();
  for (int a = 0; a < 3; ++a) w.i4(int32_t(s.NPTS[std::size_t(a)]));
  for (int a = 0; a < 3; ++a) {
    const double L = s.MAX[std::size_t(a)] - s.MIN[std::size_t(a)];
    // The centre of the box: limits -2 and 6 give 2, with length 8 written after it.
    w.r8(s.MIN[std::size_t(a)] + L / 2.0);
  }
  for (int a = 0; a < 3; ++a) w.r8(s.MAX[std::size_t(a)] - s.MIN[std::size_t(a)]);
  w.i4(m.NATOM);
  for (int a = 0; a < m.NATOM; ++a) {
    const std::size_t i = std::size_t(a);
    w.r8(m.X[i]).r8(m.Y[i]).r8(m.Z[i]);
  }
  for (int a = 0; a < m.NATOM; ++a) w.chars(m.SYMB[std::size_t(a)], 6);
  w.i4(sym.NOPS);
  for (int g = 1; g <= sym.NOPS; ++g)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) w.r8(sym.R(g, i, j));
  for (double v : s.ROT) w.r8(v);
}

void CHECK_GRID_OPS(int nsymop) {
  if (nsymop <= MAXOPS) return;
  out(rt::ld("JDR: TROPPE OPERAZIONI DI SIMMETRIA ", nsymop, MAXOPS));
  frame::ARRESTO();
}

// Opens the file and leaves the heading and the atom table in buf_; they reach the disk with the
// first chunk that write() puts out.
CurrentGridFile::CurrentGridFile(const Molecule& m, const std::string& path) {
  f_ = std::fopen(path.c_str(), "w");
  if (!f_) {
    out("\n IMPOSSIBILE SCRIVERE fort.50\n");
    frame::ARRESTO();
  }
  buf_ = "bohr              X                  Y                  Z\n";
  for (int a = 0; a < m.NATOM; ++a) {
    const std::size_t i = std::size_t(a);
    buf_ += rt::fmt_a(m.SYMB[i], 6) + rt::fmt_f(m.X[i], 18, 6) + rt::fmt_f(m.Y[i], 18, 6) +
            rt::fmt_f(m.Z[i], 18, 6) + "\n";
  }
  buf_ += "\n";
  buf_ += "                X                Y                Z   ";
  buf_ += "             dx                dy                dz   \n";
}

// Closes the file only if neither write() nor close_before_stop() has done so; both clear f_.
CurrentGridFile::~CurrentGridFile() {
  if (f_) std::fclose(f_);
}

void CurrentGridFile::close_before_stop() {
  std::fclose(f_);
  f_ = nullptr;
}

// Computes a chunk in parallel, then checks and appends it serially. The callback runs on several
// threads at once, so it may not change shared state; a false return means no current could be
// found at that point.
void CurrentGridFile::write(const Settings& s, int64_t grain, const Current& current) {
  const GridWalk gw = walk_of(s);
  const int64_t total = total_points(s);
  // Each point's line is formatted by the thread that computed it.
  constexpr std::size_t LINE = 6 * 18 + 1;
  struct Slot {
    double P[3], J[3];
    bool ok;
    char line[LINE];
  };
  std::vector<Slot> slots(std::size_t(std::min(total, CHUNK)));
  const std::array<double, 9> rot = s.ROT;
  for (int64_t start = 0; start < total; start += CHUNK) {
    const int64_t n = std::min(CHUNK, total - start);
    rt::parallel_for(
        n,
        [&](int64_t i) {
          Slot& sl = slots[std::size_t(i)];
          // Set before the callback, so a failing point still has its coordinates for the stop
          // message.
          gw.point(start + i, sl.P);
          double J[3];
          sl.ok = current(sl.P, J);
          // Line and J may still hold an earlier chunk's values here; ok = false keeps the serial
          // loop from using them.
          if (!sl.ok) return;
          // Multiplies by the transpose of ROT, the inverse of the turn in GridWalk::point, which
          // brings the current into the grid's axes. With a 90 degree turn about z, a current (0,
          // 1, 0) becomes (1, 0, 0).
          for (int i2 = 0; i2 < 3; ++i2)
            sl.J[i2] = rot[std::size_t(3 * i2)] * J[0] + rot[std::size_t(1 + 3 * i2)] * J[1] +
                       rot[std::size_t(2 + 3 * i2)] * J[2];
          std::string text;
          for (int q = 0; q < 3; ++q) text += rt::fmt_f(sl.P[q], 18, 6);
          for (int q = 0; q < 3; ++q) text += rt::fmt_f(sl.J[q], 18, 6);
          text += '\n';
          // Copies a fixed 109 characters, six fields of 18 and the newline, so the widths above
          // and LINE must be changed together.
          std::memcpy(sl.line, text.data(), LINE);
        },
        grain);
    // Serial and in index order: of several bad points in a chunk, the lowest index is the one
    // reported.
    for (int64_t i = 0; i < n; ++i) {
      const Slot& sl = slots[std::size_t(i)];
      if (!sl.ok) {
        close_before_stop();
        CONA_STOP(sl.P[0], sl.P[1], sl.P[2]);
      }
      for (int q = 0; q < 3; ++q)
        if (!std::isfinite(sl.J[q]) || !std::isfinite(sl.P[q])) {
          close_before_stop();
          frame::NONFINITE("CORRENTE NEL PUNTO" + point_name(sl.P));
        }
      buf_.append(sl.line, LINE);
    }
    if (std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) {
      out("\n ERRORE SCRIVENDO fort.50\n");
      frame::ARRESTO();
    }
    buf_.clear();
  }
  buf_ += "\n";
  const bool ok = std::fwrite(buf_.data(), 1, buf_.size(), f_) == buf_.size();
  std::FILE* f = f_;
  // Cleared before the close so that the destructor cannot close the file a second time.
  f_ = nullptr;
  // The close can fail as well, when buffered text does not reach the disk, so its result counts
  // like that of the write.
  if (std::fclose(f) != 0 || !ok) {
    out("\n ERRORE SCRIVENDO fort.50\n");
    frame::ARRESTO();
  }
}

// Reads the header first, since its counts are needed to find and size the symmetry data. The
// limit on operations is tested before anything is read into st.sym.
void INIT52(SSTATE& st, rt::UnitFile& u3, rt::UnitFile& u52) {
  frame::MOLHEAD h;
  frame::READ_MOLHEAD(u3, h);
  if (h.NOPS > MAXOPS) {
    out(rt::ld("INIT52: TROPPE OPERAZIONI DI SIMMETRIA ", h.NOPS, MAXOPS));
    frame::ARRESTO();
  }
  frame::SEEK_MOLSYM(u3, h);
  frame::READ_MOLSYM(u3, h.NOPS, h.NBASIS, st.sym);
  for (int a = 0; a < 3; ++a) {
    const std::size_t i = std::size_t(a);
    st.s.NPTS[i] = AXIS_COUNT(st.s.MIN[i], st.s.MAX[i], st.s.STEP[i]);
  }
  rt::RecordWriter w;
  GRID_RECORD(w, st.s, st.m, st.sym);
  u52.rewind();
  u52.write(w);
}

void JDR(SSTATE& st, const std::string& path50) {
  const Settings& s = st.s;
  const Molecule& m = st.m;
  CHECK_GRID_OPS(m.NSYMOP);
  CurrentGridFile file(m, path50);
  const Basis b = basis_of(st.w);
  const Orbitals o = orbitals_of(st);
  const Centres c{m.NATOM, m.X.data(), m.Y.data(), m.Z.data()};
  const OriginFlags fl{s.DZFLAG, s.PZFLAG, s.DUMPFLAG, s.CONAFLAG, s.PZTHR2};
  const int kind = s.GRIDKIND;
  const std::array<double, 3> B = s.B, G = s.GORIG;
  // The tensors are contracted with the field by columns: for a field (0, 0, 1) the current is
  // entries 6, 7 and 8. GRIDKIND 1 takes the paramagnetic tensor, 2 the diamagnetic one, any other
  // value their sum.
  file.write(s, GRAIN, [&](const double P[3], double J[3]) {
    // One work area and result per thread, reused from point to point, so the arrays are not
    // allocated again each time and no thread sees another's.
    thread_local PointWork w;
    thread_local PointResult r;
    int64_t pzcount = 0;
    if (!CURRENT_AT_POINT(b, o, c, fl, G, P[0], P[1], P[2], w, r, pzcount)) return false;
    for (int al = 0; al < 3; ++al) {
      double v = 0.0;
      for (int be = 0; be < 3; ++be) {
        const std::size_t e = std::size_t(al + 3 * be);
        const double t = kind == 1 ? r.TP[e] : kind == 2 ? r.TD[e] : r.TP[e] + r.TD[e];
        v += t * B[std::size_t(be)];
      }
      J[al] = v;
    }
    return true;
  });
  out("\n\n CORRENTE   CALCOLATA " + rt::fmt_i(total_points(s), 9) + " VOLTE\n");
  pz_line(s);
}

// Writes the grid record first and then one record per point in loop order, so a point is found by
// its index alone.
void DENSITY_GRID(SSTATE& st, rt::UnitFile& u51) {
  const Settings& s = st.s;
  CHECK_GRID_OPS(st.m.NSYMOP);
  rt::RecordWriter rec;
  GRID_RECORD(rec, st.s, st.m, st.sym);
  u51.rewind();
  u51.write(rec);

  const Basis b = basis_of(st.w);
  const Orbitals o = orbitals_of(st);
  const GridWalk gw = walk_of(s);
  const int64_t total = total_points(s);
  struct Slot {
    double P[3], rho;
  };
  std::vector<Slot> slots(std::size_t(std::min(total, CHUNK)));
  for (int64_t start = 0; start < total; start += CHUNK) {
    const int64_t n = std::min(CHUNK, total - start);
    rt::parallel_for(
        n,
        [&](int64_t i) {
          thread_local PointWork w;
          Slot& sl = slots[std::size_t(i)];
          gw.point(start + i, sl.P);
          sl.rho = RHOH_AT_POINT(b, o, sl.P[0], sl.P[1], sl.P[2], w);
        },
        GRAIN);
    for (int64_t i = 0; i < n; ++i) {
      const Slot& sl = slots[std::size_t(i)];
      rec.clear();
      if (s.DOPPIA) {
        if (!std::isfinite(sl.rho)) frame::NONFINITE("DENSITA' NEL PUNTO" + point_name(sl.P));
        rec.r8(sl.rho);
      } else {
        const float v = float(sl.rho);
        // Tested after the conversion: a density of 1e39 is finite as a double but overflows to
        // infinity as a float and must stop the run.
        if (!std::isfinite(v)) frame::NONFINITE("DENSITA' NEL PUNTO" + point_name(sl.P));
        rec.r4(v);
      }
      u51.write(rec);
    }
  }
  out("\n DENSITA'  CALCOLATA " + rt::fmt_i(total, 9) + " VOLTE\n");
  pz_line(s);
}

}  // namespace karvo::savreth
