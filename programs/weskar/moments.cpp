// The density and moment drivers: the density is evaluated once per point
// (RODR_BLOCK or URODRX_BLOCK over a block) and serves every component.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/current/pointloop.h"
#include "analysis/data/density_block.h"
#include "analysis/data/elements.h"
#include "analysis/data/vespilo.h"
#include "programs/weskar/cells.h"
#include "programs/weskar/drivers.h"
#include "programs/weskar/spg.h"
#include "runtime/format.h"

namespace karvo::weskar {

using data::VESPILO;

namespace {

// Writes by length, so a percent sign in the text is not taken as a format.
void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

const std::string kDashes(64, '-');

// The total (and spin) density of a block of points, per thread.
struct DensityScratch {
  std::vector<double> rho, spin;
};
// One buffer pair per thread: the pointers block_density hands out stay good until the same thread
// asks for its next block.
thread_local DensityScratch tl_density;

// rho (and spin) at the block's points; false when the data are neither
// restricted nor unrestricted, so the points add nothing.
bool block_density(const CellPoints& p, const double*& rho, const double*& spin) {
  DensityScratch& d = tl_density;
  // Grows straight to POINT_BLOCK, not to p.np, so later blocks need no new allocation. A block
  // must therefore not hold more than POINT_BLOCK points. Testing rho alone is enough because spin
  // grows with it.
  if (d.rho.size() < std::size_t(p.np)) {
    d.rho.resize(current::POINT_BLOCK);
    d.spin.resize(current::POINT_BLOCK);
  }
  rho = d.rho.data();
  spin = d.spin.data();
  // The restricted case is tested first and fills rho alone. The spin pointer is set all the same
  // but its values are stale then, so a caller may read spin for unrestricted data only.
  if (VESPILO.counts.RCS) {
    data::RODR_BLOCK(p.x, p.y, p.z, p.np, d.rho.data(), 0);
    return true;
  }
  if (VESPILO.counts.UNR) {
    data::URODRX_BLOCK(p.x, p.y, p.z, p.np, d.rho.data(), d.spin.data(), 0);
    return true;
  }
  return false;
}

std::string cell_head(const char* word, const Cell& c) {
  return std::string(word) + c.symbol + " rm=" + rt::fmt_f(c.rm, 10, 7);
}
std::string freq(const Cell& c) { return " freq=" + rt::fmt_i(c.mult, 3); }
std::string f13(const double* v, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += rt::fmt_f(v[k], 13, 7);
  return s;
}

void heading(const char* total) {
  put("");
  put(std::string(10, ' ') + "NUCLEAR     " + "   ELECTRONIC  " + total);
}
void row(const char* label, double nuc, double el, double tot) {
  put(std::string(" ") + label + " " + rt::fmt_e(nuc, 16, 8) + rt::fmt_e(el, 16, 8) + rt::fmt_e(tot, 16, 8));
}

const char* const kAxes[3] = {" X ", " Y ", " Z "};
const char* const kPairs[6] = {" XX ", " YY ", " ZZ ", " XY ", " XZ ", " YZ "};
// Component k of a symmetric tensor is the pair (kPa[k], kPb[k]), in the order of the labels in
// kPairs: k = 4 gives (0, 2), that is XZ.
const int kPa[6] = {0, 1, 2, 0, 0, 1}, kPb[6] = {0, 1, 2, 1, 2, 2};

using Op = std::array<double, 9>;  // 3 x 3 by columns
const Op kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// f(G) for every atom of the set of unique cell c, G the operation that
// carries the cell onto that atom's: the molecular sums of vectors and
// tensors take each image as the operation turns it, not the unique cell's
// value times the multiplicity.
template <class F>
void images(const Cell& c, F f) {
  // Without an operation table, or for a cell numbered past the atoms, the identity is used mult
  // times, which amounts to value times multiplicity.
  if (c.mult == 1 || AUNIQ_OF.empty() || c.index >= VESPILO.counts.NATOM) {
    for (int k = 0; k < c.mult; ++k) f(kIdentity);
    return;
  }
  // With AUNIQ_OF = {0, 0, 2}, cell 0 gives two calls, with the operations of atoms 0 and 1, and
  // cell 2 gives one.
  for (std::size_t j = 0; j < AUNIQ_OF.size(); ++j)
    if (AUNIQ_OF[j] == c.index) f(AUNIQ_OP[j]);
}

void apply(const Op& G, const double* v, double* out) {
  // Element (r, col) sits at G[r + 3 * col]. out must not be the same array as v, since out[0] is
  // written before v[0] is read for the later rows.
  for (int r = 0; r < 3; ++r) out[r] = G[r] * v[0] + G[r + 3] * v[1] + G[r + 6] * v[2];
}

// True when every operation that maps a unique atom onto another leaves R0
// in place: the cells of a set then see R0 alike.
bool origin_fixed(const std::array<double, 3>& R0) {
  // The operations are linear, so an R0 at the coordinate origin passes whatever the symmetry;
  // elsewhere each coordinate may move by at most 1e-10. An empty table also gives true.
  for (const Op& G : AUNIQ_OP) {
    double g[3];
    apply(G, R0.data(), g);
    for (int k = 0; k < 3; ++k)
      if (std::fabs(g[k] - R0[k]) > 1e-10) return false;
  }
  return true;
}

void check_all(const double* v, int n, const std::string& what) {
  for (int k = 0; k < n; ++k) check_finite(v[k], what + " component " + std::to_string(k + 1));
}

}  // namespace

// One debye is 1e-21 / c coulomb metre, so the inner quotient is a debye in atomic units and its
// reciprocal is the factor wanted: with SI constants about 2.5417 debye per atomic unit.
double debye_per_au() {
  const data::PhysConst& p = data::PHYS_CONST;
  return 1.0 / (1e-21 / (p.bohr_metre * p.electron_charge * p.c_si));
}

// The leading 2 undoes the division by 2 in the sums of INT_QUADRU, so the second table shows
// plain second moments. With SI constants the factor is about 2 x 0.52918 x 2.5417 = 2.690.
double debye_angstrom_per_au() {
  const data::PhysConst& p = data::PHYS_CONST;
  return 2.0 * p.bohr_angstrom * (p.bohr_metre * p.electron_charge * p.c_si / 1e-21);
}

void INT_RHO(int BCKtype) {
  // Tests the flags in the same order as block_density, so the spin component is summed exactly
  // when that function has filled it.
  const bool unr = !VESPILO.counts.RCS && VESPILO.counts.UNR;
  const int ncomp = unr ? 2 : 1;
  put("----------------------Integration of rho-----------------------");
  double total[2] = {0.0, 0.0};
  CellLoop loop;
  loop.BCKtype = BCKtype;
  integrate_cells(
      loop, ncomp,
      [unr](const CellPoints& p, double* sums) {
        const double *rho, *spin;
        if (!block_density(p, rho, spin)) return;
        for (int k = 0; k < p.np; ++k) sums[0] += p.w[k] * rho[k];
        if (unr)
          for (int k = 0; k < p.np; ++k) sums[1] += p.w[k] * spin[k];
      },
      [&](const Cell& c, const double* v) {
        check_all(v, ncomp, "the density of cell " + std::to_string(c.index + 1));
        std::string l = cell_head("nucleus ", c);
        for (int k = 0; k < ncomp; ++k) l += rt::fmt_es(v[k], 21, 13);
        put(l + freq(c));
        // A density integral is a scalar and equal for all atoms of a set, so the multiplicity is
        // enough and no operation is applied: 8.1 electrons with mult 3 add 24.3.
        for (int k = 0; k < ncomp; ++k) total[k] += c.mult * v[k];
      });
  check_all(total, ncomp, "the integrated density");
  // Data of neither kind leave the sums at zero and print no total line.
  if (VESPILO.counts.RCS) put("Int rho=" + rt::fmt_f(total[0], 20, 13));
  else if (unr) put("Int rho=" + rt::fmt_f(total[0], 20, 13) + rt::fmt_f(total[1], 20, 13));
}

void INT_DIPOLE(int BCKtype, const std::array<double, 3>& R0) {
  put("---------INTEGRATION OF ELECTRIC DIPOLE MOMENT DENSITY ---------");
  // Holds the moment of the density as a positive quantity; the electrons' negative charge enters
  // when the tables are printed, as -el.
  double el[3] = {0.0, 0.0, 0.0};
  CellLoop loop;
  loop.BCKtype = BCKtype;
  // The cell's charge rides along: an image about R0 is G d + (G R0 - R0) q.
  integrate_cells(
      loop, 4,
      [&R0](const CellPoints& p, double* sums) {
        const double *rho, *spin;
        if (!block_density(p, rho, spin)) return;
        for (int k = 0; k < p.np; ++k) {
          const double wr = p.w[k] * rho[k];
          sums[0] += wr * (p.x[k] - R0[0]);
          sums[1] += wr * (p.y[k] - R0[1]);
          sums[2] += wr * (p.z[k] - R0[2]);
          sums[3] += wr;
        }
      },
      [&](const Cell& c, const double* v) {
        check_all(v, 3, "the dipole moment of cell " + std::to_string(c.index + 1));
        put(cell_head("nucleus ", c) + f13(v, 3) + freq(c));
        images(c, [&](const Op& G) {
          double gd[3], gr[3];
          apply(G, v, gd);
          apply(G, R0.data(), gr);
          // G turns about the coordinate origin, so G r - R0 = G (r - R0) + (G R0 - R0), and the
          // second part is constant over the cell and multiplies its charge. With 8 electrons, R0
          // = (1, 0, 0) and G reversing x, the shift is -2 and adds -16 to the x component.
          for (int k = 0; k < 3; ++k) el[k] += gd[k] + (gr[k] - R0[k]) * v[3];
        });
      });
  // The per-cell check leaves out the charge v[3]; a charge that is not finite spoils el through
  // the shift term and is caught here.
  check_all(el, 3, "the electronic dipole moment");
  double nuc[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < VESPILO.counts.NATOM; ++a)
    for (int k = 0; k < 3; ++k) nuc[k] += VESPILO.atoms.CHARGE[a] * (data::COORD(k, a) - R0[k]);
  put("");
  heading("      TOTAL  (A.U.)   ");
  for (int k = 0; k < 3; ++k) row(kAxes[k], nuc[k], -el[k], nuc[k] - el[k]);
  const double f = debye_per_au();
  heading("      TOTAL  (DEBYE)   ");
  for (int k = 0; k < 3; ++k) row(kAxes[k], nuc[k] * f, -el[k] * f, (nuc[k] - el[k]) * f);
  put(kDashes);
}

void INT_ESP(int BCKtype, const std::array<double, 3>& R0) {
  put("------INTEGRATION OF THE ELECTROSTATIC POTENTIAL DENSITY--------");
  double el = 0.0;
  CellLoop loop;
  loop.BCKtype = BCKtype;
  // The integrand grows without bound at R0, so R0 is offered to the loop as a further centre for
  // nodes.
  loop.extra = extra_centre(R0.data());
  // Equivalent cells give equal integrals of 1/|r - R0| only if the operations leave R0 in place.
  // The dipole and quadrupole drivers need no such test, as they correct each image for the shift
  // of R0.
  loop.skip_equivalent = origin_fixed(R0);
  integrate_cells(
      loop, 1,
      [&R0](const CellPoints& p, double* sums) {
        const double *rho, *spin;
        if (!block_density(p, rho, spin)) return;
        for (int k = 0; k < p.np; ++k) {
          const double dx = p.x[k] - R0[0], dy = p.y[k] - R0[1], dz = p.z[k] - R0[2];
          // The electron's charge of -1 is put in here, unlike in the dipole driver, so the table
          // below adds el instead of subtracting it.
          sums[0] += p.w[k] * (-rho[k] / std::sqrt(dx * dx + dy * dy + dz * dz));
        }
      },
      [&](const Cell& c, const double* v) {
        check_finite(v[0], "the potential of cell " + std::to_string(c.index + 1));
        put(cell_head("Nucleus ", c) + rt::fmt_es(v[0], 21, 13) + freq(c));
        el += c.mult * v[0];
      });
  check_finite(el, "the electronic potential");
  double nuc = 0.0;
  for (int a = 0; a < VESPILO.counts.NATOM; ++a) {
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) d2 += (data::COORD(k, a) - R0[k]) * (data::COORD(k, a) - R0[k]);
    // A nucleus within 1e-5 bohr of R0 is left out, which gives the potential that the other
    // nuclei make at it and avoids a division by zero.
    if (d2 > 1e-10) nuc += VESPILO.atoms.CHARGE[a] / std::sqrt(d2);
  }
  heading("      TOTAL  (A.U.)   ");
  row(" 1/R ", nuc, el, nuc + el);
  put(kDashes);
}

