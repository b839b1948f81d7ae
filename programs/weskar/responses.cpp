/*
 * Integrates response densities over atomic cells and prints 3 x 3 tensors, or a single trace,
 * with a specific rotation where one applies. The public tensor drivers choose a title and a point
 * kernel by K and hand both to tensor_driver, which sums the kernel over a cell's points and then
 * spreads the cell's result over its equivalent atoms. That spreading reads AUNIQ_OF and AUNIQ_OP,
 * so the symmetry module must have filled them before a run that skips equivalent cells.
 * INT_KPRIME has a scalar integrand and runs its own loop. Results are left in RESPONSE_TOTAL,
 * which the next completed run overwrites.
 */
#include "programs/weskar/responses.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/current/efield.h"
#include "analysis/current/memdp.h"
#include "analysis/data/elements.h"
#include "analysis/data/vespilo.h"
#include "programs/weskar/cells.h"
#include "programs/weskar/spg.h"
#include "runtime/format.h"

namespace karvo::weskar {

std::array<double, 9> RESPONSE_TOTAL{};

namespace {

void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

const char kAxis[3] = {'x', 'y', 'z'};

double sign_filter(double v, bool pos, bool neg, double soglia) {
  if (pos) return v < soglia ? 0.0 : v;
  if (neg) return v > soglia ? 0.0 : v;
  return v;
}

// Rows and "Average" of a tensor, components below 1e-8 shown as 0.
double print_tensor(const double* t) {
  double c[9];
  for (int k = 0; k < 9; ++k) c[k] = std::fabs(t[k]) < 1e-8 ? 0.0 : t[k];
  for (int r = 0; r < 3; ++r) {
    std::string l;
    for (int col = 0; col < 3; ++col)
      l += std::string("  ") + kAxis[r] + kAxis[col] + "=" + rt::fmt_es(c[r + 3 * col], 16, 8);
    put(l);
  }
  // The trace comes from the cleaned copy, so three diagonal terms of 9e-9 return 0 and not
  // 2.7e-8. A rotation computed from it therefore agrees with the printed rows.
  const double trace = c[0] + c[4] + c[8];
  put("  Average" + rt::fmt_es(trace / 3.0, 16, 8));
  return trace;
}

void rotation_line(double s) { put("  Specific Rotation  =" + rt::fmt_f(s, 13, 4) + " Deg dm**(-1) (g/ml)**(-1)"); }

using Op = std::array<double, 9>;  // 3 x 3 by columns

// Adds to total the tensor t of unique cell c carried onto every atom of
// its set: G t G^T, times det G when one index is axial.
void add_images(const Cell& c, const double* t, int axial, std::array<double, 9>& total) {
  const int na = data::VESPILO.counts.NATOM;
  auto add = [&](const Op& G) {
    // Only the sign of the determinant is used, so rounding in a stored operation cannot scale the
    // tensor.
    const double det = G[0] * (G[4] * G[8] - G[7] * G[5]) - G[3] * (G[1] * G[8] - G[7] * G[2]) +
                       G[6] * (G[1] * G[5] - G[4] * G[2]);
    const double s = axial ? (det < 0 ? -1.0 : 1.0) : 1.0;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        // For the mirror G = diag(1, 1, -1) the xz component turns into -xz and xx stays. With
        // axial set, det = -1 flips both again, giving +xz and -xx.
        double v = 0.0;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) v += G[a + 3 * i] * t[i + 3 * j] * G[b + 3 * j];
        total[a + 3 * b] += s * v;
      }
  };
  // These cells have no operations to apply: a cell that stands for itself, a run without an atom
  // map, and a centre numbered past the last atom. The identity adds the tensor unrotated, c.mult
  // times.
  if (c.mult == 1 || AUNIQ_OF.empty() || c.index >= na) {
    for (int k = 0; k < c.mult; ++k) add(Op{1, 0, 0, 0, 1, 0, 0, 0, 1});
    return;
  }
  // A unique atom is listed as its own representative, so the cell's own share also arrives here
  // and must not be added separately. With AUNIQ_OF = {0, 1, 1}, cell 1 is added through
  // operations 1 and 2.
  for (std::size_t j = 0; j < AUNIQ_OF.size(); ++j)
    if (AUNIQ_OF[j] == c.index) add(AUNIQ_OP[j]);
}

