/*
 * Integrates spin densities and spin current tensors over the cells of all atoms and accumulates a
 * 3 x 3 tensor at each unique nucleus. INT_SPINCDT also integrates the current tensor itself and
 * prints through PRNTJS; INT_ASD and INT_SPINJ supply only a point kernel to nuclear_driver, which
 * prints through PRN_NIS. The order of unique_nuclei fixes which block of nine belongs to which
 * nucleus, in the sums, the totals and the printout alike, so AUNIQ must not change during a run.
 * The finished totals are copied to SPIN_TOTALS before the final print.
 */
#include "programs/weskar/spin.h"

#include <cmath>
#include <cstdio>

#include "analysis/current/pointloop.h"
#include "analysis/data/density_block.h"
#include "analysis/data/spincur.h"
#include "analysis/data/vespilo.h"
#include "programs/weskar/cells.h"
#include "programs/weskar/spg.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::weskar {

using data::VESPILO;

// Replaced as a whole by each driver. INT_ASD and INT_SPINJ start from a fresh struct and do not
// touch CDT, so it reads zero after them.
SpinTotals SPIN_TOTALS;

namespace {

void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

constexpr double kGe = -2.00231930436256;
constexpr double kHartree = 4.3597447222071e-18;  // J
constexpr double kBoltzmann = 1.380649e-23;       // J/K
// Speed of light in atomic units; it enters as 1/c^2, both in the Curie factor and in the
// spin-orbit part of the tensor.
constexpr double kC = 137.035999084;
const char kAxis[3] = {'x', 'y', 'z'};
const char kBanner[] = "-----------------------TOTAL RESULTS---------------------------";

// An empty AUNIQ means no symmetry was used and every atom counts. With AUNIQ = {1, 0, 2} the
// result is {0, 2}, so atom 2 owns the second block, elements 9 to 17.
std::vector<int> unique_nuclei() {
  std::vector<int> u;
  for (int a = 0; a < VESPILO.counts.NATOM; ++a)
    if (AUNIQ.empty() || AUNIQ[a] != 0) u.push_back(a);
  return u;
}

// Three coordinates per nucleus in list order, the layout PRN_NIS indexes as points + 3 i.
std::vector<double> nuclei_points(const std::vector<int>& nuc) {
  std::vector<double> p;
  for (int b : nuc)
    for (int k = 0; k < 3; ++k) p.push_back(data::COORD(k, b));
  return p;
}

// The resize pads a short symbol with blanks and cuts a long one, which keeps the printed labels
// aligned.
std::string symbol6(int a) {
  std::string s = VESPILO.atoms.SYMB[a];
  s.resize(6, ' ');
  return s;
}

// NMRP takes precedence over NMRN. The comparison is signed, so keeping only strong negative
// values needs a negative SOGLIA.
double filtered(double v, const SpinArgs& a) {
  if (a.NMRP) return v < a.SOGLIA ? 0.0 : v;
  if (a.NMRN) return v > a.SOGLIA ? 0.0 : v;
  return v;
}

// sums[9 k + (i + 3 j)] += f (d x T(:, j))_i / |d|^3 for every unique nucleus.
inline void biot_savart(double x, double y, double z, double f, const double* T, const std::vector<int>& nuc,
                        double* sums) {
  for (std::size_t k = 0; k < nuc.size(); ++k) {
    const int b = nuc[k];
    const double e[3] = {x - data::COORD(0, b), y - data::COORD(1, b), z - data::COORD(2, b)};
    const double r2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    // The point must not coincide with a nucleus, since r2 is a divisor. For d = (2, 0, 0), f = 1
    // and a column (0, 1, 0), r2 = 4 and g = 1/8, so the z element of that column gains 0.25.
    const double g = f / (r2 * std::sqrt(r2));
    double* s = sums + 9 * k;
    for (int j = 0; j < 3; ++j) {
      const double* t = T + 3 * j;
      s[0 + 3 * j] += g * (e[1] * t[2] - e[2] * t[1]);
      s[1 + 3 * j] += g * (e[2] * t[0] - e[0] * t[2]);
      s[2 + 3 * j] += g * (e[0] * t[1] - e[1] * t[0]);
    }
  }
}

std::string cell_line(const Cell& c) { return "nucleus " + c.symbol + " rm =" + rt::fmt_f(c.rm, 10, 7); }

// The cell loop of the nuclear-tensor drivers: every atom is a cell; ncell
// components of the cell's own before the nuclei's.
template <class K, class R>
void all_cells(int BCKtype, int ncomp, K kernel, R report) {
  CellLoop loop;
  loop.BCKtype = BCKtype;
  // A cell's contribution to a nucleus depends on where the cell lies relative to it, so one cell
  // times its multiplicity cannot stand for its equivalents. All of them are integrated, though
  // tensors are kept for unique nuclei only.
  loop.skip_equivalent = false;
  integrate_cells(loop, ncomp, kernel, report);
}

}  // namespace

