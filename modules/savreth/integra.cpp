// INTEGRA: one response-property density over the box by QOFT's adaptive
// cubature or adaptive Monte Carlo, the limits and warnings before it and the scaled result after.
// The points of one cubature step are evaluated on every core, each into
// its own slot; the integrator sums them in its own order, so the listing
// does not depend on the thread count.  The Monte Carlo integrator asks for
// its points one at a time and runs on one thread.
#include <functional>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "modules/frame/finite.h"
#include "modules/savreth/savreth.h"
#include "programs/qoft/integrators.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::savreth {

namespace {

using frame::out;

constexpr double MULT_CHI = 26.62568098450086;
constexpr double MULT_SIGMA = -53.25136196900172;
constexpr double MULT_D = 2.0;
constexpr double MULT_J = 7.297353079644818;

// T of the kind: TD, TP or their sum (kinds 1..9 by threes), DTD, DTP.
double T_of(const IntegrandSpec& sp, const PointResult& r, int a, int b) {
  const std::size_t e = std::size_t(a + 3 * b);
  switch (sp.KIND) {
    case 1:
    case 4:
      return r.TD[e];
    case 2:
    case 5:
      return r.TP[e];
    case 7:
      return r.DTD[e];
    case 8:
      return r.DTP[e];
    default:
      return r.TP[e] + r.TD[e];
  }
}

// (r x J^(b))_a, or a third of the trace of (r x J^(beta))_alpha.
double cross(const IntegrandSpec& sp, const PointResult& r, double rx, double ry, double rz) {
  auto T = [&](int a, int b) { return T_of(sp, r, a, b); };
  const int b = sp.IB - 1;
  if (sp.IA <= 3 && sp.IB <= 3) {
    switch (sp.IA) {
      case 1:
        return ry * T(2, b) - rz * T(1, b);
      case 2:
        return rz * T(0, b) - rx * T(2, b);
      default:
        return rx * T(1, b) - ry * T(0, b);
    }
  }
  return (rx * (T(1, 2) - T(2, 1)) + ry * (T(2, 0) - T(0, 2)) + rz * (T(0, 1) - T(1, 0))) / 3.0;
}

}  // namespace

double CHI_INTEGRAND(const IntegrandSpec& sp, const PointResult& r, const double P[3]) {
  return cross(sp, r, P[0] - sp.GORIG[0], P[1] - sp.GORIG[1], P[2] - sp.GORIG[2]);
}

double SIGMA_INTEGRAND(const IntegrandSpec& sp, const PointResult& r, const double P[3]) {
  const double rx = P[0] - sp.RN[0], ry = P[1] - sp.RN[1], rz = P[2] - sp.RN[2];
  const double d = std::sqrt(rx * rx + ry * ry + rz * rz);
  // On the centre the density is left out: the integrand is integrable there
  // but has no value.
  if (d == 0.0) return 0.0;
  const double d3 = d * d * d;
  return cross(sp, r, rx / d3, ry / d3, rz / d3);
}

double TENSOR_INTEGRAND(const IntegrandSpec& sp, const PointResult& r, const double*) {
  return T_of(sp, r, sp.IA - 1, sp.IB - 1);
}

double INTEGRAND(const IntegrandSpec& sp, const PointResult& r, const double P[3]) {
  if (sp.KIND <= 3) return CHI_INTEGRAND(sp, r, P);
  if (sp.KIND <= 6) return SIGMA_INTEGRAND(sp, r, P);
  return TENSOR_INTEGRAND(sp, r, P);
}

IntegrandSpec integrand_of(const SSTATE& st) {
  const Settings& s = st.s;
  IntegrandSpec sp;
  sp.KIND = (s.IRET + 1) / 2;
  sp.IA = s.IA;
  sp.IB = s.IB;
  sp.GORIG = s.GORIG;
  if (s.ICENT >= 0) {
    const std::size_t c = std::size_t(s.ICENT);
    sp.RN = {st.m.X[c], st.m.Y[c], st.m.Z[c]};
  }
  return sp;
}

