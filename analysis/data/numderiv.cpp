#include "analysis/data/numderiv.h"

#include <cstdio>

#include "analysis/data/density.h"
#include "analysis/data/gauval.h"
#include "runtime/stop.h"

namespace karvo::data {

namespace {

constexpr double H = 5e-4;

double f(const double* p) { return RODR(p[0], p[1], p[2], KERNEL_SCRATCH.fd.data(), 0); }

// A derivative rule applied along one axis at the point p.
using Rule = double (*)(double* p, int a);

// The four displaced values along a: a - 2h, a - h, a + h, a + 2h, the 2h
// points reached by stepping h twice.
template <class G>
void displaced(double* p, int a, G&& g, double v[4]) {
  const double c = p[a];
  const double m1 = c - H, p1 = c + H;
  p[a] = m1 - H;
  v[0] = g(p);
  p[a] = m1;
  v[1] = g(p);
  p[a] = p1;
  v[2] = g(p);
  p[a] = p1 + H;
  v[3] = g(p);
  p[a] = c;
}

double first(const double* v) { return (v[0] - 8.0 * v[1] + 8.0 * v[2] - v[3]) / 0.006; }

double d1(double* p, int a) {
  double v[4];
  displaced(p, a, f, v);
  return first(v);
}

// Second derivative along a with the centre value given.
double d2_with(double* p, int a, double centre) {
  double v[4];
  displaced(p, a, f, v);
  return (-v[0] + 16.0 * v[1] - 30.0 * centre + 16.0 * v[2] - v[3]) / 3e-6;
}

double d2(double* p, int a) { return d2_with(p, a, f(p)); }

double d3(double* p, int a) {
  double v[4];
  displaced(p, a, f, v);
  return (v[3] - 2.0 * v[2] + 2.0 * v[1] - v[0]) / 2.5e-10;
}

// First derivative along b of the rule g along a.
double nested(double* p, int b, Rule g, int a) {
  double v[4];
  displaced(p, b, [&](double* q) { return g(q, a); }, v);
  return first(v);
}

double dxy(double* p, int) { return nested(p, 1, d1, 0); }

}  // namespace

double JBDRNUM(double X, double Y, double Z, double* RHO, int DERIV) {
  if (DERIV > 3) {
    std::printf(" DERIV CAN BE ONLY 1,2 OR 3 \n");
    rt::stop(1);
  }
  double p[3] = {X, Y, Z};
  RODR(X, Y, Z, RHO, 0);
  for (int a = 0; a < 3; ++a) RHO[1 + a] = d1(p, a);
  if (DERIV >= 2) {
    for (int a = 0; a < 3; ++a) RHO[4 + a] = d2_with(p, a, RHO[0]);
    RHO[7] = nested(p, 1, d1, 0);
    RHO[8] = nested(p, 2, d1, 0);
    RHO[9] = nested(p, 2, d1, 1);
  }
  if (DERIV == 3) {
    for (int a = 0; a < 3; ++a) RHO[10 + a] = d3(p, a);
    RHO[13] = nested(p, 1, d2, 0);  // xxy
    RHO[14] = nested(p, 2, d2, 0);  // xxz
    RHO[15] = nested(p, 0, d2, 1);  // xyy
    RHO[16] = nested(p, 2, d2, 1);  // yyz
    RHO[17] = nested(p, 0, d2, 2);  // xzz
    RHO[18] = nested(p, 1, d2, 2);  // yzz
    RHO[19] = nested(p, 2, dxy, 0);  // xyz
  }
  return RHO[0];
}

}  // namespace karvo::data