// SIG must hold nine values per unique nucleus in the order of unique_nuclei, which is rebuilt
// here. MODE is only checked to be 0 or 1; the caller selects cell or total by the pointers it
// passes.
void PRNTJS(int JCMP, const double* CDTINT, const double* SIG, int MODE) {
  if (MODE != 0 && MODE != 1) {
    rt::lprint("PRNTJS error");
    rt::stop(1);
  }
  const std::string sfx = JCMP == 1 ? "_Zee" : JCMP == 2 ? "_Soc" : "";
  if (JCMP >= 0 && JCMP <= 2) put("\\int(CDT)" + sfx + " in au");
  for (int r = 0; r < 3; ++r) {
    std::string l;
    for (int c = 0; c < 3; ++c) l += std::string("  ") + kAxis[r] + kAxis[c] + "=" + rt::fmt_es(CDTINT[r + 3 * c], 16, 8);
    put(l);
  }
  put("  J average" + rt::fmt_es((CDTINT[0] + CDTINT[4] + CDTINT[8]) / 3.0, 16, 8));
  const std::vector<int> nuc = unique_nuclei();
  for (std::size_t k = 0; k < nuc.size(); ++k) {
    const std::string sym = symbol6(nuc[k]);
    const double* s = SIG + 9 * k;
    put("SIGMA(" + sym + (JCMP == 1 ? ")_Zee in ppm" : JCMP == 2 ? ")_Soc in ppm" : ") in ppm"));
    for (int r = 0; r < 3; ++r) {
      std::string l;
      for (int c = 0; c < 3; ++c) l += std::string("  ") + kAxis[r] + kAxis[c] + "=" + rt::fmt_f(s[r + 3 * c], 11, 4);
      put(l);
    }
    put("  Mag-shield average(" + sym + ")" + rt::fmt_f((s[0] + s[4] + s[8]) / 3.0, 11, 4));
  }
}

void INT_SPINCDT(const SpinArgs& a) {
  // Dividing by 2.0 keeps half-integer spins: 5 alpha and 4 beta orbitals give 0.5. With equal
  // counts S is 0, so F and the nuclear tensors vanish while the integrated current tensor is
  // unaffected.
  const double S = (VESPILO.counts.NOCCA - VESPILO.counts.NOCCB) / 2.0;
  // Curie factor in ppm. It goes as 1/T, so TEMP must not be 0. For S = 1/2 at 298.15 K it is
  // about -1.41e4.
  const double F = kGe * S * (S + 1.0) * kHartree / (6.0 * kBoltzmann * a.TEMP) * 1e6 / (kC * kC);
  put("--------Integration of SPIN CDTs and Related Properties--------");
  const std::vector<int> nuc = unique_nuclei();
  const int NU = int(nuc.size());
  SpinTotals tot;
  tot.NUC.assign(std::size_t(9) * NU, 0.0);
  const int JCMP = a.JCMP;
  all_cells(
      a.BCKtype, 9 + 9 * NU,
      [&](const CellPoints& p, double* sums) {
        double TZ[9], TS[9], T[9], W[3];
        for (int k = 0; k < p.np; ++k) {
          // Built afresh for each point, so nothing a call might leave in it can reach the next
          // one.
          double Q[3] = {1.0, 1.0, 1.0};
          data::UJSDRDM(p.x[k], p.y[k], p.z[k], TZ, W, Q, false);
          double Q2[3] = {1.0, 1.0, 1.0};
          data::UJSPCDR(p.x[k], p.y[k], p.z[k], TS, W, Q2, false);
          // JCMP 1 keeps the Zeeman part and 2 the spin-orbit part; any other value sums them.
          // Only the spin-orbit part is divided by c^2 here.
          for (int c = 0; c < 9; ++c)
            T[c] = JCMP == 1 ? TZ[c] : JCMP == 2 ? TS[c] / (kC * kC) : TZ[c] + TS[c] / (kC * kC);
          for (int c = 0; c < 9; ++c) sums[c] += p.w[k] * filtered(T[c], a);
          // The nuclear sums take the unfiltered T. The sign filter changes only the integrated
          // tensor, so the shieldings do not depend on SOGLIA.
          biot_savart(p.x[k], p.y[k], p.z[k], F * p.w[k], T, nuc, sums + 9);
        }
      },
      [&](const Cell& c, const double* v) {
        for (int k = 0; k < 9 + 9 * NU; ++k) check_finite(v[k], "the spin tensors of cell " + std::to_string(c.index + 1));
        if (a.IPRINT != 0) {
          put(cell_line(c));
          PRNTJS(JCMP, v, v + 9, 1);
        }
        for (int k = 0; k < 9; ++k) tot.CDT[k] += v[k];
        for (int k = 0; k < 9 * NU; ++k) tot.NUC[k] += v[9 + k];
      });
  SPIN_TOTALS = tot;
  put(kBanner);
  PRNTJS(JCMP, tot.CDT, tot.NUC.data(), 0);
}

