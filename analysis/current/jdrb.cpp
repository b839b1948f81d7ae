/*
 * Builds the current at one point from complex orbitals in a single pass. The checks come first,
 * then GAUVAL evaluates the basis at the point and each selected orbital adds to the sums F, P and
 * A. Only after the loop does the gauge origin d enter, turning these sums into the two parts JP
 * and JD. The last step combines the parts into J and projects out the field direction if asked.
 */
#include "analysis/current/jdrb.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/data/gauval.h"
#include "analysis/data/orbital.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::current {

using data::Vespilo;
using data::VESPILO;

namespace {

[[noreturn]] void fail(const char* msg, int code) {
  std::printf("%s\n", msg);
  rt::stop(code);
}

// An n of 0 counts as not held, so an empty basis or no occupied orbitals ends in a refusal too.
bool holds(const std::vector<double>& a, std::size_t n) { return a.size() >= n && n > 0; }

// F, P_c and A(c, q), each with its derivatives: [.][0] the value,
// [.][1 + a] d/da.
struct JdrbWork {
  double F[4];
  double P[3][4];
  double A[3][3][4];
  // Here the block index comes first and the component second, matching J, where component c of
  // block blk is at 3 blk + c.
  double JP[4][3], JD[4][3];
};
thread_local JdrbWork WORK;

}  // namespace

