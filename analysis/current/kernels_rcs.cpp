#include "analysis/current/kernels_rcs.h"
#include "analysis/current/kernel_lines.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/stepbecke.h"
#include "analysis/data/gauval.h"
#include "analysis/data/orbital.h"
#include "analysis/data/vespilo.h"
#include "runtime/stop.h"

namespace karvo::current {

using data::Vespilo;
using data::VESPILO;

namespace detail {
namespace {

double& RHO(int b) { return CDT_TERMS.RHO[b]; }
double& TAL(int j, int c, int b) { return CDT_TERMS.TAL[tidx(j, c, b)]; }
double& JP(int j, int c, int b) { return CDT_TERMS.JP[tidx(j, c, b)]; }

// ---------------------------------------------------------------- MO route

// Basis values at the point, one row of NC components per function, so
// that the orbital sums read them contiguously.  Sized once per basis.
thread_local std::vector<double> CHI_ROWS;

template <int NC>
void chi_rows() {
  const Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS;
  const std::size_t ld = V.basis.LDPV;
  const double* pv = data::primval_data();
  if (CHI_ROWS.size() < std::size_t(nb) * 10) CHI_ROWS.resize(std::size_t(nb) * 10);
  double* out = CHI_ROWS.data();
  for (int mu = 0; mu < nb; ++mu)
    for (int k = 0; k < NC; ++k) out[NC * mu + k] = pv[mu + ld * k];
}

// NS coefficient streams contracted with the basis rows in one pass; NS x NC
// accumulators stay in registers.
template <int NC, int NS>
void contract(const double* const* coef, double (*f)[10]) {
  const int nb = VESPILO.counts.NBASIS;
  const double* chi = CHI_ROWS.data();
  double s[NS][NC] = {};
  for (int mu = 0; mu < nb; ++mu) {
    const double* x = chi + NC * mu;
#pragma GCC unroll 8
    for (int o = 0; o < NS; ++o) {
      const double cf = coef[o][mu];
#pragma GCC unroll 10
      for (int k = 0; k < NC; ++k) s[o][k] += cf * x[k];
    }
  }
  for (int o = 0; o < NS; ++o)
    for (int k = 0; k < NC; ++k) f[o][k] = s[o][k];
}

// Streams in groups small enough for the registers.
template <int NC>
void contract_all(const double* const* coef, int ns, double (*f)[10]) {
  constexpr int G = NC == 4 ? 4 : 2;
  int o = 0;
  for (; o + G <= ns; o += G) contract<NC, G>(coef + o, f + o);
  for (; o < ns; ++o) contract<NC, 1>(coef + o, f + o);
}

// Adds w times the terms of one orbital: phi, phiL_c = L[c], phiP_c = P[c].
template <int NC>
void add_orbital(const double* phi, const double* const* L, const double* const* P, double w) {
  RHO(0) += w * phi[0] * phi[0];
  for (int m = 0; m < 3; ++m) RHO(1 + m) += 2.0 * w * phi[0] * phi[1 + m];
  if constexpr (NC == 10) {
    constexpr int pa[6] = {0, 1, 2, 0, 0, 1}, pb[6] = {0, 1, 2, 1, 2, 2};
    for (int k = 0; k < 6; ++k)
      CDT_TERMS.RHO2[k] += 2.0 * w * (phi[0] * phi[4 + k] + phi[1 + pa[k]] * phi[1 + pb[k]]);
  }
  for (int c = 0; c < 3; ++c) {
    const double* l = L[c];
    const double* p = P[c];
    for (int j = 0; j < 3; ++j) {
      TAL(j, c, 0) += w * (l[0] * phi[1 + j] - phi[0] * l[1 + j]);
      JP(j, c, 0) += w * (p[0] * phi[1 + j] - phi[0] * p[1 + j]);
      if constexpr (NC == 10)
        for (int m = 0; m < 3; ++m) {
          const int jm = data::D2[j][m];
          TAL(j, c, 1 + m) += w * (l[1 + m] * phi[1 + j] + l[0] * phi[jm] -
                                   phi[1 + m] * l[1 + j] - phi[0] * l[jm]);
          JP(j, c, 1 + m) += w * (p[1 + m] * phi[1 + j] + p[0] * phi[jm] -
                                  phi[1 + m] * p[1 + j] - phi[0] * p[jm]);
        }
    }
  }
}

template <int NC>
void add_mo_terms_nc(double w, const double* CL, const double* CP) {
  const Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS, no = V.counts.NOCC;
  if (nb <= 0 || no <= 0) return;
  const double* C0 = held(V.mos.C0, std::size_t(nb) * no);
  if (!C0) return;
  const std::vector<int>& sel = V.mos.SEL;
  static const double zero[10] = {};
  double f[7][10] = {};
  chi_rows<NC>();
  for (int i = 0; i < no; ++i) {
    if (std::size_t(i) >= sel.size() || sel[i] == 0) continue;
    const double* coef[7];
    int ns = 0;
    coef[ns++] = C0 + std::size_t(nb) * i;
    const double* L[3] = {zero, zero, zero};
    const double* P[3] = {zero, zero, zero};
    if (CL)
      for (int c = 0; c < 3; ++c) {
        L[c] = f[ns];
        coef[ns++] = CL + data::c1_at(0, i, c);
      }
    if (CP)
      for (int c = 0; c < 3; ++c) {
        P[c] = f[ns];
        coef[ns++] = CP + data::c1_at(0, i, c);
      }
    contract_all<NC>(coef, ns, f);
    add_orbital<NC>(f[0], L, P, w);
  }
}

// ---------------------------------------------------------------- DM route

// Zero rows standing in for a missing half of an alpha/beta pair.
thread_local std::vector<double> ZERO_ROWS;

// Rows mu of G packed matrices against the basis rows: W[o][k] = sum over
// nu < mu of m_o(mu, nu) chi_nu^(k), with m_o = a_o, or a_o + b_o when TWO.
template <int NC, int G, bool TWO>
void row_sums(const double* const* a, const double* const* b, int mu, double (*W)[10]) {
  const double* chi = CHI_ROWS.data();
  double s[G][NC] = {};
  for (int nu = 0; nu < mu; ++nu) {
    const double* x = chi + NC * nu;
#pragma GCC unroll 8
    for (int o = 0; o < G; ++o) {
      const double m = TWO ? a[o][nu] + b[o][nu] : a[o][nu];
#pragma GCC unroll 10
      for (int k = 0; k < NC; ++k) s[o][k] += m * x[k];
    }
  }
  for (int o = 0; o < G; ++o)
    for (int k = 0; k < NC; ++k) W[o][k] = s[o][k];
}

template <int NC, bool TWO>
void row_sums_all(const double* const* a, const double* const* b, int n, int mu, double (*W)[10]) {
  constexpr int G = NC == 4 ? 4 : 2;
  int o = 0;
  for (; o + G <= n; o += G) row_sums<NC, G, TWO>(a + o, b + o, mu, W + o);
  for (; o < n; ++o) row_sums<NC, 1, TWO>(a + o, b + o, mu, W + o);
}

// Matrices 0 D0, 1 + c DL_c, 4 + c DP_c.  Each unordered pair of basis
// functions is met once: a symmetric element enters for both orders, an
// antisymmetric one (the T matrices, extended by m(nu, mu) = -m(mu, nu))
// with its sign flipped for the second order.
template <int NC>
void add_dm_terms_nc(double w, const double* D0, const double* D0B, const double* DL,
                     const double* DLB, const double* DP, const double* DPB) {
  const int nb = VESPILO.counts.NBASIS;
  const std::size_t nt = data::ntri();
  const bool two = D0B || DLB || DPB;
  if (two && ZERO_ROWS.size() < 3 * nt) ZERO_ROWS.assign(3 * nt, 0.0);
  const double* base_a[7];
  const double* base_b[7];
  int which[7], n = 0;
  for (int o = 0; o < 7; ++o) {
    const double* a = o == 0 ? D0 : (o < 4 ? DL : DP);
    const double* b = o == 0 ? D0B : (o < 4 ? DLB : DPB);
    if (!a && !b) continue;
    const std::size_t off = o == 0 ? 0 : ((o - 1) % 3) * nt;
    base_a[n] = (a ? a : ZERO_ROWS.data()) + off;
    base_b[n] = two ? (b ? b : ZERO_ROWS.data()) + off : nullptr;
    which[n++] = o;
  }
  chi_rows<NC>();
  const double* chi_all = CHI_ROWS.data();
  const double* ra[7];
  const double* rb[7];
  double W[7][10];
  for (int mu = 0; mu < nb; ++mu) {
    const double* chi = chi_all + NC * mu;
    const std::size_t r0 = data::pk(mu, 0);
    for (int i = 0; i < n; ++i) {
      ra[i] = base_a[i] + r0;
      rb[i] = two ? base_b[i] + r0 : nullptr;
    }
    if (two)
      row_sums_all<NC, true>(ra, rb, n, mu, W);
    else
      row_sums_all<NC, false>(ra, rb, n, mu, W);
    for (int i = 0; i < n; ++i) {
      const double* Wo = W[i];
      const double d = ra[i][mu] + (two ? rb[i][mu] : 0.0);
      const int o = which[i];
      if (o == 0) {
        RHO(0) += w * (2.0 * chi[0] * Wo[0] + d * chi[0] * chi[0]);
        if constexpr (NC == 10)
          for (int m = 0; m < 3; ++m)
            RHO(1 + m) +=
                2.0 * w * (chi[1 + m] * Wo[0] + chi[0] * Wo[1 + m] + d * chi[0] * chi[1 + m]);
        continue;
      }
      const int c = (o - 1) % 3;
      for (int j = 0; j < 3; ++j) {
        double* out = o < 4 ? &TAL(j, c, 0) : &JP(j, c, 0);
        out[0] += w * (chi[1 + j] * Wo[0] - chi[0] * Wo[1 + j] + d * chi[1 + j] * chi[0]);
        if constexpr (NC == 10)
          for (int m = 0; m < 3; ++m) {
            const int jm = data::D2[j][m];
            out[9 * (1 + m)] +=
                w * (chi[jm] * Wo[0] + chi[1 + j] * Wo[1 + m] - chi[0] * Wo[jm] -
                     chi[1 + m] * Wo[1 + j] + d * (chi[jm] * chi[0] + chi[1 + j] * chi[1 + m]));
          }
      }
    }
  }
}

// ---------------------------------------------------------- gauge origins

using Origins = double[3][3];       // g[c][a]
using OriginDerivs = double[3][3][3];  // dg[c][m][a] = d g_c,a / d r_m

// PZ: for each field direction the origin that makes the paramagnetic
// current parallel to the field; CO where the 2x2 system is singular.
void pz_origin(Origins& g, OriginDerivs& dg, bool IDER) {
  const double thr = VESPILO.params.THR_PZ;
  for (int c = 0; c < 3; ++c) {
    const int p = (c + 1) % 3, q = (c + 2) % 3;
    const double D = JP(p, p, 0) * JP(q, q, 0) - JP(p, q, 0) * JP(q, p, 0);
    if (!(std::fabs(D) > thr)) continue;
    const double Np = JP(p, p, 0) * TAL(q, c, 0) - JP(q, p, 0) * TAL(p, c, 0);
    const double Nq = JP(p, q, 0) * TAL(q, c, 0) - JP(q, q, 0) * TAL(p, c, 0);
    g[c][p] = Np / D;
    g[c][q] = Nq / D;
    if (!IDER) continue;
    for (int m = 0; m < 3; ++m) {
      const int b = 1 + m;
      const double dD = JP(p, p, b) * JP(q, q, 0) + JP(p, p, 0) * JP(q, q, b) -
                        JP(p, q, b) * JP(q, p, 0) - JP(p, q, 0) * JP(q, p, b);
      const double dNp = JP(p, p, b) * TAL(q, c, 0) + JP(p, p, 0) * TAL(q, c, b) -
                         JP(q, p, b) * TAL(p, c, 0) - JP(q, p, 0) * TAL(p, c, b);
      const double dNq = JP(p, q, b) * TAL(q, c, 0) + JP(p, q, 0) * TAL(q, c, b) -
                         JP(q, q, b) * TAL(p, c, 0) - JP(q, q, 0) * TAL(p, c, b);
      dg[c][m][p] = (dNp - g[c][p] * dD) / D;
      dg[c][m][q] = (dNq - g[c][q] * dD) / D;
    }
  }
}

// DZ2, PZ2: the origin slides to a nucleus near the point.
void nuclear_pull(const double* r, Origins& g, OriginDerivs& dg, bool IDER) {
  const int na = VESPILO.counts.NATOM;
  for (int c = 0; c < 3; ++c) {
    double S[3] = {}, dS[3][3] = {};
    for (int A = 0; A < na; ++A) {
      double d[3], s = 0.0;
      for (int a = 0; a < 3; ++a) {
        d[a] = r[a] - data::COORD(a, A);
        s += d[a] * d[a];
      }
      const double wA = std::exp(-2.0 * s * s);
      for (int a = 0; a < 3; ++a) {
        const double ga = g[c][a] - data::COORD(a, A);
        S[a] += wA * ga;
        if (IDER)
          for (int m = 0; m < 3; ++m) dS[m][a] += wA * dg[c][m][a] - 8.0 * s * d[m] * wA * ga;
      }
    }
    for (int a = 0; a < 3; ++a) {
      g[c][a] -= S[a];
      if (IDER)
        for (int m = 0; m < 3; ++m) dg[c][m][a] -= dS[m][a];
    }
  }
}

// NN: the nearest nucleus.  Nuclei equally near (to rounding: a point on
// the plane that bisects a bond) share the point: the origin is their mean,
// the mean of the currents of each, so that the choice follows the geometry
// and not the last bits of the distances.
void nn_origin(const double* r, Origins& g) {
  const int na = VESPILO.counts.NATOM;
  auto dist2 = [&](int A) {
    double s = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double d = r[a] - data::COORD(a, A);
      s += d * d;
    }
    return s;
  };
  double best = 1e9;
  int k = -1;
  for (int A = 0; A < na; ++A) {
    const double s = dist2(A);
    if (s < best) {
      best = s;
      k = A;
    }
  }
  if (k < 0) return;
  // Far above the rounding of a squared distance, far below any distance
  // a grid puts between a point and a bisecting plane by chance.
  const double tie = best + 1e-10 * (1.0 + best);
  double o[3] = {0.0, 0.0, 0.0};
  int n = 0;
  for (int A = 0; A < na; ++A) {
    if (!(dist2(A) <= tie)) continue;
    for (int a = 0; a < 3; ++a) o[a] += data::COORD(a, A);
    ++n;
  }
  for (int c = 0; c < 3; ++c)
    for (int a = 0; a < 3; ++a) g[c][a] = n == 1 ? data::COORD(a, k) : o[a] / n;
}

// ASA_DIST and ASA_CELL of a thread other than the main one.
struct CellWork {
  std::vector<double> dist, cell;
};
thread_local CellWork CELL_WORK;

// CSGT, BS, BCP: the mean of the nuclei weighted by Becke's fuzzy cells.
// Coincident atoms (zero distance) share their cell equally.
void becke_origin(int METH, const double* r, Origins& g) {
  Vespilo& V = VESPILO;
  const int na = V.counts.NATOM;
  if (na <= 0) return;
  const bool main = data::main_thread();
  std::vector<double>& rA = main ? V.atoms.ASA_DIST : CELL_WORK.dist;
  std::vector<double>& P = main ? V.atoms.ASA_CELL : CELL_WORK.cell;
  if (rA.size() < std::size_t(na)) rA.resize(na + 1);  // once per thread, or without a load
  if (P.size() < std::size_t(na)) P.resize(na + 1);
  const bool sized = METH != METH_CSGT;
  const std::vector<double>& asa = METH == METH_BS ? V.atoms.ASA_BS : V.atoms.ASA_BCP;
  const bool have_asa = asa.size() >= std::size_t(na + 1) * (na + 1);
  for (int A = 0; A < na; ++A) {
    double s = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double d = r[a] - data::COORD(a, A);
      s += d * d;
    }
    rA[A] = std::sqrt(s);
  }
  double sum = 0.0;
  for (int A = 0; A < na; ++A) {
    double prod = 1.0;
    for (int B = 0; B < na; ++B) {
      if (B == A) continue;
      const double dAB = data::DIST(A, B);
      const double mu = dAB != 0.0 ? (rA[A] - rA[B]) / dAB : 0.0;
      double nu = mu;
      if (sized) {
        const double chi = have_asa ? asa[data::atom_pair(A, B)] : 1.0;
        const double u = (chi - 1.0) / (chi + 1.0);
        double a = u / (u * u - 1.0);
        if (METH == METH_BS) a = a > 0.5 ? 0.5 : (a < -0.5 ? -0.5 : a);
        nu = mu + a * (1.0 - mu * mu);
      }
      prod *= 0.5 * (1.0 - StepBecke(StepBecke(StepBecke(nu))));
    }
    P[A] = prod;
    sum += prod;
  }
  if (!(sum > 0.0)) return;
  double shift[3] = {};
  for (int A = 0; A < na; ++A)
    for (int a = 0; a < 3; ++a) shift[a] += P[A] / sum * (r[a] - data::COORD(a, A));
  for (int c = 0; c < 3; ++c)
    for (int a = 0; a < 3; ++a) g[c][a] = r[a] - shift[a];
}

}  // namespace