namespace {

// INT_ASD and INT_SPINJ: a nuclear tensor per unique nucleus, printed by
// PRN_NIS.
template <class Add>
void nuclear_driver(const SpinArgs& a, const char* title, int KIND, Add add) {
  put(title);
  const std::vector<int> nuc = unique_nuclei();
  const int NU = int(nuc.size());
  const std::vector<double> pts = nuclei_points(nuc);
  SpinTotals tot;
  tot.NUC.assign(std::size_t(9) * NU, 0.0);
  all_cells(
      a.BCKtype, 9 * NU, [&](const CellPoints& p, double* sums) { add(p, nuc, sums); },
      [&](const Cell& c, const double* v) {
        for (int k = 0; k < 9 * NU; ++k) check_finite(v[k], "the nuclear tensors of cell " + std::to_string(c.index + 1));
        if (a.IPRINT != 0) {
          put(cell_line(c));
          // MODE 1 reads only the cell's values; tot.NUC at this moment holds just the cells
          // reported earlier.
          PRN_NIS(KIND, NU, 1, v, tot.NUC.data(), pts.data());
        }
        for (int k = 0; k < 9 * NU; ++k) tot.NUC[k] += v[k];
      });
  SPIN_TOTALS = tot;
  put(kBanner);
  // A null cell pointer is allowed because MODE 0 reads only the totals.
  PRN_NIS(KIND, NU, 0, nullptr, tot.NUC.data(), pts.data());
}

struct SpinScratch {
  std::vector<double> rho, spin;
};
// One set of buffers per thread, kept between blocks, so concurrent kernels do not share them and
// a block does not allocate anew.
thread_local SpinScratch tl_spin;

}  // namespace

void INT_ASD(const SpinArgs& a) {
  nuclear_driver(a, "-------Integration of Anisotropic Spin Dipolar Density----------", -3,
                 [](const CellPoints& p, const std::vector<int>& nuc, double* sums) {
                   SpinScratch& s = tl_spin;
                   // Both vectors are resized together, so testing one is enough. A block must not
                   // hold more than POINT_BLOCK points.
                   if (s.rho.size() < std::size_t(current::POINT_BLOCK)) {
                     s.rho.resize(current::POINT_BLOCK);
                     s.spin.resize(current::POINT_BLOCK);
                   }
                   data::URODRX_BLOCK(p.x, p.y, p.z, p.np, s.rho.data(), s.spin.data(), 0);
                   for (int k = 0; k < p.np; ++k) {
                     const double ws = p.w[k] * s.spin[k];
                     for (std::size_t n = 0; n < nuc.size(); ++n) {
                       const int b = nuc[n];
                       const double d[3] = {p.x[k] - data::COORD(0, b), p.y[k] - data::COORD(1, b),
                                            p.z[k] - data::COORD(2, b)};
                       const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                       const double r5 = r2 * r2 * std::sqrt(r2);
                       double* A = sums + 9 * n;
                       // The tensor is traceless by construction. For d = (0, 0, 2), r2 = 4 and r5
                       // = 32 give zz = (12 - 4)/32 = 0.25 and xx = yy = -0.125, so the printed
                       // average should be zero but for rounding.
                       for (int j = 0; j < 3; ++j)
                         for (int i = 0; i < 3; ++i)
                           A[i + 3 * j] += ws * (3.0 * d[i] * d[j] - (i == j ? r2 : 0.0)) / r5;
                     }
                   }
                 });
}