void JDRB(double X, double Y, double Z, double* J, int JCMP, int METH, bool IDER) {
  const Vespilo& V = VESPILO;
  const std::size_t nb = V.counts.NBASIS, no = V.counts.NOCC;
  if (!V.counts.RCS) fail("***ERROR: not restricted closed shell data", 1);
  if (V.counts.IMAG_UNIT <= 0 || !holds(V.mos.C0IMM, nb * no))
    fail("JDRB error: IMAGINARY PART OF MO^0 NOT AVAILABLE", 1);
  const bool with_p = METH != 0;
  if (with_p) {
    if (V.counts.PIMAG_UNIT <= 0 || !holds(V.c1.CP_PTI, nb * no * 3))
      fail("JDRB error: IMAGINARY PART OF MO^P NOT AVAILABLE", 2);
    if (!V.avail.P_PT || !holds(V.c1.CP_PT, nb * no * 3))
      fail("***ERROR: I-order linear  momentum coefficients are not available", 28);
  }

  // Second derivatives are needed even for the first derivatives of J, since P and A already
  // contain orbital gradients: 1 value + 3 first + 6 second = 10.
  const int nc = IDER ? 10 : 4, nblk = IDER ? 4 : 1;
  data::GAUVAL(X, Y, Z, nc);
  JdrbWork& W = WORK;
  // The sums below only accumulate, and the work area keeps the previous point's values, so it
  // must be cleared here.
  W = JdrbWork{};
  for (std::size_t m = 0; m < no; ++m) {
    // An orbital beyond the end of SEL counts as not selected.
    if (m >= V.mos.SEL.size() || V.mos.SEL[m] == 0) continue;
    double R[10], I[10], PR[3][10], PI[3][10];
    data::orbital_at(V.mos.C0.data() + nb * m, nc, R);
    data::orbital_at(V.mos.C0IMM.data() + nb * m, nc, I);
    if (with_p)
      for (int q = 0; q < 3; ++q) {
        data::orbital_at(V.c1.CP_PT.data() + data::c1_at(0, int(m), q), nc, PR[q]);
        data::orbital_at(V.c1.CP_PTI.data() + data::c1_at(0, int(m), q), nc, PI[q]);
      }
    W.F[0] += R[0] * R[0] + I[0] * I[0];
    for (int c = 0; c < 3; ++c) {
      W.P[c][0] += 2.0 * (R[0] * I[1 + c] - I[0] * R[1 + c]);
      if (with_p)
        for (int q = 0; q < 3; ++q)
          W.A[c][q][0] += R[0] * PR[q][1 + c] + I[0] * PI[q][1 + c] - PR[q][0] * R[1 + c] -
                          PI[q][0] * I[1 + c];
    }
    if (!IDER) continue;
    for (int a = 0; a < 3; ++a) {
      W.F[1 + a] += 2.0 * (R[0] * R[1 + a] + I[0] * I[1 + a]);
      for (int c = 0; c < 3; ++c) {
        // ac is the place of the mixed second derivative d2/da dc in the ten components of an
        // orbital.
        const int ac = data::D2[a][c];
        W.P[c][1 + a] +=
            2.0 * (R[1 + a] * I[1 + c] + R[0] * I[ac] - I[1 + a] * R[1 + c] - I[0] * R[ac]);
        if (with_p)
          for (int q = 0; q < 3; ++q)
            W.A[c][q][1 + a] += R[1 + a] * PR[q][1 + c] + R[0] * PR[q][ac] +
                                I[1 + a] * PI[q][1 + c] + I[0] * PI[q][ac] -
                                PR[q][1 + a] * R[1 + c] - PR[q][0] * R[ac] -
                                PI[q][1 + a] * I[1 + c] - PI[q][0] * I[ac];
      }
    }
  }

  // Gauge origin d and its derivatives.
  const double r[3] = {X, Y, Z};
  const bool at_point = METH == 1;
  // With d at the point, r - d is zero, so JD and its derivatives vanish and the whole current is
  // in JP; JCMP 2 then returns zeros.
  const double d[3] = {at_point ? X : 0.0, at_point ? Y : 0.0, at_point ? Z : 0.0};
  const double* B = V.mos.B_STRONG.data();
  auto cross_b = [&](const double* s, double* out) {
    out[0] = s[1] * B[2] - s[2] * B[1];
    out[1] = s[2] * B[0] - s[0] * B[2];
    out[2] = s[0] * B[1] - s[1] * B[0];
  };
  const double s[3] = {r[0] - d[0], r[1] - d[1], r[2] - d[2]};
  double sxb[3];
  // For s = (1, 0, 0) and B = (0, 0, 2) the product is (0, -2, 0), so JD is -2 F along y.
  cross_b(s, sxb);
  for (int c = 0; c < 3; ++c) {
    W.JP[0][c] = W.P[c][0];
    for (int q = 0; q < 3; ++q) W.JP[0][c] += W.A[c][q][0] * d[q];
    W.JD[0][c] = W.F[0] * sxb[c];
  }
  for (int a = 0; a < 3; ++a) {
    if (!IDER) break;
    double ea[3] = {0.0, 0.0, 0.0}, exb[3];
    // An origin that moves with the point keeps r - d constant; a fixed one gives the unit vector
    // along a.
    ea[a] = at_point ? 0.0 : 1.0;  // d(r - d)/da
    cross_b(ea, exb);
    for (int c = 0; c < 3; ++c) {
      double v = W.P[c][1 + a];
      for (int q = 0; q < 3; ++q) v += W.A[c][q][1 + a] * d[q];
      // When d = r, the derivative of A(c, q) d_q also has the term A(c, q) dd_q/da, which leaves
      // only q = a.
      if (at_point) v += W.A[c][a][0];
      W.JP[1 + a][c] = v;
      W.JD[1 + a][c] = W.F[1 + a] * sxb[c] + W.F[0] * exb[c];
    }
  }

  // J has not been written yet when this stops.
  if (JCMP < 0 || JCMP > 2) {
    rt::lprint("JCMP NOT ALLOWED ", JCMP);
    rt::stop(1);
  }
  const double bb = B[0] * B[0] + B[1] * B[1] + B[2] * B[2];
  for (int blk = 0; blk < nblk; ++blk) {
    double* Jb = J + 3 * blk;
    for (int c = 0; c < 3; ++c)
      Jb[c] = JCMP == 1 ? W.JP[blk][c] : JCMP == 2 ? W.JD[blk][c] : W.JP[blk][c] + W.JD[blk][c];
    // B has any length here, so it is normalised first; a zero field has no direction and would
    // divide by zero. As u is constant, each derivative block can be projected like the value.
    if (data::due_d() && bb > 0.0) {
      const double bn = std::sqrt(bb), u[3] = {B[0] / bn, B[1] / bn, B[2] / bn};
      const double along = u[0] * Jb[0] + u[1] * Jb[1] + u[2] * Jb[2];
      for (int c = 0; c < 3; ++c) Jb[c] -= u[c] * along;
    }
  }
}

}  // namespace karvo::current
