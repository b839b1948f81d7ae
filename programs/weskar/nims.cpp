/*
 * Reads a list of points, drops those lying on a nucleus, and integrates a 3 x 3 tensor over Becke
 * cells for each point kept: a Biot-Savart sum of current tensors in NIMS_DRV, a sum of d / |d|^3
 * times the vector from ROEDR in NIES_DRV. Both call HMPNTS first, open an output of the same form
 * as the list, add the cells into TOTAL and write it. Node values are computed in parallel, then
 * read by all points, and each point writes its own slot. NIMS_DRV gives each point a cell of its
 * own; NIES_DRV leaves near nodes out instead. The caller must commit the NisFile afterwards.
 */
#include "programs/weskar/nims.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>

#include "analysis/current/cdtdr_block.h"
#include "analysis/current/efield.h"
#include "analysis/current/pointloop.h"
#include "analysis/current/stepbecke.h"
#include "analysis/data/freeinp.h"
#include "analysis/data/vespilo.h"
#include "programs/weskar/becke.h"
#include "programs/weskar/quadrature.h"
#include "programs/weskar/spin.h"
#include "runtime/format.h"
#include "runtime/parallel.h"
#include "runtime/stop.h"

namespace karvo::weskar {

using data::VESPILO;

namespace {

void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

// Removes trailing blanks only, so that a blank-padded name opens and the suffix of the output
// name follows the last real character.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Minus the square of the fine-structure constant in parts per million, about -53.251. The minus
// sign turns an induced field into a shielding.
constexpr double kNimsFactor = -1e6 / (137.035999084 * 137.035999084);  // ppm
// The limit is on the cube of the distance, so 0.01 corresponds to about 0.215 bohr.
constexpr double kNiesCut = 0.01;  // |d|^3 below which a node is left out for a point
const char kTotals[] = "-----------------------TOTAL RESULTS---------------------------";

// Builds the value from single bytes, lowest first, so neither the host's byte order nor the
// alignment of b matters: the bytes 28, 0, 0, 0 give 28.
std::uint32_t le32(const unsigned char* b) {
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

[[noreturn]] void not_finite_point(int p) {
  rt::lprint("HMPNTS: a coordinate of point " + std::to_string(p + 1) + " is not finite");
  rt::stop(1);
}

// Keeps P when it lies farther than 0.001 bohr from every nucleus.
void keep_if_free(const double* P, NisPoints& pts, int candidate) {
  // Must come before the distance test: std::min keeps its first argument when the second is NaN,
  // so a NaN point would leave d at 1e9 and be kept.
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(P[k])) not_finite_point(candidate);
  double d = 1e9;
  for (int a = 0; a < VESPILO.counts.NATOM; ++a) {
    const double dx = P[0] - data::COORD(0, a), dy = P[1] - data::COORD(1, a), dz = P[2] - data::COORD(2, a);
    d = std::min(d, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  if (!(d > 0.001)) return;
  // Kept points are packed at the front. The array was sized for all candidates, so NPTS cannot
  // run past it, and only the first 3 * NPTS values count afterwards.
  for (int k = 0; k < 3; ++k) pts.NIS_POINTS[3 * std::size_t(pts.NPTS) + k] = P[k];
  ++pts.NPTS;
}

void allocate(NisPoints& pts, int count) {
  // A negative count from a file is treated as an empty list.
  const std::size_t capacity = count > 0 ? std::size_t(count) : 0;
  try {
    // Gives the old storage back before the new one is claimed, so the two are not held together.
    std::vector<double>().swap(pts.NIS_POINTS);
    pts.NIS_POINTS.assign(3 * capacity, 0.0);
  } catch (const std::bad_alloc&) {
    rt::lprint("HMPNTS error allocating data", 1, 0, 0, 0);
    rt::stop(2);
  }
}

// The coordinates of a 3- or 4-field line.
void coordinates(data::FreeInp& r, int nf, double* P) {
  // Fields are numbered from 1. A fourth field shifts the coordinates by one, so a line such as "H
  // 0 0 1.5" is read from fields 2 to 4 and its first field is ignored.
  const int first = nf == 4 ? 2 : 1;
  for (int k = 0; k < 3; ++k) {
    int iv = 0;
    r.RPNVAL(r.FSTART[first + k], r.FEND[first + k], P[k], iv);
  }
}

// Reads the file twice: the first pass counts the lines with 3 or 4 fields to size the array, the
// second stores the points and reports bad lines.
void read_text(const std::string& name, NisPoints& pts) {
  data::FreeInp& r = data::freeinp();
  int count = 0;
  {
    std::ifstream in(name, std::ios::binary);
    for (;;) {
      int eof = 0;
      const int nf = r.RDLINE(in, eof, 0);
      if (eof != 0) break;
      // Other lines are passed over silently here; the second pass stops at them unless they are
      // empty.
      if (nf != 3 && nf != 4) continue;
      double P[3];
      coordinates(r, nf, P);
      // Tested before the increment, since going past the largest int would be undefined.
      if (count == std::numeric_limits<int>::max()) {
        rt::lprint("HMPNTS: more points than a count holds in " + name);
        rt::stop(1);
      }
      ++count;
    }
  }
  pts.count = count;
  std::fputs((rt::fmt_i(count, 9) + " points\n").c_str(), stdout);
  allocate(pts, count);
  std::ifstream in(name, std::ios::binary);
  int candidate = 0;
  for (;;) {
    int eof = 0;
    const int nf = r.RDLINE(in, eof, 0);
    if (eof != 0) break;
    if (nf == 0) continue;
    if (nf != 3 && nf != 4) {
      rt::lprint("HMPNTS: number of fields non allowed", nf);
      // The line may have more fields than the reader's tables hold, so the index into FEND is
      // capped.
      const int last = std::min(nf, data::FreeInp::MAXFIELDS);
      rt::lprint(std::string(r.text(r.FSTART[1], r.FEND[last])));
      rt::stop(1);
    }
    // The file changed between the passes.
    if (candidate >= count) {
      rt::lprint("HMPNTS: the file " + name + " changed while it was read");
      rt::stop(1);
    }
    double P[3];
    coordinates(r, nf, P);
    // The counter advances for dropped points too, so a message about a bad coordinate gives the
    // position among the file's points, not among those kept.
    keep_if_free(P, pts, candidate++);
  }
}

// Reads everything from one record: the count, then all x, all y and all z as four-byte reals. The
// calls on rec must keep this order.
void read_unformatted(const std::string& name, NisPoints& pts) {
  rt::UnitFile f = rt::UnitFile::open(1, name, rt::OpenStatus::Old);
  rt::RecordReader rec = f.read();
  const std::int32_t N = rec.i4();
  pts.count = N;
  std::fputs((rt::fmt_i(N, 9) + " points\n").c_str(), stdout);
  allocate(pts, N);
  const std::size_t n = N > 0 ? std::size_t(N) : 0;
  std::vector<float> xyz;
  try {
    xyz.resize(3 * n);
  } catch (const std::bad_alloc&) {
    rt::stop(55);
  }
  rec.r4(std::span<float>(xyz.data(), n));
  rec.r4(std::span<float>(xyz.data() + n, n));
  rec.r4(std::span<float>(xyz.data() + 2 * n, n));
  f.close(rt::CloseStatus::Keep);
  for (std::size_t j = 0; j < n; ++j) {
    // With n = 2 the buffer is x0 x1 y0 y1 z0 z1, so point 1 takes elements 1, 3 and 5.
    const double P[3] = {double(xyz[j]), double(xyz[n + j]), double(xyz[2 * n + j])};
    keep_if_free(P, pts, int(j));
  }
}

// Radial nodes of a cell with rm = 1 (the cell scales them) and the
// radial weights omega without the factor rm^3.
struct Radial {
  std::vector<double> r1, w1;
};
Radial radial_table() {
  const Quadrature& q = QUADRATURE;
  Radial t;
  t.r1.resize(std::size_t(q.NCHB));
  t.w1.resize(std::size_t(q.NCHB));
  for (int i = 1; i <= q.NCHB; ++i) {
    const double x = q.x(i), w = q.w(i);
    // Maps x in (-1, 1) to r in (0, infinity): x = 0 gives 1 and x = 0.5 gives 3. A node at x = 1
    // would divide by zero.
    t.r1[i - 1] = (1.0 + x) / (1.0 - x);
    // This is r^2 times dr/dx = 2 / (1 - x)^2, divided by sqrt(1 - x^2) to take that weight
    // function out of the rule's w. At x = 0 it is 2 w; at x = 0.5 it is 18 w / (0.25 x 0.866),
    // about 83.1 w.
    t.w1[i - 1] = 2.0 * w * t.r1[i - 1] * t.r1[i - 1] / ((1.0 - x) * (1.0 - x) * std::sqrt(1.0 - x * x));
  }
  return t;
}

// The vector is indexed by cell, and NIMS_DRV also reads entry NATOM for the point's own cell, so
// it needs one entry more than there are atoms.
const std::vector<double>& radii(int BCKtype) { return BCKtype == 2 ? VESPILO.atoms.RM_BCP : VESPILO.atoms.RM_BS; }

// Index NATOM stands for the point's own cell and gives BQ. The result has exactly six characters,
// padded or cut.
std::string symbol6(int c) {
  std::string s = c < VESPILO.counts.NATOM ? VESPILO.atoms.SYMB[std::size_t(c)] : "BQ";
  s.resize(6, ' ');
  return s;
}

// The cells with the point as extra centre: the atoms' cells of `base`
// with row and column NATOM taken from the point's distances to the atoms.
void place_point(const BeckeCells& base, const double* P, const double* dist, BeckeCells& bc) {
  // Restarts from base for each point, so nothing of the last point stays behind. Only the last
  // centre's position and its distances change; the adjustments in a are taken over as they are.
  bc = base;
  const int na = base.M - 1;
  const std::size_t M = std::size_t(base.M);
  for (int k = 0; k < 3; ++k) bc.xyz[3 * std::size_t(na) + k] = P[k];
  // R is stored by columns and both halves are read, so both must be set: with M = 4 and na = 3,
  // atom 1 goes to elements 13 and 7.
  for (int i = 0; i < na; ++i) bc.R[std::size_t(i) + M * na] = bc.R[std::size_t(na) + M * i] = dist[i];
}

// The Becke weight of a nucleus cell with the point as extra centre, split
// so that the pairs of atoms are made once per node: the products
// PA(i) = prod over atoms j != i of s(i, j), then per point the pairs with
// it.  The same numbers as BeckeCells::weight on the cells with that
// point, factor for factor and in the same order (the point is the last
// centre).
struct AtomPairs {
  // Kept by reference, so the cells must outlive this object.
  const BeckeCells& b;
  int na;
  explicit AtomPairs(const BeckeCells& cells) : b(cells), na(cells.M - 1) {}
  double adj(int i, int j) const { return b.a[std::size_t(i) + std::size_t(b.M) * j]; }
  // The cell function of Becke's scheme: about 1 on the cell's own side, 0.5 at nu = 0 and about 0
  // on the other centre's side.
  static double step(double nu) {
    return 0.5 * (1.0 - current::StepBecke(current::StepBecke(current::StepBecke(nu))));
  }
  // dn: the node's distances to the atoms; pa: the products; s: na x na scratch.
  void atoms(double x, double y, double z, double* dn, double* pa, double* s) const {
    const std::size_t M = std::size_t(b.M);
    for (int i = 0; i < na; ++i) {
      const double dx = x - b.xyz[3 * std::size_t(i)], dy = y - b.xyz[3 * std::size_t(i) + 1],
                   dz = z - b.xyz[3 * std::size_t(i) + 2];
      dn[i] = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    const std::size_t ld = std::size_t(na);
    for (int i = 0; i < na; ++i)
      for (int j = i + 1; j < na; ++j) {
        const double mu = (dn[i] - dn[j]) / b.R[std::size_t(i) + M * j];
        // Without size adjustment nu(j, i) = -nu(i, j), and the step polynomial is odd, so one
        // evaluation serves both directions. The adjustment breaks this symmetry, hence two calls
        // in the other branch.
        if (b.BCKtype == 0) {
          const double f = current::StepBecke(current::StepBecke(current::StepBecke(mu)));
          s[i + ld * j] = 0.5 * (1.0 - f);
          s[j + ld * i] = 0.5 * (1.0 + f);
        } else {
          s[i + ld * j] = step(mu + adj(i, j) * (1.0 - mu * mu));
          const double nu = (dn[j] - dn[i]) / b.R[std::size_t(j) + M * i];
          s[j + ld * i] = step(nu + adj(j, i) * (1.0 - nu * nu));
        }
      }
    for (int i = 0; i < na; ++i) {
      double P = 1.0;
      // The diagonal of s is not filled, so j = i has to be skipped. With a single atom the
      // product stays 1.
      for (int j = 0; j < na; ++j)
        if (j != i) P *= s[i + ld * j];
      pa[i] = P;
    }
  }
  // Cell c's weight at the node, dP its distance to the point, Rp the
  // point's distances to the atoms.
  double weight(int c, const double* dn, const double* pa, double dP, const double* Rp) const {
    // Pc is the wanted cell's product, S the sum over all cells and PP the product of the point's
    // own cell. The loop costs one pair per atom instead of a pass over all pairs of atoms.
    double S = 0.0, Pc = 0.0, PP = 1.0;
    for (int i = 0; i < na; ++i) {
      // Dividing by Rp[i] relies on keep_if_free having dropped points within 0.001 bohr of a
      // nucleus.
      const double mu = (dn[i] - dP) / Rp[i];
      double siP, sPi;
      if (b.BCKtype == 0) {
        const double f = current::StepBecke(current::StepBecke(current::StepBecke(mu)));
        siP = 0.5 * (1.0 - f);
        sPi = 0.5 * (1.0 + f);
      } else {
        siP = step(mu + adj(i, na) * (1.0 - mu * mu));
        const double nu = (dP - dn[i]) / Rp[i];
        sPi = step(nu + adj(na, i) * (1.0 - nu * nu));
      }
      const double Pi = pa[i] * siP;
      if (i == c) Pc = Pi;
      S += Pi;
      PP *= sPi;
    }
    S += PP;
    // The division makes the weights of all cells add up to 1 at the node. With one atom, no
    // adjustment and a node midway, siP = sPi = 0.5 and the result is 0.5.
    return Pc / S;
  }
};

struct PointScratch {
  BeckeCells cells;
  std::vector<double> work;
};
thread_local PointScratch tl_point;

struct BlockScratch {
  std::vector<double> x, y, z, ta, tb;
  // Grows the buffers once per thread to a full block. ta and tb hold CDT_BLOCK_STRIDE values per
  // point, of which chosen reads the first nine.
  void fit() {
    const std::size_t n = std::size_t(current::POINT_BLOCK);
    if (x.size() < n) {
      x.resize(n);
      y.resize(n);
      z.resize(n);
    }
    const std::size_t t = std::size_t(current::CDT_BLOCK_STRIDE) * n;
    if (ta.size() < t) {
      ta.resize(t);
      tb.resize(t);
    }
  }
};
thread_local BlockScratch tl_block;

// The part of the tensor that JCMP names, for the block's k-th point.
inline void chosen(const BlockScratch& s, int k, int JCMP, double* T) {
  const double* ta = s.ta.data() + current::CDT_BLOCK_STRIDE * k;
  const double* tb = s.tb.data() + current::CDT_BLOCK_STRIDE * k;
  // JCMP 1 takes ta, 2 takes tb and any other value takes their sum.
  for (int c = 0; c < 9; ++c) T[c] = JCMP == 1 ? ta[c] : JCMP == 2 ? tb[c] : ta[c] + tb[c];
}

// S(a, b) += f (d x T(:, b))_a.
inline void biot_savart(const double* d, double f, const double* T, double* S) {
  // d runs from the point to the node, so J x (P - r) equals d x J and no further sign is needed.
  // With d = (1, 0, 0) and a column (0, 1, 0), only the third component of that column of S grows,
  // by f.
  for (int b = 0; b < 3; ++b) {
    const double* t = T + 3 * b;
    S[0 + 3 * b] += f * (d[1] * t[2] - d[2] * t[1]);
    S[1 + 3 * b] += f * (d[2] * t[0] - d[0] * t[2]);
    S[2 + 3 * b] += f * (d[0] * t[1] - d[1] * t[0]);
  }
}

void check_tensors(const std::vector<double>& T, int NPTS, const char* what) {
  for (int p = 0; p < NPTS; ++p)
    for (int k = 0; k < 9; ++k)
      if (!std::isfinite(T[9 * std::size_t(p) + k])) {
        rt::lprint(std::string("WESKAR: the ") + what + " tensor at point " + std::to_string(p + 1) + " is not finite");
        rt::stop(1);
      }
}

// The file's cell line and blocks, or its records.
void write_cell(NisFile& out, int KIND, int c, double rm, const NisPoints& pts, const std::vector<double>& CELL,
                const char* what) {
  // Checked before anything of this cell is written, so a tensor that is not finite stops the run
  // without reaching the output.
  check_tensors(CELL, pts.NPTS, what);
  if (out.unformatted()) {
    // The third argument is 1 for a cell and 0 for the total, and the tensor pointer not in use is
    // null. The records carry no line naming the cell.
    PRN_NISU(KIND, pts.NPTS, 1, CELL.data(), nullptr, pts.NIS_POINTS.data(), out.unit());
    return;
  }
  out.text() += "nucleus " + symbol6(c) + " rm =" + rt::fmt_f(rm, 10, 7) + "\n";
  PRN_NIS(KIND, pts.NPTS, 1, CELL.data(), nullptr, pts.NIS_POINTS.data(), &out.text());
}

void write_total(NisFile& out, int KIND, const NisPoints& pts, const std::vector<double>& TOTAL, const char* what) {
  check_tensors(TOTAL, pts.NPTS, what);
  if (out.unformatted()) {
    PRN_NISU(KIND, pts.NPTS, 0, nullptr, TOTAL.data(), pts.NIS_POINTS.data(), out.unit());
  } else {
    out.text() += std::string(kTotals) + "\n";
    PRN_NIS(KIND, pts.NPTS, 0, nullptr, TOTAL.data(), pts.NIS_POINTS.data(), &out.text());
  }
  // Runs after the total because it writes the whole collected text at once; for the unformatted
  // form it returns immediately.
  out.finish();
}

// Turns an allocation failure into a message and stop code 2 instead of an exception leaving the
// driver.
std::vector<double> zeros(std::size_t n) {
  try {
    return std::vector<double>(n, 0.0);
  } catch (const std::bad_alloc&) {
    rt::lprint("HMPNTS error allocating data", 0, 1, 1, 1);
    rt::stop(2);
  }
}

// Unformatted when the bytes begin with one record of a count N and 3 N
// four-byte reals: length 4 + 12 N, framed on both sides by that length.
bool unformatted_point_list(std::string_view head, std::uintmax_t size, const unsigned char* tail4) {
  // Twelve bytes is the shortest possible list: N = 0 has a record length of 4 between two
  // four-byte lengths.
  if (head.size() < 8 || size < 12) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(head.data());
  // Widened to 64 bits so that 12 * N cannot overflow for a count that is really text. For N = 2
  // the length must be 28, and the framed record takes 36 bytes.
  const std::int64_t L = std::int32_t(le32(b)), N = std::int32_t(le32(b + 4));
  if (N < 0 || L != 4 + 12 * N) return false;
  // The file may be longer than the record, but not shorter.
  if (std::uintmax_t(L) + 8 > size) return false;
  return tail4 != nullptr && std::int64_t(std::int32_t(le32(tail4))) == L;
}

}  // namespace

int HMPNTS(const std::string& FILE, NisPoints& pts) {
  const std::string name = rtrim(FILE);
  std::error_code ec;
  // Tested separately, because on some platforms a directory can be opened as a stream.
  const bool dir = std::filesystem::is_directory(name, ec);
  std::ifstream probe(name, std::ios::binary);
  if (!probe || dir) {
    rt::lprint("HMPNTS: file does not exist: " + name);
    rt::stop(1);
  }
  char head[8] = {};
  probe.read(head, 8);
  const std::streamsize got = probe.gcount();
  // Reading fewer than 8 bytes sets the fail state, and the seek below would then do nothing.
  probe.clear();
  probe.seekg(0, std::ios::end);
  // tellg gives -1 on failure, which must not turn into a huge unsigned size.
  const std::uintmax_t size = std::uintmax_t(std::max<std::streamoff>(0, probe.tellg()));
  bool unf = false;
  if (got == 8) {
    const std::int64_t L = std::int32_t(le32(reinterpret_cast<const unsigned char*>(head)));
    // The length is taken from unchecked bytes, so it is compared with the file size before it
    // serves as a seek offset. The closing length lies at 4 + L, byte 32 for L = 28.
    if (L >= 4 && std::uintmax_t(L) + 8 <= size) {
      unsigned char tail[4] = {};
      probe.seekg(std::streamoff(4 + L));
      probe.read(reinterpret_cast<char*>(tail), 4);
      unf = probe.gcount() == 4 && unformatted_point_list(std::string_view(head, 8), size, tail);
    }
  }
  probe.close();
  // Clears what an earlier list left, so the number of kept points starts at 0.
  pts = NisPoints{};
  pts.unformatted = unf;
  std::fputs((" file " + name + (unf ? " seems unformatted and containing" : " seems formatted and containing")).c_str(),
             stdout);
  if (unf) read_unformatted(name, pts);
  else read_text(name, pts);
  put(" Nucleus Independent points are" + rt::fmt_i(pts.NPTS, 9));
  return pts.NPTS;
}

void NisFile::open(const std::string& name, bool unformatted, const char* who) {
  std::error_code ec;
  // Tested on opening, so that an impossible target stops the run before the long integration.
  if (std::filesystem::is_directory(name, ec)) {
    rt::lprint(std::string(who) + ": cannot write " + name + ": it is a directory");
    rt::stop(1);
  }
  name_ = name;
  unformatted_ = unformatted;
  text_.clear();
  // The unformatted form writes to the named file directly. Text goes to a temporary path in
  // finish and is put in place by commit.
  if (unformatted) unit_ = rt::UnitFile::open(2, name, rt::OpenStatus::Replace);
  else path_ = std::make_unique<rt::ProtectedPath>(name);
}

void NisFile::finish() {
  if (unformatted_ || !path_) return;
  std::ofstream f(path_->temp_path(), std::ios::binary | std::ios::trunc);
  f.write(text_.data(), std::streamsize(text_.size()));
  f.close();
  // The stream is tested after close, because buffered data may fail only when flushed.
  if (!f) {
    rt::lprint("WESKAR: cannot write " + name_);
    rt::stop(1);
  }
  // Swapping with an empty string releases the memory, which clear need not do.
  std::string().swap(text_);
}

// For text this must follow finish, which writes the temporary file. Both branches drop their
// handle or close the unit, so a second call does nothing.
void NisFile::commit() {
  if (unformatted_) {
    if (unit_.is_open()) unit_.close(rt::CloseStatus::Keep);
  } else if (path_) {
    path_->commit();
    path_.reset();
  }
}

void NIMS_DRV(int BCKtype, int JCMP, int METH, const std::array<double, 3>& CO, int VERBOSE, const std::string& FILE,
              NisFile& out) {
  NisPoints pts;
  const int NPTS = HMPNTS(FILE, pts);
  out.open(rtrim(FILE) + ".nims", pts.unformatted, "NIMS_DRV");
  if (!out.unformatted()) out.text() += "---------------------------AMPMAX------------------------------\n";

  const int na = VESPILO.counts.NATOM;
  const Quadrature& q = QUADRATURE;
  const int nleb = q.NLEB, nchb = q.NCHB;
  // Computed in 64 bits so the number of nodes cannot overflow an int.
  const std::int64_t n = std::int64_t(nchb) * nleb;
  const Radial rad = radial_table();
  const std::vector<double>& rm_of = radii(BCKtype);
  double co[3] = {CO[0], CO[1], CO[2]};

  // Each point's distances to the atoms, made once; the cells with an
  // extra centre, whose row for it each point replaces.
  const double origin[3] = {0.0, 0.0, 0.0};
  // An empty vector may return a null pointer, so an empty list uses the origin to build the
  // cells. For a real list the first point merely fills the last centre's place.
  const double* P0 = NPTS > 0 ? pts.NIS_POINTS.data() : origin;
  const BeckeCells base = becke_cells(BCKtype, P0);
  std::vector<double> dist = zeros(std::size_t(NPTS) * na);
  for (int p = 0; p < NPTS; ++p)
    for (int i = 0; i < na; ++i) {
      const double* P = pts.NIS_POINTS.data() + 3 * p;
      const double dx = data::COORD(0, i) - P[0], dy = data::COORD(1, i) - P[1], dz = data::COORD(2, i) - P[2];
      dist[std::size_t(p) * na + i] = std::sqrt(dx * dx + dy * dy + dz * dz);
    }

  std::vector<double> TOTAL = zeros(9 * std::size_t(NPTS)), CELL = zeros(9 * std::size_t(NPTS));
  // One cell's nodes and tensors (9 per node), or the contributions of the
  // point's own cell.
  std::vector<double> gx = zeros(std::size_t(n)), gy = zeros(std::size_t(n)), gz = zeros(std::size_t(n));
  std::vector<double> T = zeros(9 * std::size_t(n));

  // CELL is overwritten for every point by each cell, so it needs no clearing between calls; it
  // must be complete before this runs.
  auto add_cell = [&](int c) {
    for (std::size_t k = 0; k < TOTAL.size(); ++k) TOTAL[k] += CELL[k];
    if (VERBOSE != 0) write_cell(out, JCMP, c, rm_of[std::size_t(c)], pts, CELL, "NIMS");
  };

  // Per node of a nucleus cell: its distances to the atoms and each atom
  // cell's product over the other atoms, which the points share; a point
  // adds its own pair to each (AtomPairs).
  const AtomPairs pairs(base);
  // Both tables take one value per node and atom: 100 radial by 194 angular nodes and 10 atoms
  // need 194000 doubles each, about 1.6 MB.
  std::vector<double> DN = zeros(std::size_t(n) * na), PA = zeros(std::size_t(n) * na);

  for (int c = 0; c < na; ++c) {
    const double rm = rm_of[std::size_t(c)];
    const double C[3] = {data::COORD(0, c), data::COORD(1, c), data::COORD(2, c)};
    // The tensor at every node of the cell, shared by all points.
    current::point_blocks(n, [&](std::int64_t first, int count) {
      BlockScratch& s = tl_block;
      s.fit();
      PointScratch& w = tl_point;
      if (w.work.size() < std::size_t(na) * na) w.work.resize(std::size_t(na) * na);
      for (int k = 0; k < count; ++k) {
        const std::int64_t node = first + k;
        // Nodes are numbered shell by shell, with the angular index from 1: for nleb = 194, node
        // 200 is i = 1, j = 7.
        const int i = int(node / nleb), j = int(node % nleb) + 1;
        const double r = rm * rad.r1[std::size_t(i)];
        s.x[k] = gx[node] = C[0] + r * q.leb(j, 1);
        s.y[k] = gy[node] = C[1] + r * q.leb(j, 2);
        s.z[k] = gz[node] = C[2] + r * q.leb(j, 3);
        pairs.atoms(gx[node], gy[node], gz[node], DN.data() + std::size_t(node) * na, PA.data() + std::size_t(node) * na,
                    w.work.data());
      }
      current::CDTDR_BLOCK(s.x.data(), s.y.data(), s.z.data(), count, s.ta.data(), s.tb.data(), METH, co, false);
      for (int k = 0; k < count; ++k) chosen(s, k, JCMP, T.data() + 9 * (first + k));
    });
    // Each point's sum over the nodes, in node order, into its own slot.
    rt::parallel_for(NPTS, [&](std::int64_t p) {
      const double* P = pts.NIS_POINTS.data() + 3 * p;
      const double* Rp = dist.data() + std::size_t(p) * na;
      double cell[9] = {};
      for (int i = 0; i < nchb; ++i) {
        double shell[9] = {};
        for (int j = 1; j <= nleb; ++j) {
          const std::int64_t node = std::int64_t(i) * nleb + (j - 1);
          const double d[3] = {gx[node] - P[0], gy[node] - P[1], gz[node] - P[2]};
          const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
          const double dP = std::sqrt(r2);
          // The weight of a nucleus cell falls to zero towards the point, which holds down the
          // growth of the integrand there; the region near the point is covered by its own cell
          // below.
          const double W = pairs.weight(c, DN.data() + std::size_t(node) * na, PA.data() + std::size_t(node) * na, dP, Rp);
          biot_savart(d, kNimsFactor * W * q.leb(j, 4) / (r2 * dP), T.data() + 9 * node, shell);
        }
        // The table was made for rm = 1. Two factors of rm come from r squared and one from dr, so
        // rm = 2 multiplies the shell by 8.
        const double omega = rm * rad.w1[std::size_t(i)] * rm * rm;
        for (int k = 0; k < 9; ++k) cell[k] += omega * shell[k];
      }
      // Each p owns nine consecutive values, so the threads need no lock.
      for (int k = 0; k < 9; ++k) CELL[9 * std::size_t(p) + k] = cell[k];
    });
    add_cell(c);
  }

  // The point's own cell: one tensor per node and point.  Each point runs
  // its nodes in order on one thread, in blocks; what the kernel prints is
  // kept per point and written in point order.
  const double rm = rm_of[std::size_t(na)];
  std::vector<current::CdtBlockOutput> said;
  said.resize(std::size_t(NPTS));
  rt::parallel_for(NPTS, [&](std::int64_t p) {
    const double* P = pts.NIS_POINTS.data() + 3 * p;
    BlockScratch& s = tl_block;
    s.fit();
    PointScratch& w = tl_point;
    // Must come before the work size is asked for, since it fills w.cells for this thread.
    place_point(base, P, dist.data() + std::size_t(p) * na, w.cells);
    if (w.work.size() < std::size_t(w.cells.work_size())) w.work.resize(std::size_t(w.cells.work_size()));
    double cell[9] = {}, shell[9] = {};
    for (std::int64_t first = 0; first < n; first += current::POINT_BLOCK) {
      const int count = int(std::min<std::int64_t>(current::POINT_BLOCK, n - first));
      for (int k = 0; k < count; ++k) {
        const std::int64_t node = first + k;
        const int i = int(node / nleb), j = int(node % nleb) + 1;
        const double r = rm * rad.r1[std::size_t(i)];
        s.x[k] = P[0] + r * q.leb(j, 1);
        s.y[k] = P[1] + r * q.leb(j, 2);
        s.z[k] = P[2] + r * q.leb(j, 3);
      }
      current::CDTDR_BLOCK_COLLECT(s.x.data(), s.y.data(), s.z.data(), count, s.ta.data(), s.tb.data(), METH, co,
                                   false, said[std::size_t(p)]);
      for (int k = 0; k < count; ++k) {
        const std::int64_t node = first + k;
        const int i = int(node / nleb), j = int(node % nleb) + 1;
        double t[9];
        chosen(s, k, JCMP, t);
        // Index na selects the last centre, the point itself. This goes through the general weight
        // function because these nodes belong to one point and there is nothing to share.
        const double W = w.cells.weight(na, s.x[k], s.y[k], s.z[k], w.work.data());
        const double d[3] = {s.x[k] - P[0], s.y[k] - P[1], s.z[k] - P[2]};
        const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // Here |d| is the radius of the shell, so the growth as 1 / |d|^2 towards the point is
        // offset by the r^2 inside omega.
        biot_savart(d, kNimsFactor * W * q.leb(j, 4) / (r2 * std::sqrt(r2)), t, shell);
        // A block may end in the middle of a shell, so shell is kept across blocks and is scaled,
        // added and cleared only at the last angular node.
        if (j == nleb) {
          const double omega = rm * rad.w1[std::size_t(i)] * rm * rm;
          for (int c = 0; c < 9; ++c) {
            cell[c] += omega * shell[c];
            shell[c] = 0.0;
          }
        }
      }
    }
    for (int c = 0; c < 9; ++c) CELL[9 * std::size_t(p) + c] = cell[c];
  });
  // Written after the parallel loop, so the order of the messages does not depend on the threads.
  for (const current::CdtBlockOutput& o : said) current::write_block_output(o);
  add_cell(na);

  write_total(out, JCMP, pts, TOTAL, "NIMS");
}

void NIES_DRV(int BCKtype, int VERBOSE, const std::string& FILE, NisFile& out) {
  NisPoints pts;
  const int NPTS = HMPNTS(FILE, pts);
  out.open(rtrim(FILE) + ".nies", pts.unformatted, "NIES_DRV");
  if (!out.unformatted()) out.text() += "---------------------------NIES--------------------------------\n";

  const int na = VESPILO.counts.NATOM;
  const Quadrature& q = QUADRATURE;
  const int nleb = q.NLEB, nchb = q.NCHB;
  const std::int64_t n = std::int64_t(nchb) * nleb;
  const Radial rad = radial_table();
  const std::vector<double>& rm_of = radii(BCKtype);
  // Built without an extra centre: no cell surrounds the point, so nodes of the nucleus cells can
  // come close to it at full weight. The cut on |d|^3 below deals with those.
  const BeckeCells cells = becke_cells(BCKtype);

  std::vector<double> TOTAL = zeros(9 * std::size_t(NPTS)), CELL = zeros(9 * std::size_t(NPTS));
  // The smallest |d|^3 and the number of nodes left out are kept per point and carried on from
  // cell to cell, then combined at the end.
  std::vector<double> small = zeros(std::size_t(NPTS));
  std::vector<std::int64_t> skipped(std::size_t(NPTS), 0);
  std::fill(small.begin(), small.end(), 1e9);
  // A cell's nodes and W v_j rho_b (3 per node).
  std::vector<double> gx = zeros(std::size_t(n)), gy = zeros(std::size_t(n)), gz = zeros(std::size_t(n));
  std::vector<double> WR = zeros(3 * std::size_t(n));

  for (int c = 0; c < na; ++c) {
    const double rm = rm_of[std::size_t(c)];
    const double C[3] = {data::COORD(0, c), data::COORD(1, c), data::COORD(2, c)};
    current::point_blocks(n, [&](std::int64_t first, int count) {
      PointScratch& w = tl_point;
      if (w.work.size() < std::size_t(cells.work_size())) w.work.resize(std::size_t(cells.work_size()));
      for (int k = 0; k < count; ++k) {
        const std::int64_t node = first + k;
        const int i = int(node / nleb), j = int(node % nleb) + 1;
        const double r = rm * rad.r1[std::size_t(i)];
        const double x = C[0] + r * q.leb(j, 1), y = C[1] + r * q.leb(j, 2), z = C[2] + r * q.leb(j, 3);
        gx[node] = x;
        gy[node] = y;
        gz[node] = z;
        const double W = cells.weight(c, x, y, z, w.work.data());
        double rho[3];
        current::ROEDR(x, y, z, rho, false);
        // Weight, angular weight and density vector depend on the node alone, so they are
        // multiplied once here and shared by all points. The radial weight is applied later, per
        // shell.
        for (int b = 0; b < 3; ++b) WR[3 * node + b] = W * q.leb(j, 4) * rho[b];
      }
    });
    rt::parallel_for(NPTS, [&](std::int64_t p) {
      const double* P = pts.NIS_POINTS.data() + 3 * p;
      double cell[9] = {};
      double smallest = small[std::size_t(p)];
      std::int64_t left_out = 0;
      for (int i = 0; i < nchb; ++i) {
        double shell[9] = {};
        for (int j = 0; j < nleb; ++j) {
          const std::int64_t node = std::int64_t(i) * nleb + j;
          const double d[3] = {gx[node] - P[0], gy[node] - P[1], gz[node] - P[2]};
          const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
          const double qd = r2 * std::sqrt(r2);
          // Taken before the cut, so the reported minimum includes nodes that are left out.
          smallest = std::min(smallest, qd);
          // Written as a negated comparison so that a NaN distance is left out as well.
          if (!(qd >= kNiesCut)) {
            ++left_out;
            continue;
          }
          const double* wr = WR.data() + 3 * node;
          // Row a follows the direction from the point to the node, column b the component of the
          // density vector.
          for (int b = 0; b < 3; ++b)
            for (int a = 0; a < 3; ++a) shell[a + 3 * b] += (d[a] / qd) * wr[b];
        }
        const double omega = rm * rad.w1[std::size_t(i)] * rm * rm;
        for (int k = 0; k < 9; ++k) cell[k] += omega * shell[k];
      }
      for (int k = 0; k < 9; ++k) CELL[9 * std::size_t(p) + k] = cell[k];
      small[std::size_t(p)] = smallest;
      skipped[std::size_t(p)] += left_out;
    });
    for (std::size_t k = 0; k < TOTAL.size(); ++k) TOTAL[k] += CELL[k];
    // The kind -1 tells the print routines apart from the JCMP values that NIMS_DRV passes.
    if (VERBOSE != 0) write_cell(out, -1, c, rm, pts, CELL, "NIES");
  }
  write_total(out, -1, pts, TOTAL, "NIES");

  // The value printed is a cube of a distance: 0.001 means 0.1 bohr. With no points it stays at
  // 1e9.
  double smallest = 1e9;
  std::int64_t left_out = 0;
  for (int p = 0; p < NPTS; ++p) {
    smallest = std::min(smallest, small[std::size_t(p)]);
    left_out += skipped[std::size_t(p)];
  }
  // The count is passed as a 32-bit integer while it fits and as a 64-bit one above 2147483647, so
  // it is not cut short.
  if (left_out <= std::numeric_limits<std::int32_t>::max()) rt::lprint(smallest, std::int32_t(left_out));
  else rt::lprint(smallest, left_out);
}

}  // namespace karvo::weskar
