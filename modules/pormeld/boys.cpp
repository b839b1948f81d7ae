/*
 * Sums a series for the highest order only and derives the lower ones from it and the shared e^-T,
 * so an error there carries down the table.
 */
#include "modules/pormeld/boys.h"

#include <cmath>
#include <cstdio>

#include "modules/frame/frame.h"
#include "runtime/format.h"

namespace karvo::pormeld {

namespace {

[[noreturn]] void no_convergence(int M, double T) {
  const std::string s = "\n\n FMCH NON CONVERGE. M=" + rt::fmt_i(M, 6) + " X=" + rt::fmt_e(T, 16, 9) +
                        "\n PROVARE A SOSTITUIRE IL LIMITE DEL DO 24 CON M+X.\n"
                        " IN OGNI CASO VEDERE GUIDA POLYATOM II\n";
  std::fwrite(s.data(), 1, s.size(), stdout);
  frame::ARRESTO();
}

}  // namespace

void FMCH(int M, double T, double& expt, double& fm) {
  expt = T > 180.0 ? 0.0 : std::exp(-T);
  const double m = M;
  if (T - 10.0 > 0.0) {
    // Gamma(M + 1/2) / (2 T^(M + 1/2)) less e^-T/(2T) [1 + (2M-1)/(2T) + ...]
    double G = 0.886226925452758 * std::pow(T, -m) * std::sqrt(1.0 / T);
    // Builds Gamma(M + 1/2) from sqrt(pi)/2: for M = 2 the factors are 1.5 and 0.5.
    for (int i = 1; i <= M; ++i) G *= m - i + 0.5;
    const double v = expt * 0.5 * (1.0 / T);
    if (v == 0.0) {
      fm = G;
      return;
    }
    double B = (m - 0.5) / T;
    double C = 1.0 + B;
    for (int k = 2;; ++k) {
      // B is the term last added to C; terms shrink only while |m - k + 0.5| < T.
      if (std::fabs(v * B / (G * C)) <= 1e-8) {
        fm = G - v * C;
        return;
      }
      if (k > 99) no_convergence(M, T);
      B *= (m - k + 0.5) / T;
      C += B;
    }
  }
  // e^-T sum_k (2T)^k / ((2M+1)(2M+3)...(2M+2k+1)), halved
  double t = 1.0 / (m + 0.5);
  double S = t;
  for (int k = 1;; ++k) {
    t *= T / (m + k + 0.5);
    S += t;
    if (t / S < 1e-8) break;
    if (k == 49) no_convergence(M, T);
  }
  // At T = 0 the loop stops after one zero term, giving 1/(2M + 1).
  fm = expt * S * 0.5;
}

double BOYS_TABLE(int M, double T, double* FB) {
  double expt;
  FMCH(M, T, expt, FB[M]);
  // Going downward adds non-negative terms for T >= 0, so nothing cancels.
  for (int m = M - 1; m >= 1; --m) FB[m] = (expt + 2.0 * T * FB[m + 1]) / (2 * m + 1);
  if (M >= 1) FB[0] = expt + 2.0 * T * FB[1];
  return expt;
}

}  // namespace karvo::pormeld
