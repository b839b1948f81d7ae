// GRAFO STAGNAZIONE: Newton-Raphson from every node of the box grid to the
// points where the induced current vanishes, their classes from the
// eigenvalues of the current's Jacobian, and the display list of fort.53.
// The starts run on every core, each into its own slot (its trace lines,
// its end); the merge, the store, the classes and the drawing are then
// taken in grid order, so nothing depends on the thread count.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/dolvask/sislin.h"
#include "modules/frame/finite.h"
#include "modules/savreth/savreth.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::savreth {

namespace {

using frame::out;

constexpr double H_DERIV = 1e-4;
constexpr double J_CONV = 1e-6;
constexpr int MAXPASS = 50;
// At most this many slots exist at a time, so traces and results of a large grid never pile up:
// 2197 starts run as 1024, 1024 and 149.
constexpr int64_t CHUNK = 1024;

// Lost covers a start that left the box, met a singular system or spent its passes, and is dropped
// without a word. Cona and NonFinite end the program, but only when the merge reaches them.
enum class End { Lost, Converged, Cona, NonFinite };

// Slots are reused from chunk to chunk. newton resets trace and end alone, so P, JAC and curl may
// hold an earlier start's values and mean something only for the end that set them.
struct Start {
  std::string trace;
  End end = End::Lost;
  double P[3] = {0, 0, 0};  // the converged point, or where the run must stop
  // Column-major: JAC[i + 3 * j] is the derivative of component i along axis j.
  double JAC[9] = {};
  double curl = 0.0;
};

}  // namespace

// One fixed-width line: a blank, three coordinates of 13, a three-character code and a value of
// 13. The sign of CODE is ignored, so -32 gives " 7 ", and a code past 32 gives an empty string.
std::string GRAPH_PRIMITIVE(double X, double Y, double Z, int CODE, double VALUE) {
  static const char* const TEXT[33] = {" x ", " a ", " b ", " c ", " d ", " e ", " f ", " g ", " h ", " i ", " l ",
                                       " m ", " n ", " o ", " p ", " q ", " r ", " s ", " t ", " u ", " v ", " z ",
                                       " H ", " C ", " N ", " O ", " 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 ", " 7 "};
  const int c = CODE < 0 ? -CODE : CODE;
  if (c > 32) return {};
  return " " + rt::fmt_e(X, 13, 6) + rt::fmt_e(Y, 13, 6) + rt::fmt_e(Z, 13, 6) + TEXT[c] + rt::fmt_e(VALUE, 13, 7) +
         "\n";
}

// Finds one real root of the characteristic cubic x^3 + a x^2 + b x + c by bisection, then solves
// the quadratic left after dividing it out. Returns 0 with three real roots, in no sorted order,
// or 1 with L2 +- i L3 as the complex pair.
int EIGEN3(const double* A, double& L1, double& L2, double& L3) {
  auto M = [&](int i, int j) { return A[i + 3 * j]; };
  const double a = -(M(0, 0) + M(1, 1) + M(2, 2));
  const double b = (M(0, 0) * M(1, 1) - M(0, 1) * M(1, 0)) + (M(0, 0) * M(2, 2) - M(0, 2) * M(2, 0)) +
                   (M(1, 1) * M(2, 2) - M(1, 2) * M(2, 1));
  const double det = M(0, 0) * (M(1, 1) * M(2, 2) - M(1, 2) * M(2, 1)) -
                     M(0, 1) * (M(1, 0) * M(2, 2) - M(1, 2) * M(2, 0)) +
                     M(0, 2) * (M(1, 0) * M(2, 1) - M(1, 1) * M(2, 0));
  const double c = -det;
  auto p = [&](double x) { return ((x + a) * x + b) * x + c; };
  auto sign = [](double v) { return v > 0.0 ? 1 : v < 0.0 ? -1 : 0; };
  // No root exceeds 1 + the largest coefficient in modulus, and c = p(0) tells on which side of 0
  // one must lie. diag(2, -0.5, 1.25) has a = -2.75, b = 0.875, c = 1.25, so the bracket is
  // -3.75..0 and holds -0.5.
  const double big = std::max({std::abs(a), std::abs(b), std::abs(c)}) + 1.0;
  double lo = c > 0.0 ? -big : 0.0, hi = c > 0.0 ? 0.0 : big;
  const int slo = sign(p(lo));
  const int shi = sign(p(hi));
  if (slo != 0 && slo == shi) frame::ARRESTO("RILEGGI I TEOREMI");
  while (hi - lo > 1e-10) {
    const double mid = (lo + hi) / 2.0;
    // Beyond about 5e5 neighbouring doubles lie more than 1e-10 apart, so the width test alone
    // would never end the loop.
    if (mid <= lo || mid >= hi) break;  // no bits left between the ends
    if (slo == 0) {                     // a root at the lower end is kept
      hi = mid;
      continue;
    }
    const int sm = sign(p(mid));
    if (sm == 0) {
      lo = hi = mid;
      break;
    }
    if (sm != slo) hi = mid;
    else lo = mid;
  }
  L1 = (lo + hi) / 2.0;
  const double s = L1 + a;
  // Discriminant of x^2 + s x + (b + (a + L1) L1). In the example above s = -3.25 and D = 0.5625,
  // which gives 2 and 1.25. A double root has D = 0 and counts as real.
  const double D = s * s - 4.0 * (b + (a + L1) * L1);
  if (D >= 0.0) {
    L2 = (std::sqrt(D) - s) / 2.0;
    L3 = (-s - std::sqrt(D)) / 2.0;
    return 0;
  }
  L2 = -s / 2.0;
  L3 = std::sqrt(-D) / 2.0;
  return 1;
}

