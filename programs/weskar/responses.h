// WESKAR's response-density drivers: polarizability, optical rotation and
// anapole tensor densities integrated over the symmetry-unique cells.
#pragma once
#include <array>

namespace karvo::weskar {

struct ResponseArgs {
  int BCKtype = 0;
  std::array<double, 3> R_ORIGIN{0.0, 0.0, 0.0};
  int IPRINT = 0;
  int METH = -2;
  double FREQ = 0.0, MOLWT = 0.0, SOGLIA = 0.0;
  bool EDPP = false, EDPN = false, KP = false, KN = false;
};

// The last driver's total (9 by columns; the scalar of INT_KPRIME in [0]).
extern std::array<double, 9> RESPONSE_TOTAL;

void INT_ALPHA(const ResponseArgs& a, int K);
void INT_KAPPA(const ResponseArgs& a, int K);
void INT_KPRIME(const ResponseArgs& a);
void INT_ANAPOL(const ResponseArgs& a, int K);

}  // namespace karvo::weskar
