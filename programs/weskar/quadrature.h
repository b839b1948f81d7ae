// WESKAR's two quadratures: the Lebedev rules on the unit sphere (orbits of
// the octahedral group, six built-in orders) and the Gauss-Chebyshev rule of
// the second kind on (-1, 1).  Loaded once by the driver, read by every
// integration driver.
//
// Storage keeps the Fortran layout: CHBQ (NCHB, 2) and LEBQ (NLEB, 4) are
// column by column; the accessors take row i from 1.
#pragma once
#include <array>
#include <vector>

namespace karvo::weskar {

// One built-in rule as tabulated (lebedev_data.cpp): weights sum to 1; B
// holds (weight, m) pairs, C (weight, q), D (weight, r, s).
struct LebedevRule {
  int order;
  int points;
  double A[3];
  int N1, N2, N3;
  const double* B;
  const double* C;
  const double* D;
};
// The rule of that order, null when none is built in.
const LebedevRule* lebedev_rule(int order);

struct LebSets {
  double A1 = 0.0, A2 = 0.0, A3 = 0.0;
  int N1 = 0, N2 = 0, N3 = 0;
  std::array<std::array<double, 2>, 31> b{};  // weight, m
  std::array<std::array<double, 2>, 10> c{};  // weight, q
  std::array<std::array<double, 3>, 100> d{}; // weight, r, s
};

struct Quadrature {
  int NCHB = 0;
  std::vector<double> CHBQ;  // (NCHB, 2): abscissa, weight
  int NLEB = 0;
  std::vector<double> LEBQ;  // (NLEB, 4): x, y, z, weight (sum 4 pi)
  LebSets LEB_SETS;

  double x(int i) const { return CHBQ[i - 1]; }
  double w(int i) const { return CHBQ[i - 1 + NCHB]; }
  double leb(int j, int c) const { return LEBQ[j - 1 + std::size_t(NLEB) * (c - 1)]; }
};

inline Quadrature QUADRATURE;

void Load_LEB(int ORDER, bool VERBOSE);
void LEBsnw();
void Load_LEB131();
void Load_CHEBY2(bool VERBOSE);
void Unld_QUA();

}  // namespace karvo::weskar
