/*
 * Fills the shared QUADRATURE with two rules: a Lebedev grid on the unit sphere and a
 * Gauss-Chebyshev rule of the second kind. Load_LEB copies the compact table of an order into
 * LEB_SETS, LEBsnw expands it by symmetry into LEBQ, and Load_LEB then scales the weights.
 * Load_CHEBY2 works from closed formulas and needs NCHB set beforehand. Errors print a line and
 * stop the run.
 */
#include "programs/weskar/quadrature.h"

#include <cmath>
#include <new>

#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::weskar {

namespace {

constexpr double PI = 3.14159265358979323846;

void line(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

// B and C are packed as (weight, coordinate) pairs and D as triples with two coordinates, hence
// the strides. Clearing s first keeps entries of a previous order from surviving beyond the new
// counts.
void fill_sets(const LebedevRule& r) {
  LebSets& s = QUADRATURE.LEB_SETS;
  s = LebSets{};
  s.A1 = r.A[0];
  s.A2 = r.A[1];
  s.A3 = r.A[2];
  s.N1 = r.N1;
  s.N2 = r.N2;
  s.N3 = r.N3;
  for (int k = 0; k < r.N1; ++k) s.b[k] = {r.B[2 * k], r.B[2 * k + 1]};
  for (int k = 0; k < r.N2; ++k) s.c[k] = {r.C[2 * k], r.C[2 * k + 1]};
  for (int k = 0; k < r.N3; ++k) s.d[k] = {r.D[3 * k], r.D[3 * k + 1], r.D[3 * k + 2]};
}

// Rows of LEBQ in the order of the orbits.
class Rows {
 public:
  explicit Rows(Quadrature& q) : q_(q) {}
  // LEBQ is stored by columns x, y, z, w, each NLEB long. Rows past the end are counted but not
  // written, so a wrong total reaches the check in LEBsnw without overrunning the array.
  void add(double x, double y, double z, double w) {
    if (n_ < q_.NLEB) {
      const std::size_t ld = std::size_t(q_.NLEB);
      q_.LEBQ[n_] = x;
      q_.LEBQ[n_ + ld] = y;
      q_.LEBQ[n_ + 2 * ld] = z;
      q_.LEBQ[n_ + 3 * ld] = w;
    }
    ++n_;
  }
  // The 8 sign patterns of (a, b, c): (+,+,+), (+,+,-), ..., (-,-,-).
  void signs3(double a, double b, double c, double w) {
    for (int k = 0; k < 8; ++k)
      add((k & 4) ? -a : a, (k & 2) ? -b : b, (k & 1) ? -c : c, w);
  }
  // The coordinate pairs (x,y), (x,z), (y,z), each with the signs of (u, v).
  void pairs(double u, double v, double w) {
    for (int p = 0; p < 3; ++p)
      for (int k = 0; k < 4; ++k) {
        const double a = (k & 2) ? -u : u, b = (k & 1) ? -v : v;
        if (p == 0) add(a, b, 0.0, w);
        else if (p == 1) add(a, 0.0, b, w);
        else add(0.0, a, b, w);
      }
  }
  int count() const { return n_; }

 private:
  Quadrature& q_;
  int n_ = 0;
};

// A weight this small means the rule lacks that orbit. LEBsnw sizes and fills with the same test,
// which keeps the two in step.
bool used(double a) { return std::fabs(a) > 1e-13; }

}  // namespace

void LEBsnw() {
  Quadrature& q = QUADRATURE;
  const LebSets& s = q.LEB_SETS;
  q.LEBQ.clear();
  q.LEBQ.shrink_to_fit();
  // With all three A weights in use, N1 = 1 and N2 = N3 = 0, this gives 6 + 12 + 8 + 24 = 50, the
  // size listed for order 11.
  q.NLEB = (used(s.A1) ? 6 : 0) + (used(s.A2) ? 12 : 0) + (used(s.A3) ? 8 : 0) + 24 * s.N1 +
           24 * s.N2 + 48 * s.N3;
  try {
    q.LEBQ.assign(std::size_t(q.NLEB) * 4, 0.0);
  } catch (const std::bad_alloc&) {
    line("LEBsnw error allocating data");
    rt::stop(2);
  }
  Rows r(q);
  if (used(s.A1))
    for (int axis = 0; axis < 3; ++axis)
      for (double sg : {1.0, -1.0}) {
        double v[3] = {0.0, 0.0, 0.0};
        v[axis] = sg;
        r.add(v[0], v[1], v[2], s.A1);
      }
  if (used(s.A2)) {
    const double a = std::sqrt(0.5);
    r.pairs(a, a, s.A2);
  }
  if (used(s.A3)) {
    const double a = std::sqrt(1.0 / 3.0);
    r.signs3(a, a, a, s.A3);
  }
  for (int k = 0; k < s.N1; ++k) {
    const double w = s.b[k][0], m = s.b[k][1];
    // Puts the point on the unit sphere, 2 l^2 + m^2 = 1. Three places for m times 8 sign patterns
    // make the 24 points.
    const double l = std::sqrt((1.0 - m * m) / 2.0);
    r.signs3(l, l, m, w);
    r.signs3(l, m, l, w);
    r.signs3(m, l, l, w);
  }
  for (int k = 0; k < s.N2; ++k) {
    const double w = s.c[k][0], qq = s.c[k][1];
    const double p = std::sqrt(1.0 - qq * qq);
    r.pairs(qq, p, w);
    r.pairs(p, qq, w);
  }
  for (int k = 0; k < s.N3; ++k) {
    const double w = s.d[k][0], rr = s.d[k][1], ss = s.d[k][2];
    // Follows from unit length; six orderings times 8 sign patterns make the 48 points.
    const double t = std::sqrt(1.0 - rr * rr - ss * ss);
    r.signs3(rr, ss, t, w);
    r.signs3(ss, t, rr, w);
    r.signs3(t, rr, ss, w);
    r.signs3(ss, rr, t, w);
    r.signs3(rr, t, ss, w);
    r.signs3(t, ss, rr, w);
  }
  if (r.count() != q.NLEB) {
    line("LEBsnw error: wrong number of points");
    rt::stop(3);
  }
}

void Load_LEB131() {
  // The weights stay unscaled here; Load_LEB applies 4 pi afterwards.
  fill_sets(*lebedev_rule(131));
  LEBsnw();
}

void Load_LEB(int ORDER, bool VERBOSE) {
  if (VERBOSE) line("Lebedev quadrature on a sphere");
  QUADRATURE.LEB_SETS = LebSets{};
  const LebedevRule* rule = ORDER == 131 ? nullptr : lebedev_rule(ORDER);
  if (ORDER == 131) {
    Load_LEB131();
  } else if (rule != nullptr) {
    fill_sets(*rule);
    LEBsnw();
  } else {
    line("Load_LEB error:" + rt::fmt_i(ORDER, 3) + "-th order non available");
    for (const char* l : {"Current Lebedev grids are", "     order #points", "       11      50",
                          "       17     110", "       23     194", "       35-TA  434",
                          "       59    1202", "      131    5810"})
      line(l);
    rt::stop(1);
  }
  Quadrature& q = QUADRATURE;
  // Turns an average over the sphere into an integral over the solid angle. LEBsnw rebuilds the
  // weights at each load, so the factor enters once.
  for (int i = 0; i < q.NLEB; ++i) q.LEBQ[i + 3 * std::size_t(q.NLEB)] *= 4.0 * PI;
  if (VERBOSE) {
    line("nodes and weights for" + rt::fmt_i(ORDER, 3) + "-th order");
    if (ORDER == 35) line("refined by Treutler, Ahlrichs");
    line("loaded, number of points =" + rt::fmt_i(q.NLEB, 4));
  }
}

void Load_CHEBY2(bool VERBOSE) {
  Quadrature& q = QUADRATURE;
  if (VERBOSE) line("Gauss-Chebyshev quadrature of II kind");
  if (q.NCHB < 2) {
    line("Load_CHEBY2 error:" + rt::fmt_i(q.NCHB, 3) + " quadrature points non permitted");
    rt::stop(1);
  }
  q.CHBQ.clear();
  q.CHBQ.shrink_to_fit();
  try {
    q.CHBQ.assign(std::size_t(q.NCHB) * 2, 0.0);
  } catch (const std::bad_alloc&) {
    line("Load_CHEBY2 error allocating data");
    rt::stop(3);
  }
  // The weights already contain the factor sqrt(1 - x^2). For NCHB = 3, h = pi/4: nodes 0.7071, 0,
  // -0.7071 and weights 0.3927, 0.7854, 0.3927.
  const double h = PI / (q.NCHB + 1);
  for (int i = 1; i <= q.NCHB; ++i) {
    const double s = std::sin(i * h);
    q.CHBQ[i - 1] = std::cos(i * h);
    q.CHBQ[i - 1 + q.NCHB] = h * s * s;
  }
  if (VERBOSE) line(rt::fmt_i(q.NCHB, 4) + " absissas and weights loaded");
}

// NLEB and NCHB keep their values, so the tables must be loaded again before a loop over those
// counts reads them.
void Unld_QUA() {
  Quadrature& q = QUADRATURE;
  q.CHBQ.clear();
  q.CHBQ.shrink_to_fit();
  q.LEBQ.clear();
  q.LEBQ.shrink_to_fit();
}

}  // namespace karvo::weskar
