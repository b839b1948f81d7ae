/*
 * Integrates the current density tensor over the cells of all atoms and derives from it the
 * magnetizability Xi and the shielding at each unique nucleus. INT_CDT evaluates the tensor
 * analytically in blocks, while INT_CDTNUM interpolates it from a grid file; both feed run_cdt,
 * which accumulates, prints and stores CDT_TOTALS. The grid path has a fixed order: CRCJNUM loads
 * CDT_GRID, ITPJNUM reads it during the integration and SCRJNUM frees it afterwards. Sums are laid
 * out as nine tensor elements, nine of Xi and nine per unique nucleus, by columns.
 */
#include "programs/weskar/tensors.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "analysis/current/cdtdr_block.h"
#include "analysis/current/pointloop.h"
#include "analysis/data/elements.h"
#include "analysis/data/freeinp.h"
#include "analysis/data/vespilo.h"
#include "programs/weskar/cells.h"
#include "programs/weskar/gxro.h"
#include "programs/weskar/spg.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::weskar {

using data::VESPILO;

CdtTotals CDT_TOTALS;
// Shared by the grid routines. An empty T[0] marks that no grid is loaded; the header values alone
// do not show it, since SCRJNUM leaves them standing.
CdtGrid CDT_GRID;

namespace {

void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

// This is -1e6/c^2 with c about 137.036, and it is applied during accumulation, so SIGMA totals
// are already in ppm. Xi is accumulated in atomic units and converted only when printed.
constexpr double kSigmaFactor = -53.25135452043289;  // ppm per atomic unit
constexpr double kXiSI = 78.91036600849704;          // 1E-30 J/T**2 per atomic unit
constexpr double kXiCgs = 4.75209331782982;          // ppm cm**3/mol per atomic unit

const char kAxis[3] = {'x', 'y', 'z'};

// The unique nuclei, their symbols and positions.
std::vector<int> unique_nuclei() {
  std::vector<int> u;
  for (int a = 0; a < VESPILO.counts.NATOM; ++a)
    if (AUNIQ.empty() || AUNIQ[a] != 0) u.push_back(a);
  return u;
}

std::string symbol6(int a) {
  std::string s = VESPILO.atoms.SYMB[a];
  s.resize(6, ' ');
  return s;
}

double filtered(double v, const CdtArgs& a) {
  if (a.NMRP) return v < a.SOGLIA ? 0.0 : v;
  if (a.NMRN) return v > a.SOGLIA ? 0.0 : v;
  return v;
}

// The vectors ta and tb hold CDT_BLOCK_STRIDE values per point and serve INT_CDT only; t holds
// nine per point and serves both drivers.
struct TensorScratch {
  std::vector<double> ta, tb, t;
};
thread_local TensorScratch tl_tensor;

// Adds one point's tensor T (9, by columns) with weight w: the filtered
// CDT, Xi about R0 and the shielding of every unique nucleus.
inline void add_point(double x, double y, double z, double w, const double* T, const CdtArgs& a,
                      const std::vector<int>& nuc, double* sums) {
  // The sign filter reaches only this integral. Xi and the shieldings below use the raw T, so
  // SOGLIA does not alter them.
  for (int c = 0; c < 9; ++c) sums[c] += w * filtered(T[c], a);
  const double d[3] = {x - a.R_ORIGIN[0], y - a.R_ORIGIN[1], z - a.R_ORIGIN[2]};
  // Half the cross product of d with each column of T. For d = (2, 0, 0) and a column (0, 3, 0),
  // the z element of that column gains 0.5 * 2 * 3 = 3 times the weight.
  for (int j = 0; j < 3; ++j) {
    const double* t = T + 3 * j;
    sums[9 + 0 + 3 * j] += w * 0.5 * (d[1] * t[2] - d[2] * t[1]);
    sums[9 + 1 + 3 * j] += w * 0.5 * (d[2] * t[0] - d[0] * t[2]);
    sums[9 + 2 + 3 * j] += w * 0.5 * (d[0] * t[1] - d[1] * t[0]);
  }
  for (std::size_t k = 0; k < nuc.size(); ++k) {
    const int b = nuc[k];
    const double e[3] = {x - data::COORD(0, b), y - data::COORD(1, b), z - data::COORD(2, b)};
    const double r2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    // The distance is a divisor, so a quadrature point must not lie on a nucleus.
    const double f = kSigmaFactor * w / (r2 * std::sqrt(r2));
    double* s = sums + 18 + 9 * k;
    for (int j = 0; j < 3; ++j) {
      const double* t = T + 3 * j;
      s[0 + 3 * j] += f * (e[1] * t[2] - e[2] * t[1]);
      s[1 + 3 * j] += f * (e[2] * t[0] - e[0] * t[2]);
      s[2 + 3 * j] += f * (e[0] * t[1] - e[1] * t[0]);
    }
  }
}

std::string suffix(int JCMP) { return JCMP == 1 ? "_Para" : JCMP == 2 ? "_Dia" : ""; }

void rows(const double* M, double scale, int w, int d, bool es) {
  for (int r = 0; r < 3; ++r) {
    std::string l;
    for (int c = 0; c < 3; ++c) {
      const double v = M[r + 3 * c] * scale;
      l += std::string("  ") + kAxis[r] + kAxis[c] + "=" + (es ? rt::fmt_es(v, w, d) : rt::fmt_f(v, w, d));
    }
    put(l);
  }
}

void specific_rotation(int METH, double trace, double FREQ, double MOLWT) {
  // Only methods 0 and 1 yield a rotation, and method 1 prints half the value. For any other METH
  // the line is left out.
  if (METH != 0 && METH != 1) return;
  const double S = data::SPECROT(trace, FREQ, 0, false, MOLWT);
  const double v = METH == 0 ? -S : -S / 2.0;
  put("  Specific Rotation  =" + rt::fmt_f(v, 13, 4) + " Deg dm**(-1) (g/ml)**(-1)");
}

// Shared by both drivers: the cell loop over every atom, with `tensor`
// filling the block's tensors (9 per point, by columns).
template <class Tensor>
void run_cdt(const CdtArgs& a, bool per_cell_constant, Tensor tensor) {
  put("-----------Integration of CDT and Related Properties-----------");
  const std::vector<int> nuc = unique_nuclei();
  const int NU = int(nuc.size());
  const int ncomp = 18 + 9 * NU;
  CdtTotals tot;
  tot.SIGMA.assign(std::size_t(9) * NU, 0.0);
  const int na = VESPILO.counts.NATOM;
  // Saved because the per-cell branch below overwrites this shared parameter.
  const double grco0 = VESPILO.params.GRCO;

  auto kernel = [&](const CellPoints& p, double* sums) {
    TensorScratch& s = tl_tensor;
    // Grows once per thread and is then reused; tensor must fill nine values for each of the
    // block's p.np points.
    if (s.t.size() < std::size_t(9 * current::POINT_BLOCK)) s.t.resize(9 * current::POINT_BLOCK);
    tensor(p, s, s.t.data());
    for (int k = 0; k < p.np; ++k) add_point(p.x[k], p.y[k], p.z[k], p.w[k], s.t.data() + 9 * k, a, nuc, sums);
  };
  auto report = [&](const Cell& c, const double* v) {
    for (int k = 0; k < ncomp; ++k) check_finite(v[k], "the current density tensor integrals of cell " + std::to_string(c.index + 1));
    if (a.IPRINT != 0) {
      put("nucleus " + c.symbol + " rm =" + rt::fmt_f(c.rm, 10, 7));
      // The offsets 0, 9 and 18 follow the layout written by add_point. The returned trace is that
      // of the current tensor, which the rotation line needs.
      const double trace = PRNTCDT(a.JCMP, v, v + 9, v + 18, 1);
      specific_rotation(a.METH, trace, a.FREQ, a.MOLWT);
    }
    for (int k = 0; k < 9; ++k) {
      tot.CDT[k] += v[k];
      tot.XI[k] += v[9 + k];
    }
    for (int k = 0; k < 9 * NU; ++k) tot.SIGMA[k] += v[18 + k];
  };

  CellLoop loop;
  loop.BCKtype = a.BCKtype;
  // Shieldings depend on where each cell lies relative to a nucleus, so equivalent cells cannot be
  // replaced by a multiplicity.
  loop.skip_equivalent = false;
  if (per_cell_constant) {
    // GRCO is read by every kernel call: set it between the cells' loops.
    for (int c = 0; c < na; ++c) {
      // An atom beyond the end of GxRO_CON keeps the run's own value.
      VESPILO.params.GRCO = c < int(GxRO_CON.size()) ? GxRO_CON[c] : grco0;
      loop.only = c;
      integrate_cells(loop, ncomp, kernel, report);
    }
    // Puts the run's value back, so that later code does not see the last atom's constant.
    VESPILO.params.GRCO = grco0;
  } else {
    integrate_cells(loop, ncomp, kernel, report);
  }
  CDT_TOTALS = tot;
  put("-----------------------TOTAL RESULTS---------------------------");
  const double trace = PRNTCDT(a.JCMP, tot.CDT, tot.XI, tot.SIGMA.data(), 0);
  specific_rotation(a.METH, trace, a.FREQ, a.MOLWT);
}

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Marked noreturn, so the callers' checks need no return of their own and the code after them may
// rely on the condition having held.
[[noreturn]] void grid_fault(const std::string& name, const std::string& what) {
  put("CRCJNUM: FILE " + name + " " + what);
  rt::stop(1);
}

}  // namespace