// The integrand as the integrators take it: a block of points at a time
// (one cubature step, or a chunk of Monte Carlo cells), each point into its
// own slot.
struct PointBlocks final : qoft::Integrand {
  std::function<void(int, int, const double*, double*)> f;
  double value(int ndim, const double* x) override {
    double v = 0.0;
    f(ndim, 1, x, &v);
    return v;
  }
  void block(int ndim, int npts, const double* x, double* out) override { f(ndim, npts, x, out); }
};

int INTEGRA(SSTATE& st, std::span<double> work) {
  const Settings& s = st.s;
  const int NDIM = 3;
  int IFAIL = 0;
  int64_t PZCOUNT = 0;
  out("\n");
  const int64_t LENWRK = int64_t(work.size());
  const int MAXPTS = s.MAXPTS;
  const bool det = s.IRET % 2 == 1;
  auto warn = [&]() {
    out(" I VALORI DI:\n");
    out(rt::ld("DIMENSIONE AREA DI LAVORO...", int32_t(std::min<int64_t>(LENWRK, INT_MAX))));
    out(rt::ld("E NO. MASSIMO DI PUNTI......", MAXPTS));
    out(" NON PERMETTONO LA MASSIMA EFFICIENZA\n");
  };
  if (det) {
    out(" METODO ADATTIVO DETERMINISTICO\n");
    const int ALPHA = (1 << NDIM) + 2 * NDIM * (NDIM + 1) + 1;
    if (MAXPTS < ALPHA) {
      out(rt::ld("MAXPTS<ALPHA OVVERO ", MAXPTS, "<", ALPHA));
      frame::ARRESTO();
    }
    if (LENWRK < 2 * NDIM + 4) {
      out(rt::ld("AREA DI LAVORO INSUFFICIENTE", int32_t(LENWRK), "<", 2 * NDIM + 4));
      frame::ARRESTO();
    }
    if (double(LENWRK) < double(NDIM + 2) * (double(MAXPTS) / double(ALPHA) + 1.0)) warn();
  } else {
    out(" METODO ADATTIVO MONTECARLO\n");
    if (MAXPTS < 4 * (NDIM + 1)) {
      out(rt::ld("MAXPTS<4*(NDIM+1) OVVERO ", MAXPTS, "<", 4 * (NDIM + 1)));
      frame::ARRESTO();
    }
    if (LENWRK < 10 * NDIM) {
      out(rt::ld("AREA DI LAVORO INSUFFICIENTE", int32_t(LENWRK), "<", 10 * NDIM));
      frame::ARRESTO();
    }
    const float pw = std::pow(float(MAXPTS / 4), 1.0f / float(NDIM));
    if (float(LENWRK) < float(3 * NDIM) * pw + float(7 * NDIM)) warn();
  }

  const IntegrandSpec sp = integrand_of(st);
  const Wave& w = st.w;
  const Basis b{w.NPRIM, w.NBASIS, w.PRIM.data(), w.LX.data(), w.LY.data(), w.LZ.data(), w.FIRST.data(),
                w.LAST.data()};
  Orbitals o{w.NOCC, w.C0.data(), w.CL.data(), w.CP.data(), w.MOSEL.data()};
  if (!st.ROWS.empty()) {
    o.ROWS = st.ROWS.data();
    o.NSEL = st.NSEL;
  }
  const Centres c{st.m.NATOM, st.m.X.data(), st.m.Y.data(), st.m.Z.data()};
  const OriginFlags fl{s.DZFLAG, s.PZFLAG, s.DUMPFLAG, s.CONAFLAG, s.PZTHR2};
  std::vector<char> ok;
  PointBlocks points;
  points.f = [&](int, int npts, const double* X, double* F) {
    ok.assign(std::size_t(npts), 1);
    rt::parallel_for(npts, [&](int64_t p) {
      thread_local PointWork pw;
      thread_local PointResult r;
      const double* P = X + 3 * p;
      int64_t pz = 0;
      if (!CURRENT_AT_POINT(b, o, c, fl, sp.GORIG, P[0], P[1], P[2], pw, r, pz)) {
        ok[std::size_t(p)] = 0;
        F[p] = 0.0;
        return;
      }
      F[p] = INTEGRAND(sp, r, P);
    });
    // Stops are taken in point order.
    for (int p = 0; p < npts; ++p) {
      const double* P = X + 3 * p;
      if (!ok[std::size_t(p)]) CONA_STOP(P[0], P[1], P[2]);
      if (!std::isfinite(F[p])) {
        frame::NONFINITE("INTEGRANDO " + s.CNAME + " NEL PUNTO" + rt::fmt_f(P[0], 13, 7) + rt::fmt_f(P[1], 13, 7) +
                         rt::fmt_f(P[2], 13, 7));
      }
    }
  };
  const double A[3] = {s.MIN[0], s.MIN[1], s.MIN[2]}, B[3] = {s.MAX[0], s.MAX[1], s.MAX[2]};
  int MINPTS = s.MINPTS;
  double RELERR = 0.0, FINEST = 0.0;
  const int len = int(std::min<int64_t>(LENWRK, INT_MAX));
  bool short_of_eps = false;
  if (det) {
    qoft::ADADET(NDIM, A, B, MINPTS, MAXPTS, points, s.EPS, RELERR, len, work.data(), FINEST, IFAIL);
    short_of_eps = IFAIL != 0;
  } else {
    ADAMC(NDIM, A, B, MINPTS, MAXPTS, points, s.EPS, RELERR, len, work.data(), FINEST);
    short_of_eps = RELERR > s.EPS;
  }
  if (!std::isfinite(FINEST) || !std::isfinite(RELERR)) {
    frame::NONFINITE("INTEGRALE DI " + s.CNAME + " O SUO ERRORE STIMATO");
  }
  if (IFAIL != 0) {
    out(rt::ld("ERRORE INTEGRAZIONE NUMERICA=", IFAIL));
    out(" COMUNQUE I RISULTATI SONO:\n");
  }
  const int kind = sp.KIND;
  const double mult = kind <= 3 ? MULT_CHI : kind <= 6 ? MULT_SIGMA : kind <= 8 ? MULT_D : MULT_J;
  FINEST *= mult;
  if (kind >= 4 && kind <= 6) {
    out(rt::ld(sp.RN[0], sp.RN[1], sp.RN[2]));
    out(rt::ld("MIGLIOR STIMA PER " + s.CNAME + "(" + s.CENTRE + ")" + "...", FINEST));
  } else {
    out(rt::ld("MIGLIOR STIMA PER " + s.CNAME + ".........", FINEST));
  }
  out(rt::ld("ERRORE STIMATO.......................", RELERR));
  out(rt::ld("NO. PUNTI EFFETTIVAMENTE CALCOLATI...", MINPTS));
  if (s.PZFLAG) out(rt::ld("CTOCD-PZ IMPOSSIBILE IN..............", int32_t(PZCOUNT), " PUNTI"));
  return short_of_eps ? 1 : 0;
}

void ADAMC(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS, qoft::Integrand& FUNCTN,
           double EPS, double& ACC, int LENWRK, double* WRK, double& FINEST) {
  ACC = 1.0;
  int status = 0;
  const int n = NDIM;
  qoft::MCINTEG(NDIM, A, B, MINPTS, MAXPTS, FUNCTN, EPS, ACC, WRK, WRK + n, WRK + 2 * n, WRK + 3 * n, WRK + 4 * n,
                WRK + 5 * n, WRK + 6 * n, LENWRK - 7 * n, WRK + 7 * n, FINEST, status);
}

}  // namespace karvo::savreth