// Every operation that maps a unique atom onto another keeps R0.
bool origin_fixed(const std::array<double, 3>& R0) {
  // The origin (0, 0, 0) passes for any set of operations, and so does an empty list. The origin
  // (0, 0, 1) passes a rotation about z but fails the mirror xy, which sends it to (0, 0, -1).
  for (const Op& G : AUNIQ_OP)
    for (int r = 0; r < 3; ++r)
      if (std::fabs(G[r] * R0[0] + G[r + 3] * R0[1] + G[r + 6] * R0[2] - R0[r]) > 1e-10) return false;
  return true;
}

// Point kernel: the 9 components at (x, y, z).
using Point = void (*)(double, double, double, double*, const ResponseArgs&);

// axial: the number of axial indices of the tensor (0 or 1), which decides
// how a unique cell's tensor is carried onto its equivalent atoms.
void tensor_driver(const ResponseArgs& a, const char* title, const char* banner, Point f, bool pos, bool neg,
                   bool rotation, int axial) {
  if (title) put(title);
  std::array<double, 9> total{};
  CellLoop loop;
  loop.BCKtype = a.BCKtype;
  // The images of a cell about an origin that an operation moves are not
  // the cell's own: then every cell is integrated.
  loop.skip_equivalent = origin_fixed(a.R_ORIGIN);
  integrate_cells(
      loop, 9,
      [&](const CellPoints& p, double* sums) {
        double t[9];
        for (int k = 0; k < p.np; ++k) {
          f(p.x[k], p.y[k], p.z[k], t, a);
          // The filter acts on each component at each point, before the weight, so the result is
          // the integral of the filtered density and not a filtered integral.
          for (int c = 0; c < 9; ++c) sums[c] += p.w[k] * sign_filter(t[c], pos, neg, a.SOGLIA);
        }
      },
      [&](const Cell& c, const double* v) {
        // Checked before the cell joins the total, while the cell that produced the value can
        // still be named.
        for (int k = 0; k < 9; ++k) check_finite(v[k], "the tensor of cell " + std::to_string(c.index + 1));
        if (a.IPRINT != 0) {
          put("nucleus " + c.symbol + " rm =" + rt::fmt_f(c.rm, 10, 7) + " freq =" + rt::fmt_i(c.mult, 4));
          const double tr = print_tensor(v);
          // This is the rotation of one cell alone, without its multiplicity; the image cells
          // enter only through add_images.
          if (rotation) rotation_line(data::SPECROT(tr, a.FREQ, 2, false, a.MOLWT));
        }
        add_images(c, v, axial, total);
      });
  RESPONSE_TOTAL = total;
  put(banner);
  const double tr = print_tensor(total.data());
  if (rotation) rotation_line(data::SPECROT(tr, a.FREQ, 2, false, a.MOLWT));
}

// The two banners differ by one trailing dash. INT_KAPPA prints the longer one, INT_ALPHA and
// INT_ANAPOL the shorter.
const char kBanner63[] = "-----------------------TOTAL RESULTS---------------------------";
const char kBanner64[] = "-----------------------TOTAL RESULTS----------------------------";

}  // namespace

void INT_ALPHA(const ResponseArgs& a, int K) {
  static const char* titles[4] = {"--------------------Integration of a^(r,R)---------------------",
                                  "--------------------Integration of a^(p,R)---------------------",
                                  "--------------------Integration of a^(r,P)---------------------",
                                  "--------------------Integration of a^(p,P)---------------------"};
  // The lambdas capture nothing so that they convert to the plain Point pointer; the origin
  // reaches them through the ResponseArgs parameter instead. Entry K - 1 must match the title at
  // the same index.
  static const Point kernels[4] = {
      [](double x, double y, double z, double* t, const ResponseArgs& r) { current::ArRDR(x, y, z, t, r.R_ORIGIN.data(), false); },
      [](double x, double y, double z, double* t, const ResponseArgs&) { current::ApRDR(x, y, z, t, false); },
      [](double x, double y, double z, double* t, const ResponseArgs& r) { current::ArPDR(x, y, z, t, r.R_ORIGIN.data(), false); },
      [](double x, double y, double z, double* t, const ResponseArgs&) { current::ApPDR(x, y, z, t, false); }};
  // An out-of-range K returns before the tables are indexed, prints nothing and leaves the
  // previous RESPONSE_TOTAL in place.
  if (K < 1 || K > 4) return;
  tensor_driver(a, titles[K - 1], kBanner63, kernels[K - 1], a.EDPP, a.EDPN, false, 0);
}