void INT_EFD(int BCKtype, const std::array<double, 3>& R0) {
  put("-----------INTEGRATION OF THE ELECTRIC FIELD DENSITY------------");
  double el[3] = {0.0, 0.0, 0.0};
  CellLoop loop;
  loop.BCKtype = BCKtype;
  loop.extra = extra_centre(R0.data());
  // The same condition lets the cell's field be turned as a plain vector below: with G R0 = R0
  // there is no shift term to add.
  loop.skip_equivalent = origin_fixed(R0);
  integrate_cells(
      loop, 3,
      [&R0](const CellPoints& p, double* sums) {
        const double *rho, *spin;
        if (!block_density(p, rho, spin)) return;
        for (int k = 0; k < p.np; ++k) {
          const double dx = p.x[k] - R0[0], dy = p.y[k] - R0[1], dz = p.z[k] - R0[2];
          const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
          // For charge -1 the field at R0 is -(R0 - r) / d^3 = (r - R0) / d^3, so the sum keeps a
          // plus sign, while the nuclei carry a minus sign further down.
          const double wr = p.w[k] * rho[k] / (d * d * d);
          sums[0] += wr * dx;
          sums[1] += wr * dy;
          sums[2] += wr * dz;
        }
      },
      [&](const Cell& c, const double* v) {
        check_all(v, 3, "the electric field of cell " + std::to_string(c.index + 1));
        put(cell_head("nucleus ", c) + f13(v, 3) + freq(c));
        images(c, [&](const Op& G) {
          double gf[3];
          apply(G, v, gf);
          for (int k = 0; k < 3; ++k) el[k] += gf[k];
        });
      });
  check_all(el, 3, "the electronic field");
  double nuc[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < VESPILO.counts.NATOM; ++a) {
    double d[3], d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
      d[k] = data::COORD(k, a) - R0[k];
      d2 += d[k] * d[k];
    }
    // Drops a nucleus that sits on R0, by the same 1e-5 bohr limit as in INT_ESP, before its
    // distance is used as a divisor.
    if (d2 <= 1e-10) continue;
    const double r3 = d2 * std::sqrt(d2);
    // A charge of 8 at distance 2 along x has d = (2, 0, 0) and r3 = 8, so it adds -2 to the x
    // component: the field points away from the nucleus.
    for (int k = 0; k < 3; ++k) nuc[k] += -VESPILO.atoms.CHARGE[a] * d[k] / r3;
  }
  put("");
  heading("      TOTAL  (A.U.)   ");
  for (int k = 0; k < 3; ++k) row(kAxes[k], nuc[k], el[k], nuc[k] + el[k]);
  put(kDashes);
}