// Follows the same rule as unique_nuclei: an empty list counts all N atoms. For N = 3, {1, 0, 2}
// gives 2.
int HMSIGS(int N, const std::vector<int>& A) {
  int nu = 0;
  for (int k = 0; k < N; ++k)
    if (A.empty() || A[k] != 0) ++nu;
  return nu;
}

double PRNTCDT(int JCMP, const double* CDTINT, const double* XI, const double* SIGMA, int MODE) {
  if (MODE != 0 && MODE != 1) {
    rt::lprint("PRNTCDT error");
    rt::stop(1);
  }
  const std::string sfx = suffix(JCMP);
  // A JCMP outside 0 to 2 drops the titles of the tensor and Xi but still prints their rows.
  const bool titled = JCMP >= 0 && JCMP <= 2;
  const double trace = CDTINT[0] + CDTINT[4] + CDTINT[8];
  if (titled) put("\\int(CDT)" + sfx + " in au");
  rows(CDTINT, 1.0, 16, 8, true);
  put("  J average" + rt::fmt_es(trace / 3.0, 16, 8));
  const double xt = XI[0] + XI[4] + XI[8];
  if (titled) put("Xi" + sfx + " in au");
  rows(XI, 1.0, 13, 7, false);
  put("  Xi average" + rt::fmt_f(xt / 3.0, 11, 4));
  if (titled) put("Xi" + sfx + " in 1E-30 J/T**2");
  rows(XI, kXiSI, 11, 4, false);
  put("  Xi average" + rt::fmt_f(xt * kXiSI / 3.0, 11, 4));
  if (titled) put("Xi" + sfx + " in ppm cm**3/mol");
  rows(XI, kXiCgs, 11, 4, false);
  put("  Xi average" + rt::fmt_f(xt * kXiCgs / 3.0, 11, 4));
  const std::vector<int> nuc = unique_nuclei();
  for (std::size_t k = 0; k < nuc.size(); ++k) {
    const std::string sym = symbol6(nuc[k]);
    const double* s = SIGMA + 9 * k;
    put("SIGMA(" + sym + ")" + sfx + " in ppm");
    rows(s, 1.0, 11, 4, false);
    put("  Mag-shield average(" + sym + ")" + rt::fmt_f((s[0] + s[4] + s[8]) / 3.0, 11, 4));
  }
  return trace;
}

