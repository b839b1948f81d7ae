/*
 * Computes Boys function values from a series, summed until a further term no longer changes the
 * double, and builds the interpolation grid from them. The grid filler asks for one series value
 * per row and derives the lower orders of that row from it. A series that runs out of steps ends
 * the program and returns no value.
 */
#include "modules/teskaro/boys.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "modules/frame/frame.h"
#include "runtime/format.h"

namespace karvo::teskaro {

namespace {

using frame::out;

[[noreturn]] void no_convergence(int m, double t, double y) {
  out(rt::ld("FMCH NON CONVERGE PER:"));
  out(rt::ld("M=", m));
  out(rt::ld("T=", t));
  out(rt::ld("Y=", y));
  frame::ARRESTO();
}

}  // namespace

double FMCH(int m, double t, double y) {
  const double pi = 4.0 * std::atan(1.0);
  constexpr int MAXSTEP = 1000;
  if (t < 20.0) {
    // exp(-T) sum_k (2T)^k / ((2m+1)(2m+3)...(2m+2k+1)): positive terms only.
    double term = y / (2 * m + 1);
    if (term == 0.0) return 0.0;
    double sum = term;
    double d = 2 * m + 1;
    for (int k = 0; k < MAXSTEP; ++k) {
      d += 2.0;
      term *= 2.0 * t / d;
      const double next = sum + term;
      if (next == sum) return next;
      sum = next;
    }
  } else {
    // Gamma(m+1/2) / (2 T^(m+1/2)) less the tail of the incomplete gamma.
    double g = 0.5 * std::sqrt(pi);
    // Builds Gamma(m+1/2)/2 from sqrt(pi)/2: for m = 2 the factors 0.5 and 1.5 give 0.375
    // sqrt(pi).
    for (int i = 1; i <= m; ++i) g *= 0.5 * (2 * i - 1);
    double result = g / (std::pow(t, m) * std::sqrt(t)) - y / (2.0 * t);
    if (result == 0.0) return 0.0;
    double term = y / (2.0 * t);
    double d = 2 * m + 1;
    // With y = 0 the term is zero, so the first pass returns the Gamma part unchanged.
    for (int k = 0; k < MAXSTEP; ++k) {
      d -= 2.0;
      term *= d / (2.0 * t);
      const double next = result - term;
      if (next == result) return next;
      result = next;
    }
  }
  no_convergence(m, t, y);
}

void BOYS_TABLE(int highest_type, BoysTable& t) {
  if (highest_type <= 4) {
    t.npts = 240;
    t.nord = 9;
  } else if (highest_type <= 10) {
    t.npts = 280;
    t.nord = 13;
  } else {
    t.npts = 280;
    t.nord = 17;
  }
  const int top = t.nord - 1;
  double x = 0.0;
  for (int r = 0; r < t.npts; ++r) {
    const double y = x > 500.0 ? 0.0 : std::exp(-x);
    double* row = t.tab[r];
    row[top] = FMCH(top, x, y);
    // Going down adds non-negative quantities, so no digits cancel; going up would subtract
    // exp(-T) and lose accuracy at small T.
    for (int m = top - 1; m >= 0; --m) row[m] = (y + 2.0 * x * row[m + 1]) / (2 * m + 1);
    x += 0.1;
  }
}

}  // namespace karvo::teskaro