void INT_KAPPA(const ResponseArgs& a, int K) {
  static const char* titles[4] = {"--------------------Integration of \\hat(k)^(r,L)----------------",
                                  "--------------------Integration of \\hat(k)^(p,L)----------------",
                                  "--------------------Integration of \\hat(k)^(l,R)----------------",
                                  "--------------------Integration of \\hat(k)^(l,P)----------------"};
  static const Point kernels[4] = {
      [](double x, double y, double z, double* t, const ResponseArgs& r) { current::KrLDR(x, y, z, t, r.R_ORIGIN.data(), false); },
      [](double x, double y, double z, double* t, const ResponseArgs&) { current::KpLDR(x, y, z, t, false); },
      [](double x, double y, double z, double* t, const ResponseArgs& r) { current::KlRDR(x, y, z, t, r.R_ORIGIN.data(), false); },
      [](double x, double y, double z, double* t, const ResponseArgs& r) { current::KlPDR(x, y, z, t, r.R_ORIGIN.data(), false); }};
  if (K < 1 || K > 4) return;
  // One axial index makes the tensor change sign under an improper operation. A unique cell of
  // trace t and its mirror image then add t and -t, so their rotations cancel.
  tensor_driver(a, titles[K - 1], kBanner64, kernels[K - 1], a.KP, a.KN, true, 1);
}

void INT_ANAPOL(const ResponseArgs& a, int K) {
  static const char* titles[2] = {"--------------Integration of anapole polarizability-------------",
                                  "------------Integration of anapole magnetizability--------------"};
  static const Point kernels[2] = {
      [](double x, double y, double z, double* t, const ResponseArgs& r) { current::ANAJEDR(x, y, z, r.R_ORIGIN.data(), t); },
      [](double x, double y, double z, double* t, const ResponseArgs& r) {
        current::ANAJBDR(x, y, z, r.METH, r.R_ORIGIN.data(), t);
      }};
  if (K < 1 || K > 2) return;
  // No sign filter applies here, whatever flags the caller set. Only the second tensor is treated
  // as axial.
  tensor_driver(a, titles[K - 1], kBanner63, kernels[K - 1], false, false, false, K == 2 ? 1 : 0);
}

void INT_KPRIME(const ResponseArgs& a) {
  put("----------------------Integration of Tr(k^\\prime)---------------");
  double total = 0.0;
  CellLoop loop;
  loop.BCKtype = a.BCKtype;
  integrate_cells(
      loop, 1,
      [&](const CellPoints& p, double* sums) {
        for (int k = 0; k < p.np; ++k)
          sums[0] += p.w[k] * sign_filter(current::ORDDR(p.x[k], p.y[k], p.z[k]), a.KP, a.KN, a.SOGLIA);
      },
      [&](const Cell& c, const double* v) {
        check_finite(v[0], "the k' density of cell " + std::to_string(c.index + 1));
        if (a.IPRINT != 0) {
          put("nucleus " + c.symbol + " rm=" + rt::fmt_f(c.rm, 10, 7) + rt::fmt_es(v[0], 21, 13) + " freq=" +
              rt::fmt_i(c.mult, 3));
          rotation_line(data::SPECROT(v[0], a.FREQ, 1, false, a.MOLWT));
        }
        total += c.mult * v[0];
      });
  // All nine entries are cleared first, so components of an earlier tensor run do not linger
  // beside the scalar.
  RESPONSE_TOTAL = {};
  RESPONSE_TOTAL[0] = total;
  rotation_line(data::SPECROT(total, a.FREQ, 1, false, a.MOLWT));
}

}  // namespace karvo::weskar
