// The NIMS and NIES point tables read from a NIS_FILE, and the lookup of
// the tabulated point nearest to a grid point.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <new>
#include <string>

#include "analysis/data/freeinp.h"
#include "programs/velmorin/velmorin.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::velmorin {

namespace {

// Compared with a whole line after its trailing blanks are cut, so a line that merely contains
// this text does not count.
const char kTotals[] = "-----------------------TOTAL RESULTS---------------------------";

[[noreturn]] void fail(const std::string& what) {
  rt::lprint(what);
  rt::stop(1);
}

// Also drops a carriage return, so files with CR LF line ends match the marker.
std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

// The seven-field test keeps out other lines that begin with the same word.
bool is_point_line(const data::FreeInp& r, int nf, const char* prefix) {
  return nf == 7 && r.field(1) == prefix;
}

// Fields count from 1, with the prefix as field 1.
double number(data::FreeInp& r, int field) {
  double v;
  int iv;
  r.RPNVAL(r.FSTART[field], r.FEND[field], v, iv);
  return v;
}

// Line number (1-based) of the totals marker, 0 without one.
long totals_line(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  long k = 0;
  while (std::getline(in, line)) {
    ++k;
    // The first marker found decides; later ones are ordinary lines.
    if (rtrim(line) == kTotals) return k;
  }
  return 0;
}

}  // namespace

// Reads the file twice, once to size the arrays and once to fill them, with the same line filter
// both times. All errors stop the program.
void load_nis(const std::string& file, const char* prefix, const char* who, NisTable& t) {
  const std::string w(who);
  if (file.empty()) fail(w + ": no file name given");
  const long skip = [&] {
    std::ifstream probe(file);
    if (!probe) fail(w + ": the file " + file + " does not exist");
    // A result of 0 means no marker, and then no line is skipped.
    return totals_line(file);
  }();
  data::FreeInp& r = data::freeinp();
  // First pass: count the point lines after the totals marker (if any).
  int count = 0;
  {
    std::ifstream in(file);
    long line = 0;
    for (;;) {
      int eof = 0;
      const int nf = r.RDLINE(in, eof, 0);
      if (eof != 0) break;
      // line counts RDLINE calls while skip counts getline lines, so this relies on each call
      // taking one line of the file.
      if (++line <= skip) continue;
      if (is_point_line(r, nf, prefix)) ++count;
    }
  }
  if (count == 0) fail(w + ": the file " + file + " holds no " + prefix + " point line");
  try {
    // Eleven values per point: the nine tensor entries row by row, then a third of the trace, then
    // the trace.
    t.NIS_VAL.assign(std::size_t(11) * count, 0.0);
    t.NIS_XYZ.assign(std::size_t(3) * count, 0.0);
  } catch (const std::bad_alloc&) {
    rt::lprint(w + ": error allocatin data", 1, 1);
    rt::stop(22);
  }
  rt::fput("(A, I9, A)", " allocated", count, " shielding tensors and coordinates");
  std::ifstream in(file);
  long line = 0;
  int k = 0;
  for (;;) {
    int eof = 0;
    const int nf = r.RDLINE(in, eof, 0);
    if (eof != 0) break;
    if (++line <= skip || !is_point_line(r, nf, prefix)) continue;
    double* xyz = &t.NIS_XYZ[3 * std::size_t(k)];
    double* v = &t.NIS_VAL[11 * std::size_t(k)];
    // Coordinates are fields 2 to 4; the last three fields of the line are not used.
    for (int c = 0; c < 3; ++c) {
      xyz[c] = number(r, 2 + c);
      if (!std::isfinite(xyz[c])) fail(w + ": the file " + file + " holds a point that is not finite");
    }
    for (int row = 0; row < 3; ++row) {
      // The three lines right after a point line are its tensor rows, whatever they begin with.
      const int rf = r.RDLINE(in, eof, 0);
      if (eof != 0) fail(w + ": the file " + file + " ends before the rows of its last point");
      ++line;
      if (rf < 6) fail(w + ": the file " + file + " has a tensor row with fewer than six fields");
      // The numbers stand in fields 2, 4 and 6, which is why a row needs at least six; the fields
      // between are passed over.
      for (int c = 0; c < 3; ++c) v[3 * row + c] = number(r, 2 + 2 * c);
    }
    // Entries 0, 4 and 8 are the diagonal of the row-by-row tensor.
    const double tr = v[0] + v[4] + v[8];
    v[9] = tr / 3.0;
    v[10] = tr;
    ++k;
  }
  // The filled count, not the first-pass count: it can be smaller, as the first pass also tests
  // tensor rows against the prefix, but never larger.
  t.NIS_COUNT = k;
  // Lookups scan the whole table until prepare_near_nis has built the cells.
  t.linear = true;
}

void load_NIMS(const std::string& file, NisTable& t) { load_nis(file, "NIMS(", "load_NIMS", t); }
void load_NIES(const std::string& file, NisTable& t) { load_nis(file, "NIES(", "load_NIES", t); }