void bcp_refusal(int METH) {
  if (METH != METH_BCP || VESPILO.counts.NBCP != 0) return;
  say("***WARNING CSGT-BCP: ASA for BCP not available\n");
  say("please redo skarvelin using -bcp option\n");
  rt::stop(2);
}

void start_terms(double X, double Y, double Z, bool IDER) {
  data::GAUVAL(X, Y, Z, IDER ? 10 : 4);
  CdtTerms& T = CDT_TERMS;
  const int nblk = IDER ? 4 : 1;
  for (int e = 0; e < 9 * nblk; ++e) T.TAL[e] = T.JP[e] = 0.0;
  for (double& x : T.RHO) x = 0.0;
  for (double& x : T.RHO2) x = 0.0;
}

void add_mo_terms(bool IDER, double w) {
  const Vespilo& V = VESPILO;
  const std::size_t n1 = std::size_t(V.counts.NBASIS) * std::size_t(V.counts.NOCC) * 3;
  add_mo_terms_of(IDER, w, held(V.c1.CL_PT, n1), held(V.c1.CP_PT, n1));
}

void add_mo_terms_of(bool IDER, double w, const double* CL, const double* CP) {
  if (IDER)
    add_mo_terms_nc<10>(w, CL, CP);
  else
    add_mo_terms_nc<4>(w, CL, CP);
}

