#include "analysis/data/nci.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/data/density.h"
#include "analysis/data/linalg.h"
#include "runtime/stop.h"

namespace karvo::data {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double H = 5e-4, H2 = 1e-3;  // steps h and 2h of LAPRDN

double laplacian_at(const double* p) { return RODRX(p[0], p[1], p[2]); }

// Five-point first derivative of the Laplacian along axis a at p.
double dlap(double* p, int a) {
  const double c = p[a];
  p[a] = c - H2;
  const double m2 = laplacian_at(p);
  p[a] = c - H;
  const double m1 = laplacian_at(p);
  p[a] = c + H;
  const double p1 = laplacian_at(p);
  p[a] = c + H2;
  const double p2 = laplacian_at(p);
  p[a] = c;
  return (m2 - 8.0 * m1 + 8.0 * p1 - p2) / 0.006;
}

// s and SL2R from rho, its gradient and its Hessian (components 0..9).
double nci_from(const double* rho, double& SL2R) {
  const double A[9] = {rho[4], rho[7], rho[8], rho[7], rho[5], rho[9], rho[8], rho[9], rho[6]};
  double e[3];
  int ierr = 0;
  EIGSYM3(A, e[0], e[1], e[2], false, nullptr, ierr);
  std::sort(e, e + 3);
  const double l2 = e[1];
  // Sign of a zero eigenvalue is undefined: report 0 rather than 0/0.
  SL2R = l2 > 0.0 ? rho[0] : l2 < 0.0 ? -rho[0] : 0.0;
  const double g = std::sqrt(rho[1] * rho[1] + rho[2] * rho[2] + rho[3] * rho[3]);
  const double den = 2.0 * std::cbrt(3.0 * PI * PI) * (rho[0] > 0.0 ? std::pow(rho[0], 4.0 / 3.0) : 0.0);
  // s grows without bound as rho vanishes: cap it instead of dividing by 0.
  if (!(den > 0.0)) return NCI_S_MAX;
  const double s = g / den;
  return s < NCI_S_MAX ? s : NCI_S_MAX;
}

// tau from rho, the squared gradient and the Laplacian; 0 where rho vanishes
// (rounding of the density-matrix route can leave it a hair below 0).
double tau_from(double rho, double g2, double lap) {
  if (!(rho > 0.0)) return 0.0;
  const double CF = std::pow(3.0 * PI * PI, 2.0 / 3.0) * 3.0 / 10.0;
  return CF * std::pow(rho, 5.0 / 3.0) + g2 / (72.0 * rho) + lap / 6.0;
}

}  // namespace

double LAPRDN(double X, double Y, double Z, double* OUT, int DERIV) {
  if (DERIV > 2) {
    std::printf(" DERIV CAN BE ONLY 1,2 \n");
    rt::stop(1);
  }
  double p[3] = {X, Y, Z};
  OUT[0] = laplacian_at(p);
  for (int a = 0; a < 3; ++a) OUT[1 + a] = dlap(p, a);
  if (DERIV >= 2) {
    for (int a = 0; a < 3; ++a) {
      const double c = p[a];
      p[a] = c - H2;
      const double m2 = laplacian_at(p);
      p[a] = c - H;
      const double m1 = laplacian_at(p);
      p[a] = c + H;
      const double p1 = laplacian_at(p);
      p[a] = c + H2;
      const double p2 = laplacian_at(p);
      p[a] = c;
      OUT[4 + a] = (-m2 + 16.0 * m1 - 30.0 * OUT[0] + 16.0 * p1 - p2) / 3e-6;
    }
    constexpr int pair[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int k = 0; k < 3; ++k) {
      const int a = pair[k][0], b = pair[k][1];
      const double c = p[b];
      p[b] = c - H2;
      const double m2 = dlap(p, a);
      p[b] = c - H;
      const double m1 = dlap(p, a);
      p[b] = c + H;
      const double p1 = dlap(p, a);
      p[b] = c + H2;
      const double p2 = dlap(p, a);
      p[b] = c;
      OUT[7 + k] = (m2 - 8.0 * m1 + 8.0 * p1 - p2) / 0.006;
    }
  }
  return OUT[0];
}

double NCI(double X, double Y, double Z, double& SL2R) {
  double rho[10];
  RODR(X, Y, Z, rho, 2);
  return nci_from(rho, SL2R);
}

double UNCI(double X, double Y, double Z, double& SL2R) {
  double rho[10], spin[10];
  URODRX(X, Y, Z, rho, spin, 2);
  return nci_from(rho, SL2R);
}

double TKEDR(double X, double Y, double Z) {
  double rho[4];
  RODR(X, Y, Z, rho, 1);
  const double lap = RODRX(X, Y, Z);
  return tau_from(rho[0], rho[1] * rho[1] + rho[2] * rho[2] + rho[3] * rho[3], lap);
}

double UTKEDR(double X, double Y, double Z) {
  double rho[10], spin[10];
  URODRX(X, Y, Z, rho, spin, 2);
  return tau_from(rho[0], rho[1] * rho[1] + rho[2] * rho[2] + rho[3] * rho[3],
                  rho[4] + rho[5] + rho[6]);
}

}  // namespace karvo::data