// Cells of edge 2 DELTA; a query looks at the cells within two of its own,
// which hold every point within 2 DELTA whatever the rounding of the cell
// indices.  A table too spread for the cells is scanned.
void prepare_near_nis(NisTable& t, double DELTA) {
  // Set first, so that each early return below leaves the table in the scanning mode.
  t.linear = true;
  t.start.clear();
  t.members.clear();
  const int n = t.NIS_COUNT;
  if (n < 16 || !(DELTA > 0.0) || !std::isfinite(DELTA)) return;
  t.cell = 2.0 * DELTA;
  double hi[3];
  for (int c = 0; c < 3; ++c) {
    t.lo[c] = hi[c] = t.NIS_XYZ[c];
    for (int p = 1; p < n; ++p) {
      t.lo[c] = std::min(t.lo[c], t.NIS_XYZ[3 * std::size_t(p) + c]);
      hi[c] = std::max(hi[c], t.NIS_XYZ[3 * std::size_t(p) + c]);
    }
  }
  double total = 1.0;
  for (int c = 0; c < 3; ++c) {
    // The added 1 gives the highest coordinate a cell: a spread of 5 with cells of 2 makes 3.
    const double m = std::floor((hi[c] - t.lo[c]) / t.cell) + 1.0;
    // Refuses NaN as well, and is tested before the conversion to an integer.
    if (!(m < 1e6)) return;
    t.ncell[c] = std::int64_t(m);
    total *= m;
  }
  // Bounds the memory by the number of points: 100 points may have up to 1824 cells.
  if (total > 8.0 * n + 1024.0) return;
  auto cell_of = [&t](const double* x, int c) {
    const std::int64_t m = std::int64_t(std::floor((x[c] - t.lo[c]) / t.cell));
    return std::clamp<std::int64_t>(m, 0, t.ncell[c] - 1);
  };
  const std::size_t ncells = std::size_t(total);
  std::vector<std::int64_t> id(n);
  t.start.assign(ncells + 1, 0);
  for (int p = 0; p < n; ++p) {
    const double* x = &t.NIS_XYZ[3 * std::size_t(p)];
    id[p] = cell_of(x, 0) + t.ncell[0] * (cell_of(x, 1) + t.ncell[1] * cell_of(x, 2));
    // Counts go one slot higher than the cell, so the running sum below turns start[c] into the
    // first member of cell c and start[c + 1] into its end.
    ++t.start[std::size_t(id[p]) + 1];
  }
  for (std::size_t c = 0; c < ncells; ++c) t.start[c + 1] += t.start[c];
  t.members.assign(n, 0);
  // A copy is advanced while filling, since start must keep the cell limits for the lookup. Points
  // go in by rising index.
  std::vector<std::int64_t> fill(t.start.begin(), t.start.end() - 1);
  for (int p = 0; p < n; ++p) t.members[std::size_t(fill[std::size_t(id[p])]++)] = p;
  // Cleared last, when the cells are complete.
  t.linear = false;
}

// Compares squared distances and takes the root once at the end. The strict test keeps the first
// of equally near points. code counts from 1 to 11 in the order stored by load_nis.
double NEAR_NIS_SCAN(const NisTable& t, const double* q, int code, double DELTA) {
  double best = 1e9, value = 0.0;
  for (int s = 0; s < t.NIS_COUNT; ++s) {
    const double* P = &t.NIS_XYZ[3 * std::size_t(s)];
    const double d2 = (q[0] - P[0]) * (q[0] - P[0]) + (q[1] - P[1]) * (q[1] - P[1]) + (q[2] - P[2]) * (q[2] - P[2]);
    if (d2 < best) {
      best = d2;
      value = t.NIS_VAL[11 * std::size_t(s) + code - 1];
    }
  }
  // A point at exactly 2 DELTA still counts; farther ones, or an empty table, give 0.
  return 2.0 * DELTA >= std::sqrt(best) ? value : 0.0;
}

double NEAR_NIS(const NisTable& t, const double* q, int code, double DELTA) {
  // The cells fit only the DELTA they were built with; any other one is answered by the scan.
  if (t.linear || 2.0 * DELTA != t.cell) return NEAR_NIS_SCAN(t, q, code, DELTA);
  std::int64_t lo[3], hi[3];
  for (int c = 0; c < 3; ++c) {
    const double f = std::floor((q[c] - t.lo[c]) / t.cell);
    if (!(f > -4.0 && f < double(t.ncell[c]) + 3.0)) return 0.0;  // farther than 2 DELTA from all
    const std::int64_t m = std::int64_t(f);
    // The window is clipped to the table: a query in cell -2 looks at cell 0 alone, one in cell -3
    // finds an empty range and returns 0.
    lo[c] = std::max<std::int64_t>(0, m - 2);
    hi[c] = std::min<std::int64_t>(t.ncell[c] - 1, m + 2);
    if (lo[c] > hi[c]) return 0.0;
  }
  double best = 1e9;
  int first = -1;
  for (std::int64_t z = lo[2]; z <= hi[2]; ++z)
    for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
      for (std::int64_t x = lo[0]; x <= hi[0]; ++x) {
        // Must be the same numbering as id in prepare_near_nis.
        const std::size_t c = std::size_t(x + t.ncell[0] * (y + t.ncell[1] * z));
        for (std::int64_t m = t.start[c]; m < t.start[c + 1]; ++m) {
          const int s = t.members[std::size_t(m)];
          const double* P = &t.NIS_XYZ[3 * std::size_t(s)];
          const double d2 =
              (q[0] - P[0]) * (q[0] - P[0]) + (q[1] - P[1]) * (q[1] - P[1]) + (q[2] - P[2]) * (q[2] - P[2]);
          // Cells are not visited in order of point index, so ties go to the lower index
          // explicitly; this gives the same point as NEAR_NIS_SCAN.
          if (d2 < best || (d2 == best && first >= 0 && s < first)) {
            best = d2;
            first = s;
          }
        }
      }
  if (first < 0) return 0.0;
  const double value = t.NIS_VAL[11 * std::size_t(first) + code - 1];
  // The window may miss a nearer point outside it, but such a point is beyond 2 DELTA and the
  // answer is 0 either way.
  return 2.0 * DELTA >= std::sqrt(best) ? value : 0.0;
}

}  // namespace karvo::velmorin