void INT_CDT(const CdtArgs& a) {
  double CO[3] = {a.CO_ORIGIN[0], a.CO_ORIGIN[1], a.CO_ORIGIN[2]};
  const int JCMP = a.JCMP, METH = a.METH;
  // METH 10 and 100 need a GRCO of their own for each cell, which makes run_cdt go atom by atom.
  // CO is captured by value, and the lambda is mutable because that copy would otherwise be const.
  run_cdt(a, METH == 10 || METH == 100, [&, CO](const CellPoints& p, TensorScratch& s, double* T) mutable {
    const std::size_t need = std::size_t(current::CDT_BLOCK_STRIDE) * current::POINT_BLOCK;
    // Both buffers grow together, so the size of ta speaks for tb.
    if (s.ta.size() < need) {
      s.ta.resize(need);
      s.tb.resize(need);
    }
    current::CDTDR_BLOCK(p.x, p.y, p.z, p.np, s.ta.data(), s.tb.data(), METH, CO, false);
    for (int k = 0; k < p.np; ++k) {
      const double* ta = s.ta.data() + current::CDT_BLOCK_STRIDE * k;
      const double* tb = s.tb.data() + current::CDT_BLOCK_STRIDE * k;
      // JCMP 1 takes the first part and 2 the second; any other value takes their sum.
      for (int c = 0; c < 9; ++c) T[9 * k + c] = JCMP == 1 ? ta[c] : JCMP == 2 ? tb[c] : ta[c] + tb[c];
    }
  });
}

