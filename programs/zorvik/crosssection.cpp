#include "programs/zorvik/crosssection.h"

#include <cmath>
#include <exception>
#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/jbdr.h"
#include "analysis/current/pointloop.h"
#include "analysis/current/scalars.h"
#include "analysis/data/geometry.h"
#include "analysis/graph/fai_gs.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graphics/prim3d.h"
#include "programs/zorvik/gsroute.h"
#include "programs/zorvik/planegeom.h"
#include "programs/zorvik/projections.h"
#include "programs/zorvik/tensorpts.h"
#include "programs/zorvik/zorvik.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::zorvik {

namespace {

[[noreturn]] void halt(const std::string& what) {
  rt::lprint(what);
  rt::stop(1);
}

void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Made unit; false for a zero vector.
bool unit(double* v) {
  const double r = std::sqrt(dot(v, v));
  if (!(r > 0.0)) return false;
  for (int c = 0; c < 3; ++c) v[c] /= r;
  return true;
}

// T = TA + TB at P, (current, field) at T[j + 3 c].
void tensor_at(const ZorvikRun& run, const double* P, double* T) {
  double TA[36], TB[36];
  double CO[3] = {run.s.ORIGIN[0], run.s.ORIGIN[1], run.s.ORIGIN[2]};
  current::CDTDR(P[0], P[1], P[2], TA, TB, run.s.METH, CO, false);
  for (int k = 0; k < 9; ++k) T[k] = TA[k] + TB[k];
}

void apply(const double* T, const double* u, double* t) {
  for (int a = 0; a < 3; ++a) t[a] = T[a] * u[0] + T[a + 3] * u[1] + T[a + 6] * u[2];
}

// The FICS plane whose normal line through c meets the FICS point: no
// direction (c - F) x n.
bool fics_axis_degenerate(const ZorvikSettings& s, const PlaneGrid& g) {
  if (s.FICS_MODE != 1 && s.FICS_MODE != -2) return false;
  double a[3], u[3];
  for (int c = 0; c < 3; ++c) a[c] = g.c[c] - s.FICS[c];
  cross(a, g.n, u);
  return !unit(u);
}

// The stagnation graph of the current in a cube about the bond, and the plane
// point moved to where the graph meets the bond.  The cube is built and
// searched in the field frame, where the search reads its box, and drawn in
// the molecular frame.  Returns false when a question skipped the plane.
bool stagnation_graph(ZorvikRun& run, const PlaneTask& task, PlaneGrid& g) {
  const ZorvikSettings& s = run.s;
  if (!task.pair) {
    rt::lprint("piano atomico: nessuna ricerca del grafo di stagnazione");
    return true;
  }
  const double* A = run.centres.XYZ.data() + 3 * (task.A - 1);
  const double* Bt = run.centres.XYZ.data() + 3 * (task.B - 1);
  GsRoute r;
  r.FACTOR = s.GS_FACTOR;
  r.DRAW = s.GS_DRAW;
  r.THICK = s.GS_THICK;
  r.PGS = s.PGS;
  r.IGS = s.IGS;
  r.VGS = s.VGS;
  r.NPTSF = s.NPTSF;
  r.EPS_RANK = s.EPS_RANK;
  r.EPS_GAU = s.EPS_GAU;
  r.EGS = s.EGS;
  r.DGS = s.DGS;
  r.RGS = s.RGS;
  r.STEP = s.STEP;
  r.JCMP = s.JCMP;
  r.METH = s.METH;
  for (int c = 0; c < 3; ++c) {
    r.B[c] = s.B[c];
    r.ORIGIN[c] = s.ORIGIN[c];
  }
  double t = 0.5;
  const bool go_on = stagnation_route(r, A, Bt, [&run] {
    rt::lprint("Passo alla prossima coppia? [n]");
    const char a = run.answer = answer_line(run.in);
    return a == 'y' || a == 'Y';
  }, t);
  if (!go_on) return false;
  for (int c = 0; c < 3; ++c) g.c[c] = A[c] + t * (Bt[c] - A[c]);
  double W[3];
  ROT2(g.M1, g.M2, g.c, W, g.cp);
  rt::lprint("Passo alla prossima coppia? [n]");
  const char a = run.answer = answer_line(run.in);
  return !(a == 's' || a == 'S');
}

}  // namespace

bool PLANE_SIZING_ONLY = false;

void PlaneGrid::attach(PlaneWork& w) {
  const int64_t N = int64_t(NX) * NY;
  F = w.R.data();
  G1 = F + N;
  G2 = G1 + N;
  Q = G2 + N;
  MARK = w.I.data();
}