void add_dm_terms(bool IDER, double w, const double* D0, const double* D0B, const double* DL,
                  const double* DLB, const double* DP, const double* DPB) {
  if (IDER)
    add_dm_terms_nc<10>(w, D0, D0B, DL, DLB, DP, DPB);
  else
    add_dm_terms_nc<4>(w, D0, D0B, DL, DLB, DP, DPB);
}

void apply_gauge(double X, double Y, double Z, double* TA, double* TB, int METH,
                 const double* CO, bool IDER) {
  const Vespilo& V = VESPILO;
  const int nblk = IDER ? 4 : 1;
  const double r[3] = {X, Y, Z};
  const double* OL = V.origins.ORIG_L.data();

  // G1, G2: the origin of each field direction and its derivatives.
  Origins g;
  OriginDerivs dg = {};
  for (int c = 0; c < 3; ++c)
    for (int a = 0; a < 3; ++a) g[c][a] = CO[a];
  switch (METH) {
    case METH_DZ1:
    case METH_DZ2:
      for (int c = 0; c < 3; ++c)
        for (int a = 0; a < 3; ++a) {
          g[c][a] = r[a] - OL[a];
          dg[c][a][a] = 1.0;
        }
      break;
    case METH_PZ1:
    case METH_PZ2: pz_origin(g, dg, IDER); break;
    case METH_NN: nn_origin(r, g); break;
    case METH_CSGT:
    case METH_BS:
    case METH_BCP:
      if (IDER) {
        say(" CSGT DERIV in progress\n");  // a collecting block keeps it in order
        rt::stop(1);
      }
      becke_origin(METH, r, g);
      break;
    default: break;
  }
  if (METH == METH_DZ2 || METH == METH_PZ2) nuclear_pull(r, g, dg, IDER);

  // G3: TA from the cross term g_c x JP(j, .), TB from the density.
  for (int b = 0; b < nblk; ++b)
    for (int c = 0; c < 3; ++c) {
      const int p = (c + 1) % 3, q = (c + 2) % 3;
      for (int j = 0; j < 3; ++j) {
        double K = g[c][p] * JP(j, q, b) - g[c][q] * JP(j, p, b);
        if (b > 0) K += dg[c][b - 1][p] * JP(j, q, 0) - dg[c][b - 1][q] * JP(j, p, 0);
        if (METH == METH_DZ1) {
          TA[tidx(j, c, b)] = TAL(j, c, b);
          TB[tidx(j, c, b)] = -K;
        } else {
          TA[tidx(j, c, b)] = TAL(j, c, b) - K;
        }
      }
    }
  if (METH != METH_DZ1) {
    // The CO density term is taken about the L origin when that is moved.
    if (METH == METH_CO && V.switches.L_ORIGIN_OFF)
      for (int c = 0; c < 3; ++c)
        for (int a = 0; a < 3; ++a) g[c][a] = OL[a];
    for (int c = 0; c < 3; ++c) {
      const int p = (c + 1) % 3, q = (c + 2) % 3;
      const double vp = r[p] - g[c][p], vq = r[q] - g[c][q];
      TB[tidx(c, c, 0)] = 0.0;
      TB[tidx(p, c, 0)] = RHO(0) * vq;
      TB[tidx(q, c, 0)] = -RHO(0) * vp;
      for (int m = 0; m + 1 < nblk; ++m) {
        const double dvp = (m == p ? 1.0 : 0.0) - dg[c][m][p];
        const double dvq = (m == q ? 1.0 : 0.0) - dg[c][m][q];
        TB[tidx(c, c, 1 + m)] = 0.0;
        TB[tidx(p, c, 1 + m)] = RHO(1 + m) * vq + RHO(0) * dvq;
        TB[tidx(q, c, 1 + m)] = -(RHO(1 + m) * vp + RHO(0) * dvp);
      }
    }
  }

  // G4.
  GaugeShift& G = GAUGE_SHIFT;
  for (int c = 0; c < 3; ++c)
    for (int a = 0; a < 3; ++a) {
      G(c, 0, a) = g[c][a];
      for (int m = 1; m < 20; ++m) G(c, m, a) = 0.0;
      if (IDER)
        for (int m = 0; m < 3; ++m) G(c, 1 + m, a) = dg[c][m][a];
    }
}

}  // namespace detail

void CTOCDMO(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
             bool IDER) {
  detail::bcp_refusal(METH);
  detail::start_terms(X, Y, Z, IDER);
  detail::add_mo_terms(IDER, 1.0);
  detail::apply_gauge(X, Y, Z, TA, TB, METH, CO, IDER);
}

void CTOCDDM(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
             bool IDER) {
  const Vespilo& V = VESPILO;
  const std::size_t nt = data::ntri();
  detail::bcp_refusal(METH);
  detail::start_terms(X, Y, Z, IDER);
  detail::add_dm_terms(IDER, 1.0, detail::held(V.dm0.D0, nt), nullptr,
                       detail::held(V.dm1.DL_PT, 3 * nt), nullptr,
                       detail::held(V.dm1.DP_PT, 3 * nt), nullptr);
  detail::apply_gauge(X, Y, Z, TA, TB, METH, CO, IDER);
}

}  // namespace karvo::current