void INT_CDTNUM(const CdtArgs& a) {
  rt::lprint("File griglia?");
  int ieof = 0;
  data::RDLINE(0, ieof, 0);
  // At end of input, or on a blank line, the name is empty and CRCJNUM stops the run with its NOT
  // FOUND message.
  const std::string name = ieof == 0 && data::freeinp().NFIELDS >= 1 ? std::string(data::freeinp().field(1)) : "";
  CRCJNUM(name);
  CdtArgs b = a;
  // With this value specific_rotation prints nothing, so the caller's METH cannot attach a
  // rotation to grid data.
  b.METH = -5;
  run_cdt(b, false, [](const CellPoints& p, TensorScratch&, double* T) {
    for (int k = 0; k < p.np; ++k) ITPJNUM(p.x[k], p.y[k], p.z[k], T + 9 * k);
  });
  // Must follow run_cdt: with the arrays gone ITPJNUM would return zeros without any message.
  SCRJNUM();
}

void CRCJNUM(const std::string& NAME) {
  const std::string name = trim(NAME);
  if (name.empty() || !rt::UnitFile::exists(name) || std::filesystem::is_directory(name)) {
    put("CRCJNUM: FILE " + name + " NOT FOUND");
    rt::stop(1);
  }
  std::error_code ec;
  const auto length = std::filesystem::file_size(name, ec);
  if (ec) grid_fault(name, "cannot be read");
  // 32 bytes: three 8-byte reals between two 4-byte record markers, as in Fortran sequential
  // unformatted files.
  constexpr std::uintmax_t kRecord = 4 + 24 + 4;  // a record of three reals
  if (length < 3 * kRecord) grid_fault(name, "is shorter than its header");
  rt::UnitFile f = rt::UnitFile::open(1, name, rt::OpenStatus::Old);
  double h[3][3];
  for (auto& r : h) {
    rt::RecordReader rec = f.read();
    if (rec.size() < 24) grid_fault(name, "has a header record shorter than three reals");
    for (double& v : r) v = rec.r8();
  }
  CdtGrid& g = CDT_GRID;
  // The third real of the third record is the step for all three axes. Those of the first two
  // records are only required to be finite.
  const double step = h[2][2];
  for (auto& r : h)
    for (double v : r)
      if (!std::isfinite(v)) grid_fault(name, "has a header that is not finite");
  if (!(step > 0.0)) grid_fault(name, "has a grid step of 0 or less");
  // Counts in double first: the file's length bounds them before any array is sized.
  const std::uintmax_t maxpts = (length - 3 * kRecord) / (3 * kRecord);
  std::int64_t n[3];
  for (int k = 0; k < 3; ++k) {
    // One is added to count both end points and a half to round the quotient. From 0 to 1 in steps
    // of 0.1, 11.5 is cut to 11 points, even if the division yields 9.9999999.
    const double c = (h[k][1] - h[k][0]) / step + 1.5;
    // Written as a negation so that an overflow to infinity fails too, before the conversion to an
    // integer.
    if (!(c < 2147483647.0)) grid_fault(name, "counts more points than it holds");
    n[k] = c >= 1.0 ? std::int64_t(c) : 0;
    if (n[k] < 2) grid_fault(name, std::string("has fewer than 2 points along ") + char('X' + k));
  }
  // Multiplied as doubles because three counts near 2^31 would overflow 64 bits. A point takes
  // three records, 96 bytes, so a file of 96 + 96000 bytes can hold at most 1000 points.
  if (double(n[0]) * double(n[1]) * double(n[2]) > double(maxpts))
    grid_fault(name, "counts more points than its length holds");
  // The old arrays go before the new ones are sized, so two grids are not held at once.
  SCRJNUM();
  g.X0 = h[0][0];
  g.X1 = h[0][1];
  g.Y0 = h[1][0];
  g.Y1 = h[1][1];
  g.Z0 = h[2][0];
  g.Z1 = h[2][1];
  g.STEP = step;
  g.NX = int(n[0]);
  g.NY = int(n[1]);
  g.NZ = int(n[2]);
  const std::size_t np = std::size_t(n[0] * n[1] * n[2]);
  for (auto& t : g.T) t.assign(np, 0.0);
  // The file is read with Z running fastest, then Y, then X. ITPJNUM computes its offsets in the
  // same order, and the two must stay in step.
  for (std::size_t p = 0; p < np; ++p)
    for (int r = 0; r < 3; ++r) {
      rt::RecordReader rec;
      if (!f.try_read(rec)) grid_fault(name, "is shorter than its header announces");
      if (rec.size() < 24) grid_fault(name, "has a tensor record shorter than three reals");
      // Each record is one row of the tensor, stored at r + 3 c like the other tensors here.
      for (int c = 0; c < 3; ++c) g.T[r + 3 * c][p] = rec.r8();
    }
  f.close(rt::CloseStatus::Keep);
  put("CDT NUMERICAL GRID OF SIZE");
  const std::string fs = rt::fmt_f(g.STEP, 13, 7);
  put("X-->" + rt::fmt_f(g.X0, 13, 7) + rt::fmt_f(g.X1, 13, 7) + fs + rt::fmt_i(g.NX, 5));
  put("Y-->" + rt::fmt_f(g.Y0, 13, 7) + rt::fmt_f(g.Y1, 13, 7) + fs + rt::fmt_i(g.NY, 5));
  put("Z-->" + rt::fmt_f(g.Z0, 13, 7) + rt::fmt_f(g.Z1, 13, 7) + fs + rt::fmt_i(g.NZ, 5));
  put("HAS BEEN LOADED");
}

