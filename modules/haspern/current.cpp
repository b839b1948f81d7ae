// The sum-over-pairs current at a point.  The pair sums are turned into
// sums over the included occupied orbitals by first-order coefficients
// formed once per run: sum_m W_a(i, m) Q(m, i, b) = l_b d_a(phi_i) -
// phi_i d_a(l_b) with l_b = sum_m phi_m Q(m, i, b), so each point costs one
// contraction per occupied orbital and stream instead of one per pair.
#include <algorithm>
#include <cmath>

#include "modules/haspern/haspern.h"

namespace karvo::haspern {

namespace {

// An exponent of 0 gives 1 for any d, including 0, so an s-type factor needs no special case.
inline double ipow(double d, int n) {
  double r = 1.0;
  for (int i = 0; i < n; ++i) r *= d;
  return r;
}

}  // namespace

// Leaves the NBASIS function values and their gradients at the front of the four arrays in pw;
// what lies beyond are leftover primitives. The arrays only grow, so one PointWork can serve many
// points, but each call overwrites the last.
void BASIS_GRAD(const Wave& w, double x, double y, double z, PointWork& pw) {
  const std::size_t np = std::size_t(w.NPRIM);
  const std::size_t n = std::max<std::size_t>({np, std::size_t(w.NBASIS), 1});
  if (pw.V.size() < n) {
    pw.V.resize(n);
    pw.DX.resize(n);
    pw.DY.resize(n);
    pw.DZ.resize(n);
  }
  const double* P = w.PRIM.data();
  double* V = pw.V.data();
  double* GX = pw.DX.data();
  double* GY = pw.DY.data();
  double* GZ = pw.DZ.data();
  // PRIM is stored by columns of NPRIM: the three centre coordinates, the exponent, then the
  // coefficient.
  for (std::size_t i = 0; i < np; ++i) {
    const double dx = x + 1e-15 - P[i], dy = y + 1e-15 - P[i + np], dz = z + 1e-15 - P[i + 2 * np];
    const double a = P[i + 3 * np];
    const double t = a * (dx * dx + dy * dy + dz * dz);
    if (t > 40.0) {
      // Beyond this limit the exponential is below about 4e-18. The zeros have to be written,
      // because the arrays still hold numbers of the previous point.
      V[i] = GX[i] = GY[i] = GZ[i] = 0.0;
      continue;
    }
    const double g = P[i + 4 * np] * std::exp(-t);
    const int lx = w.LX[i], ly = w.LY[i], lz = w.LZ[i];
    const double px = ipow(dx, lx), py = ipow(dy, ly), pz = ipow(dz, lz);
    const double a2 = 2.0 * a;
    V[i] = g * px * py * pz;
    // The product rule gives lx dx^(lx-1) - 2a dx^(lx+1). For lx = 1, a = 1, dx = 0.5 the bracket
    // is 1 - 2 x 0.25 = 0.5. With lx = 0 only the second term is left.
    GX[i] = lx > 0 ? g * py * pz * (lx * ipow(dx, lx - 1) - a2 * ipow(dx, lx + 1)) : -a2 * dx * g * py * pz;
    GY[i] = ly > 0 ? g * px * pz * (ly * ipow(dy, ly - 1) - a2 * ipow(dy, ly + 1)) : -a2 * dy * g * px * pz;
    GZ[i] = lz > 0 ? g * px * py * (lz * ipow(dz, lz - 1) - a2 * ipow(dz, lz + 1)) : -a2 * dz * g * px * py;
  }
  // In place: function k sums primitives numbered k or above (READ_BASIS
  // checks it), which no earlier function has overwritten.
  for (int k = 0; k < w.NBASIS; ++k) {
    // The sums are kept in locals because entry k can itself be one of the primitives being
    // summed. FIRST and LAST are 0-based and both inclusive.
    double v = 0.0, gx = 0.0, gy = 0.0, gz = 0.0;
    for (int j = w.FIRST[std::size_t(k)]; j <= w.LAST[std::size_t(k)]; ++j) {
      v += V[j];
      gx += GX[j];
      gy += GY[j];
      gz += GZ[j];
    }
    V[k] = v;
    GX[k] = gx;
    GY[k] = gy;
    GZ[k] = gz;
  }
}

// Nothing here depends on the point, but the result goes stale if the orbitals, INCL, LQ or PQ
// change. Each included occupied orbital gets seven columns of NBASIS: the orbital itself, three
// sums over virtuals weighted with LQ, and three weighted with PQ.
Pairs FORM_PAIRS(const Wave& w) {
  Pairs p;
  const std::size_t nb = std::size_t(w.NBASIS), no = std::size_t(w.NOCC), nv = std::size_t(w.NVIRT);
  p.NBASIS = w.NBASIS;
  std::vector<std::size_t> occ, vir;
  for (std::size_t i = 0; i < no; ++i)
    if (w.INCL[i]) occ.push_back(i);
  // INCL lists the occupied orbitals first, so the flag of virtual m is at NOCC + m, while the
  // index kept is m alone.
  for (std::size_t m = 0; m < nv; ++m)
    if (w.INCL[no + m]) vir.push_back(m);
  p.NSEL = int(occ.size());
  // The zeros are the start of the sums below. With no included virtual the six streams stay zero,
  // so A and B vanish but the density does not.
  p.COEF.assign(7 * nb * occ.size(), 0.0);
  for (std::size_t k = 0; k < occ.size(); ++k) {
    const std::size_t i = occ[k];
    double* col = p.COEF.data() + 7 * nb * k;
    for (std::size_t mu = 0; mu < nb; ++mu) col[mu] = w.CO[mu + nb * i];
    for (std::size_t c = 0; c < 3; ++c) {
      double* l = col + nb * (1 + c);
      double* q = col + nb * (4 + c);
      for (std::size_t m : vir) {
        const double ql = w.LQ[m + nv * (i + no * c)], qp = w.PQ[m + nv * (i + no * c)];
        const double* cv = w.CV.data() + nb * m;
        for (std::size_t mu = 0; mu < nb; ++mu) {
          l[mu] += cv[mu] * ql;
          q[mu] += cv[mu] * qp;
        }
      }
    }
  }
  // Both lists ascend, so back() is the highest included orbital. The two indices are set together
  // or not at all, and SOS_CURRENT tests only GOCC.
  if (!occ.empty() && !vir.empty()) {
    p.GOCC = int(occ.back());
    p.GVIRT = int(vir.back());
  }
  return p;
}

// A false return comes after A, B and RHO were stored in r but before T1 and T2, which then still
// hold their earlier contents.
bool SOS_CURRENT(const Wave& w, const Pairs& p, const savreth::Centres& c, const savreth::OriginFlags& f,
                 const std::array<double, 3>& GORIG, int kind, double x, double y, double z, PointWork& pw,
                 PointResult& r) {
  BASIS_GRAD(w, x, y, z, pw);
  const std::size_t nb = std::size_t(w.NBASIS);
  const double* V = pw.V.data();
  const double* GX = pw.DX.data();
  const double* GY = pw.DY.data();
  const double* GZ = pw.DZ.data();
  double A[9] = {}, B[9] = {}, rho = 0.0;
  for (int k = 0; k < p.NSEL; ++k) {
    const double* col = p.COEF.data() + 7 * nb * std::size_t(k);
    // Row q is one stream, with its value in column 0 and its x, y, z derivatives in columns 1 to
    // 3.
    double s[7][4] = {};
    for (std::size_t mu = 0; mu < nb; ++mu) {
      const double v = V[mu], gx = GX[mu], gy = GY[mu], gz = GZ[mu];
      for (std::size_t q = 0; q < 7; ++q) {
        const double a = col[mu + nb * q];
        s[q][0] += a * v;
        s[q][1] += a * gx;
        s[q][2] += a * gy;
        s[q][3] += a * gz;
      }
    }
    const double* phi = s[0];
    for (int be = 0; be < 3; ++be) {
      const double* l = s[1 + be];
      const double* q = s[4 + be];
      for (int al = 0; al < 3; ++al) {
        // The derivative direction al runs fastest. Any part of l proportional to phi cancels in
        // this difference.
        A[al + 3 * be] += l[0] * phi[1 + al] - phi[0] * l[1 + al];
        B[al + 3 * be] += q[0] * phi[1 + al] - phi[0] * q[1 + al];
      }
    }
    rho += phi[0] * phi[0];
  }
  for (int e = 0; e < 9; ++e) {
    r.A[std::size_t(e)] = A[e];
    r.B[std::size_t(e)] = B[e];
  }
  r.RHO = rho;
  int64_t count = 0;
  if (!savreth::CONA(r.DX, r.DY, r.DZ, GORIG, x, y, z, f, r.B, r.A, c, count)) return false;
  const double pt[3] = {x, y, z};
  for (int be = 0; be < 3; ++be) {
    const std::size_t bb = std::size_t(be);
    const double d[3] = {r.DX[bb], r.DY[bb], r.DZ[bb]};
    const int pa = (be + 1) % 3, qa = (be + 2) % 3;
    for (int al = 0; al < 3; ++al) {
      const std::size_t e = std::size_t(al + 3 * be);
      // This is component be of the cross product of d with row al of B. For be = 0 it is d[1]
      // B[al + 6] - d[2] B[al + 3].
      const double o = d[pa] * B[al + 3 * qa] - d[qa] * B[al + 3 * pa];
      // KIND_J is the sum of the KIND_JP and KIND_JD terms. KIND_G matches none of the three and
      // gets its values below.
      if (kind == KIND_J) r.T1[e] = A[e] - o;
      else if (kind == KIND_JD) r.T1[e] = -o;
      else if (kind == KIND_JP) r.T1[e] = A[e];
    }
    // Column be is the density times (point - d) x e_be; for be = 0 that is rho (0, z - d[2], -(y
    // - d[1])).
    r.T2[bb + 3 * bb] = 0.0;
    r.T2[std::size_t(pa + 3 * be)] = rho * (pt[qa] - d[qa]);
    r.T2[std::size_t(qa + 3 * be)] = -(rho * (pt[pa] - d[pa]));
  }
  if (kind == KIND_G) {
    double wv[3] = {0.0, 0.0, 0.0};
    // The single virtual orbital is not in COEF, which holds only sums, so both orbitals are
    // expanded again from CO and CV. Without a pair the diagonal is set to zero.
    if (p.GOCC >= 0) {
      const double* ci = w.CO.data() + nb * std::size_t(p.GOCC);
      const double* cm = w.CV.data() + nb * std::size_t(p.GVIRT);
      double si[4] = {}, sm[4] = {};
      for (std::size_t mu = 0; mu < nb; ++mu) {
        si[0] += ci[mu] * V[mu];
        si[1] += ci[mu] * GX[mu];
        si[2] += ci[mu] * GY[mu];
        si[3] += ci[mu] * GZ[mu];
        sm[0] += cm[mu] * V[mu];
        sm[1] += cm[mu] * GX[mu];
        sm[2] += cm[mu] * GY[mu];
        sm[3] += cm[mu] * GZ[mu];
      }
      for (int al = 0; al < 3; ++al) wv[al] = sm[0] * si[1 + al] - si[0] * sm[1 + al];
    }
    for (int al = 0; al < 3; ++al) r.T1[std::size_t(al + 3 * al)] = wv[al];
  }
  return true;
}

}  // namespace karvo::haspern
