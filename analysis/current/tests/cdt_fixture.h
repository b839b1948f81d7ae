// Wavefunctions for the current-density tests: the basis of the point-kernel
// fixture, atoms on its centres, random first-order coefficients, and the
// first-order density matrices built from them so that both routes describe
// the same state.  Also an independent reference for RHO, TA_L and JP from
// orbital values alone (derivatives by central differences).
#pragma once
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/data/gauval.h"
#include "analysis/data/tests/kernel_fixture.h"
#include "analysis/data/tests/stop_capture.h"
#include "analysis/data/vespilo.h"

namespace karvo::current::testfix {

using data::VESPILO;
using Vec3 = std::array<double, 3>;
using data::testing_support::capture_stop;

inline std::vector<double> random_vec(std::size_t n, unsigned seed, double scale = 0.5) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-scale, scale);
  std::vector<double> v(n);
  for (double& x : v) x = u(gen);
  return v;
}

// Atoms (charge 1) at the given points; every size ratio 1, nbcp points.
inline void set_atoms(const std::vector<Vec3>& at, int nbcp = 0) {
  auto& V = VESPILO;
  const int na = int(at.size());
  V.counts.NATOM = na;
  V.counts.NBCP = nbcp;
  V.atoms.COORD.assign(3 * std::size_t(na), 0.0);
  V.atoms.CHARGE.assign(na, 1.0);
  const std::size_t n1 = std::size_t(na + 1) * (na + 1);
  V.atoms.DIST.assign(n1, 0.0);
  V.atoms.ASA_BS.assign(n1, 1.0);
  V.atoms.ASA_BCP.assign(nbcp > 0 ? n1 : 0, 1.0);
  V.atoms.ASA_DIST.assign(na + 1, 0.0);
  V.atoms.ASA_CELL.assign(na + 1, 0.0);
  for (int i = 0; i < na; ++i)
    for (int a = 0; a < 3; ++a) data::COORD(a, i) = at[i][a];
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < na; ++j) {
      double s = 0.0;
      for (int a = 0; a < 3; ++a) s += (at[i][a] - at[j][a]) * (at[i][a] - at[j][a]);
      data::DIST(i, j) = std::sqrt(s);
    }
}

// Packed first-order matrix of the columns [from, to), antisymmetric:
// element (i, j), i >= j, of component c = sum_k C0(i,k) C1(j,k,c) - C1(i,k,c) C0(j,k);
// with symmetric, the sum of the two products instead of their difference.
inline std::vector<double> dm1_from(const std::vector<double>& C1, int from, int to,
                                    bool symmetric = false) {
  const int nb = VESPILO.counts.NBASIS, no = VESPILO.counts.NOCC;
  const std::size_t nt = data::ntri();
  std::vector<double> D(3 * nt, 0.0);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < nb; ++i)
      for (int j = 0; j <= i; ++j) {
        auto c1 = [&](int mu, int k) { return C1[mu + std::size_t(nb) * (k + std::size_t(no) * c)]; };
        double s = 0.0;
        for (int k = from; k < to; ++k) {
          const double u = data::C0(i, k) * c1(j, k), v = c1(i, k) * data::C0(j, k);
          s += symmetric ? u + v : u - v;
        }
        D[c * nt + data::pk(i, j)] = s;
      }
  return D;
}

// First-order data of both routes from CL and CP, (NBASIS, NOCC, 3) each;
// nalpha < NOCC makes the beta matrices from the remaining columns.
inline void set_first_order(const std::vector<double>& CL, const std::vector<double>& CP,
                            int nalpha = -1) {
  auto& V = VESPILO;
  const int no = V.counts.NOCC;
  if (nalpha < 0) nalpha = no;
  V.c1.CL_PT = CL;
  V.c1.CP_PT = CP;
  V.avail.L_PT = V.avail.P_PT = true;
  V.dm1.DL_PT = dm1_from(CL, 0, nalpha);
  V.dm1.DP_PT = dm1_from(CP, 0, nalpha);
  V.dm1.DL_PTB = dm1_from(CL, nalpha, no);
  V.dm1.DP_PTB = dm1_from(CP, nalpha, no);
}