void INT_SPINJ(const SpinArgs& a) {
  nuclear_driver(a, "-----------Integration of spin current density------------------", -2,
                 [](const CellPoints& p, const std::vector<int>& nuc, double* sums) {
                   double J[9], W[3];
                   for (int k = 0; k < p.np; ++k) {
                     double Q[3] = {0.0, 0.0, 1.0};
                     data::UJSDRDM(p.x[k], p.y[k], p.z[k], J, W, Q, false);
                     // The factor is the bare quadrature weight, without the Curie factor, so TEMP
                     // has no influence on this tensor.
                     biot_savart(p.x[k], p.y[k], p.z[k], p.w[k], J, nuc, sums);
                   }
                 });
}

void PRN_NIS(int KIND, int N, int MODE, const double* cell, const double* total, const double* points,
             std::string* unit2) {
  if (N < 1) return;
  const bool std_out = KIND == -3 || KIND == -2;
  std::string text;
  // KIND -3 and -2 print even when unit2 is given; the other kinds print only if the caller passes
  // no string.
  auto line = [&](const std::string& l) {
    if (std_out || !unit2) put(l);
    else *unit2 += l + "\n";
  };
  const char* label = KIND == -1 ? "NIES(" : KIND == -2 ? "HCC(" : KIND == -3 ? "ASDC(" : "NIMS(";
  const char* tail = KIND == 0    ? " ) in ppm"
                     : KIND == 1  ? " )_Para in ppm"
                     : KIND == 2  ? " )_Dia in ppm"
                     : KIND == -1 ? " ) in  au"
                                  : " ) in a.u.";
  const char* avg = KIND == -1 ? "  NIES average" : KIND == -2 ? "  HCC  average" : KIND == -3 ? "  ASDC average" : "  NIMS average";
  // The narrower format applies to the point's coordinates alone; tensor elements keep 16 and 9
  // for all kinds.
  const int w = KIND == -2 ? 13 : 16, d = KIND == -2 ? 7 : 9;
  for (int i = 0; i < N; ++i) {
    const double* P = points + 3 * i;
    line(label + rt::fmt_f(P[0], w, d) + rt::fmt_f(P[1], w, d) + rt::fmt_f(P[2], w, d) + tail);
    if (MODE != 0 && MODE != 1) {
      rt::lprint("PRN_NIS error");
      rt::stop(1);
    }
    const double* T = (MODE == 1 ? cell : total) + 9 * i;
    for (int r = 0; r < 3; ++r) {
      std::string l;
      for (int c = 0; c < 3; ++c) l += std::string("  ") + kAxis[r] + kAxis[c] + "=" + rt::fmt_f(T[r + 3 * c], 16, 9);
      line(l);
    }
    line(avg + rt::fmt_f((T[0] + T[4] + T[8]) / 3.0, 16, 9));
  }
}

void PRN_NISU(int, int N, int MODE, const double* cell, const double* total, const double* points,
              rt::UnitFile& unit2) {
  // With no tensors nothing is written, and MODE is not checked either.
  if (N < 1) return;
  if (MODE != 0 && MODE != 1) {
    rt::lprint("PRN_NIS error");
    rt::stop(1);
  }
  for (int i = 0; i < N; ++i) {
    const double* T = (MODE == 1 ? cell : total) + 9 * i;
    rt::RecordWriter p;
    p.r8(points[3 * i]).r8(points[3 * i + 1]).r8(points[3 * i + 2]);
    unit2.write(p);
    for (int r = 0; r < 3; ++r) {
      rt::RecordWriter w;
      // The storage is by columns, so elements r, r + 3 and r + 6 form row r of the tensor.
      w.r8(T[r]).r8(T[r + 3]).r8(T[r + 6]);
      unit2.write(w);
    }
  }
}

}  // namespace karvo::weskar