void INT_QUADRU(int BCKtype, const std::array<double, 3>& R0) {
  put("-------INTEGRATION OF ELECTRIC QUADRUPOLE MOMENT DENSITY -------");
  double el[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  CellLoop loop;
  loop.BCKtype = BCKtype;
  // With the cell's dipole and charge an image about R0 is, for t = G R0 - R0,
  // G Q G^T + (G d t^T + t (G d)^T) / 2 + q t t^T / 2.
  integrate_cells(
      loop, 10,
      [&R0](const CellPoints& p, double* sums) {
        const double *rho, *spin;
        if (!block_density(p, rho, spin)) return;
        for (int k = 0; k < p.np; ++k) {
          const double d[3] = {p.x[k] - R0[0], p.y[k] - R0[1], p.z[k] - R0[2]};
          const double wr = p.w[k] * rho[k];
          // The ten sums are laid out as six halved second moments in kPairs order, then the
          // dipole in 6 to 8 and the charge in 9. The image step below reads them by these
          // positions.
          for (int c = 0; c < 6; ++c) sums[c] += wr * d[kPa[c]] * d[kPb[c]] / 2.0;
          for (int c = 0; c < 3; ++c) sums[6 + c] += wr * d[c];
          sums[9] += wr;
        }
      },
      [&](const Cell& c, const double* v) {
        check_all(v, 6, "the quadrupole moment of cell " + std::to_string(c.index + 1));
        put(cell_head("nucleus ", c) + f13(v, 3) + freq(c));
        put(cell_head("nucleus ", c) + f13(v + 3, 3) + freq(c));
        double Q[3][3];
        // Unfolds the six components into a full symmetric matrix, because G Q G^T runs over both
        // off-diagonal halves.
        for (int k = 0; k < 6; ++k) Q[kPa[k]][kPb[k]] = Q[kPb[k]][kPa[k]] = v[k];
        images(c, [&](const Op& G) {
          auto g = [&G](int r, int col) { return G[r + 3 * col]; };
          double gd[3], gr[3], t[3];
          apply(G, v + 6, gd);
          apply(G, R0.data(), gr);
          for (int k = 0; k < 3; ++k) t[k] = gr[k] - R0[k];
          for (int k = 0; k < 6; ++k) {
            const int a = kPa[k], b = kPb[k];
            double gqg = 0.0;
            for (int i = 0; i < 3; ++i)
              for (int j = 0; j < 3; ++j) gqg += g(a, i) * Q[i][j] * g(b, j);
            // For the identity t is zero and the line gives back v[k]. With charge 2, no dipole
            // and t = (3, 0, 0), the XX component gains 2 x 9 / 2 = 9 on top of the turned tensor.
            el[k] += gqg + (gd[a] * t[b] + t[a] * gd[b]) / 2.0 + v[9] * t[a] * t[b] / 2.0;
          }
        });
      });
  // Also catches a dipole or charge that is not finite, since the per-cell check looks at the six
  // moments alone.
  check_all(el, 6, "the electronic quadrupole moment");
  double nuc[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int a = 0; a < VESPILO.counts.NATOM; ++a) {
    double d[3];
    for (int k = 0; k < 3; ++k) d[k] = data::COORD(k, a) - R0[k];
    // Carries the same division by 2 as the electronic sums, so the two can be subtracted
    // component by component.
    for (int c = 0; c < 6; ++c) nuc[c] += VESPILO.atoms.CHARGE[a] * d[kPa[c]] * d[kPb[c]] / 2.0;
  }
  put("");
  heading("      TOTAL  (A.U.)   ");
  for (int c = 0; c < 6; ++c) row(kPairs[c], nuc[c], -el[c], nuc[c] - el[c]);
  const double f = debye_angstrom_per_au();
  heading("      TOTAL  (DEBYE-ANG)   ");
  for (int c = 0; c < 6; ++c) row(kPairs[c], nuc[c] * f, -el[c] * f, (nuc[c] - el[c]) * f);
  put(kDashes);
}

}  // namespace karvo::weskar