double fics_value(int mode, const double* T, const double* P, const double* Fp, const double* c, const double* n) {
  if (mode == 1 || mode == 2) {
    double a[3], u[3], t[3];
    for (int k = 0; k < 3; ++k) a[k] = (mode == 1 ? c[k] : P[k]) - Fp[k];
    cross(a, n, u);
    if (!unit(u)) return 0.0;
    apply(T, u, t);
    return 0.5 * dot(n, t);
  }
  const int NP = int(Fp[3] + 0.1), IP = int(Fp[4] + 0.1);
  double X[3 * 37], W[37];
  GETDRCS(NP, X, W, IP);
  double sum = 0.0;
  if (mode == -1) {
    double pf[3], t[3], w[3];
    for (int k = 0; k < 3; ++k) pf[k] = P[k] - Fp[k];
    for (int k = 0; k < NP; ++k) {
      const double* d = X + 3 * k;
      apply(T, d, t);
      cross(pf, t, w);
      const double wt = dot(d, w) < 0.0 ? -W[k] : W[k];
      sum += std::fabs(dot(n, t)) * wt;
    }
  } else {
    // The local frame: e3 along (c - F) x n, e2 = n.
    double e[3][3], a[3], m[3], nl[3], al[3], TL[9], te[3];
    for (int k = 0; k < 3; ++k) a[k] = c[k] - Fp[k];
    cross(a, n, e[2]);
    unit(e[2]);
    for (int k = 0; k < 3; ++k) e[1][k] = n[k];
    cross(n, e[2], e[0]);
    unit(e[0]);
    for (int b = 0; b < 3; ++b) {
      apply(T, e[b], te);
      for (int r = 0; r < 3; ++r) TL[r + 3 * b] = dot(e[r], te);
    }
    for (int r = 0; r < 3; ++r) {
      nl[r] = dot(n, e[r]);
      al[r] = dot(a, e[r]);
    }
    cross(al, nl, m);
    double t[3];
    for (int k = 0; k < NP; ++k) {
      const double* d = X + 3 * k;
      apply(TL, d, t);
      const double q = dot(d, m);
      const double wt = q < 0.0 ? -W[k] : W[k];
      if (std::fabs(q) > 1e-10) sum += dot(nl, t) * wt;
    }
  }
  return 2.0 * sum;
}

double node_value(const ZorvikRun& run, const PlaneGrid& g, const double* P, double* J, double& dist2) {
  const ZorvikSettings& s = run.s;
  double CO[3] = {s.ORIGIN[0], s.ORIGIN[1], s.ORIGIN[2]};
  J[0] = J[1] = J[2] = 0.0;
  dist2 = 0.0;
  const int kv = s.KVAR < 0 ? -s.KVAR : s.KVAR;
  if (s.CDT_VAR) {
    const double v = current::AACID(P[0], P[1], P[2], s.JCMP, s.METH, CO, kv);
    return s.KVAR < 0 ? std::sqrt(v) : v;
  }
  if (s.CDT_SCAL) return current::OJSCAL(P[0], P[1], P[2], s.JCMP, s.METH, CO, s.KVAR);
  if (s.VT_VAR) {
    const double v = current::AAVT(P[0], P[1], P[2], s.JCMP, s.METH, CO, kv);
    return s.KVAR < 0 ? std::sqrt(v) : v;
  }
  if (s.VT_SCAL) return current::OVSCAL(P[0], P[1], P[2], s.JCMP, s.METH, CO, s.KVAR);
  if (s.FICS_MODE != 0) {
    double T[9];
    tensor_at(run, P, T);
    return fics_value(s.FICS_MODE, T, P, s.FICS.data(), g.c, g.n);
  }
  if (run.with_gce) {
    const GceGrid& gc = run.gce;
    const int np = gc.npoints();
    auto d2 = [&](int k) {
      const double* x = gc.XYZ.data() + 3 * k;
      return (x[0] - P[0]) * (x[0] - P[0]) + (x[1] - P[1]) * (x[1] - P[1]) + (x[2] - P[2]) * (x[2] - P[2]);
    };
    int best = 0;
    double dbest = d2(0);
    for (int k = 1; k < np; ++k) {
      const double d = d2(k);
      if (d < dbest) {
        dbest = d;
        best = k;
      }
    }
    dist2 = dbest;
    for (int c = 0; c < 3; ++c) J[c] = gc.J[3 * best + c];
    return dot(g.n, J);
  }
  const double B[3] = {s.B[0], s.B[1], s.B[2]};
  current::JBDR(P[0], P[1], P[2], J, B, s.JCMP, s.METH, CO, false);
  return dot(g.n, J);
}