// Three real eigenvalues make a saddle, 10, whatever B is. Otherwise the sign of curl J . B
// decides, with 0 falling to 9; J = (y, -x, 0.3 z) has curl -2 along z, so B = +z gives 9 and B =
// -z gives 8.
int STAGNATION_CLASS(const double* JAC, const std::array<double, 3>& B) {
  const double curl = (JAC[2 + 3 * 1] - JAC[1 + 3 * 2]) * B[0] + (JAC[0 + 3 * 2] - JAC[2 + 3 * 0]) * B[1] +
                      (JAC[1 + 3 * 0] - JAC[0 + 3 * 1]) * B[2];
  double L1 = 0, L2 = 0, L3 = 0;
  if (EIGEN3(JAC, L1, L2, L3) == 0) return 10;
  return curl > 0.0 ? 8 : 9;
}

// Returns the number of distinct points kept. Their grid-frame coordinates lie in store as three
// blocks of SGMAX, all x, then all y, then all z, so a caller needs store.size() / 3 to find them.
int64_t STAGNATION_GRAPH(SSTATE& st, std::span<double> store, const std::string& path53) {
  const Settings& s = st.s;
  const Molecule& m = st.m;
  const int64_t SGMAX = int64_t(store.size()) / 3;
  const int SGPRINT = s.IOPS;
  const double SGMINDIST = s.DIRADA;
  const double edge = std::max({s.MAX[0] - s.MIN[0], s.MAX[1] - s.MIN[1], s.MAX[2] - s.MIN[2]});
  const double RBALL = 0.01 * std::sqrt(edge);
  out("\n");
  out(rt::ld("Grafo di Stagnazione metodo Newton-Raphosn"));
  out(rt::ld("Incremento per calcolo derivate numeriche.", H_DERIV));
  out(rt::ld("Criterio di convergenza corrente..........", J_CONV));
  out(rt::ld("Numero massimo di iterazioni per punto....", MAXPASS));
  out(rt::ld("Raggio palle..............................", RBALL));
  out("\n");

  const Wave& w = st.w;
  const Basis b{w.NPRIM, w.NBASIS, w.PRIM.data(), w.LX.data(), w.LY.data(), w.LZ.data(), w.FIRST.data(),
                w.LAST.data()};
  Orbitals o{w.NOCC, w.C0.data(), w.CL.data(), w.CP.data(), w.MOSEL.data()};
  if (!st.ROWS.empty()) {
    o.ROWS = st.ROWS.data();
    o.NSEL = st.NSEL;
  }
  const Centres c{m.NATOM, m.X.data(), m.Y.data(), m.Z.data()};
  const OriginFlags fl{s.DZFLAG, s.PZFLAG, s.DUMPFLAG, s.CONAFLAG, s.PZTHR2};
  const std::array<double, 9> R = s.ROT;
  const std::array<double, 3> B = s.B, G = s.GORIG;
  const int64_t nx = std::max<int64_t>(0, AXIS_COUNT(s.MIN[0], s.MAX[0], s.STEP[0]));
  const int64_t ny = std::max<int64_t>(0, AXIS_COUNT(s.MIN[1], s.MAX[1], s.STEP[1]));
  const int64_t nz = std::max<int64_t>(0, AXIS_COUNT(s.MIN[2], s.MAX[2], s.STEP[2]));
  const int64_t total = nx * ny * nz;

  // Applies the transpose of R, undoing the rotation that takes a grid node to the molecule's
  // frame in newton. Box limits and stored points are in the grid frame, the current is evaluated
  // in the other.
  auto grid_frame = [&](const double P[3], double Q[3]) {
    for (int j = 0; j < 3; ++j)
      Q[j] = R[std::size_t(3 * j)] * P[0] + R[std::size_t(1 + 3 * j)] * P[1] + R[std::size_t(2 + 3 * j)] * P[2];
  };
  // Limits are inclusive. A NaN coordinate fails neither comparison and would count as inside,
  // hence the finite check after each Newton step.
  auto inside = [&](const double Q[3]) {
    for (int i = 0; i < 3; ++i)
      if (Q[i] < s.MIN[std::size_t(i)] || Q[i] > s.MAX[std::size_t(i)]) return false;
    return true;
  };

  // One start: the Newton passes from grid node idx.
  auto newton = [&](int64_t idx, Start& sl, PointWork& pw, PointResult& pr) {
    const int64_t ix = idx / (ny * nz), iy = (idx / nz) % ny, iz = idx % nz;
    const double r[3] = {s.MIN[0] + double(ix) * s.STEP[0], s.MIN[1] + double(iy) * s.STEP[1],
                         s.MIN[2] + double(iz) * s.STEP[2]};
    double P[3];
    for (int i = 0; i < 3; ++i)
      P[i] = R[std::size_t(i)] * r[0] + R[std::size_t(i + 3)] * r[1] + R[std::size_t(i + 6)] * r[2];
    sl.trace.clear();
    sl.end = End::Lost;
    // J = (TP + TD) B at a point of the molecule's frame. False means no current could be formed
    // there, and the caller ends the start with Cona.
    auto current = [&](double x, double y, double z, double J[3]) {
      int64_t pz = 0;
      if (!CURRENT_AT_POINT(b, o, c, fl, G, x, y, z, pw, pr, pz)) return false;
      for (int al = 0; al < 3; ++al) {
        double v = 0.0;
        for (int be = 0; be < 3; ++be) {
          const std::size_t e = std::size_t(al + 3 * be);
          v += (pr.TP[e] + pr.TD[e]) * B[std::size_t(be)];
        }
        J[al] = v;
      }
      return true;
    };
    auto stop_at = [&](End why, const double* at) {
      sl.end = why;
      for (int i = 0; i < 3; ++i) sl.P[i] = at[i];
    };
    for (int k = 1; k <= MAXPASS; ++k) {
      double Q[3];
      grid_frame(P, Q);
      // Tested before the current is evaluated, so a converged point always lies in the box.
      if (!inside(Q)) return;
      double J[3], Jp[3], Jm[3];
      if (!current(P[0], P[1], P[2], J)) return stop_at(End::Cona, P);
      // Written straight into the slot: after convergence it holds the Jacobian at the very point
      // that is kept, which the merge classifies.
      double* JAC = sl.JAC;
      for (int j = 0; j < 3; ++j) {
        double Pp[3] = {P[0], P[1], P[2]}, Pm[3] = {P[0], P[1], P[2]};
        Pp[j] += H_DERIV;
        Pm[j] -= H_DERIV;
        if (!current(Pp[0], Pp[1], Pp[2], Jp)) return stop_at(End::Cona, Pp);
        if (!current(Pm[0], Pm[1], Pm[2], Jm)) return stop_at(End::Cona, Pm);
        for (int i = 0; i < 3; ++i) JAC[i + 3 * j] = (Jp[i] - Jm[i]) / (2.0 * H_DERIV);
      }
      // Must come before the norm test: a NaN norm fails <= and would go on into the linear
      // solver.
      bool finite = std::isfinite(J[0]) && std::isfinite(J[1]) && std::isfinite(J[2]);
      for (int e = 0; e < 9; ++e) finite = finite && std::isfinite(JAC[e]);
      if (!finite) return stop_at(End::NonFinite, P);
      sl.curl = (JAC[2 + 3 * 1] - JAC[1 + 3 * 2]) * B[0] + (JAC[0 + 3 * 2] - JAC[2 + 3 * 0]) * B[1] +
                (JAC[1 + 3 * 0] - JAC[0 + 3 * 1]) * B[2];
      const double norm = std::sqrt(J[0] * J[0] + J[1] * J[1] + J[2] * J[2]);
      if (SGPRINT == 2) {
        for (int i = 0; i < 3; ++i) sl.trace += rt::fmt_f(r[i], 8, 4);
        sl.trace += rt::fmt_i(k, 3);
        for (int i = 0; i < 3; ++i) sl.trace += rt::fmt_f(P[i], 8, 4);
        sl.trace += rt::fmt_e(norm, 11, 4) + "\n";
      }
      if (norm <= J_CONV) {
        sl.end = End::Converged;
        for (int i = 0; i < 3; ++i) sl.P[i] = P[i];
        return;
      }
      // Newton step: JAC d = -J, solved on a copy because the slot's Jacobian is needed again.
      double A[9], rhs[3] = {-J[0], -J[1], -J[2]}, d[3];
      std::copy(JAC, JAC + 9, A);
      int ierr = 0;
      dolvask::SISLIN(A, d, rhs, 3, ierr, dolvask::SISLIN_PIVOT_SAVRETH);
      if (ierr != 0) return;
      for (int i = 0; i < 3; ++i) P[i] += d[i];
      if (!(std::isfinite(P[0]) && std::isfinite(P[1]) && std::isfinite(P[2]))) return stop_at(End::NonFinite, P);
    }
  };

  std::string list53;
  int64_t kept = 0;
  double* SX = store.data();
  double* SY = SX + SGMAX;
  double* SZ = SY + SGMAX;
  std::vector<Start> slots(std::size_t(std::min<int64_t>(std::max<int64_t>(total, 1), CHUNK)));
  for (int64_t first = 0; first < total; first += CHUNK) {
    const int64_t n = std::min(CHUNK, total - first);
    rt::parallel_for(n, [&](int64_t i) {
      thread_local PointWork pw;
      thread_local PointResult pr;
      newton(first + i, slots[std::size_t(i)], pw, pr);
    });
    for (int64_t i = 0; i < n; ++i) {
      Start& sl = slots[std::size_t(i)];
      out(sl.trace);
      // Raised here and not in the worker, so the stop belongs to the first failing start in grid
      // order and the traces before it are already listed.
      if (sl.end == End::Cona) CONA_STOP(sl.P[0], sl.P[1], sl.P[2]);
      if (sl.end == End::NonFinite) {
        char at[80];
        std::snprintf(at, sizeof at, "%.6f %.6f %.6f", sl.P[0], sl.P[1], sl.P[2]);
        frame::NONFINITE(std::string("CORRENTE O SUO JACOBIANO NEL PUNTO ") + at);
      }
      if (sl.end != End::Converged) continue;
      double Q[3];
      grid_frame(sl.P, Q);
      bool near = false;
      // Each cluster is represented by its first point in grid order. With DIRADA 0 only points at
      // distance exactly 0 are merged.
      for (int64_t q = 0; q < kept && !near; ++q) {
        const double dx = SX[q] - Q[0], dy = SY[q] - Q[1], dz = SZ[q] - Q[2];
        near = std::sqrt(dx * dx + dy * dy + dz * dz) <= SGMINDIST;
      }
      if (near) continue;
      if (kept >= SGMAX) {
        out(rt::ld("TROPPI PUNTI NON RIESCO A MEMORIZZARLI.", int32_t(std::min<int64_t>(SGMAX, INT_MAX))));
        frame::ARRESTO();
      }
      SX[kept] = Q[0];
      SY[kept] = Q[1];
      SZ[kept] = Q[2];
      ++kept;
      double L1 = 0, L2 = 0, L3 = 0;
      const int cx = EIGEN3(sl.JAC, L1, L2, L3);
      const int code = cx == 0 ? 10 : sl.curl > 0.0 ? 8 : 9;  // as STAGNATION_CLASS
      list53 += GRAPH_PRIMITIVE(Q[0], Q[1], Q[2], code, RBALL);
      if (SGPRINT != 0) {
        std::string line;
        for (int q = 0; q < 3; ++q) line += rt::fmt_e(Q[q], 12, 5);
        line += code == 10 ? " SELLA" : code == 8 ? " PARMA" : " DIAMA";
        line += rt::fmt_e(L1, 12, 5) + rt::fmt_e(L2, 12, 5) + rt::fmt_e(L3, 12, 5) + "\n";
        out(line);
      }
    }
  }
  out("\n");
  if (total <= INT_MAX)
    out(rt::ld("TROVATI   ", int32_t(kept), " PUNTI DI STAGNAZIONE SU UN", "TOTALE DI ", int32_t(total),
               " PUNTI DI PARTENZA"));
  else
    out(rt::ld("TROVATI   ", kept, " PUNTI DI STAGNAZIONE SU UN", "TOTALE DI ", total, " PUNTI DI PARTENZA"));

  // The molecule: balls of the centres in the box, sticks between them.
  struct Ball {
    double Q[3];
    double r;
  };
  std::vector<Ball> balls;
  for (int a = 0; a < m.NATOM; ++a) {
    const std::size_t i = std::size_t(a);
    const std::string& sym = m.SYMB[i];
    if (!sym.empty() && (sym[0] == 'X' || sym[0] == 'x')) continue;
    const double P[3] = {m.X[i], m.Y[i], m.Z[i]};
    Ball bl;
    grid_frame(P, bl.Q);
    if (!inside(bl.Q)) continue;
    const char c0 = char(std::toupper(sym.empty() ? ' ' : sym[0]));
    const char c1 = char(std::toupper(sym.size() > 1 ? sym[1] : ' '));
    bl.r = 0.0;
    auto ball = [&](int code, double r) {
      list53 += GRAPH_PRIMITIVE(bl.Q[0], bl.Q[1], bl.Q[2], code, r);
      bl.r = r;
    };
    if (c0 == 'H') ball(22, 0.1);
    if (c0 == 'H' && c1 == 'E') ball(22, 0.15);
    if (c0 == 'C') ball(23, 0.15);
    if (c0 == 'N') ball(24, 0.15);
    if (c0 == 'O') ball(25, 0.15);
    if (c0 == 'L' && c1 == 'I') ball(12, 0.15);
    if (c0 == 'B') ball(13, 0.15);
    balls.push_back(bl);
  }
  for (std::size_t a = 0; a < balls.size(); ++a)
    for (std::size_t q = a + 1; q < balls.size(); ++q) {
      double u[3], d2 = 0.0;
      for (int i = 0; i < 3; ++i) {
        u[i] = balls[q].Q[i] - balls[a].Q[i];
        d2 += u[i] * u[i];
      }
      const double d = std::sqrt(d2);
      // Water's hydrogens, 2.862 apart, get a stick. The lower bound also keeps d away from 0 for
      // the division.
      if (d < 2.0 || d > 3.0) continue;
      for (double& v : u) v /= d;
      list53 += GRAPH_PRIMITIVE(balls[a].Q[0] + balls[a].r * u[0], balls[a].Q[1] + balls[a].r * u[1],
                                balls[a].Q[2] + balls[a].r * u[2], 0, 0.0);
      list53 += GRAPH_PRIMITIVE(balls[q].Q[0] - balls[q].r * u[0], balls[q].Q[1] - balls[q].r * u[1],
                                balls[q].Q[2] - balls[q].r * u[2], 7, 1.5);
    }
  // Opened only now, when nothing can stop the run any more but the writing itself, so an earlier
  // fort.53 survives every stop above.
  std::FILE* f = std::fopen(path53.c_str(), "w");
  if (!f || std::fwrite(list53.data(), 1, list53.size(), f) != list53.size() || std::fclose(f) != 0) {
    if (f) std::fclose(f);
    frame::ARRESTO("ERRORE DI SCRITTURA SU fort.53");
  }
  return kept;
}

}  // namespace karvo::savreth
