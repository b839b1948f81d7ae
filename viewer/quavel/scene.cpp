// The scene: rotation from the Euler angles, transform, perspective
// projection and the painter's order, far to near.
#include <cmath>

#include "viewer/quavel/quavel.h"

namespace karvo::quavel {

// R is the product of a turn about z by phi, one about x by theta and one about z by psi, all in
// degrees. The nine entries are overwritten, so a turn built up in R by other means is lost.
void EULER_ROT(Viewer& v) {
  const float cf = std::cos(v.phi * kDegree), sf = std::sin(v.phi * kDegree);
  const float ct = std::cos(v.theta * kDegree), st = std::sin(v.theta * kDegree);
  const float cp = std::cos(v.psi * kDegree), sp = std::sin(v.psi * kDegree);
  v.R[0][0] = cf * cp - sf * ct * sp;
  v.R[0][1] = -sf * ct * cp - cf * sp;
  v.R[0][2] = sf * st;
  v.R[1][0] = cf * ct * sp + sf * cp;
  v.R[1][1] = cf * ct * cp - sf * sp;
  v.R[1][2] = -cf * st;
  v.R[2][0] = st * sp;
  v.R[2][1] = st * cp;
  v.R[2][2] = ct;
}

// The shift along y comes after rotation and scaling and puts the eye at the origin: the point (0,
// 0, 0) lands at y = -eye.
Vec3 transform(const Viewer& v, const Vec3& p) {
  const auto dot = [&](int r) { return v.R[r][0] * p.x + v.R[r][1] * p.y + v.R[r][2] * p.z; };
  return {v.scale * dot(0), v.scale * dot(1) - v.eye, v.scale * dot(2)};
}

// The length r cancels, leaving u = eye * x / y and w = -eye * z / y. At y = -eye the
// magnification is 1: u = -x, w = z.
bool project(const Viewer& v, const Vec3& p, float& u, float& w) {
  if (p.y == 0.0f) return false;
  const float r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  const float f = -v.eye * r / p.y;
  u = -p.x * f / r;
  w = p.z * f / r;
  return std::isfinite(u) && std::isfinite(w);
}

namespace {

float norm2(const Vec3& p) { return p.x * p.x + p.y * p.y + p.z * p.z; }

// Modes count from 1 and lie one after another, ncent vectors each: with three centres, mode 2 and
// i = 1 give entry 4. A mode out of range gives no displacement.
Vec3 displacement(const Viewer& v, int i) {
  if (v.mode < 1 || v.mode > v.nmode) return {};
  return v.disp[static_cast<std::size_t>(v.mode - 1) * v.ncent + i];
}

}  // namespace

void BUILD_SCENE(Viewer& v) {
  const int n = v.ncent, nb = static_cast<int>(v.bonds.size());
  v.list.clear();
  v.P.assign(n, {});
  v.F.assign(n, {});
  v.B.assign(n, {});
  v.Q.assign(nb, {});
  for (int i = 0; i < n; ++i) {
    const Vec3& x = v.x[i];
    const Vec3 d = displacement(v, i);
    v.P[i] = transform(v, {x.x + v.amp * d.x, x.y + v.amp * d.y, x.z + v.amp * d.z});
    v.list.push_back({norm2(v.P[i]), kAtom, i});
    if (v.show_vectors) {
      // The arrow ends take the whole displacement, whatever amp is. With show_vectors off they
      // stay zero, project refuses them, and draw_list shows no vectors until the next build.
      v.F[i] = transform(v, {x.x + d.x, x.y + d.y, x.z + d.z});
      v.B[i] = transform(v, {x.x - d.x, x.y - d.y, x.z - d.z});
    }
  }
  for (int j = 0; j < nb; ++j) {
    // This point serves only as the depth key; draw_list takes the bond's ends from P.
    v.Q[j] = transform(v, v.bonds[j].mid);
    v.list.push_back({norm2(v.Q[j]), kBond, j});
  }
  // Selection by decreasing key; the first of equal keys is taken.
  const std::size_t m = v.list.size();
  // Written as p + 1 < m because m - 1 would wrap round on an empty list.
  for (std::size_t p = 0; p + 1 < m; ++p) {
    std::size_t best = p;
    for (std::size_t q = p + 1; q < m; ++q)
      if (v.list[q].key > v.list[best].key) best = q;
    std::swap(v.list[p], v.list[best]);
  }
  v.scene_built = true;
}

std::vector<Prim> draw_list(const Viewer& v) {
  std::vector<Prim> out;
  for (const Item& it : v.list) {
    if (it.kind == kAtom && v.show_atoms) {
      const int i = it.index;
      float u, w;
      if (!project(v, v.P[i], u, w)) continue;
      const int z = v.atnum[i];
      out.push_back({Prim::kDisk, u, w, long_radius(z) * v.size, 0, 0, colour(z)});
      float u1, w1, u2, w2;
      if (v.show_vectors && project(v, v.F[i], u1, w1) && project(v, v.B[i], u2, w2))
        out.push_back({Prim::kLine, u1, w1, u2, w2, v.size * 20 / 2, {1, 0, 0}});
    } else if (it.kind == kBond && v.show_bonds) {
      const Bond& b = v.bonds[it.index];
      float ua, wa, ub, wb;
      if (!project(v, v.P[b.a], ua, wa) || !project(v, v.P[b.b], ub, wb)) continue;
      const float um = (ua + ub) / 2, wm = (wa + wb) / 2;
      out.push_back({Prim::kLine, ua, wa, um, wm, v.size * 20, colour(v.atnum[b.a])});
      out.push_back({Prim::kLine, ub, wb, um, wm, v.size * 20, colour(v.atnum[b.b])});
    }
  }
  return out;
}

}  // namespace karvo::quavel