// The sample molecule of the point-kernel fixture, closed shell with nocc
// orbitals, atoms on the three centres, random first-order coefficients.
inline void closed_shell_sample(int nocc = 4, unsigned seed = 11) {
  data::kfix::load_basis(data::kfix::sample_shells());
  const std::vector<double> C = data::kfix::orthonormal_orbitals(nocc, seed);
  data::kfix::set_closed_shell(C, nocc, 2);
  set_atoms({{0.0, 0.0, 0.0}, {1.2, -0.4, 0.9}, {-0.8, 1.1, -0.6}}, 1);
  const std::size_t n1 = std::size_t(VESPILO.counts.NBASIS) * nocc * 3;
  set_first_order(random_vec(n1, seed + 1), random_vec(n1, seed + 2));
}

// The same molecule as unrestricted data: alpha columns Ca (na), beta Cb
// (nbeta); CL and CP with NOCC = na + nbeta spin orbitals.
inline void unrestricted_sample(const std::vector<double>& Ca, int na, const std::vector<double>& Cb,
                                int nbeta, const std::vector<double>& CL,
                                const std::vector<double>& CP) {
  auto& V = VESPILO;
  data::kfix::set_unrestricted(Ca, na, Cb, nbeta);
  V.counts.NOCC = na + nbeta;
  set_first_order(CL, CP, na);
}

// Reference stage-1 terms at r from orbital values only (GAUVAL with one
// component), weight w per orbital over the selected columns [0, NOCC).
struct RefTerms {
  double RHO;
  double TAL[3][3], JP[3][3];  // [j][c]
};
inline RefTerms reference_terms(const Vec3& r, double w = 1.0) {
  auto& V = VESPILO;
  const int nb = V.counts.NBASIS, no = V.counts.NOCC;
  const double h = 1e-5;
  // value and gradient of every orbital stream: phi, L_c, P_c
  auto values = [&](const Vec3& p, std::vector<double>& out) {
    data::GAUVAL(p[0], p[1], p[2], 1);
    out.assign(std::size_t(no) * 7, 0.0);
    for (int k = 0; k < no; ++k)
      for (int mu = 0; mu < nb; ++mu) {
        const double chi = data::PRIMVAL(mu, 0);
        out[7 * k] += data::C0(mu, k) * chi;
        for (int c = 0; c < 3; ++c) {
          out[7 * k + 1 + c] += V.c1.CL_PT[data::c1_at(mu, k, c)] * chi;
          out[7 * k + 4 + c] += V.c1.CP_PT[data::c1_at(mu, k, c)] * chi;
        }
      }
  };
  std::vector<double> f0, fp, fm, grad[3];
  values(r, f0);
  for (int a = 0; a < 3; ++a) {
    Vec3 p = r, m = r;
    p[a] += h;
    m[a] -= h;
    values(p, fp);
    values(m, fm);
    grad[a].resize(fp.size());
    for (std::size_t k = 0; k < fp.size(); ++k) grad[a][k] = (fp[k] - fm[k]) / (2 * h);
  }
  RefTerms t{};
  for (int k = 0; k < no; ++k) {
    if (V.mos.SEL[k] == 0) continue;
    const double phi = f0[7 * k];
    t.RHO += w * phi * phi;
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 3; ++j) {
        const double L = f0[7 * k + 1 + c], P = f0[7 * k + 4 + c];
        const double dphi = grad[j][7 * k], dL = grad[j][7 * k + 1 + c], dP = grad[j][7 * k + 4 + c];
        t.TAL[j][c] += w * (L * dphi - phi * dL);
        t.JP[j][c] += w * (P * dphi - phi * dP);
      }
  }
  return t;
}

// A tensor pair from CDTDR.
struct Tensors {
  double TA[36], TB[36];
};
inline Tensors cdt(const Vec3& r, int meth, Vec3 co = {0.1, -0.2, 0.3}, bool ider = false) {
  Tensors t{};
  CDTDR(r[0], r[1], r[2], t.TA, t.TB, meth, co.data(), ider);
  return t;
}

// Largest |a - b| over n values, relative to max(1, largest |b|).
inline double rel_diff(const double* a, const double* b, int n) {
  double d = 0.0, s = 1.0;
  for (int k = 0; k < n; ++k) {
    d = std::max(d, std::fabs(a[k] - b[k]));
    s = std::max(s, std::fabs(b[k]));
  }
  return d / s;
}

// Points near the sample molecule, off its nuclei.
inline const std::vector<Vec3>& sample_points() {
  static const std::vector<Vec3> p = {{0.3, -0.2, 0.4}, {0.9, 0.1, -0.5}, {-0.4, 0.7, 0.2},
                                      {1.0, -0.3, 0.6}};
  return p;
}

}  // namespace karvo::current::testfix