bool cross_section(ZorvikRun& run, const PlaneTask& task, PlaneWork& w, PlaneGrid& g) {
  const ZorvikSettings& s = run.s;
  g = PlaneGrid{};
  for (int c = 0; c < 3; ++c) {
    g.c[c] = task.c[c];
    g.n[c] = task.n[c];
  }
  double W[3];
  ROTZDIR(g.n[0], g.n[1], g.n[2], g.M1, g.M2);
  ROT2(g.M1, g.M2, g.c, W, g.cp);
  if (!s.ATOM_PLANES && task.pair) {
    const std::vector<double>& X = run.centres.XYZ;
    double ap[3], bp[3];
    ROT2(g.M1, g.M2, X.data() + 3 * (task.A - 1), W, ap);
    ROT2(g.M1, g.M2, X.data() + 3 * (task.B - 1), W, bp);
    if (std::fabs(ap[0] - bp[0]) > 1e-9 || std::fabs(bp[0] - g.cp[0]) > 1e-9 ||
        std::fabs(ap[1] - bp[1]) > 1e-9 || std::fabs(bp[1] - g.cp[1]) > 1e-9)
      halt("problemi con l'orientazione lungo z del legame");
    if (s.VERBOSE == 1) {
      rt::lprint("k=", ap[0], ap[1], ap[2]);
      rt::lprint("l=", bp[0], bp[1], bp[2]);
      rt::lprint("c=", g.cp[0], g.cp[1], g.cp[2]);
    }
  }
  if (s.GS && !stagnation_graph(run, task, g)) return false;

  const double p = s.STEP;
  g.H = p;
  const double xmin = g.cp[0] - s.X_SIZE / 2 + s.X_SHIFT, xmax = g.cp[0] + s.X_SIZE / 2 + s.X_SHIFT;
  const double ymin = g.cp[1] - s.Y_SIZE / 2 + s.Y_SHIFT, ymax = g.cp[1] + s.Y_SIZE / 2 + s.Y_SHIFT;
  // The node counts stay in floating point until they are known to fit: a
  // tiny step or a huge size would overflow any integer (and a non-finite
  // centre gives no count at all).
  const double fnx = std::trunc((xmax - xmin) / p) + 1, fny = std::trunc((ymax - ymin) / p) + 1;
  g.XMIN = xmin;
  g.YMIN = ymin;
  g.Z0 = g.cp[2];

  const double S = s.FRAME_THICK;
  if ((s.FRAME && S > 0.0) || (!s.FRAME && s.FRAME_INTEGRATION && S > 0.0)) {
    rt::lprint("disegno cornice, spessore=", 0.1 * S);
    double P[3] = {0.0, 0.0, g.Z0}, Q[3], R[3];
    const double cx[5] = {xmin, xmax, xmax, xmin, xmin}, cy[5] = {ymin, ymin, ymax, ymax, ymin};
    for (int k = 0; k < 5; ++k) PUNTO3D(cx[k], cy[k], k == 0 ? 3 : 2, g.M2, g.M1, P, Q, R, 0.0, 0.0, 7, 0.1 * S);
  }
  if (s.FRAME) {
    rt::lprint("Passo alla prossima coppia? [n]");
    const char a = run.answer = answer_line(run.in);
    if (a == 's' || a == 'S') return false;
  }

  const double fN = fnx * fny;
  // The need as an exact integer while one holds it, else as a real.
  auto too_big = [&](const char* what, int times, int plus, int cap) {
    if (fnx >= 1.0 && fny >= 1.0 && fnx < 4e9 && fny < 4e9) {
      const __int128 v = __int128(int64_t(fnx)) * int64_t(fny) * times + plus;
      if (v <= 2147483647)
        rt::lprint(what, int(v), cap);
      else if (v <= INT64_MAX)
        rt::lprint(what, int64_t(v), cap);
      else
        rt::lprint(what, double(v), cap);
    } else {
      rt::lprint(what, times * fN + plus, cap);
    }
    rt::stop(1);
  };
  // A count below 1 (a size or centre that is not finite) is no grid either.
  const bool bad = !(fnx >= 1.0 && fny >= 1.0);
  if (bad || 4 * fN + 1 > double(PLANE_REALS)) too_big("memoria reali  insufficiente", 4, 1, int(PLANE_REALS));
  if (fN > double(PLANE_INTEGERS)) too_big("memoria interi insufficiente", 1, 0, int(PLANE_INTEGERS));
  const int64_t N = int64_t(fN);
  g.NX = int(fnx);
  g.NY = int(fny);
  if (PLANE_SIZING_ONLY) return false;
  g.attach(w);
  std::fill(g.F, g.F + N, 0.0);
  std::fill(g.Q, g.Q + N, 0.0);

  if (fics_axis_degenerate(s, g)) {
    rt::lprint("FICS: the normal line of the plane of pair", task.A, task.B,
               "passes through the FICS point: plane skipped");
    return false;
  }

  // The interior nodes in the order i, then j, through the point loop: each
  // node's value, current and distance to its own slot, then what depends on
  // the order (the extremes, the per-node lines and graphic primitives) in
  // one pass in node order up to the node that stopped, if one did, so the
  // listing and the graphic file are those of a serial loop.
  std::vector<double> xs(g.NX + 1), ys(g.NY + 1);  // the coordinates as the steps add up
  {
    double x = xmin, y = ymin;
    for (int i = 1; i <= g.NX; ++i, x += p) xs[i] = x;
    for (int j = 1; j <= g.NY; ++j, y += p) ys[j] = y;
  }
  const int ni = g.NX - 2, nj = g.NY - 2;
  const int64_t nodes = ni > 0 && nj > 0 ? int64_t(ni) * nj : 0;
  auto node_of = [&](int64_t k, int& i, int& j) {
    i = 2 + int(k / nj);
    j = 2 + int(k % nj);
  };
  auto place = [&](int i, int j, double* Pm) {
    const double pp[3] = {xs[i], ys[j], g.Z0};
    double Wn[3];
    ROT2T(g.M2, g.M1, pp, Wn, Pm);
  };
  const bool serial = s.VERBOSE == 2;  // a line per node, among the kernels' lines
  std::vector<double> d2s(run.with_gce ? nodes : 0);
  std::vector<char> done(nodes, 0);
  struct NonFinite {
    int i, j;
  };
  std::exception_ptr stopped;
  try {
    current::point_loop(
        nodes,
        [&](int64_t k) {
          int i, j;
          node_of(k, i, j);
          double Pm[3], J[3], d2;
          place(i, j, Pm);
          const double v = node_value(run, g, Pm, J, d2);
          if (!std::isfinite(v)) throw NonFinite{i, j};  // reported below, in its place
          const int64_t o = (i - 1) + int64_t(g.NX) * (j - 1);
          g.F[o] = v;
          g.Q[o] = dot(J, J);
          if (run.with_gce) d2s[k] = d2;
          if (serial) rt::fput("(6F13.6)", xs[i], ys[j], g.Z0, J[0], J[1], J[2]);
          done[k] = 1;
        },
        serial ? current::Order::Serial : current::Order::Any);
  } catch (...) {
    stopped = std::current_exception();
  }
  double maxd2 = 0.0;
  for (int64_t k = 0; k < nodes; ++k) {
    if (!done[k]) break;  // the node that stopped: the ones before it are out
    int i, j;
    node_of(k, i, j);
    const int64_t o = (i - 1) + int64_t(g.NX) * (j - 1);
    const double v = g.F[o];
    if (run.with_gce && d2s[k] > maxd2) maxd2 = d2s[k];
    if (v > g.FMAX) g.FMAX = v;
    if (v < g.FMIN) g.FMIN = v;
    if (s.JBALL || s.FICS_MODE == -1 || s.FICS_MODE == -2) {
      double Pm[3];
      place(i, j, Pm);
      if (s.JBALL) graphics::PRIM3D(Pm[0], Pm[1], Pm[2], 9, v * s.JBALL_SCALE);
      if (s.FICS_MODE == -1 || s.FICS_MODE == -2) graphics::PRIM3D(Pm[0], Pm[1], Pm[2], v <= 0.0 ? 8 : 10, v);
    }
  }
  if (stopped) {
    try {
      std::rethrow_exception(stopped);
    } catch (const NonFinite& n) {
      halt("ZORVIK: the plane value at node " + std::to_string(n.i) + " " + std::to_string(n.j) + " is not finite");
    }
  }
  rt::fput("(A,E15.7)", " modulo massimo cross section=", g.FMAX);
  rt::fput("(A,E15.7)", " modulo minimo  cross section=", g.FMIN);
  rt::fput("(A,E15.7)", " max distanza CrsSct--griglia=", maxd2);
  return true;
}

}  // namespace karvo::zorvik
