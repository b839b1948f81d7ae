/*
 * Computes the share of a point that belongs to one of M overlapping cells: the product of smooth
 * steps against the other cells, divided by the sum of such products over all cells, so the shares
 * add up to 1. WeightBecke and WeightBeckeGL gather centres and distances from VESPILO on each
 * call and go through module_weight. becke_cells copies the same input into a BeckeCells object,
 * whose weight method then works without the module.
 */
#include "programs/weskar/becke.h"

#include <algorithm>
#include <cmath>

#include "analysis/current/stepbecke.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::weskar {

using current::StepBecke;
using data::VESPILO;

namespace {

void check(int BCKtype, bool gl) {
  if (BCKtype >= 0 && BCKtype <= 2) return;
  rt::lprint(gl ? "WeightBeckeGL error: method not allowed" : "WeightBecke error: method not allowed");
  rt::stop(1);
}

// An empty table gives 1, which becke_adjustment turns into 0, so without ratios the cells stay
// unadjusted.
double ratio(int BCKtype, int i, int j) {
  const std::vector<double>& t = BCKtype == 1 ? VESPILO.atoms.ASA_BS : VESPILO.atoms.ASA_BCP;
  return t.empty() ? 1.0 : t[data::atom_pair(i, j)];
}

double cell_step(double nu) { return 0.5 * (1.0 - StepBecke(StepBecke(StepBecke(nu)))); }

// Cells 0..M-1 at centres c (3, M), pair distances R (ldR) and adjustments
// adj(i, j); dist and cell have M entries.
template <class Adjust>
double weight_of(int M, int ia, double x, double y, double z, const double* c, const double* R,
                 std::size_t ldR, Adjust adj, double* dist, double* cell) {
  for (int i = 0; i < M; ++i) {
    const double dx = x - c[3 * i], dy = y - c[3 * i + 1], dz = z - c[3 * i + 2];
    dist[i] = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  double S = 0.0;
  for (int i = 0; i < M; ++i) {
    double P = 1.0;
    for (int j = 0; j < M; ++j) {
      if (j == i) continue;
      // mu is -1 at centre i and +1 at centre j: with centres 2 apart and the point on i, (0 - 2)
      // / 2 = -1. The centres must be distinct, since R divides.
      const double mu = (dist[i] - dist[j]) / R[i + ldR * j];
      P *= cell_step(adj(i, j, mu));
    }
    cell[i] = P;
    S += P;
  }
  return cell[ia] / S;
}

// Without size adjustments the pair (j, i) needs no steps of its own: mu
// changes sign, p is odd, so s_ji = 0.5 (1 + f_ij) - the same numbers as
// weight_of, bit for bit, from half the steps.  s holds M x M.
double weight_unadjusted(int M, int ia, double x, double y, double z, const double* c, const double* R,
                         std::size_t ldR, double* dist, double* s) {
  for (int i = 0; i < M; ++i) {
    const double dx = x - c[3 * i], dy = y - c[3 * i + 1], dz = z - c[3 * i + 2];
    dist[i] = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  // Only pairs with i < j are evaluated, so 4 cells take 6 evaluations and not 12. The diagonal of
  // s is neither written nor read.
  for (int i = 0; i < M; ++i)
    for (int j = i + 1; j < M; ++j) {
      const double mu = (dist[i] - dist[j]) / R[i + ldR * j];
      const double f = StepBecke(StepBecke(StepBecke(mu)));
      s[i + std::size_t(M) * j] = 0.5 * (1.0 - f);
      s[j + std::size_t(M) * i] = 0.5 * (1.0 + f);
    }
  double S = 0.0, Pia = 0.0;
  for (int i = 0; i < M; ++i) {
    double P = 1.0;
    for (int j = 0; j < M; ++j)
      if (j != i) P *= s[i + std::size_t(M) * j];
    if (i == ia) Pia = P;
    S += P;
  }
  return Pia / S;
}

// Scratch of the functions that read the data module: per thread.
thread_local std::vector<double> tl_dist, tl_cell, tl_xyz;

// Expects atom_centres to have filled tl_xyz on the same thread. The stride of DIST is NATOM + 1
// even when M is only NATOM, so M cannot replace it.
double module_weight(int M, int ia, double x, double y, double z, int BCKtype) {
  const int na1 = VESPILO.counts.NATOM + 1;
  if (int(tl_dist.size()) < na1) {
    tl_dist.resize(na1);
    tl_cell.resize(na1);
  }
  const double* R = VESPILO.atoms.DIST.data();
  const std::size_t ld = std::size_t(na1);
  if (BCKtype == 0)
    return weight_of(M, ia, x, y, z, tl_xyz.data(), R, ld, [](int, int, double mu) { return mu; },
                     tl_dist.data(), tl_cell.data());
  return weight_of(
      M, ia, x, y, z, tl_xyz.data(), R, ld,
      [BCKtype](int i, int j, double mu) {
        return mu + becke_adjustment(ratio(BCKtype, i, j), BCKtype) * (1.0 - mu * mu);
      },
      tl_dist.data(), tl_cell.data());
}

void atom_centres(int M) {
  tl_xyz.resize(3 * std::size_t(M));
  for (int i = 0; i < VESPILO.counts.NATOM; ++i)
    for (int k = 0; k < 3; ++k) tl_xyz[3 * i + k] = data::COORD(k, i);
}

// Writes to the shared module, where the row keeps the centre of the latest call. Both halves are
// set because weight_of reads (i, j) as well as (j, i).
void set_extra_row(double XG, double YG, double ZG) {
  const int na = VESPILO.counts.NATOM;
  for (int i = 0; i < na; ++i) {
    const double dx = data::COORD(0, i) - XG, dy = data::COORD(1, i) - YG,
                 dz = data::COORD(2, i) - ZG;
    data::DIST(i, na) = data::DIST(na, i) = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
}

}  // namespace

// A ratio of 1 gives 0. For chi = 2, u = 1/3 and a = -0.375; for chi = 3, u = 0.5 and a = -0.667,
// cut to -0.5 for BCKtype 1. Within that limit mu + a (1 - mu^2) never falls as mu goes from -1 to
// 1.
double becke_adjustment(double chi, int BCKtype) {
  if (BCKtype == 0) return 0.0;
  const double u = (chi - 1.0) / (chi + 1.0);
  double a = u / (u * u - 1.0);
  if (BCKtype == 1) {
    if (a > 0.5) a = 0.5;
    if (a < -0.5) a = -0.5;
  }
  return a;
}

double WeightBecke(int IA, double X, double Y, double Z, int BCKtype) {
  check(BCKtype, false);
  const int M = VESPILO.counts.NATOM;
  atom_centres(M);
  return module_weight(M, IA - 1, X, Y, Z, BCKtype);
}

double WeightBeckeGL(int IA, double X, double Y, double Z, int BCKtype, double XG, double YG,
                     double ZG) {
  check(BCKtype, true);
  const int M = VESPILO.counts.NATOM + 1;
  atom_centres(M);
  // atom_centres sized tl_xyz for M cells but filled only the atoms, so the last slot is set here.
  tl_xyz[3 * (M - 1)] = XG;
  tl_xyz[3 * (M - 1) + 1] = YG;
  tl_xyz[3 * (M - 1) + 2] = ZG;
  set_extra_row(XG, YG, ZG);
  return module_weight(M, IA - 1, X, Y, Z, BCKtype);
}

BeckeCells becke_cells(int BCKtype, const double* G) {
  check(BCKtype, G != nullptr);
  const int na = VESPILO.counts.NATOM;
  // The row must be set before the distances are copied below. R then holds its own values, which
  // later changes to the module do not reach.
  if (G != nullptr) set_extra_row(G[0], G[1], G[2]);
  BeckeCells c;
  c.M = na + (G != nullptr ? 1 : 0);
  c.BCKtype = BCKtype;
  c.xyz.resize(3 * std::size_t(c.M));
  for (int i = 0; i < na; ++i)
    for (int k = 0; k < 3; ++k) c.xyz[3 * i + k] = data::COORD(k, i);
  if (G != nullptr)
    for (int k = 0; k < 3; ++k) c.xyz[3 * na + k] = G[k];
  const std::size_t M = std::size_t(c.M);
  c.R.resize(M * M);
  for (int i = 0; i < c.M; ++i)
    for (int j = 0; j < c.M; ++j) c.R[i + M * j] = data::DIST(std::min(i, j), std::max(i, j));
  if (BCKtype != 0) {
    c.a.resize(M * M);
    for (int i = 0; i < c.M; ++i)
      for (int j = 0; j < c.M; ++j) c.a[i + M * j] = becke_adjustment(ratio(BCKtype, i, j), BCKtype);
  }
  return c;
}

double BeckeCells::weight(int ia, double x, double y, double z, double* work) const {
  // dist takes the first M doubles and the rest follows it, at most M * M: 3 + 9 = 12 for M = 3.
  // Concurrent callers each need their own work array.
  double* dist = work;
  double* cell = work + M;  // M x M pair steps without adjustments
  const std::size_t ld = std::size_t(M);
  if (BCKtype != 0)
    return weight_of(
        M, ia, x, y, z, xyz.data(), R.data(), ld,
        [this, ld](int i, int j, double mu) { return mu + a[i + ld * j] * (1.0 - mu * mu); }, dist,
        cell);
  return weight_unadjusted(M, ia, x, y, z, xyz.data(), R.data(), ld, dist, cell);
}

}  // namespace karvo::weskar