// The digits of a corner's name are its offsets along U, V and W in that order, although the
// parameters come as V, W, U. At U = 1, V = W = 0 the result is C100, and with all three at 0.5 it
// is the mean of the eight corners.
double TRILIN(double V, double W, double U, double C000, double C001, double C011, double C010, double C100,
              double C101, double C111, double C110) {
  return C000 + (C100 - C000) * U + (C010 - C000 + U * (C000 - C010 - C100 + C110)) * V +
         (C001 - C000 + U * (C000 - C001 - C100 + C101) +
          V * (C000 - C001 + C011 - C010 + U * (C100 + C010 + C001 + C111 - C000 - C011 - C101 - C110))) *
             W;
}

void ITPJNUM(double X, double Y, double Z, double* T) {
  for (int c = 0; c < 9; ++c) T[c] = 0.0;
  const CdtGrid& g = CDT_GRID;
  // Without a loaded grid the tensor stays zero, and so it does for a point outside the grid.
  if (g.NX < 2 || g.NY < 2 || g.NZ < 2 || g.T[0].empty()) return;
  // Cell index from 1 as the file counts points; the last point belongs
  // to the last cell.
  auto cell = [&g](double v, double v0, int nn, int& i, double& u) {
    // With v0 = 0, STEP 0.5 and 5 points, v = 1.25 gives q = 3.5, cell 3 and u = 0.5. The last
    // point, v = 2, gives q = 5, which is moved to cell 4 with u = 1.
    const double q = (v - v0) / g.STEP + 1.0;
    // The negated test also turns away a NaN, and both limits are settled before q is converted to
    // an integer.
    if (!(q >= 1.0) || q >= double(nn) + 1.0) return false;
    i = int(q);
    if (i == nn) i = nn - 1;
    u = (v - v0 - (i - 1) * g.STEP) / g.STEP;
    // Turns away points just past the end: in a grid of 5 points from 0 in steps of 0.5, v = 2.2
    // passes the q test with 5.4 but ends with u = 1.4.
    return u <= 1.0;
  };
  int i, j, k;
  double u, v, w;
  if (!cell(X, g.X0, g.NX, i, u) || !cell(Y, g.Y0, g.NY, j, v) || !cell(Z, g.Z0, g.NZ, k, w)) return;
  auto at = [&g](int a, int b, int c) { return (std::size_t(a - 1) * g.NY + std::size_t(b - 1)) * g.NZ + std::size_t(c - 1); };
  const std::size_t p000 = at(i, j, k), p001 = at(i, j, k + 1), p011 = at(i, j + 1, k + 1), p010 = at(i, j + 1, k),
                    p100 = at(i + 1, j, k), p101 = at(i + 1, j, k + 1), p111 = at(i + 1, j + 1, k + 1),
                    p110 = at(i + 1, j + 1, k);
  for (int c = 0; c < 9; ++c) {
    const std::vector<double>& a = g.T[c];
    // The fractions go in as v, w, u to match TRILIN's parameter order; passing them as u, v, w
    // would compile and mix up the axes.
    T[c] = TRILIN(v, w, u, a[p000], a[p001], a[p011], a[p010], a[p100], a[p101], a[p111], a[p110]);
  }
}

void SCRJNUM() {
  // Swapping with an empty vector gives the memory back, which clear would not do.
  for (auto& t : CDT_GRID.T) std::vector<double>().swap(t);
}

}  // namespace karvo::weskar
